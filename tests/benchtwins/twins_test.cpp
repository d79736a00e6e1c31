// Every raw twin of the benchmarks against the program's own result on a
// small generated data set: a twin that disagrees would make its ratio mean
// nothing. The twins are the very code the benchmarks time.
#include "benchdata.h"
#include "benchservices.h"
#include "contracttwins.h"
#include "largestdataset.h"
#include "reporttwins.h"
#include "support/testbase.h"

#include "apps/fiscora/registration/registration.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/ui/clock.h"
#include "platform/ui/windowregistry.h"
#include "register/fiscorastate.h"
#include "register/servise.h"
#include "reports/maint.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace
{

constexpr int kContracts = 600;
// Some validity ends lie before this day and some after it.
const QDate kToday(2005, 6, 15);
constexpr int kTodayNumber = dayNumber(2005, 6, 15);

// The generated set with the cases the counters and the pick lists must
// get right: contracts that share a device (one padded with blanks, one in
// other letter case, which the search finds but the count leaves out), a
// client with a padded tax number and one whose longer tax number contains
// another's, blank values, and unsorted pick lists.
class Twins : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        ASSERT_TRUE(dir_->isValid());
        ASSERT_TRUE(generateDataSet(dir_->path(), kContracts));
        const QString f = dir_->path();
        for (const char* sql :
             {"UPDATE Kasi_all SET Number_EKA = 'ДТ777001' WHERE Number IN (10, 11, 598)",
              "UPDATE Kasi_all SET Number_EKA = '  ДТ777001 ' WHERE Number = 12",
              "UPDATE Kasi_all SET Number_EKA = 'дт777001' WHERE Number = 13",
              "UPDATE Kasi_all SET Dan_Number = '1234567890', End_Data = '01.01.2009' WHERE Number IN (20, 600)",
              "UPDATE Kasi_all SET Dan_Number = ' 1234567890  ', End_Data = '31.12.2030' WHERE Number = 21",
              "UPDATE Kasi_all SET Dan_Number = '91234567890', End_Data = '14.06.2005' WHERE Number = 22",
              "UPDATE Kasi_all SET Dan_Number = '21234567890', End_Data = '15.06.2005' WHERE Number = 23",
              "UPDATE Kasi_all SET Number_EKA = NULL, Dan_Number = ' ', End_Data = NULL WHERE Number = 30",
              "UPDATE Kasi_all SET End_Data = ' ' WHERE Number = 31",
              "UPDATE Kasi_all SET Ime_Firma = 'Ärger 50% ООД' WHERE Number = 40"})
            runSql(f, QStringLiteral("base_kasi.db"), QString::fromUtf8(sql));
        runSql(f, QStringLiteral("sets.db"),
               QStringLiteral("INSERT INTO dosie (dognmbr) VALUES ('600'), (' 600 '), ('1600'), ('60'), (NULL)"));
        runSql(f, QStringLiteral("dann.db"),
               QStringLiteral("INSERT INTO models (model) VALUES ('НАП Пловдив'), (' нАП Варна '), ('НАП Бургас')"));
        runSql(f, QStringLiteral("list.db"),
               QStringLiteral("INSERT INTO models (model) VALUES ('ЕК-03'), ('ек-01 '), ('Датекс')"));
        ASSERT_TRUE(copyRecordsToTedora(f));
    }
    static void TearDownTestSuite()
    {
        delete dir_;
        dir_ = nullptr;
    }

protected:
    void SetUp() override
    {
        clock_.setToday(kToday);
        state_ = std::make_unique<FiscoraState>(folder(), messages_, clock_, printer_);
        registerFiscora(*state_);
        window_ = qobject_cast<Servise*>(state_->windows().openOrRaise(QStringLiteral("Servise")));
        ASSERT_NE(window_, nullptr);
    }
    void TearDown() override
    {
        state_->windows().destroyAll();
        EXPECT_EQ(messages_.shown(), QStringList());
    }

    static QString folder() { return dir_->path(); }
    template <class T> T* panel(const char* name)
    {
        return qobject_cast<T*>(state_->windows().openOrRaise(QString::fromLatin1(name)));
    }
    // What the main window shows under its contract.
    ContractLinks shownLinks() const
    {
        return {state_->DeviceContractCount, state_->ContractRepairCount, state_->ClientDeviceCount,
                state_->ClientHasExpiredContract};
    }

    ScriptedMessages messages_;
    Clock clock_;
    NoPrinter printer_;
    std::unique_ptr<FiscoraState> state_;
    Servise* window_ = nullptr;

private:
    static QTemporaryDir* dir_;
};

QTemporaryDir* Twins::dir_ = nullptr;

// The texts the search and the count are compared on: stored texts in
// another letter case (Cyrillic and Latin-1), a number, pattern characters
// taken literally, and texts no contract holds.
const QString searchedTexts[] = {QStringLiteral("пловдив"), QStringLiteral("ЕООД"),    QStringLiteral("ВАРНА"),
                                 QStringLiteral("дт777"),   QStringLiteral("59"),      QStringLiteral("088"),
                                 QStringLiteral("äRGER"),   QStringLiteral("50%"),     QStringLiteral("5_%"),
                                 QStringLiteral("ка-100"),  QStringLiteral("ул. шипка"), QStringLiteral("няма такъв")};

// Every contract the search visits from the first, in order.
QVector<qint64> programFinds(Recordset& set, const QString& text)
{
    QVector<qint64> found;
    EXPECT_TRUE(set.moveFirst());
    while (set.findNext(twelveFields(text)) && !set.noMatch())
        found << set.value(QStringLiteral("Number")).toLongLong();
    return found;
}

QVector<qint64> rawFinds(RawContracts& raw, const QString& text)
{
    QVector<qint64> found;
    for (qint64 row = raw.findNext(text, 1); row != 0; row = raw.findNext(text, row))
        found << row;
    return found;
}

TEST_F(Twins, SearchAndCountAgreeWithTheProgram)
{
    Database db;
    ASSERT_TRUE(db.open(folder(), QStringLiteral("base_kasi.db")));
    const std::unique_ptr<Recordset> set = db.openTable(QStringLiteral("Kasi_all"));
    ASSERT_TRUE(set);
    RawContracts raw(folder());
    for (const QString& text : searchedTexts) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(rawFinds(raw, text), programFinds(*set, text));
        const ReadResult<int> counted = set->count(twelveFields(text));
        ASSERT_FALSE(counted.failed());
        EXPECT_EQ(raw.count(text), counted.value());
    }
    // The table holds matches in other letter case, so a twin that compared
    // case would have failed above.
    EXPECT_GT(raw.count(QStringLiteral("пловдив")), 0);
    EXPECT_EQ(raw.count(QStringLiteral("няма такъв")), 0);
}

TEST_F(Twins, KeyLookupAgreesWithTheProgram)
{
    RawContracts raw(folder());
    Recordset& set = *state_->MainRecordset;
    for (const qint64 number : {qint64(1), qint64(kContracts / 2), qint64(kContracts), qint64(kContracts + 1),
                                qint64(0), qint64(-3)}) {
        ASSERT_TRUE(set.findFirst(field(QStringLiteral("Number")).equals(number)));
        EXPECT_EQ(raw.keyLookup(number), set.noMatch() ? 0 : set.value(QStringLiteral("Number")).toLongLong())
            << number;
    }
}

// Every contract shown by the main window's number jump against the raw
// display of it.
TEST_F(Twins, DisplayAgreesWithTheProgramForEveryContract)
{
    RawContracts raw(folder());
    QStringList fields;
    ContractLinks links;
    int withExpired = 0, withShared = 0;
    for (int number = 1; number <= kContracts; ++number) {
        setText(window_, QStringLiteral("Search_dg"), QString::number(number));
        click(window_, QStringLiteral("Search_dog"));
        ASSERT_TRUE(raw.show(number, kTodayNumber, fields, links));
        ASSERT_EQ(fields.value(0), window_->Number->text());
        EXPECT_EQ(links, shownLinks()) << "contract " << number;
        withExpired += links.expired;
        withShared += links.devices > 1 || links.clients > 1;
    }
    // Both values of the flag and counts above one were compared.
    EXPECT_GT(withExpired, 0);
    EXPECT_LT(withExpired, kContracts);
    EXPECT_GT(withShared, 0);
}

TEST_F(Twins, StartUpShowsWhatFiscoraShows)
{
    StartUpValues raw;
    ASSERT_TRUE(rawStartUp(folder(), kTodayNumber, raw));
    auto items = [](QComboBox* box) {
        QStringList list;
        for (int i = 0; i < box->count(); ++i)
            list << box->itemText(i);
        return list;
    };
    EXPECT_EQ(raw.directorates, items(window_->Dan_sl));
    EXPECT_EQ(raw.models, items(window_->model));
    EXPECT_EQ(raw.directorates.size(), 3);
    EXPECT_EQ(raw.contract.value(0), window_->Number->text());
    EXPECT_EQ(raw.contract.value(0), QString::number(kContracts));
    EXPECT_EQ(raw.links, shownLinks());
    // The last contract shares its client and has dossier lines.
    EXPECT_GT(raw.links.clients, 1);
    EXPECT_GT(raw.links.repairs, 1);
}

TEST_F(Twins, ExpiredListLeavesTheProgramsRows)
{
    QWidget* p = panel<QWidget>("maint2");
    ASSERT_NE(p, nullptr);
    setText(p, QStringLiteral("exp1"), QStringLiteral("01.01.2004"));
    setText(p, QStringLiteral("exp2"), QStringLiteral("31.12.2006"));
    click(p, QStringLiteral("Expired"));
    const std::vector<std::string> program = expiredRows(folder());
    ASSERT_GT(program.size(), 0u);
    ASSERT_LT(program.size(), std::size_t(kContracts));
    RawExpiredList raw(folder(), dayNumber(2004, 1, 1), dayNumber(2006, 12, 31));
    ASSERT_TRUE(raw.rebuild());
    EXPECT_EQ(expiredRows(folder()), program);
}

TEST_F(Twins, FiskBuildLeavesTheProgramsRows)
{
    auto* p = panel<maint>("maint");
    ASSERT_NE(p, nullptr);
    p->spr1->setText(QStringLiteral("01.01.2003"));
    p->spr2->setText(QStringLiteral("31.12.2005"));
    click(p, QStringLiteral("FiskBuild"));
    const int listed = state_->FiscalisedCount;
    ASSERT_GT(listed, 0);
    ASSERT_LT(listed, kContracts);
    const std::uint64_t program = spravkaDigest(folder());
    RawFiskBuild raw(folder(), dayNumber(2003, 1, 1), dayNumber(2005, 12, 31));
    EXPECT_EQ(raw.run(), listed);
    EXPECT_EQ(spravkaDigest(folder()), program);
}

// FISKAL.SER from both stores of the records, byte for byte.
TEST_F(Twins, ReportFileIsTheProgramsByteForByte)
{
    const QString from = QStringLiteral("01.01.2004"), to = QStringLiteral("31.12.2005");
    for (const auto& [file, store] : {std::pair{"term.db", TddRecordStore::Fields},
                                      std::pair{"free.db", TddRecordStore::Lines}}) {
        SCOPED_TRACE(file);
        int records = 0;
        qsizetype size = 0;
        QString error;
        ASSERT_TRUE(writeAllRecords(folder(), file, store, from, to, records, size, error)) << error.toStdString();
        ASSERT_GT(records, 0);
        const QByteArray program = reportFileBytes(folder());
        RawFile db(folder(), file);
        std::string rawError;
        const std::string bytes = RawReportFile(store, from, to).bytes(db, rawError);
        EXPECT_EQ(rawError, "");
        EXPECT_TRUE(program == QByteArray::fromStdString(bytes));
    }
}

} // namespace
