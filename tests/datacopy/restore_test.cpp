// scripts/restore run as a user runs it, from another folder, on a copy made
// by scripts/backup or by the copy commands the README gave before it: a
// copy that is whole goes back and can be undone; any other is refused
// whole, with nothing changed.
#include "datacopy/copycheck.h"
#include "datacopy/scripttree.h"
#include "support/faults.h"
#include "support/harness.h"

#include "platform/db/sqlite/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>

#include <iostream>
#include <memory>

namespace
{

enum class Copy {
    Backup, // scripts/backup of the program
    TheOtherProgramsBackup,
    OldBlocks,                   // each file by sqlite3's VACUUM INTO, as the README's earlier commands did
    OldBlocksStoppedByAFullDisk, // ... with base_kasi.db's stopped by a file-size limit (left with a journal)
};

enum class Spoil {
    Nothing,
    CutShort,           // `file` loses the second half of its bytes
    DamagedInside,      // `file` keeps its size, its pages but the first and the tables' roots overwritten
    JournalOfAHalfSave, // `file` and its -journal copied by a file manager half-way through a save
    GoodAmongBad,       // base_kasi.db good; maint.db cut short, term.db empty, sets.db not a database,
                        // dann.db gone, list.db with another file's tables
    OlderSchema,        // made before base_kasi.db gained facturi and the field tx5, and list.db svid_data
    TermIsTedorasFree,  // term.db is Tedora's free.db: a table tdd_spr, but with other fields
    WalMode,            // base_kasi.db in WAL mode
};

enum class Data {
    Changed,              // after the copy, a row more in every table, a contract more
    ChangedThenAHalfSave, // ... then base_kasi.db left with a halted save's hot journal
    ChangedAndTermGone,   // ... then term.db deleted
    ChangedAndGrown,      // ... with many contracts more
    ChangedThenDamaged,   // ... then base_kasi.db damaged inside, so SQLite cannot copy it
    ChangedThenNoDatabase, // ... then base_kasi.db's header overwritten: "not a database"
};

enum class Meanwhile {
    Nothing,
    MainWindowOpen,            // Fiscora's main window open in this process on the data folder
    ProgramRunning,            // the program started from its folder
    ListHeldUnseen,            // list.db held in a write by a process the check cannot see (by another name)
    HangUpWhilePuttingBack,    // the same, let go after the terminal closed once base_kasi.db is put back
    DiskFillsOnTheCurrentData, // a file-size limit that the copy of the current data meets
    TooLittleRoom,             // the data folder on a real small disk without room for the put-back
    DiskFillsWhilePuttingBack, // ... with room, filled by another program once the put-back begins,
                               // and SIGTERM then
    ScratchFull,               // the scratch folder (TMPDIR) on a real small disk that is full
    ProgramStartsWhilePuttingBack, // the program started while list.db is held in the put-back
};

struct RestoreCase {
    const char* name;
    const char* program;
    Copy copy;
    Spoil spoil;
    const char* file; // the file spoilt
    Data data;
    Meanwhile meanwhile;
    int exitCode;
    const char* refused; // the copy's files named as bad, in order
    const char* says;    // a text its errors must hold
    bool undo;           // then the restore of the folder it printed
};

void PrintTo(const RestoreCase& c, std::ostream* os)
{
    *os << c.name;
}

const RestoreCase kRestoreCases[] = {
    {"ACopyOverChangedDataThenUndone", "fiscora", Copy::Backup, Spoil::Nothing, "", Data::Changed,
     Meanwhile::Nothing, 0, "", "", true},
    {"OverAHalfSaveLeftInTheData", "fiscora", Copy::Backup, Spoil::Nothing, "", Data::ChangedThenAHalfSave,
     Meanwhile::Nothing, 0, "", "", false},
    {"TedorasCopy", "tedora", Copy::Backup, Spoil::Nothing, "", Data::Changed, Meanwhile::Nothing, 0, "", "",
     true},
    {"AFolderOfTheOldCopyCommands", "fiscora", Copy::OldBlocks, Spoil::Nothing, "", Data::Changed,
     Meanwhile::Nothing, 0, "", "", false},
    {"ACopyWithTheJournalOfAHalfSaveBesideIt", "fiscora", Copy::Backup, Spoil::JournalOfAHalfSave,
     "base_kasi", Data::Changed, Meanwhile::Nothing, 0, "", "", false},
    {"ADataFileMissingThenUndone", "fiscora", Copy::Backup, Spoil::Nothing, "", Data::ChangedAndTermGone,
     Meanwhile::Nothing, 0, "", "", true},
    {"OverADamagedDataFileThenUndone", "fiscora", Copy::Backup, Spoil::Nothing, "", Data::ChangedThenDamaged,
     Meanwhile::Nothing, 0, "", "", true},
    {"OverADataFileThatIsNoDatabaseThenUndone", "fiscora", Copy::Backup, Spoil::Nothing, "",
     Data::ChangedThenNoDatabase, Meanwhile::Nothing, 0, "", "", true},
    {"ACopyMadeBeforeTheSchemaGainedATableAndFields", "fiscora", Copy::Backup, Spoil::OlderSchema, "",
     Data::Changed, Meanwhile::Nothing, 0, "", "", true},
    {"ACopyInWalMode", "fiscora", Copy::Backup, Spoil::WalMode, "base_kasi", Data::Changed, Meanwhile::Nothing,
     0, "", "", false},
    {"ATermThatIsTedorasFree", "fiscora", Copy::Backup, Spoil::TermIsTedorasFree, "term", Data::Changed,
     Meanwhile::Nothing, 1, "term", "term.db: not Fiscora's term.db", false},
    {"TooLittleRoomOnTheDataDisk", "fiscora", Copy::Backup, Spoil::Nothing, "", Data::Changed,
     Meanwhile::TooLittleRoom, 1, "", " free; the restore needs ", false},
    {"TheScratchFolderFull", "fiscora", Copy::Backup, Spoil::Nothing, "", Data::Changed, Meanwhile::ScratchFull,
     1, "", "the scratch folder ", false},
    {"TheDataDiskFillsWhileItPutsTheFilesBackAndSIGTERM", "fiscora", Copy::Backup, Spoil::Nothing, "",
     Data::Changed, Meanwhile::DiskFillsWhilePuttingBack, 143, "",
     "SIGTERM came while the files were put back: it waited until they were returned.", false},
    {"TheProgramStartedWhileItPutsTheFilesBack", "fiscora", Copy::Backup, Spoil::Nothing, "",
     Data::ChangedAndGrown, Meanwhile::ProgramStartsWhilePuttingBack, 0, "", "", false},
    {"OneFileCutShort", "fiscora", Copy::Backup, Spoil::CutShort, "base_kasi", Data::Changed,
     Meanwhile::Nothing, 1, "base_kasi", "base_kasi.db: not a whole database", false},
    {"AFileDamagedInsideButWhole", "fiscora", Copy::Backup, Spoil::DamagedInside, "base_kasi", Data::Changed,
     Meanwhile::Nothing, 1, "base_kasi", "base_kasi.db: not a whole database", false},
    {"TedorasCopyForFiscora", "fiscora", Copy::TheOtherProgramsBackup, Spoil::Nothing, "", Data::Changed,
     Meanwhile::Nothing, 1, "base_kasi maint term free", "free.db: a file of Tedora", false},
    {"FiscorasCopyForTedora", "tedora", Copy::TheOtherProgramsBackup, Spoil::Nothing, "", Data::Changed,
     Meanwhile::Nothing, 1, "free base_kasi maint term", "base_kasi.db: a file of Fiscora", false},
    {"OneGoodFileAmongBadOnes", "fiscora", Copy::Backup, Spoil::GoodAmongBad, "", Data::Changed,
     Meanwhile::Nothing, 1, "maint term sets dann list", "list.db: not Fiscora's list.db", false},
    {"TheOldCommandsCopyStoppedByAFullDisk", "fiscora", Copy::OldBlocksStoppedByAFullDisk, Spoil::Nothing, "",
     Data::Changed, Meanwhile::Nothing, 1, "base_kasi",
     "base_kasi.db: not Fiscora's base_kasi.db: Файлът base_kasi.db не съдържа нито една от своите таблици", false},
    {"WhileTheMainWindowIsOpen", "fiscora", Copy::Backup, Spoil::Nothing, "", Data::Changed,
     Meanwhile::MainWindowOpen, 1, "", " (test_datacopy) has ", false},
    {"WhileTheProgramRunsFromItsFolder", "tedora", Copy::Backup, Spoil::Nothing, "", Data::Changed,
     Meanwhile::ProgramRunning, 1, "", "(tedora) runs ", false},
    {"ALockItCannotSeeWhileItPutsTheFilesBack", "fiscora", Copy::Backup, Spoil::Nothing, "", Data::Changed,
     Meanwhile::ListHeldUnseen, 1, "", "list.db NOT RESTORED: another program held it longer than 10 seconds",
     false},
    {"TheDiskFillsWhileItCopiesTheCurrentData", "fiscora", Copy::Backup, Spoil::Nothing, "",
     Data::ChangedAndGrown, Meanwhile::DiskFillsOnTheCurrentData, 1, "",
     "the data as it is now could not be copied", false},
    {"TheTerminalClosedWhileTheFilesArePutBack", "fiscora", Copy::Backup, Spoil::Nothing, "",
     Data::ChangedAndGrown, Meanwhile::HangUpWhilePuttingBack, 129, "",
     "scripts/restore: SIGHUP came while the files were put back: they were all put back first.\n", false},
};

QString otherThan(const QString& program)
{
    return program == kPrograms[0] ? kPrograms[1] : kPrograms[0];
}

// Runs SQLite's tool on `args` in `where`, under a file-size limit when one
// is given.
bool runSqlite(const QString& where, const QStringList& args, int limitKiB = 0)
{
    QProcess sqlite;
    sqlite.setWorkingDirectory(where);
    if (limitKiB > 0)
        sqlite.start(QStringLiteral("bash"),
                     QStringList{QStringLiteral("-c"),
                                 QStringLiteral("ulimit -f %1; exec \"$0\" \"$@\"").arg(limitKiB),
                                 sqliteTool()} +
                         args);
    else
        sqlite.start(sqliteTool(), args);
    return sqlite.waitForFinished(60000) && sqlite.exitStatus() == QProcess::NormalExit &&
           sqlite.exitCode() == 0;
}

// The copy the README's earlier commands made, typed in the folder that
// holds scripts/: each file by VACUUM INTO, base_kasi.db's under a
// file-size limit when `limitKiB` is given.
void copyAsTheOldCommands(const ScriptTree& tree, const QString& folder, int limitKiB)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& name : filesOf(kPrograms[0])) {
        const QString file = name + QStringLiteral(".db");
        const bool limited = limitKiB > 0 && name == QLatin1String("base_kasi");
        const bool copied = runSqlite(tree.root(),
                                      {QStringLiteral("-cmd"), QStringLiteral(".timeout 10000"),
                                       QStringLiteral("file:build/fiscora/%1?mode=rw").arg(file),
                                       QStringLiteral("VACUUM INTO '%1'").arg(QDir(folder).filePath(file))},
                                      limited ? limitKiB : 0);
        ASSERT_EQ(copied, !limited) << file.toStdString();
    }
    if (limitKiB > 0) {
        ASSERT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("base_kasi.db-journal"))));
    }
}

// The file's bytes from the first half only.
void cutShort(const QString& path)
{
    ASSERT_TRUE(QFile::resize(path, QFileInfo(path).size() / 2 + 100)) << path.toStdString();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// What a restore says of the copy of the data it replaced: the folder, and
// the command that puts it back (said before the files are put back, and
// again at the end).
struct Replaced {
    QString folder, undo;
};
Replaced replacedBy(const ScriptRun& run)
{
    const QStringList lines = run.out.trimmed().split(QLatin1Char('\n'));
    const QString in = QStringLiteral("The data it replaced is in "),
                  back = QStringLiteral("To go back to it: ");
    const QString before =
        QStringLiteral("Putting the copy back. Were this to stop half-way, put the data as it "
                       "was back with:");
    const int warned = int(lines.indexOf(before));
    Replaced r;
    if (warned < 0 || lines.size() < 2 || !lines[lines.size() - 2].startsWith(in) ||
        !lines.last().startsWith(back) ||
        lines.value(warned + 1) != QStringLiteral("  ") + lines.last().mid(back.size()))
        return r;
    r.folder = lines[lines.size() - 2].mid(in.size());
    r.undo = lines.last().mid(back.size());
    return r;
}

using RestoreScript = testing::TestWithParam<RestoreCase>;

} // namespace

TEST_P(RestoreScript, PutsAWholeCopyBackOrRefusesItChangingNothing)
{
    const RestoreCase& c = GetParam();
    const QString program = QString::fromLatin1(c.program);
    const QString spoilt = QString::fromLatin1(c.file) + QStringLiteral(".db");
    ScriptTree tree;
    ASSERT_TRUE(tree.ok());
    const QString folder = QDir(tree.elsewhere()).filePath(QStringLiteral("copy"));

    // The copy.
    switch (c.copy) {
    case Copy::Backup:
    case Copy::TheOtherProgramsBackup: {
        const QString of = c.copy == Copy::Backup ? program : otherThan(program);
        const ScriptRun run = tree.run(QStringLiteral("backup"), {of, folder});
        ASSERT_EQ(run.exitCode, 0) << run.said().toStdString();
        break;
    }
    case Copy::OldBlocks:
        ASSERT_NO_FATAL_FAILURE(copyAsTheOldCommands(tree, folder, 0));
        break;
    case Copy::OldBlocksStoppedByAFullDisk:
        ASSERT_NO_FATAL_FAILURE(copyAsTheOldCommands(tree, folder, 256));
        break;
    }
    const QString copyFile = QDir(folder).filePath(spoilt);
    switch (c.spoil) {
    case Spoil::Nothing:
        break;
    case Spoil::CutShort:
        ASSERT_NO_FATAL_FAILURE(cutShort(copyFile));
        break;
    case Spoil::DamagedInside: {
        const qint64 size = QFileInfo(copyFile).size();
        ASSERT_TRUE(damagePages(copyFile));
        ASSERT_EQ(QFileInfo(copyFile).size(), size);
        break;
    }
    case Spoil::JournalOfAHalfSave: {
        // Taken from a data file of the copy's contents, so that with its
        // journal undone it is the copy again.
        QTemporaryDir saving;
        ASSERT_TRUE(QFile::copy(copyFile, saving.filePath(spoilt)));
        ASSERT_NO_FATAL_FAILURE(haltMidSave(saving.filePath(spoilt)));
        ASSERT_TRUE(QFile::remove(copyFile));
        for (const QString& part : {spoilt, spoilt + QStringLiteral("-journal")}) {
            ASSERT_TRUE(QFile::copy(saving.filePath(part), QDir(folder).filePath(part)));
        }
        break;
    }
    case Spoil::GoodAmongBad:
        ASSERT_NO_FATAL_FAILURE(cutShort(QDir(folder).filePath(QStringLiteral("maint.db"))));
        ASSERT_TRUE(QFile::resize(QDir(folder).filePath(QStringLiteral("term.db")), 0));
        ASSERT_NO_FATAL_FAILURE(
            writeFile(QDir(folder).filePath(QStringLiteral("sets.db")), "Не е база данни.\n"));
        ASSERT_TRUE(QFile::remove(QDir(folder).filePath(QStringLiteral("dann.db"))));
        ASSERT_TRUE(QFile::remove(QDir(folder).filePath(QStringLiteral("list.db"))));
        ASSERT_TRUE(QFile::copy(tree.dataFile(program, QStringLiteral("term")),
                                QDir(folder).filePath(QStringLiteral("list.db"))));
        break;
    case Spoil::OlderSchema: {
        SqliteFile contracts(QDir(folder).filePath(QStringLiteral("base_kasi.db")));
        ASSERT_TRUE(contracts.exec(QStringLiteral("DROP TABLE facturi; ALTER TABLE Kasi_all DROP COLUMN tx5; VACUUM")))
            << contracts.error().toStdString();
        SqliteFile models(QDir(folder).filePath(QStringLiteral("list.db")));
        ASSERT_TRUE(models.exec(QStringLiteral("ALTER TABLE models DROP COLUMN svid_data; VACUUM")))
            << models.error().toStdString();
        break;
    }
    case Spoil::TermIsTedorasFree:
        ASSERT_TRUE(QFile::remove(copyFile));
        ASSERT_TRUE(QFile::copy(tree.dataFile(kPrograms[1], QStringLiteral("free")), copyFile));
        break;
    case Spoil::WalMode: {
        SqliteFile file(copyFile);
        ASSERT_TRUE(file.exec(QStringLiteral("PRAGMA journal_mode = WAL"))) << file.error().toStdString();
        break;
    }
    }
    if (c.spoil == Spoil::WalMode) {
        ASSERT_EQ(bytesOf(copyFile).at(18), 2) << "not in WAL mode";
    }
    QString error;
    QHash<QString, QStringList> copy; // what the data must hold after a restore
    const bool restored = c.exitCode == 0 || c.meanwhile == Meanwhile::HangUpWhilePuttingBack;
    if (restored) {
        // As the copy's files hold them once brought up to today's tables and fields.
        QTemporaryDir brought;
        ASSERT_TRUE(copyFolder(folder, brought.path()));
        for (const QString& name : filesOf(program)) {
            ASSERT_TRUE(Schema::bringUp(QStringLiteral(FZ_SOURCE_DIR "/data/%1.sql").arg(name),
                                        brought.filePath(name + QStringLiteral(".db")), nullptr, &error))
                << error.toStdString();
        }
        ASSERT_TRUE(contentsOfFolder(brought.path(), program, &copy, &error)) << error.toStdString();
    }

    // The data after the copy.
    for (const QString& name : filesOf(program))
        ASSERT_NO_FATAL_FAILURE(fillTables(tree.dataFile(program, name), 1));
    if (program == kPrograms[0])
        addContracts(tree.dataFolder(program), c.data == Data::ChangedAndGrown ? 9000 : 1);
    QHash<QString, QStringList> data; // what the data holds before the restore, a half save undone
    ASSERT_TRUE(contentsOfFolder(tree.dataFolder(program), program, &data, &error)) << error.toStdString();
    ASSERT_TRUE(!restored || data != copy);
    if (c.data == Data::ChangedThenAHalfSave) {
        ASSERT_NO_FATAL_FAILURE(haltMidSave(tree.dataFile(program, QStringLiteral("base_kasi"))));
    } else if (c.data == Data::ChangedAndTermGone) {
        ASSERT_TRUE(QFile::remove(tree.dataFile(program, QStringLiteral("term"))));
        data.remove(QStringLiteral("term"));
    }
    // A data file SQLite cannot read, by its bytes.
    QStringList unreadable;
    QByteArray damaged;
    if (c.data == Data::ChangedThenDamaged || c.data == Data::ChangedThenNoDatabase) {
        const QString contracts = tree.dataFile(program, QStringLiteral("base_kasi"));
        if (c.data == Data::ChangedThenDamaged) {
            ASSERT_TRUE(damagePages(contracts));
        } else {
            QByteArray bytes = bytesOf(contracts);
            bytes.replace(0, 100, QByteArray(100, 'x'));
            ASSERT_NO_FATAL_FAILURE(writeFile(contracts, bytes));
        }
        unreadable << QStringLiteral("base_kasi");
        data.remove(unreadable[0]);
        damaged = bytesOf(contracts);
    }

    // Taken before anything holds a data file: reading one in this process
    // would let go of the locks this process holds on it.
    const QString build = QDir(tree.root()).filePath(QStringLiteral("build"));
    const QHash<QString, QByteArray> dataBytes = bytesUnder(build);
    const QHash<QString, QByteArray> folderBytes = bytesUnder(folder);
    QStringList homeBefore = entriesUnder(tree.home());

    // Meanwhile.
    std::unique_ptr<TestProgram> open;
    QProcess running;
    std::unique_ptr<FileLock> held;
    QTemporaryDir aside;
    RunOptions options;
    switch (c.meanwhile) {
    case Meanwhile::Nothing:
        break;
    case Meanwhile::MainWindowOpen:
        open = std::make_unique<TestProgram>(tree.dataFolder(program));
        ASSERT_NE(open->open(QStringLiteral("Servise")), nullptr);
        break;
    case Meanwhile::ProgramRunning: {
        // A stand-in with the program's name in its folder.
        const QString exe = QDir(tree.dataFolder(program)).filePath(program);
        ASSERT_TRUE(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), exe));
        running.start(exe, {QStringLiteral("60")});
        ASSERT_TRUE(running.waitForStarted());
        break;
    }
    case Meanwhile::ListHeldUnseen:
    case Meanwhile::HangUpWhilePuttingBack:
    case Meanwhile::ProgramStartsWhilePuttingBack: {
        const QString name = aside.filePath(QStringLiteral("another-name.db"));
        ASSERT_EQ(::link(QFile::encodeName(tree.dataFile(program, QStringLiteral("list"))).constData(),
                         QFile::encodeName(name).constData()),
                  0);
        held =
            std::make_unique<FileLock>(name, FileLock::Level::Reserved, QStringLiteral("DELETE FROM models"));
        ASSERT_TRUE(held->held());
        if (c.meanwhile == Meanwhile::HangUpWhilePuttingBack) {
            const qint64 copied = QFileInfo(QDir(folder).filePath(QStringLiteral("base_kasi.db"))).size();
            const QString contracts = tree.dataFile(program, QStringLiteral("base_kasi"));
            ASSERT_NE(QFileInfo(contracts).size(), copied);
            options.whileRunning = [&held, contracts, copied](qint64 pid) {
                if (QFileInfo(contracts).size() != copied)
                    return false;
                ::kill(-pid, SIGHUP);
                held->release();
                return true;
            };
        }
        if (c.meanwhile == Meanwhile::ProgramStartsWhilePuttingBack) {
            // A stand-in with the program's name, started once base_kasi.db is back.
            const QString exe = QDir(tree.dataFolder(program)).filePath(program);
            ASSERT_TRUE(QFile::copy(QStandardPaths::findExecutable(QStringLiteral("sleep")), exe));
            const qint64 copied = QFileInfo(QDir(folder).filePath(QStringLiteral("base_kasi.db"))).size();
            const QString contracts = tree.dataFile(program, QStringLiteral("base_kasi"));
            ASSERT_NE(QFileInfo(contracts).size(), copied);
            options.whileRunning = [&held, &running, exe, contracts, copied](qint64) {
                if (QFileInfo(contracts).size() != copied)
                    return false;
                running.start(exe, {QStringLiteral("60")});
                running.waitForStarted();
                held->release();
                return true;
            };
        }
        break;
    }
    case Meanwhile::TooLittleRoom:
    case Meanwhile::DiskFillsWhilePuttingBack: {
        qint64 total = 0;
        for (const QByteArray& bytes : bytesUnder(tree.dataFolder(program)))
            total += bytes.size();
        options.smallDisk = tree.dataFolder(program);
        // Room for what is there and half a megabyte; with room to spare
        // for the put-back, taken by another program once it begins.
        options.smallDiskKiB = int(total / 1024) + 512;
        if (c.meanwhile == Meanwhile::DiskFillsWhilePuttingBack) {
            options.smallDiskKiB += int(total / 1024) + 2048;
            // Once the room is checked; the signal once the put-back begins.
            options.fillWhenSaid = QStringLiteral("Copying Fiscora's data as it is now into ");
            options.terminateWhenSaid = QStringLiteral("Putting the copy back.");
            // Held until then, so that the signal comes while base_kasi.db is put back.
            options.heldOnSmallDisk = QStringLiteral("base_kasi.db");
        }
        break;
    }
    case Meanwhile::ScratchFull:
        options.smallDisk = tree.scratch();
        options.smallDiskKiB = 64;
        options.fullFromTheStart = true;
        break;
    case Meanwhile::DiskFillsOnTheCurrentData:
        options.fileSizeLimitKiB =
            int((QFileInfo(QDir(folder).filePath(QStringLiteral("base_kasi.db"))).size() +
                 QFileInfo(tree.dataFile(program, QStringLiteral("base_kasi"))).size()) /
                2 / 1024);
        break;
    }

    const ScriptRun run = tree.run(QStringLiteral("restore"), {program, folder}, options);
    open.reset();
    held.reset();
    // What another program wrote to fill a small disk.
    QFile::remove(QDir(tree.dataFolder(program)).filePath(QStringLiteral(".filler")));
    QFile::remove(QDir(tree.scratch()).filePath(QStringLiteral(".filler")));
    if (running.state() != QProcess::NotRunning) {
        running.kill();
        running.waitForFinished();
        ASSERT_TRUE(QFile::remove(QDir(tree.dataFolder(program)).filePath(program)));
    }
    const std::string said = run.said().toStdString();
    std::cout << "[ printed  ] " << said << "\n";
    EXPECT_EQ(run.exitCode, c.exitCode) << said;
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.says))) << said;
    EXPECT_TRUE(bytesUnder(folder) == folderBytes) << "the copy's folder changed";
    QHash<QString, QStringList> after; // what the data holds now
    ASSERT_TRUE(contentsOfFolder(tree.dataFolder(program), program, &after, &error)) << error.toStdString();

    if (c.exitCode != 0 && c.meanwhile != Meanwhile::HangUpWhilePuttingBack) {
        const QStringList refused =
            QString::fromLatin1(c.refused).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QStringList named;
        for (const QString& line : run.err.split(QLatin1Char('\n')))
            if (line.startsWith(QLatin1String("  ")))
                named << line.mid(2).section(QLatin1Char('.'), 0, 0);
        EXPECT_EQ(named, refused) << said;
        if (c.meanwhile == Meanwhile::ListHeldUnseen || c.meanwhile == Meanwhile::DiskFillsWhilePuttingBack) {
            // The files put back, the failing one too, are back as they were.
            EXPECT_TRUE(run.err.contains(QStringLiteral("were returned to what they held and checked"))) << said;
            EXPECT_TRUE(after == data) << "the data is not as it was";
            EXPECT_FALSE(entriesUnder(tree.dataFolder(program))
                             .join(QLatin1Char(' '))
                             .contains(QLatin1String("-journal")));
        } else {
            EXPECT_TRUE(run.err.contains(QStringLiteral("Nothing was changed")) ||
                        run.err.contains(QStringLiteral("nothing was changed")) ||
                        run.err.contains(QStringLiteral("Nothing was done")))
                << said;
            EXPECT_TRUE(bytesUnder(build) == dataBytes) << "a data file changed";
            EXPECT_EQ(entriesUnder(tree.home()), homeBefore);
        }
        return;
    }

    if (c.meanwhile == Meanwhile::ProgramStartsWhilePuttingBack) {
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("scripts/restore: Fiscora was started while the files were "
                                                      "put back: process ")))
            << said;
        EXPECT_TRUE(run.err.endsWith(QStringLiteral("Close it and start it again, so that it shows the restored "
                                                    "data.\n")))
            << said;
    } else {
        EXPECT_EQ(run.err, QString::fromUtf8(c.says)) << said;
    }
    EXPECT_TRUE(after == copy) << "the data does not equal the copy";
    // In the programs' journal mode, with nothing beside any file.
    for (const QString& name : filesOf(program)) {
        EXPECT_EQ(bytesOf(tree.dataFile(program, name)).mid(18, 2), QByteArray("\x01\x01", 2)) << name.toStdString();
    }
    EXPECT_EQ(entriesUnder(tree.dataFolder(program)).filter(QRegularExpression(QStringLiteral("-(journal|wal|shm)$"))),
              QStringList());
    if (c.spoil == Spoil::OlderSchema) {
        EXPECT_TRUE(run.out.contains(QStringLiteral("  base_kasi.db: a copy made before today's tables and fields; "
                                                    "brought up to them in a scratch copy (added: поле Kasi_all.tx5, "
                                                    "таблица facturi)")))
            << said;
    }
    const Replaced replaced = replacedBy(run);
    ASSERT_FALSE(replaced.folder.isEmpty()) << said;
    if (c.data == Data::ChangedAndTermGone) {
        EXPECT_TRUE(run.out.contains(QStringLiteral("term.db was not in %1: it was made from the copy.")
                                         .arg(tree.dataFolder(program))))
            << said;
    }
    QHash<QString, QStringList> kept;
    ASSERT_TRUE(contentsOfFolder(replaced.folder, program, &kept, &error, unreadable)) << error.toStdString();
    EXPECT_TRUE(kept == data) << "the folder it printed does not hold the data it replaced";
    if (!damaged.isEmpty()) {
        // Kept byte for byte, and said so.
        EXPECT_TRUE(bytesOf(QDir(replaced.folder).filePath(QStringLiteral("base_kasi.db"))) == damaged);
        EXPECT_TRUE(run.out.contains(QStringLiteral("  base_kasi.db cannot be copied through SQLite (")) &&
                    run.out.contains(QStringLiteral("): it is kept byte for byte in ") +
                                     replaced.folder))
            << said;
    }
    homeBefore << QDir(tree.home()).relativeFilePath(replaced.folder)
               << QDir(tree.home()).relativeFilePath(replaced.folder) + QStringLiteral("/before-restore.txt");
    if (!damaged.isEmpty())
        homeBefore << QDir(tree.home()).relativeFilePath(replaced.folder) + QStringLiteral("/base_kasi.db");
    for (const QString& name : data.keys())
        homeBefore << QDir(tree.home()).relativeFilePath(replaced.folder) + QLatin1Char('/') + name +
                          QStringLiteral(".db");
    homeBefore.sort();
    EXPECT_EQ(entriesUnder(tree.home()), homeBefore);

    if (c.undo) {
        // The command it printed, typed as printed.
        const ScriptRun back = tree.typed(replaced.undo);
        std::cout << "[ printed  ] the way back (" << replaced.undo.toStdString()
                  << "): " << back.said().toStdString() << "\n";
        EXPECT_EQ(back.exitCode, 0) << back.said().toStdString();
        QHash<QString, QStringList> again;
        ASSERT_TRUE(contentsOfFolder(tree.dataFolder(program), program, &again, &error, unreadable))
            << error.toStdString();
        EXPECT_TRUE(again == data) << "the restore was not undone";
        if (!damaged.isEmpty()) {
            EXPECT_TRUE(bytesOf(tree.dataFile(program, QStringLiteral("base_kasi"))) == damaged);
            EXPECT_TRUE(back.out.contains(QStringLiteral("  base_kasi.db was put back byte for byte, as it was kept")))
                << back.said().toStdString();
        }
        if (c.data == Data::ChangedAndTermGone) {
            EXPECT_FALSE(QFileInfo::exists(tree.dataFile(program, QStringLiteral("term"))));
            EXPECT_TRUE(back.out.contains(QStringLiteral("  term.db was removed: it was not there before")))
                << back.said().toStdString();
        }
        EXPECT_FALSE(replacedBy(back).folder.isEmpty()) << back.said().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RestoreScript, testing::ValuesIn(kRestoreCases),
                         [](const testing::TestParamInfo<RestoreCase>& info) {
                             return std::string(info.param.name);
                         });
