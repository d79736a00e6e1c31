/*
 * Provides the register window over issued VAT invoices. The constructor lays out the buttons and
 * the Find box in tab order, and Form_Load opens the table and shows the last invoice. Every move
 * or search goes through step: stepInvoice must read the reached row whole before
 * ShowCurrentInvoice replaces the shown invoice, its stamp and its currency. print_Click stores
 * the boxes over the current row only through saveOverShown, which compares against that stamp. It
 * then reprints from the boxes.
 */
#include "invoices/vat/factdds_look.h"

#include "common/dbfailure.h"
#include "common/procedures.h"
#include "common/recordstep.h"
#include "invoices/vat/factura_dds.h"
#include "invoices/vat/invoicebrowsing.h"
#include "invoices/vat/invoicenumber.h"
#include "invoices/vat/invoicerecord.h"
#include "platform/ui/messages.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowsetup.h"
#include "register/fiscorastate.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

factdds_look::factdds_look(FiscoraState& state)
    : VatInvoiceWindow(state, QStringLiteral("factdds_look"), QStringLiteral("Преглед на издадените Фактури"),
                       Kind::Register)
{
    struct Button {
        const char* name;
        const char* icon;
        const char* tip;
        int left, width;
        void (factdds_look::*click)();
    };
    // The buttons are split into `before` and `after` so that Find (at 1095) falls between
    // FindPrevious (ending at 1035) and FindNext (at 4785) in the tab order, matching their
    // left-to-right positions.
    const Button before[] = {
        {"FindPrevious", "findprev", "Търсене в посока към началото на Фактурите", 60, 975,
         &factdds_look::FindPrevious_Click},
    };
    const Button after[] = {
        {"FindNext", "findnext", "Търсене в посока към края на Фактурите", 4785, 975, &factdds_look::FindNext_Click},
        {"First", "first", "Първа Фактура", 5880, 615, &factdds_look::First_Click},
        {"Prev", "prev", "Предишна Фактура", 6555, 615, &factdds_look::Prev_Click},
        {"Preview", "invoice", "Преглед на текущата Фактура", 7230, 615, &factdds_look::Preview_Click},
        {"print", "print", "Отпечатване и запис на текущата Фактура", 7905, 615, &factdds_look::print_Click},
        {"Next", "next", "Следваща Фактура", 8580, 615, &factdds_look::Next_Click},
        {"Last", "last", "Последна Фактура", 9255, 615, &factdds_look::Last_Click},
        {"Exits", "exit", "Изход", 9930, 615, &factdds_look::Exits_Click},
    };
    QVector<QWidget*> order;
    auto add = [&](const Button& b) {
        QPushButton* button = addButton(b.name, b.icon, b.tip, b.left, b.width);
        connect(button, &QPushButton::clicked, this, b.click);
        order.append(button);
    };
    for (const Button& b : before)
        add(b);
    Find = new QLineEdit(this);
    Find->setObjectName(QStringLiteral("Find"));
    Find->setFont(windowFont(QStringLiteral("Arial"), 9, true));
    Find->setGeometry(twipsRect(1095, 6780, 3630, 375));
    order.append(Find);
    for (const Button& b : after)
        add(b);
    setTabOrderWith(order);
    centreOnScreen(this);
}

factdds_look::~factdds_look() = default;

bool factdds_look::Form_Load()
{
    if (!openInvoiceTable())
        return false;
    // No invoice yet (silently), or the last one unread: the register does not open.
    ShownRow row;
    // If the last row is not reached as an invoice, the table is closed, so a window that does not
    // open holds no table.
    const InvoiceReached last = stepInvoice(
        *InvoiceRecordset, state_.messages(), [this] { return InvoiceRecordset->moveLast(); },
        InvoiceRecordset->fieldNames(), row);
    if (last != InvoiceReached::Invoice) {
        closeInvoiceTable();
        return false;
    }
    ShowCurrentInvoice(row);
    return true;
}

bool factdds_look::onInvoice()
{
    if (!InvoiceRecordset)
        return false;
    // Reading whether a row is current can itself fail. That failure is reported and counts as no
    // invoice.
    const ReadResult<bool> here = InvoiceRecordset->hasCurrent();
    if (here.failed()) {
        showFailure(state_.messages(), *InvoiceRecordset);
        return false;
    }
    return here.value();
}

void factdds_look::ShowCurrentInvoice(const ShownRow& row)
{
    shownStamp_ = row.stamp();

    fnmb->setText(InvoiceNumberText(row.value(QStringLiteral("fnmb")).toLongLong()));

    ShownCurrency = showStoredInvoice(row);
}

void factdds_look::step(const std::function<bool()>& go)
{
    if (!InvoiceRecordset)
        return;
    ShownRow row;
    // Any result other than Invoice leaves the previous invoice, its stamp and its currency on
    // screen.
    if (stepInvoice(*InvoiceRecordset, state_.messages(), go, InvoiceRecordset->fieldNames(), row) ==
        InvoiceReached::Invoice)
        ShowCurrentInvoice(row);
}

void factdds_look::moveBy(InvoiceMove move)
{
    step([this, move] { return moveInvoice(*InvoiceRecordset, move); });
}

void factdds_look::First_Click()
{
    moveBy(InvoiceMove::First);
}

void factdds_look::Last_Click()
{
    moveBy(InvoiceMove::Last);
}

void factdds_look::Next_Click()
{
    moveBy(InvoiceMove::Next);
}

void factdds_look::Prev_Click()
{
    moveBy(InvoiceMove::Prev);
}

void factdds_look::FindNext_Click()
{
    search(true);
}

void factdds_look::FindPrevious_Click()
{
    search(false);
}

void factdds_look::search(bool forward)
{
    if (!onInvoice())
        return;
    const QString t = TrimBlanks(Find->text());
    if (t.isEmpty())
        return;
    // `t` is captured by reference. This works because step runs the lambda before search returns.
    step([this, &t, forward] { return findInvoice(*InvoiceRecordset, t, forward); });
}

void factdds_look::Preview_Click()
{
    // Preview fills the page from the boxes as they stand, unsaved edits included. The table is
    // not touched.
    if (FillVatInvoiceTemplate(state_, *this, fnmb->text()))
        previewVatInvoiceTemplate(state_);
}

void factdds_look::print_Click()
{
    // An invoice removed meanwhile is told by the save.
    if (!InvoiceRecordset || InvoiceRecordset->bof() || InvoiceRecordset->eof())
        return;
    // Nothing is stored while the date, box or contract fields checked at opening would be
    // refused.
    if (!Written.allowsSave(state_.messages()))
        return;
    // The totals are those of the lines as they stand now, or nothing is stored.
    if (!RecalcInvoiceTotals(ShownCurrency))
        return;
    Recordset& rows = *InvoiceRecordset;
    // The write callback edits the current row with every field. The refresh callback steps with a
    // move that does nothing, so the row is read again and shown together with its new stamp.
    const SavedOver saved = saveOverShown(
        state_.messages(), rows, shownStamp_, issuedInvoiceGoneText(rows.whereText()),
        [this, &rows](QString* error) {
            if (rows.edit() && writeInvoiceInto(rows, true) && rows.update())
                return true;
            *error = rows.errorText();
            return false;
        },
        [this] { step([] { return true; }); });
    // Only a correction that was actually stored gets reprinted. A refusal or failure prints
    // nothing.
    if (saved != SavedOver::Stored)
        return;
    if (FillVatInvoiceTemplate(state_, *this, fnmb->text()))
        printVatInvoiceTemplate(state_);
}

Currency factdds_look::invoiceCurrency() const
{
    return ShownCurrency;
}

void factdds_look::Exits_Click()
{
    close();
}
