// Every user action that reads or writes a data file meets every fault in
// turn: run afresh once for each I/O call it makes on each data file, with
// that call failing. The click either goes through as on a clean run, or
// says so once, naming the file, and leaves every file and window as they
// were; once the fault is gone, the same click gives the clean run's result.
#include "recordwindows/recordwindows.h"
#include "recordwindows/sweep.h"
#include "support/faults.h"

#include "platform/db/database.h"

#include <sqlite3.h>

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QPointer>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>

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

// Every file of the program folder: the data files table by table, the
// others (FISKAL.SER, printed PDFs) byte for byte. A journal left beside a
// data file is undone by the read, as the program's next read would.
QStringList allFiles(const QString& folder)
{
    QStringList out;
    const QDir dir(folder);
    for (const QString& f : dataFiles(folder))
        for (const QString& line : dump(dir.filePath(f)))
            out << f + QStringLiteral(" ") + line;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    QStringList others;
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QStringLiteral(".db")) || path.endsWith(QStringLiteral("-journal")))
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
    // Each run has a program folder of its own, which a message may name.
    QStringList messages = s.messages().shown();
    messages.replaceInStrings(QDir::toNativeSeparators(s.folder()), QStringLiteral("<folder>"));
    return {messages, allFiles(s.folder()), screen.now(), printed(s)};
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

class FaultSweep : public ::testing::TestWithParam<SweepAction>
{
protected:
    void SetUp() override { ASSERT_TRUE(calls_.registered()); }

    FailingCalls calls_; // before any program opens a file
    const BusyWait shortWait_{kWaitMs};
};

TEST_P(FaultSweep, EveryCallOfTheClickFailsInTurn)
{
    const SweepAction& action = GetParam();

    // The clean run: what the click leaves, and how many calls it makes on
    // each data file.
    Outcome clean;
    QHash<QString, int> callsOn;
    {
        const std::unique_ptr<Scene> s = action.make();
        const Screen screen;
        ASSERT_TRUE(s->prepare());
        s->messages().clear();
        s->clearPages();
        calls_.countAll();
        s->act();
        settle();
        for (const QString& f : dataFiles(s->folder()))
            callsOn[f] = calls_.calls(QDir(s->folder()).filePath(f));
        clean = outcomeOf(*s, screen);
        for (const QString& line : clean.files)
            ASSERT_FALSE(line.contains(QStringLiteral("integrity: ")) && !line.endsWith(QStringLiteral(": ok")))
                << line.toStdString();
    }
    int swept = 0;
    for (auto it = callsOn.cbegin(); it != callsOn.cend(); ++it)
        swept += it.value();
    ASSERT_GT(swept, 0) << "the click reads and writes no data file";

    QStringList files = callsOn.keys();
    files.sort();
    for (const QString& file : files) {
        for (int n = 1; n <= callsOn.value(file); ++n) {
            const std::unique_ptr<Scene> s = action.make();
            const Screen screen;
            ASSERT_TRUE(s->prepare());
            s->messages().clear();
            s->clearPages();
            const Outcome before = outcomeOf(*s, screen);

            const QString path = QDir(s->folder()).filePath(file);
            calls_.watch(path, n);
            const WaitCount waits(path);
            s->act();
            settle();
            const std::optional<FailingCalls::Call> failed = calls_.failed();
            calls_.stop();
            // A point whose call never came would prove nothing.
            ASSERT_TRUE(failed.has_value()) << "call " << n << " of " << callsOn.value(file) << " on "
                                            << file.toStdString() << " never came";
            const Outcome after = outcomeOf(*s, screen);

            SCOPED_TRACE(QStringLiteral("call %1 of %2 on %3: %4")
                             .arg(n)
                             .arg(callsOn.value(file))
                             .arg(file, kindOf(*failed))
                             .toStdString() +
                         "\n  messages: " + after.messages.join(QStringLiteral(" | ")).toStdString());
            // A held file is waited for once in a click, not once per read.
            EXPECT_LE(waits.waits(), 1) << "waits for the held file";
            if (after.messages == clean.messages) {
                // It went through as on a clean run (and is not clicked
                // again: a second click is another action).
                expectSame(after.files, clean.files, "stored files");
                expectSame(after.screen, clean.screen, "windows");
                expectSame(after.pages, clean.pages, "printed pages");
            } else {
                // It said so once, naming the file, and changed nothing.
                const QStringList& m = after.messages;
                const bool told = !m.isEmpty() && m.last().contains(file) &&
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
            if (HasFailure())
                return; // the first failing call says enough
        }
    }
    QStringList perFile;
    for (const QString& file : files)
        if (callsOn.value(file) > 0)
            perFile << QStringLiteral("%1 %2").arg(file).arg(callsOn.value(file));
    std::cout << "[ swept    ] " << action.name << ": " << swept << " calls ("
              << perFile.join(QStringLiteral(", ")).toStdString() << ")\n";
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

INSTANTIATE_TEST_SUITE_P(Actions, FaultSweep, ::testing::ValuesIn(allActions()),
                         [](const ::testing::TestParamInfo<SweepAction>& info) {
                             return std::string(info.param.name);
                         });
