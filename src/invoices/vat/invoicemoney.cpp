#include "invoices/vat/invoicemoney.h"

#include "common/procedures.h"
#include "platform/ui/messages.h"
#include "platform/ui/reading.h"

namespace
{

const QString kBadAmount = QStringLiteral("Грешнa цифра."); // Latin "a", as everywhere in the program
const QString kBlank = QStringLiteral(" ");

// A total whose whole part takes 13 digits or more has no words.
constexpr qint64 kWordsLimit = 100'000'000'000'000; // 10^12 in hundredths

// The reading of ParseAmount, kept exact: a typed amount greater than 0, in
// units of the given decimal. A failure shows the message once.
bool readPositive(Messages& messages, const QString& text, int decimals, qint64* units)
{
    int sign = 0;
    if (reading::readAmountUnits(text, decimals, InvoiceAmountLimit, units, &sign) && sign > 0)
        return true;
    messages.inform(kBadAmount);
    return false;
}

} // namespace

QString wholeAmountText(qint64 units)
{
    return QString::number(units);
}

QString stotinkiText(qint64 stotinki)
{
    const qint64 magnitude = stotinki < 0 ? -stotinki : stotinki;
    return QStringLiteral("%1%2,%3")
        .arg(stotinki < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

qint64 vatOfNet(qint64 netStotinki)
{
    // A fifth of whole stotinki is never a half: the rest 3 or 4 rounds up.
    qint64 vat = netStotinki / 5;
    if (netStotinki % 5 >= 3)
        ++vat;
    return vat;
}

bool recalcInvoiceAmounts(Messages& messages, InvoiceAmounts& a, Currency currency)
{
    bool ok = true;
    a.slov = kBlank;
    a.neto = kBlank;
    a.dds = kBlank;
    a.alll = kBlank;
    qint64 net = 0;

    for (int i = 0; i < InvoiceLines; ++i) {
        a.st[i] = kBlank;
        if (isBlankText(a.kol[i]) || isBlankText(a.edpr[i]))
            continue;

        // The first reading normalises the boxes, the second computes from
        // what they then show.
        qint64 units = 0;
        if (readPositive(messages, a.kol[i], 0, &units))
            a.kol[i] = wholeAmountText(units);
        else
            ok = false;
        if (readPositive(messages, a.edpr[i], 2, &units))
            a.edpr[i] = stotinkiText(units);
        else
            ok = false;

        qint64 quantity = 0, price = 0;
        const bool quantityRead = readPositive(messages, a.kol[i], 0, &quantity);
        const bool priceRead = readPositive(messages, a.edpr[i], 2, &price);
        if (!quantityRead || !priceRead) {
            ok = false;
            continue;
        }
        if (quantity > InvoiceAmountLimit / price) {
            messages.inform(kBadAmount);
            ok = false;
            continue;
        }
        const qint64 value = quantity * price;
        net += value;
        a.st[i] = stotinkiText(value);
    }

    if (net > 0) {
        const qint64 vat = vatOfNet(net);
        const qint64 total = net + vat;
        a.neto = stotinkiText(net);
        a.dds = stotinkiText(vat);
        a.alll = stotinkiText(total);
        AmountInWords(messages, a.alll, a.slov, currency);
        if (total >= kWordsLimit)
            ok = false;
    }
    return ok;
}
