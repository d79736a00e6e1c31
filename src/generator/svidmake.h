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
    void ShowCurrentReport();
    // Moves only on a table with rows; on an empty one the mode becomes new
    // and the boxes are preset.
    bool startMove();
    // First, Prev, Next and Last: one step, then the row reached is shown.
    void moveBy(bool (*step)(Recordset&));
    // Shows the record set's failure; the save refuses the boxes until a
    // record is shown again. False.
    bool failed();

    TedoraState& state_;
    Database db_;
    std::unique_ptr<Recordset> rs_;
    WrittenFields written_; // checked at opening
    int RecordMode = New;
    // Non-empty while the boxes may not show the current record because it
    // could not be read: the save refuses them.
    QString unreadText_;

    QComboBox* model = nullptr;
    QComboBox* s_tehn = nullptr;
    QLineEdit* s_reason = nullptr;
    QLineEdit* sv_nmb = nullptr;
    QLineEdit* sv_data = nullptr;
};

} // namespace tedora
