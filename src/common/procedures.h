#pragma once

#include <QByteArray>
#include <QString>

class Messages;

// The shared date, amount and text procedures of both programs. Status
// results: 0 accepted, 1 rejected (SplitAtComma: 1 a comma was found, 0 none).

// Reads the first 10 characters of `text` as a date; on success `output`
// holds dd.mm.yyyy. On failure shows "Грешна дата." and leaves `output`.
int CheckDate(Messages& messages, const QString& text, QString& output);
// As CheckDate, the output in the document form "dd.mm.yyyy г.".
int FormatDocDate(Messages& messages, const QString& text, QString& output);
// Accepts a number greater than 0; otherwise shows "Грешнa цифра.".
int ParseAmount(Messages& messages, const QString& text, double& output);
// The words for the last three digits of `digits`, each followed by a blank.
QString HundredsToWords(const QString& digits);
// An amount written with two decimals in Bulgarian leva and stotinki.
void AmountInWords(Messages& messages, const QString& amount, QString& output);
// Splits "town, street" at the first comma: the town untrimmed, the street trimmed.
int SplitAtComma(QString& address, QString& town);
// `text` without the blanks at either end; other white space stays.
QString TrimBlanks(const QString& text);
QString PadRight(int width, const QString& text);
QString PadLeftZero(int width, const QString& text);
// A report-file line in the MIK code page: "№" becomes "N", Windows-1251
// codes 0xC0..0xFF are lowered by 0x40, everything else stays.
QByteArray ToMikText(const QString& line);
// The address of a tax directorate by its name from dann.db; " " when the
// name is blank or not found. False with `error` set when the file or table
// cannot be opened (output " ").
bool TddAddressOf(const QString& folder, const QString& name, QString& output, QString* error = nullptr);
