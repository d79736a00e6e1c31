/*
 * Drives a window's controls by object name for tests, the way a user would. Each helper finds the
 * control with controlWidget, then acts according to the widget's type. A missing window, a
 * missing control or an unsuitable type is reported with ADD_FAILURE, so the test goes on and gets
 * an empty or false result. settle flushes pending events and deferred deletes, which matters
 * because tests run no event loop. expectClosesOnlyBy checks that a frameless window ignores a
 * desktop close and goes away only through its button.
 */
#include "support/testbase.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPointingDevice>
#include <QTextEdit>
// Header only: marks an event as coming from the window system.
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

namespace
{

std::string describe(QWidget* window, const QString& name)
{
    // A window without an object name is named by its class, giving for example "ok" in QDialog.
    const QString owner = window->objectName().isEmpty()
                              ? QString::fromLatin1(window->metaObject()->className())
                              : window->objectName();
    return (QStringLiteral("\"") + name + QStringLiteral("\" in ") + owner).toStdString();
}

// Replaces the whole text of a line edit the way typing over a selection
// does: validators and maximum length apply, and textEdited is emitted.
void typeInto(QLineEdit* edit, const QString& text)
{
    edit->selectAll();
    edit->insert(text);
}

void sendClick(QWidget* widget)
{
    // Pressed and released at the widget's centre with the left button, so mouse handlers see one
    // whole click.
    const QPointF local = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

} // namespace

QWidget* controlWidget(QWidget* window, const QString& name)
{
    if (!window) {
        ADD_FAILURE() << "No window to look for \"" << name.toStdString() << "\" in";
        return nullptr;
    }
    // findChild searches every descendant, so a control nested in layouts or group boxes is still
    // found.
    QWidget* widget = window->findChild<QWidget*>(name);
    if (!widget)
        ADD_FAILURE() << "No control " << describe(window, name);
    return widget;
}

void setText(QWidget* window, const QString& name, const QString& text)
{
    QWidget* widget = controlWidget(window, name);
    if (!widget)
        return;
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        typeInto(edit, text);
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        // An editable combo box is typed into through its own line edit, as a user's typing would
        // be.
        if (combo->isEditable() && combo->lineEdit()) {
            typeInto(combo->lineEdit(), text);
        } else {
            // A closed pick list can only be set to one of its items.
            const int index = combo->findText(text);
            // findText matches whole, case-sensitive item texts by default and gives -1 when none
            // matches.
            if (index < 0)
                ADD_FAILURE() << "No item \"" << text.toStdString() << "\" in " << describe(window, name);
            else
                combo->setCurrentIndex(index);
        }
    } else if (auto* textEdit = qobject_cast<QTextEdit*>(widget)) {
        textEdit->setPlainText(text);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
        plain->setPlainText(text);
    } else {
        ADD_FAILURE() << "Cannot type into " << describe(window, name) << " ("
                      << widget->metaObject()->className() << ")";
    }
}

QString text(QWidget* window, const QString& name)
{
    QWidget* widget = controlWidget(window, name);
    if (!widget)
        return {};
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->text();
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->text();
    if (auto* combo = qobject_cast<QComboBox*>(widget))
        return combo->currentText();
    if (auto* textEdit = qobject_cast<QTextEdit*>(widget))
        return textEdit->toPlainText();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        return plain->toPlainText();
    // Checked last, so a button's result is its caption.
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text();
    ADD_FAILURE() << "No text in " << describe(window, name) << " (" << widget->metaObject()->className()
                  << ")";
    return {};
}

void click(QWidget* window, const QString& name)
{
    QWidget* widget = controlWidget(window, name);
    if (!widget)
        return;
    // click() emits the button's signals and toggles a checkable button, as a real click does.
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        button->click();
    else
        sendClick(widget); // labels and other clickable areas
}

bool checked(QWidget* window, const QString& name)
{
    QWidget* widget = controlWidget(window, name);
    if (!widget)
        return false;
    auto* button = qobject_cast<QAbstractButton*>(widget);
    // A plain push button is not checkable and fails here too.
    if (!button || !button->isCheckable()) {
        ADD_FAILURE() << describe(window, name) << " is not a check box or option button";
        return false;
    }
    return button->isChecked();
}

void setChecked(QWidget* window, const QString& name, bool on)
{
    QWidget* widget = controlWidget(window, name);
    if (!widget)
        return;
    auto* button = qobject_cast<QAbstractButton*>(widget);
    if (!button || !button->isCheckable()) {
        ADD_FAILURE() << describe(window, name) << " is not a check box or option button";
        return;
    }
    // As the user does it, so the window's click handlers run.
    if (button->isChecked() != on)
        button->click();
    // If the window's handlers left the state unchanged, setChecked forces it. The failure below
    // comes only when both ways are refused, as when unticking the only ticked button of an
    // exclusive group.
    if (button->isChecked() != on)
        button->setChecked(on);
    if (button->isChecked() != on)
        ADD_FAILURE() << describe(window, name) << " cannot be " << (on ? "ticked" : "unticked");
}

void clickAnswering(ScriptedMessages& messages, QWidget* window, const QString& button, bool yes)
{
    // Queued before the click so the question the click opens finds its answer; an answer left
    // over means nothing asked.
    messages.answer(yes);
    click(window, button);
    EXPECT_EQ(messages.pendingAnswers(), 0) << "no question was asked";
}

QString focusedBox(QWidget* window)
{
    QWidget* f = window->focusWidget();
    // Climbs from the focused widget up to the window's direct child, so focus inside a composite
    // box reports that box's name. Empty when nothing has focus or focus lies outside the window.
    while (f && f->parentWidget() != window)
        f = f->parentWidget();
    return f ? f->objectName() : QString();
}

void expectClosesOnlyBy(QWidget* window, const QString& button)
{
    // No title bar and no close button: the desktop offers no way to close it.
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(window->windowFlags() & (Qt::WindowTitleHint | Qt::WindowCloseButtonHint));

    QCloseEvent fromDesktop;
    // Marked as coming from the window system, so the window can tell it from its own close().
    QSpontaneKeyEvent::setSpontaneous(&fromDesktop);
    // sendEvent() would clear the mark.
    QApplication::instance()->notify(window, &fromDesktop);
    EXPECT_FALSE(fromDesktop.isAccepted());
    settle();
    EXPECT_TRUE(window->isVisible());

    // The QPointer becomes null if the click deletes the window, so the check below never touches
    // a deleted widget.
    const QPointer<QWidget> guard(window);
    click(window, button);
    settle();
    EXPECT_TRUE(!guard || !guard->isVisible());
}

void settle()
{
    // Deferred deletes wait for the event loop, which tests do not run.
    for (int i = 0; i < 3; ++i) {
        // Each round also handles events and deletes posted while the round before was handled.
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QApplication::processEvents();
}
