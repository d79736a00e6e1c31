#pragma once

#include <QDate>
#include <QString>

// How the program reads typed dates and amounts and writes amounts, the way a
// Bulgarian desktop does, whatever the Linux locale says.
namespace reading
{

// Day, month, year separated by ".", "/" or "-"; a two-digit year 00-29 is
// 2000-2029 and 30-99 is 1930-1999. Blanks around the text are allowed.
// Returns an invalid QDate when the text is not a date.
QDate readDate(const QString& text);
// The part of a typed date box that is read as the date: its first ten
// characters after any blanks before them ("  05.03.2026 г." gives
// "05.03.2026").
QString datePart(const QString& text);

// A typed amount rounded once, from its typed digits, to `decimals` decimals,
// half away from zero ("1,0049999999999999" gives "1,00" and "1,005" gives
// "1,01"): written with "," and no grouping, "-" only before a value that is
// not zero. Accepts a sign, digits, "," or "." and digits, blanks around.
// `sign` is that of the typed value before rounding (-1, 0, 1). False when
// the text is no amount.
bool readAmountText(const QString& text, int decimals, QString* figure, int* sign = nullptr);

// The same reading in units of the `decimals`-th decimal (2: stotinki), so
// "2,4999999999999999" is 2 whole units and "0,125" 13 stotinki. False also
// when the units would exceed `limit`.
bool readAmountUnits(const QString& text, int decimals, qint64 limit, qint64* units, int* sign = nullptr);

} // namespace reading
