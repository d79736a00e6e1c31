#pragma once

#include "platform/db/recordset.h"

#include <QString>

// What the invoice windows do with their table alike, VAT and plain: both
// tables carry the recipient in `firma`, `dannbr`, `adress`, `bulst`, `mol`
// and the number in `fnmb`.

enum class InvoiceMove { First, Prev, Next, Last };

// One step of a register; a step past either end stays on the invoice at
// that end. False when the move could not be read.
bool moveInvoice(Recordset& rows, InvoiceMove move);

// Finds the next (`forwards`) or previous invoice whose recipient contains
// `text`; with no match the current row stays. False when the search, or the
// return to the current row, could not be read.
bool findInvoice(Recordset& rows, const QString& text, bool forwards);

// Moves to the last row and gives its number, 0 for an empty table; a
// failure when the row could not be read.
ReadResult<qint64> lastInvoiceNumber(Recordset& rows);
