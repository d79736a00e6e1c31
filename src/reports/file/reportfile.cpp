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

// The key and the log date, then the fields of the record's lines.
QStringList storedFields(TddRecordStore store)
{
    QStringList fields{keyField(), QStringLiteral("data_log")};
    if (store == TddRecordStore::Lines) {
        for (int line = 1; line <= kReportLineCount; ++line)
            fields += QStringLiteral("id%1").arg(line);
    } else {
        for (const ReportRecordField& f : fileFields())
            fields += f.field;
    }
    return fields;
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

namespace
{

// One record of the file: its key, its log date and its lines, converted.
struct FileRecord {
    int id = 0;
    QDate logged;
    QByteArray lines;
};

// The records with the keys `ids` that are still there, read alone in one
// pass (in table order), each with its lines.
bool readFileRecords(const Recordset& records, TddRecordStore store, const QVector<int>& ids,
                     std::vector<FileRecord>& out)
{
    out.clear();
    out.reserve(std::size_t(ids.size()));
    const QVector<Recordset::Bookmark> rows(ids.cbegin(), ids.cend());
    return records.forEachRow(rows, storedFields(store), [&](const QStringView* v) {
        FileRecord r{v[0].toInt(), reportLogDate(v[1].toString()), {}};
        r.lines.reserve(1024);
        appendRecord(r.lines, store, v + 2);
        out.push_back(std::move(r));
    });
}

QByteArray fileOf(const FirmSettings& firm, const QString& periodFrom, const QString& periodTo,
                  const std::vector<const FileRecord*>& inOrder)
{
    qsizetype size = 0;
    for (const FileRecord* r : inOrder)
        size += r->lines.size();
    QByteArray bytes;
    bytes.reserve(size + 256);
    appendLine(bytes, TddFileHeader(firm, periodFrom, periodTo, int(inOrder.size())));
    for (const FileRecord* r : inOrder)
        bytes += r->lines;
    appendLine(bytes, TddFileTrailer());
    return bytes;
}

} // namespace

ReadResult<QByteArray> tddFileBytes(const FirmSettings& firm, const QString& periodFrom,
                                    const QString& periodTo, const Recordset& records, TddRecordStore store,
                                    const QVector<int>& ids)
{
    std::vector<FileRecord> read;
    if (!readFileRecords(records, store, ids, read))
        return ReadResult<QByteArray>::failure();
    QHash<int, const FileRecord*> byId;
    byId.reserve(qsizetype(read.size()));
    for (const FileRecord& r : read)
        byId.insert(r.id, &r);
    std::vector<const FileRecord*> inOrder;
    inOrder.reserve(read.size());
    for (int id : ids)
        if (const FileRecord* r = byId.value(id))
            inOrder.push_back(r);
    return fileOf(firm, periodFrom, periodTo, inOrder);
}

bool inFileOrder(const QDate& a, int aId, const QDate& b, int bId)
{
    if (a.isValid() != b.isValid())
        return a.isValid();
    if (a != b)
        return a < b;
    return aId < bId;
}

ReadResult<TddFile> tddFileInOrder(const FirmSettings& firm, const QString& periodFrom,
                                   const QString& periodTo, const Recordset& records, TddRecordStore store,
                                   const QVector<int>& ids)
{
    std::vector<FileRecord> read;
    if (!readFileRecords(records, store, ids, read))
        return ReadResult<TddFile>::failure();
    std::vector<const FileRecord*> inOrder;
    inOrder.reserve(read.size());
    for (const FileRecord& r : read)
        inOrder.push_back(&r);
    std::sort(inOrder.begin(), inOrder.end(), [](const FileRecord* a, const FileRecord* b) {
        return inFileOrder(a->logged, a->id, b->logged, b->id);
    });
    TddFile file;
    file.ids.reserve(qsizetype(inOrder.size()));
    for (const FileRecord* r : inOrder)
        file.ids += r->id;
    file.bytes = fileOf(firm, periodFrom, periodTo, inOrder);
    return file;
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
                     const Recordset& records, TddRecordStore store, QVector<int>& ids, int& count)
{
    const ReadResult<TddFile> file = tddFileInOrder(state.firm, periodFrom, periodTo, records, store,
                                                    ids.first(std::clamp(count, 0, int(ids.size()))));
    if (file.failed()) {
        state.messages().inform(records.errorText());
        return false;
    }
    ids = file.value().ids;
    count = int(ids.size());
    if (count > kMaxTddRecords) {
        state.messages().inform(
            QStringLiteral("Справката съдържа %1 записа, а файлът за ТДД побира най-много "
                           "%2. Файлът %3 не е записан. Изберете по-кратък период.")
                .arg(count)
                .arg(kMaxTddRecords)
                .arg(QDir::toNativeSeparators(tddFilePath(state.folder()))));
        return false;
    }
    return writeAndTell(state, file.value().bytes);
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
    const bool read = records.forEachRow({keyField(), QStringLiteral("data_log")}, [&](const QStringView* v) {
        const QDate logged = reportLogDate(v[1].toString());
        if (logged.isValid() && from <= logged && logged <= to)
            ids += v[0].toInt();
    });
    if (!read)
        return ReadResult<QVector<int>>::failure();
    return ids;
}
