// scripts/server-create and scripts/server-move run as a firm runs them, on
// a tree laid out like the source tree (the scripts, data/, build/fz_pgtool
// and build/fiscora with its data files), against the test's own cluster;
// and what the program's role they make may and may not do.
#include "support/pgcluster.h"

#include "platform/db/database.h"
#include "platform/db/recordset.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

namespace
{

const QString kPassword = QStringLiteral("Тайна-парола 7'$x");

struct ScriptRun {
    int exitCode = -1;
    QString out, err;
    std::string said() const { return (out + err).toStdString(); }
};

// One libpq session, as a workstation's or the administrator's.
class Session
{
public:
    explicit Session(const QString& conninfo) : c_(PQconnectdb(conninfo.toUtf8().constData())) {}
    ~Session() { PQfinish(c_); }
    bool ok() const { return PQstatus(c_) == CONNECTION_OK; }
    QString error() const { return QString::fromUtf8(PQerrorMessage(c_)); }
    // The first value of a statement's rows ("" for none); `state` its SQLSTATE.
    QString exec(const QString& sql, QString* state = nullptr)
    {
        PGresult* r = PQexec(c_, sql.toUtf8().constData());
        const char* s = PQresultErrorField(r, PG_DIAG_SQLSTATE);
        if (state)
            *state = s ? QString::fromLatin1(s) : QString();
        const QString v = PQntuples(r) > 0 ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QString();
        PQclear(r);
        return v;
    }

private:
    PGconn* c_;
};

QString adminInfo(const QString& db)
{
    return QStringLiteral("host='%1' port=5432 user=fz_admin dbname=%2").arg(PgCluster::instance().socketFolder(), db);
}

void sqlite(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

class ServerSetup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PgCluster::instance().ok()) << PgCluster::instance().error().toStdString();
        ASSERT_TRUE(tree_.isValid() && home_.isValid());
        const QDir src(QStringLiteral(FZ_SOURCE_DIR));
        QDir root(tree_.path());
        ASSERT_TRUE(root.mkpath(QStringLiteral("scripts")) && root.mkpath(QStringLiteral("data")) &&
                    root.mkpath(QStringLiteral("build/fiscora")));
        for (const char* s : {"server-create", "server-move"})
            ASSERT_TRUE(QFile::copy(src.filePath(QStringLiteral("scripts/") + QLatin1String(s)),
                                    root.filePath(QStringLiteral("scripts/") + QLatin1String(s))));
        for (const QString& f : QDir(src.filePath(QStringLiteral("data"))).entryList({QStringLiteral("*.sql")}))
            ASSERT_TRUE(QFile::copy(src.filePath(QStringLiteral("data/") + f), root.filePath(QStringLiteral("data/") + f)));
        ASSERT_TRUE(QFile::link(QStringLiteral(FZ_PGTOOL), root.filePath(QStringLiteral("build/fz_pgtool"))));
        for (const char* f : {"base_kasi", "maint", "term", "sets", "dann", "list"}) {
            QProcess make;
            make.start(QStringLiteral(FZ_MAKEDB),
                       {src.filePath(QStringLiteral("data/%1.sql").arg(QLatin1String(f))), dataFile(QLatin1String(f))});
            ASSERT_TRUE(make.waitForFinished(60000) && make.exitCode() == 0) << f;
        }
        // Cyrillic, quotes, an empty text beside no value, a gap in the keys
        // left by a removed last contract.
        sqlite(dataFile(QStringLiteral("base_kasi")),
               "INSERT INTO Kasi_all (Number, Data, Ime_Firma, Model, Number_EKA) VALUES "
               "(1, '01.02.2024', 'Фирма „Ъгъл“ O''Neil', '', NULL), (2, NULL, 'ЕТ Ябълка', 'Мод 1', 'ДТ123'), "
               "(5, '03.03.2024', '', NULL, 'x');"
               "INSERT INTO Kasi_all (Number) VALUES (9); DELETE FROM Kasi_all WHERE Number = 9;"
               "INSERT INTO Serv_Tbl (nbr) VALUES (4);");
        sqlite(dataFile(QStringLiteral("list")), "INSERT INTO models (model) VALUES ('Дейзи')");
    }

    QString dataFile(const QString& name) const
    {
        return QDir(tree_.path()).filePath(QStringLiteral("build/fiscora/%1.db").arg(name));
    }
    QString folder() const { return QDir(tree_.path()).filePath(QStringLiteral("build/fiscora")); }

    // A script run as a user runs it, from elsewhere, with `input` typed in.
    ScriptRun run(const QString& script, const QStringList& args, const QByteArray& input = {},
            const QString& extraPath = {}) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGHOST"), PgCluster::instance().socketFolder());
        env.insert(QStringLiteral("PGPORT"), QStringLiteral("5432"));
        env.insert(QStringLiteral("PGUSER"), QStringLiteral("fz_admin"));
        env.insert(QStringLiteral("HOME"), home_.path());
        env.remove(QStringLiteral("PGPASSFILE"));
        if (!extraPath.isEmpty())
            env.insert(QStringLiteral("PATH"), extraPath + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(home_.path());
        p.start(QDir(tree_.path()).filePath(QStringLiteral("scripts/") + script), args);
        p.write(input);
        p.closeWriteChannel();
        p.waitForFinished(240000);
        ScriptRun r;
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    // server-create for `db`, the program's role then asked for its password.
    void create(const QString& db)
    {
        const ScriptRun r = run(QStringLiteral("server-create"), {QStringLiteral("fiscora"), db}, kPassword.toUtf8() + '\n');
        ASSERT_EQ(r.exitCode, 0) << r.said();
        ASSERT_NO_FATAL_FAILURE(passwordIn(db));
    }
    // The role logs in with its password only, which the user keeps in ~/.pgpass.
    void passwordIn(const QString& role)
    {
        QString error;
        ASSERT_TRUE(PgCluster::instance().requirePassword(role, &error)) << error.toStdString();
        QFile pgpass(QDir(home_.path()).filePath(QStringLiteral(".pgpass")));
        ASSERT_TRUE(pgpass.open(QIODevice::Append));
        pgpass.write(QStringLiteral("*:*:*:%1:%2\n").arg(role, kPassword).toUtf8());
        pgpass.close();
        pgpass.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    // A workstation's session as the program's role.
    static QString asRole(const QString& db)
    {
        return QStringLiteral("host='%1' port=5432 user=%2 dbname=%2 password='%3'")
            .arg(PgCluster::instance().socketFolder(), db, QString(kPassword).replace(QLatin1Char('\''), QLatin1String("\\'")));
    }
    QStringList moveArgs(const QString& db) const
    {
        return {QStringLiteral("fiscora"), QStringLiteral("host=") + PgCluster::instance().socketFolder(),
                QStringLiteral("port=5432"), QStringLiteral("dbname=") + db, QStringLiteral("user=") + db};
    }
    // Rows in all of the program's tables of `db`.
    qint64 rowsIn(const QString& db)
    {
        Session s(adminInfo(db));
        qint64 n = 0;
        for (const char* t : {"base_kasi.kasi_all", "base_kasi.serv_tbl", "base_kasi.facturi", "maint.facturi",
                              "list.models"}) {
            QString state;
            const QString v = s.exec(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(t)), &state);
            if (state.isEmpty())
                n += v.toLongLong();
        }
        return n;
    }

    QTemporaryDir tree_{QDir::tempPath() + QStringLiteral("/server setup's tree XXXXXX")};
    QTemporaryDir home_;
};

int databases = 0;
QString freshName()
{
    return QStringLiteral("fz_setup%1_%2").arg(::getpid()).arg(++databases);
}

// The set-up command makes a database and its roles, or refuses with a
// reason before it changes anything.
TEST_F(ServerSetup, CreateMakesTheDatabaseOrRefusesBeforeAnyChange)
{
    const QString db = freshName();
    ASSERT_NO_FATAL_FAILURE(create(db));
    Session admin(adminInfo(db));
    ASSERT_TRUE(admin.ok()) << admin.error().toStdString();
    EXPECT_EQ(admin.exec(QStringLiteral("SELECT count(*) FROM pg_namespace WHERE nspname IN "
                                        "('base_kasi','maint','term','sets','dann','list')")),
              QStringLiteral("6"));
    EXPECT_EQ(admin.exec(QStringLiteral("SELECT tableowner FROM pg_tables WHERE tablename = 'kasi_all'")),
              db + QStringLiteral("_owner"));

    const QString taken = freshName();
    ASSERT_TRUE(PgCluster::instance().adminExec(QStringLiteral("postgres"), QStringLiteral("CREATE ROLE %1").arg(taken), nullptr));
    struct Case {
        const char* name;
        QStringList args;
        QByteArray input;
        int exitCode;
        QString said;
    };
    const QString fresh = freshName();
    const Case cases[] = {
        {"database exists", {QStringLiteral("fiscora"), db}, "x\n", 1, QStringLiteral("exists on the server already")},
        {"role exists", {QStringLiteral("fiscora"), taken}, "x\n", 1, QStringLiteral("exist on the server already")},
        {"no program", {QStringLiteral("fiscor")}, "x\n", 2, QStringLiteral("is not a program")},
        {"unsafe name", {QStringLiteral("fiscora"), QStringLiteral("a'b; DROP")}, "x\n", 2, QStringLiteral("is not a name")},
        {"no password", {QStringLiteral("tedora"), fresh}, "\n", 1, QStringLiteral("The password is empty.")},
        {"password never ends", {QStringLiteral("tedora"), fresh}, "", 1, QStringLiteral("No password")},
    };
    const QString before = admin.exec(QStringLiteral("SELECT string_agg(datname || '/' || datacl::text, ' ' ORDER BY datname) "
                                                     "FROM pg_database")) +
                           admin.exec(QStringLiteral("SELECT string_agg(rolname, ' ' ORDER BY rolname) FROM pg_roles"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScriptRun r = run(QStringLiteral("server-create"), c.args, c.input);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.said();
        EXPECT_TRUE(r.err.contains(c.said)) << r.said();
        EXPECT_EQ(admin.exec(QStringLiteral("SELECT string_agg(datname || '/' || datacl::text, ' ' ORDER BY datname) "
                                            "FROM pg_database")) +
                      admin.exec(QStringLiteral("SELECT string_agg(rolname, ' ' ORDER BY rolname) FROM pg_roles")),
                  before);
    }
}

// The program's role reads and writes rows through the program, and nothing
// more; its password is in no process's arguments and no file of the folder.
TEST_F(ServerSetup, TheProgramsRoleMayOnlyReadAndWriteRows)
{
    // Every psql the command starts notes its own arguments and those of
    // every process at that moment.
    QTemporaryDir spy;
    const QString log = spy.filePath(QStringLiteral("arguments"));
    QFile fake(spy.filePath(QStringLiteral("psql")));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write(QStringLiteral("#!/bin/bash\ncat /proc/[0-9]*/cmdline >>'%1' 2>/dev/null\nprintf '%s\\n' \"$*\" >>'%1'\n"
                              "exec /usr/bin/psql \"$@\"\n")
                   .arg(log)
                   .toUtf8());
    fake.close();
    fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString db = freshName(), other = freshName();
    const ScriptRun r = run(QStringLiteral("server-create"), {QStringLiteral("fiscora"), db}, kPassword.toUtf8() + '\n', spy.path());
    ASSERT_EQ(r.exitCode, 0) << r.said();
    QFile seen(log);
    ASSERT_TRUE(seen.open(QIODevice::ReadOnly));
    const QByteArray arguments = seen.readAll();
    EXPECT_TRUE(arguments.contains("psql")); // the spy did see the command's psql
    EXPECT_FALSE(arguments.contains(kPassword.toUtf8()));
    EXPECT_FALSE((r.out + r.err).contains(kPassword));
    ASSERT_NO_FATAL_FAILURE(passwordIn(db));
    ASSERT_NO_FATAL_FAILURE(create(other));

    const QString socket = PgCluster::instance().socketFolder();
    const auto as = [&](const QString& role, const QString& database, const QString& password) {
        return QStringLiteral("host='%1' port=5432 user=%2 dbname=%3 passfile=/nonexistent password='%4'")
            .arg(socket, role, database, QString(password).replace(QLatin1Char('\''), QLatin1String("\\'")));
    };
    EXPECT_FALSE(Session(as(db, db, QStringLiteral("wrong"))).ok());
    Session other_db(as(db, other, kPassword));
    EXPECT_FALSE(other_db.ok());
    EXPECT_TRUE(other_db.error().contains(QStringLiteral("permission denied for database"))) << other_db.error().toStdString();

    {
        Session role(as(db, db, kPassword));
        ASSERT_TRUE(role.ok()) << role.error().toStdString();
        struct Case {
            const char* sql;
            bool allowed;
        };
        const Case cases[] = {
            {"CREATE TABLE base_kasi.extra (a int)", false},
            {"CREATE TABLE public.extra (a int)", false},
            {"CREATE TEMP TABLE extra (a int)", false},
            {"CREATE SCHEMA extra", false},
            {"DROP TABLE base_kasi.kasi_all", false},
            {"ALTER TABLE base_kasi.kasi_all ADD COLUMN b int", false},
            {"TRUNCATE base_kasi.kasi_all", false},
            {"CREATE FUNCTION base_kasi.f() RETURNS int LANGUAGE sql AS 'SELECT 1'", false},
            {"DELETE FROM base_kasi.fz_keys", false},
            {"INSERT INTO base_kasi.fz_changes (tbl, key) VALUES ('kasi_all', 1)", false},
            {"DELETE FROM base_kasi.fz_changes", false},
            {"UPDATE base_kasi.fz_pruned SET below = 0", false},
            {"SELECT base_kasi.fz_prune(interval '0')", false},
            {"SELECT count(*) FROM base_kasi.fz_changes", true},
            {"INSERT INTO base_kasi.kasi_all (ime_firma) VALUES ('Нова')", true},
            {"UPDATE base_kasi.kasi_all SET model = 'М'", true},
            {"SELECT count(*) FROM base_kasi.kasi_all", true},
            {"DELETE FROM base_kasi.kasi_all", true},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.sql);
            QString state;
            role.exec(QString::fromUtf8(c.sql), &state);
            EXPECT_EQ(state, c.allowed ? QString() : QStringLiteral("42501"));
        }
    }

    // The move into it, as the role, and then the program itself on the folder.
    const ScriptRun moved = run(QStringLiteral("server-move"), moveArgs(db));
    ASSERT_EQ(moved.exitCode, 0) << moved.said();
    EXPECT_FALSE((moved.out + moved.err).contains(kPassword));
    QDirIterator files(folder(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile f(files.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        EXPECT_FALSE(f.readAll().contains(kPassword.toUtf8())) << f.fileName().toStdString();
    }
    qputenv("HOME", home_.path().toUtf8());
    Database base;
    ASSERT_TRUE(base.open(folder(), QStringLiteral("base_kasi.db"))) << base.errorText().toStdString();
    auto set = base.openTable(QStringLiteral("Kasi_all"));
    ASSERT_TRUE(set) << base.errorText().toStdString();
    EXPECT_EQ(set->recordCount().value(), 3);
    set->addNew();
    set->setValue(QStringLiteral("Ime_Firma"), QStringLiteral("Добавен"));
    ASSERT_TRUE(set->update()) << set->errorText().toStdString();
    // The file's counter came along: the removed contract 9's number stays unused.
    EXPECT_EQ(Session(adminInfo(db)).exec(QStringLiteral("SELECT max(number) FROM base_kasi.kasi_all")), QStringLiteral("10"));
}

// The move: all rows, each value as in its file, or nothing at all.
TEST_F(ServerSetup, MoveTakesEveryRowOrLeavesTheDatabaseEmpty)
{
    const QString db = freshName();
    ASSERT_NO_FATAL_FAILURE(create(db));
    const QString conf = QDir(folder()).filePath(QStringLiteral("server.conf"));
    struct Case {
        const char* name;
        std::function<void()> before;
        QStringList args;
        QString said;
        int exitCode;
    };
    const auto spoil = [&] { sqlite(dataFile(QStringLiteral("base_kasi")), "INSERT INTO Serv_Tbl (nbr, mastilo) VALUES (7, 'не число')"); };
    const auto mend = [&] { sqlite(dataFile(QStringLiteral("base_kasi")), "DELETE FROM Serv_Tbl WHERE nbr = 7"); };
    std::unique_ptr<Session> connected;
    const Case cases[] = {
        {"password given", [] {}, moveArgs(db) << QStringLiteral("password=x"), QStringLiteral("never given on the command line"), 1},
        {"not a setting", [] {}, moveArgs(db) << QStringLiteral("options=-c x=y"), QStringLiteral("непозната настройка"), 1},
        {"not a program", [] {}, {QStringLiteral("fiscor"), QStringLiteral("dbname=x")}, QStringLiteral("is not a program"), 2},
        {"no such database", [] {}, moveArgs(db) << QStringLiteral("dbname=nosuch"), QStringLiteral("не съществува"), 1},
        {"a value the server cannot hold", spoil, moveArgs(db), QStringLiteral("not a whole number"), 1},
        {"another session connected", [&] { mend(); connected = std::make_unique<Session>(asRole(db)); }, moveArgs(db),
         QStringLiteral("1 connection(s) to the database are open, from: this computer"), 1},
        {"a settings row changed on the server",
         [&] {
             connected.reset();
             Session(adminInfo(db)).exec(QStringLiteral("UPDATE sets.path SET spr1 = 'Промяна'"));
         },
         moveArgs(db), QStringLiteral("(the table \"sets\".\"path\" holds rows of its own)"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        const ScriptRun r = run(QStringLiteral("server-move"), c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.said();
        EXPECT_TRUE(r.err.contains(c.said)) << r.said();
        EXPECT_FALSE(QFile::exists(conf));
        EXPECT_EQ(rowsIn(db), 0);
    }
    PgCluster::instance().adminExec(db, QStringLiteral("DELETE FROM sets.path; INSERT INTO sets.path DEFAULT VALUES"), nullptr);

    // Cut short: killed while another session holds the last schema's table.
    {
        Session holder(adminInfo(db));
        holder.exec(QStringLiteral("BEGIN; LOCK TABLE list.models IN ACCESS EXCLUSIVE MODE"));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home_.path());
        p.setProcessEnvironment(env);
        p.start(QDir(tree_.path()).filePath(QStringLiteral("scripts/server-move")), moveArgs(db));
        Session watch(adminInfo(db));
        bool waiting = false;
        for (int i = 0; i < 4000 && !waiting && p.state() != QProcess::NotRunning; ++i) {
            waiting = watch.exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                                                "AND wait_event_type = 'Lock'")) == QStringLiteral("1");
            if (!waiting)
                QThread::msleep(5);
        }
        EXPECT_TRUE(waiting) << p.readAllStandardError().toStdString();
        ::kill(pid_t(p.processId()), SIGKILL);
        p.waitForFinished(60000);
        holder.exec(QStringLiteral("ROLLBACK"));
        EXPECT_EQ(rowsIn(db), 0);
        EXPECT_FALSE(QFile::exists(conf));
    }

    const QByteArray before = [&] {
        QFile f(dataFile(QStringLiteral("base_kasi")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const ScriptRun r = run(QStringLiteral("server-move"), moveArgs(db));
    ASSERT_EQ(r.exitCode, 0) << r.said();
    Session admin(adminInfo(db));
    EXPECT_EQ(admin.exec(QStringLiteral("SELECT string_agg(number || '|' || coalesce(data, '<null>') || '|' || "
                                        "coalesce(ime_firma, '<null>') || '|' || coalesce(model, '<null>') || '|' || "
                                        "coalesce(number_eka, '<null>'), ' ; ' ORDER BY number) FROM base_kasi.kasi_all")),
              QStringLiteral("1|01.02.2024|Фирма „Ъгъл“ O'Neil||<null> ; 2|<null>|ЕТ Ябълка|Мод 1|ДТ123 ; 5|03.03.2024||<null>|x"));
    EXPECT_EQ(admin.exec(QStringLiteral("SELECT string_agg(model, ',') FROM list.models")), QStringLiteral("Дейзи"));
    QFile settings(conf);
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    EXPECT_TRUE(settings.readAll().endsWith(QStringLiteral("host = %1\nport = 5432\ndbname = %2\nuser = %2\n")
                                                .arg(PgCluster::instance().socketFolder(), db)
                                                .toUtf8()));
    {
        QFile after(dataFile(QStringLiteral("base_kasi")));
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), before); // the files stay as they were
    }

    // Into a database that is not empty, never: a second folder's move.
    ASSERT_TRUE(settings.remove());
    const ScriptRun again = run(QStringLiteral("server-move"), moveArgs(db));
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains(QStringLiteral("is not empty"))) << again.said();
    EXPECT_EQ(rowsIn(db), 5);
}

} // namespace
