#pragma once

#include "platform/db/database.h"
#include "platform/db/recordset.h"

#include <QPair>
#include <QString>
#include <QVector>

#include <memory>

class Messages;
class QAbstractButton;
class QComboBox;
class QLineEdit;
class QWidget;

// What the records windows of both programs share: the report-record table
// they browse and the steps through the selection of its records
// (ReportRecordIds at positions 1 to ReportRecordCount). The record set
// stands on the record the boxes show; a step whose find or read fails
// leaves the window as it was, so every later click acts on that record and
// reads the file afresh. A window shows a record its own way.
class SelectionStepper
{
public:
    virtual ~SelectionStepper() = default;

protected:
    // `window` is the records window itself; `ids` and `count` the program's
    // selection, which the window's deletions and file writes change.
    SelectionStepper(QWidget* window, Messages& messages, QVector<int>& ids, int& count);

    // Fills the boxes from `record`'s current row, or with none (a record
    // deleted elsewhere) the window's empty report. Reads everything before
    // a box changes: false, with the window as it was, when a read failed
    // (the record set holds the failure).
    [[nodiscard]] virtual bool showRecord(const Recordset* record) = 0;

    // The number of selected keys.
    int selectionCount() const;
    // Shows the record at position p (kept within the selection); false,
    // after the message, with the window and the record set as they were
    // when it could not be read.
    bool moveTo(int p);
    // The steps of the buttons Next and Prev from the record shown.
    void moveNext();
    void movePrev();
    // Finds the record shown again by its key: another window may have
    // deleted it since it was shown. True when the record set stands on it.
    // False after a message: the table could not be read (all stays as it
    // was), or the record is gone (it leaves the selection and the record
    // that followed is shown).
    bool findShownRecord();
    // The delete button: the record shown, found again by its key, is
    // removed after the question, and the record that followed is shown.
    void deleteShownRecord();
    // After the selection was reordered: the position follows the record
    // shown to its new place, and the boxes keep what they hold; when it has
    // left the selection, the record now at the position is shown. Closes
    // the window when the selection is empty.
    void followShownRecord();
    // Stands on the first record of a new selection, read by whoever made
    // it: `records` is on that record when `found`. The caller draws it.
    void standOnFirst(std::unique_ptr<Recordset> records, bool found);
    // The title with the period and the number of selected records, kept
    // up to date as records leave the selection.
    void setPeriodTitle(const QString& from, const QString& to);
    void closeTable();
    // Closes the table, then the window.
    void closeWindow();

    Database db_;
    std::unique_ptr<Recordset> records_;
    // 1-based position in ReportRecordIds of the record shown; when that
    // record has left the selection, the position of the one that followed.
    int ReportListPosition = 1;
    // The key of the record shown (0 before one is shown).
    int shownKey_ = 0;
    // The record shown exists: the record set stands on it.
    bool onRecord_ = false;

private:
    // Shows the record with `key` as the one at `position`; see moveTo.
    bool show(int position, int key);
    // Finds the record with `key`: false when the table could not be read;
    // `found` says whether the record set now stands on it.
    bool findKey(int key, bool& found);
    // Whether the record shown is the one at the position.
    bool shownAtPosition() const;
    // Takes the record shown out of the selection and shows the one that
    // followed (or the new last one); closes the window when none is left.
    void dropShownRecord();
    void showCount();
    // What the window shows and where it stands, to put back after a delete
    // that could not be stored.
    struct Shown {
        QVector<int> ids;
        int count = 0;
        int position = 1;
        int key = 0;
        bool onRecord = false;
        Recordset::Position at;
        QVector<QPair<QLineEdit*, QString>> texts;
        QVector<QPair<QComboBox*, int>> picks;
        QVector<QPair<QAbstractButton*, bool>> options;
    };
    Shown shown() const;
    void putBack(const Shown& s);

    QWidget* window_;
    Messages& messages_;
    QVector<int>& ids_;
    int& count_;
    QString titleFrom_;
    QString titleTo_;
    bool titled_ = false;
};
