/*
 * Routes every box through Messages: the public calls forward to virtual show methods, and inform
 * is queued instead while a Deferred lives. Deferred objects nest through a counter, and only the
 * outermost one's destruction shows the queue, in arrival order. QtMessages draws modal boxes or a
 * folder dialog over the active window, logging first when a data file is held for a write.
 */
#include "platform/ui/messages.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QtGlobal>

#include <utility>

void Messages::inform(const QString& text)
{
    // Only inform is held back. Questions and the chooser are shown at once, since the caller
    // needs the answer now.
    if (deferring_ > 0)
        deferred_.append(text);
    else
        showMessage(text);
}

bool Messages::ask(const QString& text)
{
    return showQuestion(text);
}

bool Messages::ask(const QString& text, const QString& option, bool* ticked)
{
    *ticked = false;
    return showOptionQuestion(text, option, ticked);
}

QString Messages::chooseFolder(const QString& title, const QString& start)
{
    return showFolderChooser(title, start);
}

bool Messages::showOptionQuestion(const QString& text, const QString&, bool* ticked)
{
    *ticked = false;
    return showQuestion(text);
}

QString Messages::showFolderChooser(const QString&, const QString&)
{
    return QString();
}

Messages::Deferred::Deferred(Messages& messages) : messages_(messages)
{
    ++messages_.deferring_;
}

Messages::Deferred::~Deferred()
{
    // An inner Deferred only lowers the count; the outermost one shows the held messages.
    if (--messages_.deferring_ > 0)
        return;
    // The list is emptied before the boxes are shown, so a new Deferred made while one of them is
    // open starts from nothing.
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
    // Escape counts as No.
    return box.exec() == QMessageBox::Yes;
}

bool QtMessages::showOptionQuestion(const QString& text, const QString& option, bool* ticked)
{
    warnIfHeld(text);
    QMessageBox box(QMessageBox::Question, title_, text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    // Owned by the box, so it is still alive to be read after exec returns.
    auto* check = new QCheckBox(option, &box);
    box.setCheckBox(check);
    const bool yes = box.exec() == QMessageBox::Yes;
    *ticked = check->isChecked();
    return yes;
}

QString QtMessages::showFolderChooser(const QString& title, const QString& start)
{
    warnIfHeld(title);
    // The desktop's own chooser where it has one: it knows the mounted disks and shares.
    return QFileDialog::getExistingDirectory(QApplication::activeWindow(), title, start);
}
