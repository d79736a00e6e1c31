// No message waits on the user while the program holds a data file: another
// copy of Fiscora on the same folder can write while each message of a
// click is on screen. And a click whose write fails leaves every window it
// would have handed its result to as it was.
#include "support/engine.h"
#include "support/faults.h"
#include "support/harness.h"

#include "platform/ui/windowregistry.h"
#include "reports/file/reportfile.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace
{

// At each message the program shows, another copy writes base_kasi.db and
// sets.db; each write it could not make is added to `refused`.
void otherCopyWritesAtEachMessage(TestProgram& p, QStringList& refused)
{
    p.messages().onShow([&p, &refused](const QString& text) {
        for (const auto& [file, statement] : {std::pair{"base_kasi.db", "UPDATE Kasi_all SET tx6 = tx6"},
                                              std::pair{"sets.db", "UPDATE Path SET spr1 = spr1"}})
            if (const QString error = description(p.engine()).outsiderWrites(p.folder(), file, statement);
                !error.isEmpty())
                refused << QStringLiteral("%1 under \"%2\": %3").arg(file, text, error);
    });
}

// Four contracts expiring in 2005, each fiscalised in May 2004.
void addContracts(TestProgram& p)
{
    for (int i = 1; i <= 4; ++i)
        addContract(p, QStringLiteral("End_Data = '0%1.06.2005', Ime_Firma = 'Фирма %1', Data_Fisk = '0%1.05.2004'")
                           .arg(i));
}

// A click on a panel with boxes typed, and the message it must show.
struct HeldCase {
    const char* name;
    const char* panel;
    std::vector<std::pair<const char*, const char*>> typed; // box, text
    const char* button;
    const char* message;
    const char* removed = nullptr; // a data file taken away before the click
};
void PrintTo(const HeldCase& c, std::ostream* os)
{
    *os << c.name;
}

const HeldCase kHeldCases[] = {
    {"FiscalisedListWithABadDate", "maint", {{"spr1", "32.05.2004"}, {"spr2", "31.05.2004"}}, "FiskBuild",
     "Грешна дата."},
    {"ReportRecordsWithABadDate", "maint", {{"spr1", "32.03.2024"}}, "Spravka", "Грешна дата."},
    {"TaxPanelListWithABadDate", "maint", {{"exp1", "32.01.2005"}, {"exp2", "31.12.2005"}}, "Expired",
     "Грешна дата."},
    {"ReportsPanelListWithABadDate", "maint2", {{"exp1", "01.01.2005"}, {"exp2", "31.13.2005"}}, "Expired",
     "Грешна дата."},
    {"AListWhoseBrowserCannotOpen", "maint2", {{"exp1", "01.01.2005"}, {"exp2", "31.12.2005"}}, "Expired",
     "Файлът list.db липсва или не може да бъде отворен.", "list.db"},
};

class HeldFiles : public EngineCaseTest<HeldCase>
{
};

TEST_P(HeldFiles, AnotherCopyWritesWhileTheMessageIsOnScreen)
{
    const HeldCase& c = testCase();
    TestProgram p;
    QStringList refused;
    otherCopyWritesAtEachMessage(p, refused);
    addContracts(p);
    addReportRecord(p, "17", "Фирма");
    QWidget* panel = p.open(QString::fromLatin1(c.panel));
    ASSERT_NE(panel, nullptr);
    for (const auto& [box, typed] : c.typed)
        setText(panel, QString::fromLatin1(box), QString::fromUtf8(typed));
    if (c.removed) {
        ASSERT_TRUE(QFile::remove(QDir(p.folder()).filePath(QString::fromLatin1(c.removed))));
    }
    click(panel, QString::fromLatin1(c.button));
    settle();
    EXPECT_TRUE(p.messages().shown().contains(QString::fromUtf8(c.message)))
        << p.messages().shown().join(" | ").toStdString();
    EXPECT_EQ(refused, QStringList());
}

FZ_CASE_ON_BOTH_ENGINES(FiscalisedListWithABadDate, HeldFiles, kHeldCases[0]);
FZ_CASE_ON_BOTH_ENGINES(ReportRecordsWithABadDate, HeldFiles, kHeldCases[1]);
FZ_CASE_ON_BOTH_ENGINES(TaxPanelListWithABadDate, HeldFiles, kHeldCases[2]);
FZ_CASE_ON_BOTH_ENGINES(ReportsPanelListWithABadDate, HeldFiles, kHeldCases[3]);
// A removed file is a file's own case.
INSTANTIATE_TEST_SUITE_P(AListWhoseBrowserCannotOpen, HeldFiles,
                         ::testing::Combine(::testing::Values(kHeldCases[4]), ::testing::Values(Engine::Files)),
                         EngineOfCaseName());

class HeldFilesOnFailure : public EngineTest
{
};
FZ_ON_FILES(HeldFilesOnFailure);

// A save, an add or a copy of the main window whose read of what it will
// show fails after its write (the contract's repairs in sets.db) tells it
// once base_kasi.db is let go.
TEST_P(HeldFilesOnFailure, AnotherCopyWritesWhileAFailedSaveIsTold)
{
    FailingCalls calls; // before the program opens its files
    ASSERT_TRUE(calls.registered());
    TestProgram p;
    addContract(p, "Ime_Firma = 'Алфа'");
    QWidget* main = p.open("Servise");
    ASSERT_NE(main, nullptr);
    setText(main, "mol", "Ново");
    QStringList refused;
    otherCopyWritesAtEachMessage(p, refused);
    for (const char* button : {"Update", "AddNew", "Duplicate"}) {
        p.messages().clear();
        calls.watchFirst(QDir(p.folder()).filePath("sets.db"), FailingCalls::Call::Read);
        click(main, button);
        settle();
        EXPECT_EQ(calls.failed(), FailingCalls::Call::Read) << button;
        calls.stop();
        const QStringList& shown = p.messages().shown();
        EXPECT_TRUE(shown.size() == 1 && shown[0].contains("sets.db")) << button << ": " << shown.join(" | ").toStdString();
    }
    EXPECT_EQ(p.sql("base_kasi.db", "SELECT count(*), max(mol) FROM Kasi_all"),
              (QVector<QVector<QVariant>>{{1, QVariant()}}));
    EXPECT_EQ(refused, QStringList());
}

// Spravka whose commit meets a reader past the wait, with the records
// window open on the stored period: the panel, the records window and the
// file it writes all stay on the stored period.
TEST_P(HeldFilesOnFailure, AFailedSpravkaLeavesTheOpenRecordsWindowOnTheStoredPeriod)
{
    FailingCalls calls;
    ASSERT_TRUE(calls.registered());
    TestProgram p;
    FirmSettings& firm = p.state().firm;
    firm.FirmTaxNo = "1234567890";
    firm.FirmNameDoc = "Сервиз ООД";
    addReportRecord(p, "17", "Мартенска", {{"data_log", "05.03.2004"}});
    addReportRecord(p, "18", "Априлска", {{"data_log", "05.04.2004"}});
    QWidget* panel = p.open("maint");
    ASSERT_NE(panel, nullptr);
    setText(panel, "spr1", "01.03.2004");
    setText(panel, "spr2", "31.03.2004");
    click(panel, "Spravka");
    settle();
    QWidget* records = p.state().windows().find("svidTdd");
    ASSERT_NE(records, nullptr);
    const QString title = records->windowTitle();
    ASSERT_TRUE(title.contains("01.03.2004")) << title.toStdString();
    ASSERT_EQ(text(records, "firma").trimmed(), "Мартенска");

    setText(panel, "spr1", "01.04.2004");
    setText(panel, "spr2", "30.04.2004");
    p.messages().clear();
    {
        const BusyWait shortWait(100);
        calls.watchFirst(QDir(p.folder()).filePath("sets.db"), FailingCalls::Call::Lock, SQLITE_LOCK_EXCLUSIVE);
        click(panel, "Spravka");
        settle();
        EXPECT_EQ(calls.failed(), FailingCalls::Call::Lock);
        calls.stop();
    }
    EXPECT_EQ(p.messages().shown(),
              QStringList{"Файлът sets.db е зает от друга програма. Записът не е съхранен."});
    EXPECT_EQ(p.sql("sets.db", "SELECT spr1, spr2 FROM Path"),
              (QVector<QVector<QVariant>>{{"01.03.2004", "31.03.2004"}}));
    EXPECT_EQ(text(panel, "spr1"), "01.04.2004"); // as typed
    ASSERT_EQ(p.state().windows().find("svidTdd"), records);
    EXPECT_EQ(records->windowTitle(), title);
    EXPECT_EQ(text(records, "firma").trimmed(), "Мартенска");

    click(records, "file_gen");
    settle();
    QFile file(tddFilePath(p.folder()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    EXPECT_TRUE(written.contains("01.03.200431.03.2004")) << written.toStdString();
    EXPECT_FALSE(written.contains("01.04.2004")) << written.toStdString();
}

} // namespace
