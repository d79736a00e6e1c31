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

#include <sys/stat.h>
#include <unistd.h>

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

QString sqliteTool(); // datacopy/scripttree.h

namespace
{

// Two users of one computer who share the group kSharedGroup, and no other.
constexpr int kSharedGroup = 4242;
constexpr int kFirstUser = 4301;
constexpr int kSecondUser = 4302;

// `program` with `args` run as `user` (root only drops to it) with the
// shared group, HOME being `home`, and FISCORA_DATA `data`.
void runAs(QProcess& process, int user, const QString& home, const QString& data, const QString& program,
           const QStringList& args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_DATA_HOME", "XDG_RUNTIME_DIR", "TEDORA_DATA"})
        env.remove(name);
    env.insert("HOME", home);
    env.insert("FISCORA_DATA", data);
    env.insert("FISCORA_EXIT_WHEN_SHOWN", "1");
    process.setProcessEnvironment(env);
    if (::geteuid() != 0) {
        process.start(program, args);
        return;
    }
    process.start("setpriv", QStringList{"--reuid=" + QString::number(user), "--regid=" + QString::number(user),
                                         "--groups=" + QString::number(kSharedGroup), "--inh-caps=-all", "--",
                                         program} +
                                 args);
}

} // namespace

// A data folder that several users of one computer share through a group
// (group-writable, set-group-ID): the files the first start makes are the
// group's to write, so the second user saves; a file the second user may
// not write is told naming the folder and what to do, in Bulgarian only.
TEST(InstalledStart, ASharedFoldersFilesAreItsGroupsToWrite)
{
    const bool twoUsers = ::geteuid() == 0;
    InstalledLayout layout(kPrograms[0]);
    const QString shared = layout.dir.filePath("shared");
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(layout.dir.path()).constData(), 0755), 0);
    QStringList homes;
    for (int user : {kFirstUser, kSecondUser}) {
        homes << layout.dir.filePath("home-" + QString::number(user));
        ASSERT_TRUE(QDir().mkpath(homes.last()));
        if (twoUsers) {
            ASSERT_EQ(::chown(QFile::encodeName(homes.last()).constData(), user, user), 0);
        }
    }
    if (twoUsers) {
        ASSERT_EQ(::chown(QFile::encodeName(shared).constData(), 0, kSharedGroup), 0);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 02770), 0);
    const auto start = [&](int user, const char* name) {
        SCOPED_TRACE(name);
        QProcess process;
        runAs(process, user, homes[user == kFirstUser ? 0 : 1], shared, layout.exe, {});
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        EXPECT_EQ(process.readAllStandardOutput(), QByteArray("shown\n"));
    };
    ASSERT_NO_FATAL_FAILURE(start(kFirstUser, "the first user"));
    const QStringList files = QDir(shared).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(files.size(), kPrograms[0].files.size());
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(shared + "/" + file).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0060, 0060u);
        if (twoUsers) {
            EXPECT_EQ(st.st_uid, uid_t(kFirstUser));
            EXPECT_EQ(st.st_gid, gid_t(kSharedGroup));
        }
    }
    // The second user saves into the first user's file.
    {
        QProcess sqlite;
        runAs(sqlite, kSecondUser, homes[1], shared, sqliteTool(),
              {shared + "/base_kasi.db", "INSERT INTO Kasi_all (Number, Ime_Firma) VALUES (1, 'Втори')"});
        ASSERT_TRUE(sqlite.waitForFinished(60000));
        EXPECT_EQ(sqlite.exitCode(), 0) << sqlite.readAllStandardError().toStdString();
    }
    ASSERT_NO_FATAL_FAILURE(start(kSecondUser, "the second user"));

    // A file as an earlier start left it (the first user's alone to write),
    // which this version must bring up: the second user's start says whose
    // folder and what to do.
    if (!twoUsers)
        GTEST_SKIP() << "a second user needs root to be made";
    {
        SqliteFile sets(shared + "/sets.db");
        ASSERT_TRUE(sets.exec("DROP TABLE Spravka")) << sets.error().toStdString();
    }
    ASSERT_EQ(::chmod(QFile::encodeName(shared + "/sets.db").constData(), 0644), 0);
    QProcess process;
    process.setReadChannel(QProcess::StandardError);
    runAs(process, kSecondUser, homes[1], shared, layout.exe, {});
    QString said;
    while (!said.contains("отново.") && process.waitForReadyRead(60000))
        said += QString::fromUtf8(process.readAllStandardError());
    process.kill();
    process.waitForFinished();
    EXPECT_TRUE(said.contains("Потребителят " + QString::number(kSecondUser) +
                              " няма право да записва във файла sets.db в папката с данните " + shared +
                              ". Тази версия на програмата трябва да го допълни (таблица Spravka), а файлът не е "
                              "променен. Дайте му право за запис в папката и файловете ѝ (на папка, обща за "
                              "няколко потребители: обща група с право за запис, chmod -R g+rwX " +
                              shared + ") и стартирайте програмата отново."))
        << said.toStdString();
    EXPECT_FALSE(said.contains("readonly")) << said.toStdString();
    EXPECT_FALSE(said.contains(":/")) << said.toStdString();
}
