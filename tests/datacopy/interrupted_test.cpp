// scripts/backup stopped in the middle of base_kasi.db, by a signal or by a
// full disk: the folder never holds a base_kasi.db that is not whole, and
// scripts/restore refuses the folder, changing nothing.
#include "datacopy/scripttree.h"
#include "support/scratchowners.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <iostream>
#include <memory>

namespace
{

enum class Stop {
    Signal,           // `signal` sent while sqlite3 writes base_kasi.db's copy
    SizeLimit,        // `ulimit -f`: sqlite3 is stopped by SIGXFSZ
    SizeLimitIgnored, // the same with SIGXFSZ ignored: the write fails, as on a full disk
};

struct InterruptCase {
    const char* name;
    Stop stop;
    int signal;
    bool wholeGroup; // to the script and the sqlite3 it runs, as a terminal sends it; else to the script
};

void PrintTo(const InterruptCase& c, std::ostream* os)
{
    *os << c.name;
}

const InterruptCase kInterruptCases[] = {
    {"KilledWithEverythingItRuns", Stop::Signal, SIGKILL, true},
    {"TerminatedAlone", Stop::Signal, SIGTERM, false},
    {"TheTerminalClosed", Stop::Signal, SIGHUP, true},
    {"CtrlC", Stop::Signal, SIGINT, true},
    {"AFileSizeLimit", Stop::SizeLimit, 0, false},
    {"AFullDisk", Stop::SizeLimitIgnored, 0, false},
};

constexpr int kContracts = 30000; // a copy of base_kasi.db that takes long enough to be caught
constexpr int kLimitKiB = 1024;   // more than any other file, less than base_kasi.db

using InterruptedBackup = testing::TestWithParam<InterruptCase>;

// The copy under way in `folder` under a temporary name, not its
// -journal; empty when none.
QString partialIn(const QString& folder)
{
    for (const QString& name :
         QDir(folder).entryList({QStringLiteral(".base_kasi.db.partial-*")}, QDir::Files | QDir::Hidden))
        if (!name.endsWith(QLatin1String("-journal")))
            return QDir(folder).filePath(name);
    return QString();
}

} // namespace

TEST_P(InterruptedBackup, LeavesNoBaseKasiCopyThatIsNotWholeAndTheRestoreRefusesTheFolder)
{
    const InterruptCase& c = GetParam();
    ScriptTree tree(kContracts);
    ASSERT_TRUE(tree.ok());
    const QString source = tree.dataFile(kPrograms[0], QStringLiteral("base_kasi"));
    const qint64 sourceSize = QFileInfo(source).size();
    ASSERT_GT(sourceSize, kLimitKiB * 1024LL * 4);
    const QString folder = QDir(tree.elsewhere()).filePath(QStringLiteral("copy"));
    const QHash<QString, QByteArray> dataBefore =
        bytesUnder(QDir(tree.root()).filePath(QStringLiteral("build")));

    ScriptRun run;
    qint64 stoppedAt = -1; // the size of base_kasi.db's copy when the signal came
    if (c.stop == Stop::Signal) {
        // Freeze the backup once the copy has begun and is far from whole,
        // then send the signal; a run that ends first is tried again.
        for (int attempt = 0; attempt < 10 && stoppedAt <= 0; ++attempt) {
            QDir(folder).removeRecursively();
            RunOptions options;
            options.whileRunning = [&](qint64 pid) {
                // Any file of that name under way, whatever it is called.
                const auto underWay = [&] {
                    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
                        const qint64 size = QFileInfo(QDir(folder).filePath(name)).size();
                        if (name.contains(QLatin1String("base_kasi.db")) &&
                            !name.endsWith(QLatin1String("-journal")) && size > 0 &&
                            size < sourceSize * 9 / 10)
                            return size;
                    }
                    return qint64(0);
                };
                if (underWay() > 0) {
                    ::kill(-pid, SIGSTOP);
                    stoppedAt = underWay();
                    if (stoppedAt > 0)
                        ::kill(c.wholeGroup ? -pid : pid, c.signal);
                    ::kill(-pid, SIGCONT);
                    return true;
                }
                // Too late: the copy is whole.
                return QFileInfo(QDir(folder).filePath(QStringLiteral("base_kasi.db"))).size() >=
                       sourceSize * 9 / 10;
            };
            run = tree.run(QStringLiteral("backup"), {folder}, options);
        }
        ASSERT_GT(stoppedAt, 0) << "the copy of base_kasi.db was never caught half-way";
    } else {
        RunOptions options;
        options.fileSizeLimitKiB = kLimitKiB;
        options.ignoreSizeSignal = c.stop == Stop::SizeLimitIgnored;
        run = tree.run(QStringLiteral("backup"), {folder}, options);
    }
    std::cout << "[ printed  ] the backup (copy of base_kasi.db stopped at " << stoppedAt
              << " bytes): " << run.said().toStdString() << "\n"
              << "[ left     ] " << entriesUnder(folder).join(QLatin1Char(' ')).toStdString() << "\n";

    // What the backup said and left.
    const std::string said = run.said().toStdString();
    QStringList left = entriesUnder(folder);
    EXPECT_FALSE(left.contains(QStringLiteral("base_kasi.db"))) << said;
    if (c.stop != Stop::Signal) {
        EXPECT_EQ(run.exitCode, 1) << said;
        EXPECT_TRUE(run.err.startsWith(
            QStringLiteral("scripts/backup: base_kasi.db NOT COPIED: ") +
            (c.stop == Stop::SizeLimit ? QStringLiteral("sqlite3 was stopped by signal XFSZ") : QString())))
            << said;
        EXPECT_TRUE(run.err.contains(QStringLiteral("NOT A WHOLE COPY: 5 of 6 files copied into ") + folder))
            << said;
        EXPECT_EQ(left, (QStringList{"dann.db", "list.db", "maint.db", "sets.db", "term.db"}));
    } else if (c.signal == SIGKILL) {
        EXPECT_EQ(run.signal, SIGKILL) << said;
        // Only the copy under way, under its temporary name.
        left.removeAll(QFileInfo(partialIn(folder)).fileName() + QStringLiteral("-journal"));
        EXPECT_EQ(left, QStringList{QFileInfo(partialIn(folder)).fileName()}) << said;
    } else {
        EXPECT_EQ(run.exitCode, 128 + c.signal) << said;
        EXPECT_TRUE(
            run.err.startsWith(QStringLiteral("scripts/backup: stopped by SIG%1. %2 is not a whole copy "
                                              "(whole in it: no file); scripts/restore refuses it.")
                                   .arg(QString::fromLatin1(sigabbrev_np(c.signal)), folder)))
            << said;
        EXPECT_EQ(left, QStringList()) << said;
    }

    // The restore from that folder.
    const QHash<QString, QByteArray> folderBefore = bytesUnder(folder);
    const QStringList homeBefore = entriesUnder(tree.home());
    const ScriptRun restore = tree.run(QStringLiteral("restore"), {folder});
    std::cout << "[ printed  ] the restore: " << restore.said().toStdString() << "\n";
    EXPECT_EQ(restore.exitCode, 1) << restore.said().toStdString();
    // A killed backup's scratch folder is removed by the next run, and said.
    if (c.signal == SIGKILL) {
        EXPECT_TRUE(restore.out.startsWith(QStringLiteral("Removed ") + tree.scratch() + QStringLiteral("/fiscora-copies.")))
            << restore.said().toStdString();
    } else {
        EXPECT_EQ(restore.out, QString());
    }
    EXPECT_EQ(entriesUnder(tree.scratch()), QStringList());
    const QString refusal =
        QStringLiteral("\n  base_kasi.db: not in the folder") +
        (c.signal == SIGKILL ? QStringLiteral(" (only .base_kasi.db.partial-") : QString());
    EXPECT_TRUE(restore.err.contains(refusal)) << restore.said().toStdString();
    EXPECT_TRUE(bytesUnder(QDir(tree.root()).filePath(QStringLiteral("build"))) == dataBefore)
        << "a data file changed";
    EXPECT_TRUE(bytesUnder(folder) == folderBefore) << "the folder changed";
    EXPECT_EQ(entriesUnder(tree.home()), homeBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, InterruptedBackup, testing::ValuesIn(kInterruptCases),
                         [](const testing::TestParamInfo<InterruptCase>& info) {
                             return std::string(info.param.name);
                         });

// A restore killed outright while its scratch folder holds the copy's files
// (a whole copy of the firm's data): the next run of either script removes
// that folder and says so.
TEST(InterruptedRestore, ItsScratchFolderIsRemovedByTheNextRun)
{
    ScriptTree tree;
    ASSERT_TRUE(tree.ok());
    const QString folder = QDir(tree.elsewhere()).filePath(QStringLiteral("copy"));
    const ScriptRun backup = tree.run(QStringLiteral("backup"), {folder});
    ASSERT_EQ(backup.exitCode, 0) << backup.said().toStdString();
    const QHash<QString, QByteArray> dataBefore = bytesUnder(QDir(tree.root()).filePath(QStringLiteral("build")));

    RunOptions options;
    const QString scratch = tree.scratch();
    options.whileRunning = [scratch](qint64 pid) {
        for (const QString& entry : entriesUnder(scratch)) {
            if (entry.endsWith(QLatin1String("/base_kasi.db"))) {
                ::kill(-pid, SIGKILL);
                return true;
            }
        }
        return false;
    };
    const ScriptRun killed = tree.run(QStringLiteral("restore"), {folder}, options);
    ASSERT_EQ(killed.signal, SIGKILL) << killed.said().toStdString();
    const QStringList left = entriesUnder(scratch);
    ASSERT_FALSE(left.filter(QStringLiteral("/base_kasi.db")).isEmpty()) << left.join(QLatin1Char(' ')).toStdString();
    const QString leftFolder = QDir(scratch).filePath(left.value(0).section(QLatin1Char('/'), 0, 0));

    const ScriptRun next = tree.run(QStringLiteral("backup"), {QDir(tree.elsewhere()).filePath(QStringLiteral("again"))});
    std::cout << "[ printed  ] the next backup: " << next.said().toStdString() << "\n";
    EXPECT_EQ(next.exitCode, 0) << next.said().toStdString();
    EXPECT_TRUE(next.out.startsWith(QStringLiteral("Removed %1: the scratch folder of a backup or restore that was "
                                                   "stopped, with the copies it held.\n")
                                        .arg(leftFolder)))
        << next.said().toStdString();
    EXPECT_EQ(entriesUnder(scratch), QStringList());
    EXPECT_TRUE(bytesUnder(QDir(tree.root()).filePath(QStringLiteral("build"))) == dataBefore) << "a data file changed";
}

namespace
{

// Whether any process has a file of `folder` open.
bool openUnder(const QString& folder)
{
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs))
        for (const QFileInfo& fd : QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryInfoList(QDir::System))
            if (fd.symLinkTarget().startsWith(folder + QLatin1Char('/')))
                return true;
    return false;
}

struct KilledPutBack {
    const char* name;
    bool wholeGroup; // the put-back dies with its script; else it goes on alone
};
void PrintTo(const KilledPutBack& c, std::ostream* os)
{
    *os << c.name;
}
using KilledRestore = testing::TestWithParam<KilledPutBack>;

} // namespace

// A restore whose script is killed with SIGKILL while it puts the files
// back: a put-back that goes on holds the data, and the printed way back and
// a backup are refused until it has ended, naming it; the next run tells
// how it ended (or that it was stopped) before anything else, and only then
// does its work.
TEST_P(KilledRestore, IsNeverUnseenAndNoSecondWriterRunsBesideIt)
{
    const KilledPutBack& c = GetParam();
    // Once the put-back has begun, it is frozen and the script killed; an
    // attempt whose put-back had ended first is made again on a fresh tree.
    std::unique_ptr<ScriptTree> fresh;
    QString folder, scratchFolder;
    QHash<QString, QStringList> before, copy, after;
    QString error;
    qint64 putBack = 0;
    bool frozen = false;
    ScriptRun killed;
    for (int attempt = 0; attempt < 5 && !frozen; ++attempt) {
        fresh = std::make_unique<ScriptTree>();
        ASSERT_TRUE(fresh->ok());
        folder = QDir(fresh->elsewhere()).filePath(QStringLiteral("copy"));
        ASSERT_EQ(fresh->run(QStringLiteral("backup"), {folder}).exitCode, 0);
        ASSERT_NO_FATAL_FAILURE(fillTables(fresh->dataFile(kPrograms[0], QStringLiteral("list")), 5));
        ASSERT_TRUE(contentsOfFolder(fresh->dataFolder(kPrograms[0]), kPrograms[0], &before, &error))
            << error.toStdString();
        ASSERT_TRUE(contentsOfFolder(folder, kPrograms[0], &copy, &error)) << error.toStdString();
        ASSERT_NE(before, copy);
        const QString scratch = fresh->scratch();
        RunOptions options;
        options.whileRunning = [&](qint64 pid) {
            for (const QString& entry : QDir(scratch).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                const QList<qint64> owners = scratchOwners(QDir(scratch).filePath(entry));
                if (owners.size() == 2) {
                    scratchFolder = QDir(scratch).filePath(entry);
                    putBack = owners[1];
                    frozen = ::kill(pid_t(putBack), SIGSTOP) == 0 && processRunning(putBack);
                    if (frozen)
                        ::kill(pid_t(c.wholeGroup ? -pid : pid), SIGKILL);
                    return true;
                }
            }
            return false;
        };
        killed = fresh->run(QStringLiteral("restore"), {folder}, options);
    }
    ASSERT_TRUE(frozen) << "the put-back was never caught under way";
    const ScriptTree& tree = *fresh;
    ASSERT_EQ(killed.signal, SIGKILL) << killed.said().toStdString();
    const QStringList lines = killed.out.split(QLatin1Char('\n'));
    const QString undo =
        lines
            .value(lines.indexOf(QStringLiteral("Putting the copy back. Were this to stop half-way, "
                                                "put the data as it was back with:")) +
                   1)
            .trimmed();
    ASSERT_FALSE(undo.isEmpty()) << killed.said().toStdString();

    if (!c.wholeGroup) {
        ASSERT_TRUE(processRunning(putBack));
        const QString underWay =
            QStringLiteral("is still under way. Run this again once it has ended. Nothing was done.");
        const ScriptRun refused = tree.typed(undo);
        EXPECT_EQ(refused.exitCode, 1) << refused.said().toStdString();
        EXPECT_TRUE(refused.err.startsWith(QStringLiteral("scripts/restore: a restore started at ")))
            << refused.said().toStdString();
        EXPECT_TRUE(refused.err.contains(QStringLiteral(" (process %1) ").arg(putBack) + underWay))
            << refused.said().toStdString();
        const ScriptRun backup =
            tree.run(QStringLiteral("backup"), {QDir(tree.elsewhere()).filePath(QStringLiteral("b"))});
        EXPECT_EQ(backup.exitCode, 1) << backup.said().toStdString();
        EXPECT_TRUE(backup.err.contains(QStringLiteral(" (process %1) ").arg(putBack) + underWay))
            << backup.said().toStdString();
        // The other program's backup goes on, and leaves the folder alone too.
        const ScriptRun other = tree.run(QStringLiteral("backup"),
                                         {kPrograms[1], QDir(tree.elsewhere()).filePath(QStringLiteral("t"))});
        EXPECT_EQ(other.exitCode, 0) << other.said().toStdString();
        EXPECT_FALSE(other.out.contains(QStringLiteral("Removed "))) << other.said().toStdString();
        EXPECT_TRUE(QFileInfo(scratchFolder).isDir()) << "the put-back's scratch folder was removed";
        ::kill(pid_t(putBack), SIGCONT);
    }
    ASSERT_TRUE(waitFor(
        [&] { return scratchOwnersEnded(scratchFolder) && !openUnder(tree.dataFolder(kPrograms[0])); }));
    if (!c.wholeGroup) {
        ASSERT_TRUE(contentsOfFolder(tree.dataFolder(kPrograms[0]), kPrograms[0], &after, &error))
            << error.toStdString();
        EXPECT_EQ(after, copy); // the put-back went on to its end
    }

    // The way back, typed now, first tells how the restore ended.
    const ScriptRun back = tree.typed(undo);
    std::cout << "[ printed  ] the way back: " << back.said().toStdString() << "\n";
    EXPECT_EQ(back.exitCode, 0) << back.said().toStdString();
    const QString told =
        c.wholeGroup ? QStringLiteral(" was stopped before it had ended. It may have put back some files and "
                                      "not others: put the data as it was back with: ") +
                           undo + QLatin1Char('\n')
                     : QStringLiteral(" went on after its script was stopped, and ended so:\n  Restored "
                                      "Fiscora's data files from ") +
                           folder + QStringLiteral("; each now equals its copy, table by table.\n");
    EXPECT_TRUE(back.err.startsWith(QStringLiteral("scripts/restore: the restore started at ")))
        << back.said().toStdString();
    EXPECT_TRUE(back.err.contains(told)) << back.said().toStdString();
    ASSERT_TRUE(contentsOfFolder(tree.dataFolder(kPrograms[0]), kPrograms[0], &after, &error))
        << error.toStdString();
    EXPECT_EQ(after, before);
    // Told once: the next run says nothing of it, and leaves no scratch folder.
    const ScriptRun next =
        tree.run(QStringLiteral("backup"), {QDir(tree.elsewhere()).filePath(QStringLiteral("c"))});
    EXPECT_EQ(next.exitCode, 0) << next.said().toStdString();
    EXPECT_EQ(next.err, QString());
    EXPECT_EQ(entriesUnder(tree.scratch()), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Cases, KilledRestore,
                         testing::Values(KilledPutBack{"TheScriptAlone", false},
                                         KilledPutBack{"WithItsGroup", true}),
                         [](const testing::TestParamInfo<KilledPutBack>& info) {
                             return std::string(info.param.name);
                         });
