#include "invoices/plain/fact_make.h"

#include "common/procedures.h"
#include "common/recordstep.h"
#include "invoices/plain/factura.h"
#include "invoices/vat/invoicebrowsing.h"
#include "invoices/vat/invoicerecord.h"
#include "platform/print/templateregistry.h"
#include "platform/ui/clock.h"
#include "platform/ui/messages.h"
#include "platform/ui/windowregistry.h"
#include "platform/ui/windowsetup.h"
#include "register/fiscorastate.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace
{

const QColor kBackground(0xC6, 0xDB, 0xEF);
constexpr int kWidth = 10740;
constexpr int kHeight = 6000;
constexpr int kButtonTop = 5250;

// The main window's client boxes and the invoice boxes they fill.
struct RecipientPair {
    const char* invoice;
    const char* contract;
};
const RecipientPair kRecipient[] = {
    {"firma", "Ime_Firma"}, {"dannbr", "Dan_Number"}, {"adress", "Adres_Firma"},
    {"bulst", "bulst"},     {"mol", "mol"},
};

} // namespace

fact_make::fact_make(FiscoraState& state)
    : WorkingWindow(state.windows(), QStringLiteral("fact_make")), state_(state)
{
    setUpFixedWindow(this, QStringLiteral("Попълване и издаване на Фактура"), kWidth, kHeight, kBackground);
    boxes_ = buildPlainInvoiceBoxSet(this);
    auto* preview =
        plainInvoiceButton(this, "Preview", "book", QStringLiteral("Преглед на Фактурата"), 8655, kButtonTop);
    auto* print = plainInvoiceButton(this, "print", "print",
                                     QStringLiteral("Отпечатване и запис на Фактурата"), 9330, kButtonTop);
    auto* exits = plainInvoiceButton(this, "exits", "exit", QStringLiteral("Изход"), 10005, kButtonTop);
    connect(preview, &QPushButton::clicked, this, &fact_make::Preview_Click);
    connect(print, &QPushButton::clicked, this, &fact_make::print_Click);
    connect(exits, &QPushButton::clicked, this, &fact_make::exits_Click);
    connect(boxes_.box(QStringLiteral("alll")), &QLineEdit::returnPressed, this, &fact_make::alll_KeyPress);

    boxes_.setTabOrder({preview, print, exits});
    centreOnScreen(this);
}

// The record set and the file close with the window.
fact_make::~fact_make() = default;

bool fact_make::Form_Load()
{
    boxes_.box(QStringLiteral("oso2"))->setText(state_.firm.InvoiceIssuer);
    rs_ = openPlainInvoices(state_, db_, written_);
    if (!rs_)
        return false;
    stored_ = false;
    // The next number comes from the last invoice: one that cannot be read
    // gives no number at all.
    const ReadResult<qint64> last = lastInvoiceNumber(*rs_);
    if (last.failed()) {
        state_.messages().inform(rs_->errorText());
        rs_.reset();
        return false;
    }
    boxes_.fnmb->setText(plainInvoiceNumberText(last.value() + 1));

    showDate(state_.clock().shortDate());

    const QWidget* main = state_.mainWindow();
    for (const RecipientPair& pair : kRecipient)
        boxes_.box(QString::fromLatin1(pair.invoice))
            ->setText(controlText(main, QString::fromLatin1(pair.contract)));
    boxes_.box(QStringLiteral("poz1"))->setText(QStringLiteral("1"));
    boxes_.box(QStringLiteral("br1"))->setText(QStringLiteral("бр."));
    boxes_.box(QStringLiteral("kol1"))->setText(QStringLiteral("1"));
    boxes_.box(QStringLiteral("typpl"))->setText(QStringLiteral("в брой"));
    return true;
}

void fact_make::alll_KeyPress()
{
    applyTotalEntry(state_.messages(), boxes_.box(QStringLiteral("alll")),
                    boxes_.box(QStringLiteral("slov1")), invoiceCurrency());
}

Currency fact_make::invoiceCurrency() const
{
    return currencyOfDateText(boxes_.data->text()).value_or(currencyOn(state_.clock().today()));
}

bool fact_make::settleFirstPrint()
{
    Recordset::Bookmark found = 0;
    if (!settleSave(state_.messages(), shown_, &found))
        return false;
    // A first print of unknown outcome that the server stored is this
    // window's invoice: printed as it from now on, never appended again.
    if (!stored_ && found != 0) {
        storedRow_ = found;
        stored_ = true;
        firstPrintDay_ = triedDay_;
    }
    return true;
}

QString fact_make::issueDay() const
{
    if (stored_ && currencyOfDateText(firstPrintDay_) == Currency::Leva)
        return firstPrintDay_;
    return state_.clock().shortDate();
}

void fact_make::showDate(const QString& day)
{
    boxes_.data->setText(QStringLiteral(" "));
    QString shown;
    if (FormatDocDate(state_.messages(), day, shown) == 0)
        boxes_.data->setText(shown);
}

bool fact_make::storeInvoice(const QString& day)
{
    Messages& messages = state_.messages();
    if (!written_.allowsSave(messages))
        return false;
    const auto write = [this, &day](QString* error) {
        rs_->setValue(QStringLiteral("data"), day.left(10));
        writeInvoiceBoxes(*rs_, boxes_);
        // No contract shown (the main window shows a blank, or is closed): no link.
        const QString contract = controlText(state_.mainWindow(), QStringLiteral("Number"));
        rs_->setValue(QStringLiteral("dnumb"), isBlankText(contract) ? QVariant() : QVariant(contract));
        if (rs_->update())
            return true;
        *error = rs_->errorText();
        return false;
    };
    if (!stored_) {
        triedDay_ = day.left(10);
        const Recordset::Bookmark key = addShown(messages, *rs_, shown_, [this, &write](QString* error) {
            rs_->addNew();
            return write(error);
        });
        if (key == 0)
            return false;
        storedRow_ = key;
        stored_ = true;
        firstPrintDay_ = day.left(10);
        return true;
    }
    // Later prints rewrite the row of this opening, found by its key, asking
    // first when another workstation changed it since this window showed it.
    const ReadResult<bool> back = rs_->setBookmark(storedRow_);
    if (back.failed()) {
        messages.inform(rs_->errorText());
        return false;
    }
    const QString gone = issuedInvoiceGoneText(rs_->whereText());
    if (!back.value()) {
        messages.inform(gone);
        return false;
    }
    const SavedOver saved = saveOverShown(
        messages, *rs_, shown_, gone,
        [this, &write](QString* error) {
            if (!rs_->edit()) {
                *error = rs_->errorText();
                return false;
            }
            return write(error);
        },
        [this] { showStoredRow(); });
    return saved == SavedOver::Stored;
}

void fact_make::showStoredRow()
{
    ShownRow row;
    if (!row.read(*rs_, QStringList{QStringLiteral("data")} + plainInvoiceBoxes())) {
        showFailure(state_.messages(), *rs_);
        return;
    }
    // The number label keeps the number foreseen at opening.
    showStoredPlainInvoice(state_.messages(), boxes_, row);
    shown_ = row.stamp();
}

void fact_make::copyRecipientToMainWindow()
{
    QWidget* main = state_.mainWindow();
    if (!main)
        return;
    for (const RecipientPair& pair : kRecipient) {
        const QString text = boxes_.box(QString::fromLatin1(pair.invoice))->text();
        auto* target = main->findChild<QLineEdit*>(QString::fromLatin1(pair.contract));
        if (target && !isBlankText(text))
            target->setText(text);
    }
}

void fact_make::print_Click()
{
    if (!settleFirstPrint())
        return;
    // The label, the row and the page all carry the day of the print, read
    // once; the words are in the currency of that day.
    const QString day = issueDay();
    const Currency currency = currencyOfDateText(day).value_or(currencyOn(state_.clock().today()));
    // The figure and the words must agree on paper and in the file.
    if (!applyTotalEntry(state_.messages(), boxes_.box(QStringLiteral("alll")),
                         boxes_.box(QStringLiteral("slov1")), currency))
        return;
    showDate(day);
    if (!storeInvoice(day))
        return;
    // The number is the stored row's key: nothing is read after the store,
    // so a stored invoice is always printed.
    const QString number = QString::number(storedRow_);
    copyRecipientToMainWindow();
    if (FillPlainInvoiceTemplate(state_, this, number, currency))
        printFactura(state_);
}

void fact_make::Preview_Click()
{
    // Once stored, the page shows the invoice's own number (see print_Click).
    const QString number = stored_ ? QString::number(storedRow_) : boxes_.fnmb->text();
    if (FillPlainInvoiceTemplate(state_, this, number, invoiceCurrency()))
        state_.templates().preview(kFactura);
}

void fact_make::exits_Click()
{
    close();
}
