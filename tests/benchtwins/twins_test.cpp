// Every raw twin of the benchmarks against the program's own result on a
// small generated data set: a twin that disagrees would make its ratio mean
// nothing. The twins are the very code the benchmarks time.
#include "benchdata.h"
#include "benchservices.h"
#include "contracttwins.h"
#include "largestdataset.h"
#include "reporttwins.h"
#include "showndifference.h"
#include "twindifference.h"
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

#include <algorithm>
#include <memory>
#include <string>

namespace
{

constexpr int kContracts = 600;
// Some validity ends lie before this day and some after it.
const QDate kToday(2005, 6, 15);
constexpr int kTodayNumber = dayNumber(2005, 6, 15);

// The periods the lists and the report file are made for, and the contracts
// and records planted on each bound and one day outside it.
const QString kListFrom = QStringLiteral("01.01.2004"), kListTo = QStringLiteral("31.12.2006");
const QString kFiscalisedFrom = QStringLiteral("01.01.2003"), kFiscalisedTo = QStringLiteral("31.12.2005");
const QString kFileFrom = QStringLiteral("01.01.2004"), kFileTo = QStringLiteral("31.12.2005");
struct Bound {
    int row;         // the contract's number, or the record's tdd_id
    const char* day; // its validity end, fiscalisation day or log date
    bool inside;
};
constexpr Bound kListBounds[] = {
    {50, "31.12.2003", false}, {51, "01.01.2004", true}, {52, "31.12.2006", true}, {53, "01.01.2007", false}};
constexpr Bound kFiscalisedBounds[] = {
    {60, "31.12.2002", false}, {61, "01.01.2003", true}, {62, "31.12.2005", true}, {63, "01.01.2006", false}};
constexpr Bound kFileBounds[] = {
    {1, "31.12.2003", false}, {2, "01.01.2004", true}, {3, "31.12.2005", true}, {4, "01.01.2006", false}};

// A record's mark in FISKAL.SER: its site phone, 15 characters.
QByteArray fileMark(const Bound& b)
{
    return QByteArray("BOUND-") + QByteArray::number(b.row) + QByteArray(8, ' ');
}

// The generated set with the cases the counters and the pick lists must
// get right: contracts that share a device (one padded with blanks, one in
// other letter case, which the search finds but the count leaves out), a
// client with a padded tax number and one whose longer tax number contains
// another's, blank values, and unsorted pick lists; and contracts and
// records on each bound of the periods and one day outside them.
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
        for (const Bound& b : kListBounds)
            runSql(f, QStringLiteral("base_kasi.db"),
                   QStringLiteral("UPDATE Kasi_all SET End_Data = '%1' WHERE Number = %2")
                       .arg(b.day)
                       .arg(b.row));
        for (const Bound& b : kFiscalisedBounds)
            runSql(f, QStringLiteral("base_kasi.db"),
                   QStringLiteral("UPDATE Kasi_all SET Data_Fisk = '%1' WHERE Number = %2")
                       .arg(b.day)
                       .arg(b.row));
        for (const Bound& b : kFileBounds)
            runSql(f, QStringLiteral("term.db"),
                   QStringLiteral("UPDATE tdd_spr SET data_log = '%1', tel_o = '%2' WHERE tdd_id = %3")
                       .arg(b.day, QString::fromLatin1(fileMark(b)))
                       .arg(b.row));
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

// The texts the search and the count are compared on, besides the checked
// texts of the benchmarks: stored texts in another letter case (Latin-1),
// pattern characters taken literally, and texts no contract holds.
const QString searchedTexts[] = {QStringLiteral("дт777"),     QStringLiteral("59"),
                                 QStringLiteral("088"),       QStringLiteral("äRGER"),
                                 QStringLiteral("50%"),       QStringLiteral("5_%"),
                                 QStringLiteral("ул. шипка"), QStringLiteral("няма такъв")};

TEST_F(Twins, SearchAndCountAgreeWithTheProgram)
{
    Database db;
    ASSERT_TRUE(db.open(folder(), QStringLiteral("base_kasi.db")));
    const std::unique_ptr<Recordset> set = db.openTable(QStringLiteral("Kasi_all"));
    ASSERT_TRUE(set);
    RawContracts raw(folder());
    QStringList texts = checkedTexts();
    texts.append(QStringList(std::begin(searchedTexts), std::end(searchedTexts)));
    for (const QString& text : texts) {
        EXPECT_EQ(searchDifference(*set, raw, text, 0), QString());
        EXPECT_EQ(countDifference(*set, raw, text), QString());
    }
    // The table holds matches in other letter case, so a twin that compared
    // case would have failed above.
    EXPECT_GT(raw.count(QStringLiteral("пловдив")), 0);
    EXPECT_EQ(raw.count(QStringLiteral("няма такъв")), 0);
}

TEST_F(Twins, KeyLookupAgreesWithTheProgram)
{
    RawContracts raw(folder());
    for (const qint64 number : {qint64(1), qint64(kContracts / 2), qint64(kContracts), qint64(kContracts + 1),
                                qint64(0), qint64(-3)})
        EXPECT_EQ(keyLookupDifference(*state_->MainRecordset, raw, number), QString());
}

// Every contract shown by the main window's number jump against the raw
// display of it: every field, the state labels and the counters.
TEST_F(Twins, DisplayAgreesWithTheProgramForEveryContract)
{
    RawContracts raw(folder());
    const QStringList names = raw.fieldNames();
    QStringList fields;
    ContractLinks links;
    int withExpired = 0, withShared = 0;
    for (int number = 1; number <= kContracts; ++number) {
        setText(window_, QStringLiteral("Search_dg"), QString::number(number));
        click(window_, QStringLiteral("Search_dog"));
        ASSERT_TRUE(raw.show(number, kTodayNumber, fields, links));
        ASSERT_EQ(shownDifference(QStringLiteral("contract %1").arg(number),
                                  shownByTwin(names, fields, links, kTodayNumber),
                                  shownByWindow(*window_, *state_)),
                  QString());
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
    EXPECT_EQ(startUpDifference(folder(), *window_, *state_), QString());
    StartUpValues raw;
    ASSERT_TRUE(rawStartUp(folder(), kTodayNumber, raw));
    EXPECT_EQ(raw.directorates.size(), 3);
    EXPECT_EQ(raw.contract.value(0), QString::number(kContracts));
    // The last contract shares its client and has dossier lines.
    EXPECT_GT(raw.links.clients, 1);
    EXPECT_GT(raw.links.repairs, 1);
}

// Whether the rows hold the row of each bound (its number first), as it
// lies inside the period or outside.
void expectBounds(const std::vector<std::string>& rows, const Bound (&bounds)[4])
{
    for (const Bound& b : bounds) {
        const std::string number = std::to_string(b.row) + "|";
        const bool listed = std::any_of(rows.begin(), rows.end(),
                                        [&](const std::string& r) { return r.rfind(number, 0) == 0; });
        EXPECT_EQ(listed, b.inside) << b.row << " on " << b.day;
    }
}

TEST_F(Twins, ExpiredListLeavesTheProgramsRows)
{
    QWidget* p = panel<QWidget>("maint2");
    ASSERT_NE(p, nullptr);
    setText(p, QStringLiteral("exp1"), kListFrom);
    setText(p, QStringLiteral("exp2"), kListTo);
    click(p, QStringLiteral("Expired"));
    const std::vector<std::string> program = expiredRows(folder());
    ASSERT_LT(program.size(), std::size_t(kContracts));
    expectBounds(program, kListBounds);
    RawExpiredList raw(folder(), dayNumber(2004, 1, 1), dayNumber(2006, 12, 31));
    ASSERT_TRUE(raw.rebuild());
    EXPECT_EQ(rowsDifference("Expired", expiredRows(folder()), program), QString());
}

TEST_F(Twins, FiskBuildLeavesTheProgramsRows)
{
    auto* p = panel<maint>("maint");
    ASSERT_NE(p, nullptr);
    p->spr1->setText(kFiscalisedFrom);
    p->spr2->setText(kFiscalisedTo);
    click(p, QStringLiteral("FiskBuild"));
    const int listed = state_->FiscalisedCount;
    ASSERT_LT(listed, kContracts);
    const std::vector<std::string> program = spravkaRows(folder());
    expectBounds(program, kFiscalisedBounds);
    RawFiskBuild raw(folder(), dayNumber(2003, 1, 1), dayNumber(2005, 12, 31));
    EXPECT_EQ(raw.run(), listed);
    EXPECT_EQ(rowsDifference("Spravka", spravkaRows(folder()), program), QString());
}

// FISKAL.SER from both stores of the records, byte for byte.
TEST_F(Twins, ReportFileIsTheProgramsByteForByte)
{
    for (const auto& [file, store] : {std::pair{"term.db", TddRecordStore::Fields},
                                      std::pair{"free.db", TddRecordStore::Lines}}) {
        SCOPED_TRACE(file);
        int records = 0;
        qsizetype size = 0;
        QString error;
        ASSERT_TRUE(writeAllRecords(folder(), file, store, kFileFrom, kFileTo, records, size, error))
            << error.toStdString();
        const std::optional<QByteArray> read = reportFileBytes(folder());
        ASSERT_TRUE(read) << "cannot read " << tddFilePath(folder()).toStdString();
        const QByteArray& program = *read;
        for (const Bound& b : kFileBounds)
            EXPECT_EQ(program.contains(fileMark(b)), b.inside)
                << "record " << b.row << " logged on " << b.day;
        RawFile db(folder(), file);
        std::string rawError;
        const std::string bytes = RawReportFile(store, kFileFrom, kFileTo).bytes(db, rawError);
        EXPECT_EQ(rawError, "");
        EXPECT_EQ(bytesDifference(QByteArray::fromStdString(bytes), program), QString());
    }
}

} // namespace
