/*
 * Pads a number to ten characters with the head of "1000000000". A digit string of ten or more
 * characters gets no prefix and stays whole.
 */
#include "invoices/vat/invoicenumber.h"

QString InvoiceNumberText(const QString& digits)
{
    const qsizetype prefix = qMax<qsizetype>(0, 10 - digits.size());
    return QStringLiteral("1000000000").left(prefix) + digits;
}

QString InvoiceNumberText(qint64 number)
{
    return InvoiceNumberText(QString::number(number));
}
