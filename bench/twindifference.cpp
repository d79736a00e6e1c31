/*
 * Words each disagreement between the raw twin's answers and the program's Recordset for stepped
 * searches, counts, lookups by number, table rows and file bytes. Every function returns an empty
 * text when both sides agree, or a text with both values at the first point where they differ. A
 * failing program call is reported on its own, with the recordset's error text. On both sides, 0
 * as a contract number means no match.
 */
#include "twindifference.h"

#include "benchdata.h"

#include "platform/db/recordset.h"

#include <algorithm>

namespace
{

// Wraps text in double quotes so leading or trailing spaces stay visible in the message.
QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Two zero-padded hex digits, so byte 10 prints as "0x0a"; a position past the end means that file
// is shorter.
QString byteText(const QByteArray& bytes, qsizetype at)
{
    return at < bytes.size() ? QStringLiteral("0x%1").arg(quint8(bytes[at]), 2, 16, QLatin1Char('0'))
                             : QStringLiteral("the end of the file");
}

} // namespace

const QStringList& checkedTexts()
{
    // Built once on first use and then shared by reference.
    static const QStringList texts = {
        QStringLiteral("аптека"), QStringLiteral("бургас"),   QStringLiteral("варна"),
        QStringLiteral("дунав"),  QStringLiteral("искра"),    QStringLiteral("калина"),
        QStringLiteral("мелник"), QStringLiteral("пловдив"),  QStringLiteral("русе"),
        QStringLiteral("софия"),  QStringLiteral("търговия"), QStringLiteral("хасково"),
        QStringLiteral("шумен"),  QStringLiteral("ямбол"),    QStringLiteral("ЕООД"),
        QStringLiteral("ВАРНА"),  QStringLiteral("дт12"),     QStringLiteral("ка-100")};
    return texts;
}

QString searchDifference(Recordset& set, RawContracts& raw, const QString& text, int limit)
{
    // The program's search steps from its current record, so it is put on the first contract
    // before the loop.
    if (!set.moveFirst())
        return QStringLiteral("the program could not read the first contract: ") + set.errorText();
    const Criteria criteria = twelveFields(text);
    // The twin search starts from 1 and then from each row it last returned, following the
    // program's cursor step by step.
    qint64 rawRow = 1;
    // A limit of 0 means no cap; the loop also ends when both sides report no further match.
    for (int found = 0; limit == 0 || found < limit; ++found) {
        if (!set.findNext(criteria))
            return QStringLiteral("text %1: the program's search failed: %2")
                .arg(quoted(text), set.errorText());
        // No match maps to 0, so "not found" compares equal to a twin answer of 0.
        const qint64 program = set.noMatch() ? 0 : set.value(QStringLiteral("Number")).toLongLong();
        const qint64 after = rawRow;
        rawRow = raw.findNext(text, after);
        if (rawRow != program)
            return QStringLiteral("text %1 after contract %2: the twin finds contract %3, the program %4")
                .arg(quoted(text))
                .arg(after)
                .arg(rawRow)
                .arg(program);
        // Both found nothing more, so the searches agree up to the end.
        if (program == 0)
            break;
    }
    return QString();
}

QString countDifference(Recordset& set, RawContracts& raw, const QString& text)
{
    const ReadResult<int> counted = set.count(twelveFields(text));
    if (counted.failed())
        return QStringLiteral("text %1: the program's count failed: %2").arg(quoted(text), set.errorText());
    const int twin = raw.count(text);
    if (twin == counted.value())
        return QString();
    return QStringLiteral("text %1: the twin counts %2 contracts, the program %3")
        .arg(quoted(text))
        .arg(twin)
        .arg(counted.value());
}

QString keyLookupDifference(Recordset& set, RawContracts& raw, qint64 number)
{
    // The same lookup, equality on Number, that the twin answers with keyLookup.
    if (!set.findFirst(field(QStringLiteral("Number")).equals(number)))
        return QStringLiteral("number %1: the program's search failed: %2").arg(number).arg(set.errorText());
    const qint64 program = set.noMatch() ? 0 : set.value(QStringLiteral("Number")).toLongLong();
    const qint64 twin = raw.keyLookup(number);
    if (twin == program)
        return QString();
    return QStringLiteral("number %1: the twin finds contract %2, the program %3")
        .arg(number)
        .arg(twin)
        .arg(program);
}

QString rowsDifference(const char* table, const std::vector<std::string>& twin,
                       const std::vector<std::string>& program)
{
    // The two-range std::mismatch stops at the shorter end; both iterators at their ends means
    // equal length and content.
    const auto [t, p] = std::mismatch(twin.begin(), twin.end(), program.begin(), program.end());
    if (t == twin.end() && p == program.end())
        return QString();
    const auto row = [](auto at, const std::vector<std::string>& rows) {
        return at == rows.end() ? QStringLiteral("no row") : quoted(QString::fromStdString(*at));
    };
    // For example, a mismatch at index 2 of 5 rows reads "row 3 of 5"; the side that ran out shows
    // "no row".
    return QStringLiteral("%1 row %2 of %3 (the program's %4): the twin %5, the program %6")
        .arg(QString::fromLatin1(table))
        .arg(t - twin.begin() + 1)
        .arg(twin.size())
        .arg(program.size())
        .arg(row(t, twin), row(p, program));
}

QString bytesDifference(const QByteArray& twin, const QByteArray& program)
{
    const auto [t, p] = std::mismatch(twin.begin(), twin.end(), program.begin(), program.end());
    const qsizetype at = t - twin.begin();
    if (at == twin.size() && at == program.size())
        return QString();
    const qsizetype lineStart = at == 0 ? 0 : twin.lastIndexOf('\n', at - 1) + 1;
    return QStringLiteral("line %1, byte %2 (byte %3 of %4, the program's file %5 bytes): the twin %6, the "
                          "program %7")
        .arg(twin.left(lineStart).count('\n') + 1)
        .arg(at - lineStart + 1)
        .arg(at + 1)
        .arg(twin.size())
        .arg(program.size())
        .arg(byteText(twin, at), byteText(program, at));
}
