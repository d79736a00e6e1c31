#pragma once

#include <QString>
#include <QtGlobal>

// The 10-character form in which an invoice number is shown and printed: the
// first 10 - n characters of "1000000000" followed by the n digits of the
// number (42 is "1000000042"); a 10-digit number stands unchanged.
QString InvoiceNumberText(const QString& digits);
QString InvoiceNumberText(qint64 number);
