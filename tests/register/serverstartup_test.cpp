// Fiscora started on a program folder that names a PostgreSQL server.
#include "support/faults.h"
#include "support/harness.h"
#include "support/pgcluster.h"

#include "platform/db/database.h"
#include "platform/db/serversettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// A server folder in `dir` whose contracts are the rows `rows` (each the
// values of `fields` as SQL), added in order.
void serverFolderWith(const QTemporaryDir& dir, const QString& fields, const QStringList& rows)
{
    QString error;
    ASSERT_TRUE(PgCluster::instance().makeServerFolder(dir.path(), &error)) << error.toStdString();
    Database db;
    ASSERT_TRUE(db.open(dir.path(), QStringLiteral("base_kasi.db"))) << db.errorText().toStdString();
    for (const QString& values : rows)
        ASSERT_TRUE(
            db.exec(QStringLiteral("INSERT INTO Kasi_all (%1) VALUES (%2)").arg(fields, values), {}, &error))
            << error.toStdString();
}

} // namespace

TEST(ServerStartUp, TheMainWindowShowsTheServersLastContract)
{
    QTemporaryDir dir;
    serverFolderWith(dir, QStringLiteral("Ime_Firma, Dan_Number"),
                     {QStringLiteral("'Първа', '123'"), QStringLiteral("'Сървърна фирма „Юг“', '123'")});
    TestProgram p(dir.path());
    QWidget* w = p.open("Servise");
    ASSERT_NE(w, nullptr) << p.messages().shown().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(text(w, "Number"), "2");
    EXPECT_EQ(text(w, "Ime_Firma"), "Сървърна фирма „Юг“");
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

// The counters of the first contract shown read the contracts' counted
// fields together: one read of the table whole, not one per field.
TEST(ServerStartUp, TheStartsCountersReadTheContractsOnce)
{
    QTemporaryDir dir;
    serverFolderWith(dir, QStringLiteral("Number_EKA, Dan_Number, End_Data"),
                     {QStringLiteral("'К1', '200', '01.01.2020'"), QStringLiteral("'К2', '200', NULL")});
    ServerFaults faults;
    faults.countAll();
    TestProgram p(dir.path());
    QWidget* w = p.open("Servise");
    ASSERT_NE(w, nullptr) << p.messages().shown().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(text(w, "Label23"), QStringLiteral("Брой Договори на ФУ : 1"));
    EXPECT_EQ(text(w, "Label25"), QStringLiteral("Брой ФУ на тази фирма : 2"));
    QStringList whole;
    for (const QString& schema : faults.schemas())
        for (const QString& s : faults.statements(schema))
            if (s.contains(QStringLiteral("kasi_all")) && !s.contains(QStringLiteral("WHERE")) &&
                (s.contains(QStringLiteral("number_eka")) || s.contains(QStringLiteral("dan_number"))))
                whole << s;
    EXPECT_EQ(whole.size(), 1) << whole.join(QLatin1Char('\n')).toStdString();
}

// A server that cannot be reached at start: one message naming it, and the
// program ends (its main window does not open).
TEST(ServerStartUp, AServerThatCannotBeReachedIsOneMessageAndNoWindow)
{
    QTemporaryDir dir;
    QFile settings(QDir(dir.path()).filePath(ServerSettings::fileName()));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("host = /nonexistent/fiscora\nport = 5999\ndbname = fiscora\n");
    settings.close();
    TestProgram p(dir.path());
    EXPECT_EQ(p.open("Servise"), nullptr);
    EXPECT_EQ(p.messages().shown(),
              QStringList{QStringLiteral("Няма връзка със сървъра /nonexistent/fiscora:5999.")});
}
