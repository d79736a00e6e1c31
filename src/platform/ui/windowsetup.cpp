#include "platform/ui/windowsetup.h"

#include "platform/ui/twips.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QTextEdit>
#include <QWidget>

void setUpFixedWindow(QWidget* w, const QString& title, int widthTwips, int heightTwips,
                      const QColor& background)
{
    if (!title.isEmpty())
        w->setWindowTitle(title);
    w->setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                      Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    w->setFixedSize(twipsSize(widthTwips, heightTwips));
    if (background.isValid()) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, background);
        w->setPalette(pal);
        w->setAutoFillBackground(true);
    }
}

namespace
{

void showTextStart(QLineEdit* edit)
{
    // A fill by the program leaves the box unmodified; typing marks it.
    if (!edit->isModified())
        edit->setCursorPosition(0);
}

void fitPopupToItems(QComboBox* combo)
{
    QAbstractItemView* view = combo->view();
    int widest = 0;
    for (int row = 0; row < combo->count(); ++row)
        widest = qMax(widest, view->fontMetrics().horizontalAdvance(combo->itemText(row)));
    // Room for the item's margins, the frame and a scroll bar.
    const int chrome = 2 * view->frameWidth() + view->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 16;
    view->setMinimumWidth(widest > 0 ? widest + chrome : 0);
}

} // namespace

void polishControls(QWidget* window)
{
    for (QLineEdit* edit : window->findChildren<QLineEdit*>()) {
        showTextStart(edit);
        QObject::connect(edit, &QLineEdit::textChanged, edit, [edit] { showTextStart(edit); });
        // Setting the same text again moves the caret to the end without a
        // change of text; a box the user is not in (and that holds no
        // selection the program made) goes back to the start.
        QObject::connect(edit, &QLineEdit::cursorPositionChanged, edit, [edit] {
            if (!edit->hasFocus() && !edit->hasSelectedText())
                showTextStart(edit);
        });
    }
    for (QComboBox* combo : window->findChildren<QComboBox*>()) {
        fitPopupToItems(combo);
        QAbstractItemModel* model = combo->model();
        const auto refit = [combo] { fitPopupToItems(combo); };
        QObject::connect(model, &QAbstractItemModel::rowsInserted, combo, refit);
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, combo, refit);
        QObject::connect(model, &QAbstractItemModel::modelReset, combo, refit);
        QObject::connect(model, &QAbstractItemModel::dataChanged, combo, refit);
    }
}

void centreOnScreen(QWidget* w)
{
    if (QScreen* screen = QGuiApplication::primaryScreen())
        w->move(screen->availableGeometry().center() - w->rect().center());
}

QString controlText(const QObject* control)
{
    if (const auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(control))
        return plain->toPlainText();
    if (const auto* rich = qobject_cast<const QTextEdit*>(control))
        return rich->toPlainText();
    if (const auto* combo = qobject_cast<const QComboBox*>(control))
        return combo->currentText();
    if (const auto* label = qobject_cast<const QLabel*>(control))
        return label->text();
    return {};
}

QString controlText(const QWidget* window, const QString& name)
{
    return window ? controlText(window->findChild<const QWidget*>(name)) : QString();
}
