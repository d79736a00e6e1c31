#pragma once

#include "platform/db/database.h"
#include "reportrecords/reportform.h"

#include <QString>

#include <memory>

class FiscoraState;
class QCloseEvent;

// The records window of the report file: steps through the report records
// the tax-directorate panel selected (ReportRecordIds), corrects and deletes
// them, and writes FISKAL.SER with them in the order of their log dates.
class svidTdd : public ReportForm
{
    Q_OBJECT
public:
    explicit svidTdd(FiscoraState& state);
    ~svidTdd() override;

    // Refuses to open on an empty selection; shows its first record.
    bool Form_Load() override;

    // The report period of the selection, for the file's header.
    void setPeriod(const QString& from, const QString& to);
    // The panel has made a new selection while this window is open: shows its
    // first record; false when the window could not read it and has closed.
    bool selectionReplaced();

    // The selection's position of the record shown, from 1.
    int position() const { return ReportListPosition; }

private slots:
    void First_Click();
    void Prev_Click();
    void Update_Click();
    void Next_Click();
    void Last_Click();
    void file_gen_Click();
    void deleter_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    int selectionCount() const;
    bool openTable();
    // Makes the record at position p (1-based) current when it still exists
    // (onRecord_); false after the message when the table cannot be read.
    bool findPosition(int p);
    // Sets the position (kept within the selection), finds it and shows it.
    void moveTo(int p);
    void ShowCurrentReport();
    // Shows the record set's failure; the save and the deletion refuse until
    // a record is read again. Answers false.
    bool failed();
    // True, after telling the failure again, while the record shown is unread.
    bool refusedUnread();
    void closeTable();

    QString periodFrom_;
    QString periodTo_;
    Database db_;
    std::unique_ptr<Recordset> records_;
    int ReportListPosition = 1;
    bool onRecord_ = false; // the record set stands on the record at the position
    QString unreadText_;    // non-empty while the record at the position could not be read
};
