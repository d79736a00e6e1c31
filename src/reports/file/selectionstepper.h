#pragma once

#include "platform/db/database.h"
#include "platform/db/recordset.h"

#include <QString>
#include <QVector>

#include <memory>

class Messages;
class QWidget;

// What the records windows of both programs share: the report-record table
// they browse and the steps through the selection of its records
// (ReportRecordIds at positions 1 to ReportRecordCount). A window finds and
// shows the record at a position its own way.
class SelectionStepper
{
public:
    virtual ~SelectionStepper() = default;

protected:
    // `window` is the records window itself; `ids` and `count` the program's
    // selection, which the window's deletions and file writes change.
    SelectionStepper(QWidget* window, Messages& messages, QVector<int>& ids, int& count);

    // Makes the record at position p (1-based) current (onRecord_ says
    // whether its record still exists); false after the message of a failed read.
    virtual bool findPosition(int p) = 0;
    // Fills the boxes from the record at ReportListPosition.
    virtual void ShowCurrentReport() = 0;

    // The number of selected keys.
    int selectionCount() const;
    // Sets the position (kept within the selection), finds it and shows it.
    void moveTo(int p);
    // The core of findPosition: false only when the table could not be read.
    bool findRecordAt(int p);
    // Takes the key at the position out of the selection and shows the record
    // that followed (or the new last one); closes the window when none is left.
    void dropShownRecord();
    // After the selection was reordered: the position follows the record with
    // key `shownKey` to its new place, and the boxes keep what they hold; when
    // it has left the selection, the record now at the position is shown.
    // Closes the window when the selection is empty.
    void followShownRecord(int shownKey);
    // Remembers and shows the record set's failure; the save and the deletion
    // refuse until a record is read again. Answers false.
    bool failed();
    // True, after telling the failure again, while the record shown is unread.
    bool refusedUnread();
    void closeTable();
    // Closes the table, then the window.
    void closeWindow();

    Database db_;
    std::unique_ptr<Recordset> records_;
    // 1-based position in ReportRecordIds of the record shown.
    int ReportListPosition = 1;
    // The record at the position was found: the record set stands on it.
    bool onRecord_ = false;
    // Non-empty while the boxes may not show the record at the position
    // because it could not be read: the save refuses them.
    QString unreadText_;

private:
    QWidget* window_;
    Messages& messages_;
    QVector<int>& ids_;
    int& count_;
};
