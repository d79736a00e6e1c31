#pragma once

#include "common/dbfailure.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/ui/workingwindow.h"

#include <QStringList>
#include <QVector>

#include <memory>

class QCloseEvent;

namespace tedora
{

class TedoraState;

// The records window of one report period: steps through the records the
// period window selected (ReportRecordIds), rewrites and deletes them, and
// writes FISKAL.SER with them in the order of their log dates.
class svidGen : public WorkingWindow
{
    Q_OBJECT
public:
    explicit svidGen(TedoraState& state);
    ~svidGen() override;

    // Refuses to open on an empty selection.
    bool Form_Load() override;

    // The period window has replaced the selection while this window is open:
    // shows its first record, or closes the window when it is empty (or the
    // table cannot be read again); false when the window has closed.
    bool selectionReplaced();

    // Fills the boxes from the record at ReportListPosition.
    void ShowCurrentReport();
    // Stores the boxes into that record, then shows it again.
    void SaveCurrentReport();
    // Orders the selection by log date, earliest first; records of one day
    // keep their order. Keys whose records are gone leave the selection.
    // False, with the selection as it was, when the table cannot be read.
    [[nodiscard]] bool SortReportList();

private slots:
    void First_Click();
    void Prev_Click();
    void Update_Click();
    void Next_Click();
    void Last_Click();
    void file_gen_Click();
    void deleter_Click();
    void Exits_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    // The number of selected keys.
    int selectionCount() const;
    // Makes the record at position p (1-based) current (onRecord_ says
    // whether its record still exists); false after the message of a failed
    // read.
    bool findPosition(int p);
    // Sets the position (kept within the selection), finds it and shows it.
    void moveTo(int p);
    void closeTable();
    // True when the record at the position still exists; otherwise says so,
    // drops it from the selection and shows the next one.
    bool shownRecordExists();
    // Takes the key at the position out of the selection and shows the
    // record that followed (or the new last one); closes the window when
    // none is left.
    void dropShownRecord();

    TedoraState& state_;
    Database db_;
    std::unique_ptr<Recordset> records_;
    WrittenFields written_; // checked at opening

    // 1-based position in ReportRecordIds of the record shown.
    int ReportListPosition = 1;
    // Non-empty while the boxes may not show the record at the position
    // because it could not be read: the save refuses them.
    QString unreadText_;
    // The record at the position was found: the record set stands on it.
    bool onRecord_ = false;
};

} // namespace tedora
