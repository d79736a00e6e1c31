// SQLite's command-line tool copies a data file while Fiscora saves into it:
// the one command a firm is given for each file, run again and again from
// another thread while the main window saves a contract on the GUI thread.
#include "datacopy/copycheck.h"
#include "support/harness.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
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

// Set, the test runs on the grown data set with many more copies, for the
// figures; CI leaves it unset.
constexpr char kLargeVariable[] = "FZ_DATACOPY_LARGE";

struct CommandRun {
    int exitCode = -1; // -1: it did not start or did not end normally
    QString output;
    qint64 ms = 0;
};

// sqlite3 -cmd ".timeout 10000" FILE "VACUUM INTO 'TARGET'" in `folder`.
CommandRun copyCommand(const QString& tool, const QString& folder, const QString& file, const QString& target)
{
    QProcess sqlite;
    sqlite.setWorkingDirectory(folder);
    sqlite.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer timer;
    timer.start();
    sqlite.start(tool, {QStringLiteral("-cmd"), QStringLiteral(".timeout 10000"), file,
                        QStringLiteral("VACUUM INTO '%1'").arg(target)});
    const bool finished = sqlite.waitForFinished(60000);
    CommandRun run;
    run.ms = timer.elapsed();
    run.output = QString::fromLocal8Bit(sqlite.readAll());
    if (finished && sqlite.exitStatus() == QProcess::NormalExit)
        run.exitCode = sqlite.exitCode();
    else
        run.output += sqlite.errorString();
    return run;
}

// What one save writes: its running number in three boxes of the contract.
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

// The query of those fields of `contract`.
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

struct CopyRun {
    int savedAtStart = 0; // the last save finished when the command started
    int savedAtEnd = 0;   // ... and when it ended
    int startedAtEnd = 0; // the last save begun when it ended
    CommandRun command;
    QString integrity;
    QString row; // the three fields of the contract in the copy, or the error reading them
};

struct Saves {
    std::atomic<int> started{0};
    std::atomic<int> finished{0};
    std::atomic<bool> copying{true};
};

// Runs the command once for each of `runs`, each time into a new file of
// `out`, and reads each copy; keeps the last copy and removes the others
// (the large run would fill the disk).
void copyRepeatedly(const QString& tool, const QString& folder, const QString& out, int contract,
                    Saves& saves, std::vector<CopyRun>& runs)
{
    const QString query = savedFieldsQuery(contract);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        CopyRun& run = runs[i];
        const QString target = QDir(out).filePath(QStringLiteral("base_kasi-%1.db").arg(i));
        run.savedAtStart = saves.finished;
        run.command = copyCommand(tool, folder, QStringLiteral("base_kasi.db"), target);
        run.savedAtEnd = saves.finished;
        run.startedAtEnd = saves.started;
        run.integrity = integrityOf(target);
        SqliteFile copy(target);
        QStringList rows;
        run.row = copy.rows(query, &rows) ? rows.join(QLatin1Char('\n')) : copy.error();
        if (i + 1 < runs.size())
            QFile::remove(target);
    }
    saves.copying = false;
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

TEST(RunningCopy, CommandLineCopiesTakenWhileTheMainWindowSavesHoldWholeSaves)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    ASSERT_FALSE(tool.isEmpty()) << "SQLite's command-line tool sqlite3 is not on PATH: install the Debian "
                                    "package sqlite3 (scripts/deps.sh test installs it)";
    const bool large = qEnvironmentVariableIsSet(kLargeVariable);
    const int contracts = large ? 100000 : 3000;
    const int copies = large ? 200 : 60;

    TestProgram p;
    addContracts(p.folder(), contracts);
    QWidget* w = p.open(QStringLiteral("Servise"));
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(text(w, QStringLiteral("Number")), QString::number(contracts)); // the last contract
    QTemporaryDir out;
    ASSERT_FALSE(out.path().contains(QLatin1Char('\''))) << "the copy's name goes into an SQL string";

    Saves saves;
    auto save = [&](int n) {
        saves.started = n;
        for (const SavedBox& s : kSaved)
            setText(w, QString::fromLatin1(s.box), QString::fromUtf8(s.text).arg(n));
        QElapsedTimer timer;
        timer.start();
        click(w, QStringLiteral("Update"));
        const qint64 ms = timer.elapsed();
        saves.finished = n;
        return ms;
    };
    // A few saves alone, to compare with; then the copies begin, and the
    // saves go on until the last copy has ended, so every copy runs while
    // the program saves.
    constexpr int savesAlone = 10;
    std::vector<qint64> aloneClicks, clicks;
    int saved = 0;
    while (saved < savesAlone)
        aloneClicks.push_back(save(++saved));
    std::vector<CopyRun> runs(copies);
    std::thread copier(copyRepeatedly, tool, p.folder(), out.path(), contracts, std::ref(saves),
                       std::ref(runs));
    do {
        clicks.push_back(save(++saved));
        QCoreApplication::processEvents();
    } while (saves.copying);
    copier.join();

    // Every save succeeded.
    EXPECT_TRUE(p.messages().shown().isEmpty())
        << p.messages().shown().size()
        << " messages, the first: " << p.messages().shown().value(0).toStdString();
    QStringList stored;
    for (const QVariant& value : p.sql(QStringLiteral("base_kasi.db"), savedFieldsQuery(contracts)).value(0))
        stored << value.toString();
    EXPECT_EQ(stored.join(QLatin1Char('|')), savedRow(saved));
    int previous = savesAlone, acrossSaves = 0, newerSaves = 0;
    std::vector<qint64> durations;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const CopyRun& run = runs[i];
        SCOPED_TRACE(QStringLiteral("copy %1").arg(i).toStdString());
        EXPECT_EQ(run.command.exitCode, 0) << run.command.output.toStdString();
        EXPECT_EQ(run.integrity, QStringLiteral("ok"));
        // One save's number in every box: a save the program had begun by
        // the copy's end, not older than the one finished at its start.
        const int number = saveNumberOf(run.row);
        EXPECT_EQ(run.row, savedRow(number));
        EXPECT_GE(number, run.savedAtStart);
        EXPECT_LE(number, run.startedAtEnd);
        EXPECT_GE(number, previous);
        previous = number;
        acrossSaves += run.savedAtEnd > run.savedAtStart;
        newerSaves += number > run.savedAtStart;
        durations.push_back(run.command.ms);
    }
    EXPECT_GT(acrossSaves, 0) << "no copy ran while a save was made";

    // An existing copy is never overwritten.
    const QString last = QDir(out.path()).filePath(QStringLiteral("base_kasi-%1.db").arg(copies - 1));
    QFile lastFile(last);
    ASSERT_TRUE(lastFile.open(QIODevice::ReadOnly));
    const QByteArray kept = lastFile.readAll();
    lastFile.close();
    const CommandRun again = copyCommand(tool, p.folder(), QStringLiteral("base_kasi.db"), last);
    EXPECT_GT(again.exitCode, 0) << again.output.toStdString(); // it ran and refused
    ASSERT_TRUE(lastFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(lastFile.readAll() == kept) << "the existing copy was changed";

    std::cout << "[ figures  ] " << contracts << " contracts, a copy of base_kasi.db " << kept.size() / 1024
              << " KiB: " << copies << " copies took median " << median(durations) << " ms, max "
              << longest(durations) << " ms; " << clicks.size() << " saves meanwhile took median "
              << median(clicks) << " ms, max " << longest(clicks) << " ms (" << savesAlone
              << " saves alone: median " << median(aloneClicks) << " ms, max " << longest(aloneClicks)
              << " ms); " << acrossSaves << " copies ran across a save, " << newerSaves
              << " hold a save finished after they began\n";
}
