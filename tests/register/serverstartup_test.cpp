// Fiscora started on a program folder that names a PostgreSQL server.
#include "support/harness.h"
#include "support/pgcluster.h"

#include "platform/db/database.h"
#include "platform/db/serversettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ServerStartUp, TheMainWindowShowsTheServersLastContract)
{
    QTemporaryDir dir;
    QString error;
    ASSERT_TRUE(PgCluster::instance().makeServerFolder(dir.path(), &error)) << error.toStdString();
    {
        Database db;
        ASSERT_TRUE(db.open(dir.path(), QStringLiteral("base_kasi.db"))) << db.errorText().toStdString();
        for (const QString& firm : {QStringLiteral("Първа"), QStringLiteral("Сървърна фирма „Юг“")})
            ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO Kasi_all (Ime_Firma, Dan_Number) VALUES (?, '123')"),
                                {firm}, &error))
                << error.toStdString();
    }
    TestProgram p(dir.path());
    QWidget* w = p.open("Servise");
    ASSERT_NE(w, nullptr) << p.messages().shown().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(text(w, "Number"), "2");
    EXPECT_EQ(text(w, "Ime_Firma"), "Сървърна фирма „Юг“");
    EXPECT_TRUE(p.messages().shown().isEmpty());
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
    EXPECT_EQ(p.messages().shown(), QStringList{QStringLiteral("Няма връзка със сървъра /nonexistent/fiscora:5999.")});
}
