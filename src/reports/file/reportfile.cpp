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

ReadResult<QStringList> TddRecordLines(const Recordset& record)
{
    QStringList lines(kReportLineCount);
    for (const ReportRecordField& f : reportRecordLayout()) {
        if (f.group < 1 || f.group > kReportLineCount) // the contract group and the log stay out
            continue;
        // The group code is the layout's constant, whatever the row holds, so
        // every line keeps its kind and width.
        const QString stored =
            f.fill == ReportRecordField::Fill::Constant ? QString() : record.value(f.field).toString();
        lines[f.group - 1] += reportFieldValue(f, stored);
    }
    if (!record.readsOk())
        return ReadResult<QStringList>::failure();
    return lines;
}

QString tddFilePath(const QString& folder)
{
    return QDir::cleanPath(QDir(folder).absoluteFilePath(fileName()));
}

bool WriteTddFile(const QString& folder, const QStringList& lines, QString* error)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += ToMikText(line) + "\r\n";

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

QStringList tddFileLines(const FirmSettings& firm, const QString& periodFrom, const QString& periodTo,
                         const QVector<QStringList>& records)
{
    QStringList lines{TddFileHeader(firm, periodFrom, periodTo, int(records.size()))};
    for (const QStringList& record : records)
        lines += record;
    lines += TddFileTrailer();
    return lines;
}

bool writeTddFileAndTell(ProgramState& state, const QStringList& lines)
{
    QString error;
    if (!WriteTddFile(state.folder(), lines, &error)) {
        state.messages().inform(error);
        return false;
    }
    state.messages().inform(QStringLiteral("Справката за ТДД е във файла ") +
                            QDir::toNativeSeparators(tddFilePath(state.folder())));
    return true;
}

bool WriteEmptyTddFile(ProgramState& state, const QString& periodFrom, const QString& periodTo)
{
    return writeTddFileAndTell(state, tddFileLines(state.firm, periodFrom, periodTo, {}));
}

QDate reportLogDate(const QString& dataLog)
{
    const QString text = dataLog.trimmed().left(10);
    return text.isEmpty() ? QDate() : reading::readDate(text);
}

namespace
{

// The key and log date of every record of the set, in table order: one pass
// over the table for each field, not one read per record.
struct KeyedDates {
    QVector<int> ids;
    QVector<QDate> dates;
};

// False when the table could not be read.
bool readKeyedDates(const Recordset& records, KeyedDates& out)
{
    const Criteria every = !field(QStringLiteral("tdd_id")).isNull();
    const ReadResult<QVector<QVariant>> keyRead = records.values(every, QStringLiteral("tdd_id"));
    if (keyRead.failed())
        return false;
    const ReadResult<QVector<QVariant>> logRead = records.values(every, QStringLiteral("data_log"));
    if (logRead.failed())
        return false;
    const QVector<QVariant>& keys = keyRead.value();
    const QVector<QVariant>& logs = logRead.value();
    const int n = int(std::min(keys.size(), logs.size()));
    out.ids.reserve(n);
    out.dates.reserve(n);
    for (int i = 0; i < n; ++i) {
        out.ids += keys[i].toInt();
        out.dates += reportLogDate(logs[i].toString());
    }
    return true;
}

} // namespace

ReadResult<QVector<int>> reportRecordsInPeriod(Recordset& records, const QDate& from, const QDate& to)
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

ReadResult<QVector<int>> orderByLogDate(Recordset& records, const QVector<int>& ids)
{
    KeyedDates all;
    if (!readKeyedDates(records, all))
        return ReadResult<QVector<int>>::failure();
    QHash<int, QDate> dateOf;
    dateOf.reserve(all.ids.size());
    for (int i = 0; i < all.ids.size(); ++i)
        dateOf.insert(all.ids[i], all.dates[i]);
    QVector<QDate> dates;
    dates.reserve(ids.size());
    for (int id : ids)
        dates += dateOf.value(id); // a record that is gone has no date and goes last
    QVector<int> order(ids.size());
    std::iota(order.begin(), order.end(), 0);
    // Stable: only a strictly earlier date moves a record ahead.
    std::stable_sort(order.begin(), order.end(), [&dates](int a, int b) {
        if (!dates[b].isValid())
            return dates[a].isValid();
        return dates[a].isValid() && dates[a] < dates[b];
    });
    QVector<int> ordered;
    ordered.reserve(ids.size());
    for (int i : order)
        ordered += ids[i];
    return ordered;
}
