#include "platform/ui/messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QtGlobal>

#include <utility>

void Messages::inform(const QString& text)
{
    if (deferring_ > 0)
        deferred_.append(text);
    else
        showMessage(text);
}

bool Messages::ask(const QString& text)
{
    return showQuestion(text);
}

Messages::Deferred::Deferred(Messages& messages) : messages_(messages)
{
    ++messages_.deferring_;
}

Messages::Deferred::~Deferred()
{
    if (--messages_.deferring_ > 0)
        return;
    const QStringList texts = std::exchange(messages_.deferred_, {});
    for (const QString& text : texts)
        messages_.showMessage(text);
}

QtMessages::QtMessages(QString title) : title_(std::move(title)) {}

void QtMessages::warnIfHeld(const QString& text) const
{
    const QStringList held = heldFiles();
    if (!held.isEmpty())
        qWarning("A message is shown while %s is held for a write: %s",
                 qUtf8Printable(held.join(QStringLiteral(", "))), qUtf8Printable(text));
}

void QtMessages::showMessage(const QString& text)
{
    warnIfHeld(text);
    // Over the active window, so the window manager keeps the box in front of it.
    QMessageBox box(QMessageBox::Information, title_, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

bool QtMessages::showQuestion(const QString& text)
{
    warnIfHeld(text);
    QMessageBox box(QMessageBox::Question, title_, text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}
