/*
 * Implements the shared date, amount and text procedures declared in procedures.h. Dates go
 * through reading::readDate on reading::datePart in CheckDate, checkedDate and currencyOfDateText
 * alike, so all three accept the same texts. AmountInWords checks the amount's shape and then
 * spells it by one of two paths: leva with stotinkiWords, or euro through euroWords. Both paths
 * rest on HundredsToWords for each group of three digits, with withGender adjusting the endings
 * for one and two. PadRight and PadLeftZero go through pad and PadCut, ToMikText through
 * AppendMikText, and the only state shared is the constant kDigitWords table.
 */
#include "common/procedures.h"

#include "platform/db/criteria.h"
#include "platform/db/database.h"
#include "platform/text/cp1251.h"
#include "platform/ui/messages.h"
#include "platform/ui/reading.h"

#include <QVariant>

#include <algorithm>
#include <limits>

namespace
{

// Indexed by digit values 0 to 9. Callers reach it only after digitValue or allDigits has checked
// the characters, so the index stays in range; the forms for one and two are the non-masculine
// ones.
const QString kDigitWords[10] = {
    QStringLiteral("нула"),   QStringLiteral("едно"),  QStringLiteral("две"),  QStringLiteral("три"),
    QStringLiteral("четири"), QStringLiteral("пет"),   QStringLiteral("шест"), QStringLiteral("седем"),
    QStringLiteral("осем"),   QStringLiteral("девет"),
};

// -1 for anything but an ASCII digit, so no table is ever read out of range.
int digitValue(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9') ? c.unicode() - '0' : -1;
}

// True for the empty text, since no character fails the test.
bool allDigits(const QString& text)
{
    for (QChar c : text)
        if (digitValue(c) < 0)
            return false;
    return true;
}

// Day and month are padded to two digits and the year is left as it is: day 5 of month 3 gives
// "05.03." followed by the year.
QString dateForm(const QDate& date)
{
    return QStringLiteral("%1.%2.%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year());
}

// `st` is the tens digit and `su` the units digit of the stotinki, giving feminine forms. For
// example 01 gives "и една стотинка.", 13 gives "и тринадесет стотинки.", 21 gives "и двадесет и
// една стотинки.", 89 gives "и осемдесет и девет стотинки." and 00 gives "и нула стотинки.".
QString stotinkiWords(int st, int su)
{
    const QString tail = QStringLiteral(" стотинки.");
    const QString and_ = QStringLiteral("и ");
    switch (st) {
    case 0:
        if (su == 1)
            return QStringLiteral("и една стотинка.");
        return and_ + kDigitWords[su] + tail;
    case 1:
        if (su == 0)
            return QStringLiteral("и десет") + tail;
        if (su == 1)
            return QStringLiteral("и единадесет") + tail;
        if (su == 2)
            return QStringLiteral("и дванадесет") + tail;
        return and_ + kDigitWords[su] + QStringLiteral("надесет") + tail;
    case 2:
        if (su == 0)
            return QStringLiteral("и двадесет") + tail;
        if (su == 1)
            return QStringLiteral("и двадесет и една") + tail;
        return QStringLiteral("и двадесет и ") + kDigitWords[su] + tail;
    default:
        if (su == 0)
            return and_ + kDigitWords[st] + QStringLiteral("десет") + tail;
        if (su == 1)
            return and_ + kDigitWords[st] + QStringLiteral("десет и една") + tail;
        return and_ + kDigitWords[st] + QStringLiteral("десет и ") + kDigitWords[su] + tail;
    }
}

// The cents, in masculine forms: "и един цент.", "и два цента.", "и
// двадесет и един цента.", "и нула цента.".
QString centsWords(const QString& twoDigits)
{
    if (twoDigits == u"01")
        return QStringLiteral("и един цент.");
    // HundredsToWords ends its words with a blank, and chop drops that blank. "21" gives "двадесет
    // и един " and then "и двадесет и един цента."; "05" gives "и пет цента.".
    QString count = twoDigits == u"00" ? QStringLiteral("нула ") : HundredsToWords(twoDigits);
    count.chop(1);
    return QStringLiteral("и ") + count + QStringLiteral(" цента.");
}

// The words of a count whose noun is not masculine: one and two end in
// `one` ("на " makes една, "но " едно) and "е " (две), except in 11 and 12.
QString withGender(const QString& digits, QString words, QStringView one)
{
    // Chopping 3 turns "един " into "ед", and the ending then makes "една " or "едно ". Chopping 2
    // turns "два " into "дв", which becomes "две ". The qMin keeps a short text from being chopped
    // past its start. "21" gives "двадесет и една " with "на ".
    if (digits.endsWith(u'1') && !digits.endsWith(u"11")) {
        words.chop(qMin<qsizetype>(3, words.size()));
        words += one;
    } else if (digits.endsWith(u'2') && !digits.endsWith(u"12")) {
        words.chop(qMin<qsizetype>(2, words.size()));
        words += QStringLiteral("е ");
    }
    return words;
}

// One group of three digits named by its own words alone: 1 to 20, the
// tens and the hundreds ("и" joins it to the groups before it).
bool isOneWord(int group)
{
    // For values 1 to 999: 20, 30 and 200 are one word, while 21 and 120 are not (120 % 100 is
    // 20).
    return group <= 20 || (group < 100 && group % 10 == 0) || group % 100 == 0;
}

// Euro and cents: `whole` the digits before the separator (at most 12),
// `cents` the two after. Each group of three is spelt on its own; across
// groups "и" stands only before the last group that is not zero, and only
// when that group is one word. One thousand is "хиляда" wherever it stands.
QString euroWords(const QString& whole, const QString& cents)
{
    // Milliards, millions, thousands, then the units, which "евро" follows.
    const QStringView one[] = {u"милиард ", u"милион ", u"хиляда "};
    const QStringView many[] = {u"милиарда ", u"милиона ", u"хиляди "};
    // The caller limits `whole` to 12 digits, so the padding is never negative. The groups run
    // milliards, millions, thousands, units, and `first` and `last` are the outermost non-zero
    // groups.
    const QString padded = QString(12 - whole.size(), u'0') + whole;
    int groups[4];
    int first = -1, last = -1;
    for (int g = 0; g < 4; ++g) {
        groups[g] = padded.mid(g * 3, 3).toInt();
        if (groups[g] != 0) {
            last = g;
            if (first < 0)
                first = g;
        }
    }
    // Every group is zero, as in "0" or "000".
    if (last < 0)
        return QStringLiteral("нула евро ") + centsWords(cents);

    QString words;
    for (int g = first; g <= last; ++g) {
        const int value = groups[g];
        if (value == 0)
            continue;
        // Traced for 2001: groups 0,0,2,1 give "две хиляди ", then "и " because 1 is one word,
        // then "едно ", so the result is "две хиляди и едно евро ". For 1021, 21 is not one word,
        // so the result is "хиляда двадесет и едно евро ".
        if (g == last && g != first && isOneWord(value))
            words += QStringLiteral("и ");
        // QString::number drops leading zeros, so HundredsToWords gets at most three digits here
        // and never adds its leading "и" for a group.
        const QString digits = QString::number(value);
        if (g == 3)
            words += withGender(digits, HundredsToWords(digits), u"но "); // "евро" is neuter
        else if (g == 2 && value == 1)
            words += one[g].toString();
        else if (g == 2) // thousands are feminine
            words += withGender(digits, HundredsToWords(digits), u"на ") + many[g].toString();
        else
            words += HundredsToWords(digits) + (value == 1 ? one[g] : many[g]).toString();
    }
    return words + QStringLiteral("евро ") + centsWords(cents);
}

// A width of 0 or less gives the empty text. When the kept text already reaches `width` it comes
// back cut; otherwise it is filled, so PadLeftZero(5, "42") gives "00042" and PadRight(3, " abcd")
// gives "abc".
QString pad(int width, const QString& text, QChar fill, bool onLeft)
{
    if (width <= 0)
        return QString();
    int count = 0;
    const QStringView kept = PadCut(text, width, count);
    if (count >= width)
        return kept.toString();
    const QString filler(width - count, fill);
    return onLeft ? filler + kept.toString() : kept.toString() + filler;
}

QString orBlank(const QString& trimmed)
{
    return trimmed.isEmpty() ? QStringLiteral(" ") : trimmed;
}

} // namespace

QDate checkedDate(const QString& text)
{
    return reading::readDate(reading::datePart(text));
}

// On a bad date, `output` keeps what the caller had in it.
int CheckDate(Messages& messages, const QString& text, QString& output)
{
    const QDate date = checkedDate(text);
    if (!date.isValid()) {
        messages.inform(QStringLiteral("Грешна дата."));
        return 1;
    }
    output = dateForm(date);
    return 0;
}

int FormatDocDate(Messages& messages, const QString& text, QString& output)
{
    QString date;
    if (CheckDate(messages, text, date) != 0)
        return 1;
    output = date + QStringLiteral(" г.");
    return 0;
}

// A text that cannot be read and a sign that is not positive (zero or negative) are both rejected;
// `output` is set only on success.
int ParseAmount(Messages& messages, const QString& text, QString& output)
{
    QString figure;
    int sign = 0;
    // Rounded from the digits as typed: a binary double would round some
    // amounts just below a half stotinka up.
    if (!reading::readAmountText(text, 2, &figure, &sign) || sign <= 0) {
        messages.inform(QStringLiteral("Грешнa цифра.")); // Latin "a", as the program always wrote it
        return 1;
    }
    output = figure;
    return 0;
}

// Only the last three digits are read, and a non-digit among them gives the empty text. "и" goes
// before a one-word tens part when there are hundreds: 105 gives "сто и пет ", 120 gives "сто и
// двадесет ", but 121 gives "сто двадесет и един ".
QString HundredsToWords(const QString& digits)
{
    const int n = int(digits.size());
    if (n == 0)
        return QString();
    const int u = digitValue(digits[n - 1]);
    const int t = n >= 2 ? digitValue(digits[n - 2]) : 0;
    const int h = n >= 3 ? digitValue(digits[n - 3]) : 0;
    if (u < 0 || t < 0 || h < 0)
        return QString();
    const bool hasT = n >= 2;
    const bool hasH = n >= 3;

    QString tens;
    bool andInFront = false;
    // A single digit: "0" gives "нула ", and only here does zero get a word.
    if (!hasT) {
        tens = u == 1 ? QStringLiteral("един ") : u == 2 ? QStringLiteral("два ") : kDigitWords[u] + u' ';
    } else if (t == 0) {
        if (u == 1)
            tens = QStringLiteral("един ");
        else if (u == 2)
            tens = QStringLiteral("два ");
        else if (u > 2)
            tens = kDigitWords[u] + u' ';
        andInFront = hasH && u != 0;
    } else if (t == 1) {
        tens = u == 0   ? QStringLiteral("десет ")
               : u == 1 ? QStringLiteral("единадесет ")
               : u == 2 ? QStringLiteral("дванадесет ")
                        : kDigitWords[u] + QStringLiteral("надесет ");
        andInFront = hasH;
    } else if (t == 2) {
        tens = u == 0   ? QStringLiteral("двадесет ")
               : u == 1 ? QStringLiteral("двадесет и един ")
               : u == 2 ? QStringLiteral("двадесет и два ")
                        : QStringLiteral("двадесет и ") + kDigitWords[u] + u' ';
        andInFront = hasH && u == 0;
    } else {
        const QString word = kDigitWords[t];
        tens = u == 0   ? word + QStringLiteral("десет ")
               : u == 1 ? word + QStringLiteral("десет и един ")
               : u == 2 ? word + QStringLiteral("десет и два ")
                        : word + QStringLiteral("десет и ") + kDigitWords[u] + u' ';
        andInFront = hasH && u == 0;
    }
    if (andInFront)
        tens.prepend(QStringLiteral("и "));

    QString hundreds;
    if (hasH) {
        if (h == 1)
            hundreds = QStringLiteral("сто ");
        else if (h == 2)
            hundreds = QStringLiteral("двеста ");
        else if (h == 3)
            hundreds = QStringLiteral("триста ");
        else if (h >= 4)
            hundreds = kDigitWords[h] + QStringLiteral("стотин ");
    }
    // For a longer number whose last group is a round hundred, "и" goes before it: "1200" gives "и
    // двеста ", which AmountInWords turns into "хиляда и двеста лева".
    if (!hundreds.isEmpty() && t == 0 && u == 0 && n > 3)
        hundreds.prepend(QStringLiteral("и "));
    return hundreds + tens;
}

QDate euroDay()
{
    return QDate(2026, 1, 1);
}

Currency currencyOn(const QDate& date)
{
    return date < euroDay() ? Currency::Leva : Currency::Euro;
}

std::optional<Currency> currencyOfDateText(const QString& date)
{
    // Read as CheckDate reads it, so a date the windows show decides alike.
    const QDate day = reading::readDate(reading::datePart(date));
    if (!day.isValid())
        return std::nullopt;
    return currencyOn(day);
}

std::optional<Currency> currencyOfWords(const QString& words)
{
    // Checks the endings that stotinkiWords and centsWords write, after trimming white space.
    const QString text = words.trimmed();
    if (text.endsWith(QStringLiteral(" стотинки.")) || text.endsWith(QStringLiteral(" стотинка.")))
        return Currency::Leva;
    if (text.endsWith(QStringLiteral(" цента.")) || text.endsWith(QStringLiteral(" цент.")))
        return Currency::Euro;
    return std::nullopt;
}

QString currencySign(Currency currency)
{
    return currency == Currency::Euro ? QStringLiteral("EUR") : QStringLiteral("лв.");
}

void AmountInWords(Messages& messages, const QString& amount, QString& output, Currency currency)
{
    // Only "digits, separator, two digits" is an amount; anything else gives a
    // blank without a message, since the callers format the amount themselves.
    const int n = int(amount.size());
    // The separator must stand exactly three characters from the end, so "12,5" and "1234" are
    // both rejected here.
    const QChar separator = n >= 4 ? amount[n - 3] : QChar();
    const QString whole = amount.left(qMax(0, n - 3));
    if (n < 4 || (separator != u'.' && separator != u',') || !allDigits(whole) ||
        !allDigits(amount.right(2))) {
        output = QStringLiteral(" ");
        return;
    }
    // Twelve digits is the largest size the milliard group can hold.
    if (whole.size() > 12) {
        output = QStringLiteral(" ");
        messages.inform(QStringLiteral("Голяма сума."));
        return;
    }

    if (currency == Currency::Euro) {
        output = euroWords(whole, amount.right(2));
        return;
    }
    // The leva words are built from the right: stotinki first, then the units, thousands, millions
    // and milliards, each prepended in turn.
    const QString zeros = QStringLiteral("000");
    QString words = stotinkiWords(digitValue(amount[n - 2]), digitValue(amount[n - 1]));
    // A zero units group writes no number: "2000,00" gives "две хиляди лева и нула стотинки.".
    if (whole.right(3) != zeros) {
        words.prepend(HundredsToWords(whole) +
                      (whole == u"1" ? QStringLiteral("лев ") : QStringLiteral("лева ")));
    } else {
        words.prepend(QStringLiteral("лева "));
    }

    if (whole.size() > 3) {
        const QString p = whole.left(whole.size() - 3);
        // A zero group is skipped, so 1000000 says no thousands. "21000" gives "двадесет и една
        // хиляди ".
        if (p.right(3) != zeros) {
            if (p == u"1")
                words.prepend(QStringLiteral("хиляда "));
            else // thousands are feminine
                words.prepend(withGender(p, HundredsToWords(p), u"на ") + QStringLiteral("хиляди "));
        }
    }
    if (whole.size() > 6) {
        const QString p = whole.left(whole.size() - 6);
        if (p.right(3) != zeros)
            words.prepend(HundredsToWords(p) +
                          (p == u"1" ? QStringLiteral("милион ") : QStringLiteral("милиона ")));
    }
    // With at most 12 digits, `p` holds one to three digits here; "1234567,89" ends as "един
    // милион двеста тридесет и четири хиляди петстотин шестдесет и седем лева и осемдесет и девет
    // стотинки.".
    if (whole.size() > 9) {
        const QString p = whole.left(whole.size() - 9);
        words.prepend(HundredsToWords(p) +
                      (p == u"1" ? QStringLiteral("милиард ") : QStringLiteral("милиарда ")));
    }
    output = words;
}

int SplitAtComma(QString& address, QString& town)
{
    // The address is trimmed before the split, so `town` starts with no white space; with no
    // comma, `town` is empty.
    address = address.trimmed();
    town.clear();
    const qsizetype comma = address.indexOf(u',');
    if (comma < 0)
        return 0;
    town = address.left(comma);
    address = address.mid(comma + 1).trimmed();
    return 1;
}

QString TrimBlanks(const QString& text)
{
    int characters = 0;
    // With an unlimited width nothing is cut; only ' ' is trimmed, and tabs and line breaks stay.
    return PadCut(text, std::numeric_limits<int>::max(), characters).toString();
}

bool isBlankText(const QString& text)
{
    // A box that shows nothing is blank, whatever white space it holds.
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

bool isBlankValue(const QVariant& value)
{
    return value.isNull() || isBlankText(value.toString());
}

QString trimmedOrBlank(const QString& text)
{
    return orBlank(text.trimmed());
}

QString blanksTrimmedOrBlank(const QString& text)
{
    return orBlank(TrimBlanks(text));
}

QStringView PadCut(QStringView text, int width, int& characters)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    // Characters, not UTF-16 units.
    qsizetype at = begin;
    characters = 0;
    while (at < end && characters < width) {
        // A surrogate pair moves `at` by two but counts as one character; a lone surrogate counts
        // as one on its own.
        at += text.at(at).isHighSurrogate() && at + 1 < end && text.at(at + 1).isLowSurrogate() ? 2 : 1;
        ++characters;
    }
    return text.sliced(begin, at - begin);
}

QString PadRight(int width, const QString& text)
{
    return pad(width, text, u' ', false);
}

QString PadLeftZero(int width, const QString& text)
{
    return pad(width, text, u'0', true);
}

QByteArray ToMikText(const QString& line)
{
    QByteArray bytes;
    // Each UTF-16 unit gives at most one byte, since a surrogate pair gives a single "?".
    bytes.reserve(line.size());
    AppendMikText(bytes, line);
    return bytes;
}

void AppendMikText(QByteArray& out, QStringView line)
{
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = line.at(i);
        const char16_t u = c.unicode();
        if (u < 0x80) {
            // ASCII control characters and DEL become a blank, so the line keeps its length.
            out.append(u < 0x20 || u == 0x7F ? ' ' : char(u));
            continue;
        }
        // A character outside the basic plane is one character: one "?".
        if (c.isHighSurrogate() && i + 1 < n && line.at(i + 1).isLowSurrogate()) {
            out.append('?');
            ++i;
            continue;
        }
        const int code = cp1251::codeOf(c);
        if (code < 0)
            out.append('?');
        else if (code == 0xB9) // "№"
            out.append('N');
        else
            out.append(char(code >= 0xC0 ? code - 0x40 : code));
    }
}

bool TddAddressOf(const QString& folder, const QString& name, QString& output, QString* error)
{
    // Set first, so every return leaves " " unless an address is found.
    output = QStringLiteral(" ");
    const auto table =
        Database::openTable(folder, QStringLiteral("dann.db"), QStringLiteral("models"), error);
    if (!table)
        return false;
    const QString key = name.trimmed();
    // A blank name is not searched for; the table has still been opened, so the result is true.
    if (key.isEmpty())
        return true;
    // A typed value, so an apostrophe in the name is just a character of it;
    // the comparison ignores letter case as the lists always did.
    if (!table->findFirst(field(QStringLiteral("model")).equals(key))) {
        if (error)
            *error = table->errorText();
        return false;
    }
    // No matching row is not a failure: the result is true and the output stays " ".
    if (table->noMatch())
        return true;
    const QVariant address = table->value(QStringLiteral("svid_nmb"));
    // A failed read of the field is a failure, reported through `error`.
    if (!table->readsOk()) {
        if (error)
            *error = table->errorText();
        return false;
    }
    if (!address.isNull())
        output = address.toString().trimmed();
    return true;
}
