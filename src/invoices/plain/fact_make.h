#pragma once

#include "common/dbfailure.h"
#include "invoices/plain/plaininvoice.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/ui/workingwindow.h"

#include <memory>

class FiscoraState;

// The plain-invoice issue window: a new invoice to the client of the
// contract shown in the main window. Its first print stores the invoice in
// base_kasi.db facturi; later prints of the same opening rewrite that row.
class fact_make : public WorkingWindow
{
    Q_OBJECT
public:
    explicit fact_make(FiscoraState& state);
    ~fact_make() override;

    // Opens the table for as long as the window is open and shows the next
    // number, today's date and the main window's client. False (after a
    // message naming the file) when the table cannot be opened.
    bool Form_Load() override;

    void Preview_Click();
    void print_Click();
    void exits_Click();
    void alll_KeyPress();

    // The currency of the date the window shows.
    Currency invoiceCurrency() const;

private:
    void showDate(const QString& day);
    // The day a print gives the invoice: today, except for an invoice whose
    // first print was before the euro, which keeps that day and its leva.
    QString issueDay() const;
    bool storeInvoice(const QString& day);
    // The outcome of an earlier print the server could not tell, asked
    // again first: false when it still cannot be told (told).
    bool settleFirstPrint();
    // The stored row in the boxes, after "Не" to a print over a change
    // made elsewhere.
    void showStoredRow();
    void copyRecipientToMainWindow();

    FiscoraState& state_;
    Database db_;
    WrittenFields written_;
    std::unique_ptr<Recordset> rs_;
    // The row this opening stored, once its first print has stored it.
    bool stored_ = false;
    Recordset::Bookmark storedRow_ = 0;
    QString firstPrintDay_;
    QString triedDay_; // of a first print not yet known stored
    // The row as this window last stored or showed it.
    Recordset::Stamp shown_;
    PlainInvoiceBoxSet boxes_;
};
