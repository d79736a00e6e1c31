#pragma once

#include "platform/db/database.h"
#include "reportrecords/reportform.h"

#include <QString>

#include <memory>

class FiscoraState;
class RecordStep;
class QCloseEvent;
class QLineEdit;

// The browser of the report records stored for one contract: shows them one
// at a time, stores corrections, deletes them and prints the certificate of
// the record shown. "svidLook" reads the contract of the main window
// "Servise", its second instance "svidLook2" that of "Expir".
class svidLook : public ReportForm
{
    Q_OBJECT
public:
    svidLook(FiscoraState& state, const QString& designName, const QString& sourceName);
    ~svidLook() override;

    // Opens term.db tdd_spr and shows the contract's last record; false (the
    // window does not open) when the contract is blank or has no record.
    bool Form_Load() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void First_Click();
    void Prev_Click();
    void Update_Click();
    void Next_Click();
    void Last_Click();
    void deleter_Click();

private:
    void buildControls();
    // The records of this window's contract, the contract number taken as a
    // value (a quote in it is just a character).
    Criteria contract() const;
    // Next and Prev: the neighbouring record of the contract, or stay.
    void step(bool forward);
    // Shows the record a find has just reached; closes the window when the
    // find reached none (another window may have deleted them all). A read
    // that fails returns the set to the record shown: false.
    bool showFoundOrClose(RecordStep& step);
    // The contract's last record, or close.
    void showLastOrClose();
    void closeTable();

    const QString sourceName_;
    QString contractNumber_; // trimmed, fixed on loading

    Database db_;
    // Its current record is the one shown: a step that cannot read returns
    // it there.
    std::unique_ptr<Recordset> records_;
};
