// Every user action that reads or writes a data file meets every fault in
// turn: run afresh once for each I/O call it makes on each data file, with
// that call failing. The click either goes through as on a clean run, or
// says so once, naming the file, and leaves every file and window as they
// were; once the fault is gone, the same click gives the clean run's result.
#include "recordwindows/recordwindows.h"
#include "recordwindows/sweep.h"
#include "support/faults.h"
#include "support/pgcluster.h"
#include "support/pgproxy.h"

#include "platform/db/database.h"
#include "platform/db/serversettings.h"

#include <sqlite3.h>

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QPointer>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <optional>

namespace
{

// The shortened wait for another program's lock.
constexpr int kWaitMs = 200;

// Each table of a data file, row by row in rowid order, with the file's
// integrity check; read through SQLite's C API.
QStringList dump(const QString& path)
{
    QStringList out;
    sqlite3* db = nullptr;
    const QByteArray name = QFile::encodeName(path);
    if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {QStringLiteral("<cannot open>")};
    }
    auto rows = [&](const QString& sql) {
        QVector<QStringList> result;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
            result.append({QStringLiteral("<error> ") + QString::fromUtf8(sqlite3_errmsg(db))});
            return result;
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            QStringList row;
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                row << (sqlite3_column_type(st, i) == SQLITE_NULL
                            ? QStringLiteral("<null>")
                            : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i))));
            result.append(row);
        }
        if (rc != SQLITE_DONE)
            result.append({QStringLiteral("<error> ") + QString::fromUtf8(sqlite3_errmsg(db))});
        sqlite3_finalize(st);
        return result;
    };
    for (const QStringList& row : rows(QStringLiteral("PRAGMA integrity_check")))
        out << QStringLiteral("integrity: ") + row.join(QLatin1Char(' '));
    for (const QStringList& table :
         rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))) {
        const QString t = table.value(0);
        for (const QStringList& row : rows(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(t)))
            out << t + QStringLiteral(": ") + row.join(QStringLiteral(" | "));
    }
    sqlite3_close(db);
    return out;
}

QStringList dataFiles(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.db")}, QDir::Files, QDir::Name);
}

// The stored data of a program folder: its data files table by table (a
// journal left beside one is undone by the read, as the program's next read
// would), or every table of the database its settings name.
QStringList storedData(const QString& folder)
{
    QStringList out;
    if (ServerSettings::present(folder)) {
        ServerSettings settings;
        QString error;
        if (!settings.read(folder, &error))
            return {QStringLiteral("<settings> ") + error};
        return serverRows(settings.value(QStringLiteral("dbname")));
    }
    const QDir dir(folder);
    for (const QString& f : dataFiles(folder))
        for (const QString& line : dump(dir.filePath(f)))
            out << f + QStringLiteral(" ") + line;
    return out;
}

// Every file of the program folder: the stored data, the other files
// (FISKAL.SER, printed PDFs) byte for byte.
QStringList allFiles(const QString& folder)
{
    QStringList out = storedData(folder);
    const QDir dir(folder);
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    QStringList others;
    while (it.hasNext()) {
        const QString path = it.next();
        // The settings file names each run's own database.
        if (path.endsWith(QStringLiteral(".db")) || path.endsWith(QStringLiteral("-journal")) ||
            path.endsWith(QLatin1Char('/') + ServerSettings::fileName()))
            continue;
        QFile file(path);
        others << dir.relativeFilePath(path) + QStringLiteral(" ") +
                      (file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll().toHex())
                                                      : QStringLiteral("<unreadable>"));
    }
    others.sort();
    return out + others;
}

// The windows a run opened, as the user sees them.
class Screen
{
public:
    // Top-level windows open now are not the run's.
    Screen()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            earlier_.insert(w);
    }
    QStringList now() const
    {
        QList<QWidget*> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !earlier_.contains(w))
                windows << w;
        std::sort(windows.begin(), windows.end(), [](QWidget* a, QWidget* b) {
            return std::make_pair(a->objectName(), a->windowTitle()) <
                   std::make_pair(b->objectName(), b->windowTitle());
        });
        QStringList seen;
        for (QWidget* w : windows)
            for (const QString& line : snapshot(w))
                seen << w->objectName() + QStringLiteral(": ") + line;
        return seen;
    }

private:
    QSet<QWidget*> earlier_;
};

QStringList printed(Scene& s)
{
    QStringList out;
    for (const CapturingPrinter::Page& page : s.pages()) {
        out << QStringLiteral("page of %1, job %2").arg(page.document).arg(page.job);
        for (const QString& f : page.page.fieldNames())
            out << f + QStringLiteral("=") + page.field(f);
    }
    return out;
}

// What a click left.
struct Outcome {
    QStringList messages, files, screen, pages;
};

Outcome outcomeOf(Scene& s, const Screen& screen)
{
    // Each run has a program folder of its own, which a message or a window
    // (the about box) may name.
    const QString folder = QDir::toNativeSeparators(s.folder());
    QStringList messages = s.messages().shown();
    messages.replaceInStrings(folder, QStringLiteral("<folder>"));
    QStringList seen = screen.now();
    seen.replaceInStrings(folder, QStringLiteral("<folder>"));
    return {messages, allFiles(s.folder()), seen, printed(s)};
}

const char* kindOf(FailingCalls::Call c)
{
    switch (c) {
    case FailingCalls::Call::Read:
        return "a read fails";
    case FailingCalls::Call::Write:
        return "a write meets a full disk";
    case FailingCalls::Call::Lock:
        return "a lock is held past the wait";
    case FailingCalls::Call::Sync:
        return "a sync fails";
    }
    return "";
}

void expectSame(const QStringList& seen, const QStringList& expected, const char* what)
{
    if (seen == expected)
        return;
    // The first line that differs, not two walls of text.
    qsizetype i = 0;
    while (i < seen.size() && i < expected.size() && seen[i] == expected[i])
        ++i;
    ADD_FAILURE() << what << " differ at line " << i << ":\n  now:      "
                  << (i < seen.size() ? seen[i].toStdString() : "<none>")
                  << "\n  expected: " << (i < expected.size() ? expected[i].toStdString() : "<none>");
}

// Where the faults of a sweep come from: the data files' calls, or the
// statements sent to a server. A place is a data file ("sets.db") or a
// schema ("sets"); a point is the number of its call or statement.
using Points = std::vector<std::pair<QString, std::vector<int>>>;

class FaultSource
{
public:
    virtual ~FaultSource() = default;
    // Counts afresh for the clean run; nothing fails.
    virtual void countAll(Scene& s) = 0;
    // After the clean run: the points to sweep on each place it used.
    virtual Points points(Scene& s) = 0;
    // Counts afresh; point `n` of `place` meets the fault.
    virtual void watch(Scene& s, const QString& place, int n) = 0;
    // What the fault was, once the click is over; empty when it never came.
    virtual std::string made() = 0;
    virtual void stop() = 0;
    // Whether a message names the place (and the server).
    virtual bool names(const QString& message, const QString& place) const = 0;
    // The waits on a held place since the watch began.
    virtual int waits() const = 0;
};

class FileFaults : public FaultSource
{
public:
    bool registered() const { return calls_.registered(); }
    void countAll(Scene&) override { calls_.countAll(); }
    Points points(Scene& s) override
    {
        Points out;
        for (const QString& f : dataFiles(s.folder())) {
            std::vector<int> n(std::size_t(calls_.calls(QDir(s.folder()).filePath(f))));
            std::iota(n.begin(), n.end(), 1);
            out.emplace_back(f, std::move(n));
        }
        return out;
    }
    void watch(Scene& s, const QString& place, int n) override
    {
        const QString path = QDir(s.folder()).filePath(place);
        calls_.watch(path, n);
        waits_.emplace(path);
    }
    std::string made() override
    {
        const std::optional<FailingCalls::Call> failed = calls_.failed();
        return failed ? kindOf(*failed) : "";
    }
    void stop() override { calls_.stop(); }
    bool names(const QString& message, const QString& place) const override { return message.contains(place); }
    int waits() const override { return waits_ ? waits_->waits() : 0; }

private:
    FailingCalls calls_; // before any program opens a file
    std::optional<WaitCount> waits_;
};

class SessionFaults : public FaultSource
{
public:
    explicit SessionFaults(ServerFaults::Fault fault) : fault_(fault) {}
    // The COMMITs' answers are lost on the way: every program the sweep
    // starts reaches the server through a proxy.
    explicit SessionFaults(PgProxy& proxy) : fault_(ServerFaults::Fault::AfterCommit), faults_(&proxy)
    {
        PgCluster::instance().routeThrough(proxy.host(), proxy.port());
    }
    ~SessionFaults() override { PgCluster::instance().routeThrough(QString(), 0); }
    void countAll(Scene&) override { faults_.countAll(); }
    Points points(Scene&) override
    {
        Points out;
        QStringList schemas = faults_.schemas();
        schemas.sort();
        for (const QString& schema : schemas) {
            const QStringList sent = faults_.statements(schema);
            std::vector<int> n;
            // Reads are never held up by another session: a hold matters
            // from the first write after it, so each write is one point.
            for (int i = 0; i < sent.size(); ++i)
                if (fault_ == ServerFaults::Fault::AfterCommit
                        ? sent[i] == QLatin1String("COMMIT")
                        : fault_ == ServerFaults::Fault::Lost || writesOnServer(sent[i]))
                    n.push_back(i + 1);
            out.emplace_back(schema, std::move(n));
        }
        return out;
    }
    void watch(Scene&, const QString& place, int n) override { faults_.watch(place, n, fault_); }
    std::string made() override
    {
        if (!faults_.made())
            return "";
        if (fault_ == ServerFaults::Fault::Lost)
            return "the session is ended";
        if (fault_ == ServerFaults::Fault::AfterCommit)
            return "the answer to COMMIT is lost";
        // Held tables prove something only once a statement met them.
        return faults_.lockTimeouts() > 0 ? "a table is held past the wait" : "";
    }
    void stop() override { faults_.stop(); }
    bool names(const QString& message, const QString& place) const override
    {
        return message.contains(QStringLiteral("данните ") + place, Qt::CaseInsensitive) &&
               message.contains(description(Engine::Server).dataName(place + QStringLiteral(".db")).section(QStringLiteral("сървъра "), 1));
    }
    int waits() const override { return faults_.lockTimeouts(); }

private:
    ServerFaults::Fault fault_;
    ServerFaults faults_;
};

// Runs the action clean, then once for every point of every place it used
// with that point meeting the source's fault. `needsEveryPoint`: a point
// whose fault never came fails the sweep (else it is passed over).
void sweep(const SweepAction& action, FaultSource& source, bool needsEveryPoint)
{
    // The clean run: what the click leaves, and the points it gives.
    Outcome clean;
    Points points;
    {
        const std::unique_ptr<Scene> s = action.make();
        const Screen screen;
        ASSERT_TRUE(s->prepare());
        s->messages().clear();
        s->clearPages();
        source.countAll(*s);
        s->act();
        settle();
        points = source.points(*s);
        clean = outcomeOf(*s, screen);
        for (const QString& line : clean.files)
            ASSERT_FALSE(line.contains(QStringLiteral("integrity: ")) && !line.endsWith(QStringLiteral(": ok")))
                << line.toStdString();
    }
    int swept = 0, met = 0;
    for (const auto& [place, at] : points)
        swept += int(at.size());
    if (needsEveryPoint) {
        ASSERT_GT(swept, 0) << "the click reads and writes no data file";
    }

    for (const auto& [place, at] : points) {
        for (const int n : at) {
            const std::unique_ptr<Scene> s = action.make();
            const Screen screen;
            ASSERT_TRUE(s->prepare());
            s->messages().clear();
            s->clearPages();
            const Outcome before = outcomeOf(*s, screen);

            source.watch(*s, place, n);
            s->act();
            settle();
            const std::string made = source.made();
            const int waits = source.waits();
            source.stop();
            // A point whose fault never came would prove nothing.
            if (made.empty()) {
                ASSERT_FALSE(needsEveryPoint) << "call " << n << " on " << place.toStdString() << " never came";
                continue;
            }
            ++met;
            const Outcome after = outcomeOf(*s, screen);

            SCOPED_TRACE(QStringLiteral("call %1 on %2: ").arg(n).arg(place).toStdString() + made +
                         "\n  messages: " + after.messages.join(QStringLiteral(" | ")).toStdString());
            // A held file is waited for once in a click, not once per read.
            EXPECT_LE(waits, 1) << "waits for the held data";
            if (after.messages == clean.messages) {
                // It went through as on a clean run (and is not clicked
                // again: a second click is another action).
                expectSame(after.files, clean.files, "stored files");
                expectSame(after.screen, clean.screen, "windows");
                expectSame(after.pages, clean.pages, "printed pages");
            } else {
                // It said so once, naming the file, and changed nothing.
                const QStringList& m = after.messages;
                const bool told = !m.isEmpty() && source.names(m.last(), place) &&
                                  m.mid(0, m.size() - 1) == clean.messages.mid(0, m.size() - 1);
                EXPECT_TRUE(told) << "messages: " << m.join(QStringLiteral(" | ")).toStdString()
                                  << "\n  clean run: " << clean.messages.join(QStringLiteral(" | ")).toStdString();
                expectSame(after.files, before.files, "stored files");
                expectSame(after.screen, before.screen, "windows");
                expectSame(after.pages, before.pages, "printed pages");

                // Once the fault is gone, the same click gives the clean run's result.
                s->messages().clear();
                s->messages().clearAnswers();
                s->clearPages();
                s->act();
                settle();
                const Outcome again = outcomeOf(*s, screen);
                EXPECT_EQ(again.messages, clean.messages);
                expectSame(again.files, clean.files, "stored files after the fault");
                expectSame(again.screen, clean.screen, "windows after the fault");
                expectSame(again.pages, clean.pages, "printed pages after the fault");
            }
            if (::testing::Test::HasFailure())
                return; // the first failing call says enough
        }
    }
    QStringList perPlace;
    for (const auto& [place, at] : points)
        if (!at.empty())
            perPlace << QStringLiteral("%1 %2").arg(place).arg(at.size());
    std::cout << "[ swept    ] " << action.name << ": " << swept << " points, " << met << " met ("
              << perPlace.join(QStringLiteral(", ")).toStdString() << ")\n";
}

class FaultSweep : public ::testing::TestWithParam<SweepAction>
{
protected:
    void SetUp() override { ASSERT_TRUE(files_.registered()); }

    FileFaults files_;
    const BusyWait shortWait_{kWaitMs};
};

TEST_P(FaultSweep, EveryCallOfTheClickFailsInTurn)
{
    sweep(GetParam(), files_, true);
}

// The same actions with their data on the test's own server.
class ServerFaultSweep : public ::testing::TestWithParam<SweepAction>
{
protected:
    ServerFaultSweep() { testEngine() = Engine::Server; }
    ~ServerFaultSweep() override { testEngine() = Engine::Files; }

    const BusyWait shortWait_{kWaitMs};
};

TEST_P(ServerFaultSweep, TheSessionEndsBeforeEachStatement)
{
    SessionFaults lost(ServerFaults::Fault::Lost);
    sweep(GetParam(), lost, true);
}

// The server stored the click, and the session went before its answer
// came: the click is as stored as on a clean run, and says nothing of a
// failure. A click that commits nothing sweeps no point here.
TEST_P(ServerFaultSweep, TheAnswerToEachCommitIsLost)
{
    PgProxy proxy(PgCluster::instance().socketFolder());
    ASSERT_TRUE(proxy.ok()) << proxy.error().toStdString();
    SessionFaults afterCommit(proxy);
    sweep(GetParam(), afterCommit, false);
}

// A click that writes nothing on the server sweeps no point here.
TEST_P(ServerFaultSweep, TablesAreHeldPastTheWaitFromEachWrite)
{
    SessionFaults held(ServerFaults::Fault::Held);
    sweep(GetParam(), held, false);
}

std::vector<SweepAction> allActions()
{
    std::vector<SweepAction> all;
    for (auto group : {registerActions, reportActions, reportRecordActions, repairActions, invoiceActions,
                       listActions, tedoraActions})
        for (SweepAction& a : group())
            all.push_back(std::move(a));
    return all;
}

} // namespace

const auto actionName = [](const ::testing::TestParamInfo<SweepAction>& info) {
    return std::string(info.param.name);
};
INSTANTIATE_TEST_SUITE_P(Actions, FaultSweep, ::testing::ValuesIn(allActions()), actionName);
INSTANTIATE_TEST_SUITE_P(Actions, ServerFaultSweep, ::testing::ValuesIn(allActions()), actionName);
