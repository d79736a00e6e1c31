#include "platform/ui/messages.h"

#include <QApplication>
#include <QMessageBox>

#include <utility>

QtMessages::QtMessages(QString title) : title_(std::move(title)) {}

void QtMessages::inform(const QString& text)
{
    // Over the active window, so the window manager keeps the box in front of it.
    QMessageBox box(QMessageBox::Information, title_, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

bool QtMessages::ask(const QString& text)
{
    QMessageBox box(QMessageBox::Question, title_, text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}
