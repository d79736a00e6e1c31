// scripts/server-create, scripts/server-move, and scripts/backup and
// scripts/restore on a folder that names a server, run as a firm runs them,
// on a tree laid out like the source tree (the scripts, data/,
// build/fz_pgtool, build/fz_makedb and build/fiscora with its data files),
// against the test's own cluster; and what the program's role they make may
// and may not do.
#include "serversetup/setuptree.h"
#include "support/pgcluster.h"
#include "support/scratchowners.h"

#include "platform/db/database.h"
#include "platform/db/postgres/pgconnection.h"
#include "platform/db/recordset.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>

namespace
{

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
// The tool behind the commands checks the program it is given again: an
// unknown one is refused, never a schema of nothing told as made.
TEST(ServerTool, RefusesAProgramItDoesNotKnow)
{
    QTemporaryDir dir;
    const QString added = QDir(dir.path()).filePath(QStringLiteral("added"));
    const QString data = QStringLiteral(FZ_SOURCE_DIR "/data");
    const QStringList calls[] = {
        {QStringLiteral("schema"), QStringLiteral("fiscor"), data, QStringLiteral("role")},
        {QStringLiteral("upgrade"), QStringLiteral("tedra"), data, QStringLiteral("role"), added, added},
    };
    for (const QStringList& args : calls) {
        SCOPED_TRACE(args.first().toStdString());
        QProcess tool;
        tool.start(QStringLiteral(FZ_PGTOOL), args);
        ASSERT_TRUE(tool.waitForFinished(60000));
        EXPECT_EQ(tool.exitCode(), 2);
        EXPECT_EQ(QString::fromUtf8(tool.readAllStandardError()),
                  QStringLiteral("\"%1\" is not a program: fiscora or tedora.\n").arg(args[1]));
        EXPECT_EQ(tool.readAllStandardOutput(), QByteArray());
        EXPECT_FALSE(QFile::exists(added));
    }
}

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
        {"a workstation connected",
         [&] {
             mend();
             connected = std::make_unique<Session>(asRole(db) + QStringLiteral(" application_name=fiscora@office-pc"));
             connected->exec(QStringLiteral("SELECT pg_advisory_lock_shared(1, 0)"));
         },
         moveArgs(db), QStringLiteral("is in use by: fiscora@office-pc."), 1},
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
        // A workstation that starts meanwhile is turned away, touching nothing.
        Database late;
        EXPECT_FALSE(late.open(workstationFolder(db), QStringLiteral("base_kasi.db")));
        EXPECT_EQ(late.errorText(), PgConnection::busyServerText(PgCluster::instance().socketFolder() + QStringLiteral(":5432")));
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

// A file's rows as text, no value apart from an empty text.
QString fileRows(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    QString all;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW) {
                QStringList row;
                for (int c = 0; c < sqlite3_column_count(st); ++c)
                    row << (sqlite3_column_type(st, c) == SQLITE_NULL
                                ? QStringLiteral("<null>")
                                : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c))));
                all += (all.isEmpty() ? QString() : QStringLiteral(" ; ")) + row.join(QLatin1Char('|'));
            }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return all;
}

// The folder a restore names as holding the data it replaced.
QString replacedIn(const ScriptRun& r)
{
    const QString mark = QStringLiteral("The data it replaced is in ");
    const qsizetype at = r.out.indexOf(mark);
    return at < 0 ? QString() : r.out.mid(at + mark.size()).section(QLatin1Char('\n'), 0, 0);
}

// A backup of a server folder holds the program's data files at one moment;
// a restore puts it back whole, values and key counters, keeps what it
// replaced, and is undone by restoring that.
TEST_F(ServerSetup, BackupAndRestoreOfAServerFolderPutBackEveryValue)
{
    const QString db = freshName();
    ASSERT_NO_FATAL_FAILURE(onServer(db));
    const QString copy = inHome(QStringLiteral("copy"));
    const ScriptRun backup = run(QStringLiteral("backup"), {QStringLiteral("fiscora"), copy});
    ASSERT_EQ(backup.exitCode, 0) << backup.said();
    EXPECT_TRUE(backup.out.endsWith(copy + QLatin1Char('\n'))) << backup.said();
    EXPECT_EQ(QDir(copy).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({QStringLiteral("base_kasi.db"), QStringLiteral("dann.db"), QStringLiteral("list.db"),
                           QStringLiteral("maint.db"), QStringLiteral("sets.db"), QStringLiteral("term.db")}));
    EXPECT_EQ(fileRows(QDir(copy).filePath(QStringLiteral("base_kasi.db")),
                       "SELECT Number, Data, Ime_Firma, Model, Number_EKA FROM Kasi_all ORDER BY rowid"),
              QStringLiteral("1|01.02.2024|Фирма „Ъгъл“ O'Neil||<null> ; 2|<null>|ЕТ Ябълка|Мод 1|ДТ123 ; 5|03.03.2024||<null>|x"));
    // The removed contract 9 stays given in the copy too.
    EXPECT_EQ(fileRows(QDir(copy).filePath(QStringLiteral("base_kasi.db")),
                       "SELECT seq FROM sqlite_sequence WHERE name = 'Kasi_all'"),
              QStringLiteral("9"));

    const QString backedUp = serverRows(db);
    ASSERT_TRUE(PgCluster::instance().adminExec(
        db,
        QStringLiteral("UPDATE base_kasi.kasi_all SET ime_firma = 'Друга', model = NULL WHERE number = 1; "
                       "DELETE FROM base_kasi.kasi_all WHERE number = 2; "
                       "INSERT INTO base_kasi.kasi_all (ime_firma) VALUES ('Нов'); UPDATE list.models SET model = ''"),
        nullptr));
    const QString changed = serverRows(db);
    ASSERT_NE(changed, backedUp);

    const ScriptRun restore = run(QStringLiteral("restore"), {QStringLiteral("fiscora"), copy});
    ASSERT_EQ(restore.exitCode, 0) << restore.said();
    EXPECT_EQ(serverRows(db), backedUp);
    const QString replaced = replacedIn(restore);
    ASSERT_TRUE(QFileInfo(replaced).isDir()) << restore.said();
    EXPECT_TRUE(restore.out.contains(QStringLiteral("To go back to it: "))) << restore.said();

    // The way back puts the changes back, and then the copy once more gives
    // the copy's counter: contract 10, given after the backup, is given again.
    const ScriptRun undo = run(QStringLiteral("restore"), {QStringLiteral("fiscora"), replaced});
    ASSERT_EQ(undo.exitCode, 0) << undo.said();
    EXPECT_EQ(serverRows(db), changed);
    EXPECT_EQ(nextContract(db), QStringLiteral("11"));
    ASSERT_EQ(run(QStringLiteral("restore"), {QStringLiteral("fiscora"), copy}).exitCode, 0);
    EXPECT_EQ(nextContract(db), QStringLiteral("10"));

    // A copy of data files (the folder's own, from before the move) goes
    // onto the server the same way.
    const QString files = inHome(QStringLiteral("files"));
    ASSERT_TRUE(QDir().mkpath(files));
    for (const QString& f : QDir(folder()).entryList({QStringLiteral("*.db")}, QDir::Files))
        ASSERT_TRUE(QFile::copy(QDir(folder()).filePath(f), QDir(files).filePath(f)));
    const ScriptRun fromFiles = run(QStringLiteral("restore"), {QStringLiteral("fiscora"), files});
    ASSERT_EQ(fromFiles.exitCode, 0) << fromFiles.said();
    EXPECT_EQ(serverRows(db), backedUp);
}

// A restore checks everything first: each refusal is named, and the server,
// the copy and the home folder are left as they were.
TEST_F(ServerSetup, ARestoreOnAServerRefusesBeforeAnyChange)
{
    const QString db = freshName();
    ASSERT_NO_FATAL_FAILURE(onServer(db));
    const QString copy = inHome(QStringLiteral("copy"));
    ASSERT_EQ(run(QStringLiteral("backup"), {QStringLiteral("fiscora"), copy}).exitCode, 0);
    ASSERT_TRUE(PgCluster::instance().adminExec(db, QStringLiteral("UPDATE base_kasi.kasi_all SET model = 'Сега'"), nullptr));

    // A copy one of whose files is cut short, and one a restore on files kept
    // byte for byte.
    const QString damaged = inHome(QStringLiteral("damaged")), raw = inHome(QStringLiteral("raw"));
    for (const QString& folder : {damaged, raw}) {
        ASSERT_TRUE(QDir().mkpath(folder));
        for (const QString& f : QDir(copy).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(QDir(copy).filePath(f), QDir(folder).filePath(f)));
    }
    ASSERT_TRUE(QFile::resize(QDir(damaged).filePath(QStringLiteral("base_kasi.db")), 5000));
    {
        QFile notes(QDir(raw).filePath(QStringLiteral("before-restore.txt")));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("Fiscora's data as it was.\nraw: list.db SQLite could not copy it.\n");
    }

    std::unique_ptr<Database> here;
    std::unique_ptr<Session> there;
    struct Case {
        const char* name;
        std::function<void()> before;
        QString folder;
        QString said;
    };
    const Case cases[] = {
        {"a workstation on this computer",
         [&] {
             here = std::make_unique<Database>();
             ASSERT_TRUE(here->open(workstationFolder(db), QStringLiteral("base_kasi.db"))) << here->errorText().toStdString();
         },
         copy, QStringLiteral("is in use by: %1").arg(PgConnection::sessionName())},
        {"a workstation on another computer",
         [&] {
             here.reset();
             // The program lets its connection go at the next turn of its event loop.
             QCoreApplication::processEvents();
             there = std::make_unique<Session>(asRole(db) + QStringLiteral(" application_name=fiscora@office-pc"));
             there->exec(QStringLiteral("SELECT pg_advisory_lock_shared(1, 0)"));
         },
         copy, QStringLiteral("is in use by: fiscora@office-pc. Close the program")},
        {"a damaged file", [&] { there.reset(); }, damaged, QStringLiteral("base_kasi.db: not a whole database")},
        {"a file kept byte for byte", [] {}, raw, QStringLiteral("list.db: kept byte for byte by a restore on files")},
        {"no folder", [] {}, inHome(QStringLiteral("nosuch")), QStringLiteral("is not there")},
    };
    const QString before = serverRows(db);
    const QStringList home = homeFolders();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(c.before());
        const ScriptRun r = run(QStringLiteral("restore"), {QStringLiteral("fiscora"), c.folder});
        EXPECT_EQ(r.exitCode, 1) << r.said();
        EXPECT_TRUE(r.err.contains(c.said)) << r.said();
        EXPECT_TRUE(r.err.contains(QStringLiteral("nothing was"), Qt::CaseInsensitive)) << r.said();
        EXPECT_EQ(serverRows(db), before);
        EXPECT_EQ(homeFolders(), home);
    }
}

// A backup that cannot read one file's data is named not whole, and no
// restore takes it.
TEST_F(ServerSetup, ABackupOfAServerThatFailsForOneFileIsNotWhole)
{
    const QString db = freshName();
    ASSERT_NO_FATAL_FAILURE(onServer(db));
    ASSERT_TRUE(PgCluster::instance().adminExec(db, QStringLiteral("REVOKE SELECT ON ALL TABLES IN SCHEMA term FROM %1").arg(db), nullptr));
    const QString copy = inHome(QStringLiteral("copy"));
    const ScriptRun r = run(QStringLiteral("backup"), {QStringLiteral("fiscora"), copy});
    EXPECT_EQ(r.exitCode, 1) << r.said();
    EXPECT_TRUE(r.err.contains(QStringLiteral("term.db NOT COPIED: "))) << r.said();
    EXPECT_TRUE(r.err.contains(QStringLiteral("NOT A WHOLE COPY: 5 of 6 files"))) << r.said();
    EXPECT_EQ(QDir(copy).entryList(QDir::Files | QDir::Hidden).size(), 5); // nothing half-made left

    const QString before = serverRows(db);
    const ScriptRun restore = run(QStringLiteral("restore"), {QStringLiteral("fiscora"), copy});
    EXPECT_EQ(restore.exitCode, 1);
    EXPECT_TRUE(restore.err.contains(QStringLiteral("term.db: not in the folder"))) << restore.said();
    EXPECT_EQ(serverRows(db), before);

    // A server not reached: told, and no empty folder left behind.
    QFile conf(QDir(folder()).filePath(QStringLiteral("server.conf")));
    ASSERT_TRUE(conf.open(QIODevice::Append));
    conf.write("dbname = nosuch\n");
    conf.close();
    const QString none = inHome(QStringLiteral("none"));
    const ScriptRun unreached = run(QStringLiteral("backup"), {QStringLiteral("fiscora"), none});
    EXPECT_EQ(unreached.exitCode, 1);
    EXPECT_TRUE(unreached.err.contains(QStringLiteral("Базата данни не съществува на сървъра"))) << unreached.said();
    EXPECT_TRUE(unreached.err.contains(QStringLiteral("Nothing was done."))) << unreached.said();
    EXPECT_FALSE(QFileInfo::exists(none));
}

// A restore cut short by a fault or a kill at its last table leaves the
// server as it was; a workstation that starts meanwhile is turned away.
TEST_F(ServerSetup, ARestoreCutShortLeavesTheServerAsItWas)
{
    const QString db = freshName();
    ASSERT_NO_FATAL_FAILURE(onServer(db));
    const QString copy = inHome(QStringLiteral("copy"));
    ASSERT_EQ(run(QStringLiteral("backup"), {QStringLiteral("fiscora"), copy}).exitCode, 0);
    ASSERT_TRUE(PgCluster::instance().adminExec(
        db, QStringLiteral("UPDATE base_kasi.kasi_all SET model = 'Сега'; DELETE FROM list.models"), nullptr));
    const QString before = serverRows(db);

    struct Case {
        const char* name;
        const char* trigger; // what the restore meets at list.models, the last table it fills
        bool kill;
        int exitCode;
        QString said;
    };
    const Case cases[] = {
        {"a fault", "RAISE EXCEPTION 'planted fault'", false, 1, QStringLiteral("list.db NOT RESTORED")},
        // The script itself, sent SIGTERM first, waits for the tool.
        {"killed", "PERFORM pg_sleep(600)", true, 128 + SIGTERM,
         QStringLiteral("fz_pgtool was stopped by SIGKILL before it told how the restore ended")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(PgCluster::instance().adminExec(
            db,
            QStringLiteral("CREATE OR REPLACE FUNCTION list.planted() RETURNS trigger LANGUAGE plpgsql AS "
                           "$$ BEGIN %1; RETURN NULL; END $$; "
                           "CREATE TRIGGER planted BEFORE INSERT ON list.models EXECUTE FUNCTION list.planted()")
                .arg(QLatin1String(c.trigger)),
            nullptr));
        const auto p = start(QStringLiteral("restore"), {QStringLiteral("fiscora"), copy});
        p->closeWriteChannel();
        if (c.kill) {
            // Watched from another database, so that the restore sees no one on its own.
            Session watch(adminInfo(QStringLiteral("postgres")));
            const QString sleeping = QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = '%1' "
                                                    "AND wait_event = 'PgSleep'")
                                         .arg(db);
            bool waiting = false;
            for (int i = 0; i < 6000 && !waiting && p->state() != QProcess::NotRunning; ++i) {
                waiting = watch.exec(sleeping) == QStringLiteral("1");
                if (!waiting)
                    QThread::msleep(5);
            }
            ASSERT_TRUE(waiting) << p->readAllStandardError().toStdString();
            Database late;
            EXPECT_FALSE(late.open(workstationFolder(db), QStringLiteral("base_kasi.db")));
            EXPECT_TRUE(late.errorText().contains(QStringLiteral("се възстановяват или преместват"))) << late.errorText().toStdString();
            // The tool runs in a session of its own: found by its arguments.
            const QByteArray tool = QFile::encodeName(QDir(tree_.path()).filePath(QStringLiteral("build/fz_pgtool")));
            pid_t pid = 0;
            for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
                QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
                if (entry.toInt() > 0 && cmdline.open(QIODevice::ReadOnly) &&
                    cmdline.readAll().startsWith(tool + QByteArray("\0restore\0", 9)))
                    pid = pid_t(entry.toInt());
            }
            ASSERT_NE(pid, 0);
            p->terminate();
            ::kill(pid, SIGKILL);
            watch.exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '%1' "
                                      "AND wait_event = 'PgSleep'")
                           .arg(db));
        }
        const ScriptRun r = finish(*p);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.said();
        EXPECT_TRUE(r.err.contains(c.said)) << r.said();
        EXPECT_EQ(r.err.contains(QStringLiteral("SIGTERM came while the restore ran on the server: it waited")), c.kill)
            << r.said();
        EXPECT_EQ(serverRows(db), before);
        // What it was to replace was kept first, and is named.
        EXPECT_TRUE(r.err.contains(QStringLiteral("fiscora-before-restore-"))) << r.said();
        ASSERT_TRUE(PgCluster::instance().adminExec(db, QStringLiteral("DROP TRIGGER planted ON list.models"), nullptr));
    }
}

} // namespace

namespace
{

// A field taken out of a table and added again by an update, which puts it
// last: the order of fields differs from data/*.sql, the values are kept.
void fieldLast(const QString& path, const char* table, const char* field)
{
    const QByteArray sql = QByteArray("CREATE TEMP TABLE kept AS SELECT rowid AS r, ") + field +
                           " AS v FROM " + table + "; ALTER TABLE " + table + " DROP COLUMN " + field +
                           "; ALTER TABLE " + table + " ADD COLUMN " + field + " TEXT; UPDATE " + table +
                           " SET " + field + " = (SELECT v FROM kept WHERE r = " + table + ".rowid)";
    sqlite(path, sql.constData());
}

QString contracts(const QString& db)
{
    return Session(adminInfo(db))
        .exec(QStringLiteral(
            "SELECT string_agg(number || '|' || coalesce(data, '<null>') || '|' || coalesce(ime_firma, "
            "'<null>') || '|' || "
            "coalesce(model, '<null>') || '|' || coalesce(number_eka, '<null>'), ' ; ' ORDER BY number) "
            "FROM base_kasi.kasi_all"));
}

const QString kContracts = QStringLiteral(
    "1|01.02.2024|Фирма „Ъгъл“ O'Neil||<null> ; 2|<null>|ЕТ Ябълка|Мод 1|ДТ123 ; 5|03.03.2024||<null>|x");

} // namespace

// Fields are matched by name both ways: files whose fields an update added
// (last, whatever data/*.sql says) move onto a server and are restored onto
// it, and a server whose fields stand in another order is backed up.
TEST_F(ServerSetup, FieldsAddedByAnUpdateGoBothWaysByName)
{
    const QString db = freshName();
    ASSERT_NO_FATAL_FAILURE(create(db));
    // Files to server: a folder the program brought up at its start.
    ASSERT_NO_FATAL_FAILURE(fieldLast(dataFile(QStringLiteral("base_kasi")), "Kasi_all", "Model"));
    const ScriptRun moved = run(QStringLiteral("server-move"), moveArgs(db));
    ASSERT_EQ(moved.exitCode, 0) << moved.said();
    EXPECT_EQ(contracts(db), kContracts);

    // Server to files: the server's field added last.
    ASSERT_TRUE(PgCluster::instance().adminExec(
        db,
        QStringLiteral("CREATE TEMP TABLE kept AS SELECT number, number_eka FROM base_kasi.kasi_all; "
                       "ALTER TABLE base_kasi.kasi_all DROP COLUMN number_eka; "
                       "ALTER TABLE base_kasi.kasi_all ADD COLUMN number_eka text; "
                       "UPDATE base_kasi.kasi_all k SET number_eka = kept.number_eka FROM kept WHERE "
                       "kept.number = k.number"),
        nullptr));
    const QString copy = inHome(QStringLiteral("copy"));
    const ScriptRun backup = run(QStringLiteral("backup"), {QStringLiteral("fiscora"), copy});
    ASSERT_EQ(backup.exitCode, 0) << backup.said();
    EXPECT_EQ(fileRows(QDir(copy).filePath(QStringLiteral("base_kasi.db")),
                       "SELECT Number, Data, Ime_Firma, Model, Number_EKA FROM Kasi_all ORDER BY rowid"),
              kContracts);

    // Files to server again: a copy made before the field Model, which the
    // restore brings up (Model last) and puts back with none.
    sqlite(QDir(copy).filePath(QStringLiteral("base_kasi.db")), "ALTER TABLE Kasi_all DROP COLUMN Model");
    ASSERT_TRUE(PgCluster::instance().adminExec(
        db, QStringLiteral("UPDATE base_kasi.kasi_all SET data = 'Сега'"), nullptr));
    const QString now = serverRows(db);
    const ScriptRun restore = run(QStringLiteral("restore"), {QStringLiteral("fiscora"), copy});
    ASSERT_EQ(restore.exitCode, 0) << restore.said();
    EXPECT_TRUE(
        restore.out.contains(QStringLiteral("base_kasi.db: a copy made before today's tables and fields")))
        << restore.said();
    EXPECT_EQ(contracts(db), QStringLiteral("1|01.02.2024|Фирма „Ъгъл“ O'Neil|<null>|<null> ; "
                                            "2|<null>|ЕТ Ябълка|<null>|ДТ123 ; 5|03.03.2024||<null>|x"));
    // ... and the data it replaced, copied from that server, goes back whole.
    const ScriptRun undo = run(QStringLiteral("restore"), {QStringLiteral("fiscora"), replacedIn(restore)});
    ASSERT_EQ(undo.exitCode, 0) << undo.said();
    EXPECT_EQ(serverRows(db), now);
}

// A backup while a workstation empties a contract list at once and fills it
// again: the copy holds the list before or after, never an empty one (a
// table emptied at once reads as empty to a moment taken before).
TEST_F(ServerSetup, ABackupDuringAListsRefillCopiesAWholeList)
{
    const QString db = freshName();
    ASSERT_NO_FATAL_FAILURE(onServer(db));
    Session workstation(adminInfo(db));
    workstation.exec(QStringLiteral("INSERT INTO sets.expired (fz_rowid, number) VALUES (1, 7)"));
    // The refill as the program makes it, not yet committed.
    workstation.exec(QStringLiteral("BEGIN; LOCK TABLE sets.expired IN ACCESS EXCLUSIVE MODE NOWAIT; "
                                    "TRUNCATE sets.expired; INSERT INTO sets.expired (fz_rowid, number) VALUES (1, 8), (2, 9)"));
    const QString copy = inHome(QStringLiteral("copy"));
    const auto p = start(QStringLiteral("backup"), {QStringLiteral("fiscora"), copy});
    ASSERT_TRUE(p->waitForStarted());
    p->closeWriteChannel();
    Session watch(adminInfo(db));
    ASSERT_TRUE(waitFor([&] {
        return p->state() == QProcess::NotRunning ||
               watch.exec(QStringLiteral("SELECT count(*) FROM pg_locks WHERE relation = 'sets.expired'::regclass "
                                         "AND NOT granted")) == QStringLiteral("1");
    }));
    ASSERT_EQ(p->state(), QProcess::Running) << p->readAllStandardError().toStdString();
    workstation.exec(QStringLiteral("COMMIT"));
    const ScriptRun backup = finish(*p);
    ASSERT_EQ(backup.exitCode, 0) << backup.said();
    EXPECT_EQ(fileRows(QDir(copy).filePath(QStringLiteral("sets.db")), "SELECT Number FROM Expired ORDER BY rowid"),
              QStringLiteral("8 ; 9"));
}

// server-create's closing hint names the port it reached the server on.
TEST_F(ServerSetup, TheClosingHintNamesThePortUsed)
{
    // Another port: a socket of that number that leads to the test's cluster.
    QTemporaryDir other;
    ASSERT_TRUE(
        QFile::link(QDir(PgCluster::instance().socketFolder()).filePath(QStringLiteral(".s.PGSQL.5432")),
                    other.filePath(QStringLiteral(".s.PGSQL.6543"))));
    for (const QString& port : {QStringLiteral("5432"), QStringLiteral("6543")}) {
        SCOPED_TRACE(port.toStdString());
        environment_[QStringLiteral("PGPORT")] = port;
        environment_[QStringLiteral("PGHOST")] =
            port == QLatin1String("5432") ? PgCluster::instance().socketFolder() : other.path();
        const QString db = freshName();
        const ScriptRun r =
            run(QStringLiteral("server-create"), {QStringLiteral("fiscora"), db}, kPassword.toUtf8() + '\n');
        EXPECT_EQ(r.exitCode, 0) << r.said();
        EXPECT_TRUE(r.out.contains(QStringLiteral("\n    SERVER:%1:%2:%2:PASSWORD\n").arg(port, db)))
            << r.said();
    }
}

// A restore on a server whose script and terminal are killed with SIGKILL
// goes on in the tool: until it has ended, a restore, a backup and the
// tool run from another workstation's folder name it as a restore under
// way (never as a computer) and leave its scratch folder; the next run then
// tells how it ended.
TEST_F(ServerSetup, ARestoreKilledWithItsGroupIsToldAndKeepsItsHoldsUntilItEnds)
{
    const QString db = freshName();
    ASSERT_NO_FATAL_FAILURE(onServer(db));
    const QString copy = inHome(QStringLiteral("copy"));
    ASSERT_EQ(run(QStringLiteral("backup"), {QStringLiteral("fiscora"), copy}).exitCode, 0);
    const QString backedUp = serverRows(db);
    ASSERT_TRUE(PgCluster::instance().adminExec(
        db, QStringLiteral("UPDATE base_kasi.kasi_all SET model = 'Сега'"), nullptr));

    // The restore waits at its last table for a hold the test lets go.
    Session gate(adminInfo(db));
    ASSERT_EQ(gate.exec(QStringLiteral("SELECT pg_advisory_lock(4242)::text")), QString());
    ASSERT_TRUE(PgCluster::instance().adminExec(
        db,
        QStringLiteral(
            "CREATE FUNCTION list.gate() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            "PERFORM pg_advisory_lock(4242); PERFORM pg_advisory_unlock(4242); RETURN NULL; END $$; "
            "CREATE TRIGGER gate BEFORE INSERT ON list.models EXECUTE FUNCTION list.gate()"),
        nullptr));
    const auto p = start(QStringLiteral("restore"), {QStringLiteral("fiscora"), copy}, {}, true);
    ASSERT_TRUE(p->waitForStarted());
    p->closeWriteChannel();
    Session watch(adminInfo(QStringLiteral("postgres")));
    ASSERT_TRUE(waitFor([&] {
        return p->state() == QProcess::NotRunning ||
               watch.exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = '%1' AND "
                                         "wait_event = 'advisory'")
                              .arg(db)) == QStringLiteral("1");
    })) << watch
               .exec(QStringLiteral(
                         "SELECT string_agg(application_name || ' ' || coalesce(wait_event, '-') || ' ' || "
                         "left(query, 60), ' | ') FROM pg_stat_activity WHERE datname = '%1'")
                         .arg(db))
               .toStdString();
    ASSERT_EQ(p->state(), QProcess::Running) << p->readAllStandardError().toStdString();
    const QByteArray toolPath =
        QFile::encodeName(QDir(tree_.path()).filePath(QStringLiteral("build/fz_pgtool")));
    qint64 tool = 0;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (entry.toInt() > 0 && cmdline.open(QIODevice::ReadOnly) &&
            cmdline.readAll().startsWith(toolPath + QByteArray("\0restore\0", 9)))
            tool = entry.toInt();
    }
    ASSERT_NE(tool, 0);
    ::kill(-pid_t(p->processId()), SIGKILL);
    p->waitForFinished(60000);
    ASSERT_TRUE(processRunning(tool));

    // Its scratch folder, which names this program folder.
    QString scratch;
    for (const QFileInfo& dir :
         QDir(QDir::tempPath()).entryInfoList({QStringLiteral("fiscora-copies.*")}, QDir::Dirs)) {
        QFile restoring(QDir(dir.filePath()).filePath(QStringLiteral("restore")));
        if (restoring.open(QIODevice::ReadOnly) &&
            restoring.readAll().trimmed() == QFile::encodeName(QDir(folder()).canonicalPath()))
            scratch = dir.filePath();
    }
    ASSERT_FALSE(scratch.isEmpty());

    const QString underWay = QStringLiteral("is still under way");
    const ScriptRun again = run(QStringLiteral("restore"), {QStringLiteral("fiscora"), copy});
    const ScriptRun backup =
        run(QStringLiteral("backup"), {QStringLiteral("fiscora"), inHome(QStringLiteral("b"))});
    for (const ScriptRun& r : {again, backup}) {
        EXPECT_EQ(r.exitCode, 1) << r.said();
        EXPECT_TRUE(r.err.contains(QStringLiteral(": a restore started at "))) << r.said();
        EXPECT_TRUE(r.err.contains(underWay)) << r.said();
        EXPECT_FALSE(r.err.contains(QStringLiteral("in use by"))) << r.said();
    }
    EXPECT_TRUE(QFileInfo(scratch).isDir());
    // From another workstation's folder, the server's hold names it.
    QTemporaryDir before;
    QProcess other;
    other.start(QStringLiteral(FZ_PGTOOL),
                {QStringLiteral("restore"), QStringLiteral("fiscora"), workstationFolder(db),
                 QDir(tree_.path()).filePath(QStringLiteral("data")), copy, before.path(),
                 QStringLiteral("1")});
    ASSERT_TRUE(other.waitForFinished(60000));
    const QString otherSaid = QString::fromUtf8(other.readAllStandardError());
    EXPECT_EQ(other.exitCode(), 1) << otherSaid.toStdString();
    EXPECT_TRUE(otherSaid.contains(QStringLiteral(": a restore started at "))) << otherSaid.toStdString();
    EXPECT_TRUE(
        otherSaid.contains(QStringLiteral(" (process %1) %2 on the computer ").arg(tool).arg(underWay)))
        << otherSaid.toStdString();
    EXPECT_FALSE(otherSaid.contains(QStringLiteral("in use by"))) << otherSaid.toStdString();

    // Let go, it commits; once its processes have ended, the next run tells it.
    gate.exec(QStringLiteral("SELECT pg_advisory_unlock(4242)"));
    ASSERT_TRUE(waitFor([&] { return scratchOwnersEnded(scratch); }));
    EXPECT_EQ(serverRows(db), backedUp);
    const ScriptRun next =
        run(QStringLiteral("backup"), {QStringLiteral("fiscora"), inHome(QStringLiteral("c"))});
    EXPECT_EQ(next.exitCode, 0) << next.said();
    EXPECT_TRUE(next.err.startsWith(QStringLiteral("scripts/backup: the restore started at ")))
        << next.said();
    EXPECT_TRUE(next.err.contains(QStringLiteral(" went on after its script was stopped, and ended so:\n")))
        << next.said();
    EXPECT_TRUE(next.err.contains(QStringLiteral("\n  Restored and checked "))) << next.said();
    EXPECT_TRUE(next.err.contains(QStringLiteral("\n  To go back to it: "))) << next.said();
    EXPECT_FALSE(QFileInfo::exists(scratch));
}
