#include "platform/ui/reading.h"

#include <utility>

namespace reading
{

namespace
{

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Reads a run of ASCII digits at `pos`; false when it is not 1..maxDigits long.
bool readNumber(const QString& s, qsizetype& pos, int maxDigits, int* value, int* digits)
{
    int n = 0;
    int v = 0;
    while (pos < s.size() && isDigit(s.at(pos)) && n <= maxDigits) {
        v = v * 10 + (s.at(pos).unicode() - '0');
        ++pos;
        ++n;
    }
    *value = v;
    *digits = n;
    return n >= 1 && n <= maxDigits;
}

bool isDateSeparator(QChar c)
{
    return c == QLatin1Char('.') || c == QLatin1Char('/') || c == QLatin1Char('-');
}

} // namespace

QString datePart(const QString& text)
{
    qsizetype start = 0;
    while (start < text.size() && text[start].isSpace())
        ++start;
    return text.mid(start, 10);
}

QDate readDate(const QString& text)
{
    const QString s = text.trimmed();
    qsizetype pos = 0;
    int day = 0, month = 0, year = 0, digits = 0;

    if (!readNumber(s, pos, 2, &day, &digits))
        return {};
    if (pos >= s.size() || !isDateSeparator(s.at(pos)))
        return {};
    // The second separator must be the first one again: "1.2-2005" is a typing slip.
    const QChar separator = s.at(pos++);
    if (!readNumber(s, pos, 2, &month, &digits))
        return {};
    if (pos >= s.size() || s.at(pos) != separator)
        return {};
    ++pos;
    if (!readNumber(s, pos, 4, &year, &digits) || pos != s.size())
        return {};

    if (digits == 2)
        year += year < 30 ? 2000 : 1900;
    else if (digits != 4 || year < 1000)
        return {}; // the stored form dd.mm.yyyy has room for four-digit years only

    const QDate date(year, month, day);
    return date.isValid() ? date : QDate();
}

namespace
{

// The one syntax of a typed amount: sign, digits, "," or "." and digits, no
// grouping, blanks around allowed.
struct ScannedAmount {
    bool negative = false;
    QString whole;    // digits before the separator, maybe none
    QString fraction; // digits after it, maybe none
};

bool scanAmount(const QString& text, ScannedAmount* out)
{
    const QString s = text.trimmed();
    qsizetype pos = 0;
    ScannedAmount a;
    if (pos < s.size() && (s.at(pos) == QLatin1Char('+') || s.at(pos) == QLatin1Char('-')))
        a.negative = s.at(pos++) == QLatin1Char('-');
    while (pos < s.size() && isDigit(s.at(pos)))
        a.whole += s.at(pos++);
    if (pos < s.size() && (s.at(pos) == QLatin1Char(',') || s.at(pos) == QLatin1Char('.'))) {
        ++pos;
        while (pos < s.size() && isDigit(s.at(pos)))
            a.fraction += s.at(pos++);
    }
    if (a.whole.isEmpty() && a.fraction.isEmpty())
        return false;
    if (pos != s.size())
        return false;
    *out = a;
    return true;
}

// A scanned amount rounded half away from zero to `decimals` decimals,
// decided on the typed digit itself: the digits of its units, no zeros in
// front ("0" for none), and the sign of the typed value.
struct RoundedAmount {
    QString units;
    int sign = 0;
};

bool roundAmount(const QString& text, int decimals, RoundedAmount* out)
{
    ScannedAmount a;
    if (decimals < 0 || !scanAmount(text, &a))
        return false;
    QString digits = a.whole + a.fraction.left(decimals);
    if (a.fraction.size() < decimals)
        digits += QString(decimals - a.fraction.size(), QLatin1Char('0'));
    const bool roundUp = a.fraction.size() > decimals && a.fraction.at(decimals) >= QLatin1Char('5');
    bool nonZero = false;
    for (QChar c : a.whole + a.fraction)
        nonZero = nonZero || c != QLatin1Char('0');

    qsizetype first = 0;
    while (first < digits.size() && digits.at(first) == QLatin1Char('0'))
        ++first;
    digits = first < digits.size() ? digits.mid(first) : QStringLiteral("0");
    if (roundUp) {
        qsizetype i = digits.size() - 1;
        for (; i >= 0 && digits.at(i) == QLatin1Char('9'); --i)
            digits[i] = QLatin1Char('0');
        if (i < 0)
            digits.prepend(QLatin1Char('1'));
        else
            digits[i] = QChar(digits.at(i).unicode() + 1);
    }
    out->units = digits;
    out->sign = !nonZero ? 0 : a.negative ? -1 : 1;
    return true;
}

} // namespace

bool readAmountText(const QString& text, int decimals, QString* figure, int* sign)
{
    RoundedAmount r;
    if (!roundAmount(text, decimals, &r))
        return false;
    QString digits = r.units;
    if (digits.size() <= decimals)
        digits.prepend(QString(decimals + 1 - digits.size(), QLatin1Char('0')));
    QString out = decimals > 0
                      ? digits.left(digits.size() - decimals) + QLatin1Char(',') + digits.right(decimals)
                      : digits;
    if (r.sign < 0 && r.units != QLatin1String("0"))
        out.prepend(QLatin1Char('-'));
    if (figure)
        *figure = out;
    if (sign)
        *sign = r.sign;
    return true;
}

bool readAmountUnits(const QString& text, int decimals, qint64 limit, qint64* units, int* sign)
{
    RoundedAmount r;
    if (limit < 0 || !roundAmount(text, decimals, &r))
        return false;
    qint64 n = 0;
    for (QChar c : std::as_const(r.units)) {
        const int d = c.unicode() - '0';
        if (d > limit || n > (limit - d) / 10)
            return false;
        n = n * 10 + d;
    }
    if (units)
        *units = r.sign < 0 ? -n : n;
    if (sign)
        *sign = r.sign;
    return true;
}

} // namespace reading
