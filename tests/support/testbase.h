#pragma once

// What every test may use without the whole program: scripted messages, the
// fresh database files, and finding and driving controls by name.

#include "platform/ui/messages.h"
#include "support/engine.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <QWidget>

#include <deque>
#include <functional>
#include <ostream>

// Texts in GoogleTest's failure messages as text, not as bytes.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os)
{
    *os << '[' << l.join(QStringLiteral(" | ")).toStdString() << ']';
}

// `n` blanks.
inline QString blanks(int n)
{
    return QString(n, u' ');
}
// `text` followed by blanks up to `width` characters; a longer text stays whole.
inline QString pad(const QString& text, int width)
{
    return text.leftJustified(width, u' ');
}
// `text` as an SQL string literal.
inline QString quoted(const QString& text)
{
    return QStringLiteral("'") + QString(text).replace(QStringLiteral("'"), QStringLiteral("''")) +
           QStringLiteral("'");
}

// Records every text shown and answers questions from a queue. A question
// with no answer queued fails the test (and answers No), and so does a
// message or question while a transaction of the program holds a file.
class ScriptedMessages : public Messages
{
public:
    ScriptedMessages();

    // Queues the answer of the next question; `tick` ticks the check box of
    // a question that has one.
    void answer(bool yes, bool tick = false) { answers_.push_back({yes, tick}); }
    // Queues the folder the next folder chooser picks; an empty text cancels it.
    // A chooser with no folder queued fails the test (and is cancelled).
    void answerFolder(const QString& folder) { folders_.push_back(folder); }
    // The titles of the folder choosers shown, in order.
    const QStringList& choosers() const { return choosers_; }
    // Called with each text as it is shown, before it is answered.
    void onShow(std::function<void(const QString&)> watch) { watch_ = std::move(watch); }
    const QStringList& shown() const { return shown_; }
    void clear() { shown_.clear(); }
    // Drops the answers still queued.
    void clearAnswers()
    {
        answers_.clear();
        folders_.clear();
    }
    int pendingAnswers() const { return int(answers_.size() + folders_.size()); }

protected:
    void showMessage(const QString& text) override;
    bool showQuestion(const QString& text) override;
    bool showOptionQuestion(const QString& text, const QString& option, bool* ticked) override;
    QString showFolderChooser(const QString& title, const QString& start) override;

private:
    struct Answer {
        bool yes = false;
        bool tick = false;
    };
    void expectNothingHeld(const QString& text) const;
    Answer nextAnswer(const QString& text);

    QStringList shown_;
    QStringList choosers_;
    std::deque<Answer> answers_;
    std::deque<QString> folders_;
    std::function<void(const QString&)> watch_;
};

// Creates fresh database files from data/*.sql in `folder` (those missing).
void makeDatabaseFiles(const QString& folder);
// Fresh data for the program folder `folder` on `engine`: the database
// files, or a fresh database of the test cluster and the settings file
// naming it (its name in `database`, for dropServerDatabase).
void makeProgramData(const QString& folder, Engine engine, QString* database);
// How the program's texts name a data file ("sets.db"): the file's name, or
// on the test cluster "данните sets на сървъра <socket>:5432".
QString dataName(const QString& file, bool onServer);
// Where a data file's rows are, as the program's texts say it: "във файла
// sets.db", or on the test cluster "в данните sets на сървъра <socket>:5432".
inline QString whereName(const QString& file, bool onServer)
{
    return onServer ? QStringLiteral("в ") + dataName(file, true) : QStringLiteral("във файла ") + file;
}
// Drops a database makeProgramData made; nothing for an empty name.
void dropServerDatabase(const QString& database);
// Runs a statement on a database file of `folder`; returns the rows of a
// SELECT. Fails the test on an SQL error.
QVector<QVector<QVariant>> runSql(const QString& folder, const QString& file, const QString& statement);

// Controls by objectName; fail the test when missing.
QWidget* controlWidget(QWidget* window, const QString& name);
template <class T> T* control(QWidget* window, const QString& name)
{
    return qobject_cast<T*>(controlWidget(window, name));
}
// Sets the text of a line edit, combo box or text edit as typed.
void setText(QWidget* window, const QString& name, const QString& text);
// The text shown by a line edit, label, combo box, text edit or button.
QString text(QWidget* window, const QString& name);
void click(QWidget* window, const QString& name);
bool checked(QWidget* window, const QString& name);
void setChecked(QWidget* window, const QString& name, bool on);
// Clicks `button` of `window` with `yes` queued for the question it asks;
// fails the test when it asks none.
void clickAnswering(ScriptedMessages& messages, QWidget* window, const QString& button, bool yes);
// The same for the Update button of a window of program `p`.
template <class Program> void save(Program& p, QWidget* window, bool yes = true)
{
    clickAnswering(p.messages(), window, QStringLiteral("Update"), yes);
}
// The name of the control of `window` that holds the focus, or that holds
// the widget holding it (a pick list for its line edit); empty for none.
QString focusedBox(QWidget* window);
// Expects `window` to have no title bar and no window buttons, to refuse the
// desktop's close request (Alt+F4) and to close by a click of `button`.
void expectClosesOnlyBy(QWidget* window, const QString& button);
// Processes pending events (deferred deletes included).
void settle();
