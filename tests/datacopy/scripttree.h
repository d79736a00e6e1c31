#pragma once

// A folder laid out like the one that holds scripts/run, for running
// scripts/backup and scripts/restore as a user does: the scripts and data/
// copied from the source tree, and build/fiscora and build/tedora with their
// data files. The scripts find the data from their own place, so they work
// on this folder and never on the real build. They run from a folder
// elsewhere, with a home folder of the test's own. Each path holds a blank
// and a quote, and the scripts' folder what a file name in SQLite's URIs or
// a pattern must take literally.

#include <QDir>
#include <QHash>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

extern const QStringList kPrograms; // fiscora, tedora

// The base names of a program's data files.
const QStringList& filesOf(const QString& program);

struct ScriptRun {
    int exitCode = -1; // -1: it did not end by itself
    int signal = 0;    // the signal that ended it, when one did
    QString out, err;
    qint64 ms = 0;
    // Everything it said, for a failure message.
    QString said() const;
    // The last line of standard output.
    QString lastLine() const;
};

// How a script is run: under a file-size limit (in KiB, `ulimit -f`), with
// the limit's signal ignored (so a write past it fails as on a full disk),
// and a check called while it runs (in a process group of its own, whose
// id is the pid given); the check returns true once it has done its part.
struct RunOptions {
    int fileSizeLimitKiB = 0;
    bool ignoreSizeSignal = false;
    std::function<bool(qint64 pid)> whileRunning;
    // A real small file system (tmpfs, in a mount namespace of the run's
    // own) of `smallDiskKiB` over the folder `smallDisk`, holding what the
    // folder held; afterwards the folder holds what the small disk held.
    QString smallDisk;
    int smallDiskKiB = 0;
    bool fullFromTheStart = false; // filled up before the script starts
    QString fillWhenSaid;          // filled up once the script's output holds this
    QString terminateWhenSaid;     // SIGTERM to the script once its output holds this
    QString heldOnSmallDisk;       // a file of it held in a write, unseen, until then
};

class ScriptTree
{
public:
    // Both programs' data files, each table with rows (Tedora's more than
    // Fiscora's, so that files of one name differ), and `contracts`
    // contracts in Fiscora's. ok() tells whether it was made.
    explicit ScriptTree(int contracts = 3000);
    bool ok() const { return ok_; }

    QString root() const { return root_.path(); }
    QString home() const { return home_.path(); }
    QString elsewhere() const { return elsewhere_.path(); }
    QString scratch() const { return scratch_.path(); } // the scripts' TMPDIR
    QString dataFolder(const QString& program) const;
    QString dataFile(const QString& program, const QString& name) const;

    // Runs scripts/<script> with `args` in elsewhere(), HOME being home().
    ScriptRun run(const QString& script, const QStringList& args, const RunOptions& options = {}) const;
    // Runs a command line by bash as a user types it, likewise.
    ScriptRun typed(const QString& line) const;

private:
    ScriptRun start(const QString& program, const QStringList& args, const RunOptions& options) const;

    QTemporaryDir root_{QDir::tempPath() + QStringLiteral("/it's a #1?[tree] XXXXXX")};
    QTemporaryDir home_{QDir::tempPath() + QStringLiteral("/Ана's home XXXXXX")};
    QTemporaryDir elsewhere_{QDir::tempPath() + QStringLiteral("/\"elsewhere\" XXXXXX")};
    QTemporaryDir scratch_; // the scripts' TMPDIR, so a killed one leaves nothing behind
    bool ok_ = false;
};

// Every file and folder under `dir`, relative to it, sorted.
QStringList entriesUnder(const QString& dir);
// Each file under `dir` (hidden ones too) with its bytes.
QHash<QString, QByteArray> bytesUnder(const QString& dir);
QByteArray bytesOf(const QString& path);

// Copies `from` into a new folder `to`, byte for byte, as a file manager
// would (a -journal too).
bool copyFolder(const QString& from, const QString& to);

// What each data file of `program` under `folder` holds (the file names
// NAME.db), by base name; a file not there is left out. The files are read
// in a scratch copy, so a -journal beside one is undone there and the
// folder itself is never changed. The files named in `skip` are left out.
bool contentsOfFolder(const QString& folder, const QString& program, QHash<QString, QStringList>* contents,
                      QString* error, const QStringList& skip = {});

// `rows` more rows in every table but the contracts.
void fillTables(const QString& path, int rows);

// Another program stopped half-way through a save that changes every
// contract: SQLite's tool killed while its write is open, with room for a
// few pages only, so changed pages already lie in the file beside the hot
// journal.
void haltMidSave(const QString& path);

QString sqliteTool();
