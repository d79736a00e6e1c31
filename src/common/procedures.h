#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <optional>

class Messages;
class QVariant;

// The shared date, amount and text procedures of both programs. Status
// results: 0 accepted, 1 rejected (SplitAtComma: 1 a comma was found, 0 none).

// Reads the first 10 characters of `text` as a date; on success `output`
// holds dd.mm.yyyy. On failure shows "Грешна дата." and leaves `output`.
int CheckDate(Messages& messages, const QString& text, QString& output);
// The date CheckDate reads from `text`; not valid where it tells "Грешна дата.".
QDate checkedDate(const QString& text);
// As CheckDate, the output in the document form "dd.mm.yyyy г.".
int FormatDocDate(Messages& messages, const QString& text, QString& output);
// Accepts a number greater than 0; otherwise shows "Грешнa цифра.". On
// success `output` holds it rounded once, from the typed digits, to whole
// stotinki with "," ("1,0049999999999999" gives "1,00"; "0,004", greater
// than 0, gives "0,00").
int ParseAmount(Messages& messages, const QString& text, QString& output);
// The words for the last three digits of `digits`, each followed by a blank.
QString HundredsToWords(const QString& digits);

// The currency a document is issued in. A document's date decides it, once:
// reprinted or corrected later, it keeps the currency of its date, and no
// stored amount is ever converted.
enum class Currency { Leva, Euro };
// The first day of the euro (01.01.2026): documents dated from it on are in euro.
QDate euroDay();
Currency currencyOn(const QDate& date);
// The currency of a document dated by `date` as stored or shown ("05.03.2025",
// "05.03.2025 г."); none when its first 10 characters are not a date.
std::optional<Currency> currencyOfDateText(const QString& date);
// The currency that words written by AmountInWords name; none when they name
// neither (a blank, or a text of the user's own).
std::optional<Currency> currencyOfWords(const QString& words);
// The currency's sign on a page or after an amount: "лв." or "EUR".
QString currencySign(Currency currency);

// An amount written with two decimals in Bulgarian words: leva and stotinki,
// or euro and cents.
void AmountInWords(Messages& messages, const QString& amount, QString& output, Currency currency);
// Splits "town, street" at the first comma: the town untrimmed, the street trimmed.
int SplitAtComma(QString& address, QString& town);
// `text` without the blanks at either end; other white space stays.
QString TrimBlanks(const QString& text);
// Blank: empty or made of white space only (blanks, tabs, line breaks).
bool isBlankText(const QString& text);
// A stored value that is no value or a blank text.
bool isBlankValue(const QVariant& value);
// A text as a field stores it that never holds the empty text: trimmed, or
// a single blank when nothing is left. trimmedOrBlank trims all white space
// at either end (QString::trimmed), blanksTrimmedOrBlank only the blanks
// (TrimBlanks), so a line break ending a repair text stays.
QString trimmedOrBlank(const QString& text);
QString blanksTrimmedOrBlank(const QString& text);
// The text without its blanks at either end, filled to `width` characters
// with blanks on the right (PadRight) or "0" on the left (PadLeftZero), or
// cut to its first `width` characters. A character outside the basic plane
// counts as one, as it is written as one "?".
QString PadRight(int width, const QString& text);
QString PadLeftZero(int width, const QString& text);
// What of the text the two keep before they fill it: without its blanks at
// either end, at most `width` characters; `characters` is their number.
QStringView PadCut(QStringView text, int width, int& characters);
// A report-file line in the MIK code page: "№" becomes "N", Windows-1251
// codes 0xC0..0xFF are lowered by 0x40, a character without a code becomes
// "?" and a control character (CR, LF, TAB, ...) a blank, which would
// otherwise break the fixed layout; everything else stays.
QByteArray ToMikText(const QString& line);
// The same, appended to `out`.
void AppendMikText(QByteArray& out, QStringView line);
// The address of a tax directorate by its name from dann.db; " " when the
// name is blank or not found. False with `error` set when the file or table
// cannot be opened (output " ").
bool TddAddressOf(const QString& folder, const QString& name, QString& output, QString* error = nullptr);
