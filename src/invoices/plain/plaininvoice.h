#pragma once

#include "common/procedures.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

class Database;
class FiscoraState;
class Messages;
class ShownRow;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class Recordset;
class WrittenFields;

// The plain invoice as both plain-invoice windows show it: the labels "fnmb"
// and "data" and 36 boxes, each named like its field of base_kasi.db facturi.

inline const QString kPlainInvoiceFile = QStringLiteral("base_kasi.db");
inline const QString kPlainInvoiceTable = QStringLiteral("facturi");

// The table of plain invoices for a window that keeps it open: through the
// main window's open base_kasi.db when there is one, so that what one window
// stores reaches the other's searches row by row; otherwise through `own`.
// nullptr after a message naming the file when it cannot be opened. `written`
// checks the fields an invoice window stores: its date, its boxes and the
// contract's number.
std::unique_ptr<Recordset> openPlainInvoices(FiscoraState& state, Database& own, WrittenFields& written);

// The 36 boxes in the order every save and every fill takes them.
const QStringList& plainInvoiceBoxes();

// The invoice number as the windows show it: at least 8 digits, zeros in front.
QString plainInvoiceNumberText(qint64 number);

struct PlainInvoiceBoxSet {
    QLabel* fnmb = nullptr;
    QLabel* data = nullptr;
    QHash<QString, QLineEdit*> boxes;
    QLineEdit* box(const QString& name) const { return boxes.value(name); }
    // The windows' tab order: the recipient block, the item lines one after
    // the other, the totals, then `after`; the focus starts in "firma".
    void setTabOrder(const QList<QWidget*>& after) const;
};

// Builds the box set with its captions on `window`, the same arrangement in
// both windows.
PlainInvoiceBoxSet buildPlainInvoiceBoxSet(QWidget* window);

// A picture button of the plain-invoice windows (pictures of the main window).
QPushButton* plainInvoiceButton(QWidget* window, const char* name, const char* icon, const QString& tip,
                                int left, int top);

// The Enter rule of the total box: reads the trimmed total (a number above
// zero, "Грешнa цифра." otherwise, also when it rounds to 0,00), writes it back
// with two decimals and one blank, and spells it in the invoice's `currency`
// into `slov1` (a single blank after "Голяма сума."). True when the total
// reads and could be spelled.
bool applyTotalEntry(Messages& messages, QLineEdit* alll, QLineEdit* slov1, Currency currency);

// Writes every box into the record set's open edit or new row: a box that
// holds only blanks clears its field, any other gives its text as shown.
void writeInvoiceBoxes(Recordset& invoice, const PlainInvoiceBoxSet& set);

// Shows a stored invoice's date and boxes as read in `row`, replacing
// edits; the number label is left to the window. Answers the currency it
// was issued in.
Currency showStoredPlainInvoice(Messages& messages, const PlainInvoiceBoxSet& set, const ShownRow& row);
