// A save whose COMMIT the server stored while its answer was lost, and the
// server then out of reach: the window says the outcome is unknown, and its
// next click asks the server again and goes on from what is stored. A stored
// invoice is printed as that invoice, never stored anew; the window's own
// save is never asked about as another workstation's change.
#include "recordwindows/savingwindows.h"
#include "support/faults.h"
#include "support/pgcluster.h"
#include "support/pgproxy.h"

#include "invoices/vat/factura_dds.h"
#include "platform/db/postgres/pgconnection.h"
#include "platform/db/postgres/pgsession.h"
#include "platform/ui/windowregistry.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace
{

const QString kChanged = QStringLiteral("Записът е променен от друго работно място, след като е показан тук. "
                                        "Да се запише ли върху промените му?");
const QString kCannotTell = QStringLiteral("и сървърът не може да каже дали записът е съхранен");

// Every program the test starts reaches the cluster through `proxy`.
class Routed
{
public:
    explicit Routed(const PgProxy& proxy) { PgCluster::instance().routeThrough(proxy.host(), proxy.port()); }
    ~Routed() { PgCluster::instance().routeThrough(QString(), 0); }
};

QString joined(const QStringList& texts)
{
    return texts.join(QStringLiteral(" | "));
}

// Whether a message of the click spoke of the server or of another's change.
bool toldOfServerOrChange(const QStringList& shown)
{
    for (const QString& m : shown)
        if (m.contains(QStringLiteral("сървър")) || m == kChanged)
            return true;
    return false;
}

// `act` meets a COMMIT whose answer is lost, and a server that refuses
// every connection until it is done (given up soon: the wait is short).
void serverLostAfterCommit(PgProxy& proxy, const std::function<void()>& act)
{
    const BusyWait soon(100);
    proxy.loseServerAfterNextCommit();
    act();
    proxy.refuseConnections(0);
    EXPECT_EQ(proxy.commitAnswersDropped(), 1);
}

// `act` meets a COMMIT cut off with its session before the server took it,
// and a server that refuses every connection from then on.
void commitCutOff(PgProxy& proxy, const std::function<void()>& act)
{
    static PgProxy* cutting = nullptr;
    cutting = &proxy;
    PgSession::setProgramStatementHook([](const PgConnection& session, const char* sql) {
        if (QByteArray(sql) != "COMMIT")
            return;
        cutting->refuseConnections(-1);
        QString e;
        PgCluster::instance().adminExec(QStringLiteral("postgres"),
                                        QStringLiteral("SELECT pg_terminate_backend(%1, 60000)").arg(session.backendPid()),
                                        &e);
    });
    act();
    PgSession::setProgramStatementHook(nullptr);
}

// Every program the test makes reaches the server through its proxy.
struct ThroughProxy {
    PgProxy proxy_{PgCluster::instance().socketFolder()};
    Routed routed_{proxy_};
};

class UnknownOutcome : public EngineTest, protected ThroughProxy
{
};
FZ_ON_SERVER(UnknownOutcome);

// The VAT issue window with invoice 1 stored before it opened, so its
// invoice is number 2.
QWidget* vatIssueWindow(TestProgram& p)
{
    p.sql("maint.db", "INSERT INTO facturi (firma) VALUES ('Първа')");
    addContract(p, kContract);
    QWidget* main = p.open("Servise");
    if (!main)
        return nullptr;
    click(main, "Factura");
    settle();
    QWidget* w = p.state().windows().find("factdds_make");
    if (!w)
        return nullptr;
    setText(w, "ime1(0)", "Абонаментно обслужване");
    setText(w, "edpr1(0)", "60");
    return w;
}

int invoices(TestProgram& p)
{
    return p.sql("maint.db", "SELECT count(*) FROM facturi").value(0).value(0).toInt();
}

// Whether every copy of every printed page carries the invoice number `number`.
bool printedAs(TestProgram& p, const QString& number)
{
    if (p.printer().pages().isEmpty())
        return false;
    for (const CapturingPrinter::Page& page : p.printer().pages())
        for (int copy = 0; copy < 2; ++copy)
            if (page.field(facturaField(QStringLiteral("fnmb1"), copy)) != number)
                return false;
    return true;
}

// The dossier window with a new entry "Нов ред" typed, not yet saved.
QWidget* newDossierEntry(TestProgram& p)
{
    addContract(p, kContract);
    if (!p.open("Servise"))
        return nullptr;
    QWidget* w = p.open("Dosie_look");
    if (!w)
        return nullptr;
    click(w, "AddNew");
    setText(w, "remont1", QStringLiteral("Нов ред"));
    return w;
}

int dossierLines(TestProgram& p)
{
    return p.sql("sets.db", "SELECT count(*) FROM dosie").value(0).value(0).toInt();
}

// The entry of newDossierEntry(), not in the table: Update adds it, once, telling nothing.
void expectAddedOnceAtUpdate(TestProgram& p, QWidget* w)
{
    p.messages().clear();
    click(w, "Update");
    EXPECT_TRUE(p.messages().shown().isEmpty()) << joined(p.messages().shown()).toStdString();
    EXPECT_EQ(dossierLines(p), 1);
    EXPECT_EQ(text(w, "Label2(1)"), QStringLiteral("Нов ред"));
}

} // namespace

// The server stored invoice 2 and was lost before its answer: "unknown" is
// told and nothing printed. Once it is back, the next print finds invoice 2
// stored and prints it as 2; no invoice 3 is stored.
TEST_P(UnknownOutcome, AStoredInvoiceIsPrintedAsItselfAtTheNextPrintNeverStoredAgain)
{
    TestProgram p;
    QWidget* w = vatIssueWindow(p);
    ASSERT_NE(w, nullptr);
    p.messages().clear();
    serverLostAfterCommit(proxy_, [&] { click(w, "print"); });
    ASSERT_EQ(p.messages().shown().size(), 1);
    EXPECT_TRUE(p.messages().shown()[0].contains(
        QStringLiteral("при съхраняване на записа № 2 в таблицата facturi на данните maint ") + kCannotTell))
        << p.messages().shown()[0].toStdString();
    EXPECT_TRUE(p.printer().pages().isEmpty());
    EXPECT_EQ(invoices(p), 2);

    p.messages().clear();
    click(w, "print");
    EXPECT_TRUE(p.messages().shown().isEmpty()) << joined(p.messages().shown()).toStdString();
    EXPECT_EQ(invoices(p), 2);
    EXPECT_EQ(p.sql("maint.db", "SELECT ime1 FROM facturi WHERE fnmb = 2").value(0).value(0).toString(),
              "Абонаментно обслужване");
    EXPECT_TRUE(printedAs(p, "1000000002"));
    EXPECT_EQ(text(w, "fnmb"), "1000000002");
}

// The session ended before the COMMIT reached the server, which then
// refused: "unknown" again. Back, the server says it did not store it, and
// the next print stores the invoice as a fresh print does.
TEST_P(UnknownOutcome, AnInvoiceTheServerDidNotStoreIsStoredAtTheNextPrint)
{
    TestProgram p;
    QWidget* w = vatIssueWindow(p);
    ASSERT_NE(w, nullptr);
    p.messages().clear();
    {
        const BusyWait soon(100);
        commitCutOff(proxy_, [&] { click(w, "print"); });
        proxy_.refuseConnections(0);
    }
    ASSERT_EQ(p.messages().shown().size(), 1);
    EXPECT_TRUE(p.messages().shown()[0].contains(kCannotTell)) << p.messages().shown()[0].toStdString();
    EXPECT_EQ(invoices(p), 1);

    p.messages().clear();
    click(w, "print");
    EXPECT_TRUE(p.messages().shown().isEmpty()) << joined(p.messages().shown()).toStdString();
    EXPECT_EQ(invoices(p), 2);
    EXPECT_TRUE(printedAs(p, "1000000002"));
}

// Still out of reach at the next print: that print stores and prints
// nothing and says so; the one after, with the server back, goes on.
TEST_P(UnknownOutcome, AServerStillOutOfReachIsToldAndAskedAgainAtTheFollowingClick)
{
    TestProgram p;
    QWidget* w = vatIssueWindow(p);
    ASSERT_NE(w, nullptr);
    p.messages().clear();
    serverLostAfterCommit(proxy_, [&] { click(w, "print"); });
    p.messages().clear();
    {
        const BusyWait soon(100);
        proxy_.refuseConnections(-1);
        click(w, "print");
        proxy_.refuseConnections(0);
    }
    ASSERT_EQ(p.messages().shown().size(), 1);
    EXPECT_EQ(p.messages().shown()[0],
              QStringLiteral("Сървърът %1:%2 още не отговаря за съхраняването на записа № 2 в таблицата facturi на "
                             "данните maint. Нищо не е записано отново: опитайте пак след малко.")
                  .arg(proxy_.host())
                  .arg(proxy_.port()));
    EXPECT_TRUE(p.printer().pages().isEmpty());

    p.messages().clear();
    click(w, "print");
    EXPECT_TRUE(p.messages().shown().isEmpty()) << joined(p.messages().shown()).toStdString();
    EXPECT_EQ(invoices(p), 2);
    EXPECT_TRUE(printedAs(p, "1000000002"));
}

// A server restarting refuses connections for a moment: the outcome is
// asked again until it answers, and the print goes on as if the answer had
// come, telling nothing.
TEST_P(UnknownOutcome, AServerBackWithinSecondsIsAskedBeforeAnythingIsTold)
{
    TestProgram p;
    QWidget* w = vatIssueWindow(p);
    ASSERT_NE(w, nullptr);
    p.messages().clear();
    proxy_.dropNextCommitAnswer();
    proxy_.refuseConnections(3);
    click(w, "print");
    EXPECT_EQ(proxy_.commitAnswersDropped(), 1);
    EXPECT_EQ(proxy_.connectionsRefused(), 3);
    EXPECT_TRUE(p.messages().shown().isEmpty()) << joined(p.messages().shown()).toStdString();
    EXPECT_EQ(invoices(p), 2);
    EXPECT_TRUE(printedAs(p, "1000000002"));
}

// The report-record save with the server lost says that nothing was stored,
// as every other save does: its first save and a later one.
TEST_P(UnknownOutcome, AReportRecordSaveWithTheServerLostSaysItWasNotStored)
{
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first ? "a first save" : "a rewrite");
        FiscoraRow r({"term.db", "tdd_spr", "uprav", "mol1", "Update", true}, [first](FiscoraRow& r) {
            if (!r.openFromMain(kContract, "svidMake"))
                return false;
            for (const auto& [box, typed] : reportBoxTexts(1, QStringLiteral("05.03.2004")))
                setText(r.w, box, typed);
            return first || r.storedFirst(QStringLiteral("Старо"));
        });
        ASSERT_TRUE(r.open());
        r.messages().clear();
        {
            const BusyWait soon(100);
            proxy_.refuseConnections(-1);
            QString e;
            PgCluster::instance().adminExec(
                QStringLiteral("postgres"),
                QStringLiteral("SELECT pg_terminate_backend(pid, 60000) FROM pg_stat_activity WHERE "
                               "application_name = '%1'")
                    .arg(PgConnection::sessionName()),
                &e);
            r.save(QStringLiteral("Ново"));
            proxy_.refuseConnections(0);
        }
        ASSERT_FALSE(r.messages().shown().isEmpty());
        const QString told = r.messages().shown().last();
        EXPECT_TRUE(told.contains(QStringLiteral("сървъра %1:%2").arg(proxy_.host()).arg(proxy_.port())))
            << told.toStdString();
        EXPECT_TRUE(told.endsWith(QStringLiteral(" Записът не е съхранен."))) << told.toStdString();
        EXPECT_EQ(r.stored(), first ? std::nullopt : std::optional<QString>(QStringLiteral("Старо")));
    }
}

// A list rebuilt by a panel's button whose COMMIT answer is lost: the text
// names the list it rebuilt, not the period the click also stored.
TEST_P(UnknownOutcome, AListRebuiltWithAnUnknownOutcomeIsNamed)
{
    TestProgram p;
    addContract(p, QStringLiteral("End_Data = '01.06.2005', Ime_Firma = 'Фирма 1'"));
    QWidget* panel = p.open("maint2");
    ASSERT_NE(panel, nullptr);
    setText(panel, "exp1", "01.01.2005");
    setText(panel, "exp2", "31.12.2005");
    p.messages().clear();
    serverLostAfterCommit(proxy_, [&] { click(panel, "Expired"); });
    ASSERT_EQ(p.messages().shown().size(), 1);
    EXPECT_TRUE(p.messages().shown()[0].contains(
        QStringLiteral("при съхраняване на таблицата Expired на данните sets ") + kCannotTell))
        << p.messages().shown()[0].toStdString();
}

// A new dossier line the server did not store, its COMMIT cut off with the
// session: the next click, the server still out of reach, stores nothing
// and says so; the one after, the server back, adds the line once.
TEST_P(UnknownOutcome, ADossierLineIsAskedAfterUntilTheServerTellsThenAddedOnce)
{
    TestProgram p;
    QWidget* w = newDossierEntry(p);
    ASSERT_NE(w, nullptr);
    p.messages().clear();
    {
        const BusyWait soon(100);
        commitCutOff(proxy_, [&] { click(w, "Update"); });
        ASSERT_EQ(p.messages().shown().size(), 1);
        EXPECT_TRUE(p.messages().shown()[0].contains(kCannotTell)) << p.messages().shown()[0].toStdString();

        p.messages().clear();
        click(w, "Update");
        ASSERT_EQ(p.messages().shown().size(), 1);
        EXPECT_TRUE(p.messages().shown()[0].contains(QStringLiteral("още не отговаря за съхраняването на")))
            << p.messages().shown()[0].toStdString();
        proxy_.refuseConnections(0);
    }
    EXPECT_EQ(dossierLines(p), 0);
    expectAddedOnceAtUpdate(p, w);
}

// A new dossier line the server stored unheard, then removed by another
// workstation: the next click tells once that the line is gone, and the one
// after adds the entry as a first save, once.
TEST_P(UnknownOutcome, ADossierLineStoredThenRemovedElsewhereIsToldGoneOnceThenAddedOnce)
{
    TestProgram p;
    QWidget* w = newDossierEntry(p);
    ASSERT_NE(w, nullptr);
    serverLostAfterCommit(proxy_, [&] { click(w, "Update"); });
    ASSERT_EQ(dossierLines(p), 1);
    p.sql("sets.db", "DELETE FROM dosie");

    p.messages().clear();
    click(w, "Update");
    EXPECT_EQ(p.messages().shown(),
              QStringList{QStringLiteral("Редът от досието не е намерен. Данните не са записани.")});
    EXPECT_EQ(dossierLines(p), 0);
    expectAddedOnceAtUpdate(p, w);
}

// A list row saved over with an unknown outcome that the server stored, then
// a new row entered: the new row is added, never written over the one the
// earlier save stored.
TEST_P(UnknownOutcome, ANewRowAfterASaveOverOfUnknownOutcomeIsAddedNotWrittenOverIt)
{
    TestProgram p;
    p.sql("dann.db", "DELETE FROM serv");
    QWidget* w = p.open("edit_tech");
    ASSERT_NE(w, nullptr);
    click(w, "AddNew");
    setText(w, "model", QStringLiteral("Първи"));
    clickAnswering(p.messages(), w, QStringLiteral("Update"), true);
    setText(w, "model", QStringLiteral("Първи 2"));
    serverLostAfterCommit(proxy_, [&] { clickAnswering(p.messages(), w, QStringLiteral("Update"), true); });

    p.messages().clear();
    click(w, "AddNew");
    setText(w, "model", QStringLiteral("Втори"));
    clickAnswering(p.messages(), w, QStringLiteral("Update"), true);
    EXPECT_FALSE(toldOfServerOrChange(p.messages().shown())) << joined(p.messages().shown()).toStdString();
    const auto rows = p.sql("dann.db", "SELECT serv FROM serv ORDER BY serv");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].value(0).toString().trimmed(), QStringLiteral("Втори"));
    EXPECT_EQ(rows[1].value(0).toString().trimmed(), QStringLiteral("Първи 2"));
}

namespace
{

// A window whose first save appends the row it saves over later, brought to
// before that first save.
struct FirstSave {
    const char* name;
    OneRowDesign design;
    FiscoraRow::Open open;
};
void PrintTo(const FirstSave& c, std::ostream* os)
{
    *os << c.name;
}

const FirstSave kFirstSaves[] = {
    {"PlainInvoiceIssue",
     {"base_kasi.db", "facturi", "ime2", "ime2", "print", false},
     [](FiscoraRow& r) {
         if (!r.openFromMain(kContract, "fact_make"))
             return false;
         setText(r.w, "alll", "10");
         control<QLineEdit>(r.w, "alll")->setFocus();
         emit control<QLineEdit>(r.w, "alll")->returnPressed();
         return true;
     }},
    {"ServiceProtocol",
     {"base_kasi.db", "Serv_Tbl", "zabel", "zabel", "Prints", false},
     [](FiscoraRow& r) { return r.openFromMain(kContract, "Serv"); }},
    {"Reprogramming",
     {"sets.db", "dosie", "remont", "remont1", "Update", false},
     [](FiscoraRow& r) { return r.openFromMain(kContract, "Progr", "ProgrRun"); }},
    {"DossierLine",
     {"sets.db", "dosie", "remont", "remont1", "Update", false},
     [](FiscoraRow& r) {
         if (!r.openFromMain(kContract, "Dosie_look"))
             return false;
         click(r.w, "AddNew");
         return true;
     }},
    {"ReportRecordEntry",
     {"term.db", "tdd_spr", "uprav", "mol1", "Update", true},
     [](FiscoraRow& r) {
         if (!r.openFromMain(kContract, "svidMake"))
             return false;
         for (const auto& [box, typed] : reportBoxTexts(1, QStringLiteral("05.03.2004")))
             setText(r.w, box, typed);
         return true;
     }},
    {"TechnicianList",
     {"dann.db", "serv", "serv", "model", "Update", true},
     [](FiscoraRow& r) {
         r.p.sql("dann.db", "DELETE FROM serv");
         r.w = r.p.open("edit_tech");
         if (!r.w)
             return false;
         click(r.w, "AddNew");
         return true;
     }},
};

class UnknownFirstSave : public EngineCaseTest<FirstSave>, protected ThroughProxy
{
};

} // namespace

// A first save that the server stored unheard: the next one finds it and
// saves over it, asking nothing; the table holds one row.
TEST_P(UnknownFirstSave, IsFoundStoredAndSavedOverAtTheNextClick)
{
    const FirstSave& c = testCase();
    FiscoraRow r(c.design, c.open);
    ASSERT_TRUE(r.open());
    r.messages().clear();
    serverLostAfterCommit(proxy_, [&] { r.save(QStringLiteral("Ново")); });
    ASSERT_FALSE(r.messages().shown().isEmpty());
    EXPECT_TRUE(r.messages().shown().last().contains(kCannotTell)) << joined(r.messages().shown()).toStdString();
    EXPECT_EQ(r.stored(), QStringLiteral("Ново"));

    r.messages().clear();
    r.save(QStringLiteral("Ново 2"));
    EXPECT_FALSE(toldOfServerOrChange(r.messages().shown())) << joined(r.messages().shown()).toStdString();
    EXPECT_EQ(r.stored(), QStringLiteral("Ново 2"));
}

INSTANTIATE_TEST_SUITE_P(Windows, UnknownFirstSave,
                         ::testing::Combine(::testing::ValuesIn(kFirstSaves), ::testing::Values(Engine::Server)),
                         [](const ::testing::TestParamInfo<std::tuple<FirstSave, Engine>>& info) {
                             return std::string(std::get<0>(info.param).name);
                         });

namespace
{

class UnknownSaveOver : public EngineCaseTest<SavingCase>, protected ThroughProxy
{
};

} // namespace

// A save over the record shown that the server stored unheard: the next
// save is not asked about as another workstation's change (it was the
// window's own), and stores.
TEST_P(UnknownSaveOver, IsNotAskedAboutAsAnotherWorkstationsChange)
{
    const std::unique_ptr<SavingWindow> w = testCase().make();
    ASSERT_TRUE(w->open());
    w->messages().clear();
    serverLostAfterCommit(proxy_, [&] { w->save(QStringLiteral("Ново")); });
    ASSERT_FALSE(w->messages().shown().isEmpty());
    EXPECT_TRUE(w->messages().shown().last().contains(kCannotTell)) << joined(w->messages().shown()).toStdString();
    EXPECT_EQ(w->stored(), QStringLiteral("Ново"));

    w->messages().clear();
    w->save(QStringLiteral("Ново 2"));
    EXPECT_FALSE(toldOfServerOrChange(w->messages().shown())) << joined(w->messages().shown()).toStdString();
    EXPECT_EQ(w->stored(), QStringLiteral("Ново 2"));
}

INSTANTIATE_TEST_SUITE_P(Windows, UnknownSaveOver,
                         ::testing::Combine(::testing::ValuesIn(savingWindows()), ::testing::Values(Engine::Server)),
                         [](const ::testing::TestParamInfo<std::tuple<SavingCase, Engine>>& info) {
                             return std::string(std::get<0>(info.param).name);
                         });
