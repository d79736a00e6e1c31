/*
 * A fixed-size window for browsing, searching, previewing and printing issued plain invoices.
 * Form_Load opens the invoice records and shows the last one. Every button then moves through
 * step, which shows a row only when an invoice is reached. Printing first reconciles the total's
 * figure with its words, then stores the boxes over the shown row, fills the template by the row's
 * key and prints.
 */
#include "invoices/plain/fact_look.h"

#include "common/procedures.h"
#include "common/recordstep.h"
#include "invoices/plain/factura.h"
#include "invoices/vat/invoicebrowsing.h"
#include "invoices/vat/invoicerecord.h"
#include "platform/print/templateregistry.h"
#include "platform/ui/messages.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowsetup.h"
#include "platform/ui/reading.h"
#include "register/fiscorastate.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace
{

// Sizes and positions here and below are in twips.
const QColor kBackground(0xC6, 0xDB, 0xEF);
constexpr int kWidth = 10740;
constexpr int kHeight = 6000;
constexpr int kButtonTop = 5250;

// The fields a step reads before the window changes.
QStringList shownFields()
{
    // These are the number and the date, plus every plain invoice box.
    return QStringList{QStringLiteral("fnmb"), QStringLiteral("data")} + plainInvoiceBoxes();
}

} // namespace

fact_look::fact_look(FiscoraState& state)
    : WorkingWindow(state.windows(), QStringLiteral("fact_look")), state_(state)
{
    setUpFixedWindow(this, QStringLiteral("Преглед на издадените Фактури"), kWidth, kHeight, kBackground);
    boxes_ = buildPlainInvoiceBoxSet(this);

    // Each entry gives a button's left edge in twips and its handler; all buttons share
    // kButtonTop.
    struct Button {
        const char* name;
        const char* icon;
        const char* tip;
        int left;
        void (fact_look::*click)();
    };
    const Button buttons[] = {
        {"FindPrevious", "findprev", "Търсене в посока към началото на Фактурите", 120,
         &fact_look::FindPrevious_Click},
        {"FindNext", "findnext", "Търсене в посока към края на Фактурите", 3540, &fact_look::FindNext_Click},
        {"First", "first", "Първа Фактура", 4320, &fact_look::First_Click},
        {"Prev", "prev", "Предишна Фактура", 4995, &fact_look::Prev_Click},
        {"Preview", "book", "Преглед на текущата Фактура", 5670, &fact_look::Preview_Click},
        {"print", "print", "Отпечатване и запис на текущата Фактура", 6345, &fact_look::print_Click},
        {"Next", "next", "Следваща Фактура", 7020, &fact_look::Next_Click},
        {"Last", "last", "последна Фактура", 7695, &fact_look::Last_Click},
        {"exits", "exit", "Изход", 10005, &fact_look::exits_Click},
    };
    // Buttons are kept by name so the tab order below can be assembled from them.
    QHash<QString, QPushButton*> made;
    for (const Button& b : buttons) {
        QPushButton* button =
            plainInvoiceButton(this, b.name, b.icon, QString::fromUtf8(b.tip), b.left, kButtonTop);
        connect(button, &QPushButton::clicked, this, b.click);
        made.insert(QString::fromLatin1(b.name), button);
    }
    Find = new QLineEdit(this);
    Find->setObjectName(QStringLiteral("Find"));
    Find->setFont(windowFont(QStringLiteral("Arial"), 9, true));
    Find->setGeometry(twipsRect(780, kButtonTop + 150, 2700, 315));
    // Pressing Enter in the total box reconciles the figure with the words.
    connect(boxes_.box(QStringLiteral("alll")), &QLineEdit::returnPressed, this, &fact_look::alll_KeyPress);

    // The buttons come first, then the search box and its two search buttons, all handed to the
    // box set for its tab order.
    QList<QWidget*> after;
    for (const char* name : {"print", "exits", "Next", "Prev", "Last", "First", "Preview"})
        after.append(made.value(QString::fromLatin1(name)));
    after += {Find, made.value(QStringLiteral("FindPrevious")), made.value(QStringLiteral("FindNext"))};
    boxes_.setTabOrder(after);
    centreOnScreen(this);
}

// The record set and the file close with the window.
fact_look::~fact_look() = default;

bool fact_look::Form_Load()
{
    // A null here means opening failed, and the window then does not load.
    rs_ = openPlainInvoices(state_, db_, written_);
    if (!rs_)
        return false;
    // An empty table opens with empty boxes; an unread last invoice not at all.
    ShownRow row;
    switch (stepInvoice(
        *rs_, state_.messages(), [this] { return rs_->moveLast(); }, shownFields(), row)) {
    case InvoiceReached::Invoice:
        ShowCurrentInvoice(row);
        return true;
    case InvoiceReached::NoInvoice:
        return true;
    case InvoiceReached::Failed:
        break;
    }
    // Dropping the record set makes navigation, search, preview and print do nothing, since each
    // checks rs_ directly or through onInvoice.
    rs_.reset();
    return false;
}

bool fact_look::onInvoice()
{
    if (!rs_)
        return false;
    // A failed read is told to the user and counts as no invoice.
    const ReadResult<bool> here = rs_->hasCurrent();
    if (here.failed()) {
        state_.messages().inform(rs_->errorText());
        return false;
    }
    return here.value();
}

void fact_look::ShowCurrentInvoice(const ShownRow& row)
{
    // The stamp is kept for storeInvoice, which saves over this shown row.
    shownStamp_ = row.stamp();
    boxes_.fnmb->setText(plainInvoiceNumberText(row.value(QStringLiteral("fnmb")).toLongLong()));
    // The currency the invoice shows in is kept for totals, preview and print.
    shownCurrency_ = showStoredPlainInvoice(state_.messages(), boxes_, row);
}

void fact_look::step(const std::function<bool()>& go)
{
    ShownRow row;
    // A move that fails or lands on no invoice leaves the boxes as they were.
    if (rs_ && stepInvoice(*rs_, state_.messages(), go, shownFields(), row) == InvoiceReached::Invoice)
        ShowCurrentInvoice(row);
}

void fact_look::move(InvoiceMove move)
{
    step([this, move] { return moveInvoice(*rs_, move); });
}

void fact_look::search(bool forwards)
{
    const QString text = TrimBlanks(Find->text());
    // A blank search text, or no current invoice to search from, does nothing.
    if (text.isEmpty() || !onInvoice())
        return;
    step([this, &text, forwards] { return findInvoice(*rs_, text, forwards); });
}

void fact_look::FindPrevious_Click()
{
    search(false);
}

void fact_look::FindNext_Click()
{
    search(true);
}

void fact_look::First_Click()
{
    move(InvoiceMove::First);
}

void fact_look::Prev_Click()
{
    move(InvoiceMove::Prev);
}

void fact_look::Next_Click()
{
    move(InvoiceMove::Next);
}

void fact_look::Last_Click()
{
    move(InvoiceMove::Last);
}

void fact_look::alll_KeyPress()
{
    applyTotalEntry(state_.messages(), boxes_.box(QStringLiteral("alll")),
                    boxes_.box(QStringLiteral("slov1")), shownCurrency_);
}

Currency fact_look::invoiceCurrency() const
{
    return shownCurrency_;
}

void fact_look::Preview_Click()
{
    if (onInvoice() && FillPlainInvoiceTemplate(state_, this, boxes_.fnmb->text(), shownCurrency_))
        state_.templates().preview(kFactura);
}

bool fact_look::storeInvoice()
{
    // Saving is refused before any record is touched when the opened data do not allow it.
    if (!written_.allowsSave(state_.messages()))
        return false;
    const SavedOver saved = saveOverShown(
        state_.messages(), *rs_, shownStamp_, issuedInvoiceGoneText(rs_->whereText()),
        [this](QString* error) {
            if (!rs_->edit()) {
                *error = rs_->errorText();
                return false;
            }
            // A date shown as a blank (none or unreadable) stays as stored.
            const QString date = boxes_.data->text();
            if (!isBlankText(date))
                rs_->setValue(QStringLiteral("data"), reading::datePart(date));
            writeInvoiceBoxes(*rs_, boxes_);
            if (rs_->update())
                return true;
            *error = rs_->errorText();
            return false;
        },
        [this] { step([] { return true; }); });
    // Only an actual store counts; any other outcome stops the print.
    return saved == SavedOver::Stored;
}

void fact_look::print_Click()
{
    // An invoice removed meanwhile is told by the save.
    if (!rs_ || rs_->bof() || rs_->eof())
        return;
    // The figure and the words must agree on paper and in the file.
    if (!applyTotalEntry(state_.messages(), boxes_.box(QStringLiteral("alll")),
                         boxes_.box(QStringLiteral("slov1")), shownCurrency_))
        return;
    if (!storeInvoice())
        return;
    // The number is the row's key: nothing is read after the store, so a
    // stored invoice is always printed.
    const QString number = QString::number(rs_->bookmark());
    if (FillPlainInvoiceTemplate(state_, this, number, shownCurrency_))
        printFactura(state_);
}

void fact_look::exits_Click()
{
    close();
}
