// scripts/server-upgrade on a database that an older package's
// scripts/server-create made, with data in it: what the schemas gained comes,
// with the change log and the program's role's rights, the data stay, and a
// workstation that starts before it is told the command to run.
#include "serversetup/setuptree.h"

#include "platform/db/engines.h"
#include "support/testbase.h"

#include <gtest/gtest.h>

namespace
{

// The program's schemas on the server: every field of every table, the
// indexes and functions, one text.
QString catalogOf(const QString& db)
{
    return Session(adminInfo(db))
        .exec(QStringLiteral(
            "SELECT string_agg(x, ' ' ORDER BY x) FROM ("
            "SELECT n.nspname || '.' || c.relname || '.' || coalesce(a.attname, '') AS x FROM pg_class c "
            "JOIN pg_namespace n ON n.oid = c.relnamespace LEFT JOIN pg_attribute a ON a.attrelid = c.oid "
            "AND a.attnum > 0 AND NOT a.attisdropped WHERE n.nspname IN ('base_kasi','maint','term','sets','dann','list') "
            "UNION ALL SELECT n.nspname || '.' || p.proname FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
            "WHERE n.nspname IN ('base_kasi','maint','term','sets','dann','list')) s"));
}

// Every row of the program's tables, each field by its name (an added field
// comes last in a row).
QString rowsOf(const QString& db)
{
    return Session(adminInfo(db))
        .exec(QStringLiteral("SELECT string_agg(x, ' ' ORDER BY x) FROM (SELECT "
                             "format('%s.%s: %s', table_schema, table_name, "
                             "query_to_xml(format('SELECT to_jsonb(t)::text AS r FROM %I.%I t ORDER BY 1', "
                             "table_schema, table_name), true, false, '')) AS x "
                             "FROM information_schema.tables WHERE table_schema IN "
                             "('base_kasi','maint','term','sets','dann','list') AND table_name NOT LIKE 'fz\\_%') s"));
}

// What an older package's server-create made lacks: the table Expired with
// its key counter and change log, two fields of the contracts, an index,
// the role's right to empty the list Spravka at once, and today's change
// log of the contracts (an older one notes a refill key by key).
const char* const kOlder =
    "DROP TABLE sets.expired; DROP FUNCTION sets.fz_key_expired(), sets.fz_log_expired();"
    "DELETE FROM sets.fz_keys WHERE tbl = 'expired';"
    "ALTER TABLE base_kasi.kasi_all DROP COLUMN yn3, DROP COLUMN tx6; DROP INDEX maint.facturi_nar1;"
    "CREATE OR REPLACE FUNCTION base_kasi.fz_log_kasi_all() RETURNS trigger LANGUAGE plpgsql AS "
    "$$BEGIN RETURN NULL; END$$;"
    "DO $$BEGIN EXECUTE format('REVOKE TRUNCATE ON sets.spravka FROM %I', current_database()); END$$";

class ServerUpgrade : public ServerSetup
{
protected:
    void older(const QString& db)
    {
        QString error;
        ASSERT_TRUE(PgCluster::instance().adminExec(db, QString::fromLatin1(kOlder), &error)) << error.toStdString();
    }
    // The start of a workstation on `db`: what it is told, empty when it may start.
    QString startOn(const QString& db)
    {
        // Fiscora's schemas, as it carries them.
        QTemporaryDir schemas;
        for (const char* f : {"base_kasi", "maint", "term", "sets", "dann", "list"})
            EXPECT_TRUE(QFile::copy(QStringLiteral(FZ_SOURCE_DIR "/data/%1.sql").arg(QLatin1String(f)),
                                    schemas.filePath(QStringLiteral("%1.sql").arg(QLatin1String(f)))));
        QString error;
        qputenv("HOME", home_.path().toUtf8());
        const bool started = engines::bringUp(workstationFolder(db), schemas.path(), QStringLiteral("fiscora"),
                                              QStringLiteral("scripts/"), &error);
        EXPECT_EQ(started, error.isEmpty()) << error.toStdString();
        return error;
    }
};

TEST_F(ServerUpgrade, AnOlderSchemaGetsWhatItLackedAndKeepsItsData)
{
    const QString db = freshName();
    ASSERT_NO_FATAL_FAILURE(onServer(db));
    const QString today = catalogOf(db);
    const QString rows = rowsOf(db);
    ASSERT_NO_FATAL_FAILURE(older(db));
    ASSERT_NE(catalogOf(db), today);

    // A workstation that starts is told at once what is missing and what to run.
    EXPECT_EQ(startOn(db),
              QStringLiteral("Данните на сървъра %1:5432 (базата данни %2) са от по-стара версия на програмата: "
                             "липсват полето Kasi_all.yn3 в данните base_kasi, полето Kasi_all.tx6 в данните "
                             "base_kasi, таблицата Expired в данните sets. Администраторът на сървъра трябва да ги "
                             "добави с командата „sudo scripts/server-upgrade fiscora %2“ и програмата да бъде "
                             "стартирана отново.")
                  .arg(PgCluster::instance().socketFolder(), db));

    const ScriptRun r = run(QStringLiteral("server-upgrade"), {QStringLiteral("fiscora"), db});
    ASSERT_EQ(r.exitCode, 0) << r.said();
    EXPECT_EQ(r.out, QStringLiteral("Added to the database %1 of fiscora, with the rights of its role %1:\n"
                                    "    the field base_kasi.Kasi_all.yn3\n"
                                    "    the field base_kasi.Kasi_all.tx6\n"
                                    "    today's change log of the tables of base_kasi (Kasi_all)\n"
                                    "    the index maint.facturi_nar1\n"
                                    "    the table sets.Expired\n"
                                    "    the right of the role %1 to empty the list sets.Spravka at once (TRUNCATE)\n"
                                    "The workstations can start fiscora on it again.\n")
                         .arg(db));
    EXPECT_EQ(catalogOf(db), today);
    EXPECT_EQ(rowsOf(db), rows); // the data stay; an added field with a default has it
    EXPECT_TRUE(rows.contains(QStringLiteral("ЕТ Ябълка"))) << rows.toStdString();
    EXPECT_EQ(startOn(db), QString());

    // The program's role writes the new table and fields, the change log
    // records it, and the role may no more than on any table.
    ASSERT_NO_FATAL_FAILURE(passwordIn(db));
    Session role(asRole(db));
    ASSERT_TRUE(role.ok()) << role.error().toStdString();
    QString state;
    role.exec(QStringLiteral("INSERT INTO sets.expired (number, ime_firma) VALUES (2, 'ЕТ Ябълка')"), &state);
    EXPECT_EQ(state, QString());
    role.exec(QStringLiteral("UPDATE base_kasi.kasi_all SET tx6 = 'ново', yn3 = 1 WHERE number = 2"), &state);
    EXPECT_EQ(state, QString());
    EXPECT_EQ(role.exec(QStringLiteral("SELECT count(*) FROM sets.fz_changes WHERE tbl = 'expired'")), QStringLiteral("1"));
    role.exec(QStringLiteral("ALTER TABLE sets.expired ADD COLUMN x int"), &state);
    EXPECT_EQ(state, QStringLiteral("42501"));
    role.exec(QStringLiteral("DELETE FROM sets.fz_keys WHERE tbl = 'expired'"), &state);
    EXPECT_EQ(state, QStringLiteral("42501"));
    // The scratch lists alone may be emptied at once, and a refill of many
    // contracts is one note in the log again.
    for (const char* list : {"sets.expired", "sets.spravka"}) {
        role.exec(QStringLiteral("TRUNCATE %1").arg(QLatin1String(list)), &state);
        EXPECT_EQ(state, QString()) << list;
    }
    role.exec(QStringLiteral("TRUNCATE base_kasi.kasi_all"), &state);
    EXPECT_EQ(state, QStringLiteral("42501"));
    Session owner(adminInfo(db));
    owner.exec(QStringLiteral("BEGIN; TRUNCATE base_kasi.kasi_all; "
                              "INSERT INTO base_kasi.kasi_all (number) SELECT generate_series(1, 2000)"));
    EXPECT_EQ(owner.exec(QStringLiteral("SELECT count(*) FILTER (WHERE key IS NULL) > 0 AND count(*) FILTER (WHERE "
                                        "key IS NOT NULL) = 0 FROM base_kasi.fz_changes WHERE xact = pg_current_xact_id()")),
              QStringLiteral("t"));
    owner.exec(QStringLiteral("ROLLBACK"));

    // Nothing more to add is no error, and changes nothing.
    const ScriptRun again = run(QStringLiteral("server-upgrade"), {QStringLiteral("fiscora"), db});
    EXPECT_EQ(again.exitCode, 0) << again.said();
    EXPECT_TRUE(again.out.contains(QStringLiteral("nothing to add"))) << again.said();
    EXPECT_EQ(catalogOf(db), today);
}

// What the command was given is checked before anything is changed, and a
// failure half-way leaves the database as it was.
TEST_F(ServerUpgrade, RefusesWithAReasonAndChangesNothing)
{
    const QString db = freshName(), tedora = freshName(), foreign = freshName();
    ASSERT_NO_FATAL_FAILURE(create(db));
    const ScriptRun made = run(QStringLiteral("server-create"), {QStringLiteral("tedora"), tedora}, kPassword.toUtf8() + '\n');
    ASSERT_EQ(made.exitCode, 0) << made.said();
    ASSERT_TRUE(PgCluster::instance().adminExec(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE %1").arg(foreign), nullptr));
    ASSERT_NO_FATAL_FAILURE(older(db));
    const QString before = catalogOf(db);
    struct Case {
        const char* name;
        QStringList args;
        const char* sql; // done first, as the administrator, in `db`
        int exitCode;
        QString said;
    };
    const Case cases[] = {
        {"help", {QStringLiteral("--help")}, "", 0, QStringLiteral("usage: sudo scripts/server-upgrade fiscora|tedora [DATABASE]")},
        {"no program", {QStringLiteral("fiscor")}, "", 2, QStringLiteral("is not a program")},
        {"unsafe name", {QStringLiteral("fiscora"), QStringLiteral("a'b")}, "", 2, QStringLiteral("is not a name")},
        {"no database", {QStringLiteral("fiscora"), QStringLiteral("nosuch")}, "", 1,
         QStringLiteral("The server has no database nosuch. Make it with \"sudo scripts/server-create fiscora nosuch\".")},
        {"not server-create's", {QStringLiteral("fiscora"), foreign}, "", 1, QStringLiteral("belongs to the role fz_admin")},
        {"the other program's", {QStringLiteral("fiscora"), tedora}, "", 1, QStringLiteral("has no schema base_kasi")},
        // The second table added meets a function left behind: the first is undone.
        {"fails half-way", {QStringLiteral("fiscora"), db},
         "CREATE FUNCTION sets.fz_log_expired() RETURNS int LANGUAGE sql AS 'SELECT 1'", 1,
         QStringLiteral("cannot be added to the database")},
        {"no change log", {QStringLiteral("fiscora"), db},
         "DROP FUNCTION sets.fz_log_expired(); ALTER TABLE maint.fz_changes RENAME TO fz_away", 1,
         QStringLiteral("has no change log")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (*c.sql) {
            ASSERT_TRUE(PgCluster::instance().adminExec(db, QString::fromLatin1(c.sql), nullptr));
        }
        const QString now = catalogOf(db);
        const ScriptRun r = run(QStringLiteral("server-upgrade"), c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.said();
        EXPECT_TRUE((c.exitCode ? r.err : r.out).contains(c.said)) << r.said();
        if (c.exitCode == 1) {
            EXPECT_TRUE(r.err.endsWith(QStringLiteral("Nothing was changed on the server.\n"))) << r.said();
        }
        EXPECT_EQ(catalogOf(db), now);
    }
    EXPECT_NE(before, QString());
}

} // namespace
