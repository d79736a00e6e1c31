#pragma once

// The windows of both programs that show one stored record at a time, as
// the failed-step table drives them: each case stores four records, opens
// its window on the second (A) and knows which record its boxes show.

#include "support/testbase.h"

#include <QDir>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class RecordWindow
{
public:
    virtual ~RecordWindow() = default;

    // The data file the steps read, its name as the messages give it
    // ("base_kasi.db"), and its full path.
    virtual QString fileName() const = 0;
    virtual QString filePath() const = 0;
    virtual ScriptedMessages& messages() = 0;
    virtual QWidget* window() = 0;

    // Stores records 1 to 4 (with "Старо 1" .. "Старо 4" in the box the
    // save writes), opens the window and shows record 2; false (after a
    // failed expectation) when it could not.
    virtual bool openOnSecond() = 0;
    // Which of the records 1 to 4 the boxes show, told by a box that tells
    // them apart; 0 for none.
    virtual int shown() = 0;

    // A click that steps to another record and reads the file: Next first,
    // then the window's searches, jumps and refreshes.
    struct Step {
        QString name;
        std::function<void()> click;
        // What the user types before the click (a search text), if anything.
        std::function<void()> type = [] {};
    };
    virtual std::vector<Step> steps() = 0;
    virtual void clickNext() = 0;
    virtual void clickPrev() = 0;

    // Types `text` into the box the save writes and saves, answering every
    // question yes.
    virtual void save(const QString& text) = 0;
    // The stored text of that box of record i (1..4); none when the record
    // is gone.
    virtual std::optional<QString> stored(int record) = 0;

    // Stores `text` into that box's field of record i (1..4), as another
    // workstation would.
    virtual void storeElsewhere(int record, const QString& text) = 0;

    // Deletes the record shown, answering yes; false when the window has no
    // delete.
    virtual bool deleteShown() { return false; }
};

// The parts every case has alike, over a program of the tests' harness
// (TestProgram or TedoraProgram) with `file` the data file its steps read.
template <class Program> class RecordWindowOf : public RecordWindow
{
public:
    explicit RecordWindowOf(QString file) : file_(std::move(file)) {}
    QString fileName() const override { return file_; }
    QString filePath() const override { return QDir(p_.folder()).filePath(file_); }
    ScriptedMessages& messages() override { return p_.messages(); }
    QWidget* window() override { return w_; }
    void clickNext() override { click(w_, QStringLiteral("Next")); }
    void clickPrev() override { click(w_, QStringLiteral("Prev")); }

protected:
    // The stored text of `field` of the row of `table` whose `key` is `value`.
    std::optional<QString> storedText(const QString& table, const QString& field, const QString& key,
                                       const QVariant& value)
    {
        const auto rows = p_.sql(file_, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = %4")
                                            .arg(field, table, key, quoted(value.toString())));
        if (rows.isEmpty())
            return std::nullopt;
        return rows.value(0).value(0).toString();
    }
    // Sets `field` of that row to `text`.
    void storeText(const QString& table, const QString& field, const QString& key, const QVariant& value,
                   const QString& text)
    {
        p_.sql(file_, QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %4 = %5")
                          .arg(table, field, quoted(text), key, quoted(value.toString())));
    }

    Program p_;
    QWidget* w_ = nullptr;
    QString file_;
};

// Everything a user sees of a window: title, boxes, labels, pick lists,
// ticks and lists.
QStringList snapshot(QWidget* w);

// The texts a user types into a report record's boxes, by box name: "Фирма i"
// tells the records apart, the manager "Старо i" is what a save rewrites;
// logged on `logged`. In the order of the window's boxes.
QList<QPair<QString, QString>> reportBoxTexts(int i, const QString& logged);

struct RecordWindowCase {
    const char* name;
    std::function<std::unique_ptr<RecordWindow>()> make;
};
inline void PrintTo(const RecordWindowCase& c, std::ostream* os)
{
    *os << c.name;
}

// The cases, one per window, by the folder of the windows' code.
std::vector<RecordWindowCase> registerWindows();
std::vector<RecordWindowCase> reportRecordWindows();
std::vector<RecordWindowCase> invoiceAndListWindows();
std::vector<RecordWindowCase> repairWindows();
std::vector<RecordWindowCase> panelLists();
// Every case above.
inline std::vector<RecordWindowCase> allRecordWindows()
{
    std::vector<RecordWindowCase> all;
    for (auto group :
         {registerWindows, reportRecordWindows, invoiceAndListWindows, repairWindows, panelLists})
        for (RecordWindowCase& c : group())
            all.push_back(std::move(c));
    return all;
}
