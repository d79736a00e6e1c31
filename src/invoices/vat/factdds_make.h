#pragma once

#include "invoices/vat/vatinvoicewindow.h"

// The issue window of a VAT invoice for the client of the contract shown in
// the main window. Its first print appends the invoice to maint.db facturi;
// every later print of the same opening rewrites that row by its key.
class factdds_make : public VatInvoiceWindow
{
    Q_OBJECT
public:
    explicit factdds_make(FiscoraState& state);
    ~factdds_make() override;

    // Opens maint.db facturi for as long as the window is open and fills the
    // window for a new invoice. False (after a message naming the file) when
    // the table cannot be opened.
    bool Form_Load() override;
    // The currency of the date the window shows.
    Currency invoiceCurrency() const override;

private slots:
    void Preview_Click();
    void print_Click();
    void Exits_Click();

private:
    // Writes the window into the invoice's row: appended at the first print,
    // rewritten by its key at the later ones. False after a message.
    bool storeInvoice(const QString& day);
    // The date of today, the invoice's fields and the contract's number.
    bool writeRow(bool everyField, const QString& day);
    // The outcome of an earlier print the server could not tell, asked
    // again first: false when it still cannot be told (told).
    bool settleFirstPrint();
    // The stored row in the boxes, after "Не" to a print over a change
    // made elsewhere.
    void showStoredRow();
    void copyRecipientToMainWindow();
    // The day a print gives the invoice: today, except for an invoice whose
    // first print was before the euro, which keeps that day and its leva.
    QString issueDay() const;

    bool Appended = false;
    QString FirstPrintDay;
    QString TriedDay; // of a first print not yet known stored
    Recordset::Bookmark AppendedRow = 0;
    // The row as this window last stored or showed it.
    Recordset::Stamp Shown;
    qint64 NextNumber = 1;
};
