/*
 * Builds and drives the tree that ScriptTree describes: build copies the source's scripts and data
 * files, the database maker and each program's data files into root(), and run hands a script
 * either straight to start or to a wrapper that puts a small tmpfs disk or a file-size limit
 * around it. start launches every process from elsewhere(), with HOME and TMPDIR set to the tree's
 * own folders. The free helpers list, read and copy folders and data files for the tests' checks;
 * contentsOfFolder reads scratch copies, so the folder it looks at is left as it was.
 */
#include "datacopy/scripttree.h"

#include "datacopy/copycheck.h"
#include "support/testbase.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

// The order matters: build treats kPrograms[0] as Fiscora, giving its tables one row each and
// adding the contracts to its files.
const QStringList kPrograms = {QStringLiteral("fiscora"), QStringLiteral("tedora")};

const QStringList& filesOf(const QString& program)
{
    // Any program name but "tedora" gets Fiscora's list, an unknown name included.
    static const QStringList fiscora = {QStringLiteral("base_kasi"), QStringLiteral("maint"),
                                        QStringLiteral("term"),      QStringLiteral("sets"),
                                        QStringLiteral("dann"),      QStringLiteral("list")};
    static const QStringList tedora = {QStringLiteral("free"), QStringLiteral("sets"), QStringLiteral("dann"),
                                       QStringLiteral("list")};
    return program == QLatin1String("tedora") ? tedora : fiscora;
}

// Empty when sqlite3 is not on PATH; build asserts on that before copying anything.
QString sqliteTool()
{
    return QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
}

QString ScriptRun::said() const
{
    return QStringLiteral("exit %1, signal %2, out \"%3\", err \"%4\"")
        .arg(exitCode)
        .arg(signal)
        .arg(out, err);
}

// Trimmed first so that a trailing newline does not make the last line empty; output of one line
// comes back whole, and empty output gives an empty string.
QString ScriptRun::lastLine() const
{
    return out.trimmed().section(QLatin1Char('\n'), -1);
}

namespace
{

// The ASSERT macros return from build only, so the constructor reads the failure from gtest
// afterwards. Only the top-level files of scripts and data are copied; then each program's folder
// gets every database file, and those whose base name filesOf does not list are removed.
void build(const QString& root, int contracts)
{
    ASSERT_FALSE(sqliteTool().isEmpty()) << "SQLite's command-line tool sqlite3 is not on PATH: install the "
                                            "Debian package sqlite3 (scripts/deps.sh installs it)";
    const QString source = QStringLiteral(FZ_SOURCE_DIR);
    for (const char* dir : {"scripts", "data"}) {
        const QDir from(QDir(source).filePath(QString::fromLatin1(dir)));
        const QString to = QDir(root).filePath(QString::fromLatin1(dir));
        ASSERT_TRUE(QDir().mkpath(to));
        for (const QString& name : from.entryList(QDir::Files)) {
            ASSERT_TRUE(QFile::copy(from.filePath(name), QDir(to).filePath(name))) << name.toStdString();
        }
    }
    ASSERT_TRUE(QDir().mkpath(QDir(root).filePath(QStringLiteral("build"))));
    ASSERT_TRUE(QFile::copy(QStringLiteral(FZ_MAKEDB), QDir(root).filePath(QStringLiteral("build/fz_makedb"))));
    for (const QString& program : kPrograms) {
        const QString folder = QDir(root).filePath(QStringLiteral("build/") + program);
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_NO_FATAL_FAILURE(makeDatabaseFiles(folder));
        for (const QString& file : QDir(folder).entryList(QDir::Files)) {
            // completeBaseName turns "base_kasi.db" into "base_kasi", the form filesOf lists.
            if (!filesOf(program).contains(QFileInfo(file).completeBaseName())) {
                ASSERT_TRUE(QFile::remove(QDir(folder).filePath(file))) << file.toStdString();
            }
        }
        // One row per table for Fiscora and two for Tedora, so that sets, dann and list differ
        // between the two folders.
        for (const QString& name : filesOf(program))
            ASSERT_NO_FATAL_FAILURE(fillTables(QDir(folder).filePath(name + QStringLiteral(".db")),
                                               program == kPrograms[0] ? 1 : 2));
        if (program == kPrograms[0])
            addContracts(folder, contracts);
    }
}

} // namespace

ScriptTree::ScriptTree(int contracts)
{
    build(root(), contracts);
    // HasFatalFailure counts any fatal failure of the current test so far, not just those raised
    // in build.
    ok_ = !testing::Test::HasFatalFailure();
}

QString ScriptTree::dataFolder(const QString& program) const
{
    return QDir(root()).filePath(QStringLiteral("build/") + program);
}

QString ScriptTree::dataFile(const QString& program, const QString& name) const
{
    return QDir(dataFolder(program)).filePath(name + QStringLiteral(".db"));
}

namespace
{

// Runs in a user and mount namespace of its own: mounts the small disk over
// the folder with what it held, runs the script (filling the disk, and
// sending SIGTERM, once its output says what it is told), then leaves what
// the disk holds in the stage folder.
const char kSmallDisk[] = R"sh(
folder=$1 stage=$2 kib=$3 full=$4 when=$5 said=$6 held=$7
shift 7
log=$stage.out
mount -t tmpfs -o "size=${kib}k" tmpfs "$folder" || exit 90
cp -a "$stage/." "$folder/" || exit 91
fill() { cat /dev/zero >"$folder/.filler" 2>/dev/null; }
[ "$full" = no ] || fill
# A write held open on a file through a name the script does not look for,
# until the script has said $said.
if [ -n "$held" ]; then
  ln "$folder/$held" "$folder/.held" || exit 93
  coproc HOLD { sqlite3 "$folder/.held"; }
  printf 'BEGIN IMMEDIATE;\nSELECT 1;\n' >&"${HOLD[1]}"
  read -r _ <&"${HOLD[0]}" || exit 94
fi
: >"$log"
"$@" >"$log" &
pid=$!
said() { until [[ $(<"$log") == *"$1"* ]] || ! kill -0 "$pid" 2>/dev/null; do :; done; }
if [ -n "$when" ]; then
  said "$when"
  fill
fi
if [ -n "$said" ]; then
  said "$said"
  kill -TERM "$pid"
fi
if [ -n "$held" ]; then
  printf 'ROLLBACK;\n.quit\n' >&"${HOLD[1]}"
  wait "$HOLD_PID"
  rm -f "$folder/.held"
fi
wait "$pid"
rc=$?
cat "$log"
rm -rf "$stage" && mkdir "$stage" && cp -a "$folder/." "$stage/" || exit 92
exit $rc
)sh";

// Every file of `folder` (hidden ones too) replaced by those of `from`.
bool replaceFiles(const QString& folder, const QString& from)
{
    // Only top-level files are removed, and the first removal that fails stops it, leaving the
    // folder partly emptied.
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (!QFile::remove(QDir(folder).filePath(name)))
            return false;
    return copyFolder(from, folder);
}

} // namespace

ScriptRun ScriptTree::run(const QString& script, const QStringList& args, const RunOptions& options) const
{
    const QString path = QDir(root()).filePath(QStringLiteral("scripts/") + script);
    // The script works on the stage copy through the tmpfs; after the run the stage holds what the
    // disk held, and replaceFiles puts that into the folder.
    if (options.smallDiskKiB > 0) {
        // The staging folder is deleted when this branch returns, so the stage lives only for this
        // one run.
        QTemporaryDir staging;
        const QString stage = staging.filePath(QStringLiteral("small-disk"));
        ScriptRun failed;
        if (!copyFolder(options.smallDisk, stage)) {
            failed.err = QStringLiteral("the small disk's files could not be staged");
            return failed;
        }
        // The order must match kSmallDisk: "small-disk" becomes $0, the next seven values are $1
        // to $7, and after `shift 7` the script path and its args are "$@". Empty options pass as
        // empty strings, which the script tests with -n or compares with no.
        const QStringList wrapper{QStringLiteral("-rm"),
                                  QStringLiteral("bash"),
                                  QStringLiteral("-c"),
                                  QString::fromLatin1(kSmallDisk),
                                  QStringLiteral("small-disk"),
                                  options.smallDisk,
                                  stage,
                                  QString::number(options.smallDiskKiB),
                                  options.fullFromTheStart ? QStringLiteral("yes") : QStringLiteral("no"),
                                  options.fillWhenSaid,
                                  options.terminateWhenSaid,
                                  options.heldOnSmallDisk,
                                  path};
        // The options go on to start, so a whileRunning check watches the unshare process.
        ScriptRun run = start(QStringLiteral("unshare"), wrapper + args, options);
        if (!replaceFiles(options.smallDisk, stage))
            run.err += QStringLiteral("\n(the small disk's files could not be taken back)");
        return run;
    }
    // For example, fileSizeLimitKiB 64 with ignoreSizeSignal gives `ulimit -f 64; trap '' XFSZ;
    // exec "$0" "$@"`, with the script path as $0.
    if (options.fileSizeLimitKiB <= 0)
        return start(path, args, options);
    // The limit and the signal's disposition pass to what the script runs.
    const QString limit = QStringLiteral("ulimit -f %1; %2exec \"$0\" \"$@\"")
                              .arg(options.fileSizeLimitKiB)
                              .arg(options.ignoreSizeSignal ? QStringLiteral("trap '' XFSZ; ") : QString());
    return start(QStringLiteral("bash"), QStringList{QStringLiteral("-c"), limit, path} + args, options);
}

// No options, so no limit, disk or check applies.
ScriptRun ScriptTree::typed(const QString& line) const
{
    return start(QStringLiteral("bash"), {QStringLiteral("-c"), line}, {});
}

ScriptRun ScriptTree::start(const QString& program, const QStringList& args, const RunOptions& options) const
{
    QProcess process;
    process.setWorkingDirectory(elsewhere());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home());
    environment.insert(QStringLiteral("TMPDIR"), scratch_.path());
    process.setProcessEnvironment(environment);
    // setsid in the child before exec makes the child lead a new process group, whose id is the
    // pid whileRunning is given.
    if (options.whileRunning)
        process.setChildProcessModifier([] { ::setsid(); });
    QElapsedTimer timer;
    timer.start();
    process.start(program, args);
    ScriptRun run;
    if (!process.waitForStarted()) {
        run.err = process.errorString();
        return run;
    }
    if (options.whileRunning) {
        const qint64 pid = process.processId();
        // Polls until the check reports it has done its part or the process has ended;
        // waitForFinished(0) returns at once, so this spins without sleeping.
        while (!options.whileRunning(pid) && !process.waitForFinished(0)) {
        }
    }
    const bool finished = process.waitForFinished(120000);
    run.ms = timer.elapsed();
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    // On a timeout exitCode stays -1 and the error text is appended; on a crash the exit code is
    // recorded as the signal, and exitCode stays -1.
    if (!finished)
        run.err += process.errorString();
    else if (process.exitStatus() == QProcess::CrashExit)
        run.signal = process.exitCode();
    else
        run.exitCode = process.exitCode();
    return run;
}

QStringList entriesUnder(const QString& dir)
{
    QStringList entries;
    // Folders are listed too, and the list is sorted, so two trees can be compared as lists.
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
    // EXPECT rather than ASSERT: a file that cannot be opened fails the test but yields empty
    // bytes, and the caller carries on.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

QHash<QString, QByteArray> bytesUnder(const QString& dir)
{
    QHash<QString, QByteArray> files;
    for (const QString& entry : entriesUnder(dir)) {
        const QString path = QDir(dir).filePath(entry);
        // Folders are skipped; the keys are paths relative to dir.
        if (QFileInfo(path).isFile())
            files.insert(entry, bytesOf(path));
    }
    return files;
}

bool copyFolder(const QString& from, const QString& to)
{
    // Only top-level files are copied. QFile::copy does not overwrite, so a file already in `to`
    // makes it fail.
    if (!QDir().mkpath(to))
        return false;
    for (const QString& name : QDir(from).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (!QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name)))
            return false;
    return true;
}

bool contentsOfFolder(const QString& folder, const QString& program, QHash<QString, QStringList>* contents,
                      QString* error, const QStringList& skip)
{
    // A fresh scratch folder per call; each file is opened there, so whatever opening it does
    // touches only the copy.
    QTemporaryDir scratch;
    for (const QString& name : filesOf(program)) {
        const QString file = name + QStringLiteral(".db");
        if (skip.contains(name) || !QFileInfo::exists(QDir(folder).filePath(file)))
            continue;
        // The -journal goes along so that the copy is read as SQLite would read the original
        // beside it.
        for (const QString& part : {file, file + QStringLiteral("-journal")}) {
            const QString from = QDir(folder).filePath(part);
            if (QFileInfo::exists(from) && !QFile::copy(from, scratch.filePath(part))) {
                *error = QStringLiteral("%1 could not be copied").arg(from);
                return false;
            }
        }
        // contentsOf sets `error` itself when it fails; the names read before it stay in
        // `contents`.
        if (!contentsOf(scratch.filePath(file), &(*contents)[name], error))
            return false;
    }
    return true;
}

void fillTables(const QString& path, int rows)
{
    SqliteFile file(path);
    QStringList tables;
    ASSERT_TRUE(file.rows(QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table'"), &tables))
        << file.error().toStdString();
    for (const QString& table : tables) {
        // The test sits in the loop condition, so for Kasi_all and sqlite_sequence the loop runs
        // zero times.
        for (int i = 0;
             i < rows && table != QLatin1String("Kasi_all") && table != QLatin1String("sqlite_sequence");
             ++i) {
            ASSERT_TRUE(file.exec(QStringLiteral("INSERT INTO \"%1\" DEFAULT VALUES").arg(table)))
                << file.error().toStdString();
        }
    }
}

void haltMidSave(const QString& path)
{
    const QByteArray before = bytesOf(path);
    QProcess sqlite;
    sqlite.start(sqliteTool(), {path});
    ASSERT_TRUE(sqlite.waitForStarted()) << sqlite.errorString().toStdString();
    // cache_size 8 makes SQLite spill changed pages into the file before commit; `.shell` starts a
    // shell whose parent is sqlite3, so `kill -9 $PPID` ends sqlite3 with its transaction open.
    sqlite.write("PRAGMA cache_size = 8;\n"
                 "BEGIN;\n"
                 "UPDATE Kasi_all SET Phone = 'записан ' || Number, Ime_Firma = Ime_Firma || ' (записан)';\n"
                 ".shell kill -9 $PPID\n");
    // If the kill did not happen, sqlite3 reads end of input and exits normally, and the CrashExit
    // check fails.
    sqlite.closeWriteChannel();
    ASSERT_TRUE(sqlite.waitForFinished(60000));
    ASSERT_EQ(sqlite.exitStatus(), QProcess::CrashExit) << sqlite.readAll().toStdString();
    // A journal left beside a file whose bytes changed is what a later reader must roll back.
    ASSERT_TRUE(QFileInfo::exists(path + QStringLiteral("-journal")));
    ASSERT_TRUE(bytesOf(path) != before) << "no changed page reached the file before the halt";
}
