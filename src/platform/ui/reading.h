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

// A decimal number with "," or "." as the separator, optional sign, no grouping.
bool readAmount(const QString& text, double* value);

// The same reading kept exact, for money: the value in units of the
// `decimals`-th decimal (2: stotinki), rounded half away from zero from the
// typed digits, so "2,4999999999999999" is 2 whole units and "0,125" 13
// stotinki. `sign` is that of the typed value before rounding (-1, 0, 1).
// False when the text is no amount or the units would exceed `limit`.
bool readAmountUnits(const QString& text, int decimals, qint64 limit, qint64* units, int* sign = nullptr);

// An amount with "," as the separator and no grouping.
QString formatAmount(double value, int decimals = 2);

} // namespace reading
