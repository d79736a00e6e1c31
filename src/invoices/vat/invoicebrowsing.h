#pragma once

#include "common/procedures.h"
#include "platform/db/recordset.h"

#include <QString>
#include <QStringList>

#include <functional>

class Messages;
class ShownRow;

// What the invoice windows do with their table alike, VAT and plain: both
// tables carry the recipient in `firma`, `dannbr`, `adress`, `bulst`, `mol`
// and the number in `fnmb`.

enum class InvoiceMove { First, Prev, Next, Last };

// One step of a register; a step past either end stays on the invoice at
// that end. False when the move could not be read.
bool moveInvoice(Recordset& rows, InvoiceMove move);

// Finds the next (`forwards`) or previous invoice whose recipient contains
// `text`; with no match the current row stays. False when the search could
// not be read.
bool findInvoice(Recordset& rows, const QString& text, bool forwards);

// What a register's step reached.
enum class InvoiceReached {
    Invoice,   // read whole: the window shows it now
    NoInvoice, // the table holds none; the set is as it was
    Failed,    // told; the set is back on the invoice shown
};

// One step of a register: `go` moves or searches the set, then `fields` of
// the invoice reached are read into `row`, before the window changes
// anything. A failed move or read returns the set to the invoice the window
// still shows, so every later click acts on it.
InvoiceReached stepInvoice(Recordset& rows, Messages& messages, const std::function<bool()>& go,
                           const QStringList& fields, ShownRow& row);

// Moves to the last row and gives its number, 0 for an empty table; a
// failure when the row could not be read.
ReadResult<qint64> lastInvoiceNumber(Recordset& rows);

// The currency a stored invoice was issued in: that of its date `data`. A
// date that does not read leaves it to the words stored in `slov1`, and an
// invoice whose words tell neither is in leva, as every invoice was before
// the euro.
Currency storedInvoiceCurrency(const QVariant& date, const QVariant& words);
