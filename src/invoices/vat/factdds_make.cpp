#include "invoices/vat/factdds_make.h"

#include "common/procedures.h"
#include "common/recordstep.h"
#include "invoices/vat/factura_dds.h"
#include "invoices/vat/invoicebrowsing.h"
#include "invoices/vat/invoicenumber.h"
#include "invoices/vat/invoicerecord.h"
#include "platform/ui/clock.h"
#include "platform/ui/messages.h"
#include "platform/ui/windowregistry.h"
#include "platform/ui/windowsetup.h"
#include "register/fiscorastate.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace
{


// The recipient boxes copied back into the main window, in this order.
const std::pair<const char*, const char*> kRecipient[] = {
    {"firma1", "Ime_Firma"}, {"dannbr1", "Dan_Number"}, {"adress1", "Adres_Firma"},
    {"bulst1", "bulst"},     {"mol1", "mol"},
};

} // namespace

factdds_make::factdds_make(FiscoraState& state)
    : VatInvoiceWindow(state, QStringLiteral("factdds_make"), QStringLiteral("Попълване и издаване на Фактура"),
                       Kind::Issue)
{
    QPushButton* preview = addButton("Preview", "invoice", "Преглед на Фактурата", 8580);
    QPushButton* print = addButton("print", "print", "Отпечатване и запис на Фактурата", 9255);
    QPushButton* exits = addButton("Exits", "exit", "Изход", 9930);
    connect(preview, &QPushButton::clicked, this, &factdds_make::Preview_Click);
    connect(print, &QPushButton::clicked, this, &factdds_make::print_Click);
    connect(exits, &QPushButton::clicked, this, &factdds_make::Exits_Click);
    setTabOrderWith({preview, print, exits});
    centreOnScreen(this);
}

factdds_make::~factdds_make() = default;

bool factdds_make::Form_Load()
{
    if (!openInvoiceTable({QStringLiteral("data"), QStringLiteral("dnumb")}))
        return false;
    Appended = false;

    // The last row holds the highest number; one that cannot be read gives none.
    const ReadResult<qint64> last = lastInvoiceNumber(*InvoiceRecordset);
    if (last.failed()) {
        state_.messages().inform(InvoiceRecordset->errorText());
        closeInvoiceTable();
        return false;
    }
    NextNumber = last.value() + 1;
    fnmb->setText(InvoiceNumberText(NextNumber));

    data->setText(QStringLiteral(" "));
    QString today;
    if (FormatDocDate(state_.messages(), state_.clock().shortDate(), today) == 0)
        data->setText(today);

    // The client as the main window shows it now, saved or not.
    const QWidget* main = state_.mainWindow();
    firma1->setText(controlText(main, QStringLiteral("Ime_Firma")));
    dannbr1->setText(controlText(main, QStringLiteral("Dan_Number")));
    bulst1->setText(controlText(main, QStringLiteral("bulst")));
    adress1->setText(controlText(main, QStringLiteral("Adres_Firma")));
    const QString mol = controlText(main, QStringLiteral("mol"));
    mol1->setText(mol);
    poluch1->setText(mol);
    oso1->setText(mol);
    oso2->setText(state_.firm.InvoiceIssuer);
    mol2->setText(state_.firm.InvoiceIssuer);
    for (QLineEdit* box : {firma1, dannbr1, bulst1, adress1, mol1, poluch1, oso1, oso2, mol2})
        box->setCursorPosition(0);

    const QString blank = QStringLiteral(" ");
    for (int i = 0; i < InvoiceLines; ++i) {
        poz1[i]->setText(i == 0 ? QStringLiteral("1") : blank);
        ime1[i]->clear();
        br1[i]->setText(i == 0 ? QStringLiteral("бр.") : blank);
        kol1[i]->setText(i == 0 ? QStringLiteral("1") : blank);
        edpr1[i]->clear();
        st1[i]->setText(blank);
    }
    Label22->clear();
    Label23->clear();
    Label24->clear();
    slov1->clear();
    setTicks(true, false);
    return true;
}

void factdds_make::Preview_Click()
{
    // Once stored, the page shows the invoice's own number: with several
    // workstations the number given may differ from the one shown at opening.
    const QString number = Appended ? InvoiceNumberText(AppendedRow) : fnmb->text();
    if (FillVatInvoiceTemplate(state_, *this, number))
        previewVatInvoiceTemplate(state_);
}

void factdds_make::print_Click()
{
    if (!InvoiceRecordset || !settleFirstPrint())
        return;
    // The label, the row and the page all carry the day of the print, read
    // once so a print at midnight cannot split them.
    const QString day = issueDay();
    // The totals are those of the lines as they stand now, in the currency of
    // that day, or nothing is issued.
    if (!RecalcInvoiceTotals(currencyOfDateText(day).value_or(currencyOn(state_.clock().today()))))
        return;
    QString today;
    data->setText(QStringLiteral(" "));
    if (FormatDocDate(state_.messages(), day, today) == 0)
        data->setText(today);

    if (!storeInvoice(day))
        return;
    copyRecipientToMainWindow();

    // The number the database gave the row is its key: nothing is read
    // after the store, so a stored invoice is always printed.
    const QString number = InvoiceNumberText(AppendedRow);
    if (FillVatInvoiceTemplate(state_, *this, number))
        printVatInvoiceTemplate(state_);
}

bool factdds_make::settleFirstPrint()
{
    Recordset::Bookmark found = 0;
    if (!settleSave(state_.messages(), Shown, &found))
        return false;
    // A first print of unknown outcome that the server stored is this
    // window's invoice: printed as it from now on, never appended again.
    if (!Appended && found != 0) {
        AppendedRow = found;
        Appended = true;
        FirstPrintDay = TriedDay;
    }
    return true;
}

QString factdds_make::issueDay() const
{
    if (Appended && currencyOfDateText(FirstPrintDay) == Currency::Leva)
        return FirstPrintDay;
    return state_.clock().shortDate();
}

Currency factdds_make::invoiceCurrency() const
{
    return currencyOfDateText(data->text()).value_or(currencyOn(state_.clock().today()));
}

bool factdds_make::storeInvoice(const QString& day)
{
    Recordset& rows = *InvoiceRecordset;
    Messages& messages = state_.messages();
    if (!Written.allowsSave(messages))
        return false;
    if (!Appended) {
        TriedDay = day.left(10);
        // The first print appends the row whole, so a refused save leaves no empty row.
        const Recordset::Bookmark key = addShown(messages, rows, Shown, [this, &rows, &day](QString* error) {
            rows.addNew();
            if (writeRow(false, day) && rows.update())
                return true;
            *error = rows.errorText();
            return false;
        });
        if (key == 0)
            return false;
        AppendedRow = key;
        Appended = true;
        FirstPrintDay = day.left(10);
        return true;
    }
    // A later print rewrites the row by its key, asking first when another
    // workstation changed it since this window stored or showed it. Still
    // on it since, the set needs no look: the save's own read of the row
    // tells when it is gone.
    const QString gone = issuedInvoiceGoneText(rows.whereText());
    if (rows.bookmark() != AppendedRow) {
        const ReadResult<bool> back = rows.setBookmark(AppendedRow);
        if (back.failed()) {
            messages.inform(rows.errorText());
            return false;
        }
        if (!back.value()) {
            messages.inform(gone);
            return false;
        }
    }
    const SavedOver saved = saveOverShown(
        messages, rows, Shown, gone,
        [this, &rows, &day](QString* error) {
            // An emptied box is stored as a blank, so the row matches its page.
            if (rows.edit() && writeRow(true, day) && rows.update())
                return true;
            *error = rows.errorText();
            return false;
        },
        [this] { showStoredRow(); });
    return saved == SavedOver::Stored;
}

void factdds_make::showStoredRow()
{
    Recordset& rows = *InvoiceRecordset;
    ShownRow row;
    if (!row.read(rows, rows.fieldNames())) {
        showFailure(state_.messages(), rows);
        return;
    }
    // The number label keeps the number foreseen at opening.
    showStoredInvoice(row);
    Shown = row.stamp();
}

bool factdds_make::writeRow(bool everyField, const QString& day)
{
    Recordset& rows = *InvoiceRecordset;
    return rows.setValue(QStringLiteral("data"), day.left(10)) &&
           writeInvoiceInto(rows, everyField) &&
           rows.setValue(QStringLiteral("dnumb"),
                         controlText(state_.mainWindow(), QStringLiteral("Number")));
}

void factdds_make::copyRecipientToMainWindow()
{
    QWidget* main = state_.mainWindow();
    if (!main)
        return;
    for (const auto& [box, target] : kRecipient) {
        const QString text = boxText(QString::fromLatin1(box));
        if (isBlankText(text))
            continue;
        if (auto* edit = main->findChild<QLineEdit*>(QString::fromLatin1(target)))
            edit->setText(text);
    }
}

void factdds_make::Exits_Click()
{
    close();
}
