/*
 * Builds the about window on AboutBox with a size given in twips. It places a boxed border, the
 * program icon, description, version and folder labels, a grey rule and an exit button, then
 * centres the window on screen. fillTexts overrides the base hook and puts the version and
 * description into labels the constructor has already made.
 */
#include "generator/frmabout.h"

#include "generator/tedorastate.h"
#include "platform/ui/palette.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowsetup.h"

#include <QFrame>
#include <QIcon>
#include <QLabel>

namespace tedora
{

frmAbout::frmAbout(TedoraState& state)
    : AboutBox(state, QSize(7140, 3600), kTedoraWindow)
{
    auto* border = new QFrame(this);
    border->setObjectName(QStringLiteral("Shape1"));
    border->setFrameShape(QFrame::Box);
    border->setLineWidth(2);
    border->setStyleSheet(QStringLiteral("color: black;"));
    border->setGeometry(twipsRect(0, 0, 7140, 3615));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The SVG is rendered at the pixel size of 720 twips, so the pixmap exactly fills its 720-twip
    // label.
    Image1->setPixmap(QIcon(QStringLiteral(":/generator/icons/tedora.svg")).pixmap(twipsSize(720, 720)));
    Image1->setGeometry(twipsRect(210, 135, 720, 720));

    lblDescription = label(QStringLiteral("lblDescription"), twipsRect(1425, 150, 3885, 810));
    lblDescription->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    lblDescription->setWordWrap(true);
    lblVersion = label(QStringLiteral("lblVersion"), twipsRect(1425, 900, 3885, 225));
    lblFolder = label(QStringLiteral("lblFolder"), twipsRect(210, 1440, 6720, 300));

    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: rgb(128, 128, 128);"));
    // The width is the difference of two converted edges rather than twips(6915), so both ends
    // fall on the pixels that twips() gives other controls; the rule is one pixel high.
    line->setGeometry(QRect(twips(105), twips(1260), twips(7020) - twips(105), 1));

    addExits(QStringLiteral(":/generator/icons/exit.svg"), twipsRect(6420, 2880, 615, 615));
    // Centring comes last, after every child has its place inside the fixed window size.
    centreOnScreen(this);
}

void frmAbout::fillTexts()
{
    // Only valid after construction, since both labels are created in the constructor.
    lblVersion->setText(QStringLiteral("Версия 1.0.0"));
    lblDescription->setText(
        QStringLiteral("Безплатна програма за попълване и генериране на файл със справка за ТДД"));
}

} // namespace tedora
