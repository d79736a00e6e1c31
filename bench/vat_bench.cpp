// VAT invoices on 100000 stored invoices: opening the register on the last
// one, searching across all of them (the first search, the ones after it,
// and one right after the issue window stored an invoice), and the totals of
// nine lines.
#include "benchdata.h"
#include "benchservices.h"

#include "apps/fiscora/registration/registration.h"
#include "platform/db/database.h"
#include "platform/ui/clock.h"
#include "platform/ui/windowregistry.h"
#include "register/fiscorastate.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace
{

// One invoice row per step of fillInvoices' loop, from 1 up to this count.
constexpr int InvoiceCount = 100000;

// Pools from which fillInvoices picks firm, town, street, person and goods texts.
const QStringList kFirms = {"Слънце", "Балкан", "Родопа", "Изгрев", "Дъбрава",  "Тракия", "Дунав", "Звезда",
                            "Искра",  "Мелник", "Калина", "Стрела", "Меркурий", "Компас", "Вега",  "Янтра"};
const QStringList kForms = {"ЕООД", "ООД", "ЕТ", "АД"};
const QStringList kTowns = {"София", "Пловдив", "Варна", "Бургас", "Русе", "Плевен", "Сливен", "Шумен"};
const QStringList kStreets = {"ул. Васил Левски", "бул. България", "ул. Раковски", "ул. Шипка", "ул. Гурко"};
const QStringList kNames = {"Иван Петров", "Георги Колев", "Мария Илиева", "Стоян Драганов",
                            "Елена Тодорова"};
const QStringList kGoods = {"Абонаментно сервизно обслужване", "Ролки хартия", "Ремонт на ЕКАФП",
                            "Смяна на фискална памет", "Препрограмиране"};

// maint.db with 100000 invoices of three lines each, the same every time.
bool fillInvoices(const QString& folder)
{
    // The schema file creates maint.db in the folder; when either step fails, both the create
    // error and the open error are logged.
    Database db;
    QString error;
    if (!Database::createFromSchema(QStringLiteral(FZ_DATA_DIR "/maint.sql"), folder + "/maint.db", &error) ||
        !db.open(folder, QStringLiteral("maint.db"))) {
        qWarning("%s %s", qPrintable(error), qPrintable(db.errorText()));
        return false;
    }
    // A fixed seed makes every run produce the same invoices; pick takes the generator's value
    // modulo the list size.
    std::mt19937 random(16);
    auto pick = [&](const QStringList& list) { return list[int(random() % list.size())]; };
    // The row values below must follow this order: 6 header values, 6 for each of 3 lines and 12
    // trailing values, 36 in all.
    const QStringList columns = {"data",   "firma", "dannbr", "adress", "bulst", "mol",   "poz1",  "ime1",
                                 "br1",    "kol1",  "edpr1",  "st1",    "poz2",  "ime2",  "br2",   "kol2",
                                 "edpr2",  "st2",   "poz3",   "ime3",   "br3",   "kol3",  "edpr3", "st3",
                                 "neto",   "dds",   "alll",   "broi1",  "nar1",  "slov1", "mol2",  "poluch2",
                                 "poluch", "oso1",  "oso2",   "dnumb"};
    // One placeholder per column, so the bound row must hold exactly 36 values.
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    const QString insert = QStringLiteral("INSERT INTO facturi (%1) VALUES (%2)")
                               .arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    // All inserts run in one transaction; a failed insert rolls back everything inserted so far.
    if (!db.exec(QStringLiteral("BEGIN")))
        return false;
    for (int i = 1; i <= InvoiceCount; ++i) {
        const QString mol = pick(kNames);
        const QString issuer = pick(kNames);
        // The date comes from i. For example, i = 30 gives day 1+30%28 = 3, month 1+30%12 = 7 and
        // year 20 followed by 10+30%16 = 24, so "03.07.2024". Days stay within 01–28 and years
        // within 2010–2025.
        QVariantList row = {QStringLiteral("%1.%2.20%3")
                                .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                                .arg(10 + i % 16),
                            pick(kFirms) + ' ' + pick(kForms),
                            QString::number(1000000000 + i * 7),
                            pick(kTowns) + ", " + pick(kStreets) + ' ' + QString::number(1 + i % 90),
                            QString::number(100000000 + i * 3),
                            mol};
        // Each line is 2 units at 10,00, totalling 20,00, so three lines match the stored net
        // 60,00, tax 12,00 and sum 72,00.
        for (int line = 1; line <= 3; ++line)
            row << QString::number(line) << pick(kGoods) << QStringLiteral("бр.") << QStringLiteral("2")
                << QStringLiteral("10,00") << QStringLiteral("20,00");
        // The last value, 1 + i % 32767, keeps dnumb within 1..32767.
        row << "60,00"
            << "12,00"
            << "72,00" << 1 << 0 << "седемдесет и два лева и нула стотинки." << issuer << issuer << mol << mol
            << issuer << QString::number(1 + i % 32767);
        if (!db.exec(insert, row, &error)) {
            qWarning("%s", qPrintable(error));
            db.exec(QStringLiteral("ROLLBACK"));
            return false;
        }
    }
    return db.exec(QStringLiteral("COMMIT"));
}

// Fiscora on the invoices, made once, without its main window.
struct Program {
    // Temporary folder holding maint.db; it is removed with the Program.
    QTemporaryDir dir;
    SilentMessages messages;
    Clock clock;
    NoPrinter printer;
    // Stays null when the folder or the invoices could not be made; ready() checks this before any
    // benchmark runs.
    std::unique_ptr<FiscoraState> state;

    Program()
    {
        if (!dir.isValid() || !fillInvoices(dir.path()))
            return;
        // A fixed today keeps date-dependent behaviour the same between runs.
        clock.setToday(QDate(2026, 12, 12));
        state = std::make_unique<FiscoraState>(dir.path(), messages, clock, printer);
        registerFiscora(*state);
    }
    ~Program()
    {
        // Windows are destroyed while the state they use still exists.
        if (state)
            state->windows().destroyAll();
    }

    // Returns the already open window of that name, or opens a new one.
    QWidget* open(const char* name) { return state->windows().openOrRaise(QString::fromLatin1(name)); }
    void close(const char* name)
    {
        if (QWidget* w = state->windows().find(QString::fromLatin1(name)))
            w->close();
        // Runs pending deferred deletions now rather than at a later turn of the event loop, so
        // the next open does not meet a half-closed window.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Finds the button by object name and clicks it directly, without any mouse events.
    static void click(QWidget* w, const char* name)
    {
        w->findChild<QPushButton*>(QString::fromLatin1(name))->click();
    }
    static void type(QWidget* w, const QString& name, const QString& text)
    {
        // setText only, with no key events, so editing-finished handlers do not run.
        w->findChild<QLineEdit*>(name)->setText(text);
    }
};

Program* program()
{
    // A single Program, built on first use, is shared by every benchmark in this file.
    return sharedProgram<Program>();
}

bool ready(benchmark::State& state)
{
    if (program()->state)
        return true;
    state.SkipWithError("the invoices could not be made");
    return false;
}

// The issue window stores one more invoice, as a user does between two looks.
void issueOneInvoice(Program& p)
{
    // Sets the first line's unit price, then print stores the invoice before the window closes.
    QWidget* make = p.open("factdds_make");
    Program::type(make, "edpr1(0)", "15");
    Program::click(make, "print");
    p.close("factdds_make");
}

void BM_OpenRegisterOnTheLastInvoice(benchmark::State& state)
{
    if (!ready(state))
        return;
    Program& p = *program();
    for (auto _ : state) {
        // With argument 1, an invoice is issued before each open, outside the timed part.
        if (state.range(0)) {
            state.PauseTiming();
            issueOneInvoice(p);
            state.ResumeTiming();
        }
        // Only the open is timed; closing the window is paused out.
        benchmark::DoNotOptimize(p.open("factdds_look"));
        state.PauseTiming();
        p.close("factdds_look");
        state.ResumeTiming();
    }
}
// 0: opened again as it is; 1: right after the issue window stored an invoice.
BENCHMARK(BM_OpenRegisterOnTheLastInvoice)
    ->ArgName("afterIssue")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

// A text no invoice holds: each search crosses all invoices and shows the
// invoice it started from again. The text is never one searched before.
void BM_SearchAcrossAllInvoices(benchmark::State& state)
{
    if (!ready(state))
        return;
    Program& p = *program();
    // Opened once and moved to the last invoice, so every search starts from the same place.
    QWidget* look = p.open("factdds_look");
    Program::click(look, "Last");
    // The first search of an opening reads the searched fields; reported apart.
    QElapsedTimer first;
    first.start();
    // A fresh text each time, so no search can reuse an earlier result.
    Program::type(look, "Find", QStringLiteral("няма такъв %1").arg(nextStamp()));
    Program::click(look, "FindPrevious");
    // Timed by hand before the loop, so the first search's extra work stays out of the iteration
    // times.
    state.counters["first_ms"] = double(first.nsecsElapsed()) / 1e6;
    for (auto _ : state) {
        if (state.range(0)) {
            state.PauseTiming();
            issueOneInvoice(p);
            state.ResumeTiming();
        }
        Program::type(look, "Find", QStringLiteral("няма такъв %1").arg(nextStamp()));
        // Searches backwards from the invoice shown; with no invoice holding the text, it crosses
        // all of them.
        Program::click(look, "FindPrevious");
    }
    p.close("factdds_look");
}
// 0: one search after another; 1: each right after the issue window stored an invoice.
BENCHMARK(BM_SearchAcrossAllInvoices)->ArgName("afterIssue")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Enter in a quantity box with all nine lines typed, from the typed texts.
void BM_TotalsOfNineLines(benchmark::State& state)
{
    if (!ready(state))
        return;
    Program& p = *program();
    QWidget* make = p.open("factdds_make");
    // Enter goes to the first line's quantity box in each iteration.
    auto* quantity = make->findChild<QLineEdit*>(QStringLiteral("kol1(0)"));
    for (auto _ : state) {
        state.PauseTiming();
        // Nine lines, quantities "1.5" to "9.5" at unit price "12.345", typed outside the timed
        // part.
        for (int i = 0; i < 9; ++i) {
            Program::type(make, QStringLiteral("kol1(%1)").arg(i), QStringLiteral("%1.5").arg(i + 1));
            Program::type(make, QStringLiteral("edpr1(%1)").arg(i), QStringLiteral("12.345"));
        }
        state.ResumeTiming();
        // Only the Enter key press and the totals it triggers are timed.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(quantity, &enter);
    }
    p.close("factdds_make");
}
BENCHMARK(BM_TotalsOfNineLines)->Unit(benchmark::kMicrosecond);

} // namespace
