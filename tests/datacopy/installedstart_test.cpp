// Both programs started as the package installs them (the executable in
// bin/, the shipped data files in share/fiscora/<program>/), by a user with a
// fresh home: the data folder made under it, every file with every table,
// brought up at a later start, and refused when it cannot be made.
#include "datacopy/copycheck.h"
#include "support/testbase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

struct Installed {
    const char* program;
    const char* built;
    QStringList files;
};

const Installed kPrograms[] = {
    {"fiscora", FZ_FISCORA, {"base_kasi", "dann", "list", "maint", "sets", "term"}},
    {"tedora", FZ_TEDORA, {"dann", "free", "list", "sets"}},
};

// The package's layout in a temporary folder, with a home of its own.
struct InstalledLayout {
    QTemporaryDir dir;
    QString exe, shipped, home;

    explicit InstalledLayout(const Installed& p)
    {
        const QString program = QString::fromLatin1(p.program);
        exe = dir.filePath("usr/bin/" + program);
        shipped = dir.filePath("usr/share/fiscora/" + program);
        home = dir.filePath("home");
        QTemporaryDir made;
        makeDatabaseFiles(made.path());
        EXPECT_TRUE(QDir().mkpath(dir.filePath("usr/bin")) && QDir().mkpath(shipped) && QDir().mkpath(home));
        EXPECT_TRUE(QFile::copy(QString::fromLatin1(p.built), exe));
        for (const QString& file : p.files)
            EXPECT_TRUE(QFile::copy(made.filePath(file + ".db"), shipped + "/" + file + ".db"));
    }

    // Starts the program with the environment a desktop gives a user of that home,
    // `more` added; the started program answers once its main window is shown.
    void start(QProcess& process, const QHash<QString, QString>& more = {}) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"XDG_DATA_HOME", "FISCORA_DATA", "TEDORA_DATA"})
            env.remove(name);
        env.insert("HOME", home);
        env.insert("FISCORA_EXIT_WHEN_SHOWN", "1");
        for (auto it = more.begin(); it != more.end(); ++it)
            env.insert(it.key(), it.value());
        process.setProcessEnvironment(env);
        process.start(exe, {});
    }
};

QStringList tablesOf(const QString& path)
{
    SqliteFile file(path);
    QStringList tables;
    EXPECT_TRUE(file.rows("SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite%' "
                          "ORDER BY name",
                          &tables))
        << file.error().toStdString();
    return tables;
}

} // namespace

TEST(InstalledStart, TheDataFolderIsMadeUnderTheHomeAndBroughtUpAtEveryStart)
{
    for (const Installed& p : kPrograms) {
        SCOPED_TRACE(p.program);
        InstalledLayout layout(p);
        const QString data = layout.home + "/.local/share/" + QString::fromLatin1(p.program);
        auto startUntilShown = [&] {
            QProcess process;
            layout.start(process);
            ASSERT_TRUE(process.waitForFinished(60000));
            EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
            EXPECT_EQ(process.readAllStandardOutput(), QByteArray("shown\n"));
        };
        ASSERT_NO_FATAL_FAILURE(startUntilShown());
        QStringList expected;
        for (const QString& file : p.files)
            expected << file + ".db";
        EXPECT_EQ(QDir(data).entryList(QDir::Files | QDir::Hidden), expected);
        for (const QString& file : p.files)
            EXPECT_EQ(tablesOf(data + "/" + file + ".db"), tablesOf(layout.shipped + "/" + file + ".db")) << file.toStdString();

        // The user's data kept; what a newer package's schema has is added.
        {
            SqliteFile sets(data + "/sets.db");
            ASSERT_TRUE(sets.exec("DROP TABLE Spravka; UPDATE Path SET spr1 = '01.01.2026'")) << sets.error().toStdString();
        }
        ASSERT_TRUE(QFile::remove(data + "/dann.db"));
        ASSERT_NO_FATAL_FAILURE(startUntilShown());
        EXPECT_EQ(tablesOf(data + "/sets.db"), tablesOf(layout.shipped + "/sets.db"));
        EXPECT_EQ(tablesOf(data + "/dann.db"), tablesOf(layout.shipped + "/dann.db"));
        SqliteFile sets(data + "/sets.db");
        QStringList period;
        ASSERT_TRUE(sets.rows("SELECT spr1 FROM Path", &period));
        EXPECT_EQ(period, QStringList{"01.01.2026"});
        EXPECT_FALSE(QFileInfo::exists(layout.dir.filePath("usr/bin/sets.db"))); // nothing beside the program
    }
}

// A data folder that cannot be made is told, on the terminal too, and
// nothing is made or changed.
TEST(InstalledStart, ADataFolderThatCannotBeMadeIsToldAndNothingIsMade)
{
    for (const Installed& p : kPrograms) {
        SCOPED_TRACE(p.program);
        InstalledLayout layout(p);
        const QString blocker = layout.dir.filePath("a file");
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("the user's") == 10 && file.flush());
        file.close();
        const QString variable = QString::fromLatin1(p.program).toUpper() + "_DATA";
        QProcess process;
        process.setReadChannel(QProcess::StandardError);
        layout.start(process, {{variable, blocker + "/data"}});
        // Said on the terminal, then in a message box that waits for the user.
        const QString says =
            "Папката с данните " + blocker + "/data не може да бъде създадена: " + blocker +
            " е файл, а не папка. Преместете файла или посочете друга папка с променливата " + variable +
            " и стартирайте програмата отново.";
        QString said;
        while (!said.contains("отново.") && process.waitForReadyRead(60000))
            said += QString::fromUtf8(process.readAllStandardError());
        process.kill();
        process.waitForFinished();
        EXPECT_TRUE(said.contains(says)) << said.toStdString();
        EXPECT_EQ(QDir(layout.dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList({"a file", "home", "usr"}));
        EXPECT_TRUE(QDir(layout.home).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }
}
