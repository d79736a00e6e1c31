// The import of the old program's data files at 100000 contracts (the
// shared fixture large-100000.tar.xz, unpacked into a scratch folder at the
// start), on files and on a server of the run's own, beside its raw twin in
// the same run: libmdb reading every table and SQLite's C API writing the
// rows into fresh data files in one transaction. Its memory is the largest
// resident size of the import command run on its own.
#include "import/oldimport.h"
#include "import/oldtables.h"
#include "platform/db/database.h"
#include "support/pgcluster.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <mdbtools.h>
#include <sqlite3.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <memory>
#include <vector>

// Passed to posix_spawn so the child import command gets this process's environment.
extern char** environ;

namespace
{

const QString kArchive = QStringLiteral(FZ_SHARED_FIXTURES "/old-program/large-100000.tar.xz");

// The unpacked fixture's folder holding fiscora/ (once per run); empty when
// the archive is not there or cannot be unpacked, with `why`.
QString oldData(QString* why)
{
    // These statics live for the whole process. The archive is unpacked at most once however many
    // benchmarks ask, and a failure is remembered and handed to every later caller.
    static QTemporaryDir scratch;
    static QString folder;
    static QString failure;
    static bool tried = false;
    if (!tried) {
        tried = true;
        if (!QFileInfo::exists(kArchive)) {
            failure = QStringLiteral("%1 is not there: the import's benchmark needs the shared fixture").arg(kArchive);
        } else {
            QProcess tar;
            // xJf extracts an xz-compressed archive; -C writes into the scratch folder.
            tar.start(QStringLiteral("tar"), {QStringLiteral("xJf"), kArchive, QStringLiteral("-C"), scratch.path()});
            // Waits without a timeout. A process that did not finish, or ended with a nonzero
            // code, counts as a failure with tar's error output.
            if (!tar.waitForFinished(-1) || tar.exitCode() != 0)
                failure = QStringLiteral("tar could not unpack %1: %2").arg(kArchive, QString::fromLocal8Bit(tar.readAllStandardError()));
            // Searches subfolders and takes the folder of the first base_kasi.mdb found. The
            // iterator is built even after a tar failure but is consulted only when failure is
            // empty.
            QDirIterator it(scratch.path(), {QStringLiteral("base_kasi.mdb")}, QDir::Files, QDirIterator::Subdirectories);
            if (failure.isEmpty() && it.hasNext())
                folder = QFileInfo(it.next()).dir().path();
            else if (failure.isEmpty())
                failure = QStringLiteral("%1 holds no base_kasi.mdb").arg(kArchive);
        }
    }
    *why = failure;
    // folder stays empty whenever failure is set; callers test emptiness.
    return folder;
}

// Fresh empty data files of Fiscora in `folder`.
bool makeFiles(const QString& folder, QString* error)
{
    // Each name gives <name>.sql under FZ_DATA_DIR and <name>.db in folder, e.g. maint.sql becomes
    // folder/maint.db. Stops at the first failure, with error filled by createFromSchema and
    // earlier files left in place.
    for (const char* f : {"base_kasi", "maint", "sets", "term", "dann", "list"})
        if (!Database::createFromSchema(QStringLiteral(FZ_DATA_DIR "/") + QLatin1String(f) + QStringLiteral(".sql"),
                                        folder + QLatin1Char('/') + QLatin1String(f) + QStringLiteral(".db"), error))
            return false;
    return true;
}

// True once the benchmark is marked skipped with the reason; the caller must return without
// entering the loop.
bool skipWithoutData(benchmark::State& state, QString* old)
{
    QString why;
    *old = oldData(&why);
    if (old->isEmpty()) {
        state.SkipWithError(why.toStdString().c_str());
        return true;
    }
    return false;
}

// The shared body of the file and server variants. Only importOldData is timed; preparing an empty
// target and counting rows are paused. The "rows" counter is the sum of rowsBrought over the
// tables of the latest iteration.
void import(benchmark::State& state, bool server)
{
    QString old;
    if (skipWithoutData(state, &old))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        // A new temporary folder each iteration, so every import starts on empty targets.
        QTemporaryDir target;
        QString error, database;
        // On the server a fresh database is made, and its name is kept so it can be dropped after
        // the iteration.
        const bool made = server ? PgCluster::instance().makeServerFolder(target.path(), &error, &database)
                                 : makeFiles(target.path(), &error);
        // A target that cannot be made ends the whole benchmark, not only this iteration.
        if (!made) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        state.ResumeTiming();
        oldimport::Options o;
        o.oldFolder = old;
        o.targetFolder = target.path();
        o.language = oldimport::Language::English;
        const oldimport::ImportResult r = oldimport::importOldData(o);
        state.PauseTiming();
        // When changed is false the import brought nothing; its report text, in English, becomes
        // the skip reason.
        if (!r.changed) {
            state.SkipWithError(oldimport::reportText(r, o.program, o.language).toStdString().c_str());
            return;
        }
        qint64 rows = 0;
        for (const oldimport::TableReport& t : r.tables)
            rows += t.rowsBrought;
        state.counters["rows"] = double(rows);
        // Dropped outside the timing with its result ignored, so each iteration imports into a new
        // database.
        if (server)
            (void)PgCluster::instance().dropDatabase(database, &error);
        state.ResumeTiming();
    }
}

void BM_ImportOldData(benchmark::State& state)
{
    import(state, false);
}

void BM_ImportOldData_OnServer(benchmark::State& state)
{
    import(state, true);
}

// The raw twin: every table of the old files read by libmdb (its values as
// text) and written by SQLite's C API into fresh data files, one transaction
// a file, keys as the old file has them.
void BM_ImportRawTwin(benchmark::State& state)
{
    QString old;
    if (skipWithoutData(state, &old))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir target;
        QString error;
        if (!makeFiles(target.path(), &error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        state.ResumeTiming();
        qint64 rows = 0;
        QString openFile;
        MdbHandle* mdb = nullptr;
        sqlite3* db = nullptr;
        QString openTarget;
        // Walks the tables in oldTables order and reopens an old file or target only when it
        // differs from the previous table's. Consecutive tables of one target share one
        // transaction, and a target that comes back later is opened again with a new BEGIN.
        for (const oldimport::OldTable& t : oldimport::oldTables(oldimport::Program::Fiscora)) {
            if (openFile != t.oldFile) {
                if (mdb)
                    mdb_close(mdb);
                mdb = mdb_open(QFile::encodeName(old + QLatin1Char('/') + t.oldFile).constData(), MDB_NOFLAGS);
                // The catalog is read before any table is looked up by name.
                mdb_read_catalog(mdb, MDB_TABLE);
                openFile = t.oldFile;
            }
            if (openTarget != t.target) {
                if (db) {
                    // Commits before switching targets, so each target's rows are written by one
                    // COMMIT.
                    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
                    sqlite3_close(db);
                }
                sqlite3_open(QFile::encodeName(target.path() + QLatin1Char('/') + t.target).constData(), &db);
                sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
                openTarget = t.target;
            }
            // The QByteArray temporary lives until the end of this statement, which covers the
            // call; const_cast matches the non-const parameter. A table the old file lacks is
            // skipped.
            MdbTableDef* table = mdb_read_table_by_name(mdb, const_cast<char*>(t.table.toUtf8().constData()), MDB_TABLE);
            if (!table)
                continue;
            mdb_read_columns(table);
            mdb_rewind_table(table);
            // One MDB_BIND_SIZE buffer per column, bound with a 1-based column number. Each
            // mdb_fetch_row writes the column's value as text into its buffer and the value's
            // length into lengths.
            std::vector<std::unique_ptr<char[]>> bound(table->num_cols);
            std::vector<int> lengths(table->num_cols);
            // Column names come from the old table, so the target table needs the same names:
            // columns a, b, c give "INSERT INTO T (a,b,c) VALUES (?,?,?)".
            QString sql = QStringLiteral("INSERT INTO ") + t.table + QStringLiteral(" (");
            QString marks;
            for (unsigned c = 0; c < table->num_cols; ++c) {
                auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, c));
                bound[c].reset(new char[MDB_BIND_SIZE]);
                mdb_bind_column(table, int(c) + 1, bound[c].get(), &lengths[c]);
                sql += (c ? QStringLiteral(",") : QString()) + QString::fromUtf8(col->name);
                marks += c ? QStringLiteral(",?") : QStringLiteral("?");
            }
            sql += QStringLiteral(") VALUES (") + marks + QLatin1Char(')');
            sqlite3_stmt* insert = nullptr;
            // Empties the target table inside the open transaction before copying.
            sqlite3_exec(db, ("DELETE FROM " + t.table.toStdString()).c_str(), nullptr, nullptr, nullptr);
            sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &insert, nullptr);
            while (mdb_fetch_row(table)) {
                for (unsigned c = 0; c < table->num_cols; ++c)
                    sqlite3_bind_text(insert, int(c) + 1, bound[c].get(), lengths[c], SQLITE_STATIC);
                sqlite3_step(insert);
                sqlite3_reset(insert);
                ++rows;
            }
            sqlite3_finalize(insert);
            mdb_free_tabledef(table);
        }
        // Commits and closes the last target; the loop only closes a target when a different one
        // follows.
        if (db) {
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        }
        if (mdb)
            mdb_close(mdb);
        state.counters["rows"] = double(rows);
    }
}

// The import command on its own: its largest resident size against the
// largest old file.
void BM_ImportMemory(benchmark::State& state)
{
    QString old;
    if (skipWithoutData(state, &old))
        return;
    // Size of the largest file directly in the old folder, without subfolders, measured once
    // outside the loop.
    qint64 largest = 0;
    for (const QFileInfo& f : QDir(old).entryInfoList(QDir::Files))
        largest = std::max(largest, f.size());
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir target;
        QString error;
        if (!makeFiles(target.path(), &error)) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        // The command gets a program name, the old folder and the target folder, as encoded file
        // names.
        const QByteArray tool = FZ_OLDIMPORT, oldPath = QFile::encodeName(old),
                         targetPath = QFile::encodeName(target.path());
        char* argv[] = {const_cast<char*>(tool.constData()), const_cast<char*>("fiscora"),
                        const_cast<char*>(oldPath.constData()), const_cast<char*>(targetPath.constData()), nullptr};
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        // The child's standard output goes to /dev/null; standard error stays.
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        state.ResumeTiming();
        pid_t pid = 0;
        int status = 0;
        struct rusage usage {};
        // wait4 reports the rusage of this child alone. Spawning, waiting, a normal exit and
        // status 0 must all hold; a failed spawn skips the wait.
        const bool ran = posix_spawn(&pid, argv[0], &quiet, nullptr, argv, environ) == 0 &&
                         wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        state.PauseTiming();
        posix_spawn_file_actions_destroy(&quiet);
        if (!ran) {
            state.SkipWithError("the import command failed");
            return;
        }
        // ru_maxrss is taken as kilobytes: 204800 gives 200 MB. Against a 104857600-byte largest
        // file, the ratio is 204800 × 1024 / 104857600 = 2.0.
        state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1024.0;
        state.counters["largest_old_file_MB"] = double(largest) / 1048576.0;
        state.counters["rss_per_largest_file"] = double(usage.ru_maxrss) * 1024.0 / double(largest);
        state.ResumeTiming();
    }
}

} // namespace

// Each benchmark runs a fixed number of full imports in wall-clock time. BM_ImportMemory does its
// work in a child process, which this process's CPU time would not include.
BENCHMARK(BM_ImportRawTwin)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_ImportOldData)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_ImportOldData_OnServer)->Unit(benchmark::kSecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_ImportMemory)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
