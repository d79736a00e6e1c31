// The statements a click of the main window sends to the server: a later
// change that adds round trips to a click fails here.
#include "support/faults.h"
#include "support/harness.h"

#include "platform/db/pgconnection.h"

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

TEST_P(ContractRoundTrips, NextAndSaveClicksSendAHandfulOfStatements)
{
    TestProgram p;
    for (int n : {1, 2, 3, 4}) {
        addContract(p, QStringLiteral("Number_EKA = 'К%1', Dan_Number = '200'").arg(n), n);
        p.sql("sets.db", QStringLiteral("INSERT INTO dosie (dognmbr) VALUES ('%1')").arg(n));
    }
    QWidget* w = p.open("Servise");
    click(w, "First");
    // The first reads of the searched fields, and the first preparing of each
    // statement on its session, are behind.
    setText(w, "phone", "0888 0");
    click(w, "Update");
    click(w, "Next");

    ServerFaults faults;
    quint64 before = PgConnection::roundTrips();
    click(w, "Next");
    const quint64 next = PgConnection::roundTrips() - before;
    ASSERT_EQ(text(w, "Number"), "3");
    // The counters still count what the files would.
    EXPECT_EQ(text(w, "Label22"), QStringLiteral("Брой ремонти за Договора : 1"));
    EXPECT_EQ(text(w, "Label23"), QStringLiteral("Брой Договори на ФУ : 1"));
    EXPECT_EQ(text(w, "Label25"), QStringLiteral("Брой ФУ на тази фирма : 4"));
    const QString nextStatements = listed(faults);

    setText(w, "phone", "0888 1");
    faults.countAll();
    before = PgConnection::roundTrips();
    click(w, "Update");
    const quint64 save = PgConnection::roundTrips() - before;
    const QString saveStatements = listed(faults);
    EXPECT_TRUE(p.messages().shown().isEmpty());
    EXPECT_EQ(p.sql("base_kasi.db", "SELECT Phone FROM Kasi_all WHERE Number = 3").value(0).value(0), "0888 1");

    EXPECT_LE(next, 7u) << nextStatements.toStdString();
    EXPECT_LE(save, 16u) << saveStatements.toStdString();
}

} // namespace
