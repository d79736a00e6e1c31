#pragma once

#include <QString>

// Every message box of the program goes through this service, so tests can
// answer questions in advance and read what was shown.
class Messages
{
public:
    virtual ~Messages() = default;
    // A message with an OK button.
    virtual void inform(const QString& text) = 0;
    // A question with Yes and No; true for Yes.
    virtual bool ask(const QString& text) = 0;
};

// Real modal QMessageBox with the program's name as its title.
class QtMessages : public Messages
{
public:
    explicit QtMessages(QString title);
    void inform(const QString& text) override;
    bool ask(const QString& text) override;

private:
    QString title_;
};
