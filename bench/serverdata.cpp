/*
 * Makes the PostgreSQL forms of the benchmark data sets and the tools that time cases against
 * them. dataSetOn copies every SQLite file of a data set into a database of the run's own cluster.
 * olderLogDataSet and delayedDataSet start from such a database and then replace its change-log
 * trigger or put a delaying proxy in front of it. Each maker keeps what it built in a
 * function-local static map keyed by its arguments, so a set is made once per run and its folder
 * lives until exit; any failure ends the process through stop(). OtherWorkstation writes from a
 * separate session, RoundTrips counts a timed call's round trips, and serverAgainstFiles times
 * each iteration on both engines.
 */
#include "serverdata.h"

#include "benchdata.h"
#include "rawfile.h"

#include "platform/db/database.h"
#include "platform/db/postgres/pgconnection.h"
#include "platform/db/postgres/pgupgrade.h"
#include "serverupgrade.h"
#include "platform/db/serversettings.h"
#include "support/pgcluster.h"
#include "support/pgproxy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

namespace
{

// The run's cluster, with a firm's server's share of memory: a table read
// whole after a bulk change comes from the server's own buffers, as it would.
PgCluster& runCluster()
{
    // The memory setting comes before instance() on every call, so whichever use reaches the
    // cluster first finds it set.
    PgCluster::withServerDefaultMemory();
    return PgCluster::instance();
}

[[noreturn]] void stop(const QString& what)
{
    // [[noreturn]] lets callers put stop() in place of a return on every failure path.
    std::fprintf(stderr, "cannot make the server data set: %s\n", qPrintable(what));
    std::exit(1);
}

// scripts/server-upgrade on `database`, its statements worked out by the
// command's own code (the role's rights left out) and run in one
// transaction, as the command runs them.
void upgradeAsTheAdministrator(const QString& database)
{
    QString listed, error;
    // The catalog query's rows come back as one text, fields joined by '|' and rows by newlines,
    // and are split back below into lists of four fields for readCatalog.
    if (!runCluster().adminValue(database,
                                 QStringLiteral("SELECT string_agg(k || '|' || s || '|' || n || '|' || f, E'\\n') "
                                                "FROM (%1) c(k, s, n, f)")
                                     .arg(pgupgrade::catalogQuery()),
                                 &listed, &error))
        stop(error);
    std::vector<QStringList> rows;
    for (const QString& line : listed.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        rows.push_back(line.split(QLatin1Char('|')));
    QStringList statements, added;
    // upgradePlan works out the statements for schema base_kasi with the data folder and lists in
    // `added` what it adds.
    if (!upgradePlan(pgupgrade::readCatalog(rows), {QStringLiteral("base_kasi")}, QStringLiteral(FZ_DATA_DIR), {},
                     &statements, &added, &error))
        stop(error);
    // If the plan adds no change log, the database was not in the older form and the upgraded set
    // would not measure an upgrade, so the run stops.
    if (added.filter(QStringLiteral("change log")).isEmpty())
        stop(QStringLiteral("the older change log of %1 was not found older").arg(database));
    // The statements, joined by ';' inside BEGIN and COMMIT, run in one call, so either all of
    // them apply or none.
    if (!runCluster().adminExec(database,
                                QStringLiteral("BEGIN;") + statements.join(QLatin1Char(';')) +
                                    QStringLiteral(";COMMIT"),
                                &error))
        stop(QStringLiteral("the upgrade of the older change log: ") + error);
}

// A field's or table's name as the server keeps it, ready for SQL.
QString serverName(const QString& name)
{
    // Lower case matches the names information_schema gives back below; quotedName then makes the
    // name usable as an identifier.
    return quotedName(name.toLower());
}

// Every row of every table of `fileName` in `files` into its schema on the
// server, keys and order kept, in inserts of many rows each.
void copyFile(const QString& files, const QString& server, const QString& fileName)
{
    Database from, to;
    QString error;
    // Both sides open the same file name: from `files` the SQLite file, from `server` the folder
    // whose settings name the database.
    if (!from.open(files, fileName) || !to.open(server, fileName))
        stop(from.errorText() + to.errorText());
    // The schema is the file name without its extension, lower-cased, so base_kasi.db goes to
    // schema base_kasi.
    const QString schema = QFileInfo(fileName).completeBaseName().toLower();
    const auto tables = from.query(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"),
        &error);
    if (!error.isEmpty())
        stop(error);
    for (const auto& t : tables) {
        const QString table = t[0].toString();
        const auto serverColumns = to.query(
            QStringLiteral("SELECT column_name FROM information_schema.columns WHERE table_schema = '%1' "
                           "AND table_name = '%2'")
                .arg(schema, table.toLower()),
            &error);
        // Every table of the file must already exist in the schema with at least one column, or
        // the run stops.
        if (!error.isEmpty() || serverColumns.isEmpty())
            stop(QStringLiteral("%1 %2 %3").arg(fileName, table, error));
        bool hidden = false;
        // hidden is true when the server table has an fz_rowid column.
        for (const auto& c : serverColumns)
            hidden = hidden || c[0].toString() == QStringLiteral("fz_rowid");
        QStringList names;
        for (const auto& c : from.query(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table), &error))
            names << c[1].toString();
        QStringList targets;
        for (const QString& n : names)
            targets << serverName(n);
        // A table without an integer key keeps the file's row numbers in its hidden key.
        QString read = QStringLiteral("SELECT ");
        // rowid is read first so it lands in fz_rowid, the first target.
        if (hidden) {
            targets.prepend(QStringLiteral("fz_rowid"));
            read += QStringLiteral("rowid, ");
        }
        QStringList sourceColumns;
        for (const QString& n : names)
            sourceColumns << QLatin1Char('"') + n + QLatin1Char('"');
        read +=
            sourceColumns.join(QLatin1Char(',')) + QStringLiteral(" FROM \"%1\" ORDER BY rowid").arg(table);
        const auto rows = from.query(read, &error);
        if (!error.isEmpty())
            stop(error);
        // The schema's own first rows are in the file too.
        if (!to.exec(QStringLiteral("DELETE FROM %1.%2").arg(schema, serverName(table)), &error))
            stop(error);
        const int perRow = int(targets.size());
        // Rows per INSERT are 60000 divided by the columns, at most 500 and at least 1, which
        // keeps each statement below the 65535 bind parameters PostgreSQL accepts. With 12 columns
        // 60000 / 12 = 5000, capped to 500; with 200 columns it is 300.
        const int batch = std::max(1, std::min(500, 60000 / perRow));
        const QString marks = QLatin1Char('(') +
                              QStringList(perRow, QStringLiteral("?")).join(QLatin1Char(',')) +
                              QLatin1Char(')');
        // The last batch holds what is left: 1203 rows at 500 per batch go in as 500, 500 and 203.
        for (qsizetype at = 0; at < rows.size(); at += batch) {
            const qsizetype n = std::min<qsizetype>(batch, rows.size() - at);
            // Values follow row by row and field by field, matching the order of the ? marks.
            QVariantList values;
            for (qsizetype i = at; i < at + n; ++i)
                for (const QVariant& v : rows[i])
                    values << v;
            const QString insert = QStringLiteral("INSERT INTO %1.%2 (%3) VALUES ")
                                       .arg(schema, serverName(table), targets.join(QLatin1Char(','))) +
                                   QStringList(n, marks).join(QLatin1Char(','));
            if (!to.exec(insert, values, &error))
                stop(QStringLiteral("%1 %2: %3").arg(fileName, table, error));
        }
    }
}

} // namespace

QString dataSetOn(Engine engine, int contracts, int copy)
{
    // File sets come straight from dataSet; only server sets are cached here.
    if (engine == Engine::Files)
        return dataSet(contracts, copy);
    // The static map owns each QTemporaryDir, so the server folder stays for the whole run and is
    // removed at exit.
    static std::map<std::pair<int, int>, std::unique_ptr<QTemporaryDir>> made;
    auto& dir = made[{contracts, copy}];
    if (!dir) {
        // The file data set is made or found first; its tables are the source of the copy.
        const QString files = dataSet(contracts, copy);
        dir = std::make_unique<QTemporaryDir>();
        PgCluster& cluster = runCluster();
        QString error, database;
        if (!dir->isValid() || !cluster.makeServerFolder(dir->path(), &error, &database))
            stop(error);
        // The tests' cluster runs without waiting for its commits; a firm's
        // server waits for each, and so does every commit measured here.
        if (!cluster.adminExec(QStringLiteral("postgres"),
                               QStringLiteral("ALTER DATABASE %1 SET synchronous_commit = on").arg(database),
                               &error))
            stop(error);
        // Every .db file of the set is copied, in name order, into the schema named after it.
        for (const QString& file : QDir(files).entryList({QStringLiteral("*.db")}, QDir::Files, QDir::Name))
            copyFile(files, dir->path(), file);
        // VACUUM ANALYZE after the bulk load gives the planner statistics for the copied rows
        // before any case is timed.
        if (!cluster.adminExec(database, QStringLiteral("VACUUM ANALYZE"), &error))
            stop(error);
    }
    return dir->path();
}

QString olderLogDataSet(int contracts, bool upgraded)
{
    // A copy of its own, the change log of its contracts in the older form.
    static std::map<std::pair<int, bool>, QString> made;
    QString& folder = made[{contracts, upgraded}];
    if (folder.isEmpty()) {
        // Copies 2 and 3 give the plain and the upgraded variant databases of their own, apart
        // from copy 0, which dataSetOn's default callers get.
        folder = dataSetOn(Engine::Server, contracts, upgraded ? 3 : 2);
        ServerSettings settings;
        QString error;
        if (!settings.read(folder, &error))
            stop(error);
        const QString database = settings.value(QStringLiteral("dbname"));
        // Replaces the trigger function with one that adds a row to fz_changes for each key an
        // INSERT, DELETE or UPDATE touches, read from fz_new and fz_old, and one row with a NULL
        // key for TRUNCATE. An UPDATE logs the union of old and new keys, so a key found in both
        // is logged once.
        const QString older = QStringLiteral(
            "CREATE OR REPLACE FUNCTION base_kasi.fz_log_kasi_all() RETURNS trigger LANGUAGE plpgsql "
            "SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $fz$\n"
            "BEGIN\n"
            "  IF TG_OP = 'TRUNCATE' THEN\n"
            "    INSERT INTO base_kasi.fz_changes (tbl, key) VALUES ('kasi_all', NULL);\n"
            "  ELSIF TG_OP = 'INSERT' THEN\n"
            "    INSERT INTO base_kasi.fz_changes (tbl, key) SELECT 'kasi_all', number FROM fz_new;\n"
            "  ELSIF TG_OP = 'DELETE' THEN\n"
            "    INSERT INTO base_kasi.fz_changes (tbl, key) SELECT 'kasi_all', number FROM fz_old;\n"
            "  ELSE\n"
            "    INSERT INTO base_kasi.fz_changes (tbl, key)\n"
            "      SELECT 'kasi_all', number FROM fz_old UNION SELECT 'kasi_all', number FROM fz_new;\n"
            "  END IF;\n"
            "  RETURN NULL;\n"
            "END\n$fz$");
        if (!runCluster().adminExec(database, older, &error))
            stop(error);
        // Only the upgraded variant then runs the upgrade, which must find this older log.
        if (upgraded)
            upgradeAsTheAdministrator(database);
    }
    return folder;
}

QString delayedDataSet(int contracts, int ms)
{
    // The proxy and its folder share the map entry's lifetime, so the proxy keeps listening for
    // the whole run.
    struct Delayed {
        PgProxy proxy;
        QTemporaryDir dir;
        explicit Delayed(const QString& socket) : proxy(socket) {}
    };
    static std::map<std::pair<int, int>, std::unique_ptr<Delayed>> made;
    auto& delayed = made[{contracts, ms}];
    if (!delayed) {
        // The direct set is copy 0 of dataSetOn, so the delayed folder reaches the same database
        // and rows.
        const QString direct = dataSetOn(Engine::Server, contracts);
        delayed = std::make_unique<Delayed>(runCluster().socketFolder());
        if (!delayed->proxy.ok() || !delayed->dir.isValid())
            stop(QStringLiteral("the delaying proxy: ") + delayed->proxy.error());
        // Each round trip through the proxy takes `ms` longer.
        delayed->proxy.setDelayPerRoundTrip(ms);
        // The same folder, its settings naming the proxy.
        ServerSettings settings;
        QString error;
        if (!settings.read(direct, &error))
            stop(error);
        // Only host and port change; every other entry is kept and written back below as keyword =
        // value lines.
        settings.set(QStringLiteral("host"), delayed->proxy.host());
        settings.set(QStringLiteral("port"), QString::number(delayed->proxy.port()));
        QString text;
        for (const auto& [keyword, value] : settings.entries())
            text += keyword + QStringLiteral(" = ") + value + QLatin1Char('\n');
        // Every other file of the folder is copied as it is, and the settings file is written last
        // from `text`.
        for (const QString& name : QDir(direct).entryList(QDir::Files))
            if (name != ServerSettings::fileName() &&
                !QFile::copy(QDir(direct).filePath(name), delayed->dir.filePath(name)))
                stop(QStringLiteral("cannot copy ") + name);
        QFile file(delayed->dir.filePath(ServerSettings::fileName()));
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0)
            stop(QStringLiteral("cannot write ") + file.fileName());
    }
    return delayed->dir.path();
}

OtherWorkstation::OtherWorkstation(const QString& folder)
{
    ServerSettings settings;
    QString error;
    // A session of its own on base_kasi, opened from the folder's settings; if it cannot be
    // opened, the run ends.
    if (!settings.read(folder, &error) ||
        !(conn_ = PgConnection::openOwn(settings, QStringLiteral("base_kasi"), &error)))
        stop(error);
}

OtherWorkstation::~OtherWorkstation() = default;

bool OtherWorkstation::writePhone(int number)
{
    PgResult r;
    // Succeeds only when the statement ran and exactly one contract had that number.
    return conn_->exec(QStringLiteral("UPDATE base_kasi.kasi_all SET phone = $1 WHERE number = $2::bigint"),
                       {QStringLiteral("0999 %1").arg(nextStamp()), number}, &r) &&
           r.affected() == 1;
}

bool OtherWorkstation::writePhones(int first, int count, int padding)
{
    PgResult r;
    // Each value is the stamp, the contract's number and `padding` copies of U+0448, a letter of
    // two bytes in UTF-8. Every contract from first to first + count - 1 must exist, since exactly
    // `count` rows have to change; first 10 with count 5 updates 10 to 14.
    return conn_->exec(QStringLiteral("UPDATE base_kasi.kasi_all SET phone = $1 || number || $2 "
                                      "WHERE number BETWEEN $3::bigint AND $4::bigint"),
                       {QStringLiteral("0999 %1 ").arg(nextStamp()), QString(padding, QChar(0x448)), first,
                        first + count - 1},
                       &r) &&
           r.affected() == count;
}

bool OtherWorkstation::vacuumContracts()
{
    // Only kasi_all is vacuumed, not the whole database.
    return conn_->execScript(QStringLiteral("VACUUM base_kasi.kasi_all"));
}

// Notes the program's round-trip count on construction; the destructor adds the difference to
// `into`, so a timed call is counted even when it leaves by an exception.
RoundTrips::Counting::Counting(double& into) : into(into), before(PgSession::programRoundTrips()) {}

RoundTrips::Counting::~Counting()
{
    into += double(PgSession::programRoundTrips() - before);
}

namespace
{

// Takes a copy to sort. Empty gives 0, an odd count gives the middle value and an even count the
// mean of the two middle ones: 4, 1, 3, 2 sorts to 1, 2, 3, 4 and gives 2.5.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

void serverAgainstFiles(benchmark::State& state, const std::function<double(Engine, std::string* error)>& timed)
{
    std::vector<double> files, ratios;
    for (auto _ : state) {
        std::string error;
        const double f = timed(Engine::Files, &error);
        // The files run comes first. A negative files time skips the server run and is passed on
        // as the server's, so either failure skips the case with `error`.
        const double server = f < 0 ? f : timed(Engine::Server, &error);
        if (server < 0) {
            state.SkipWithError(error.c_str());
            return;
        }
        files.push_back(f);
        // The ratio is server time over files time within the same iteration: 30 ms against 10 ms
        // gives 3.
        ratios.push_back(server / f);
        // Manual time is in seconds, so the server's milliseconds are divided by 1000.
        state.SetIterationTime(server / 1000);
    }
    // Medians over the iterations; with no iteration both are 0.
    state.counters["files_ms"] = median(files);
    state.counters["ratio"] = median(ratios);
}

void RoundTrips::report(benchmark::State& state) const
{
    // kAvgIterations divides the total round trips by the number of iterations.
    state.counters["round_trips"] = benchmark::Counter(counted_, benchmark::Counter::kAvgIterations);
}
