#pragma once

#include "common/dbfailure.h"
#include "invoices/plain/plaininvoice.h"
#include "invoices/vat/invoicebrowsing.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/ui/workingwindow.h"

#include <memory>

class FiscoraState;
class QLineEdit;
class ShownRow;

// The register of the stored plain invoices: shows one invoice at a time,
// finds one by its recipient, and stores the corrected boxes and prints the
// invoice again.
class fact_look : public WorkingWindow
{
    Q_OBJECT
public:
    explicit fact_look(FiscoraState& state);
    ~fact_look() override;

    // Opens the table for as long as the window is open and shows the
    // invoice stored last. False (after a message naming the file) when the
    // table cannot be opened.
    bool Form_Load() override;

    void FindPrevious_Click();
    void FindNext_Click();
    void First_Click();
    void Prev_Click();
    void Preview_Click();
    void print_Click();
    void Next_Click();
    void Last_Click();
    void exits_Click();
    void alll_KeyPress();
    // The currency of the invoice shown, as it was issued.
    Currency invoiceCurrency() const;

private:
    // Fills the labels and the boxes from the invoice read, replacing edits.
    void ShowCurrentInvoice(const ShownRow& row);
    // Whether the set stands on an invoice; false after the message when
    // that could not be read.
    bool onInvoice();
    // One step through `go`; the window changes only when the invoice
    // reached was read whole.
    void step(const std::function<bool()>& go);
    void move(InvoiceMove move);
    void search(bool forwards);
    bool storeInvoice();

    FiscoraState& state_;
    Database db_;
    WrittenFields written_;
    std::unique_ptr<Recordset> rs_; // its current row is the invoice shown
    PlainInvoiceBoxSet boxes_;
    QLineEdit* Find = nullptr;
    Currency shownCurrency_ = Currency::Leva;
    // The invoice as the window last showed it, for a correction to compare with.
    Recordset::Stamp shownStamp_;
};
