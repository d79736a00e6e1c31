#pragma once

#include "reportrecords/reportform.h"
#include "reports/file/selectionstepper.h"

#include "common/recordstep.h"

#include <QString>

#include <memory>

class FiscoraState;
class QCloseEvent;

// The records window of the report file: steps through the report records
// the tax-directorate panel selected (ReportRecordIds), corrects and deletes
// them, and writes FISKAL.SER with them in the order of their log dates.
class svidTdd : public ReportForm, private SelectionStepper
{
    Q_OBJECT
public:
    explicit svidTdd(FiscoraState& state);
    ~svidTdd() override;

    // Refuses to open on an empty selection or a first record it cannot
    // read; shows that record.
    bool Form_Load() override;

    // The report period of the selection, for the file's header and the
    // title with the number of records.
    void setPeriod(const QString& from, const QString& to);
    // A new selection's first record, read by the panel inside its write,
    // so that an open window takes it after the commit without a read.
    struct Start {
        std::unique_ptr<Recordset> records; // term.db tdd_spr, on the record when found
        bool found = false;
        ShownRow row;
    };
    // Reads the record `key` of term.db; false after the message naming the file.
    static bool readStart(FiscoraState& state, int key, Start& start);
    // The panel has made a new selection (stored, and in the program's
    // hand-over) while this window is open: shows its first record.
    void takeSelection(Start start);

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
    bool openTable();
    bool showRecord(const Recordset* record) override;

    QString periodFrom_;
    QString periodTo_;
};
