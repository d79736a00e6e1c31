#pragma once

#include "lists/listsprogram.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/ui/workingwindow.h"

#include <QString>
#include <QVector>

#include <functional>
#include <memory>

class ProgramState;
class QLineEdit;
class ShownRow;

// One editor of a reference list: edit_fu (device models, list.db models),
// edit_tdd (tax directorates, dann.db models) or edit_tech (technicians,
// dann.db serv). The three share one design and differ in their boxes.
class ListEditor : public WorkingWindow
{
    Q_OBJECT
public:
    enum class Kind { Models, TaxDirectorates, Technicians };

    ListEditor(ProgramState& state, Kind kind, ListsProgram program);
    ~ListEditor() override;

    // Opens the table and shows its last row; false, after a message naming
    // the file or table, when they cannot be opened.
    bool Form_Load() override;

    // Whether the next confirmed save appends a row.
    bool newRecord() const { return NewRecord; }

private slots:
    void First_Click();
    void Prev_Click();
    void AddNew_Click();
    void Update_Click();
    void deleter_Click();
    void Next_Click();
    void Last_Click();
    void Exits_Click();

private:
    struct Box {
        QLineEdit* edit = nullptr;
        QString field;
        QString missingMessage;
        bool isDate = false;
    };

    // Moves the set by `step` and shows the row reached, read whole before
    // any box changes. False, after the message, when the move or a read
    // failed: the set is back on the row shown and the boxes are as they
    // were. On an empty table nothing is shown and `empty` is set.
    bool ShowListRecord(const std::function<bool()>& step, bool& empty);
    void emptyBoxes();
    QStringList fieldNames() const;
    // Fills the boxes from a row read before.
    void showRow(const ShownRow& row);
    // The number of rows, or -1 after the failed read was shown.
    int rowCount();
    // First, Prev, Next and Last: one step, then the row reached is shown.
    // On an empty table only the flag is set.
    void moveBy(bool (*step)(Recordset&));

    ProgramState& state_;
    QString file_;
    QString table_;
    QVector<Box> boxes_;
    Database db_;
    std::unique_ptr<Recordset> rs_;
    bool NewRecord = false;
    // True while the boxes show the current row (or what was typed over it);
    // false while they are blank for a new row, or after a save or a delete
    // whose row could not be shown: the current row is then one the user
    // no longer sees.
    bool rowShown_ = false;
    // The row as the boxes last showed it, for a save over it to compare with.
    Recordset::Stamp shownStamp_;
};
