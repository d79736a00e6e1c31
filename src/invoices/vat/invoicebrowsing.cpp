/*
 * Register operations over an invoice Recordset. moveInvoice and findInvoice change the current
 * row, and stepInvoice wraps one such change with a RecordStep and reads the row reached.
 * lastInvoiceNumber reads the highest stored number, and storedInvoiceCurrency decides a stored
 * row's currency.
 */
#include "invoices/vat/invoicebrowsing.h"

#include "common/recordstep.h"
#include "platform/db/criteria.h"

bool moveInvoice(Recordset& rows, InvoiceMove move)
{
    switch (move) {
    case InvoiceMove::First:
        return rows.moveFirst();
    case InvoiceMove::Last:
        return rows.moveLast();
    case InvoiceMove::Next:
        // Past the end, moveNext leaves eof set, and moveLast puts the set back on the last row,
        // so Next on the last invoice stays there.
        return rows.moveNext() && (!rows.eof() || rows.moveLast());
    case InvoiceMove::Prev:
        return rows.movePrevious() && (!rows.bof() || rows.moveFirst());
    }
    return false;
}

bool findInvoice(Recordset& rows, const QString& text, bool forwards)
{
    // The typed text is a value, searched for as it stands, letter case aside.
    const Pattern p = Pattern::contains(text);
    // A row matches when any one of the five recipient columns contains the text.
    const Criteria recipient = field(QStringLiteral("firma")).like(p) || field(QStringLiteral("dannbr")).like(p) ||
                               field(QStringLiteral("adress")).like(p) || field(QStringLiteral("bulst")).like(p) ||
                               field(QStringLiteral("mol")).like(p);
    // With no match the set stays where it stood.
    return forwards ? rows.findNext(recipient) : rows.findPrevious(recipient);
}

InvoiceReached stepInvoice(Recordset& rows, Messages& messages, const std::function<bool()>& go,
                           const QStringList& fields, ShownRow& row)
{
    RecordStep step(rows, messages);
    const auto failed = [&] {
        step.fail();
        return InvoiceReached::Failed;
    };
    if (!go())
        return failed();
    const ReadResult<bool> here = rows.hasCurrent();
    if (here.failed())
        return failed();
    // No current row means an empty table. The step is undone rather than failed, so no failure is
    // reported.
    if (!here.value()) {
        step.undo();
        return InvoiceReached::NoInvoice;
    }
    if (!row.read(rows, fields))
        return failed();
    return InvoiceReached::Invoice;
}

ReadResult<qint64> lastInvoiceNumber(Recordset& rows)
{
    // A failed moveLast counts as a failed read, the same as a failed hasCurrent.
    const ReadResult<bool> here = rows.moveLast() ? rows.hasCurrent() : ReadResult<bool>::failure();
    if (here.failed())
        return ReadResult<qint64>::failure();
    // An fnmb that does not read as a number gives 0. readsOk then catches a read that failed
    // outright.
    const qint64 last = here.value() ? rows.value(QStringLiteral("fnmb")).toLongLong() : 0;
    if (!rows.readsOk())
        return ReadResult<qint64>::failure();
    return last;
}

Currency storedInvoiceCurrency(const QVariant& date, const QVariant& words)
{
    // The date decides first and the words second; a null value skips that source.
    if (!date.isNull())
        if (const std::optional<Currency> byDate = currencyOfDateText(date.toString()))
            return *byDate;
    if (!words.isNull())
        if (const std::optional<Currency> byWords = currencyOfWords(words.toString()))
            return *byWords;
    return Currency::Leva;
}
