// What the dossier window's own files share: the fields of a stored line,
// the contract's lines and what the window shows of a line position.
#pragma once

#include "repairs/dosie_look.h"

#include <QString>
#include <QVector>

namespace dosielook
{

inline const QString kDosie = QStringLiteral("Dosie");
inline const QString kBlank = QStringLiteral(" ");

// The seven text fields of a line, in the order of the columns and of a save.
enum LineField { Datain, Hourin, Remont, Dataend, Hourend, Dataout, Hourout, LineFieldCount };

struct StoredLine {
    qint64 key = 0;
    QString values[LineFieldCount]; // trimmed
};

// Stored values are padded with blanks only; the contract number is trimmed
// of blanks as the main window's counter does.
QString mainContractNumber(const FiscoraState& state);

// The contract's lines in table order, read field by field in one pass each;
// a failure when the table could not be read.
ReadResult<QVector<StoredLine>> contractLines(const Recordset& rs, const QString& number, bool withValues);

} // namespace dosielook

// What the window shows of a line position, read before anything changes.
struct Dosie_look::View {
    int top = 1;
    QString rows[kVisibleRows][ColumnCount]; // empty where no line is stored
    bool stored = false;                     // the line at the position is still stored
    QString boxes[dosielook::LineFieldCount];
    Recordset::Stamp stamp; // of the line at the position, as read

    // The row `row` (from 1) shows a line of these trimmed values.
    void setLine(int row, const QString (&texts)[dosielook::LineFieldCount]);
    // The line at `position` as a save is storing it.
    void store(int position, const QString (&values)[dosielook::LineFieldCount]);
};
