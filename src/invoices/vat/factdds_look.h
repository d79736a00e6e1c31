#pragma once

#include "invoices/vat/invoicebrowsing.h"
#include "invoices/vat/vatinvoicewindow.h"

class QLineEdit;
class ShownRow;

// The register of the issued VAT invoices: shows one stored invoice at a
// time, steps and searches through maint.db facturi in table order, previews
// the invoice shown and stores a correction of it with a reprint.
class factdds_look : public VatInvoiceWindow
{
    Q_OBJECT
public:
    explicit factdds_look(FiscoraState& state);
    ~factdds_look() override;

    // Opens maint.db facturi for as long as the window is open and shows the
    // last invoice. False when there is none (silently) or the table cannot
    // be opened (after a message naming the file).
    bool Form_Load() override;
    // The currency of the invoice shown, as it was issued.
    Currency invoiceCurrency() const override;

private slots:
    void First_Click();
    void Last_Click();
    void Next_Click();
    void Prev_Click();
    void FindNext_Click();
    void FindPrevious_Click();
    void Preview_Click();
    void print_Click();
    void Exits_Click();

private:
    // Shows the invoice read, replacing whatever the boxes hold.
    void ShowCurrentInvoice(const ShownRow& row);
    void search(bool forward);
    // First, Last, Next and Prev: one step, then the invoice reached is shown.
    void moveBy(InvoiceMove move);
    // One step through `go`; the window changes only when the invoice
    // reached was read whole.
    void step(const std::function<bool()>& go);
    // Whether the set stands on an invoice; false after the message when
    // that could not be read.
    bool onInvoice();

    QLineEdit* Find = nullptr;
    Currency ShownCurrency = Currency::Leva;
    // The invoice as the window last showed it, for a correction to compare with.
    Recordset::Stamp shownStamp_;
};
