// Several workstations add contracts and issue invoices at the same time:
// every number is given once and with no gap, and every save is stored, on
// one server and on one folder of files. On the server, a write of one
// workstation to a data file waits for another's, as on a file.
#include "workstations.h"

#include "invoices/vat/invoicenumber.h"
#include "support/faults.h"

#include <QHash>
#include <QSet>

#include <iostream>

namespace
{

constexpr int kWorkstations = 3;

QString tag(int workstation, int round)
{
    return QStringLiteral("Работно място %1, кръг %2").arg(workstation).arg(round);
}

// Invoice numbers of a table by the contract each was issued for.
QHash<QString, qint64> invoicesByContract(TestProgram& p, const QString& file, QList<qint64>* numbers)
{
    QHash<QString, qint64> out;
    for (const auto& row : p.sql(file, QStringLiteral("SELECT fnmb, dnumb FROM facturi ORDER BY fnmb"))) {
        numbers->append(row[0].toLongLong());
        EXPECT_FALSE(out.contains(row[1].toString())) << "two invoices of contract " << row[1].toString().toStdString();
        out.insert(row[1].toString(), row[0].toLongLong());
    }
    return out;
}

QList<qint64> oneTo(qint64 last, qint64 first = 1)
{
    QList<qint64> out;
    for (qint64 n = first; n <= last; ++n)
        out.append(n);
    return out;
}

} // namespace

class WorkstationsAtOnce : public EngineTest
{
};
FZ_ON_BOTH_ENGINES(WorkstationsAtOnce);

// Three workstations each work through the same rounds at full speed, each
// round a contract added and saved, then for it a VAT and a plain invoice
// issued and printed, and a service protocol printed with its dossier line. The rounds are a fixed number, about a minute of work
// on an ordinary computer; the time they took is only reported.
TEST_P(WorkstationsAtOnce, AddingContractsAndIssuingInvoicesGivesEveryNumberOnceWithoutAGapAndStoresEverySave)
{
    // (A server's round trips make a round longer than on files.)
    const int rounds = description(engine()).inFiles ? 600 : 450;
    TestProgram p;
    addContract(p, QStringLiteral("Ime_Firma = 'Първи'"));
    auto workstations = startWorkstations(p, kWorkstations, kLongWait);
    ASSERT_EQ(int(workstations.size()), kWorkstations);
    for (auto& w : workstations)
        ASSERT_TRUE(w->ready());

    QElapsedTimer took;
    took.start();
    // Every round is asked of every workstation at once; each works through
    // its own in order while the others work through theirs.
    for (int r = 0; r < rounds; ++r)
        for (int w = 0; w < kWorkstations; ++w)
            workstations[w]->send({QStringLiteral("round"), tag(w + 1, r + 1)});
    struct Done {
        QString tag, contract, vat, plain, protocol;
    };
    std::vector<Done> done;
    for (int w = 0; w < kWorkstations; ++w) {
        for (int r = 0; r < rounds; ++r) {
            const QStringList a = workstations[w]->answer();
            ASSERT_EQ(a.size(), 4) << "workstation " << w + 1 << ", round " << r + 1;
            done.push_back({tag(w + 1, r + 1), a[0], a[1], a[2], a[3]});
        }
    }
    const qint64 seconds = took.elapsed() / 1000;
    for (auto& w : workstations)
        EXPECT_EQ(w->messages(), QStringList());

    // Contracts: 1 and then one for each round, each stored as its
    // workstation showed it.
    const int total = kWorkstations * rounds;
    QList<qint64> contractNumbers;
    QHash<QString, QString> firmOf;
    for (const auto& row : p.sql(QStringLiteral("base_kasi.db"),
                                 QStringLiteral("SELECT Number, Ime_Firma FROM Kasi_all ORDER BY Number"))) {
        contractNumbers.append(row[0].toLongLong());
        firmOf.insert(row[0].toString(), row[1].toString());
    }
    EXPECT_EQ(contractNumbers, oneTo(total + 1));

    QList<qint64> vatNumbers, plainNumbers;
    const QHash<QString, qint64> vat = invoicesByContract(p, QStringLiteral("maint.db"), &vatNumbers);
    const QHash<QString, qint64> plain = invoicesByContract(p, QStringLiteral("base_kasi.db"), &plainNumbers);
    EXPECT_EQ(vatNumbers, oneTo(total));
    EXPECT_EQ(plainNumbers, oneTo(total));

    // Service protocols and their dossier lines, each line of its protocol
    // and contract.
    QList<qint64> protocolNumbers, lineNumbers;
    QHash<QString, QString> faultOf;
    for (const auto& row : p.sql(QStringLiteral("base_kasi.db"), QStringLiteral("SELECT nbr, Problem FROM Serv_Tbl ORDER BY nbr"))) {
        protocolNumbers.append(row[0].toLongLong());
        faultOf.insert(row[0].toString(), row[1].toString());
    }
    QHash<QString, QStringList> lineOf;
    for (const auto& row :
         p.sql(QStringLiteral("sets.db"), QStringLiteral("SELECT nmbr, servnmbr, dognmbr, remont FROM dosie ORDER BY nmbr"))) {
        lineNumbers.append(row[0].toLongLong());
        lineOf.insert(row[1].toString(), {row[2].toString(), row[3].toString()});
    }
    EXPECT_EQ(protocolNumbers, oneTo(total));
    EXPECT_EQ(lineNumbers, oneTo(total));

    // Each round's contract holds its own firm, and the invoices printed in
    // that round are the ones stored for that contract, under the number printed.
    int turns = 0;
    QString lastWorkstation;
    std::vector<const Done*> byNumber(std::size_t(total + 2), nullptr);
    for (const Done& d : done) {
        EXPECT_EQ(firmOf.value(d.contract), d.tag) << "contract " << d.contract.toStdString();
        ASSERT_TRUE(vat.contains(d.contract)) << d.tag.toStdString();
        ASSERT_TRUE(plain.contains(d.contract)) << d.tag.toStdString();
        EXPECT_EQ(d.vat, InvoiceNumberText(vat.value(d.contract))) << d.tag.toStdString();
        EXPECT_EQ(d.plain, QString::number(plain.value(d.contract))) << d.tag.toStdString();
        EXPECT_EQ(faultOf.value(d.protocol), d.tag);
        EXPECT_EQ(lineOf.value(d.protocol), (QStringList{d.contract, d.tag}));
        const qint64 n = d.contract.toLongLong();
        if (n >= 2 && n <= total + 1)
            byNumber[std::size_t(n)] = &d;
    }
    // How often the next contract went to another workstation: the adds
    // really were at the same time.
    for (int n = 2; n <= total + 1; ++n) {
        if (!byNumber[std::size_t(n)])
            continue;
        const QString w = byNumber[std::size_t(n)]->tag.section(QLatin1Char(','), 0, 0);
        turns += !lastWorkstation.isEmpty() && w != lastWorkstation;
        lastWorkstation = w;
    }
    std::cout << "[ figure   ] " << kWorkstations << " workstations, " << rounds << " rounds each, in " << seconds
              << " s: contracts 2.." << contractNumbers.value(contractNumbers.size() - 1) << " ("
              << contractNumbers.size() - 1 << " added), VAT invoices " << vatNumbers.value(0) << ".."
              << vatNumbers.value(vatNumbers.size() - 1) << ", plain invoices " << plainNumbers.value(0) << ".."
              << plainNumbers.value(plainNumbers.size() - 1) << ", service protocols " << protocolNumbers.value(0)
              << ".." << protocolNumbers.value(protocolNumbers.size() - 1) << ", dossier lines " << lineNumbers.value(0)
              << ".." << lineNumbers.value(lineNumbers.size() - 1) << "; the next contract went to another workstation "
              << turns << " times" << std::endl;
}

class WorkstationsWrites : public EngineTest
{
};
FZ_ON_SERVER(WorkstationsWrites);

// A click's write on the server takes its data file from every other
// workstation until it ends, as a write takes a file; another data file
// stays free, and the file is free again when the write ends either way.
TEST_P(WorkstationsWrites, AWriteTakesItsDataFileFromOtherWorkstationsUntilItEnds)
{
    TestProgram p;
    addContract(p, QString());
    Database db;
    ASSERT_TRUE(db.open(p.folder(), QStringLiteral("base_kasi.db")));
    auto contracts = db.openTable(QStringLiteral("Kasi_all"));
    ASSERT_TRUE(contracts);
    auto other = adminSession(p, QStringLiteral("base_kasi.db"));
    auto otherSets = adminSession(p, QStringLiteral("sets.db"));
    ASSERT_TRUE(other && otherSets);
    BusyWait shortened(100);

    const QString busy =
        QStringLiteral("Данните base_kasi на сървъра %1 са заети от друга програма. Записът не е съхранен.")
            .arg(testServerName());
    for (const bool commit : {true, false}) {
        auto t = std::make_unique<Transaction>(*contracts);
        ASSERT_TRUE(t->begun()) << t->errorText().toStdString();
        QString error;
        EXPECT_FALSE(beginOnServer(*other, &error)) << commit;
        EXPECT_EQ(error, busy);
        EXPECT_FALSE(other->inTransaction());
        // Nothing of the refused write is left open on its session.
        EXPECT_EQ(answerOf(*other, QStringLiteral("SELECT count(*) FROM kasi_all")), 1);
        // A tool finds the same lock by SQL alone.
        EXPECT_EQ(answerOf(*otherSets, QStringLiteral("SELECT pg_try_advisory_xact_lock(2, ('x' || "
                                                      "left(md5('base_kasi'), 8))::bit(32)::int)::int")),
                  0);
        EXPECT_TRUE(beginOnServer(*otherSets, &error)) << error.toStdString();
        EXPECT_TRUE(commitOnServer(*otherSets, &error)) << error.toStdString();
        if (commit)
            EXPECT_TRUE(t->commit());
        else
            t->rollback();
        EXPECT_TRUE(beginOnServer(*other, &error)) << error.toStdString();
        EXPECT_TRUE(commitOnServer(*other, &error)) << error.toStdString();
    }
}
