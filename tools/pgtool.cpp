// What scripts/server-create and scripts/server-move need done in C++:
//
//   fz_pgtool schema PROGRAM DATADIR ROLE
//       prints the statements that make the program's schemas from
//       DATADIR/<file>.sql (the translation the programs themselves use),
//       and the grants that let ROLE read and write their rows, nothing more;
//   fz_pgtool verifier ROLE
//       reads a password from standard input and prints the SCRAM secret
//       the server keeps for it, so the password itself never reaches the
//       server or its log;
//   fz_pgtool move PROGRAM FOLDER DATADIR KEYWORD=VALUE...
//       moves FOLDER's data files into the empty database the keywords name,
//       in one transaction, checks every row against its file, then writes
//       FOLDER/server.conf.
//
// The scripts check what the user gave first; this tool checks it again.
#include "platform/db/pgconnection.h"
#include "platform/db/pgschema.h"
#include "platform/db/serversettings.h"
#include "platform/db/tableinfo.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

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
    ~DataFile() { sqlite3_close(db_); }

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

    const QString& path() const { return path_; }

private:
    QString path_;
    sqlite3* db_ = nullptr;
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

class Move
{
public:
    Move(const QString& program, const QString& folder, const QString& dataDir)
        : program_(program), folder_(folder), dataDir_(dataDir)
    {
    }

    int run(const QStringList& keywords);

private:
    bool readSettings(const QStringList& keywords);
    bool describe(const QString& file, DataFile& data);
    bool serverEmpty();
    bool nobodyConnected();
    bool replaceShipped(const Table& t);
    bool copy(DataFile& data, const Table& t);
    bool same(PgConnection& conn, DataFile& data, const Table& t);
    bool writeSettings();
    int refuse(const QString& why)
    {
        complain(why + QStringLiteral(" Nothing was moved."));
        return 1;
    }

    QString program_, folder_, dataDir_;
    QByteArray settingsText_; // server.conf as it is to be written
    ServerSettings settings_;
    std::shared_ptr<PgConnection> conn_;
    std::map<QString, std::vector<Table>> tables_; // by file
    QString error_;
};

bool Move::readSettings(const QStringList& keywords)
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
bool Move::describe(const QString& file, DataFile& data)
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
        error_ = QStringLiteral("The database has no schema %1 on the server %2: make it with scripts/server-create.")
                     .arg(file, settings_.serverName());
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
    std::vector<Table>& tables = tables_[file];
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
        QStringList serverColumns;
        for (Column& c : t.columns) {
            serverColumns << c.name;
            for (const QString& f : std::as_const(fileColumns))
                if (f.toLower() == c.name)
                    c.name = f;
        }
        QStringList lower;
        for (const QString& f : std::as_const(fileColumns))
            lower << f.toLower();
        if (lower != serverColumns) {
            error_ = QStringLiteral("The table %1 of %2 has the fields %3, the server's %4: start the program once on "
                                    "the folder, so that it brings its files up to date, then move them.")
                         .arg(name, data.path(), fileColumns.join(QStringLiteral(", ")),
                              serverColumns.join(QStringLiteral(", ")));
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

bool Move::serverEmpty()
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

bool Move::nobodyConnected()
{
    PgResult r;
    // The program's workstations log in as this role, so each is seen whole.
    if (!conn_->exec(QStringLiteral("SELECT coalesce(host(client_addr), CASE WHEN client_port = -1 THEN 'this computer' "
                                    "ELSE 'a computer not shown to this role' END), usename, "
                                    "coalesce(application_name, '') FROM pg_stat_activity "
                                    "WHERE datname = current_database() AND pid <> pg_backend_pid() "
                                    "AND backend_type = 'client backend' ORDER BY 1"),
                     {}, &r)) {
        error_ = conn_->readFailureText();
        return false;
    }
    if (r.rows() == 0)
        return true;
    QStringList who;
    for (int i = 0; i < r.rows(); ++i)
        who << QStringLiteral("%1 (%2 %3)").arg(r.text(i, 0), r.text(i, 1), r.text(i, 2)).replace(QStringLiteral(" )"), QStringLiteral(")"));
    error_ = QStringLiteral("%1 connection(s) to the database are open, from: %2. Close every program on the "
                            "database first.")
                 .arg(r.rows())
                 .arg(who.join(QStringLiteral(", ")));
    return false;
}

// A table that a new schema gives rows takes the file's rows in their
// place, but only while it holds just those rows as they were made: rows
// that were changed on the server are not written over.
bool Move::replaceShipped(const Table& t)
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

// The rows of a table, in the file's order, many to a statement.
bool Move::copy(DataFile& data, const Table& t)
{
    QStringList fields, select;
    if (t.hiddenKey) {
        fields << t.key;
        select << QStringLiteral("rowid");
    }
    for (const Column& c : t.columns) {
        fields << c.server;
        select << quotedSqlite(c.name);
    }
    if (!t.shipped.isEmpty() && !replaceShipped(t))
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
    if (t.sequence >= 0) {
        // A number the file once gave is never given again on the server.
        if (!conn_->exec(QStringLiteral("UPDATE %1.fz_keys SET last = greatest(last, $1) WHERE tbl = $2")
                             .arg(t.qualified.left(t.qualified.indexOf(QLatin1Char('.')))),
                         {qlonglong(t.sequence), t.name.toLower()})) {
            error_ = QStringLiteral("The key counter of the table %1 cannot be stored on the server: %2")
                         .arg(t.name, conn_->detail());
            return false;
        }
    }
    return true;
}

// Every row of the table on the server equals its row in the file: every
// value, a text byte for byte, no value apart from an empty text.
bool Move::same(PgConnection& conn, DataFile& data, const Table& t)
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

bool Move::writeSettings()
{
    const QString path = QDir(folder_).filePath(ServerSettings::fileName());
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        error_ = QStringLiteral("%1 was made meanwhile by something else: it is left as it is.").arg(path);
        return false;
    }
    QSaveFile file(path);
    const QByteArray text = QByteArrayLiteral("# The data of this folder are on a PostgreSQL server (scripts/server-move).\n"
                                              "# The data files beside it are as they were at the move, and unused.\n") +
                            settingsText_;
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        error_ = QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

int Move::run(const QStringList& keywords)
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
    for (const QString& file : filesOf(program_)) {
        const QString path = QDir(folder_).filePath(file + QStringLiteral(".db"));
        if (!QFileInfo(path).isFile())
            return refuse(QStringLiteral("%1 is not there: a move takes all of the program's data files.").arg(path));
        auto data = std::make_unique<DataFile>();
        if (!data->open(path, &error_))
            return refuse(error_);
        files[file] = std::move(data);
    }
    conn_ = PgConnection::openOwn(settings_, filesOf(program_).first(), &error_);
    if (!conn_)
        return refuse(error_);
    for (const QString& file : filesOf(program_))
        if (!describe(file, *files[file]))
            return refuse(error_);
    if (!serverEmpty() || !nobodyConnected())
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
    bool ok = bool(fresh);
    for (const QString& file : filesOf(program_))
        for (const Table& t : tables_[file]) {
            if (!ok || !same(*fresh, *files[file], t)) {
                ok = false;
                break;
            }
            PgResult r;
            if (fresh->exec(QStringLiteral("SELECT count(*) FROM %1").arg(t.qualified), {}, &r))
                count += r.number(0, 0);
        }
    if (!ok) {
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
            .arg([&] {
                int n = 0;
                for (const auto& [f, t] : tables_)
                    n += int(t.size());
                return n;
            }()));
    say(QStringLiteral("%1 now names the server; the data files beside it are kept as they were and are no longer "
                       "used.")
            .arg(QDir(folder_).filePath(ServerSettings::fileName())));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("server-move"));
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 4 && args[0] == QLatin1String("schema"))
        return schema(args[1], args[2], args[3]);
    if (args.size() == 2 && args[0] == QLatin1String("verifier"))
        return verifier(args[1]);
    if (args.size() >= 5 && args[0] == QLatin1String("move"))
        return Move(args[1], args[2], args[3]).run(args.mid(4));
    complain(QStringLiteral("usage: fz_pgtool schema PROGRAM DATADIR ROLE | verifier ROLE | "
                            "move PROGRAM FOLDER DATADIR KEYWORD=VALUE..."));
    return 2;
}
