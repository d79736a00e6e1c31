/*
 * Builds buttons placed at fixed pixel geometry. The margin form works out the picture size and
 * hands over to the size form.
 */
#include "platform/ui/picturebutton.h"

#include <QIcon>
#include <QPushButton>

QPushButton* pictureButton(QWidget* parent, const QString& name, const QString& icon, const QString& tip,
                           const QRect& place, const QSize& iconSize)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(name);
    button->setIcon(QIcon(icon));
    button->setIconSize(iconSize);
    button->setToolTip(tip);
    button->setGeometry(place);
    return button;
}

QPushButton* pictureButton(QWidget* parent, const QString& name, const QString& icon, const QString& tip,
                           const QRect& place, int margin)
{
    // A 100×40 place with margin 8 gives a 92×32 picture.
    return pictureButton(parent, name, icon, tip, place, place.size() - QSize(margin, margin));
}
