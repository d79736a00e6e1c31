// What scripts/server-create and scripts/server-move need done in C++:
//
//   fz_pgtool schema PROGRAM DATADIR ROLE
//       prints the statements that make the program's schemas from
//       DATADIR/<file>.sql (the translation the programs themselves use),
//       and the grants that let ROLE read and write their rows, nothing more;
//   fz_pgtool catalog
//       prints the statement that lists a database's tables and fields;
//   fz_pgtool upgrade PROGRAM DATADIR ROLE CATALOG ADDED
//       prints the statements that add what the program's database lacks
//       of its schemas (serverupgrade.h);
//   fz_pgtool verifier ROLE
//       reads a password from standard input and prints the SCRAM secret
//       the server keeps for it, so the password itself never reaches the
//       server or its log;
//   fz_pgtool move PROGRAM FOLDER DATADIR KEYWORD=VALUE...
//       moves FOLDER's data files into the empty database the keywords name,
//       in one transaction, checks every row against its file, then writes
//       FOLDER/server.conf;
//   fz_pgtool backup PROGRAM FOLDER DATADIR TARGET TAG
//       copies the data of the server FOLDER/server.conf names, as one
//       moment of it, into data files in the folder TARGET (which is there
//       and empty), each as ".NAME.db.partial-TAG" until it is whole;
//   fz_pgtool restore PROGRAM FOLDER DATADIR COPIES BEFORE TAG
//       puts the checked data files of COPIES back on that server in one
//       transaction, once no workstation is connected, after copying the
//       data it replaces into the folder BEFORE (there and empty).
//
// Every session of move and restore holds the workstations' lock alone
// for its whole work, so no workstation starts meanwhile.
// The scripts check what the user gave first; this tool checks it again.
#include "platform/db/database.h"
#include "platform/db/postgres/pgconnection.h"
#include "platform/db/postgres/pgschema.h"
#include "platform/db/postgres/pgupgrade.h"
#include "platform/db/serversettings.h"
#include "platform/db/tableinfo.h"
#include "serverupgrade.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include <unistd.h>

namespace
{

void complain(const QString& text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

void say(const QString& text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

// A command as the user types it: scripts/restore in a built checkout,
// fiscora-restore installed (the commands set FZ_COMMAND_PREFIX).
QString command(const char* name)
{
    return qEnvironmentVariable("FZ_COMMAND_PREFIX", QStringLiteral("scripts/")) + QLatin1String(name);
}

QStringList filesOf(const QString& program)
{
    if (program == QLatin1String("fiscora"))
        return {QStringLiteral("base_kasi"), QStringLiteral("maint"), QStringLiteral("term"),
                QStringLiteral("sets"),      QStringLiteral("dann"),  QStringLiteral("list")};
    if (program == QLatin1String("tedora"))
        return {QStringLiteral("free"), QStringLiteral("sets"), QStringLiteral("dann"), QStringLiteral("list")};
    return {};
}

int schema(const QString& program, const QString& dataDir, const QString& role)
{
    const QString r = quotedName(role);
    QStringList out;
    for (const QString& file : filesOf(program)) {
        QFile f(QDir(dataDir).filePath(file + QStringLiteral(".sql")));
        if (!f.open(QIODevice::ReadOnly)) {
            complain(QStringLiteral("The schema %1 cannot be read: %2").arg(f.fileName(), f.errorString()));
            return 1;
        }
        const QByteArray script = f.readAll();
        if (f.error() != QFileDevice::NoError) {
            complain(QStringLiteral("The schema %1 cannot be read: %2").arg(f.fileName(), f.errorString()));
            return 1;
        }
        QStringList statements;
        QString error;
        if (!pgschema::translate(file, script, &statements, &error)) {
            complain(QStringLiteral("%1: %2").arg(f.fileName(), error));
            return 1;
        }
        out << statements;
        const QString s = quotedName(file);
        // Rows only: no CREATE on the schema, the key counters only read
        // and moved on by the key triggers that run as the role, and the
        // change log only read (its triggers run as the owner).
        out << QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(s, r)
            << QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %1 TO %2").arg(s, r)
            << QStringLiteral("REVOKE INSERT, DELETE ON %1.fz_keys FROM %2").arg(s, r)
            << QStringLiteral("REVOKE INSERT, UPDATE, DELETE ON %1.fz_changes, %1.fz_pruned FROM %2").arg(s, r);
        // The scratch lists are emptied at once, leaving no dead rows behind.
        if (const QString grant = pgschema::truncateGrant(file, role); !grant.isEmpty())
            out << grant;
    }
    for (const QString& statement : std::as_const(out))
        std::printf("%s;\n", statement.toUtf8().constData());
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

int verifier(const QString& role)
{
    std::string password;
    std::getline(std::cin, password);
    if (password.empty()) {
        complain(QStringLiteral("No password was given."));
        return 1;
    }
    // libpq wants a connection object only for its error text; this one is
    // never connected to anything.
    PGconn* conn = PQconnectStart("host=/nonexistent port=1");
    char* secret = conn ? PQencryptPasswordConn(conn, password.c_str(), role.toUtf8().constData(), "scram-sha-256")
                        : nullptr;
    std::fill(password.begin(), password.end(), '\0');
    if (!secret) {
        complain(QStringLiteral("The password could not be made into a secret: %1")
                     .arg(conn ? QString::fromUtf8(PQerrorMessage(conn)) : QStringLiteral("out of memory")));
        PQfinish(conn);
        return 1;
    }
    std::printf("%s\n", secret);
    PQfreemem(secret);
    PQfinish(conn);
    return 0;
}

// A data file, open read-write (so a journal a stopped program left is
// rolled back, as the programs do), held in one read transaction: what is
// moved and checked is one state of it, and no program stores into it until
// the move has ended.
class DataFile
{
public:
    ~DataFile()
    {
        sqlite3_finalize(writer_);
        sqlite3_close(db_);
    }

    bool open(const QString& path, QString* error)
    {
        path_ = path;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
            sqlite3_busy_timeout(db_, 5000) != SQLITE_OK ||
            sqlite3_exec(db_, "BEGIN; SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
            *error = QStringLiteral("%1 cannot be read: %2").arg(path, QString::fromUtf8(sqlite3_errmsg(db_)));
            return false;
        }
        return true;
    }

    // Runs `sql` and hands each row to `row`; false with `error` naming the file.
    template <typename Row>
    bool each(const QString& sql, Row row, QString* error)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
            *error = QStringLiteral("%1 cannot be read: %2").arg(path_, QString::fromUtf8(sqlite3_errmsg(db_)));
            return false;
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            if (!row(st)) {
                sqlite3_finalize(st);
                return false;
            }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) {
            *error = QStringLiteral("%1 cannot be read: %2").arg(path_, QString::fromUtf8(sqlite3_errmsg(db_)));
            return false;
        }
        return true;
    }

    // Runs one statement that changes the file with `values` bound; the
    // last statement stays prepared for the next row.
    bool write(const QString& sql, const QVariantList& values, QString* error)
    {
        if (sql != writing_) {
            sqlite3_finalize(writer_);
            writer_ = nullptr;
            writing_.clear();
            if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &writer_, nullptr) != SQLITE_OK)
                return writeFailed(error);
            writing_ = sql;
        }
        sqlite3_reset(writer_);
        sqlite3_clear_bindings(writer_);
        for (int i = 0; i < int(values.size()); ++i) {
            const QVariant& v = values[i];
            if (v.isNull())
                continue;
            if (v.typeId() == QMetaType::LongLong) {
                sqlite3_bind_int64(writer_, i + 1, v.toLongLong());
            } else {
                const QByteArray text = v.toString().toUtf8();
                sqlite3_bind_text(writer_, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            }
        }
        return sqlite3_step(writer_) == SQLITE_DONE || writeFailed(error);
    }

    // Ends the transaction open() began, storing what write() did.
    bool commit(QString* error)
    {
        sqlite3_finalize(writer_);
        writer_ = nullptr;
        writing_.clear();
        return sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK || writeFailed(error);
    }

    const QString& path() const { return path_; }

private:
    bool writeFailed(QString* error)
    {
        *error = QStringLiteral("%1 cannot be written: %2").arg(path_, QString::fromUtf8(sqlite3_errmsg(db_)));
        return false;
    }

    QString path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* writer_ = nullptr;
    QString writing_;
};

struct Column {
    QString name;     // as the file spells it
    QString server;   // the server's name, quoted
    bool text = true; // else a whole number
};

struct Table {
    QString name;        // as the file spells it
    QString qualified;   // on the server
    QString key;         // the server's key, quoted
    bool hiddenKey = false;
    QList<Column> columns;
    qint64 sequence = -1; // the file's AUTOINCREMENT counter, when it has one
    QStringList shipped;  // the rows a new schema gives it (a settings row)
};

QString quotedSqlite(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// A value as the file holds it, as the server is to hold it.
QVariant fileValue(sqlite3_stmt* st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(st, i)));
    default:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                          sqlite3_column_bytes(st, i)));
    }
}

// The rows of a program's data between its files and its server: a move
// into an empty database, a backup of the server into files, a restore of
// files onto the server.
class Transfer
{
public:
    Transfer(const QString& program, const QString& folder, const QString& dataDir)
        : program_(program), folder_(folder), dataDir_(dataDir)
    {
    }

    int run(const QStringList& keywords);
    int runBackup(const QString& target, const QString& tag);
    int runRestore(const QString& copies, const QString& before, const QString& tag);

private:
    bool readSettings(const QStringList& keywords);
    bool readFolderSettings();
    bool openBoth(const QString& folder, std::map<QString, std::unique_ptr<DataFile>>* files);
    bool describe(const QString& file, DataFile& data, std::vector<Table>& tables);
    bool serverEmpty();
    bool hold(bool alone);
    bool holdScratchLists(QString* locking);
    QString holders(bool alone);
    bool replaceShipped(const Table& t);
    bool copy(DataFile& data, const Table& t);
    bool same(PgConnection& conn, DataFile& data, const Table& t);
    bool sameAll(PgConnection& conn, std::map<QString, std::unique_ptr<DataFile>>& files, qint64* rows = nullptr);
    bool writeCopy(const QString& file, const QString& folder, const QString& tag);
    bool fillCopy(DataFile& data, const Table& t);
    bool writeSettings();
    // Why the last statement failed: the session's state in Bulgarian, or
    // the server's own words, which name the table.
    QString serverError() const
    {
        const QString text = conn_->lost() ? conn_->readFailureText() : QString();
        return text.isEmpty() ? conn_->detail() : text;
    }
    int refuse(const QString& why)
    {
        complain(why + nothingDone_);
        return 1;
    }
    int tableCount() const
    {
        int n = 0;
        for (const auto& [f, t] : tables_)
            n += int(t.size());
        return n;
    }

    QString program_, folder_, dataDir_;
    QString nothingDone_ = QStringLiteral(" Nothing was moved.");
    bool replacing_ = false; // a restore: the server's rows and counters give way
    QByteArray settingsText_; // server.conf as it is to be written
    ServerSettings settings_;
    std::shared_ptr<PgConnection> conn_;
    std::map<QString, std::vector<Table>> tables_; // by file
    QString error_;
};

bool Transfer::readSettings(const QStringList& keywords)
{
    // The keywords go through the same reading as the file they become, so
    // the move refuses what the program would refuse.
    QString text;
    for (const QString& k : keywords) {
        const qsizetype eq = k.indexOf(QLatin1Char('='));
        if (eq <= 0 || k.contains(QLatin1Char('\n')) || k.contains(QLatin1Char('\r'))) {
            error_ = QStringLiteral("\"%1\" is not one setting KEYWORD=VALUE.").arg(k);
            return false;
        }
        text += k.left(eq).trimmed() + QStringLiteral(" = ") + k.mid(eq + 1).trimmed() + QLatin1Char('\n');
    }
    settingsText_ = text.toUtf8();
    QTemporaryDir scratch;
    QFile file(scratch.filePath(ServerSettings::fileName()));
    if (!scratch.isValid() || !file.open(QIODevice::WriteOnly) || file.write(settingsText_) != settingsText_.size() ||
        !file.flush()) {
        error_ = QStringLiteral("The settings cannot be checked: no room in the temporary folder.");
        return false;
    }
    file.close();
    if (!settings_.read(scratch.path(), &error_)) {
        // The text names the scratch file: the user gave arguments.
        error_.replace(file.fileName(), QStringLiteral("(the settings given)"));
        return false;
    }
    return true;
}

// The file's tables beside the server's: the same tables and fields, each
// field of a kind the server's field takes.
bool Transfer::describe(const QString& file, DataFile& data, std::vector<Table>& tables)
{
    PgResult r;
    // The server's fields of the schema, in declared order, with each table's key.
    if (!conn_->exec(QStringLiteral(
                         "SELECT c.relname, a.attname, format_type(a.atttypid, a.atttypmod), "
                         "coalesce(i.indisprimary, false) "
                         "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                         "JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
                         "LEFT JOIN pg_index i ON i.indrelid = c.oid AND i.indisprimary AND i.indkey[0] = a.attnum "
                         "WHERE n.nspname = $1 AND c.relkind = 'r' AND c.relname NOT LIKE 'fz\\_%' "
                         "ORDER BY c.relname, a.attnum"),
                     {file}, &r)) {
        error_ = conn_->readFailureText();
        return false;
    }
    std::map<QString, Table> server;
    for (int i = 0; i < r.rows(); ++i) {
        Table& t = server[r.text(i, 0)];
        t.qualified = quotedName(file) + QLatin1Char('.') + quotedName(r.text(i, 0));
        Column c;
        c.server = quotedName(r.text(i, 1));
        c.name = r.text(i, 1);
        c.text = r.text(i, 2) == QLatin1String("text");
        if (r.text(i, 3) == QLatin1String("t")) {
            t.key = c.server;
            if (c.name == pgschema::hiddenKey()) {
                t.hiddenKey = true;
                continue;
            }
        }
        t.columns << c;
    }
    if (server.empty()) {
        error_ = QStringLiteral("The database has no schema %1 on the server %2: make it with %3.")
                     .arg(file, settings_.serverName(), command("server-create"));
        return false;
    }
    QStringList names;
    bool sequences = false;
    if (!data.each(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"),
                   [&](sqlite3_stmt* st) {
                       const QString n = fileValue(st, 0).toString();
                       if (n == QLatin1String("sqlite_sequence"))
                           sequences = true;
                       else if (!n.startsWith(QLatin1String("sqlite_")))
                           names << n;
                       return true;
                   },
                   &error_))
        return false;
    for (const QString& name : std::as_const(names)) {
        auto it = server.find(name.toLower());
        if (it == server.end()) {
            error_ = QStringLiteral("%1 holds the table %2, which the server's schema %3 does not have.")
                         .arg(data.path(), name, file);
            return false;
        }
        Table t = it->second;
        server.erase(it);
        t.name = name;
        QStringList fileColumns;
        if (!data.each(QStringLiteral("PRAGMA table_info(%1)").arg(quotedSqlite(name)),
                       [&](sqlite3_stmt* st) {
                           fileColumns << fileValue(st, 1).toString();
                           return true;
                       },
                       &error_))
            return false;
        // Fields by name: a field an update added stands last in a file or
        // on the server, wherever the schema puts it.
        QStringList lacking, extra;
        for (Column& c : t.columns) {
            const QString server = c.name;
            for (const QString& f : std::as_const(fileColumns))
                if (f.toLower() == server)
                    c.name = f;
            if (c.name == server && !fileColumns.contains(server))
                lacking << server;
        }
        for (const QString& f : std::as_const(fileColumns))
            if (std::none_of(t.columns.begin(), t.columns.end(),
                             [&](const Column& c) { return c.name == f; }))
                extra << f;
        if (!extra.isEmpty()) {
            error_ = QStringLiteral(
                         "The table %1 of %2 has the fields %3, which the server's table has not: it is "
                         "not the program's.")
                         .arg(name, data.path(), extra.join(QStringLiteral(", ")));
            return false;
        }
        if (!lacking.isEmpty()) {
            error_ = QStringLiteral(
                         "The table %1 of %2 lacks the fields %3 of the server's: start the program once on "
                         "the folder, so that it adds them to its files, then move them.")
                         .arg(name, data.path(), lacking.join(QStringLiteral(", ")));
            return false;
        }
        tables.push_back(t);
    }
    // The rows a new schema holds: a database made by scripts/server-create
    // has them, and the file's own rows take their place.
    QFile script(QDir(dataDir_).filePath(file + QStringLiteral(".sql")));
    QStringList statements;
    if (!script.open(QIODevice::ReadOnly) || !pgschema::translate(file, script.readAll(), &statements, &error_)) {
        if (error_.isEmpty())
            error_ = QStringLiteral("The schema %1 cannot be read: %2").arg(script.fileName(), script.errorString());
        return false;
    }
    for (Table& t : tables)
        t.shipped = statements.filter(QStringLiteral("INSERT INTO %1 ").arg(t.qualified));
    if (!server.empty()) {
        error_ = QStringLiteral("%1 lacks the table %2: start the program once on the folder, so that it brings its "
                                "files up to date, then move them.")
                     .arg(data.path(), server.begin()->first);
        return false;
    }
    if (sequences &&
        !data.each(QStringLiteral("SELECT name, seq FROM sqlite_sequence"),
                   [&](sqlite3_stmt* st) {
                       const QString n = fileValue(st, 0).toString();
                       for (Table& t : tables)
                           if (t.name.compare(n, Qt::CaseInsensitive) == 0)
                               t.sequence = sqlite3_column_int64(st, 1);
                       return true;
                   },
                   &error_))
        return false;
    return true;
}

bool Transfer::serverEmpty()
{
    for (const auto& [file, tables] : tables_)
        for (const Table& t : tables) {
            PgResult r;
            if (!conn_->exec(QStringLiteral("SELECT count(*) > $1 FROM %1").arg(t.qualified), {int(t.shipped.size())}, &r)) {
                error_ = conn_->readFailureText();
                if (error_.isEmpty())
                    error_ = conn_->detail();
                return false;
            }
            if (r.text(0, 0) == QLatin1String("t")) {
                error_ = QStringLiteral("The database %1 on the server %2 is not empty (the table %3.%4 has rows): "
                                        "a move goes only into an empty database, so that nothing there is "
                                        "written over.")
                             .arg(settings_.value(QStringLiteral("dbname")), settings_.serverName(), file, t.name);
                return false;
            }
        }
    return true;
}

// Who holds the workstations' lock beside this session, as the server sees
// them: workstations by their computers, and a restore, move or backup by
// what it is, its start and its process, which its session's name gives
// ("restore 1234@computer"). `alone`: a hold of its own is wanted, so
// workstations count; else only a restore or a move does.
QString Transfer::holders(bool alone)
{
    PgResult r;
    const QString key = QString::number(PgConnection::workstationsLockKey);
    if (!conn_->exec(QStringLiteral(
                         "SELECT coalesce(nullif(a.application_name, ''), a.usename::text, 'a program'), "
                         "coalesce(' ' || host(a.client_addr), ''), count(*), l.mode = 'ExclusiveLock', "
                         "min(extract(epoch FROM a.backend_start))::bigint "
                         "FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
                         "WHERE l.locktype = 'advisory' AND l.granted AND l.pid <> pg_backend_pid() "
                         "AND l.database = (SELECT oid FROM pg_database WHERE datname = current_database()) "
                         "AND l.classid = %1 AND l.objid = 0 AND l.objsubid = 2 "
                         "GROUP BY 1, 2, 4 ORDER BY 1, 2")
                         .arg(key),
                     {}, &r)) {
        error_ = conn_->readFailureText();
        if (error_.isEmpty())
            error_ = conn_->detail();
        return error_;
    }
    const QString database = settings_.value(QStringLiteral("dbname")).isEmpty()
                                 ? settings_.serverName()
                                 : settings_.value(QStringLiteral("dbname"));
    static const QRegularExpression tool(QStringLiteral("^(restore|server-move|backup) ([0-9]+)@(.*)$"));
    QStringList who;
    for (int i = 0; i < r.rows(); ++i) {
        const QRegularExpressionMatch m = tool.match(r.text(i, 0));
        if (m.hasMatch()) {
            if (!alone && r.text(i, 3) != QLatin1String("t"))
                continue;
            const QString what =
                m.captured(1) == QLatin1String("server-move") ? QStringLiteral("move") : m.captured(1);
            return QStringLiteral(
                       "The database %1 on the server %2: a %3 started at %4 (process %5) is still under "
                       "way on the computer %6%7. Run this again once it has ended.")
                .arg(database, settings_.serverName(), what,
                     QDateTime::fromSecsSinceEpoch(r.number(i, 4))
                         .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                     m.captured(2), m.captured(3), r.text(i, 1));
        }
        if (alone)
            who << r.text(i, 0) + r.text(i, 1) +
                       (r.number(i, 2) > 1 ? QStringLiteral(" (%1 sessions)").arg(r.number(i, 2))
                                           : QString());
    }
    if (!who.isEmpty())
        return QStringLiteral(
                   "The database %1 on the server %2 is in use by: %3. Close the program on each of "
                   "these computers first, then run this again.")
            .arg(database, settings_.serverName(), who.join(QStringLiteral(", ")));
    return QStringLiteral("Another restore or move of the database %1 on the server %2 is under way, or a "
                          "workstation was just closing. Run this again once it has ended.")
        .arg(database, settings_.serverName());
}

// Takes the workstations' lock for the rest of the session: `alone` (a
// restore or a move), so that no workstation starts meanwhile, or beside
// the workstations (a backup), so that no restore or move changes the
// data under it; else false with error_ naming who holds it.
bool Transfer::hold(bool alone)
{
    PgResult held;
    if (!conn_->exec(QStringLiteral("SELECT %1(%2, 0)")
                         .arg(alone ? QStringLiteral("pg_try_advisory_lock")
                                    : QStringLiteral("pg_try_advisory_lock_shared"))
                         .arg(PgConnection::workstationsLockKey),
                     {}, &held)) {
        error_ = conn_->readFailureText();
        if (error_.isEmpty())
            error_ = conn_->detail();
        return false;
    }
    if (held.text(0, 0) == QLatin1String("t"))
        return true;
    error_ = holders(alone);
    return false;
}

// A scratch list that a workstation empties at once (TRUNCATE) would read
// as empty in a moment taken before: the lists there are held (ACCESS SHARE)
// from the start of the moment, before it is taken, and a workstation that
// lists meanwhile empties its list row by row. `locking` gets the statement,
// empty when the database has none of them.
bool Transfer::holdScratchLists(QString* locking)
{
    QStringList pairs;
    for (const auto& [schema, table] : pgschema::wholeRebuiltTables())
        if (filesOf(program_).contains(schema))
            pairs << QStringLiteral("('%1','%2')").arg(schema, table);
    PgResult there;
    if (pairs.isEmpty() ||
        !conn_->exec(QStringLiteral("SELECT coalesce(string_agg(format('%I.%I', n.nspname, c.relname), ', '), '') "
                                    "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                    "WHERE (n.nspname, c.relname) IN (%1)")
                         .arg(pairs.join(QLatin1Char(','))),
                     {}, &there))
        return pairs.isEmpty();
    const QString tables = there.text(0, 0);
    *locking = tables.isEmpty() ? QString() : QStringLiteral("LOCK TABLE %1 IN ACCESS SHARE MODE").arg(tables);
    return true;
}

// A table that a new schema gives rows takes the file's rows in their
// place, but only while it holds just those rows as they were made: rows
// that were changed on the server are not written over.
bool Transfer::replaceShipped(const Table& t)
{
    QStringList fields; // all but the key, which the new rows take anew
    for (const Column& c : t.columns)
        if (c.server != t.key)
            fields << c.server;
    const QString read = QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(fields.join(QLatin1Char(',')), t.qualified, t.key);
    const QString empty = QStringLiteral("DELETE FROM %1").arg(t.qualified);
    PgResult there, fresh;
    bool ok = conn_->exec(read, {}, &there) && conn_->exec(empty, {});
    for (const QString& statement : t.shipped)
        ok = ok && conn_->exec(statement, {});
    ok = ok && conn_->exec(read, {}, &fresh) && conn_->exec(empty, {});
    if (!ok) {
        error_ = QStringLiteral("The table %1 cannot be emptied on the server: %2").arg(t.name, conn_->detail());
        return false;
    }
    if (there.allRows() != fresh.allRows()) {
        error_ = QStringLiteral("The database %1 on the server %2 is not empty (the table %3 holds rows of its "
                                "own): a move goes only into an empty database, so that nothing there is "
                                "written over.")
                     .arg(settings_.value(QStringLiteral("dbname")), settings_.serverName(), t.qualified);
        return false;
    }
    return true;
}

// A table's fields on the server and in the file, ready for SQL, the
// hidden key first as the file's rowid.
void fieldsOf(const Table& t, QStringList* server, QStringList* file)
{
    if (t.hiddenKey) {
        *server << t.key;
        *file << QStringLiteral("rowid");
    }
    for (const Column& c : t.columns) {
        *server << c.server;
        *file << quotedSqlite(c.name);
    }
}

// The rows of a table, in the file's order, many to a statement.
bool Transfer::copy(DataFile& data, const Table& t)
{
    QStringList fields, select;
    fieldsOf(t, &fields, &select);
    if (!replacing_ && !t.shipped.isEmpty() && !replaceShipped(t))
        return false;
    const int width = int(fields.size());
    const int batch = qMax(1, 2000 / width);
    QVariantList values;
    int rows = 0;
    qint64 done = 0;
    const auto flush = [&] {
        if (rows == 0)
            return true;
        QStringList tuples;
        int n = 0;
        for (int i = 0; i < rows; ++i) {
            QStringList one;
            for (int c = 0; c < width; ++c)
                one << QStringLiteral("$%1").arg(++n);
            tuples << QLatin1Char('(') + one.join(QLatin1Char(',')) + QLatin1Char(')');
        }
        const bool ok = conn_->exec(QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                                        .arg(t.qualified, fields.join(QLatin1Char(',')), tuples.join(QLatin1Char(','))),
                                    values);
        if (!ok) {
            error_ = QStringLiteral("The rows %1-%2 of the table %3 of %4 cannot be stored on the server: %5")
                         .arg(done + 1)
                         .arg(done + rows)
                         .arg(t.name, data.path(), conn_->detail());
            return false;
        }
        done += rows;
        rows = 0;
        values.clear();
        return true;
    };
    qint64 row = 0;
    const bool ok = data.each(
        QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(select.join(QLatin1Char(',')), quotedSqlite(t.name)),
        [&](sqlite3_stmt* st) {
            ++row;
            for (int c = 0; c < width; ++c) {
                const int type = sqlite3_column_type(st, c);
                const bool text = t.hiddenKey ? (c > 0 && t.columns[c - 1].text) : t.columns[c].text;
                // A value the server's field cannot hold unchanged is refused,
                // not turned into another.
                if (type == SQLITE_FLOAT || type == SQLITE_BLOB || (type == SQLITE_TEXT && !text)) {
                    error_ = QStringLiteral("Row %1 of the table %2 of %3 holds in the field %4 a value that is not "
                                            "%5: \"%6\". Correct it in the program, then move the files.")
                                 .arg(row)
                                 .arg(t.name, data.path(), t.hiddenKey && c == 0 ? QStringLiteral("rowid") : select[c],
                                      text ? QStringLiteral("a text") : QStringLiteral("a whole number"),
                                      fileValue(st, c).toString());
                    return false;
                }
                values << fileValue(st, c);
            }
            return ++rows < batch || flush();
        },
        &error_);
    if (!ok || !flush())
        return false;
    if (t.sequence >= 0 || replacing_) {
        // A number the file once gave is never given again on the server; a
        // restore gives the counter back as the copy had it, as a file's.
        if (!conn_->exec(QString::fromLatin1(replacing_ ? "UPDATE %1.fz_keys SET last = $1 WHERE tbl = $2"
                                                       : "UPDATE %1.fz_keys SET last = greatest(last, $1) WHERE tbl = $2")
                             .arg(t.qualified.left(t.qualified.indexOf(QLatin1Char('.')))),
                         {qlonglong(qMax<qint64>(t.sequence, 0)), t.name.toLower()})) {
            error_ = QStringLiteral("The key counter of the table %1 cannot be stored on the server: %2")
                         .arg(t.name, conn_->detail());
            return false;
        }
    }
    return true;
}

// Every row of the table on the server equals its row in the file: every
// value, a text byte for byte, no value apart from an empty text.
bool Transfer::same(PgConnection& conn, DataFile& data, const Table& t)
{
    QStringList fields, select;
    for (const Column& c : t.columns) {
        fields << c.server;
        select << quotedSqlite(c.name);
    }
    PgResult r;
    if (!conn.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(fields.join(QLatin1Char(',')), t.qualified, t.key),
                   {}, &r)) {
        error_ = conn.readFailureText();
        return false;
    }
    int row = 0;
    const auto differs = [&](int at, const QString& what) {
        error_ = QStringLiteral("CHECK FAILED: the table %1 on the server differs from %2 at row %3 (%4).")
                     .arg(t.name, data.path())
                     .arg(at)
                     .arg(what);
        return false;
    };
    if (!data.each(
            QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(select.join(QLatin1Char(',')), quotedSqlite(t.name)),
            [&](sqlite3_stmt* st) {
                if (row >= r.rows())
                    return differs(row + 1, QStringLiteral("missing on the server"));
                for (int c = 0; c < int(fields.size()); ++c) {
                    const QVariant file = fileValue(st, c);
                    const bool equal = r.isNull(row, c)
                                           ? file.isNull()
                                           : !file.isNull() && (t.columns[c].text ? file.toString() == r.text(row, c)
                                                                                 : file.toLongLong() == r.number(row, c));
                    if (!equal)
                        return differs(row + 1, QStringLiteral("field %1").arg(t.columns[c].name));
                }
                ++row;
                return true;
            },
            &error_))
        return false;
    return row == r.rows() || differs(row + 1, QStringLiteral("not in the file"));
}

bool Transfer::writeSettings()
{
    const QString path = QDir(folder_).filePath(ServerSettings::fileName());
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        error_ = QStringLiteral("%1 was made meanwhile by something else: it is left as it is.").arg(path);
        return false;
    }
    QSaveFile file(path);
    const QByteArray text =
        QStringLiteral("# The data of this folder are on a PostgreSQL server (%1).\n"
                       "# The data files beside it are as they were at the move, and unused.\n")
            .arg(command("server-move"))
            .toUtf8() +
        settingsText_;
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        error_ = QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

int Transfer::run(const QStringList& keywords)
{
    if (filesOf(program_).isEmpty())
        return refuse(QStringLiteral("\"%1\" is not a program: fiscora or tedora.").arg(program_));
    if (ServerSettings::present(folder_))
        return refuse(QStringLiteral("%1 names a server already (it holds %2).")
                          .arg(folder_, ServerSettings::fileName()));
    if (!readSettings(keywords))
        return refuse(error_);
    if (settings_.value(QStringLiteral("service")).isEmpty() && settings_.value(QStringLiteral("dbname")).isEmpty())
        return refuse(QStringLiteral("The settings name no database: give dbname=NAME (or service=NAME)."));

    std::map<QString, std::unique_ptr<DataFile>> files;
    if (!openBoth(folder_, &files) || !hold(true) || !serverEmpty())
        return refuse(error_);

    say(QStringLiteral("Moving %1's data files from %2 to the server %3 ...").arg(program_, folder_, settings_.serverName()));
    if (!conn_->begin()) {
        error_ = conn_->detail();
        return refuse(error_);
    }
    for (const QString& file : filesOf(program_))
        for (const Table& t : tables_[file])
            if (!copy(*files[file], t) || !same(*conn_, *files[file], t)) {
                conn_->rollback();
                return refuse(error_);
            }
    if (!conn_->commit()) {
        error_ = conn_->writeFailureText(QString());
        conn_->rollback();
        return refuse(QStringLiteral("The move could not be stored on the server: %1").arg(error_));
    }
    // The check again, as a program would read the data: a session of its own.
    auto fresh = PgConnection::openOwn(settings_, filesOf(program_).first(), &error_);
    qint64 count = 0;
    if (!fresh || !sameAll(*fresh, files, &count)) {
        complain(error_);
        complain(QStringLiteral("The rows were stored on the server, but the check that reads them back failed: %1 "
                                "was not written, so the program still uses the files. Empty the database before "
                                "a new move.")
                     .arg(ServerSettings::fileName()));
        return 1;
    }
    if (!writeSettings()) {
        complain(error_);
        complain(QStringLiteral("The rows are on the server and checked, but the folder does not name it yet."));
        return 1;
    }
    say(QStringLiteral("Moved and checked %1 rows of %2 tables: every value equals its file's.")
            .arg(count)
            .arg(tableCount()));
    say(QStringLiteral("%1 now names the server; the data files beside it are kept as they were and are no longer "
                       "used.")
            .arg(QDir(folder_).filePath(ServerSettings::fileName())));
    return 0;
}

// The program's data files in `folder`, each open in a read transaction,
// the session with the server, and each file's tables beside the server's.
bool Transfer::openBoth(const QString& folder, std::map<QString, std::unique_ptr<DataFile>>* files)
{
    for (const QString& file : filesOf(program_)) {
        const QString path = QDir(folder).filePath(file + QStringLiteral(".db"));
        if (!QFileInfo(path).isFile()) {
            error_ = QStringLiteral("%1 is not there: all of the program's data files are needed.").arg(path);
            return false;
        }
        auto data = std::make_unique<DataFile>();
        if (!data->open(path, &error_))
            return false;
        (*files)[file] = std::move(data);
    }
    conn_ = PgConnection::openOwn(settings_, filesOf(program_).first(), &error_);
    if (!conn_)
        return false;
    for (const QString& file : filesOf(program_))
        if (!describe(file, *(*files)[file], tables_[file]))
            return false;
    return true;
}

// Every table of every file equals the server's, as `conn` reads it;
// `rows` counts the server's rows.
bool Transfer::sameAll(PgConnection& conn, std::map<QString, std::unique_ptr<DataFile>>& files, qint64* rows)
{
    for (const QString& file : filesOf(program_))
        for (const Table& t : tables_[file]) {
            if (!same(conn, *files[file], t))
                return false;
            PgResult r;
            if (rows && conn.exec(QStringLiteral("SELECT count(*) FROM %1").arg(t.qualified), {}, &r))
                *rows += r.number(0, 0);
        }
    return true;
}

bool Transfer::readFolderSettings()
{
    if (filesOf(program_).isEmpty()) {
        error_ = QStringLiteral("\"%1\" is not a program: fiscora or tedora.").arg(program_);
        return false;
    }
    if (!ServerSettings::present(folder_)) {
        error_ = QStringLiteral("%1 names no server (it holds no %2).").arg(folder_, ServerSettings::fileName());
        return false;
    }
    return settings_.read(folder_, &error_);
}

// The server's rows of one table into the file, keys kept: a hidden key
// becomes the file's rowid, so the rows keep their order.
bool Transfer::fillCopy(DataFile& data, const Table& t)
{
    QStringList server, fields, marks;
    fieldsOf(t, &server, &fields);
    for (qsizetype i = 0; i < fields.size(); ++i)
        marks << QStringLiteral("?");
    PgResult r;
    if (!conn_->exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(server.join(QLatin1Char(',')), t.qualified, t.key),
                     {}, &r)) {
        error_ = serverError();
        return false;
    }
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(quotedSqlite(t.name), fields.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    for (int i = 0; i < r.rows(); ++i) {
        QVariantList values;
        for (int c = 0; c < r.columns(); ++c)
            values << r.value(i, c);
        if (!data.write(insert, values, &error_))
            return false;
    }
    // The file's counter: the next key it gives is the one the server would.
    PgResult top;
    const QString schema = t.qualified.left(t.qualified.indexOf(QLatin1Char('.')));
    if (!conn_->exec(QStringLiteral("SELECT greatest(coalesce((SELECT last FROM %1.fz_keys WHERE tbl = $1), 0), "
                                    "coalesce((SELECT max(%2) FROM %3), 0))")
                         .arg(schema, t.key, t.qualified),
                     {t.name.toLower()}, &top)) {
        error_ = serverError();
        return false;
    }
    bool counted = false;
    if (!data.each(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = '%1' AND sql LIKE "
                                  "'%AUTOINCREMENT%'")
                       .arg(QString(t.name).replace(QLatin1Char('\''), QLatin1String("''"))),
                   [&](sqlite3_stmt*) {
                       counted = true;
                       return true;
                   },
                   &error_))
        return false;
    if (!counted)
        return true;
    return data.write(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?"), {t.name}, &error_) &&
           (top.number(0, 0) == 0 ||
            data.write(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"),
                       {t.name, qlonglong(top.number(0, 0))}, &error_));
}

// The server's data of one file as a data file in `folder`, made as the
// build makes one and then given the server's rows, under a temporary name
// until it is whole, checked and on disk. Reads within the transaction the
// caller opened, so that every file is of one moment.
bool Transfer::writeCopy(const QString& file, const QString& folder, const QString& tag)
{
    const QString partial = QDir(folder).filePath(QStringLiteral(".%1.db.partial-%2").arg(file, tag));
    const QString whole = QDir(folder).filePath(file + QStringLiteral(".db"));
    const auto removePartial = [&] {
        QFile::remove(partial);
        QFile::remove(partial + QStringLiteral("-journal"));
    };
    removePartial();
    if (!Database::createFromSchema(QDir(dataDir_).filePath(file + QStringLiteral(".sql")), partial, &error_))
        return false;
    const bool filled = [&] {
        DataFile data;
        std::vector<Table> tables;
        if (!data.open(partial, &error_) || !describe(file, data, tables))
            return false;
        for (const Table& t : tables)
            if (!data.write(QStringLiteral("DELETE FROM %1").arg(quotedSqlite(t.name)), {}, &error_))
                return false;
        for (const Table& t : tables)
            if (!fillCopy(data, t) || !same(*conn_, data, t))
                return false;
        return data.commit(&error_);
    }();
    if (!filled) {
        removePartial();
        return false;
    }
    QFile done(partial);
    if (!done.open(QIODevice::ReadWrite) || ::fsync(done.handle()) != 0) {
        error_ = QStringLiteral("%1 could not be written to disk: %2").arg(partial, done.errorString());
        removePartial();
        return false;
    }
    done.close();
    // A rename of QFile never writes over a file that is there.
    if (!done.rename(whole)) {
        error_ = QStringLiteral("it could not be named %1: %2").arg(whole, done.errorString());
        removePartial();
        return false;
    }
    return true;
}

int Transfer::runBackup(const QString& target, const QString& tag)
{
    nothingDone_.clear();
    if (!readFolderSettings())
        return refuse(error_);
    conn_ = PgConnection::openOwn(settings_, filesOf(program_).first(), &error_);
    if (!conn_ || !hold(false))
        return refuse(error_);
    // One moment of every schema: a save under way on a workstation is in
    // the copy whole or not at all.
    QString locking;
    if (!holdScratchLists(&locking) || !conn_->beginOneMoment(PgConnection::Moment::Reading) ||
        (!locking.isEmpty() && !conn_->execScript(locking))) {
        error_ = conn_->readFailureText();
        return refuse(error_.isEmpty() ? conn_->detail() : error_);
    }
    int failed = 0;
    for (const QString& file : filesOf(program_)) {
        // A file that fails leaves the others' reads of the moment intact.
        const bool marked = conn_->execScript(QStringLiteral("SAVEPOINT fz_file"));
        if (!marked || !writeCopy(file, target, tag)) {
            complain(QStringLiteral("%1.db NOT COPIED: %2").arg(file, marked ? error_ : serverError()));
            ++failed;
            conn_->execScript(QStringLiteral("ROLLBACK TO SAVEPOINT fz_file"));
        }
    }
    conn_->rollback();
    return failed == 0 ? 0 : 1;
}

int Transfer::runRestore(const QString& copies, const QString& before, const QString& tag)
{
    nothingDone_ = QStringLiteral(" Nothing was restored: the data on the server is as it was.");
    if (!readFolderSettings())
        return refuse(error_);
    std::map<QString, std::unique_ptr<DataFile>> files;
    if (!openBoth(copies, &files) || !hold(true))
        return refuse(error_);
    // The copy of the data it replaces is read in the transaction that
    // replaces it: nothing stored between the two is lost unseen.
    if (!conn_->beginOneMoment(PgConnection::Moment::Writing)) {
        error_ = conn_->writeFailureText(QString());
        conn_->rollback();
        return refuse(error_.isEmpty() ? conn_->detail() : error_);
    }
    say(QStringLiteral("Copying %1's data on the server %2 as it is now into %3")
            .arg(program_ == QLatin1String("fiscora") ? QStringLiteral("Fiscora") : QStringLiteral("Tedora"),
                 settings_.serverName(), before));
    for (const QString& file : filesOf(program_))
        if (!writeCopy(file, before, tag)) {
            conn_->rollback();
            return refuse(QStringLiteral("%1.db NOT COPIED: %2. The data as it is now could not be copied.")
                              .arg(file, error_));
        }
    {
        QSaveFile notes(QDir(before).filePath(QStringLiteral("before-restore.txt")));
        const QByteArray text = QStringLiteral("The data on the server %1 as it was before %2 put back "
                                               "a copy.\n")
                                    .arg(settings_.serverName(), command("restore"))
                                    .toUtf8();
        if (!notes.open(QIODevice::WriteOnly) || notes.write(text) != text.size() || !notes.commit()) {
            conn_->rollback();
            return refuse(QStringLiteral("%1 cannot be written: %2").arg(notes.fileName(), notes.errorString()));
        }
    }
    say(QStringLiteral("Putting the copy back on the server %1, in one transaction ...").arg(settings_.serverName()));
    replacing_ = true;
    for (const QString& file : filesOf(program_))
        for (const Table& t : tables_[file]) {
            if (!conn_->exec(QStringLiteral("DELETE FROM %1").arg(t.qualified), {})) {
                error_ = QStringLiteral("The table %1 cannot be emptied on the server: %2").arg(t.name, conn_->detail());
                conn_->rollback();
                return refuse(QStringLiteral("%1.db NOT RESTORED: %2").arg(file, error_));
            }
            if (!copy(*files[file], t)) {
                conn_->rollback();
                return refuse(QStringLiteral("%1.db NOT RESTORED: %2").arg(file, error_));
            }
        }
    if (!sameAll(*conn_, files)) {
        conn_->rollback();
        return refuse(error_);
    }
    const bool committed = conn_->commit();
    const QString commitFailure = committed ? QString() : conn_->writeFailureText(QString());
    conn_->rollback();
    // Read back as a workstation will, in a session of its own; after a
    // commit that was not answered, this tells whether it was stored.
    auto fresh = PgConnection::openOwn(settings_, filesOf(program_).first(), &error_);
    qint64 rows = 0;
    const bool equal = fresh && sameAll(*fresh, files, &rows);
    if (!committed && !equal) {
        complain(QStringLiteral("The restore could not be stored on the server: %1 The server keeps none of a "
                                "transaction it did not commit, so its data is as it was; a copy of it is in %2.")
                     .arg(commitFailure.trimmed(), before));
        return 1;
    }
    if (!equal) {
        complain(error_);
        complain(QStringLiteral("CHECK FAILED: the restore was stored, but the data read back differs from the copy. "
                                "The data it replaced is in %1.")
                     .arg(before));
        return 1;
    }
    say(QStringLiteral("Restored and checked %1 rows of %2 tables on the server %3: every value equals its copy's.")
            .arg(rows)
            .arg(tableCount())
            .arg(settings_.serverName()));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // The tool's sessions are not a workstation's: they take the
    // workstations' lock alone, or not at all.
    PgSession::setWorkstation(false);
    // Its sessions are named by what it does and its process, so that one
    // that is still under way is told as that, never as a computer.
    QCoreApplication::setApplicationName(
        QStringLiteral("%1 %2")
            .arg(args.value(0) == QLatin1String("move") ? QStringLiteral("server-move") : args.value(0))
            .arg(::getpid()));
    if (args.size() == 4 && args[0] == QLatin1String("schema"))
        return schema(args[1], args[2], args[3]);
    if (args.size() == 1 && args[0] == QLatin1String("catalog")) {
        std::printf("%s;\n", qPrintable(pgupgrade::catalogQuery()));
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (args.size() == 6 && args[0] == QLatin1String("upgrade"))
        return upgrade(filesOf(args[1]), args[2], args[3], args[4], args[5]);
    if (args.size() == 2 && args[0] == QLatin1String("verifier"))
        return verifier(args[1]);
    if (args.size() >= 5 && args[0] == QLatin1String("move"))
        return Transfer(args[1], args[2], args[3]).run(args.mid(4));
    if (args.size() == 6 && args[0] == QLatin1String("backup"))
        return Transfer(args[1], args[2], args[3]).runBackup(args[4], args[5]);
    if (args.size() == 7 && args[0] == QLatin1String("restore"))
        return Transfer(args[1], args[2], args[3]).runRestore(args[4], args[5], args[6]);
    complain(QStringLiteral("usage: fz_pgtool schema PROGRAM DATADIR ROLE | verifier ROLE | "
                            "catalog | upgrade PROGRAM DATADIR ROLE CATALOG ADDED | "
                            "move PROGRAM FOLDER DATADIR KEYWORD=VALUE... | "
                            "backup PROGRAM FOLDER DATADIR TARGET TAG | "
                            "restore PROGRAM FOLDER DATADIR COPIES BEFORE TAG"));
    return 2;
}
