// The README's loop that copies the data files while a program runs, read
// from README.md and run by bash as a user types it: where the data files
// are missing, in the program's folder while the main window saves, into a
// copy folder that exists, on a file a halted save left with its journal,
// and in Tedora's folder.
#include "datacopy/copycheck.h"
#include "support/harness.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <thread>
#include <vector>

namespace
{

// Set, the saving case runs on the grown data set with many more runs, for
// the figures; CI leaves it unset.
constexpr char kLargeVariable[] = "FZ_DATACOPY_LARGE";

const QStringList kFiscoraFiles = {QStringLiteral("base_kasi"), QStringLiteral("maint"),
                                   QStringLiteral("term"),      QStringLiteral("sets"),
                                   QStringLiteral("dann"),      QStringLiteral("list")};
const QStringList kTedoraFiles = {QStringLiteral("free"), QStringLiteral("sets"), QStringLiteral("dann"),
                                  QStringLiteral("list")};

QString sqliteTool()
{
    return QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
}

// A loop as the README prints it, without the block's indent.
struct ReadmeLoop {
    QString script;
    QString copyFolder; // the folder its mkdir makes under ~
};

// The README's indented block that begins with `cd build/<program>`.
bool readmeLoop(const QString& program, ReadmeLoop* loop, QString* error)
{
    QFile readme(QStringLiteral(FZ_README));
    if (!readme.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = readme.fileName() + QStringLiteral(": ") + readme.errorString();
        return false;
    }
    const QStringList lines = QString::fromUtf8(readme.readAll()).split(QLatin1Char('\n'));
    const QString first = QStringLiteral("cd build/") + program;
    for (int i = 0; i < lines.size(); ++i) {
        const int indent = lines[i].indexOf(first);
        if (lines[i].trimmed() != first || indent < 4)
            continue;
        const QString prefix = lines[i].left(indent);
        QStringList block;
        for (int j = i; j < lines.size() && lines[j].startsWith(prefix) && !lines[j].trimmed().isEmpty(); ++j)
            block << lines[j].mid(indent);
        loop->script = block.join(QLatin1Char('\n')) + QLatin1Char('\n');
        const QRegularExpressionMatch made =
            QRegularExpression(QStringLiteral("mkdir ~/(\\S+)")).match(loop->script);
        if (!made.hasMatch()) {
            *error = QStringLiteral("the README's loop for %1 makes no folder under ~:\n").arg(program) +
                     loop->script;
            return false;
        }
        loop->copyFolder = made.captured(1);
        return true;
    }
    *error = QStringLiteral("README.md has no indented block beginning with \"%1\"").arg(first);
    return false;
}

struct LoopRun {
    int exitCode = -1; // -1: it did not end normally
    QString out, err;
    qint64 ms = 0;
};

// The loop run by bash in `where`, with `home` as the user's home folder.
LoopRun runLoop(const QString& script, const QString& where, const QString& home)
{
    QProcess bash;
    bash.setWorkingDirectory(where);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    bash.setProcessEnvironment(environment);
    QElapsedTimer timer;
    timer.start();
    bash.start(QStringLiteral("bash"), {QStringLiteral("-c"), script});
    const bool finished = bash.waitForFinished(120000);
    LoopRun run;
    run.ms = timer.elapsed();
    run.out = QString::fromLocal8Bit(bash.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(bash.readAllStandardError());
    if (finished && bash.exitStatus() == QProcess::NormalExit)
        run.exitCode = bash.exitCode();
    else
        run.err += bash.errorString();
    return run;
}

// Every file and folder under `dir`, relative to it.
QStringList entriesUnder(const QString& dir)
{
    QStringList entries;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(dir).relativeFilePath(it.next());
    entries.sort();
    return entries;
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// Each file under `dir` with its bytes.
QHash<QString, QByteArray> copiesOf(const QString& dir)
{
    QHash<QString, QByteArray> copies;
    for (const QString& entry : entriesUnder(dir)) {
        QFile file(QDir(dir).filePath(entry));
        copies.insert(entry, file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable"));
    }
    return copies;
}

QStringList withSuffix(const QStringList& names, const QString& suffix)
{
    QStringList out;
    for (const QString& name : names)
        out << name + suffix;
    return out;
}

// A row in every table but the contracts, so a copy without the rows shows.
void fillTables(const QString& path)
{
    SqliteFile file(path);
    QStringList tables;
    ASSERT_TRUE(file.rows(QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table'"), &tables))
        << file.error().toStdString();
    for (const QString& table : tables) {
        if (table != QLatin1String("Kasi_all")) {
            ASSERT_TRUE(file.exec(QStringLiteral("INSERT INTO \"%1\" DEFAULT VALUES").arg(table)))
                << file.error().toStdString();
        }
    }
}

// Another program stopped half-way through a save that changes every
// contract: SQLite's tool, killed while its write is open, with room for a
// few pages only, so changed pages already lie in the file beside the
// journal.
void haltMidSave(const QString& path)
{
    const QByteArray before = bytesOf(path);
    QProcess sqlite;
    sqlite.start(sqliteTool(), {path});
    ASSERT_TRUE(sqlite.waitForStarted()) << sqlite.errorString().toStdString();
    sqlite.write("PRAGMA cache_size = 8;\n"
                 "BEGIN;\n"
                 "UPDATE Kasi_all SET Phone = 'записан ' || Number, Ime_Firma = Ime_Firma || ' (записан)';\n"
                 ".shell kill -9 $PPID\n");
    sqlite.closeWriteChannel();
    ASSERT_TRUE(sqlite.waitForFinished(60000));
    ASSERT_EQ(sqlite.exitStatus(), QProcess::CrashExit) << sqlite.readAll().toStdString();
    ASSERT_TRUE(QFileInfo::exists(path + QStringLiteral("-journal")));
    ASSERT_TRUE(bytesOf(path) != before) << "no changed page reached the file before the halt";
}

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

enum class Folder {
    Missing,    // no program folder: the loop runs where it was typed
    Data,       // the program's data files
    HaltedSave, // ... and base_kasi.db with the journal of a save stopped half-way
};

struct Case {
    const char* name;
    const char* program; // whose loop, in whose folder
    Folder folder;
    bool saving;    // Fiscora's main window saves while the loop runs, again and again
    bool secondRun; // the loop has already copied into the same copy folder
    bool copied;    // every file copied whole; else "NOT COPIED" for each and nothing made
};

// A case by its name in GoogleTest's messages.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

const Case kCases[] = {
    {"NoDataFilesWhereItRuns", "fiscora", Folder::Missing, false, false, false},
    {"TheProgramsFolderWhileTheMainWindowSaves", "fiscora", Folder::Data, true, false, true},
    {"ASecondRunIntoTheSameCopyFolder", "fiscora", Folder::Data, false, true, false},
    {"AFileLeftWithTheJournalOfAHaltedSave", "fiscora", Folder::HaltedSave, false, false, true},
    {"TedorasFolder", "tedora", Folder::Data, false, false, true},
};

// What went wrong in one run of the loop, by the case's outcome: every file
// copied whole into `copyDir` (each equal to `sources`, the contracts aside
// when `skipContracts`), or "NOT COPIED" for each and the copy folder as it
// was (`copiesBefore`). Empty when nothing did; safe on any thread.
QStringList problemsOf(bool copied, const QStringList& names, const QHash<QString, QStringList>& sources,
                       const LoopRun& run, const QString& copyDir,
                       const QHash<QString, QByteArray>& copiesBefore, bool skipContracts)
{
    QStringList problems;
    const auto said = [&run] {
        return QStringLiteral(" (exit %1, out \"%2\", err \"%3\")").arg(run.exitCode).arg(run.out, run.err);
    };
    if (!copied) {
        if (run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts) !=
            withSuffix(names, QStringLiteral(".db NOT COPIED")))
            problems << QStringLiteral("not \"NOT COPIED\" for each file") + said();
        if (copiesOf(copyDir) != copiesBefore)
            problems << QStringLiteral("the copy folder changed: ") +
                            entriesUnder(copyDir).join(QLatin1Char(' '));
        return problems;
    }
    if (run.exitCode != 0 || !run.out.isEmpty() || !run.err.isEmpty())
        problems << QStringLiteral("the loop said something") + said();
    QStringList copies = withSuffix(names, QStringLiteral(".db"));
    copies.sort();
    if (entriesUnder(copyDir) != copies)
        problems << QStringLiteral("the copy folder holds ") + entriesUnder(copyDir).join(QLatin1Char(' '));
    for (const QString& name : names) {
        const QString copy = QDir(copyDir).filePath(name + QStringLiteral(".db"));
        const QString integrity = integrityOf(copy);
        if (integrity != QLatin1String("ok"))
            problems << copy + QStringLiteral(": ") + integrity;
        if (skipContracts && name == QLatin1String("base_kasi"))
            continue;
        QStringList held;
        QString error;
        if (!contentsOf(copy, &held, &error))
            problems << error;
        else if (held != sources.value(name))
            problems << QStringLiteral("%1 holds %2 lines, the file held %3")
                            .arg(copy)
                            .arg(held.size())
                            .arg(sources.value(name).size());
    }
    return problems;
}

using ReadmeCopyLoop = testing::TestWithParam<Case>;

} // namespace

TEST_P(ReadmeCopyLoop, CopiesEveryFileWholeOrSaysNotCopiedAndMakesNoOtherFile)
{
    const Case& c = GetParam();
    ASSERT_FALSE(sqliteTool().isEmpty()) << "SQLite's command-line tool sqlite3 is not on PATH: install the "
                                            "Debian package sqlite3 (scripts/deps.sh test installs it)";
    const QString program = QString::fromLatin1(c.program);
    ReadmeLoop loop;
    QString error;
    ASSERT_TRUE(readmeLoop(program, &loop, &error)) << error.toStdString();
    QHash<QString, QStringList> sources; // what each file held before the loop ran
    const QStringList names = program == QLatin1String("tedora") ? kTedoraFiles : kFiscoraFiles;
    const bool large = c.saving && qEnvironmentVariableIsSet(kLargeVariable);
    const int contracts = large ? 100000 : 3000;

    // The loop runs in `root`, where its `cd build/<program>` goes; the
    // user's home is a folder of the test's own.
    QTemporaryDir root, home;
    ASSERT_FALSE(home.path().contains(QLatin1Char('\''))) << "the copy's name goes into an SQL string";
    const QString folder = root.filePath(QStringLiteral("build/") + program);
    const QString contractsFile = QDir(folder).filePath(QStringLiteral("base_kasi.db"));
    if (c.folder != Folder::Missing) {
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_NO_FATAL_FAILURE(makeDatabaseFiles(folder));
        for (const QString& name : names)
            ASSERT_NO_FATAL_FAILURE(fillTables(QDir(folder).filePath(name + QStringLiteral(".db"))));
        if (names.contains(QLatin1String("base_kasi")))
            addContracts(folder, contracts);
        for (const QString& name : names)
            ASSERT_TRUE(
                contentsOf(QDir(folder).filePath(name + QStringLiteral(".db")), &sources[name], &error))
                << error.toStdString();
    }
    if (c.folder == Folder::HaltedSave) {
        ASSERT_NO_FATAL_FAILURE(haltMidSave(contractsFile));
    }
    const QString copyDir = QDir(home.path()).filePath(loop.copyFolder);
    if (c.secondRun) {
        const LoopRun first = runLoop(loop.script, root.path(), home.path());
        ASSERT_EQ(first.out + first.err, QString()) << "the first run did not copy";
    }
    const QHash<QString, QByteArray> copiesBefore = copiesOf(copyDir);
    QStringList rootAfter = entriesUnder(root.path());
    // The halted save is undone in the file itself, as the program's next
    // start would do: its journal goes.
    rootAfter.removeOne(QStringLiteral("build/fiscora/base_kasi.db-journal"));
    QStringList homeAfter = entriesUnder(home.path());
    if (!homeAfter.contains(loop.copyFolder))
        homeAfter << loop.copyFolder;
    if (c.copied)
        for (const QString& name : names)
            homeAfter << loop.copyFolder + QLatin1Char('/') + name + QStringLiteral(".db");
    homeAfter.sort();

    if (!c.saving) {
        const LoopRun run = runLoop(loop.script, root.path(), home.path());
        EXPECT_EQ(problemsOf(c.copied, names, sources, run, copyDir, copiesBefore, false), QStringList());
        EXPECT_EQ(entriesUnder(root.path()), rootAfter);
        EXPECT_EQ(entriesUnder(home.path()), homeAfter);
        if (c.folder == Folder::HaltedSave) {
            // The copy above equals the file before the halted save; so does
            // the file itself now, as the program finds it at its next start.
            QStringList held;
            ASSERT_TRUE(contentsOf(contractsFile, &held, &error)) << error.toStdString();
            EXPECT_TRUE(held == sources.value(QStringLiteral("base_kasi"))) << "the file was not mended";
        }
        return;
    }

    // The main window saves one contract again and again on this thread;
    // another runs the loop again and again, each time with a home of its
    // own, until the last run has ended, so every run meets saves.
    TestProgram p(folder);
    QWidget* w = p.open(QStringLiteral("Servise"));
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(text(w, QStringLiteral("Number")), QString::number(contracts)); // the last contract
    struct Run {
        int savedAtStart = 0, savedAtEnd = 0, startedAtEnd = 0;
        LoopRun loop;
        QStringList homeEntries, problems;
        QString row; // the three saved fields in the copy, or the error reading them
    };
    std::vector<Run> runs(large ? 200 : 40);
    std::atomic<int> started{0}, finished{0};
    std::atomic<bool> copying{true};
    std::vector<QTemporaryDir> homes(runs.size());
    std::thread copier([&] {
        for (std::size_t i = 0; i < runs.size(); ++i) {
            Run& run = runs[i];
            run.savedAtStart = finished;
            run.loop = runLoop(loop.script, root.path(), homes[i].path());
            run.savedAtEnd = finished;
            run.startedAtEnd = started;
            run.homeEntries = entriesUnder(homes[i].path());
            const QString copyDir = QDir(homes[i].path()).filePath(loop.copyFolder);
            run.problems = problemsOf(c.copied, names, sources, run.loop, copyDir, {}, true);
            {
                SqliteFile file(QDir(copyDir).filePath(QStringLiteral("base_kasi.db")));
                QStringList rows;
                run.row = file.rows(savedFieldsQuery(contracts), &rows) ? rows.join(QLatin1Char('\n'))
                                                                        : file.error();
            }
            // The large run would fill the disk.
            if (i + 1 < runs.size())
                QDir(copyDir).removeRecursively();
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
        EXPECT_EQ(run.homeEntries, homeAfter);
        // One save's number in every box: a save begun by the run's end, not
        // older than the one finished at its start.
        const int number = saveNumberOf(run.row);
        EXPECT_EQ(run.row, savedRow(number));
        EXPECT_GE(number, run.savedAtStart);
        EXPECT_LE(number, run.startedAtEnd);
        EXPECT_GE(number, previous);
        previous = number;
        acrossSaves += run.savedAtEnd > run.savedAtStart;
        durations.push_back(run.loop.ms);
    }
    EXPECT_GT(acrossSaves, 0) << "no run met a save";
    EXPECT_EQ(entriesUnder(root.path()), rootAfter);

    std::cout << "[ figures  ] " << contracts << " contracts, base_kasi.db "
              << QFileInfo(contractsFile).size() / 1024 << " KiB: " << runs.size()
              << " runs of the loop took median " << median(durations) << " ms, max " << longest(durations)
              << " ms; " << saves.size() << " saves meanwhile took median " << median(saves) << " ms, max "
              << longest(saves) << " ms; " << acrossSaves << " runs met a save\n";
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadmeCopyLoop, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });
