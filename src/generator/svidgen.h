#pragma once

#include "common/dbfailure.h"
#include "platform/ui/workingwindow.h"
#include "reports/file/selectionstepper.h"

class QCloseEvent;

namespace tedora
{

class TedoraState;

// The records window of one report period: steps through the records the
// period window selected (ReportRecordIds), rewrites and deletes them, and
// writes FISKAL.SER with them in the order of their log dates.
class svidGen : public WorkingWindow, private SelectionStepper
{
    Q_OBJECT
public:
    explicit svidGen(TedoraState& state);
    ~svidGen() override;

    // Refuses to open on an empty selection or a first record it cannot read.
    bool Form_Load() override;

    // The period window has replaced the selection while this window is open:
    // shows its first record, or closes the window when it is empty (or the
    // table cannot be read again); false when the window has closed.
    bool selectionReplaced();

    // The period window's report period: the title names it with the
    // number of records.
    void setPeriod(const QString& from, const QString& to);

    // Stores the boxes into the record shown, then shows it again.
    void SaveCurrentReport();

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
    bool showRecord(const Recordset* record) override;

    TedoraState& state_;
    WrittenFields written_; // checked at opening
    // The record as the window last showed it, for a save over it to compare with.
    Recordset::Stamp shownStamp_;
};

} // namespace tedora
