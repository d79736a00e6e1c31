#include "platform/ui/windowsetup.h"

#include "platform/ui/twips.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGuiApplication>
#include <QKeyEvent>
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

// Qt opens a typed pick list on its current item, which the program's
// setEditText never moves: the open list would highlight the first item and
// Enter would take it. This highlights the item the box shows instead, or
// none when the text is in no item.
class HighlightShownItem : public QObject
{
public:
    explicit HighlightShownItem(QComboBox* combo) : QObject(combo), combo_(combo) {}

    // Filters the list's view, which is shown each time the list opens.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            highlight();
        else if (event->type() == QEvent::KeyPress)
            return enterWithoutItem(static_cast<QKeyEvent*>(event));
        return false;
    }

private:
    void highlight()
    {
        QAbstractItemView* view = combo_->view();
        const QString shown = combo_->currentText().trimmed();
        int row = -1;
        for (int i = 0; i < combo_->count() && row < 0; ++i)
            if (QString::compare(combo_->itemText(i).trimmed(), shown, Qt::CaseInsensitive) == 0)
                row = i;
        const QModelIndex item =
            row >= 0 ? combo_->model()->index(row, combo_->modelColumn(), combo_->rootModelIndex())
                     : QModelIndex();
        // Through the view, so that its focus does not make the first item current.
        view->clearSelection();
        view->setCurrentIndex(item);
        if (item.isValid())
            view->scrollTo(item, QAbstractItemView::PositionAtCenter);
    }

    // Enter on a list with nothing highlighted closes it and keeps the text.
    bool enterWithoutItem(const QKeyEvent* key)
    {
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            combo_->view()->currentIndex().isValid())
            return false;
        combo_->hidePopup();
        return true;
    }

    QComboBox* combo_;
};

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
        if (combo->isEditable()) {
            combo->view()->installEventFilter(new HighlightShownItem(combo));
        }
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
