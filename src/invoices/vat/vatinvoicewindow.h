#pragma once

#include "common/dbfailure.h"
#include "invoices/vat/invoicemoney.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/ui/workingwindow.h"

#include <QHash>
#include <QString>
#include <QVector>

#include <array>
#include <memory>

class FiscoraState;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QCloseEvent;
class QPushButton;
class ShownRow;

// A window that shows one VAT invoice through controls of fixed names and
// places: the issue window "factdds_make" and the register "factdds_look".
// Array elements are named "poz1(0)" .. "poz1(8)", the payment check boxes
// "bi1(0)" and "narr1(0)". Every text box selects its text on focus and Enter
// leads through all fields in one cycle; Enter in a quantity or price box
// recomputes the money block first.
class VatInvoiceWindow : public WorkingWindow
{
    Q_OBJECT
public:
    enum class Kind { Issue, Register };

    VatInvoiceWindow(FiscoraState& state, const QString& designName, const QString& caption, Kind kind);
    ~VatInvoiceWindow() override;

    // The text of a text box or the caption of a label of the invoice, by
    // name ("firma1", "ime1(3)", "Label22", "fnmb"); empty for another name.
    QString boxText(const QString& name) const;
    // The payment check boxes bi1(0) ("в брой") and narr1(0) ("с пл. нареждане").
    bool cashTicked() const;
    bool orderTicked() const;
    // The currency of the invoice the window makes or shows: its words and
    // the page's "стойност" label are in it.
    virtual Currency invoiceCurrency() const = 0;

protected:
    // Opens maint.db facturi for as long as the window is open. False after a
    // message naming the file when it cannot be opened. Checks that the table
    // has the fields writeInvoiceInto() writes and `alsoWritten`.
    bool openInvoiceTable(const QStringList& alsoWritten = {});
    void closeInvoiceTable();

    void setBoxText(const QString& name, const QString& text);
    void setTicks(bool cash, bool order);
    // Shows a stored invoice's date, fields and payment ticks as read in
    // `row`, replacing edits; the number label is left to the window.
    // Answers the currency it was issued in.
    Currency showStoredInvoice(const ShownRow& row);

    // Recomputes the line values, the totals and the words (in `currency`)
    // from the quantity and price boxes. False when a reading failed or the
    // total has no words (the messages have been shown).
    bool RecalcInvoiceTotals(Currency currency);

    // Writes the 68 text fields and the two payment flags of the invoice into
    // the row being added or edited, in the record's order. A blank box leaves
    // its field as it is, or, with `blankAsBlank`, stores a single blank.
    // False with the record set's error when a field cannot be set.
    bool writeInvoiceInto(Recordset& rows, bool blankAsBlank) const;

    // A picture button of the bottom row (615 twips high).
    QPushButton* addButton(const char* name, const char* icon, const char* tip, int left, int width = 615);
    // The tab order: the invoice's fields, then `after` in their order.
    void setTabOrderWith(const QVector<QWidget*>& after);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // However the window closes, the invoice file is let go with it.
    void closeEvent(QCloseEvent* event) override;

    FiscoraState& state_;
    Database InvoiceDatabase;
    // The whole table; in the register its current row is the invoice shown.
    std::unique_ptr<Recordset> InvoiceRecordset;
    // Every save asks it first.
    WrittenFields Written;

    QLabel* fnmb = nullptr;
    QLabel* data = nullptr;
    QLineEdit* firma1 = nullptr;
    QLineEdit* adress1 = nullptr;
    QLineEdit* dannbr1 = nullptr;
    QLineEdit* bulst1 = nullptr;
    QLineEdit* mol1 = nullptr;
    QLineEdit* mol2 = nullptr;
    QLineEdit* poluch1 = nullptr;
    QLineEdit* oso2 = nullptr;
    QLineEdit* oso1 = nullptr;
    QCheckBox* bi1 = nullptr;
    QCheckBox* narr1 = nullptr;
    std::array<QLineEdit*, InvoiceLines> poz1{};
    std::array<QLineEdit*, InvoiceLines> ime1{};
    std::array<QLineEdit*, InvoiceLines> br1{};
    std::array<QLineEdit*, InvoiceLines> kol1{};
    std::array<QLineEdit*, InvoiceLines> edpr1{};
    std::array<QLabel*, InvoiceLines> st1{};
    QLabel* Label22 = nullptr;
    QLabel* Label23 = nullptr;
    QLabel* Label24 = nullptr;
    QPlainTextEdit* slov1 = nullptr;

private:
    void buildInvoice(Kind kind);
    void buildEnterCycle();

    // Focus and Enter of the invoice's fields.
    void Field_GotFocus(QWidget* control, Qt::FocusReason reason);
    void Field_KeyPress(QWidget* control, int KeyAscii);
    void kol1_KeyPress(int Index, int KeyAscii);
    void edpr1_KeyPress(int Index, int KeyAscii);
    void moveFocusAfter(QWidget* control);

    QHash<QString, QWidget*> boxes_; // the invoice's data controls by name
    QVector<QWidget*> enterCycle_;
    bool focusSet_ = false;
};
