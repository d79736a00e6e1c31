// The plain-invoice register on the largest data set with 100000 stored
// invoices: opening it, and searching across all invoices the first time,
// again, after the register stored a correction and after the issue window
// stored a new invoice (run with QT_QPA_PLATFORM=offscreen where there is no
// display).
#include "benchdata.h"
#include "benchservices.h"
#include "largestdataset.h"

#include "apps/fiscora/registration/registration.h"
#include "platform/db/database.h"
#include "platform/ui/clock.h"
#include "platform/ui/windowregistry.h"
#include "platform/ui/workingwindow.h"
#include "register/fiscorastate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{

constexpr int InvoiceCount = 100000;

const char* const kFirms[] = {"Слънце", "Балкан", "Родопа", "Изгрев", "Дъбрава", "Тракия", "Дунав", "Звезда",
                              "Искра",  "Мелник", "Калина", "Елица",  "Стрела",  "Компас", "Вега",  "Явор"};
const char* const kForms[] = {"ЕООД", "ООД", "ЕТ", "АД"};
const char* const kTowns[] = {"София", "Пловдив", "Варна", "Бургас", "Русе", "Плевен", "Шумен", "Враца"};
const char* const kPeople[] = {"Иван Петров",    "Георги Иванов",  "Мария Георгиева", "Петър Стоянов",
                               "Елена Тодорова", "Христо Василев", "Анна Димитрова",  "Стоян Колев"};
const char* const kItems[] = {"Абонаментно обслужване на ЕКАФП", "Ремонт на ЕКАФП",
                              "Смяна на фискална памет",         "Хартиена ролка",
                              "Препрограмиране на ЕКАФП",        "Мастилена касета"};

QString pick(const char* const* list, int size, int i)
{
    return QString::fromUtf8(list[i % size]);
}

// 100000 invoices in base_kasi.db facturi, each with its recipient, one or
// two item lines, the total and its words, as the issue window stores them.
bool addInvoices(const QString& folder)
{
    Database db;
    if (!db.open(folder, QStringLiteral("base_kasi.db")) || !db.exec(QStringLiteral("BEGIN")))
        return false;
    const QString insert = QStringLiteral(
        "INSERT INTO facturi (data, firma, dannbr, adress, bulst, mol, poz1, ime1, br1, kol1, edpr1, st1,"
        " poz2, ime2, br2, kol2, edpr2, st2, alll, typpl, slov1, poluch, oso2, dnumb)"
        " VALUES (?, ?, ?, ?, ?, ?, '1', ?, 'бр.', '1', ?, ?, ?, ?, ?, ?, ?, ?, ?, 'в брой', ?, ?, ?, ?)");
    for (int i = 0; i < InvoiceCount; ++i) {
        const bool two = i % 3 == 0;
        const QString price = QStringLiteral("%1,00").arg(20 + i % 200);
        const QVariant none;
        const QVariantList row = {
            QStringLiteral("%1.%2.%3")
                .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                .arg(2004 + i / 5000),
            QStringLiteral("%1 %2 %3")
                .arg(pick(kFirms, 16, i), QString::number(i % 997), pick(kForms, 4, i / 16)),
            QStringLiteral("%1").arg(1000000000 + i * 7919LL % 899999999),
            QStringLiteral("%1, ул. Васил Левски %2").arg(pick(kTowns, 8, i / 3)).arg(1 + i % 150),
            QStringLiteral("%1").arg(100000000 + i * 104729LL % 899999999),
            pick(kPeople, 8, i / 5),
            pick(kItems, 6, i),
            price,
            price,
            two ? QVariant(QStringLiteral("2")) : none,
            two ? QVariant(pick(kItems, 6, i + 3)) : none,
            two ? QVariant(QStringLiteral("бр.")) : none,
            two ? QVariant(QStringLiteral("2")) : none,
            two ? QVariant(QStringLiteral("5,00")) : none,
            two ? QVariant(QStringLiteral("10,00")) : none,
            price + QLatin1Char(' '),
            QStringLiteral("лева и нула стотинки."),
            pick(kPeople, 8, i / 7),
            pick(kPeople, 8, 3),
            QString::number(1 + i % LargestContractCount),
        };
        if (!db.exec(insert, row)) {
            db.exec(QStringLiteral("ROLLBACK"));
            return false;
        }
    }
    return db.exec(QStringLiteral("COMMIT"));
}

QString dataFolder()
{
    static QTemporaryDir dir;
    static const bool made = dir.isValid() && generateLargestDataSet(dir.path()) && addInvoices(dir.path());
    if (!made) {
        std::fprintf(stderr, "cannot generate the data set\n");
        std::exit(1);
    }
    return dir.path();
}

// Fiscora's state on the data set, nothing shown or printed.
struct Program {
    SilentMessages messages;
    Clock clock;
    NoPrinter printer;
    FiscoraState state{dataFolder(), messages, clock, printer};
    // The main window is open, as it is whenever the program runs.
    Program()
    {
        registerFiscora(state);
        open(QStringLiteral("Servise"));
    }
    ~Program()
    {
        state.windows().destroyAll();
        QApplication::processEvents();
    }
    WorkingWindow* open(const QString& name)
    {
        WorkingWindow* w = state.windows().openOrRaise(name);
        QApplication::processEvents();
        if (!w) {
            std::fprintf(stderr, "%s did not open\n", qPrintable(name));
            std::exit(1);
        }
        return w;
    }
    void close(WorkingWindow* w)
    {
        w->close();
        QApplication::processEvents();
    }
};

void click(QWidget* w, const char* name)
{
    w->findChild<QAbstractButton*>(QString::fromLatin1(name))->click();
}

// A search across every invoice: from the last one back to the first, for a
// text no invoice holds, never a text searched before in the run.
void searchAll(QWidget* w)
{
    w->findChild<QLineEdit*>(QStringLiteral("Find"))
        ->setText(QStringLiteral("Няма такава фирма %1").arg(nextStamp()));
    click(w, "Last");
    click(w, "FindPrevious");
}

void BM_OpenPlainInvoiceRegister(benchmark::State& s)
{
    Program p;
    for (auto _ : s) {
        WorkingWindow* w = p.open(QStringLiteral("fact_look"));
        s.PauseTiming();
        p.close(w);
        s.ResumeTiming();
    }
}
BENCHMARK(BM_OpenPlainInvoiceRegister)->Unit(benchmark::kMillisecond)->Iterations(20);

// The first search after the program started reads the searched fields of
// every invoice.
void BM_FirstSearch(benchmark::State& s)
{
    for (auto _ : s) {
        s.PauseTiming();
        auto p = std::make_unique<Program>();
        WorkingWindow* w = p->open(QStringLiteral("fact_look"));
        s.ResumeTiming();
        searchAll(w);
        s.PauseTiming();
        p.reset();
        s.ResumeTiming();
    }
}
BENCHMARK(BM_FirstSearch)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SearchAfterTheFirst(benchmark::State& s)
{
    Program p;
    WorkingWindow* w = p.open(QStringLiteral("fact_look"));
    searchAll(w);
    for (auto _ : s)
        searchAll(w);
}
BENCHMARK(BM_SearchAfterTheFirst)->Unit(benchmark::kMillisecond);

// The register stored a correction of the shown invoice just before.
void BM_SearchAfterTheRegisterStored(benchmark::State& s)
{
    Program p;
    WorkingWindow* w = p.open(QStringLiteral("fact_look"));
    searchAll(w);
    auto* firma = w->findChild<QLineEdit*>(QStringLiteral("firma"));
    for (auto _ : s) {
        s.PauseTiming();
        click(w, "Last");
        firma->setText(QStringLiteral("Поправена фирма %1").arg(nextStamp()));
        click(w, "print");
        s.ResumeTiming();
        searchAll(w);
    }
}
BENCHMARK(BM_SearchAfterTheRegisterStored)->Unit(benchmark::kMillisecond)->Iterations(20);

// The issue window stored a new invoice just before.
void BM_SearchAfterTheIssueWindowStored(benchmark::State& s)
{
    Program p;
    WorkingWindow* w = p.open(QStringLiteral("fact_look"));
    searchAll(w);
    for (auto _ : s) {
        s.PauseTiming();
        WorkingWindow* make = p.open(QStringLiteral("fact_make"));
        make->findChild<QLineEdit*>(QStringLiteral("alll"))->setText(QStringLiteral("10"));
        click(make, "print");
        p.close(make);
        s.ResumeTiming();
        searchAll(w);
    }
}
BENCHMARK(BM_SearchAfterTheIssueWindowStored)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
