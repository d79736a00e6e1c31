// FISKAL.SER on the data sets (30000 report records at 32767 contracts,
// 91553 at 100000): from the click that selects the period's records to the
// closed file, in both programs; all records through the shared writer; and
// beside them the raw twins, SQLite's C API alone: one query, a table
// conversion, one write with fsync and rename, the same bytes. Run with
// QT_QPA_PLATFORM=offscreen where there is no display.
#include "benchdata.h"
#include "benchservices.h"
#include "largestdataset.h"

#include "apps/fiscora/registration/registration.h"
#include "common/procedures.h"
#include "common/reportlayout.h"
#include "generator/tedorastate.h"
#include "platform/db/database.h"
#include "platform/ui/clock.h"
#include "platform/ui/reading.h"
#include "platform/ui/windowregistry.h"
#include "register/fiscorastate.h"
#include "reports/file/reportfile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

const QString kFrom = QStringLiteral("01.01.2000");
const QString kTo = QStringLiteral("31.12.2030");

// The data set of that size, with Tedora's records (free.db, finished
// lines) made from Fiscora's, so both programs write the same records.
QString reportDataSet(int contracts)
{
    static std::set<int> withLines;
    const QString folder = dataSet(contracts);
    if (withLines.count(contracts))
        return folder;
    Database free;
    const QString term = QDir(folder).absoluteFilePath(QStringLiteral("term.db"));
    const bool made =
        free.open(folder, QStringLiteral("free.db")) &&
        free.exec(QStringLiteral("ATTACH DATABASE '%1' AS term").arg(term)) &&
        free.exec(QStringLiteral(
            "INSERT INTO tdd_spr (id1, id2, id3, id4, id5, id6, id7, id8, id9, id10, id11, data_log) "
            "SELECT id1||dan_nmb||egn||bulst, id2||name_f||town_f||adres_f||uprav, "
            "id3||obekt||town_o||adres_o||tel_o, id4||tdd_f, id5||model||cru, id6||benz, "
            "id7||nmb_sv||data_sv, id8||nmb_fu||nmb_fp, id9||name_s||town_s||adres_s||tel_s, "
            "id10||tehn, id11||data_svid||data_dog||data_prekr||' ', data_log "
            "FROM term.tdd_spr ORDER BY tdd_id")) &&
        free.exec(QStringLiteral("DETACH DATABASE term"));
    if (!made) {
        std::fprintf(stderr, "cannot fill free.db of the data set of %d contracts\n", contracts);
        std::exit(1);
    }
    withLines.insert(contracts);
    return folder;
}

qint64 fileSize(const QString& folder)
{
    return QFile(tddFilePath(folder)).size();
}

void click(QWidget* window, const char* name)
{
    window->findChild<QPushButton*>(QString::fromLatin1(name))->click();
}

void setBox(QWidget* window, const char* name, const QString& text)
{
    window->findChild<QLineEdit*>(QString::fromLatin1(name))->setText(text);
}

// The longest period from the first log date whose records still fit one
// file (kMaxTddRecords).
std::pair<QString, QString> largestFilePeriod(const QString& folder)
{
    Database term;
    term.open(folder, QStringLiteral("term.db"));
    QVector<QDate> dates;
    for (const auto& row : term.query(QStringLiteral("SELECT data_log FROM tdd_spr")))
        dates += reportLogDate(row.value(0).toString());
    std::sort(dates.begin(), dates.end());
    int last = kMaxTddRecords - 1;
    while (last >= 0 && dates[last + 1] == dates[last])
        --last;
    const QString form = QStringLiteral("dd.MM.yyyy");
    return {dates.first().toString(form), dates[last].toString(form)};
}

// Spravka in the period panel, then file_gen in the records window, for the
// largest file of the data set: from the first click to the closed file.
template <class State> void largestFile(benchmark::State& s, const char* panelName, const char* recordsName)
{
    const QString folder = reportDataSet(int(s.range(0)));
    const auto [from, to] = largestFilePeriod(folder);
    for (auto _ : s) {
        s.PauseTiming();
        SilentMessages messages;
        Clock clock;
        NoPrinter printer;
        State state(folder, messages, clock, printer);
        QWidget* panel = state.windows().openOrRaise(QString::fromLatin1(panelName));
        setBox(panel, "spr1", from);
        setBox(panel, "spr2", to);
        QFile::remove(tddFilePath(folder));
        s.ResumeTiming();

        click(panel, "Spravka");
        QWidget* records = state.windows().find(QString::fromLatin1(recordsName));
        if (!records) {
            s.SkipWithError("the records window did not open");
            return;
        }
        click(records, "file_gen");

        s.PauseTiming();
        s.counters["records"] = state.ReportRecordCount;
        s.counters["bytes"] = double(fileSize(folder));
        state.windows().destroyAll();
        QApplication::processEvents();
        s.ResumeTiming();
    }
}

// Each program's state with its windows registered.
struct TedoraProgram : tedora::TedoraState {
    TedoraProgram(const QString& folder, Messages& messages, Clock& clock, Printer&)
        : tedora::TedoraState(folder, messages, clock)
    {
        tedora::registerTedora(*this);
    }
};

struct FiscoraProgram : FiscoraState {
    FiscoraProgram(const QString& folder, Messages& messages, Clock& clock, Printer& printer)
        : FiscoraState(folder, messages, clock, printer)
    {
        registerFiscora(*this);
    }
};

void BM_TedoraLargestFile(benchmark::State& s)
{
    largestFile<TedoraProgram>(s, "maint1", "svidGen");
}

void BM_FiscoraLargestFile(benchmark::State& s)
{
    largestFile<FiscoraProgram>(s, "maint", "svidTdd");
}

// The file the program writes for every record of the period: the
// selection, the order by log date, the lines and the write. False with
// `error` on a failure.
bool writeAllRecords(const QString& folder, const char* file, TddRecordStore store, int& records,
                     qsizetype& bytes, QString& error)
{
    auto set = Database::openTable(folder, QString::fromLatin1(file), QStringLiteral("tdd_spr"), &error);
    if (!set)
        return false;
    const ReadResult<QVector<int>> selected =
        reportRecordsInPeriod(*set, reading::readDate(kFrom), reading::readDate(kTo));
    const ReadResult<QVector<int>> ordered =
        selected.failed() ? selected : orderByLogDate(*set, selected.value());
    const ReadResult<QByteArray> made =
        ordered.failed() ? ReadResult<QByteArray>::failure()
                         : tddFileBytes(FirmSettings(), kFrom, kTo, *set, store, ordered.value());
    if (made.failed()) {
        error = set->errorText();
        return false;
    }
    records = int(ordered.value().size());
    bytes = made.value().size();
    return writeTddBytes(folder, made.value(), &error);
}

// All the records through the shared writer without the windows (one file
// holds at most 9999, so the windows refuse this many).
void allRecords(benchmark::State& s, const char* file, TddRecordStore store)
{
    const QString folder = reportDataSet(int(s.range(0)));
    for (auto _ : s) {
        int records = 0;
        qsizetype bytes = 0;
        QString error;
        if (!writeAllRecords(folder, file, store, records, bytes, error)) {
            s.SkipWithError(error.toStdString().c_str());
            return;
        }
        s.counters["records"] = records;
        s.counters["bytes"] = double(bytes);
    }
}

void BM_TedoraAllRecords(benchmark::State& s)
{
    allRecords(s, "free.db", TddRecordStore::Lines);
}

void BM_FiscoraAllRecords(benchmark::State& s)
{
    allRecords(s, "term.db", TddRecordStore::Fields);
}

// The raw twin: SQLite's C API alone, the least work that gives the program's
// bytes. What does not change from one file to the next is made once,
// outside the timing: the MIK byte of every UTF-16 unit and the header's
// firm and period part.
struct RawReportFile {
    std::vector<char> mik = std::vector<char>(0x10000, '?');
    std::string headerStart;
    std::string sql;
    std::vector<int> lineEnds; // after these columns a line ends

    explicit RawReportFile(TddRecordStore store)
    {
        for (int u = 0; u < 0x10000; ++u)
            if (!QChar::isSurrogate(char32_t(u)))
                mik[std::size_t(u)] = ToMikText(QString(QChar(char16_t(u)))).at(0);
        headerStart = ToMikText(TddFileHeader(FirmSettings(), kFrom, kTo, 0)).chopped(4).toStdString();

        QStringList columns;
        if (store == TddRecordStore::Lines) {
            for (int line = 1; line <= kReportLineCount; ++line)
                columns += reportLineFieldName(line);
            for (int line = 1; line <= kReportLineCount; ++line)
                lineEnds.push_back(line);
        } else {
            int group = 1;
            for (const ReportRecordField& f : reportRecordLayout()) {
                if (f.group < 1 || f.group > kReportLineCount)
                    continue;
                if (f.group != group) {
                    lineEnds.push_back(int(columns.size()));
                    group = f.group;
                }
                columns += f.field;
            }
            lineEnds.push_back(int(columns.size()));
        }
        // The log date as yyyymmdd selects the period and orders the records;
        // equal dates keep table order.
        const QString day =
            QStringLiteral("substr(data_log, 7, 4) || substr(data_log, 4, 2) || substr(data_log, 1, 2)");
        sql = QStringLiteral(
                  "SELECT %1 FROM tdd_spr WHERE %2 BETWEEN '20000101' AND '20301231' ORDER BY %2, tdd_id")
                  .arg(columns.join(QStringLiteral(", ")), day)
                  .toStdString();
    }

    // The whole file: one pass of the query, each UTF-8 text converted
    // through the table. Empty, with `error`, on an SQLite error.
    std::string bytes(RawFile& file, std::string& error) const
    {
        sqlite3_stmt* st = file.statement(sql.c_str());
        std::string out(headerStart.size() + 4 + 2, ' ');
        int records = 0;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            ++records;
            int column = 0;
            for (int end : lineEnds) {
                for (; column < end; ++column) {
                    const auto* text = sqlite3_column_text(st, column);
                    const int n = sqlite3_column_bytes(st, column);
                    appendConverted(out, text, n);
                }
                out.append("\r\n", 2);
            }
        }
        sqlite3_reset(st);
        if (rc != SQLITE_DONE) {
            error = sqlite3_errstr(rc);
            return {};
        }
        // The count in four digits: a larger one keeps its first four.
        char count[16];
        std::snprintf(count, sizeof count, "%04d", records);
        out.replace(0, headerStart.size() + 6, headerStart + std::string(count, 4) + "\r\n");
        out.append("99\r\n", 4);
        return out;
    }

    void appendConverted(std::string& out, const unsigned char* s, int n) const
    {
        const std::size_t at = out.size();
        out.resize(at + std::size_t(n)); // a character is never more bytes in MIK than in UTF-8
        char* o = out.data() + at;
        for (int i = 0; i < n;) {
            const unsigned b = s[i];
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
            *o++ = mik[u];
            i += length;
        }
        out.resize(std::size_t(o - out.data()));
    }
};

// One write beside the old file, fsync, and the rename over it, as the
// program replaces FISKAL.SER.
bool rawWrite(const QString& folder, const std::string& bytes)
{
    const QByteArray path = QFile::encodeName(tddFilePath(folder));
    const QByteArray part = path + ".raw";
    const int fd = ::open(part.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()) && ::fsync(fd) == 0;
    return ::close(fd) == 0 && written && std::rename(part.constData(), path.constData()) == 0;
}

QByteArray fileBytes(const QString& folder)
{
    QFile file(tddFilePath(folder));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void rawFile(benchmark::State& s, const char* file, TddRecordStore store)
{
    const QString folder = reportDataSet(int(s.range(0)));
    const RawReportFile raw(store);
    RawFile db(folder, file);
    // Once: the raw bytes are the program's file, byte for byte.
    int records = 0;
    qsizetype size = 0;
    QString programError;
    std::string error;
    const bool programWrote = writeAllRecords(folder, file, store, records, size, programError);
    const QByteArray program = fileBytes(folder);
    const std::string first = raw.bytes(db, error);
    if (!programWrote || !error.empty() || program != QByteArray::fromStdString(first)) {
        s.SkipWithError(!programWrote    ? programError.toStdString().c_str()
                        : !error.empty() ? error.c_str()
                                         : "the raw bytes differ from the program's file");
        return;
    }
    for (auto _ : s) {
        const std::string bytes = raw.bytes(db, error);
        if (bytes.empty() || !rawWrite(folder, bytes)) {
            s.SkipWithError(error.empty() ? "the raw write failed" : error.c_str());
            break;
        }
        s.counters["bytes"] = double(bytes.size());
    }
    s.counters["records"] = records;
}

void BM_RawTedoraAllRecords(benchmark::State& s)
{
    rawFile(s, "free.db", TddRecordStore::Lines);
}

void BM_RawFiscoraAllRecords(benchmark::State& s)
{
    rawFile(s, "term.db", TddRecordStore::Fields);
}

} // namespace

#define AT_BOTH_SIZES(b) BENCHMARK(b)->Arg(LargestContractCount)->Arg(GrownContractCount)

AT_BOTH_SIZES(BM_RawTedoraAllRecords)->Unit(benchmark::kMillisecond)->Iterations(3);
AT_BOTH_SIZES(BM_TedoraAllRecords)->Unit(benchmark::kMillisecond)->Iterations(3);
AT_BOTH_SIZES(BM_RawFiscoraAllRecords)->Unit(benchmark::kMillisecond)->Iterations(3);
AT_BOTH_SIZES(BM_FiscoraAllRecords)->Unit(benchmark::kMillisecond)->Iterations(3);
AT_BOTH_SIZES(BM_TedoraLargestFile)->Unit(benchmark::kMillisecond)->Iterations(3);
AT_BOTH_SIZES(BM_FiscoraLargestFile)->Unit(benchmark::kMillisecond)->Iterations(3);
