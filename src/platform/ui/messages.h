#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Every message box of the program goes through this service, so tests can
// answer questions in advance and read what was shown.
//
// A box waits on the user. While it is on screen no data file may be held
// for a write: another copy of the program could not save meanwhile. So a
// click checks its input before its transaction begins and tells a failure
// after the rollback (a step deep inside the write holds its messages back
// with a Deferred). The service knows which files are held; a box over a
// held file is a fault of the program.
class Messages
{
public:
    virtual ~Messages() = default;
    // A message with an OK button.
    void inform(const QString& text);
    // A question with Yes and No; true for Yes. A question cannot wait for
    // a write to end: it is asked before the write begins.
    bool ask(const QString& text);
    // The same with a check box `option` under the text ("Не питай повече"),
    // unticked at first; `*ticked` says whether it was ticked when answered.
    bool ask(const QString& text, const QString& option, bool* ticked);
    // A folder the user picks in the folder chooser titled `title`, starting
    // in `start`; empty when the chooser was cancelled.
    QString chooseFolder(const QString& title, const QString& start);

    // Where the service learns which data files the program's open
    // transactions hold (the data layer's list); none until it is set.
    void watchHeldFiles(std::function<QStringList()> heldFiles) { heldFiles_ = std::move(heldFiles); }
    // The data files held for a write now, by name; empty when none is.
    QStringList heldFiles() const { return heldFiles_ ? heldFiles_() : QStringList(); }

    // Holds back every message while it lives; they are shown in order when
    // the outermost one goes. Made before a click's Transaction, it outlives
    // it, so what a step inside the write tells is shown after the rollback
    // (or the commit).
    class Deferred
    {
    public:
        explicit Deferred(Messages& messages);
        ~Deferred();
        Deferred(const Deferred&) = delete;
        Deferred& operator=(const Deferred&) = delete;

    private:
        Messages& messages_;
    };

protected:
    virtual void showMessage(const QString& text) = 0;
    virtual bool showQuestion(const QString& text) = 0;
    // A service that shows no check box asks without it (left unticked);
    // one that shows no chooser answers as a cancel.
    virtual bool showOptionQuestion(const QString& text, const QString& option, bool* ticked);
    virtual QString showFolderChooser(const QString& title, const QString& start);

private:
    std::function<QStringList()> heldFiles_;
    int deferring_ = 0;
    QStringList deferred_;
};

// Real modal QMessageBox with the program's name as its title.
class QtMessages : public Messages
{
public:
    explicit QtMessages(QString title);

protected:
    void showMessage(const QString& text) override;
    bool showQuestion(const QString& text) override;
    bool showOptionQuestion(const QString& text, const QString& option, bool* ticked) override;
    QString showFolderChooser(const QString& title, const QString& start) override;

private:
    // A box over a held file is a fault of the program: it is logged, and
    // the box is still shown, so the user is told.
    void warnIfHeld(const QString& text) const;

    QString title_;
};
