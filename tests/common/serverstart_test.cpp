// The start of a program on a folder that names a server: the server's
// schemas are checked, the folder's leftover data files are left alone, and
// a server that lacks what the schemas gained is told with the command that
// adds it.
#include "common/datafolder.h"
#include "support/pgcluster.h"
#include "support/testbase.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// Every file of the folder, its name and its bytes' hash.
QStringList fingerprint(const QString& folder)
{
    QStringList out;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        QFile f(QDir(folder).filePath(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        out << name + QLatin1Char(' ') + QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex());
    }
    return out;
}

} // namespace

TEST(ServerStart, ChecksTheServerAndLeavesTheFoldersLeftoverFilesAlone)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    makeDatabaseFiles(folder.path());
    // Left behind by the move: a file damaged since, and one of an older schema.
    {
        QFile damaged(folder.filePath(QStringLiteral("base_kasi.db")));
        ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
        ASSERT_TRUE(damaged.seek(0) && damaged.write(QByteArray(100, 'x')) == 100);
    }
    ASSERT_TRUE(QFile::remove(folder.filePath(QStringLiteral("maint.db"))));
    QString error, db;
    ASSERT_TRUE(PgCluster::instance().makeServerFolder(folder.path(), &error, &db)) << error.toStdString();
    const QStringList files = fingerprint(folder.path());

    ScriptedMessages messages;
    QString opened;
    EXPECT_TRUE(openDataFolder(QStringLiteral("fiscora"), folder.path(), QStringLiteral(FZ_SOURCE_DIR "/data"),
                               messages, &opened));
    EXPECT_EQ(messages.shown(), QStringList());
    EXPECT_EQ(opened, folder.path());
    EXPECT_EQ(fingerprint(folder.path()), files);

    // A server an older package made lacks a table and a field.
    ASSERT_TRUE(PgCluster::instance().adminExec(
        db, QStringLiteral("DROP TABLE sets.expired; ALTER TABLE base_kasi.kasi_all DROP COLUMN tx6"), &error))
        << error.toStdString();
    EXPECT_FALSE(openDataFolder(QStringLiteral("fiscora"), folder.path(), QStringLiteral(FZ_SOURCE_DIR "/data"),
                                messages, &opened));
    EXPECT_EQ(messages.shown(),
              QStringList{QStringLiteral(
                              "Данните на сървъра %1:5432 (базата данни %2) са от по-стара версия на програмата: "
                              "липсват полето Kasi_all.tx6 в данните base_kasi, таблицата Expired в данните sets. "
                              "Администраторът на сървъра трябва да ги добави с командата „sudo "
                              "scripts/server-upgrade fiscora %2“ и програмата да бъде стартирана отново.")
                              .arg(PgCluster::instance().socketFolder(), db)});
    EXPECT_EQ(fingerprint(folder.path()), files);
}
