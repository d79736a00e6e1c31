// The README's blocks that copy the data files while a program runs, and
// those that put a copy back, read from README.md and run by bash as a user
// types them: in a folder like the one that holds scripts/run (build/fiscora
// and build/tedora with their data files), or elsewhere, with a home folder
// of the test's own. A stand-in `date` answers a set day, so that a run on
// another day can be made.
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

// The day of each run, and the day of a copy taken earlier. Neither is the
// day the README prints, so that a date written into a block shows.
constexpr char kToday[] = "2031-03-05";
constexpr char kEarlierDay[] = "2031-03-04";

const QStringList kFiscoraFiles = {QStringLiteral("base_kasi"), QStringLiteral("maint"),
                                   QStringLiteral("term"),      QStringLiteral("sets"),
                                   QStringLiteral("dann"),      QStringLiteral("list")};
const QStringList kTedoraFiles = {QStringLiteral("free"), QStringLiteral("sets"), QStringLiteral("dann"),
                                  QStringLiteral("list")};
const QStringList kPrograms = {QStringLiteral("fiscora"), QStringLiteral("tedora")};

const QStringList& filesOf(const QString& program)
{
    return program == QLatin1String("tedora") ? kTedoraFiles : kFiscoraFiles;
}

QString sqliteTool()
{
    return QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
}

enum class Kind {
    Copy,    // prints "NAME.db NOT COPIED" for a file it cannot copy
    WayBack, // prints "NAME.db NOT RESTORED" for a file it cannot put back
};

QString refusal(Kind kind)
{
    return kind == Kind::Copy ? QStringLiteral(".db NOT COPIED") : QStringLiteral(".db NOT RESTORED");
}

// The README's one indented block that names `program`'s files and prints
// the refusal of `kind`, without its indent. It must begin with the line
// that names the copy folder (`copy=~/…`), the one line a user changes.
bool readmeBlock(const QString& program, Kind kind, QString* script, QString* error)
{
    QFile readme(QStringLiteral(FZ_README));
    if (!readme.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = readme.fileName() + QStringLiteral(": ") + readme.errorString();
        return false;
    }
    const QStringList lines = QString::fromUtf8(readme.readAll()).split(QLatin1Char('\n'));
    const QString files = QStringLiteral("build/") + program;
    const QString says = refusal(kind).mid(4);
    QStringList found;
    for (int i = 0; i < lines.size(); ++i) {
        const bool starts = !lines[i].trimmed().isEmpty() && (i == 0 || lines[i - 1].trimmed().isEmpty());
        const int indent = int(lines[i].indexOf(QRegularExpression(QStringLiteral("\\S"))));
        if (!starts || indent < 4)
            continue;
        // A block: the lines up to the next blank one, each with the first's indent.
        QStringList block;
        bool indented = true;
        for (int j = i; j < lines.size() && !lines[j].trimmed().isEmpty(); ++j) {
            indented = indented && lines[j].startsWith(lines[i].left(indent));
            block << lines[j].mid(indent);
        }
        const QString text = block.join(QLatin1Char('\n')) + QLatin1Char('\n');
        if (indented && text.contains(files) && text.contains(says))
            found << text;
    }
    if (found.size() != 1) {
        *error = QStringLiteral("README.md has %1 indented blocks that name %2 and print \"%3\", not one:\n")
                     .arg(found.size())
                     .arg(files, says) +
                 found.join(QLatin1Char('\n'));
        return false;
    }
    if (!found[0].startsWith(QLatin1String("copy=~/"))) {
        *error = QStringLiteral("the README's block does not begin with the line naming the copy folder:\n") +
                 found[0];
        return false;
    }
    *script = found[0];
    return true;
}

// A folder in `dir` holding a `date` that answers `day`, at noon, in any
// format asked.
QString dateOn(const QString& dir, const char* day)
{
    const QString real = QStandardPaths::findExecutable(QStringLiteral("date"));
    const QString bin = QDir(dir).filePath(QString::fromLatin1(day));
    QFile stand(QDir(bin).filePath(QStringLiteral("date")));
    if (real.isEmpty() || !QDir().mkpath(bin) || !stand.open(QIODevice::WriteOnly) ||
        stand.write(QStringLiteral("#!/bin/sh\nexec '%1' -d '%2 12:00' \"$@\"\n")
                        .arg(real, QString::fromLatin1(day))
                        .toUtf8()) < 0 ||
        !stand.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        ADD_FAILURE() << "no stand-in date in " << bin.toStdString() << " (the real one: \""
                      << real.toStdString() << "\")";
        return QString();
    }
    return bin;
}

struct LoopRun {
    int exitCode = -1; // -1: it did not end normally
    QString out, err;
    qint64 ms = 0;
};

// A script run by bash in `where`, with `home` as the user's home folder and
// the `date` of `dateBin`.
LoopRun runBash(const QString& script, const QString& where, const QString& home, const QString& dateBin)
{
    QProcess bash;
    bash.setWorkingDirectory(where);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("PATH"),
                       dateBin + QLatin1Char(':') + environment.value(QStringLiteral("PATH")));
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

QString saidBy(const LoopRun& run)
{
    return QStringLiteral("exit %1, out \"%2\", err \"%3\"").arg(run.exitCode).arg(run.out, run.err);
}

// The copy folder that a block's first line names on the day of `dateBin`,
// relative to `home`; it must lie right in it.
bool copyFolderOf(const QString& script, const QString& home, const QString& dateBin, QString* folder,
                  QString* error)
{
    const LoopRun run =
        runBash(script.section(QLatin1Char('\n'), 0, 0) + QStringLiteral("\nprintf %s \"$copy\""), home, home,
                dateBin);
    *folder = QDir(home).relativeFilePath(run.out);
    if (run.exitCode == 0 && run.err.isEmpty() && QDir::isAbsolutePath(run.out) &&
        !folder->contains(QLatin1Char('/')))
        return true;
    *error = QStringLiteral("the block's first line names no folder in the home folder: ") + saidBy(run);
    return false;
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

// `rows` more rows in every table but the contracts, so that a copy without
// the rows shows and the two programs' files of one name differ.
void fillTables(const QString& path, int rows)
{
    SqliteFile file(path);
    QStringList tables;
    ASSERT_TRUE(file.rows(QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table'"), &tables))
        << file.error().toStdString();
    for (const QString& table : tables) {
        for (int i = 0; i < rows && table != QLatin1String("Kasi_all"); ++i) {
            ASSERT_TRUE(file.exec(QStringLiteral("INSERT INTO \"%1\" DEFAULT VALUES").arg(table)))
                << file.error().toStdString();
        }
    }
}

// The data files of both programs as the build leaves them, in `root`, each
// table with rows; `contracts` contracts in Fiscora's.
void makeProgramFolders(const QString& root, int contracts)
{
    for (const QString& program : kPrograms) {
        const QString folder = QDir(root).filePath(QStringLiteral("build/") + program);
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_NO_FATAL_FAILURE(makeDatabaseFiles(folder));
        for (const QString& file : QDir(folder).entryList(QDir::Files)) {
            if (!filesOf(program).contains(QFileInfo(file).completeBaseName())) {
                ASSERT_TRUE(QFile::remove(QDir(folder).filePath(file))) << file.toStdString();
            }
        }
        for (const QString& name : filesOf(program))
            ASSERT_NO_FATAL_FAILURE(fillTables(QDir(folder).filePath(name + QStringLiteral(".db")),
                                               program == kPrograms[0] ? 1 : 2));
        if (program == kPrograms[0])
            addContracts(folder, contracts);
    }
}

// What every data file of `root` holds, by "program/name"; nothing for a
// file that is not there.
bool contentsOfAll(const QString& root, QHash<QString, QStringList>* contents, QString* error)
{
    for (const QString& program : kPrograms) {
        for (const QString& name : filesOf(program)) {
            const QString key = program + QLatin1Char('/') + name;
            const QString path = QDir(root).filePath(QStringLiteral("build/%1.db").arg(key));
            if (QFileInfo::exists(path) && !contentsOf(path, &(*contents)[key], error))
                return false;
        }
    }
    return true;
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

enum class Typed {
    FiscorasCopy,
    TedorasCopy,
    BothCopies, // Fiscora's block, then Tedora's, in one bash
    FiscorasWayBack,
    TedorasWayBack,
};

enum class Where {
    NoDataFiles,   // a folder without build/
    ScriptsRun,    // the folder that holds scripts/run: build/fiscora and build/tedora with their data files
    TedorasFolder, // build/tedora of that folder
};

enum class Before {
    Nothing,
    TermGoes,             // Fiscora's term.db is not there
    CopyToday,            // the same block has already copied today: the same copy folder
    CopyAnotherDay,       // ... on another day
    CopyThenSaves,        // the program's copy block on another day, then a save in each of its files
    CopyThenSavesAndGaps, // ... then its copy of maint.db goes, its copy of term.db is emptied,
                          // and the program's list.db goes
};

struct Case {
    const char* name;
    Typed typed;
    Where where;
    Before before;
    bool haltedSave; // then Fiscora's base_kasi.db is left with the journal of a save stopped half-way
    bool saving;     // Fiscora's main window saves while the block runs, again and again
    // The files it prints "NOT COPIED" or "NOT RESTORED" for, in order; each
    // other file is copied or put back whole.
    const char* refused;
};

// A case by its name in GoogleTest's messages.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

const char kEveryFiscoraFile[] = "base_kasi maint term sets dann list";

const Case kCases[] = {
    {"NoDataFilesWhereItRuns", Typed::FiscorasCopy, Where::NoDataFiles, Before::Nothing, false, false,
     kEveryFiscoraFile},
    {"TheProgramsFolderWhileTheMainWindowSaves", Typed::FiscorasCopy, Where::ScriptsRun, Before::Nothing,
     false, true, ""},
    {"ASecondRunOnTheSameDay", Typed::FiscorasCopy, Where::ScriptsRun, Before::CopyToday, false, false,
     kEveryFiscoraFile},
    {"ASecondRunOnAnotherDay", Typed::FiscorasCopy, Where::ScriptsRun, Before::CopyAnotherDay, false, false,
     ""},
    {"AFileLeftWithTheJournalOfAHaltedSave", Typed::FiscorasCopy, Where::ScriptsRun, Before::Nothing, true,
     false, ""},
    {"AFileMissingFromTheProgramsFolder", Typed::FiscorasCopy, Where::ScriptsRun, Before::TermGoes, false,
     false, "term"},
    {"TedorasBlock", Typed::TedorasCopy, Where::ScriptsRun, Before::Nothing, false, false, ""},
    {"BothBlocksOneAfterTheOther", Typed::BothCopies, Where::ScriptsRun, Before::Nothing, false, false, ""},
    {"FiscorasBlockInTedorasFolder", Typed::FiscorasCopy, Where::TedorasFolder, Before::Nothing, false, false,
     kEveryFiscoraFile},
    {"TheWayBackOverTheJournalOfAHaltedSave", Typed::FiscorasWayBack, Where::ScriptsRun,
     Before::CopyThenSaves, true, false, ""},
    {"TheWayBackWithFilesMissingOrEmpty", Typed::FiscorasWayBack, Where::ScriptsRun,
     Before::CopyThenSavesAndGaps, false, false, "maint term"},
    {"TedorasWayBack", Typed::TedorasWayBack, Where::ScriptsRun, Before::CopyThenSaves, false, false, ""},
};

// What went wrong with a copy folder after a copy block: each file copied
// must pass integrity_check and hold what its data file held (`sources` by
// "program/name", the contracts aside when `skipContracts`); each file
// refused must be as it was (`before`). Empty when nothing did; safe on any
// thread.
QStringList copyProblems(const QString& program, const QStringList& refused,
                         const QHash<QString, QStringList>& sources, const QString& copyDir,
                         const QHash<QString, QByteArray>& before, bool skipContracts)
{
    QStringList problems;
    for (const QString& name : filesOf(program)) {
        const QString entry = name + QStringLiteral(".db");
        const QString copy = QDir(copyDir).filePath(entry);
        if (refused.contains(name)) {
            QFile file(copy);
            if (file.exists() != before.contains(entry) ||
                (file.exists() && (!file.open(QIODevice::ReadOnly) || file.readAll() != before.value(entry))))
                problems << copy + QStringLiteral(": changed, though refused");
            continue;
        }
        const QString integrity = integrityOf(copy);
        if (integrity != QLatin1String("ok"))
            problems << copy + QStringLiteral(": ") + integrity;
        if (skipContracts && name == QLatin1String("base_kasi"))
            continue;
        QStringList held;
        QString error;
        const QStringList& source = sources.value(program + QLatin1Char('/') + name);
        if (!contentsOf(copy, &held, &error))
            problems << error;
        else if (held != source)
            problems << QStringLiteral("%1 holds %2 lines, the file held %3")
                            .arg(copy)
                            .arg(held.size())
                            .arg(source.size());
    }
    return problems;
}

// What went wrong with what a run printed: exactly `lines` on standard
// output (SQLite's own errors on standard error are not compared); with no
// line, nothing on either stream and exit 0.
QStringList outputProblems(const LoopRun& run, const QStringList& lines)
{
    const bool right = lines.isEmpty() ? run.exitCode == 0 && run.out.isEmpty() && run.err.isEmpty()
                                       : run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts) == lines;
    if (right)
        return {};
    return {QStringLiteral("expected \"%1\" only; ").arg(lines.join(QLatin1Char('\n'))) + saidBy(run)};
}

using ReadmeCopyBlocks = testing::TestWithParam<Case>;

} // namespace

TEST_P(ReadmeCopyBlocks, CopyOrPutBackEveryFileWholeOrSayWhichNotAndMakeNoOtherFile)
{
    const Case& c = GetParam();
    ASSERT_FALSE(sqliteTool().isEmpty()) << "SQLite's command-line tool sqlite3 is not on PATH: install the "
                                            "Debian package sqlite3 (scripts/deps.sh test installs it)";
    const bool wayBack = c.typed == Typed::FiscorasWayBack || c.typed == Typed::TedorasWayBack;
    const QStringList programs = c.typed == Typed::BothCopies ? kPrograms
                                 : c.typed == Typed::TedorasCopy || c.typed == Typed::TedorasWayBack
                                     ? QStringList{kPrograms[1]}
                                     : QStringList{kPrograms[0]};
    const QStringList refused = QString::fromLatin1(c.refused).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList scripts;
    QString error;
    for (const QString& program : programs) {
        ASSERT_TRUE(
            readmeBlock(program, wayBack ? Kind::WayBack : Kind::Copy, &scripts.emplace_back(), &error))
            << error.toStdString();
    }
    const bool large = c.saving && qEnvironmentVariableIsSet(kLargeVariable);
    const int contracts = large ? 100000 : 3000;

    // `root` stands for the folder that holds scripts/run; the user's home
    // and the stand-in `date` are folders of the test's own.
    QTemporaryDir root, home, bin;
    ASSERT_FALSE(home.path().contains(QLatin1Char('\''))) << "the copy's name goes into an SQL string";
    const QString today = dateOn(bin.path(), kToday), earlierDay = dateOn(bin.path(), kEarlierDay);
    ASSERT_FALSE(today.isEmpty() || earlierDay.isEmpty());
    const QString where =
        c.where == Where::TedorasFolder ? root.filePath(QStringLiteral("build/tedora")) : root.path();
    const QString folder = root.filePath(QStringLiteral("build/") + programs[0]);
    const QString contractsFile = root.filePath(QStringLiteral("build/fiscora/base_kasi.db"));
    QHash<QString, QStringList> sources; // what each data file held at first, by "program/name"
    if (c.where != Where::NoDataFiles) {
        ASSERT_NO_FATAL_FAILURE(makeProgramFolders(root.path(), contracts));
        ASSERT_TRUE(contentsOfAll(root.path(), &sources, &error)) << error.toStdString();
    }

    // The copy folder of each block: today's, or for the way back the one of
    // the copy it is given, named in its first line as a user would.
    QStringList copyFolders;
    for (const QString& script : scripts) {
        ASSERT_TRUE(copyFolderOf(script, home.path(), today, &copyFolders.emplace_back(), &error))
            << error.toStdString();
    }
    QHash<QString, QStringList> expected = sources; // what each data file holds afterwards
    if (c.before == Before::TermGoes) {
        ASSERT_TRUE(QFile::remove(QDir(folder).filePath(QStringLiteral("term.db"))));
        expected.remove(QStringLiteral("fiscora/term"));
    } else if (c.before != Before::Nothing) {
        QString copyBlock = scripts[0];
        if (wayBack) {
            ASSERT_TRUE(readmeBlock(programs[0], Kind::Copy, &copyBlock, &error)) << error.toStdString();
        }
        const QString day = c.before == Before::CopyToday ? today : earlierDay;
        const LoopRun first = runBash(copyBlock, root.path(), home.path(), day);
        ASSERT_EQ(first.out + first.err, QString()) << "the first run did not copy";
        if (wayBack) {
            ASSERT_TRUE(copyFolderOf(copyBlock, home.path(), day, &copyFolders[0], &error))
                << error.toStdString();
            scripts[0] =
                QStringLiteral("copy=~/%1\n").arg(copyFolders[0]) + scripts[0].section(QLatin1Char('\n'), 1);
        }
    }
    if (c.before == Before::CopyThenSaves || c.before == Before::CopyThenSavesAndGaps) {
        for (const QString& name : filesOf(programs[0]))
            ASSERT_NO_FATAL_FAILURE(fillTables(QDir(folder).filePath(name + QStringLiteral(".db")), 1));
        if (programs[0] == kPrograms[0])
            addContracts(folder, 1);
        QHash<QString, QStringList> saved;
        ASSERT_TRUE(contentsOfAll(root.path(), &saved, &error)) << error.toStdString();
        for (const QString& name : refused)
            expected[programs[0] + QLatin1Char('/') + name] =
                saved.value(programs[0] + QLatin1Char('/') + name);
    }
    // The data folders end as they are now: a halted save's journal goes, as
    // the half save is undone in the file itself, and a data file that goes
    // below is made again from its copy.
    const QStringList rootAfter = entriesUnder(root.path());
    if (c.before == Before::CopyThenSavesAndGaps) {
        const QDir copy(home.filePath(copyFolders[0]));
        ASSERT_TRUE(QFile::remove(copy.filePath(QStringLiteral("maint.db"))));
        ASSERT_TRUE(QFile::resize(copy.filePath(QStringLiteral("term.db")), 0));
        ASSERT_TRUE(QFile::remove(QDir(folder).filePath(QStringLiteral("list.db"))));
    }
    if (c.haltedSave) {
        ASSERT_NO_FATAL_FAILURE(haltMidSave(contractsFile));
    }

    QStringList said;
    for (const QString& program : programs)
        for (const QString& name : filesOf(program))
            if (refused.contains(name))
                said << name + refusal(wayBack ? Kind::WayBack : Kind::Copy);
    std::vector<QHash<QString, QByteArray>> copiesBefore;
    QStringList homeAfter = entriesUnder(home.path());
    for (int i = 0; i < programs.size() && !wayBack; ++i) {
        copiesBefore.push_back(copiesOf(home.filePath(copyFolders[i])));
        homeAfter << copyFolders[i];
        for (const QString& name : filesOf(programs[i]))
            if (!refused.contains(name))
                homeAfter << copyFolders[i] + QLatin1Char('/') + name + QStringLiteral(".db");
    }
    homeAfter.removeDuplicates();
    homeAfter.sort();

    if (!c.saving) {
        const QHash<QString, QByteArray> givenCopy =
            wayBack ? copiesOf(home.filePath(copyFolders[0])) : QHash<QString, QByteArray>();
        const LoopRun run = runBash(scripts.join(QString()), where, home.path(), today);
        EXPECT_EQ(outputProblems(run, said), QStringList());
        EXPECT_EQ(entriesUnder(root.path()), rootAfter);
        EXPECT_EQ(entriesUnder(home.path()), homeAfter);
        for (int i = 0; i < programs.size() && !wayBack; ++i) {
            EXPECT_EQ(copyProblems(programs[i], refused, sources, home.filePath(copyFolders[i]),
                                   copiesBefore[i], false),
                      QStringList())
                << programs[i].toStdString();
        }
        if (wayBack) {
            EXPECT_TRUE(copiesOf(home.filePath(copyFolders[0])) == givenCopy) << "the copy changed";
        }
        QHash<QString, QStringList> held;
        if (c.where != Where::NoDataFiles) {
            ASSERT_TRUE(contentsOfAll(root.path(), &held, &error)) << error.toStdString();
            for (auto it = expected.cbegin(); it != expected.cend(); ++it)
                EXPECT_TRUE(held.value(it.key()) == it.value())
                    << it.key().toStdString() << " holds " << held.value(it.key()).size()
                    << " lines, expected " << it.value().size();
        }
        return;
    }

    // The main window saves one contract again and again on this thread;
    // another runs the block again and again, each time with a home of its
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
            run.loop = runBash(scripts[0], where, homes[i].path(), today);
            run.savedAtEnd = finished;
            run.startedAtEnd = started;
            run.homeEntries = entriesUnder(homes[i].path());
            const QString copyDir = QDir(homes[i].path()).filePath(copyFolders[0]);
            run.problems =
                outputProblems(run.loop, {}) + copyProblems(programs[0], {}, sources, copyDir, {}, true);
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

INSTANTIATE_TEST_SUITE_P(Cases, ReadmeCopyBlocks, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });
