// scripts/import as a user runs it, in a tree laid out like the checkout
// (scripts/, data/, build/<program> holding the data), on either engine.
#include "oldprogram.h"

#include "support/testbase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// Each test gets its own tree laid out like the checkout, with the three scripts, every data file,
// a link to the built old-import tool and fresh program data for the parameter engine.
class ImportCommand : public EngineTest
{
protected:
    void SetUp() override
    {
        QDir root(tree_.path());
        ASSERT_TRUE(root.mkpath(QStringLiteral("scripts")) && root.mkpath(QStringLiteral("data")) &&
                    root.mkpath(QStringLiteral("build/fiscora")));
        const QDir src(QStringLiteral(FZ_SOURCE_DIR));
        for (const char* s : {"import", "copies.sh", "places.sh"})
            ASSERT_TRUE(QFile::copy(src.filePath(QStringLiteral("scripts/") + QLatin1String(s)),
                                    root.filePath(QStringLiteral("scripts/") + QLatin1String(s))));
        for (const QString& f : QDir(src.filePath(QStringLiteral("data"))).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(src.filePath(QStringLiteral("data/") + f), root.filePath(QStringLiteral("data/") + f)));
        // The tool is linked, not copied, under build/fz_oldimport, beside the data folder.
        ASSERT_TRUE(QFile::link(QStringLiteral(FZ_OLDIMPORT), root.filePath(QStringLiteral("build/fz_oldimport"))));
        // database_ receives the server database that TearDown drops; the data themselves land in
        // build/fiscora.
        makeProgramData(data(), GetParam(), &database_);
    }
    void TearDown() override { dropServerDatabase(database_); }

    QString data() const { return QDir(tree_.path()).filePath(QStringLiteral("build/fiscora")); }

    struct Run {
        // Stays -1 when the script did not end normally.
        int exit = -1;
        QString out, err;
    };
    // The script runs under bash with HOME and the working folder set to an empty temporary
    // folder, so it is exercised from outside the tree.
    Run run(const QStringList& args)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home_.path());
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(home_.path());
        p.start(QStringLiteral("bash"), QStringList{QDir(tree_.path()).filePath(QStringLiteral("scripts/import"))} + args);
        // Waits up to two minutes; a timeout records a failure, and whatever output exists is
        // still returned.
        EXPECT_TRUE(p.waitForFinished(120000));
        // A crash exit gives -1 rather than the meaningless exit code.
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

    QTemporaryDir tree_, home_;
    QString database_;
};

TEST_P(ImportCommand, BringsTheOldFilesOnceAndThenRefusesNamingWhatTheDataHold)
{
    const QString old = oldFolder(QStringLiteral("plain"), QStringLiteral("fiscora"));
    const Run first = run({QStringLiteral("fiscora"), old});
    EXPECT_EQ(first.exit, 0) << first.err.toStdString();
    EXPECT_TRUE(first.out.contains(QStringLiteral("base_kasi.mdb, Kasi_all: 287 rows read, 287 brought in; the next number is 301")))
        << first.out.toStdString();
    EXPECT_TRUE(first.out.trimmed().endsWith(QStringLiteral("The old program's data came over.")));

    // This run names only the folder; it must stop with exit 1 because the data already hold 287
    // contracts.
    const Run again = run({old});
    EXPECT_EQ(again.exit, 1);
    EXPECT_TRUE(again.err.contains(QStringLiteral("already hold contracts (287)"))) << again.err.toStdString();
    EXPECT_TRUE(again.err.trimmed().endsWith(QStringLiteral("Nothing was changed.")));
}

// None of these runs may import: help exits 0 wherever the flag stands, an unknown option exits 2,
// a missing folder exits 1.
TEST_P(ImportCommand, HelpAndOptionsChangeNothing)
{
    const QString old = oldFolder(QStringLiteral("plain"), QStringLiteral("fiscora"));
    const Run help = run({QStringLiteral("--help"), old});
    EXPECT_EQ(help.exit, 0);
    EXPECT_TRUE(help.out.startsWith(QStringLiteral("usage: scripts/import [fiscora|tedora] OLD_FOLDER")));
    const Run h = run({QStringLiteral("fiscora"), QStringLiteral("-h")});
    EXPECT_EQ(h.exit, 0);
    const Run option = run({QStringLiteral("-n"), old});
    EXPECT_EQ(option.exit, 2);
    EXPECT_TRUE(option.err.contains(QStringLiteral("\"-n\" is not an option"))) << option.err.toStdString();
    const Run missing = run({QStringLiteral("tedora"), QDir(home_.path()).filePath(QStringLiteral("no such folder"))});
    EXPECT_EQ(missing.exit, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("is not there. Nothing was changed.")));
    // An empty Kasi_all proves that no run above brought data in.
    EXPECT_EQ(runSql(data(), QStringLiteral("base_kasi.db"), QStringLiteral("SELECT count(*) FROM Kasi_all")).value(0).value(0).toInt(), 0);
}

FZ_ON_BOTH_ENGINES(ImportCommand);

} // namespace
