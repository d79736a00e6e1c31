// scripts/backup run as a user runs it, from another folder: the copies it
// makes, what it refuses, and a table of cases; then many runs while the
// main window saves.
#include "datacopy/copycheck.h"
#include "datacopy/scripttree.h"
#include "support/faults.h"
#include "support/harness.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <memory>
#include <thread>
#include <vector>

namespace
{

enum class Before {
    Nothing,
    TermGoes,             // Fiscora's term.db is not there
    ACopyInTheFolder,     // a backup into the same FOLDER
    ACopyInTheHomeFolder, // a backup of the same program into the home folder
    TheOtherProgramFirst, // a backup of the other program into the home folder
    HaltedSave,           // Fiscora's base_kasi.db is left with the journal of a save stopped half-way
    NoTedoraFolder,       // Tedora was never built
    TermHeld,             // another program holds term.db in a write of its own past the wait
    FolderALinkNowhere,   // FOLDER is a symbolic link to a folder not there, in an unmounted stick's folder
    FolderALinkToAFolder, // FOLDER is a symbolic link to an empty folder
    ScratchFull,          // the scratch folder (TMPDIR) on a real small disk that is full
};

struct BackupCase {
    const char* name;
    const char* program; // the program argument; none when empty
    const char* folder;  // the FOLDER argument, from where it runs; none when empty
    Before before;
    int exitCode;
    const char* notCopied; // the files it names "NOT COPIED"; every other one is copied whole
    const char* says;      // a text its errors must hold, when it refuses before copying
};

void PrintTo(const BackupCase& c, std::ostream* os)
{
    *os << c.name;
}

const BackupCase kBackupCases[] = {
    {"FiscoraIntoTheHomeFolder", "", "", Before::Nothing, 0, "", ""},
    {"TedoraIntoAFolderNamedFromWhereItRuns", "tedora", "copy", Before::Nothing, 0, "", ""},
    {"AFolderWithoutTheProgram", "", "copy", Before::Nothing, 0, "", ""},
    {"ASecondBackupIntoTheSameFolder", "fiscora", "copy", Before::ACopyInTheFolder, 1, "",
     "is there already"},
    {"ASecondBackupIntoTheHomeFolder", "", "", Before::ACopyInTheHomeFolder, 0, "", ""},
    {"BothProgramsOneAfterTheOther", "tedora", "", Before::TheOtherProgramFirst, 0, "", ""},
    {"AFileLeftWithTheJournalOfAHaltedSave", "", "", Before::HaltedSave, 0, "", ""},
    {"AFileMissingFromTheProgramsFolder", "", "", Before::TermGoes, 1, "term", ""},
    {"AFolderInAFolderThatIsNotThere", "", "usb/copy", Before::Nothing, 1, "", "usb is not there"},
    {"AProgramNotBuilt", "tedora", "", Before::NoTedoraFolder, 1, "", "(scripts/run tedora)"},
    {"AFileHeldPastTheWait", "", "", Before::TermHeld, 1, "term", ""},
    {"AFolderThatIsALinkPointingNowhere", "", "copy", Before::FolderALinkNowhere, 1, "", "is a symbolic link"},
    {"AFolderThatIsALinkToAFolder", "", "copy", Before::FolderALinkToAFolder, 1, "", "is a symbolic link"},
    {"TheScratchFolderFull", "", "", Before::ScratchFull, 1, "", "the scratch folder "},
};

QString programOf(const BackupCase& c)
{
    return *c.program ? QString::fromLatin1(c.program) : kPrograms[0];
}

QStringList argsOf(const BackupCase& c)
{
    QStringList args;
    if (*c.program)
        args << QString::fromLatin1(c.program);
    if (*c.folder)
        args << QString::fromLatin1(c.folder);
    return args;
}

// The folder a run made in `home`: the one entry that was not there before.
QString newFolderIn(const QString& home, const QStringList& before)
{
    QStringList made;
    for (const QString& entry : QDir(home).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (!before.contains(entry))
            made << entry;
    return made.size() == 1 ? QDir(home).filePath(made[0]) : QString();
}

// What went wrong with a copy folder: it must hold `program`'s files but
// `notCopied`, each holding what `expected` says, and nothing else.
QStringList copyProblems(const QString& folder, const QString& program, const QStringList& notCopied,
                         const QHash<QString, QStringList>& expected)
{
    QStringList problems, files;
    for (const QString& name : filesOf(program))
        if (!notCopied.contains(name))
            files << name + QStringLiteral(".db");
    files.sort();
    if (entriesUnder(folder) != files)
        problems << QStringLiteral("%1 holds %2, not %3")
                        .arg(folder, entriesUnder(folder).join(QLatin1Char(' ')),
                             files.join(QLatin1Char(' ')));
    QHash<QString, QStringList> held;
    QString error;
    if (!contentsOfFolder(folder, program, &held, &error))
        return problems << error;
    for (const QString& name : filesOf(program)) {
        if (notCopied.contains(name))
            continue;
        const QString path = QDir(folder).filePath(name + QStringLiteral(".db"));
        if (integrityOf(path) != QLatin1String("ok"))
            problems << path + QStringLiteral(": ") + integrityOf(path);
        if (held.value(name) != expected.value(name))
            problems << QStringLiteral("%1 holds %2 lines, the data file %3")
                            .arg(path)
                            .arg(held.value(name).size())
                            .arg(expected.value(name).size());
    }
    return problems;
}

using BackupScript = testing::TestWithParam<BackupCase>;

} // namespace

TEST_P(BackupScript, CopiesEveryFileWholeIntoANewFolderOrSaysWhichNotAndWhy)
{
    const BackupCase& c = GetParam();
    const QString program = programOf(c);
    const QStringList notCopied =
        QString::fromLatin1(c.notCopied).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    ScriptTree tree;
    ASSERT_TRUE(tree.ok());
    QString error;
    QHash<QString, QStringList> data; // what the program's files hold, as a copy must
    ASSERT_TRUE(contentsOfFolder(tree.dataFolder(program), program, &data, &error)) << error.toStdString();

    QString earlier; // the folder of a backup before this one, and its files
    QHash<QString, QByteArray> earlierBytes;
    std::unique_ptr<FileLock> held;
    RunOptions options;
    switch (c.before) {
    case Before::Nothing:
        break;
    case Before::TermGoes:
        ASSERT_TRUE(QFile::remove(tree.dataFile(program, QStringLiteral("term"))));
        break;
    case Before::ACopyInTheFolder:
    case Before::ACopyInTheHomeFolder:
    case Before::TheOtherProgramFirst: {
        const QString first = c.before == Before::TheOtherProgramFirst ? kPrograms[0] : program;
        QStringList args{first};
        if (c.before == Before::ACopyInTheFolder)
            args << QString::fromLatin1(c.folder);
        const ScriptRun run = tree.run(QStringLiteral("backup"), args);
        ASSERT_EQ(run.exitCode, 0) << run.said().toStdString();
        earlier = run.lastLine();
        earlierBytes = bytesUnder(earlier);
        ASSERT_EQ(earlierBytes.size(), filesOf(first).size()) << earlier.toStdString();
        break;
    }
    case Before::HaltedSave:
        ASSERT_NO_FATAL_FAILURE(haltMidSave(tree.dataFile(program, QStringLiteral("base_kasi"))));
        break;
    case Before::NoTedoraFolder:
        ASSERT_TRUE(QDir(tree.dataFolder(QStringLiteral("tedora"))).removeRecursively());
        break;
    case Before::TermHeld:
        held = std::make_unique<FileLock>(tree.dataFile(program, QStringLiteral("term")),
                                          FileLock::Level::Exclusive, QStringLiteral("DELETE FROM tdd_spr"));
        ASSERT_TRUE(held->held());
        break;
    case Before::FolderALinkNowhere:
    case Before::FolderALinkToAFolder: {
        const QString stick = QDir(tree.elsewhere()).filePath(QStringLiteral("stick"));
        ASSERT_TRUE(QDir().mkpath(stick));
        ASSERT_TRUE(QFile::link(c.before == Before::FolderALinkNowhere ? stick + QStringLiteral("/copy") : stick,
                                QDir(tree.elsewhere()).filePath(QString::fromLatin1(c.folder))));
        break;
    }
    case Before::ScratchFull:
        options.smallDisk = tree.scratch();
        options.smallDiskKiB = 64;
        options.fullFromTheStart = true;
        break;
    }
    const QStringList homeBefore = entriesUnder(tree.home());
    const QStringList elsewhereBefore = entriesUnder(tree.elsewhere());
    // A half save is undone in the data file, a held write's journal goes.
    QStringList dataAfter = entriesUnder(tree.dataFolder(program));
    dataAfter.removeIf([](const QString& entry) { return entry.endsWith(QLatin1String("-journal")); });

    const ScriptRun run = tree.run(QStringLiteral("backup"), argsOf(c), options);
    held.reset();
    QFile::remove(QDir(tree.scratch()).filePath(QStringLiteral(".filler")));
    const std::string said = run.said().toStdString();
    std::cout << "[ printed  ] " << said << "\n";
    EXPECT_EQ(run.exitCode, c.exitCode) << said;
    QStringList errors = run.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& name : notCopied) {
        const QRegularExpression named(QStringLiteral("^scripts/backup: %1\\.db NOT COPIED: \\S").arg(name));
        EXPECT_EQ(errors.filter(named).size(), 1) << said;
    }
    if (*c.says) {
        // Refused before anything was made.
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.says))) << said;
        EXPECT_EQ(run.out, QString()) << said;
        EXPECT_EQ(entriesUnder(tree.home()), homeBefore);
        EXPECT_EQ(entriesUnder(tree.elsewhere()), elsewhereBefore);
        if (!earlier.isEmpty()) {
            EXPECT_TRUE(bytesUnder(earlier) == earlierBytes) << "the earlier copy changed";
        }
        return;
    }
    const QString folder = *c.folder ? QDir(tree.elsewhere()).filePath(QString::fromLatin1(c.folder))
                                     : newFolderIn(tree.home(), homeBefore);
    ASSERT_FALSE(folder.isEmpty()) << "no new folder in the home folder; " << said;
    if (c.exitCode == 0) {
        EXPECT_EQ(run.err, QString()) << said;
        EXPECT_EQ(run.lastLine(), folder) << said;
        if (!*c.folder) {
            EXPECT_TRUE(QFileInfo(folder).fileName().contains(
                QRegularExpression(QStringLiteral("^%1-\\d{4}-\\d\\d-\\d\\d-\\d{6}(-\\d+)?$").arg(program))))
                << folder.toStdString();
        }
    } else {
        EXPECT_TRUE(errors.value(errors.size() - 1).contains(QStringLiteral("NOT A WHOLE COPY"))) << said;
        EXPECT_TRUE(errors.value(errors.size() - 1).contains(folder)) << said;
        EXPECT_EQ(errors.size(), notCopied.size() + 1) << said;
    }
    EXPECT_EQ(copyProblems(folder, program, notCopied, data), QStringList());
    EXPECT_EQ(entriesUnder(tree.dataFolder(program)), dataAfter);
    if (!earlier.isEmpty()) {
        EXPECT_NE(earlier, folder);
        const QString first = c.before == Before::TheOtherProgramFirst ? kPrograms[0] : program;
        QHash<QString, QStringList> firstData;
        ASSERT_TRUE(contentsOfFolder(tree.dataFolder(first), first, &firstData, &error))
            << error.toStdString();
        EXPECT_EQ(copyProblems(earlier, first, {}, firstData), QStringList());
        EXPECT_TRUE(bytesUnder(earlier) == earlierBytes) << "the earlier copy changed";
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BackupScript, testing::ValuesIn(kBackupCases),
                         [](const testing::TestParamInfo<BackupCase>& info) {
                             return std::string(info.param.name);
                         });

// Two backups started together for one new folder: one makes it and copies
// into it, the other leaves it to that one; without FOLDER each takes a
// name of its own.
TEST(BackupScript, TwoStartedTogetherNeverBlameTheOthersCopy)
{
    ScriptTree tree;
    ASSERT_TRUE(tree.ok());
    QString error;
    QHash<QString, QStringList> data;
    ASSERT_TRUE(contentsOfFolder(tree.dataFolder(kPrograms[0]), kPrograms[0], &data, &error)) << error.toStdString();
    for (int round = 0; round < 8; ++round) {
        const bool named = round % 2 == 0;
        const QString folder = QDir(tree.elsewhere()).filePath(QStringLiteral("copy-%1").arg(round));
        const QStringList args = named ? QStringList{folder} : QStringList{};
        ScriptRun runs[2];
        std::thread other([&] { runs[1] = tree.run(QStringLiteral("backup"), args); });
        runs[0] = tree.run(QStringLiteral("backup"), args);
        other.join();
        SCOPED_TRACE(QStringLiteral("round %1: %2 / %3").arg(round).arg(runs[0].said(), runs[1].said()).toStdString());
        QStringList made;
        for (const ScriptRun& run : runs) {
            EXPECT_FALSE(run.err.contains(QStringLiteral("NOT A WHOLE COPY")));
            if (run.exitCode == 0) {
                made << run.lastLine();
            } else {
                EXPECT_EQ(run.exitCode, 1);
                EXPECT_TRUE(run.err.contains(QStringLiteral("is there already")) ||
                            run.err.contains(QStringLiteral("was made meanwhile by something else")));
            }
        }
        EXPECT_EQ(made.size(), named ? 1 : 2);
        EXPECT_EQ(QSet<QString>(made.begin(), made.end()).size(), made.size());
        for (const QString& copy : made)
            EXPECT_EQ(copyProblems(copy, kPrograms[0], {}, data), QStringList());
    }
}

// Arguments either script refuses before it does anything.
TEST(CopyScripts, RefuseArgumentsTheyDoNotTakeAndMakeNothing)
{
    ScriptTree tree;
    ASSERT_TRUE(tree.ok());
    const struct {
        const char* script;
        QStringList args;
        const char* says;
    } cases[] = {
        {"backup", {"fiscra", "copy"}, "\"fiscra\" is not a program"},
        {"backup", {"fiscora", "copy", "more"}, "usage: scripts/backup [fiscora|tedora] [FOLDER]"},
        {"backup", {""}, "FOLDER is an empty text"},
        {"restore", {}, "usage: scripts/restore [fiscora|tedora] FOLDER"},
        {"restore", {"tedora"}, "FOLDER is missing"},
        {"restore", {"tedra", "copy"}, "\"tedra\" is not a program"},
        // An argument that starts with "-" is never a folder, even where
        // one of that name is there.
        {"backup", {"-x"}, "\"-x\" is not an option of this command, which takes only -h or --help; a folder "
                           "whose name starts with \"-\" is given as ./-x."},
        {"backup", {"tedora", "--"}, "\"--\" is not an option"},
        {"restore", {"fiscora", "-copy"}, "\"-copy\" is not an option"},
        {"restore", {"--verbose", "copy"}, "\"--verbose\" is not an option"},
        {"server-create", {"fiscora", "-d"}, "\"-d\" is not an option of this command, which takes only -h or "
                                             "--help.\nscripts/server-create: usage: sudo scripts/server-create"},
        {"server-move", {"-v", "host=x"}, "\"-v\" is not an option"},
    };
    for (const char* name : {"-x", "-copy", "--verbose"})
        ASSERT_TRUE(QDir(tree.elsewhere()).mkdir(QString::fromLatin1(name)));
    const QStringList elsewhere = entriesUnder(tree.elsewhere());
    const QHash<QString, QByteArray> before = bytesUnder(tree.root());
    for (const auto& c : cases) {
        const ScriptRun run = tree.run(QString::fromLatin1(c.script), c.args);
        SCOPED_TRACE(c.script + (QLatin1Char(' ') + c.args.join(QLatin1Char(' '))).toStdString());
        EXPECT_EQ(run.exitCode, 2) << run.said().toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.says))) << run.said().toStdString();
        EXPECT_EQ(entriesUnder(tree.home()), QStringList());
        EXPECT_EQ(entriesUnder(tree.elsewhere()), elsewhere);
    }
    EXPECT_TRUE(bytesUnder(tree.root()) == before);
}

// -h or --help anywhere among a command's arguments prints its usage and
// does nothing else: no copy into a folder named "--help", no restore from
// one, no server reached.
TEST(CopyScripts, HelpPrintsTheUsageAndDoesNothing)
{
    ScriptTree tree;
    ASSERT_TRUE(tree.ok());
    const struct {
        const char* script;
        QStringList args;
        const char* usage;
    } cases[] = {
        {"backup", {"--help"}, "usage: scripts/backup [fiscora|tedora] [FOLDER]\nFOLDER must not exist yet"},
        {"backup", {"tedora", "-h"}, "usage: scripts/backup [fiscora|tedora] [FOLDER]\n"},
        {"restore", {"--help"}, "usage: scripts/restore [fiscora|tedora] FOLDER\nFOLDER: a copy made by scripts/backup."},
        {"restore", {"fiscora", "-h"}, "usage: scripts/restore [fiscora|tedora] FOLDER\n"},
        {"server-create", {"--help"}, "usage: sudo scripts/server-create fiscora|tedora [DATABASE]\n"},
        {"server-create", {"fiscora", "nosuch", "-h"}, "usage: sudo scripts/server-create"},
        {"server-move", {"--help"}, "usage: scripts/server-move [fiscora|tedora] KEYWORD=VALUE...\n"},
        {"server-move", {"tedora", "host=x", "-h"}, "usage: scripts/server-move"},
        {"package", {"--help"}, "usage: scripts/package [--version VERSION] [--schemas FOLDER]\n"},
        {"run", {"-h"}, "usage: scripts/run [fiscora|tedora]\n"},
    };
    // A copy named --help, as the command made before, is there to be taken.
    const QString named = QDir(tree.elsewhere()).filePath(QStringLiteral("--help"));
    ASSERT_TRUE(copyFolder(tree.dataFolder(kPrograms[0]), named));
    const QStringList elsewhere = entriesUnder(tree.elsewhere());
    const QHash<QString, QByteArray> before = bytesUnder(tree.root());
    for (const auto& c : cases) {
        const ScriptRun run = tree.run(QString::fromLatin1(c.script), c.args);
        SCOPED_TRACE(c.script + (QLatin1Char(' ') + c.args.join(QLatin1Char(' '))).toStdString());
        EXPECT_EQ(run.exitCode, 0) << run.said().toStdString();
        EXPECT_TRUE(run.out.startsWith(QString::fromUtf8(c.usage))) << run.said().toStdString();
        EXPECT_EQ(run.err, QString());
        EXPECT_EQ(entriesUnder(tree.home()), QStringList());
        EXPECT_EQ(entriesUnder(tree.elsewhere()), elsewhere);
    }
    EXPECT_TRUE(bytesUnder(tree.root()) == before);
}

namespace
{

// Set, the saving test runs on the grown data set (100000 contracts and the
// contract lists made) with many more runs, for the figures; CI leaves it unset.
constexpr char kLargeVariable[] = "FZ_DATACOPY_LARGE";

// What one save of the main window writes: its running number in three
// boxes of the contract.
struct SavedBox {
    const char* box;
    const char* field;
    const char* text;
};
const SavedBox kSaved[] = {{"phone", "Phone", "088 %1"},
                           {"Ime_Firma", "Ime_Firma", "Запис %1 ООД"},
                           {"Adres_Obekt", "Adres_Obekt", "ул. Шипка %1"}};

// The three fields as save `n` stores them, joined as SqliteFile::rows does.
QString savedRow(int n)
{
    QStringList values;
    for (const SavedBox& s : kSaved)
        values << QString::fromUtf8(s.text).arg(n);
    return values.join(QLatin1Char('|'));
}

QString savedFieldsQuery(int contract)
{
    QStringList fields;
    for (const SavedBox& s : kSaved)
        fields << QString::fromLatin1(s.field);
    return QStringLiteral("SELECT %1 FROM Kasi_all WHERE Number = %2")
        .arg(fields.join(QLatin1Char(',')))
        .arg(contract);
}

// The save whose number the copy's phone holds; 0 for none.
int saveNumberOf(const QString& row)
{
    return row.section(QLatin1Char('|'), 0, 0).mid(4).toInt();
}

qint64 median(std::vector<qint64> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

qint64 longest(const std::vector<qint64>& values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

} // namespace

TEST(BackupScript, WhileTheMainWindowSavesEveryCopyIsWholeAndEverySaveGoesThrough)
{
    const bool large = qEnvironmentVariableIsSet(kLargeVariable);
    const int contracts = large ? 100000 : 3000;
    ScriptTree tree(contracts);
    ASSERT_TRUE(tree.ok());
    const QString program = kPrograms[0];
    const QString folder = tree.dataFolder(program);
    QString error;
    QHash<QString, QStringList> data;
    if (large) {
        // The contract list of a period that holds every contract, as the
        // reports panel leaves it in sets.db.
        SqliteFile sets(tree.dataFile(program, QStringLiteral("sets")));
        QStringList fields;
        ASSERT_TRUE(sets.rows(QStringLiteral("SELECT name FROM pragma_table_info('Expired')"), &fields));
        const QString list = fields.join(QStringLiteral(", "));
        ASSERT_TRUE(
            sets.exec(QStringLiteral("ATTACH DATABASE %1 AS k; "
                                     "INSERT INTO Expired (%2) SELECT %2 FROM k.Kasi_all ORDER BY Number")
                          .arg(quoted(tree.dataFile(program, QStringLiteral("base_kasi"))), list)))
            << sets.error().toStdString();
    }
    ASSERT_TRUE(contentsOfFolder(folder, program, &data, &error)) << error.toStdString();
    data.remove(QStringLiteral("base_kasi")); // the saves change it

    // The main window saves one contract again and again on this thread;
    // another runs the backup again and again, each into a home of its own,
    // until the last run has ended, so every run meets saves.
    TestProgram p(folder);
    QWidget* w = p.open(QStringLiteral("Servise"));
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(text(w, QStringLiteral("Number")), QString::number(contracts)); // the last contract
    struct Run {
        int savedAtStart = 0, savedAtEnd = 0, startedAtEnd = 0;
        ScriptRun script;
        QStringList problems;
        QString row; // the three saved fields in the copy, or the error reading them
    };
    std::vector<Run> runs(large ? 200 : 40);
    std::atomic<int> started{0}, finished{0};
    std::atomic<bool> copying{true};
    std::thread copier([&] {
        for (std::size_t i = 0; i < runs.size(); ++i) {
            Run& run = runs[i];
            const QString copy = QDir(tree.home()).filePath(QStringLiteral("copy"));
            run.savedAtStart = finished;
            run.script = tree.run(QStringLiteral("backup"), {copy});
            run.savedAtEnd = finished;
            run.startedAtEnd = started;
            if (run.script.exitCode != 0 || !run.script.err.isEmpty() || run.script.lastLine() != copy)
                run.problems << run.script.said();
            QHash<QString, QStringList> held;
            QString readError;
            if (!contentsOfFolder(copy, program, &held, &readError))
                run.problems << readError;
            for (auto it = data.cbegin(); it != data.cend(); ++it)
                if (held.value(it.key()) != it.value())
                    run.problems << it.key() + QStringLiteral(".db differs from the data file");
            if (QDir(copy).entryList(QDir::Files | QDir::Hidden).size() != filesOf(program).size())
                run.problems << QDir(copy).entryList(QDir::Files | QDir::Hidden).join(QLatin1Char(' '));
            {
                const QString contractsCopy = QDir(copy).filePath(QStringLiteral("base_kasi.db"));
                const QString integrity = integrityOf(contractsCopy);
                if (integrity != QLatin1String("ok"))
                    run.problems << integrity;
                SqliteFile file(contractsCopy);
                QStringList rows;
                run.row = file.rows(savedFieldsQuery(contracts), &rows) ? rows.join(QLatin1Char('\n'))
                                                                        : file.error();
            }
            QDir(copy).removeRecursively(); // the large run would fill the disk
        }
        copying = false;
    });
    auto save = [&](int n) {
        started = n;
        for (const SavedBox& s : kSaved)
            setText(w, QString::fromLatin1(s.box), QString::fromUtf8(s.text).arg(n));
        QElapsedTimer timer;
        timer.start();
        click(w, QStringLiteral("Update"));
        finished = n;
        return timer.elapsed();
    };
    std::vector<qint64> saves;
    int saved = 0;
    do {
        saves.push_back(save(++saved));
        QCoreApplication::processEvents();
    } while (copying);
    copier.join();

    EXPECT_TRUE(p.messages().shown().isEmpty())
        << p.messages().shown().size()
        << " messages, the first: " << p.messages().shown().value(0).toStdString();
    QStringList stored;
    for (const QVariant& value : p.sql(QStringLiteral("base_kasi.db"), savedFieldsQuery(contracts)).value(0))
        stored << value.toString();
    EXPECT_EQ(stored.join(QLatin1Char('|')), savedRow(saved));
    int previous = 0, acrossSaves = 0;
    std::vector<qint64> durations;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Run& run = runs[i];
        SCOPED_TRACE(QStringLiteral("run %1").arg(i).toStdString());
        EXPECT_EQ(run.problems, QStringList());
        // One save's number in every box: a save begun by the run's end, not
        // older than the one finished at its start.
        const int number = saveNumberOf(run.row);
        EXPECT_EQ(run.row, savedRow(number));
        EXPECT_GE(number, run.savedAtStart);
        EXPECT_LE(number, run.startedAtEnd);
        EXPECT_GE(number, previous);
        previous = number;
        acrossSaves += run.savedAtEnd > run.savedAtStart;
        durations.push_back(run.script.ms);
    }
    EXPECT_GT(acrossSaves, 0) << "no run met a save";

    std::cout << "[ figures  ] " << contracts << " contracts, base_kasi.db "
              << QFileInfo(tree.dataFile(program, QStringLiteral("base_kasi"))).size() / 1024
              << " KiB, sets.db " << QFileInfo(tree.dataFile(program, QStringLiteral("sets"))).size() / 1024
              << " KiB: " << runs.size() << " backups took median " << median(durations) << " ms, max "
              << longest(durations) << " ms; " << saves.size() << " saves meanwhile took median "
              << median(saves) << " ms, max " << longest(saves) << " ms; " << acrossSaves
              << " backups met a save\n";
}
