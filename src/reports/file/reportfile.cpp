#include "reports/file/reportfile.h"

#include "common/procedures.h"
#include "common/programstate.h"
#include "common/reportlayout.h"
#include "platform/db/recordset.h"
#include "platform/ui/messages.h"
#include "platform/ui/reading.h"

#include <QDir>
#include <QHash>
#include <QSaveFile>

#include <algorithm>
#include <numeric>

namespace
{

QString fileName()
{
    return QStringLiteral("FISKAL.SER");
}

QString keyField()
{
    return QStringLiteral("tdd_id");
}

void appendLine(QByteArray& out, QStringView line)
{
    AppendMikText(out, line);
    out.append("\r\n", 2);
}

// The fields of the file in a Fields table, in the layout's order.
const QVector<ReportRecordField>& fileFields()
{
    static const QVector<ReportRecordField> fields = [] {
        QVector<ReportRecordField> out;
        for (const ReportRecordField& f : reportRecordLayout())
            if (f.group >= 1 && f.group <= kReportLineCount) // the contract group and the log stay out
                out.append(f);
        return out;
    }();
    return fields;
}

// The one record's eleven lines, converted, from the values read for it
// (after the key, one per field: the stored lines, or the layout's fields).
void appendRecord(QByteArray& out, TddRecordStore store, const QStringView* values)
{
    if (store == TddRecordStore::Lines) {
        // Finished lines, written as stored.
        for (int i = 0; i < kReportLineCount; ++i)
            appendLine(out, values[i]);
        return;
    }
    // Each field filled to its width as PadRight and PadLeftZero fill it,
    // converted straight into the file's bytes.
    const QVector<ReportRecordField>& fields = fileFields();
    int group = fields.first().group;
    for (int i = 0; i < fields.size(); ++i) {
        const ReportRecordField& f = fields[i];
        if (f.group != group) {
            out.append("\r\n", 2);
            group = f.group;
        }
        if (f.fill == ReportRecordField::Fill::Constant) {
            // The group code is the layout's, whatever the row holds, so every
            // line keeps its kind and width.
            AppendMikText(out, f.constant);
            continue;
        }
        int characters = 0;
        const QStringView kept = PadCut(values[i], f.width, characters);
        const qsizetype fill = f.width - characters;
        if (f.fill == ReportRecordField::Fill::Zeros)
            out.append(fill, '0');
        AppendMikText(out, kept);
        if (f.fill != ReportRecordField::Fill::Zeros)
            out.append(fill, ' ');
    }
    out.append("\r\n", 2);
}

QStringList storedFields(TddRecordStore store)
{
    QStringList fields{keyField()};
    if (store == TddRecordStore::Lines) {
        for (int line = 1; line <= kReportLineCount; ++line)
            fields += QStringLiteral("id%1").arg(line);
    } else {
        for (const ReportRecordField& f : fileFields())
            fields += f.field;
    }
    return fields;
}

// The key and log date of every record of the set, in table order, in one pass.
struct KeyedDates {
    QVector<int> ids;
    QVector<QDate> dates;
};

bool readKeyedDates(const Recordset& records, KeyedDates& out)
{
    out = {};
    return records.forEachRow({keyField(), QStringLiteral("data_log")}, [&out](const QStringView* v) {
        out.ids.append(v[0].toInt());
        out.dates.append(reportLogDate(v[1].toString()));
    });
}

} // namespace

QString TddFileHeader(const FirmSettings& firm, const QString& periodFrom, const QString& periodTo, int count)
{
    return QStringLiteral("00") + PadRight(10, firm.FirmTaxNo) + PadRight(9, firm.FirmBulstat) +
           PadRight(50, firm.FirmNameDoc) + PadRight(80, firm.FirmAddress) + PadRight(15, firm.ServicePhone) +
           PadRight(30, QString()) + PadRight(10, periodFrom.left(10)) + PadRight(10, periodTo.left(10)) +
           PadLeftZero(4, QString::number(count));
}

QString TddFileTrailer()
{
    return QStringLiteral("99");
}

QString tddFilePath(const QString& folder)
{
    return QDir::cleanPath(QDir(folder).absoluteFilePath(fileName()));
}

ReadResult<QByteArray> tddFileBytes(const FirmSettings& firm, const QString& periodFrom, const QString& periodTo,
                                    const Recordset& records, TddRecordStore store, const QVector<int>& ids)
{
    // Each record's lines go to its place in the order while the table is
    // read once in its own order.
    QHash<int, int> placeOf;
    placeOf.reserve(ids.size());
    for (int i = 0; i < ids.size(); ++i)
        placeOf.insert(ids[i], i);
    QVector<QByteArray> chunks(ids.size());
    const bool ok = records.forEachRow(storedFields(store), [&](const QStringView* v) {
        const auto place = placeOf.constFind(v[0].toInt());
        if (place == placeOf.constEnd())
            return;
        QByteArray& chunk = chunks[*place];
        chunk.reserve(1024);
        appendRecord(chunk, store, v + 1);
    });
    if (!ok)
        return ReadResult<QByteArray>::failure();

    int written = 0;
    qsizetype size = 0;
    for (const QByteArray& chunk : chunks) {
        written += chunk.isEmpty() ? 0 : 1;
        size += chunk.size();
    }
    QByteArray bytes;
    bytes.reserve(size + 256);
    appendLine(bytes, TddFileHeader(firm, periodFrom, periodTo, written));
    for (const QByteArray& chunk : chunks)
        bytes += chunk;
    appendLine(bytes, TddFileTrailer());
    return bytes;
}

bool writeTddBytes(const QString& folder, const QByteArray& bytes, QString* error)
{
    // The new file is written beside the old one and renamed over it only when
    // complete: a failed write leaves the earlier report as it was. Unbuffered,
    // so a short write (a full disk) shows in write()'s count; a buffered one
    // can be cut short at commit without an error.
    const QString path = tddFilePath(folder);
    QSaveFile file(path);
    const bool ok = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
                    file.write(bytes) == bytes.size() && file.commit();
    if (!ok) {
        file.cancelWriting();
        if (error)
            *error = QStringLiteral("Справката за ТДД не може да бъде записана във файла %1.")
                         .arg(QDir::toNativeSeparators(path));
    }
    return ok;
}

namespace
{

bool writeAndTell(ProgramState& state, const QByteArray& bytes)
{
    QString error;
    if (!writeTddBytes(state.folder(), bytes, &error)) {
        state.messages().inform(error);
        return false;
    }
    state.messages().inform(QStringLiteral("Справката за ТДД е във файла ") +
                            QDir::toNativeSeparators(tddFilePath(state.folder())));
    return true;
}

} // namespace

bool WriteTddRecords(ProgramState& state, const QString& periodFrom, const QString& periodTo,
                     const Recordset& records, TddRecordStore store, const QVector<int>& ids)
{
    if (ids.size() > kMaxTddRecords) {
        state.messages().inform(QStringLiteral("Справката съдържа %1 записа, а файлът за ТДД побира най-много "
                                               "%2. Файлът %3 не е записан. Изберете по-кратък период.")
                                    .arg(ids.size())
                                    .arg(kMaxTddRecords)
                                    .arg(QDir::toNativeSeparators(tddFilePath(state.folder()))));
        return false;
    }
    const ReadResult<QByteArray> bytes = tddFileBytes(state.firm, periodFrom, periodTo, records, store, ids);
    if (bytes.failed()) {
        state.messages().inform(records.errorText());
        return false;
    }
    return writeAndTell(state, bytes.value());
}

bool WriteEmptyTddFile(ProgramState& state, const QString& periodFrom, const QString& periodTo)
{
    QByteArray bytes;
    appendLine(bytes, TddFileHeader(state.firm, periodFrom, periodTo, 0));
    appendLine(bytes, TddFileTrailer());
    return writeAndTell(state, bytes);
}

QDate reportLogDate(const QString& dataLog)
{
    const QString text = dataLog.trimmed().left(10);
    return text.isEmpty() ? QDate() : reading::readDate(text);
}

ReadResult<QVector<int>> reportRecordsInPeriod(const Recordset& records, const QDate& from, const QDate& to)
{
    QVector<int> ids;
    if (!from.isValid() || !to.isValid())
        return ids;
    KeyedDates all;
    if (!readKeyedDates(records, all))
        return ReadResult<QVector<int>>::failure();
    for (int i = 0; i < all.ids.size(); ++i) {
        const QDate& logged = all.dates[i];
        if (logged.isValid() && from <= logged && logged <= to)
            ids += all.ids[i];
    }
    return ids;
}

ReadResult<QVector<int>> orderByLogDate(const Recordset& records, const QVector<int>& ids)
{
    KeyedDates all;
    if (!readKeyedDates(records, all))
        return ReadResult<QVector<int>>::failure();
    QHash<int, QDate> dateOf;
    dateOf.reserve(all.ids.size());
    for (int i = 0; i < all.ids.size(); ++i)
        dateOf.insert(all.ids[i], all.dates[i]);
    // Keys whose record is gone leave; the others carry their dates.
    QVector<int> kept;
    QVector<QDate> dates;
    kept.reserve(ids.size());
    dates.reserve(ids.size());
    for (int id : ids) {
        const auto d = dateOf.constFind(id);
        if (d == dateOf.constEnd())
            continue;
        kept += id;
        dates += *d;
    }
    QVector<int> order(kept.size());
    std::iota(order.begin(), order.end(), 0);
    // Stable: only a strictly earlier date moves a record ahead.
    std::stable_sort(order.begin(), order.end(), [&dates](int a, int b) {
        if (!dates[b].isValid())
            return dates[a].isValid();
        return dates[a].isValid() && dates[a] < dates[b];
    });
    QVector<int> ordered;
    ordered.reserve(order.size());
    for (int i : order)
        ordered += kept[i];
    return ordered;
}
