/*
 * Reproduces, with SQLite's C API alone, the program's three report outputs (the Expired list, the
 * Spravka list and the report file's bytes) and reads back what either side produced so the two
 * can be compared. RawExpiredList and RawFiskBuild attach base_kasi.db to sets.db and prepare
 * their SQL in the constructor, so rebuild() and run() only execute the transaction that empties
 * and refills a table. expiredRows and spravkaRows then read that table back as quoted rows.
 * RawReportFile builds its MIK byte table, header start and query once; bytes() then makes the
 * whole file and write() puts it on disk. writeAllRecords makes the same file through the
 * program's own writer, reportFileBytes reads a file from disk, and one function fills free.db's
 * records from term.db's.
 */
#include "reporttwins.h"

#include "common/firmsettings.h"
#include "common/procedures.h"
#include "common/reportlayout.h"
#include "platform/db/database.h"
#include "platform/ui/reading.h"
#include "reports/expiringlist.h"

#include <QChar>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace
{

// A date dd.mm.yyyy as the text yyyymmdd.
QString dayText(const QString& date)
{
    // The year (characters 6 to 9), then the month (3 and 4), then the day (0 and 1), so comparing
    // two results as text orders them by day, as RawReportFile's query needs.
    return date.mid(6, 4) + date.mid(3, 2) + date.left(2);
}

// A stored date dd.mm.yyyy as the number yyyymmdd, read from its bytes
// (every date of the data sets has that form).
void ymd(sqlite3_context* context, int, sqlite3_value** argv)
{
    const unsigned char* d = sqlite3_value_text(argv[0]);
    // A NULL value or any length other than ten bytes gives SQL NULL, and NULL BETWEEN any bounds
    // is not true, so RawFiskBuild's query never selects such a row.
    if (!d || sqlite3_value_bytes(argv[0]) != 10) {
        sqlite3_result_null(context);
        return;
    }
    // Reads `digits` bytes from offset `at` as a decimal number, one digit per step; the four
    // bytes at offset 6 make the year.
    auto n = [d](int at, int digits) {
        int v = 0;
        for (int i = at; i < at + digits; ++i)
            v = v * 10 + (d[i] - '0');
        return v;
    };
    // year * 10000 + month * 100 + day keeps the yyyymmdd digit order, so comparing these integers
    // with the constructor's `from` and `to` follows day order.
    sqlite3_result_int(context, n(6, 4) * 10000 + n(3, 2) * 100 + n(0, 2));
}

QByteArray attached(const QString& folder, const char* file, const char* as)
{
    // The path is made absolute so the attach does not depend on the working directory; `as`
    // becomes the schema prefix the later SQL uses (kasi. and k.).
    const QByteArray path = QDir(folder).absoluteFilePath(QString::fromLatin1(file)).toUtf8();
    return "ATTACH DATABASE '" + path + "' AS " + as;
}

} // namespace

namespace
{

// The rows of a sets.db table in table order, each its fields quoted as SQL
// literals (so the storage class shows) and joined.
std::vector<std::string> quotedRows(const QString& folder, const char* table, const QStringList& fields)
{
    // Each call opens sets.db on its own, so the rows are whatever the last rebuild left in the
    // table.
    RawFile sets(folder, "sets.db");
    QByteArray sql = "SELECT ";
    for (qsizetype i = 0; i < fields.size(); ++i)
        sql += (i ? ", quote(" : "quote(") + fields[i].toLatin1() + ")";
    sql += " FROM " + QByteArray(table) + " ORDER BY rowid";
    sqlite3_stmt* st = sets.statement(sql.constData());
    std::vector<std::string> rows;
    while (sets.step(st)) {
        std::string row;
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            row.append(columnBytes(st, c).toStdString()).push_back('|');
        rows.push_back(std::move(row));
    }
    // Ends the statement's read of sets.db before the rows are returned.
    sqlite3_reset(st);
    return rows;
}

// The 11 columns of Spravka, used both by spravkaRows and by RawFiskBuild's INSERT and SELECT, so
// the copy and the comparison name the same fields in the same order.
const char* const kSpravkaFields =
    "Number, Data_Fisk, Model, Number_EKA, Number_FP, Ime_Obekt, Adres_Obekt, Dan_Sl, "
    "Dan_Number, Ime_Firma, Adres_Firma";

} // namespace

std::vector<std::string> expiredRows(const QString& folder)
{
    return quotedRows(folder, "Expired", expiringListFields());
}

RawExpiredList::RawExpiredList(const QString& folder, int from, int to) : sets_(folder, "sets.db")
{
    // The same names serve as the INSERT target and as the SELECT list from Kasi_all, so every
    // field must exist under that name in both tables.
    const QByteArray fields = expiringListFields().join(QStringLiteral(", ")).toLatin1();
    // End_Data, dd.mm.yyyy, rewritten in SQL as yyyymmdd text; substr counts from 1.
    const QByteArray day = "substr(End_Data, 7, 4) || substr(End_Data, 4, 2) || substr(End_Data, 1, 2)";
    // The whole rebuild is one multi-statement string, so rebuild() is a single exec. `from` and
    // `to` are quoted, which makes BETWEEN a text comparison that follows day order when both
    // sides are eight digits. Rows whose End_Data is blank or only spaces are left out before the
    // date is formed.
    sql_ = "BEGIN; DELETE FROM Expired; INSERT INTO Expired (" + fields + ") SELECT " + fields +
           " FROM kasi.Kasi_all WHERE trim(End_Data) <> '' AND " + day + " BETWEEN '" + QByteArray::number(from) +
           "' AND '" + QByteArray::number(to) + "' ORDER BY rowid; COMMIT";
    // Attaching once here keeps the attach out of the timed rebuild(); without the kasi schema
    // nothing can run, so the process exits.
    if (!sets_.exec(attached(folder, "base_kasi.db", "kasi").constData()))
        std::exit(1);
}

bool RawExpiredList::rebuild()
{
    // All of BEGIN to COMMIT runs in this one call, with nothing prepared between runs.
    return sets_.exec(sql_.constData());
}

std::vector<std::string> spravkaRows(const QString& folder)
{
    return quotedRows(folder, "Spravka", QString::fromLatin1(kSpravkaFields).split(QStringLiteral(", ")));
}

RawFiskBuild::RawFiskBuild(const QString& folder, int from, int to) : sets_(folder, "sets.db")
{
    const QByteArray fields = kSpravkaFields;
    // Unlike RawExpiredList, `from` and `to` are bare numbers compared as integers with
    // ymd(Data_Fisk); rows come latest day first, then by Number within a day.
    const QByteArray sql = "INSERT INTO Spravka (" + fields + ") SELECT " + fields +
                           " FROM k.Kasi_all WHERE ymd(Data_Fisk) BETWEEN " + QByteArray::number(from) +
                           " AND " + QByteArray::number(to) + " ORDER BY ymd(Data_Fisk) DESC, Number";
    // Both the attach and the ymd function must exist before the statement is prepared below,
    // because preparing resolves k.Kasi_all and ymd; if either fails, the process ends. ymd is
    // marked deterministic because the same text always gives the same number.
    if (!sets_.exec(attached(folder, "base_kasi.db", "k").constData()) ||
        sqlite3_create_function_v2(sets_.handle(), "ymd", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, &ymd,
                                   nullptr, nullptr, nullptr) != SQLITE_OK)
        std::exit(1);
    // Prepared once, so each run() only steps it.
    insert_ = sets_.statement(sql.constData());
}

bool RawFiskBuild::exec(const char* sql)
{
    return sets_.exec(sql);
}

int RawFiskBuild::run()
{
    // BEGIN IMMEDIATE takes the write lock at once, before the DELETE, so a lock conflict shows up
    // here rather than between the delete and the insert.
    if (!exec("BEGIN IMMEDIATE") || !exec("DELETE FROM Spravka"))
        return -1;
    // The statement is reset on both sides of its one step: before, in case an earlier use left it
    // unfinished, and after, so it holds nothing into COMMIT.
    sqlite3_reset(insert_);
    const bool inserted = sqlite3_step(insert_) == SQLITE_DONE;
    sqlite3_reset(insert_);
    // sqlite3_changes counts the rows of the INSERT, the connection's most recent data-changing
    // statement; neither a reset nor COMMIT alters it.
    const int rows = sqlite3_changes(sets_.handle());
    // A failed insert or commit rolls back, so Spravka keeps its previous rows and the caller gets
    // -1.
    if (!inserted || !exec("COMMIT")) {
        exec("ROLLBACK");
        return -1;
    }
    return rows;
}

bool copyRecordsToTedora(const QString& folder)
{
    // Opens free.db, attaches term.db, appends the records, then detaches; the && chain stops at
    // the first failing step and returns false.
    Database free;
    const QString term = QDir(folder).absoluteFilePath(QStringLiteral("term.db"));
    return free.open(folder, QStringLiteral("free.db")) &&
           free.exec(QStringLiteral("ATTACH DATABASE '%1' AS term").arg(term)) &&
           free.exec(QStringLiteral(
               "INSERT INTO tdd_spr (id1, id2, id3, id4, id5, id6, id7, id8, id9, id10, id11, data_log) "
               "SELECT id1||dan_nmb||egn||bulst, id2||name_f||town_f||adres_f||uprav, "
               "id3||obekt||town_o||adres_o||tel_o, id4||tdd_f, id5||model||cru, id6||benz, "
               "id7||nmb_sv||data_sv, id8||nmb_fu||nmb_fp, id9||name_s||town_s||adres_s||tel_s, "
               "id10||tehn, id11||data_svid||data_dog||data_prekr||' ', data_log "
               "FROM term.tdd_spr ORDER BY tdd_id")) &&
           free.exec(QStringLiteral("DETACH DATABASE term"));
}

RawReportFile::RawReportFile(TddRecordStore store, const QString& from, const QString& to)
{
    // One table lookup per UTF-16 code unit replaces a ToMikText call per character. Each entry is
    // the first byte the program's own conversion gives, so both sides convert alike. Surrogate
    // units are skipped and keep the '?' the vector starts with.
    for (int u = 0; u < 0x10000; ++u)
        if (!QChar::isSurrogate(char32_t(u)))
            mik_[std::size_t(u)] = ToMikText(QString(QChar(char16_t(u)))).at(0);
    // The header is made with a count of 0 and its last four characters dropped; bytes() appends
    // the real four-digit count and CRLF to what remains.
    headerStart_ = ToMikText(TddFileHeader(FirmSettings(), from, to, 0)).chopped(4).toStdString();

    QStringList columns;
    // With Lines, each column holds a whole line, so lineEnds_ is 1, 2, ... kReportLineCount and
    // every column ends a line.
    if (store == TddRecordStore::Lines) {
        for (int line = 1; line <= kReportLineCount; ++line)
            columns += reportLineFieldName(line);
        for (int line = 1; line <= kReportLineCount; ++line)
            lineEnds_.push_back(line);
    } else {
        // Otherwise fields come from the record layout, grouped by line number, and a change of
        // group closes the line at the column count so far. Groups 1, 1, 2, 2, 2 give columns 0 to
        // 4 and lineEnds_ 2 then 5. Fields whose group lies outside 1..kReportLineCount are left
        // out.
        int group = 1;
        for (const ReportRecordField& f : reportRecordLayout()) {
            if (f.group < 1 || f.group > kReportLineCount)
                continue;
            if (f.group != group) {
                lineEnds_.push_back(int(columns.size()));
                group = f.group;
            }
            columns += f.field;
        }
        lineEnds_.push_back(int(columns.size()));
    }
    // The log date as yyyymmdd selects the period and orders the records;
    // equal dates keep table order.
    const QString day =
        QStringLiteral("substr(data_log, 7, 4) || substr(data_log, 4, 2) || substr(data_log, 1, 2)");
    // dayText puts `from` and `to` into the same yyyymmdd text form as the SQL expression, so
    // BETWEEN compares like with like.
    sql_ = QStringLiteral("SELECT %1 FROM tdd_spr WHERE %2 BETWEEN '%3' AND '%4' ORDER BY %2, tdd_id")
               .arg(columns.join(QStringLiteral(", ")), day, dayText(from), dayText(to))
               .toStdString();
}

std::string RawReportFile::bytes(RawFile& records, std::string& error) const
{
    sqlite3_stmt* st = records.statement(sql_.c_str());
    // A placeholder of exactly the final header's length (header start, four digits, CRLF) is
    // reserved, so records can be appended in one pass and the header written over it once the
    // count is known.
    std::string out(headerStart_.size() + 4 + 2, ' ');
    int count = 0;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        ++count;
        int column = 0;
        // `column` carries on from line to line; each end is the exclusive bound of that line's
        // columns.
        for (int end : lineEnds_) {
            for (; column < end; ++column)
                appendConverted(out, sqlite3_column_text(st, column), sqlite3_column_bytes(st, column));
            out.append("\r\n", 2);
        }
    }
    sqlite3_reset(st);
    // Any stop other than SQLITE_DONE discards the partial output and reports SQLite's text for
    // the code.
    if (rc != SQLITE_DONE) {
        error = sqlite3_errstr(rc);
        return {};
    }
    // The count in four digits: a larger one keeps its first four.
    char digits[16];
    // A count of 7 gives 0007.
    std::snprintf(digits, sizeof digits, "%04d", count);
    // The replaced span and its replacement have the same length, so the records after them do not
    // move.
    out.replace(0, headerStart_.size() + 6, headerStart_ + std::string(digits, 4) + "\r\n");
    // The file ends with a line holding 99.
    out.append("99\r\n", 4);
    return out;
}

void RawReportFile::appendConverted(std::string& out, const unsigned char* s, int n) const
{
    const std::size_t at = out.size();
    out.resize(at + std::size_t(n)); // a character is never more bytes in MIK than in UTF-8
    char* o = out.data() + at;
    for (int i = 0; i < n;) {
        const unsigned b = s[i];
        // The sequence length comes from the lead byte; a stray continuation byte (0x80 to 0xBF)
        // counts as a two-byte lead. For U+0416, bytes D0 96 give length 2 and u = (0x10 << 6) |
        // 0x16 = 0x416.
        const int length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        if (i + length > n) { // a cut sequence: one "?", never a read past the text
            *o++ = '?';
            break;
        }
        unsigned u = 0xD800; // outside the basic plane: one "?"
        if (length == 1)
            u = b;
        else if (length == 2)
            u = ((b & 0x1Fu) << 6) | (s[i + 1] & 0x3Fu);
        else if (length == 3)
            u = ((b & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu);
        *o++ = mik_[u];
        i += length;
    }
    // Shrinks the buffer from the UTF-8 length to the bytes actually written.
    out.resize(std::size_t(o - out.data()));
}

// One write beside the old file, fsync, and the rename over it, as the
// program replaces FISKAL.SER.
bool RawReportFile::write(const QString& folder, const std::string& bytes)
{
    // The file is first written beside the target as name.raw. Because rename replaces the target
    // in one step, FISKAL.SER is either the old file or the whole new one.
    const QByteArray path = QFile::encodeName(tddFilePath(folder));
    const QByteArray part = path + ".raw";
    const int fd = ::open(part.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    // A short write counts as a failure; fsync makes the bytes durable before the rename.
    const bool written = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()) && ::fsync(fd) == 0;
    // close is checked too, and the rename runs only when all three steps succeeded; on a failure
    // the .raw file stays.
    return ::close(fd) == 0 && written && std::rename(part.constData(), path.constData()) == 0;
}

bool writeAllRecords(const QString& folder, const char* file, TddRecordStore store, const QString& from,
                     const QString& to, int& records, qsizetype& bytes, QString& error)
{
    // Opens the records file's tdd_spr table as the program does; a failure leaves its text in
    // `error`.
    auto set = Database::openTable(folder, QString::fromLatin1(file), QStringLiteral("tdd_spr"), &error);
    if (!set)
        return false;
    // Selection and building are the program's own. A failed selection skips the building and is
    // reported as the build's failure, with the table's error text.
    const ReadResult<QVector<int>> selected =
        reportRecordsInPeriod(*set, reading::readDate(from), reading::readDate(to));
    const ReadResult<TddFile> made =
        selected.failed() ? ReadResult<TddFile>::failure()
                          : tddFileInOrder(FirmSettings(), from, to, *set, store, selected.value());
    if (made.failed()) {
        error = set->errorText();
        return false;
    }
    // The counts come from the built file, before it is written.
    records = int(made.value().ids.size());
    bytes = made.value().bytes.size();
    return writeTddBytes(folder, made.value().bytes, &error);
}

std::optional<QByteArray> reportFileBytes(const QString& folder)
{
    QFile file(tddFilePath(folder));
    // An open or read error gives no value; an empty file gives an empty array.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}
