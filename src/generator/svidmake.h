#pragma once

#include "common/dbfailure.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/ui/workingwindow.h"

#include <memory>

class QComboBox;
class QLineEdit;
class QRadioButton;

namespace tedora
{

class TedoraState;

// Tedora's report entry window: types a report to the tax directorate and
// stores it in free.db tdd_spr as the eleven finished lines of the report
// file; steps through the stored reports, rewrites and deletes them.
class svidMake : public WorkingWindow
{
    Q_OBJECT
public:
    explicit svidMake(TedoraState& state);
    ~svidMake() override;

    // Opens free.db tdd_spr for the window's life and shows a new report;
    // false, after a message naming the file or table, when it cannot.
    bool Form_Load() override;

    enum Mode { New = 0, Stored = 1 };
    int recordMode() const { return RecordMode; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void First_Click();
    void Prev_Click();
    void Update_Click();
    void Next_Click();
    void Last_Click();
    void AddNew_Click();
    void deleter_Click();
    void Exits_Click();

private:
    void buildControls();
    void fillModelList();
    void model_LostFocus();
    void SaveReportRecord();
    // A new report's preset, or the current row; false after the message
    // when the row could not be read, the boxes as they were.
    bool ShowCurrentReport();
    // First, Prev, Next and Last: one step, then the row reached is shown;
    // on an empty table the mode becomes new and the boxes are preset. A
    // step that cannot read leaves the window as it was.
    void moveBy(bool (*step)(Recordset&));

    TedoraState& state_;
    Database db_;
    std::unique_ptr<Recordset> rs_;
    WrittenFields written_; // checked at opening
    int RecordMode = New;
    // The row the boxes show while stored: saves and deletes find it by
    // this key.
    Recordset::Bookmark shown_ = 0;
    // That record as the boxes last showed or stored it.
    Recordset::Stamp shownStamp_;

    QComboBox* model = nullptr;
    QComboBox* s_tehn = nullptr;
    QLineEdit* s_reason = nullptr;
    QLineEdit* sv_nmb = nullptr;
    QLineEdit* sv_data = nullptr;
};

} // namespace tedora
