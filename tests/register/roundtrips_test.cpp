// The statements a click of the main window sends to the server: a later
// change that adds round trips to a click fails here.
#include "support/faults.h"
#include "support/harness.h"

#include "platform/db/postgres/pgconnection.h"
#include "platform/db/serversettings.h"
#include "platform/ui/windowregistry.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace
{

class ContractRoundTrips : public EngineTest
{
};
FZ_ON_SERVER(ContractRoundTrips);

// Every statement of `faults` since it began counting, schema by schema, for
// a failure's message.
QString listed(const ServerFaults& faults)
{
    QString out;
    for (const QString& schema : faults.schemas())
        for (const QString& s : faults.statements(schema))
            out += schema + QStringLiteral(": ") + s + QLatin1Char('\n');
    return out;
}

// The round trips of the click on `name` in `window`, in a turn of the event
// loop of its own as a user's click comes, with its statements for a
// failure's message.
std::pair<quint64, std::string> counted(ServerFaults& faults, QWidget* window, const char* name)
{
    faults.countAll();
    QCoreApplication::processEvents();
    const quint64 before = PgSession::programRoundTrips();
    click(window, name);
    return std::make_pair(PgSession::programRoundTrips() - before, listed(faults).toStdString());
}

// The main window over `contracts` contracts, each with a dossier line, on
// the second one after a save: the first reads of the searched fields, and
// the first preparing of each statement on its session, are behind.
QWidget* warmedUp(TestProgram& p, int contracts)
{
    for (int n = 1; n <= contracts; ++n) {
        addContract(p, QStringLiteral("Number_EKA = 'К%1', Dan_Number = '200'").arg(n), n);
        p.sql("sets.db", QStringLiteral("INSERT INTO dosie (dognmbr) VALUES ('%1')").arg(n));
    }
    QWidget* w = p.open("Servise");
    click(w, "First");
    setText(w, "phone", "0888 0");
    click(w, "Update");
    click(w, "Next");
    return w;
}

TEST_P(ContractRoundTrips, NextAndSaveClicksSendAHandfulOfStatements)
{
    TestProgram p;
    QWidget* w = warmedUp(p, 4);

    ServerFaults faults;
    const auto [next, nextStatements] = counted(faults, w, "Next");
    ASSERT_EQ(text(w, "Number"), "3");
    // The counters still count what the files would.
    EXPECT_EQ(text(w, "Label22"), QStringLiteral("Брой ремонти за Договора : 1"));
    EXPECT_EQ(text(w, "Label23"), QStringLiteral("Брой Договори на ФУ : 1"));
    EXPECT_EQ(text(w, "Label25"), QStringLiteral("Брой ФУ на тази фирма : 4"));

    setText(w, "phone", "0888 1");
    const auto [save, saveStatements] = counted(faults, w, "Update");
    EXPECT_TRUE(p.messages().shown().isEmpty());
    EXPECT_EQ(p.sql("base_kasi.db", "SELECT Phone FROM Kasi_all WHERE Number = 3").value(0).value(0),
              "0888 1");

    setText(w, "Search_dg", "1");
    const auto [jump, jumpStatements] = counted(faults, w, "Search_dog");
    EXPECT_EQ(text(w, "Number"), "1");
    // The searched fields are read once, at the first find.
    setText(w, "Find", QStringLiteral("К4"));
    click(w, "FindNext");
    click(w, "First");
    const auto [find, findStatements] = counted(faults, w, "FindNext");
    EXPECT_EQ(text(w, "Number"), "4");

    // The change logs of every data file in one look, and the row shown. A
    // save of a contract still as shown: BEGIN with the lock, the row
    // compared under its lock and the change logs in one round trip, the
    // write that answers the stored row (which the counters take as it is),
    // COMMIT; its own rows are not read again at the next click.
    EXPECT_LE(next, 2u) << nextStatements;
    EXPECT_LE(save, 3u) << saveStatements;
    EXPECT_LE(jump, 2u) << jumpStatements;
    EXPECT_LE(find, 2u) << findStatements;
}

// The Add button: BEGIN with the lock and the change logs' look, the insert
// that answers the stored row, COMMIT; the new contract's place among the
// held keys and its counters come from the rows held under the lock. The VAT
// invoice's first print of an opening likewise, its later print as a save.
TEST_P(ContractRoundTrips, AddAndTheVatInvoicesPrintSendAHandfulOfStatements)
{
    TestProgram p;
    QWidget* w = warmedUp(p, 4);
    ServerFaults faults;
    click(w, "AddNew"); // the insert's statement is prepared
    const auto [add, addStatements] = counted(faults, w, "AddNew");
    EXPECT_EQ(text(w, "Number"), "6");
    EXPECT_EQ(text(w, "Label23"), QStringLiteral("Брой Договори на ФУ : 0"));
    EXPECT_EQ(p.sql("base_kasi.db", "SELECT count(*) FROM Kasi_all").value(0).value(0).toInt(), 6);
    EXPECT_TRUE(p.messages().shown().isEmpty()) << p.messages().shown().join(" | ").toStdString();
    EXPECT_LE(add, 3u) << addStatements;

    // An invoice printed once in an opening before: its statements are prepared.
    const auto issue = [&] {
        click(w, "Factura");
        QCoreApplication::processEvents();
        QWidget* invoice = p.state().windows().find("factdds_make");
        EXPECT_NE(invoice, nullptr);
        setText(invoice, "ime1(0)", QStringLiteral("Абонаментно обслужване"));
        setText(invoice, "edpr1(0)", "60");
        return invoice;
    };
    QWidget* invoice = issue();
    click(invoice, "print");
    click(invoice, "Exits");
    QCoreApplication::processEvents();
    invoice = issue();
    const auto [print, printStatements] = counted(faults, invoice, "print");
    setText(invoice, "edpr1(0)", "70");
    const auto [again, againStatements] = counted(faults, invoice, "print");
    EXPECT_EQ(p.sql("maint.db", "SELECT count(*) FROM facturi").value(0).value(0).toInt(), 2);
    EXPECT_EQ(p.printer().pages().size(), 3);
    EXPECT_TRUE(p.messages().shown().isEmpty()) << p.messages().shown().join(" | ").toStdString();
    EXPECT_LE(print, 3u) << printStatements;
    EXPECT_LE(again, 3u) << againStatements;
}

// A save over the dossier line shown goes as the contract's own save: the
// line compared under its lock in BEGIN's round trip, and what the window
// shows after read in the transaction. A save over a contract another
// workstation changed since it was shown finds the change in that first
// round trip, undoes it and asks with nothing held, then compares the
// contract once more under its lock as it writes.
TEST_P(ContractRoundTrips, SavesOverAChangedContractAndOverADossierLineSendAHandfulOfStatements)
{
    TestProgram p;
    QWidget* w = warmedUp(p, 3);
    ASSERT_EQ(text(w, "Number"), "2");
    p.sql("sets.db", "INSERT INTO dosie (dognmbr, remont) VALUES ('2', 'Втори'), ('2', 'Трети')");
    QWidget* dossier = p.open("Dosie_look");
    ASSERT_NE(dossier, nullptr);
    setText(dossier, "remont1", QStringLiteral("Ремонт 1")); // the save's statements are prepared
    click(dossier, "Update");

    ServerFaults faults;
    setText(dossier, "remont1", QStringLiteral("Ремонт 2"));
    const auto [line, lineStatements] = counted(faults, dossier, "Update");
    EXPECT_EQ(p.sql("sets.db", "SELECT remont FROM dosie WHERE dognmbr = '2' ORDER BY nmbr DESC").value(0).value(0),
              "Ремонт 2");

    ServerSettings settings;
    QString error;
    ASSERT_TRUE(settings.read(p.folder(), &error)) << error.toStdString();
    auto base = PgConnection::openOwn(settings, QStringLiteral("base_kasi"), &error);
    ASSERT_TRUE(base) << error.toStdString();
    ASSERT_TRUE(base->execHere(QStringLiteral("UPDATE kasi_all SET mol = 'Другаде' WHERE number = 2"), {}));
    setText(w, "phone", "0888 3");
    p.messages().answer(true);
    const auto [changed, changedStatements] = counted(faults, w, "Update");
    EXPECT_EQ(p.messages().shown(), QStringList{QStringLiteral("Записът е променен от друго работно място, след "
                                                               "като е показан тук. Да се запише ли върху "
                                                               "промените му?")});
    EXPECT_EQ(p.sql("base_kasi.db", "SELECT Phone FROM Kasi_all WHERE Number = 2").value(0).value(0), "0888 3");

    // BEGIN with the line under its lock and the change logs, the write that
    // answers the line as stored, the window's two other lines, COMMIT.
    EXPECT_LE(line, 5u) << lineStatements;
    // That BEGIN and its ROLLBACK; the question's lock wait set back; the
    // save's BEGIN, its write, the counters it draws, COMMIT.
    EXPECT_LE(changed, 7u) << changedStatements;
}

// Another workstation made the held phones of many contracts longer than any
// held before, a large share of them and then most: the next Next reads
// those rows, or the counters' fields whole, in one round trip after the
// look; the search that follows finds the new texts.
TEST_P(ContractRoundTrips, NextAfterAnotherWorkstationMadeManyHeldTextsLongerSendsAHandfulOfStatements)
{
    TestProgram p;
    p.sql("base_kasi.db", "INSERT INTO Kasi_all (Number_EKA, Dan_Number, Phone) "
                          "SELECT 'К' || i, '200', '0888 ' || i FROM generate_series(1, 5000) i");
    QWidget* w = p.open("Servise");
    ServerFaults faults;
    // The first contract after 100 whose phone ends in "7 " and the letters.
    const struct {
        int changed;
        const char* letters;
        const char* found;
    } cases[] = {{1100, "шшшшшшшшшшшшшшшш", "107"}, {4000, "щщщщщщщщщщщщщщщщщщщщщщщщщщщщщщщщ", "1107"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.changed);
        setText(w, "Search_dg", "100");
        click(w, "Search_dog");
        setText(w, "Find", QStringLiteral("0888 4999"));
        click(w, "FindNext"); // the phones are held
        ASSERT_EQ(text(w, "Number"), "4999");
        setText(w, "Search_dg", "100");
        click(w, "Search_dog");
        p.sql("base_kasi.db", QStringLiteral("UPDATE Kasi_all SET Phone = Phone || ' %1' WHERE Number <= %2")
                                  .arg(QString::fromUtf8(c.letters))
                                  .arg(c.changed));
        const auto [next, nextStatements] = counted(faults, w, "Next");
        EXPECT_LE(next, 3u) << nextStatements;
        EXPECT_EQ(text(w, "Number"), "101");
        EXPECT_EQ(text(w, "Label23"), QStringLiteral("Брой Договори на ФУ : 1"));
        EXPECT_EQ(text(w, "Label25"), QStringLiteral("Брой ФУ на тази фирма : 5000"));
        setText(w, "Find", QStringLiteral("7 ") + QString::fromUtf8(c.letters));
        const auto [find, findStatements] = counted(faults, w, "FindNext");
        EXPECT_LE(find, 3u) << findStatements;
        EXPECT_EQ(text(w, "Number"), c.found);
        EXPECT_TRUE(p.messages().shown().isEmpty()) << p.messages().shown().join(" | ").toStdString();
    }
}

// Another workstation's changes made just before a save show in the
// counters the save draws: the change logs are looked at inside the save's
// transaction, in the round trip of its BEGIN, and the save's own write
// needs no look of its own after it.
TEST_P(ContractRoundTrips, TheCountersASaveDrawsHoldAnotherWorkstationsChangesMadeJustBefore)
{
    TestProgram p;
    QWidget* w = warmedUp(p, 3);
    ASSERT_EQ(text(w, "Number"), "2");
    EXPECT_EQ(text(w, "Label22"), QStringLiteral("Брой ремонти за Договора : 1"));
    EXPECT_EQ(text(w, "Label23"), QStringLiteral("Брой Договори на ФУ : 1"));

    ServerSettings settings;
    QString error;
    ASSERT_TRUE(settings.read(p.folder(), &error)) << error.toStdString();
    auto sets = PgConnection::openOwn(settings, QStringLiteral("sets"), &error);
    auto base = PgConnection::openOwn(settings, QStringLiteral("base_kasi"), &error);
    ASSERT_TRUE(sets && base) << error.toStdString();
    ASSERT_TRUE(sets->execHere(QStringLiteral("INSERT INTO dosie (dognmbr) VALUES ('2')"), {}));
    ASSERT_TRUE(base->execHere(QStringLiteral("INSERT INTO kasi_all (number_eka) VALUES ('К2')"), {}));

    QCoreApplication::processEvents();
    setText(w, "phone", "0888 2");
    click(w, "Update");
    EXPECT_TRUE(p.messages().shown().isEmpty()) << p.messages().shown().join(" | ").toStdString();
    EXPECT_EQ(text(w, "phone"), "0888 2");
    EXPECT_EQ(text(w, "Label22"), QStringLiteral("Брой ремонти за Договора : 2"));
    EXPECT_EQ(text(w, "Label23"), QStringLiteral("Брой Договори на ФУ : 2"));
}

} // namespace
