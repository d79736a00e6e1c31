#pragma once

// The tree the set-up commands run in, laid out like the source tree (the
// scripts, data/, build/fz_pgtool, build/fz_makedb and build/fiscora with
// its data files), the test's own cluster, and sessions on it.
#include "support/pgcluster.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

#include <unistd.h>

inline const QString kPassword = QStringLiteral("Тайна-парола 7'$x");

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

inline QString adminInfo(const QString& db)
{
    return QStringLiteral("host='%1' port=5432 user=fz_admin dbname=%2").arg(PgCluster::instance().socketFolder(), db);
}

inline void sqlite(const QString& path, const char* sql)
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
        for (const char* s : {"server-create", "server-move", "server-upgrade", "backup", "restore", "copies.sh", "places.sh"})
            ASSERT_TRUE(QFile::copy(src.filePath(QStringLiteral("scripts/") + QLatin1String(s)),
                                    root.filePath(QStringLiteral("scripts/") + QLatin1String(s))));
        for (const QString& f : QDir(src.filePath(QStringLiteral("data"))).entryList({QStringLiteral("*.sql")}))
            ASSERT_TRUE(QFile::copy(src.filePath(QStringLiteral("data/") + f), root.filePath(QStringLiteral("data/") + f)));
        ASSERT_TRUE(QFile::link(QStringLiteral(FZ_PGTOOL), root.filePath(QStringLiteral("build/fz_pgtool"))));
        ASSERT_TRUE(QFile::link(QStringLiteral(FZ_MAKEDB), root.filePath(QStringLiteral("build/fz_makedb"))));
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
        const auto p = start(script, args, extraPath);
        p->write(input);
        p->closeWriteChannel();
        return finish(*p);
    }
    // `ownGroup`: in a process group of its own, as a terminal starts it.
    std::unique_ptr<QProcess> start(const QString& script, const QStringList& args,
                                    const QString& extraPath = {}, bool ownGroup = false) const
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGHOST"), PgCluster::instance().socketFolder());
        env.insert(QStringLiteral("PGPORT"), QStringLiteral("5432"));
        env.insert(QStringLiteral("PGUSER"), QStringLiteral("fz_admin"));
        env.insert(QStringLiteral("HOME"), home_.path());
        env.remove(QStringLiteral("PGPASSFILE"));
        if (!extraPath.isEmpty())
            env.insert(QStringLiteral("PATH"), extraPath + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        for (auto it = environment_.begin(); it != environment_.end(); ++it)
            env.insert(it.key(), it.value());
        if (ownGroup)
            p->setChildProcessModifier([] { ::setsid(); });
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(home_.path());
        p->start(QDir(tree_.path()).filePath(QStringLiteral("scripts/") + script), args);
        return p;
    }
    static ScriptRun finish(QProcess& p)
    {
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
        // The workstations this test process stands for find it there too.
        qputenv("PGPASSFILE", pgpass.fileName().toUtf8());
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

    // The program folder of a workstation on `db`, as server-move writes it.
    QString workstationFolder(const QString& db)
    {
        QFile conf(QDir(station_.path()).filePath(QStringLiteral("server.conf")));
        if (!conf.open(QIODevice::WriteOnly))
            return QString();
        conf.write(QStringLiteral("host = %1\nport = 5432\ndbname = %2\nuser = %2\n")
                       .arg(PgCluster::instance().socketFolder(), db)
                       .toUtf8());
        return station_.path();
    }
    // server-create, then server-move of the fixture's files into `db`.
    void onServer(const QString& db)
    {
        ASSERT_NO_FATAL_FAILURE(create(db));
        const ScriptRun r = run(QStringLiteral("server-move"), moveArgs(db));
        ASSERT_EQ(r.exitCode, 0) << r.said();
    }
    // Every row of every table of the program's schemas, no value apart from
    // an empty text; the key counters are checked by the keys they give.
    static QString serverRows(const QString& db)
    {
        Session s(adminInfo(db));
        QString all;
        const QString tables = s.exec(QStringLiteral(
            "SELECT string_agg(table_schema || '.' || table_name, ' ' ORDER BY 1) FROM information_schema.tables "
            "WHERE table_schema IN ('base_kasi', 'maint', 'term', 'sets', 'dann', 'list') AND table_name NOT LIKE 'fz\\_%'"));
        for (const QString& t : tables.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            all += t + QStringLiteral(": ") +
                   s.exec(QStringLiteral("SELECT string_agg(x::text, ' ; ' ORDER BY x::text) FROM %1 x").arg(t)) +
                   QLatin1Char('\n');
        return all;
    }
    // The key the next contract added on the server gets.
    static QString nextContract(const QString& db)
    {
        return Session(adminInfo(db)).exec(
            QStringLiteral("INSERT INTO base_kasi.kasi_all (ime_firma) VALUES ('Следващ') RETURNING number"));
    }
    // The folders in the home folder, where a restore keeps the data it replaces.
    QStringList homeFolders() const { return QDir(home_.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot); }
    QString inHome(const QString& name) const { return QDir(home_.path()).filePath(name); }

    QMap<QString, QString> environment_; // set for the scripts a test runs, over the above
    QTemporaryDir tree_{QDir::tempPath() + QStringLiteral("/server setup's tree XXXXXX")};
    QTemporaryDir home_;
    QTemporaryDir station_;
};

inline QString freshName()
{
    static int databases = 0;
    return QStringLiteral("fz_setup%1_%2").arg(::getpid()).arg(++databases);
}
