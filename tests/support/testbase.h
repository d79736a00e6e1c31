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
// What each engine tells the tests, so that a test on every engine asks
// none which one it runs on (engine.h). A data file is named as in the
// program ("sets.db"); on the test cluster it is the schema of that name.
struct EngineDescription {
    // How a test's name ends on it: "Files", "Server".
    const char* name;
    // Whether the data are files of the program folder: their bytes,
    // journals and locks are the engine's own.
    bool inFiles;
    // Fresh data for the program folder `folder` (makeProgramData).
    void (*makeData)(const QString& folder, QString* database);
    // How the program's texts name a data file: "sets.db", or
    // "данните sets на сървъра <socket>:5432"; as a place: "файл sets.db";
    // where its rows are: "във файла sets.db", "в данните sets на ...";
    // whose table it is: "на файла sets.db", "в данните sets на ...".
    QString (*dataName)(const QString& file);
    QString (*placeName)(const QString& file);
    QString (*whereName)(const QString& file);
    QString (*ofName)(const QString& file);
    // The text of opening the data file when it is not there.
    QString (*missingText)(const QString& file);
    // The text of a write that another program's hold on the data refused.
    QString (*busyNotStoredText)(const QString& file);
    // The text of `table` lacking the row the program needs (`row`: "с
    // данните за сервизната фирма").
    QString (*lacksRowText)(const QString& file, const QString& table, const QString& row);
    // The field that keeps a table's rows in table order, for a test's SQL:
    // a file's rowid, or on the server the table's autonumber key `key`
    // (fz_rowid for a table without one, `key` empty).
    QString (*rowOrder)(const QString& key);
    // The statements that make in the data file a table of a schema
    // script's statement.
    QStringList (*schemaStatements)(const QString& file, const QString& statement);
    // Another program's SQL on the data: the last key `table` gave set to
    // `last`; a rule that refuses every `event` (INSERT, UPDATE) on `table`,
    // and its end; a SELECT of one text, the fields of `table` in their
    // order, comma-separated, without `skipped` and the program's own.
    QString (*lastKeySql)(const QString& table, int last);
    QStringList (*refusingRuleSql)(const QString& table, const QString& event);
    QString (*endRefusingRuleSql)(const QString& table);
    QString (*fieldListSql)(const QString& file, const QString& table, const QString& skipped);
    // `statement` run on the data file `file` of `folder` by a program that
    // has no part in this one: a connection of its own to the file, or a
    // session of the server's administrator, waiting as long as the
    // program's waits for a hold (Database::busyWait). Empty, or the
    // engine's error text.
    QString (*outsiderWrites)(const QString& folder, const QString& file, const QString& statement);
};
const EngineDescription& description(Engine engine);
// Another program's `statement` on the data (EngineDescription::outsiderWrites);
// fails the test when it fails.
void writeAsOutsider(const QString& folder, const QString& file, const QString& statement, Engine engine);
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
