#include "platform/ui/reading.h"

#include <QLocale>

#include <cmath>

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

} // namespace

bool readAmount(const QString& text, double* value)
{
    ScannedAmount a;
    if (!scanAmount(text, &a))
        return false;
    QString normal = a.negative ? QStringLiteral("-") : QString();
    normal += a.whole.isEmpty() ? QStringLiteral("0") : a.whole;
    if (!a.fraction.isEmpty())
        normal += QLatin1Char('.') + a.fraction;

    bool ok = false;
    const double v = QLocale::c().toDouble(normal, &ok);
    if (!ok || !std::isfinite(v))
        return false;
    if (value)
        *value = v;
    return true;
}

bool readAmountUnits(const QString& text, int decimals, qint64 limit, qint64* units, int* sign)
{
    ScannedAmount a;
    if (!scanAmount(text, &a) || decimals < 0 || limit < 0)
        return false;
    // The digits down to the last decimal kept, and the first digit dropped.
    QString digits = a.whole + a.fraction.left(decimals);
    if (a.fraction.size() < decimals)
        digits += QString(decimals - a.fraction.size(), QLatin1Char('0'));
    const QString dropped = a.fraction.mid(decimals);
    bool nonZero = false;
    for (QChar c : a.whole + a.fraction)
        nonZero = nonZero || c != QLatin1Char('0');

    qint64 n = 0;
    for (QChar c : digits) {
        const int d = c.unicode() - '0';
        if (n > (limit - d) / 10)
            return false;
        n = n * 10 + d;
    }
    // Half away from zero, decided on the typed digit itself.
    if (!dropped.isEmpty() && dropped.at(0) >= QLatin1Char('5')) {
        if (n == limit)
            return false;
        ++n;
    }
    if (units)
        *units = a.negative ? -n : n;
    if (sign)
        *sign = !nonZero ? 0 : a.negative ? -1 : 1;
    return true;
}

QString formatAmount(double value, int decimals)
{
    if (!std::isfinite(value))
        return QString::number(value);
    if (decimals < 0)
        decimals = 0;

    // Round the decimal value a user sees, to 15 significant digits first, so
    // 2.675 shows as 2,68 and not as its binary neighbour's 2,67.
    const QString e = QString::number(std::fabs(value), 'e', 14); // d.dddddddddddddde+XX
    const qsizetype ePos = e.indexOf(QLatin1Char('e'));
    const QString mantissa = e.left(1) + e.mid(2, ePos - 2); // 15 digits
    const int exponent = e.mid(ePos + 1).toInt();

    // Digits of the mantissa that lie at or above the last decimal kept.
    const qsizetype keep = qsizetype(exponent) + 1 + decimals;
    QString units; // the amount in units of the last decimal, as digits
    bool roundUp = false;
    if (keep >= mantissa.size()) {
        units = mantissa + QString(keep - mantissa.size(), QLatin1Char('0'));
    } else if (keep >= 0) {
        units = mantissa.left(keep);
        roundUp = mantissa.at(keep) >= QLatin1Char('5');
    }
    if (roundUp) {
        qsizetype i = units.size() - 1;
        for (; i >= 0; --i) {
            if (units.at(i) == QLatin1Char('9')) {
                units[i] = QLatin1Char('0');
            } else {
                units[i] = QChar(units.at(i).unicode() + 1);
                break;
            }
        }
        if (i < 0)
            units.prepend(QLatin1Char('1'));
    }
    while (units.size() > 1 && units.at(0) == QLatin1Char('0'))
        units.remove(0, 1);
    if (units.size() < decimals + 1)
        units = QString(decimals + 1 - units.size(), QLatin1Char('0')) + units;

    QString out =
        decimals > 0 ? units.left(units.size() - decimals) + QLatin1Char(',') + units.right(decimals) : units;
    const bool zero = units.count(QLatin1Char('0')) == units.size();
    if (value < 0 && !zero)
        out.prepend(QLatin1Char('-'));
    return out;
}

} // namespace reading
