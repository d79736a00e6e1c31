#pragma once

#include "platform/db/database.h"
#include "reportrecords/reportform.h"

#include <QString>

#include <memory>

class FiscoraState;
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

    // Shows the current record as stored, blanks and zeros included.
    void ShowCurrentReport();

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
    // find reached none (another window may have deleted them all).
    void showFoundOrClose();
    // The contract's last record, or close.
    void showLastOrClose();
    void closeTable();
    // Shows the record set's failure; the save and the deletion refuse the
    // boxes until a record is shown again.
    void failed();

    const QString sourceName_;
    QString contractNumber_; // trimmed, fixed on loading

    Database db_;
    std::unique_ptr<Recordset> records_; // its current record is the one shown
    QString unreadText_; // non-empty while the boxes may not show it
};
