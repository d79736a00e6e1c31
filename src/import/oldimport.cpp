/*
 * Carries an old program's Access tables into the program's data in one staged pass, and reports
 * per table what came over. importOldData first refuses, before anything is written, when there is
 * no old file, when the target already holds keyed rows, when a file or table fails to open, or
 * when another workstation is connected. Each table is then refilled through a DataStage, with
 * every row converted and digested as it is written, then read back and compared by digest. Any
 * failure or cancel returns through refuse before the commit, carrying the table reports gathered
 * so far.
 */
#include "import/oldimport.h"

#include "import/accessfile.h"
#include "import/oldtables.h"

#include "platform/db/database.h"
#include "platform/db/datastage.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMap>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace oldimport
{

namespace
{

// Only English gets the English text; any other language gets the Bulgarian one.
QString tr(Language l, const QString& bg, const QString& en)
{
    return l == Language::English ? en : bg;
}

// A row's values as the program's data give them back as text (no value
// apart from an empty text), folded into one number: what was written is
// compared with what was read without holding the rows.
class RowDigest
{
public:
    // A null starts with a different mark than a text does, so a null and an empty text digest
    // differently, and every value ends with 0xffff, so the values "ab","c" and "a","bc" digest
    // differently too.
    void add(QStringView text, bool null)
    {
        mix(null ? 0x9e37u : 0x51edu);
        for (const QChar c : text)
            mix(c.unicode());
        mix(0xffffu);
    }
    quint64 value() const { return h_; }

private:
    // Each value is XORed in and then multiplied, so order counts: the same values in another
    // field order give another digest.
    void mix(quint32 v)
    {
        h_ ^= v;
        h_ *= 1099511628211ull;
    }
    quint64 h_ = 14695981039346656037ull;
};

// A value of the old file in the program's form, the conversions counted.
struct Converter {
    // Because one field can count under two kinds, the map's ordering sorts the report's
    // conversions by field name, then by kind.
    std::map<std::pair<QString, int>, int> counts; // (field, Conversion::Kind) -> rows

    void note(const QString& field, Conversion::Kind k) { ++counts[{field, int(k)}]; }

    // Texts come back as they are and are not counted; every other typed value is counted under
    // its field.
    QVariant toText(QVariant&& v, const QString& field)
    {
        switch (v.typeId()) {
        case QMetaType::QString:
            return std::move(v);
        case QMetaType::QDate:
            note(field, Conversion::DateType);
            return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
        case QMetaType::QDateTime: {
            note(field, Conversion::DateType);
            // A full date and time always carries seconds, but a time alone on day zero drops them
            // when they are zero, so 9:05:00 shows as "09:05".
            const QDateTime dt = v.toDateTime();
            // Access keeps a time of day alone on its day zero.
            if (dt.date() == QDate(1899, 12, 30))
                return dt.time().toString(dt.time().second() ? QStringLiteral("hh:mm:ss") : QStringLiteral("hh:mm"));
            return dt.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
        }
        case QMetaType::LongLong:
            note(field, Conversion::NumberAsText);
            return QString::number(v.toLongLong());
        // With fifteen significant digits, 1234.5 becomes "1234,5" and 0.1 becomes "0,1".
        case QMetaType::Double:
            note(field, Conversion::NumberAsText);
            // Amounts are written with a decimal comma.
            return QString::number(v.toDouble(), 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
        default:
            // Any other type becomes its text form, but a null stays null, so the stored value and
            // the digest keep the difference.
            return v.isNull() ? QVariant() : QVariant(v.toString());
        }
    }

    // A Yes/No field of the program: 0 or 1.
    QVariant toYesNo(const QVariant& v, const QString& field)
    {
        // Only a whole number of 0 or 1 passes uncounted; everything else below, even a null, is
        // counted as a Yes/No conversion.
        if (v.typeId() == QMetaType::LongLong && (v.toLongLong() == 0 || v.toLongLong() == 1))
            return v;
        note(field, Conversion::YesNoValue);
        if (v.isNull())
            return qint64(0);
        // The text is trimmed and lowered first, so " No " gives 0, and so does an empty or blank
        // text; any text outside the list, such as "yes" or "x", gives 1.
        if (v.typeId() == QMetaType::QString) {
            const QString t = v.toString().trimmed().toLower();
            static const QStringList no{QString(), QStringLiteral("0"), QStringLiteral("no"), QStringLiteral("false"),
                                        QStringLiteral("не"), QStringLiteral("лъжа")};
            return qint64(no.contains(t) ? 0 : 1);
        }
        // Any other type goes by its numeric value: 2.5 or -1 give 1, and 0.0 gives 0.
        return qint64(v.toDouble() != 0 ? 1 : 0);
    }
};

// There is one job per OldTable in import order, even when nothing is read, so that report indexes
// result.tables directly.
struct Job {
    const OldTable* t = nullptr;
    std::unique_ptr<AccessFile::Table> table; // none when the file or table is missing
    int report = 0;                           // index into the result's tables
};

// How the command and the programs name a table's trouble.
Failure failureOf(Failure::Kind kind, const QString& file, const QString& table = QString(),
                  const QString& detail = QString())
{
    return Failure{kind, file, table, detail};
}

// Missing has no kind of its own here: callers report a missing file instead of refusing, and
// every unlisted fault becomes UnreadableTable.
Failure::Kind kindOf(AccessFile::Fault f)
{
    switch (f) {
    case AccessFile::Fault::NotAccess:
        return Failure::NotAccessFile;
    case AccessFile::Fault::Damaged:
        return Failure::Damaged;
    case AccessFile::Fault::Password:
        return Failure::PasswordProtected;
    default:
        return Failure::UnreadableTable;
    }
}

} // namespace

// Each old file is listed once, though several tables share it, in the spelling the table list
// gives rather than the folder's.
QStringList oldFilesIn(Program program, const QString& oldFolder)
{
    QStringList names;
    const QDir dir(oldFolder);
    const QStringList present = dir.entryList(QDir::Files);
    for (const OldTable& t : oldTables(program)) {
        if (names.contains(t.oldFile))
            continue;
        // A folder of Windows may spell a name in capitals.
        for (const QString& p : present)
            if (p.compare(t.oldFile, Qt::CaseInsensitive) == 0) {
                names << t.oldFile;
                break;
            }
    }
    return names;
}

// The file of `name` in `folder` in whatever letter case it is there.
static QString pathOf(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    for (const QString& p : dir.entryList(QDir::Files))
        if (p.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(p);
    return dir.filePath(name);
}

bool heldData(Program program, const QString& targetFolder, Language language, QStringList* held, QString* error)
{
    held->clear();
    for (const OldTable& t : oldTables(program)) {
        // Reference tables have no key, so they are never counted and never make the import
        // refuse.
        if (t.key.isEmpty())
            continue;
        QString failure;
        std::unique_ptr<Recordset> rs = Database::openTable(targetFolder, t.target, t.table, &failure);
        if (!rs) {
            *error = failure;
            return false;
        }
        const ReadResult<int> n = rs->recordCount();
        if (n.failed()) {
            *error = rs->errorText();
            return false;
        }
        // Empty tables are left out: in English, 3 contracts and no invoices give just "contracts
        // (3)".
        if (n.value() > 0)
            held->append(QStringLiteral("%1 (%2)").arg(tr(language, t.whatBg, t.whatEn)).arg(n.value()));
    }
    return true;
}

ImportResult importOldData(const Options& o)
{
    ImportResult result;
    const Language lang = o.language;
    // A copy of result is returned, so the table reports gathered so far go back with the failure,
    // and changed is forced to false.
    auto refuse = [&](Failure f) {
        result.failure = std::move(f);
        result.changed = false;
        return result;
    };

    // The old files and their tables, every one readable, before anything is written.
    if (oldFilesIn(o.program, o.oldFolder).isEmpty())
        return refuse(failureOf(Failure::NoOldFiles, QDir::toNativeSeparators(o.oldFolder)));
    QStringList held;
    QString error;
    if (!heldData(o.program, o.targetFolder, lang, &held, &error))
        return refuse(failureOf(Failure::TargetUnusable, QString(), QString(), error));
    if (!held.isEmpty())
        return refuse(failureOf(Failure::TargetHoldsData, QString(), QString(), held.join(QStringLiteral(", "))));

    std::map<QString, std::unique_ptr<AccessFile>> files;
    std::vector<Job> jobs;
    qint64 total = 0;
    for (const OldTable& t : oldTables(o.program)) {
        Job job;
        job.t = &t;
        job.report = int(result.tables.size());
        TableReport report;
        report.oldFile = t.oldFile;
        report.table = t.table;
        report.target = t.target;
        auto& file = files[t.oldFile];
        if (!file) {
            file = std::make_unique<AccessFile>();
            // A missing file is not a refusal, since its tables are only reported missing, but any
            // other open fault refuses at once.
            if (!file->open(pathOf(o.oldFolder, t.oldFile)) && file->fault() != AccessFile::Fault::Missing)
                return refuse(failureOf(kindOf(file->fault()), t.oldFile));
        }
        if (file->fault() == AccessFile::Fault::Missing) {
            report.missing = true;
        } else {
            // A null table with fault None means the file lacks that table, which is reported
            // missing rather than refused.
            job.table = file->openTable(t.table);
            if (!job.table && file->fault() != AccessFile::Fault::None)
                return refuse(failureOf(kindOf(file->fault()), t.oldFile, t.table));
            report.missing = !job.table;
            if (job.table)
                total += job.table->rowCount();
        }
        result.tables.append(report);
        jobs.push_back(std::move(job));
    }

    // These are the distinct data files that receive rows, in first-use order; the first stands
    // for the whole data when asking about other workstations.
    QStringList targets;
    for (const Job& j : jobs)
        if (j.table && !targets.contains(j.t->target))
            targets << j.t->target;
    // On a server, no other workstation may work on the data meanwhile.
    if (!targets.isEmpty()) {
        Database data;
        QStringList others;
        if (!data.open(o.targetFolder, targets.first()) || !data.otherWorkstations(&others))
            return refuse(failureOf(Failure::TargetUnusable, QString(), QString(), data.errorText()));
        if (!others.isEmpty())
            return refuse(failureOf(Failure::WorkstationsConnected, QString(), QString(),
                                    others.join(QStringLiteral(", "))));
    }
    // Everything below writes through the stage, and nothing reaches the data until the commit
    // after the last table passes its read-back.
    DataStage stage;
    if (!stage.begin(o.targetFolder, targets))
        return refuse(failureOf(Failure::TargetUnusable, QString(), QString(), stage.errorText()));

    qint64 done = 0;
    // Each row moves done once when written and once when read back, so 1000 old rows give a total
    // of 2000.
    total *= 2; // each row read and written, then read back
    bool cancelled = false;
    // Once the callback answers false, cancelled stays set for every later tick.
    auto tick = [&](const OldTable& t) {
        if (o.progress && !o.progress(done, total, t.oldFile, t.table))
            cancelled = true;
        return !cancelled;
    };

    for (Job& job : jobs) {
        if (!job.table)
            continue;
        const OldTable& t = *job.t;
        TableReport& report = result.tables[job.report];
        Recordset* rs = stage.openTable(t.target, t.table);
        if (!rs)
            return refuse(failureOf(Failure::TargetUnusable, t.target, t.table, stage.errorText()));

        // The program's fields that the old table has, in any letter case;
        // a reference table's own key is given by the program.
        const QVector<AccessFile::Column>& columns = job.table->columns();
        // fields, from and number run in parallel: the program's field, the old column it comes
        // from, and whether it takes the Yes/No conversion.
        QStringList fields;
        QVector<int> from;
        QVector<bool> number;
        for (const QString& f : rs->fieldNames()) {
            // Reference tables skip the program's id, while keyed tables keep their key.
            if (t.key.isEmpty() && f.compare(QStringLiteral("id"), Qt::CaseInsensitive) == 0)
                continue;
            int c = -1;
            for (int i = 0; i < columns.size() && c < 0; ++i)
                if (columns[i].name.compare(f, Qt::CaseInsensitive) == 0)
                    c = i;
            if (c < 0) {
                report.missingFields << f;
                continue;
            }
            fields << f;
            from << c;
            number << rs->numberField(f);
        }
        // The key is looked up in exact case among the carried fields, and is -1 for reference
        // tables.
        const int keyAt = t.key.isEmpty() ? -1 : int(fields.indexOf(t.key));
        QVector<int> notCarried(columns.size(), 0);
        QVector<bool> carried(columns.size(), false);
        for (const int c : from)
            carried[c] = true;

        Converter convert;
        std::vector<std::pair<qint64, quint64>> written; // (key or order, digest)
        qint64 maxKey = 0;
        QVector<QVariant> row;
        bool readFailed = false;
        // This is the row source for refill. It returns false at the end, on a read fault, or once
        // cancelled, and readFailed keeps a damaged table apart from a plain end.
        auto next = [&](QVariant* out) -> bool {
            if (cancelled || readFailed)
                return false;
            if (!job.table->next(&row)) {
                readFailed = job.table->failed();
                return false;
            }
            ++report.rowsRead;
            RowDigest d;
            for (int i = 0; i < fields.size(); ++i) {
                QVariant& v = row[from[i]];
                if (i == keyAt)
                    out[i] = v;
                else
                    out[i] = number[i] ? convert.toYesNo(v, fields[i]) : convert.toText(std::move(v), fields[i]);
                const QVariant& w = out[i];
                if (w.typeId() == QMetaType::QString)
                    d.add(*static_cast<const QString*>(w.constData()), false);
                else
                    d.add(w.isNull() ? QString() : w.toString(), w.isNull());
            }
            for (int c = 0; c < columns.size(); ++c)
                if (!carried[c] && !row[c].isNull())
                    ++notCarried[c];
            // Reference rows take their position 0, 1, 2 as key, so sorting keeps them in written
            // order.
            const qint64 key = keyAt >= 0 ? out[keyAt].toLongLong() : qint64(written.size());
            maxKey = std::max(maxKey, key);
            written.emplace_back(key, d.value());
            ++done;
            // The progress callback is asked every 512th row, and its answer lets a cancel stop
            // refill at once.
            return (done % 512 != 0) || tick(t);
        };
        // The next number lies past the last the old file ever gave; the
        // program's data never give one below a key they hold.
        const qint64 nextKey = keyAt >= 0 ? job.table->lastAutoNumber() + 1 : 0;
        const bool filled = rs->refill(fields, next, nextKey);
        // Cancel and read failure are checked before filled, so they are named as such rather than
        // as a fault of the target.
        if (cancelled)
            return refuse(failureOf(Failure::Cancelled, t.oldFile, t.table));
        if (readFailed)
            return refuse(failureOf(Failure::Damaged, t.oldFile, t.table));
        if (!filled)
            return refuse(failureOf(Failure::TargetUnusable, t.target, t.table, rs->errorText()));
        // The larger value wins: an AutoNumber of 0 with keys up to 40 gives 41.
        if (keyAt >= 0)
            report.nextNumber = std::max(nextKey, maxKey + 1);

        // Read back, compared row by row with what the old file gave.
        std::sort(written.begin(), written.end());
        std::size_t at = 0;
        bool same = true;
        const int n = int(fields.size());
        const bool read = rs->forEachRow(fields, [&](const QStringView* values) {
            RowDigest d;
            for (int i = 0; i < n; ++i)
                d.add(values[i], values[i].isNull());
            // A row read back beyond the written count fails here, while fewer rows fail the size
            // check after the loop.
            same = same && at < written.size() && written[at].second == d.value();
            ++at;
            if (++done % 512 == 0)
                (void)tick(t);
        });
        if (!read)
            return refuse(failureOf(Failure::TargetUnusable, t.target, t.table, rs->errorText()));
        if (cancelled)
            return refuse(failureOf(Failure::Cancelled, t.oldFile, t.table));
        if (!same || at != written.size())
            return refuse(failureOf(Failure::ReadBackMismatch, t.target, t.table));
        report.rowsBrought = int(at);
        for (int c = 0; c < columns.size(); ++c)
            if (!carried[c])
                report.notCarried.append({columns[c].name, notCarried[c]});
        for (const auto& [what, rows] : convert.counts)
            report.converted.append({what.first, Conversion::Kind(what.second), rows});
    }
    // A last callback at total of total can still cancel, before anything is committed.
    if (o.progress && !o.progress(total, total, QString(), QString()))
        return refuse(failureOf(Failure::Cancelled, QString()));
    // result.changed is set only once this commit succeeds.
    if (!stage.commit())
        return refuse(failureOf(Failure::TargetUnusable, QString(), QString(), stage.errorText()));
    result.changed = true;
    return result;
}

} // namespace oldimport
