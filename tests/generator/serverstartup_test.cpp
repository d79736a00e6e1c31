// Tedora started on a program folder that names a PostgreSQL server.
#include "support/pgcluster.h"
#include "support/tedoraharness.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

TEST(TedoraServerStartUp, TheMainWindowShowsTheServersFirmRecord)
{
    TedoraProgram p;
    QString error;
    ASSERT_TRUE(PgCluster::instance().makeServerFolder(p.folder(), &error)) << error.toStdString();
    // On the server now: the shipped firm row is the server's.
    p.sql("free.db", "UPDATE serv SET Ime_Firma = 'Сървърен сервиз', Phone = '02 123'");
    QWidget* w = p.open("Servise");
    ASSERT_NE(w, nullptr) << p.messages().shown().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(text(w, "Ime_Firma"), "Сървърен сервиз");
    EXPECT_EQ(p.state().firm.value("FirmName"), "Сървърен сервиз");
    EXPECT_TRUE(p.messages().shown().isEmpty());
    {
        // The folder's own file, left beside the settings, was not used.
        QSqlDatabase file = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("untouched"));
        file.setDatabaseName(QDir(p.folder()).filePath(QStringLiteral("free.db")));
        ASSERT_TRUE(file.open());
        QSqlQuery q(file);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT Ime_Firma FROM serv")) && q.next());
        EXPECT_EQ(q.value(0).toString(), QStringLiteral(" "));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("untouched"));
}
