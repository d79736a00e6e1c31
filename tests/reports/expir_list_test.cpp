// The contract lists by period: which contracts a list takes, the scratch
// copy in sets.db Expired, the count box, the hand-over to the browser.
#include "support/harness.h"

#include "platform/ui/windowregistry.h"
#include "reports/expiringlist.h"

#include <QLineEdit>

#include <gtest/gtest.h>

namespace
{

// The three boxes of a panel that a list reads and writes.
struct Panel {
    // The boxes are made children of this widget, so Qt deletes them with it. setText and text
    // below reach them by the object names set in the constructor.
    QWidget widget;
    Panel(const QString& from, const QString& to)
    {
        for (const char* name : {"exp1", "exp2", "expcount1"}) {
            auto* box = new QLineEdit(&widget);
            box->setObjectName(QString::fromLatin1(name));
        }
        setText(&widget, "exp1", from);
        setText(&widget, "exp2", to);
        // The count box starts with "преди" so a test can tell whether a build wrote to it. The
        // rejected and failed builds below expect it unchanged.
        setText(&widget, "expcount1", "преди");
    }
    QString count() { return text(&widget, "expcount1"); }
};

// Reads ExpiredNumbers from index 1 through ExpiredCount; index 0 is not part of the list. With
// ExpiredCount 4, indices 1 to 4 are taken.
QVector<int> listedNumbers(TestProgram& p)
{
    const FiscoraState& s = p.state();
    QVector<int> numbers;
    for (int i = 1; i <= s.ExpiredCount; ++i)
        numbers << s.ExpiredNumbers.value(i);
    return numbers;
}

// Reads the Expired rows in the order p.rowOrder() gives. The copy test compares this order with
// Kasi_all ordered by Number.
QVector<int> scratchNumbers(TestProgram& p)
{
    QVector<int> numbers;
    for (const auto& row : p.sql("sets.db", "SELECT Number FROM Expired ORDER BY " + p.rowOrder()))
        numbers << row[0].toInt();
    return numbers;
}

// Every column the copy test compares between Kasi_all and Expired, so no field can be dropped or
// altered unseen.
const char* kAllFields =
    "Number, Data, Data_Fisk, Variantt, End_Data, Model, Number_EKA, Number_FP, Ime_Obekt, "
    "Adres_Obekt, Dan_Sl, Dan_Number, Phone, Ime_Firma, Adres_Firma, phyn, mol, bulst, "
    "poluch, oso, yn1, yn2, yn3, tx1, tx2, tx3, tx4, tx5, tx6";

} // namespace

class ExpiringListPanel : public EngineTest
{
};
FZ_ON_BOTH_ENGINES(ExpiringListPanel);

// The twelve contracts get numbers 1 to 12 in array order, as the array's comments count them.
// Only 2, 3, 4 and 12 fall inside the period: both bounds count. Contract 6 lies between the
// bounds as text but not as a date. Contract 12 is read as 01.01.2005.
TEST_P(ExpiringListPanel, BoundsAreInclusiveDatesAndUnusableEndDatesAreLeftOut)
{
    TestProgram p;
    const char* ends[] = {
        "'30.11.2004'", // 1: a day before the start
        "'01.12.2004'", // 2: the start
        "'15.01.2005'", // 3: inside, another year
        "'31.01.2005'", // 4: the end
        "'01.02.2005'", // 5: a day after the end
        "'15.06.2004'", // 6: between the bounds as text, not as a date
        "NULL",         // 7
        "''",           // 8
        "'   '",        // 9
        "'31.02.2005'", // 10: no such day
        "'абв'",        // 11
        "'1.1.05'",     // 12: another way of writing a date inside
    };
    for (const char* end : ends)
        addContract(p, QStringLiteral("End_Data = %1").arg(end));

    // The bounds carry a trailing " г." and still build. That suffix is accepted.
    Panel panel("01.12.2004 г.", "31.01.2005 г.");
    EXPECT_TRUE(BuildExpiringList(p.state(), &panel.widget, ExpiringListKind::All));
    EXPECT_EQ(listedNumbers(p), (QVector<int>{2, 3, 4, 12}));
    EXPECT_EQ(scratchNumbers(p), (QVector<int>{2, 3, 4, 12}));
    EXPECT_EQ(panel.count(), "Изтекли : 4");
    // Element 0 of ExpiredNumbers stays 0 because the list is kept from index 1.
    EXPECT_EQ(p.state().ExpiredNumbers.value(0), 0);
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

// Contract 3 ends in 2006 and is left out. Contract 2 ends before contract 1, yet the copies must
// equal Kasi_all ordered by Number. The copy must also keep the NULL in tx3, the empty tx4 and the
// blanks in Number_EKA and Phone.
TEST_P(ExpiringListPanel, ScratchCopyHoldsEveryFieldUnchangedInTableOrder)
{
    TestProgram p;
    addContract(p, "End_Data = '10.01.2005', Ime_Firma = 'Втора', yn2 = 1");
    addContract(
        p, "End_Data = '05.01.2005', Data = '01.01.2004', Data_Fisk = '02.01.2004', Variantt = '2(Втори)',"
           "Model = 'Датекс', Number_EKA = ' DT1 ', Number_FP = '0012', Ime_Obekt = 'Магазин',"
           "Adres_Obekt = 'София, ул. 1', Dan_Sl = 'София', Dan_Number = '123', Phone = ' ',"
           "Ime_Firma = 'Фирма', Adres_Firma = 'Пловдив, ул. 2', phyn = 1, mol = 'Иван', bulst = '999',"
           "poluch = 'п', oso = 'о', yn1 = 1, yn3 = 1, tx1 = '01.02.2004 г.', tx2 = 'а', tx3 = NULL,"
           "tx4 = '', tx5 = 'д', tx6 = 'е'");
    addContract(p, "End_Data = '01.01.2006'");
    Panel panel("01.01.2005", "31.12.2005");
    ASSERT_TRUE(BuildExpiringList(p.state(), &panel.widget, ExpiringListKind::All));
    const auto contracts = p.sql("base_kasi.db", QStringLiteral("SELECT %1 FROM Kasi_all WHERE Number <= 2 "
                                                                "ORDER BY Number")
                                                     .arg(kAllFields));
    const auto copies =
        p.sql("sets.db", QStringLiteral("SELECT %1 FROM Expired ORDER BY %2").arg(kAllFields, p.rowOrder()));
    EXPECT_EQ(copies, contracts);
}

// On files only: their contracts hold a text in a number field, which only
// a file keeps.
class ExpiringListPanelFiles : public EngineTest
{
};
FZ_ON_FILES(ExpiringListPanelFiles);

TEST_P(ExpiringListPanelFiles, EachListTakesItsTerminatedContracts)
{
    // Copying the table out with CREATE TABLE ... AS and back keeps the columns but not their
    // declared constraints. After that, yn2 can take the values inserted below.
    TestProgram p;
    // A file whose yn2 may hold no value, or a blank.
    p.sql("base_kasi.db", "CREATE TABLE k AS SELECT * FROM Kasi_all");
    p.sql("base_kasi.db", "DROP TABLE Kasi_all");
    p.sql("base_kasi.db", "CREATE TABLE Kasi_all AS SELECT * FROM k");
    p.sql("base_kasi.db", "DROP TABLE k");
    // Numbers 1 to 5 come from count(*) + 1 and carry yn2 0, 1, NULL, -1 and a blank. Active takes
    // only 0 (contract 1). Terminated takes 1 and -1 (contracts 2 and 4). NULL and the blank are
    // in neither list, but All and TaxOfficeAll take all five.
    for (const char* yn2 : {"0", "1", "NULL", "-1", "' '"})
        p.sql("base_kasi.db",
              QStringLiteral("INSERT INTO Kasi_all (Number, End_Data, yn2) VALUES ((SELECT count(*) + 1 FROM "
                             "Kasi_all), '01.06.2005', %1)")
                  .arg(yn2));
    const struct {
        ExpiringListKind kind;
        QVector<int> numbers;
        const char* count;
    } cases[] = {
        {ExpiringListKind::All, {1, 2, 3, 4, 5}, "Изтекли : 5"},
        {ExpiringListKind::Active, {1}, "Валидни : 1"},
        {ExpiringListKind::Terminated, {2, 4}, "Прекратени : 2"},
        {ExpiringListKind::TaxOfficeAll, {1, 2, 3, 4, 5}, "Изтекли : 5"},
    };
    for (const auto& c : cases) {
        Panel panel("01.01.2005", "31.12.2005");
        EXPECT_TRUE(BuildExpiringList(p.state(), &panel.widget, c.kind));
        EXPECT_EQ(listedNumbers(p), c.numbers) << c.count;
        EXPECT_EQ(panel.count(), c.count);
    }
}

// The bounds "05.01.2005 г." appear in the captions as 05.01.2005. The TaxOfficeAll case follows
// Terminated. It leaves the caption as Terminated set it, which is why the last two captions
// match.
TEST_P(ExpiringListPanel, CaptionsOfTheReportsPanelsListsAndTheBrowsersOwn)
{
    TestProgram p;
    addContract(p, "End_Data = '01.06.2005', yn2 = 1");
    addContract(p, "End_Data = '02.06.2005', yn2 = 0");
    // The tax-directorate panel's list leaves the browser's own caption.
    Panel tdd("5.1.2005", "31.12.05");
    ASSERT_TRUE(BuildExpiringList(p.state(), &tdd.widget, ExpiringListKind::TaxOfficeAll));
    WorkingWindow* browser = p.state().windows().find("Expir");
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->windowTitle(), "Изтекли");

    const struct {
        ExpiringListKind kind;
        const char* caption;
    } cases[] = {
        {ExpiringListKind::All, "Изтичащи договори от 05.01.2005 до 31.12.2005 Общо : 2"},
        {ExpiringListKind::Active, "Активни договори от 05.01.2005 до 31.12.2005 Общо : 1"},
        {ExpiringListKind::Terminated, "Прекратени договори от 05.01.2005 до 31.12.2005 Общо : 1"},
        {ExpiringListKind::TaxOfficeAll, "Прекратени договори от 05.01.2005 до 31.12.2005 Общо : 1"},
    };
    for (const auto& c : cases) {
        Panel panel("05.01.2005 г.", "31.12.2005 г.");
        ASSERT_TRUE(BuildExpiringList(p.state(), &panel.widget, c.kind));
        // The same window object is found again, so each build reuses the open browser.
        EXPECT_EQ(p.state().windows().find("Expir"), browser); // brought forward, not made again
        EXPECT_EQ(browser->windowTitle(), c.caption);
    }
}

// The first build leaves ExpiredNumbers as {0, 1, 2}. Each empty build below resets ExpiredCount
// to 0 and empties Expired. It does not touch ExpiredNumbers or the open browser's Number box.
TEST_P(ExpiringListPanel, AnEmptyListKeepsTheEarlierNumbersAndTheOpenBrowser)
{
    TestProgram p;
    addContract(p, "End_Data = '01.06.2005'");
    addContract(p, "End_Data = '01.07.2005'");
    Panel panel("01.01.2005", "31.12.2005");
    ASSERT_TRUE(BuildExpiringList(p.state(), &panel.widget, ExpiringListKind::All));
    const QString shown = text(p.state().windows().find("Expir"), "Number");

    const struct {
        const char* from;
        const char* to;
        ExpiringListKind kind;
        const char* empty;
    } cases[] = {
        {"01.01.2006", "31.12.2006", ExpiringListKind::All, "Няма изтичащи."},
        {"31.12.2005", "01.01.2005", ExpiringListKind::Active, "Няма активни."}, // start after end
        {"01.01.2005", "31.12.2005", ExpiringListKind::Terminated, "Няма прекратени."},
        {"01.01.2006", "31.12.2006", ExpiringListKind::TaxOfficeAll, "Няма изтекли."},
    };
    for (const auto& c : cases) {
        Panel empty(c.from, c.to);
        EXPECT_FALSE(BuildExpiringList(p.state(), &empty.widget, c.kind));
        EXPECT_EQ(empty.count(), c.empty);
        EXPECT_EQ(p.state().ExpiredCount, 0);
        EXPECT_EQ(p.state().ExpiredNumbers, (QVector<int>{0, 1, 2}));
        EXPECT_TRUE(scratchNumbers(p).isEmpty());
        ASSERT_TRUE(p.state().windows().isOpen("Expir"));
        EXPECT_EQ(text(p.state().windows().find("Expir"), "Number"), shown);
    }
}

// The first build leaves Expired holding contract 1, and the browser is then closed. Each case
// must return false without writing the count box, emptying Expired or reopening the browser.
TEST_P(ExpiringListPanel, ARejectedOrUnreadablePeriodBuildsNothing)
{
    TestProgram p;
    addContract(p, "End_Data = '01.06.2005'");
    Panel first("01.01.2005", "31.12.2005");
    ASSERT_TRUE(BuildExpiringList(p.state(), &first.widget, ExpiringListKind::All));
    p.state().windows().find("Expir")->close();
    // Lets the close take effect before the cases check isOpen.
    settle();

    const struct {
        const char* from;
        const char* to;
        bool accepted;
    } cases[] = {
        {"01.01.2005", "31.12.2005", false}, // the reports panel's save raised its flag
        {"01.01.2005", " ", true},           // the tax-directorate panel with a blank box
        {"абв", "31.12.2005", true},
    };
    for (const auto& c : cases) {
        Panel panel(c.from, c.to);
        // Set to 1 so the check below shows that a refused build still resets it to 0.
        p.state().ExpiredCount = 1;
        EXPECT_FALSE(BuildExpiringList(p.state(), &panel.widget, ExpiringListKind::TaxOfficeAll, c.accepted));
        EXPECT_EQ(panel.count(), "преди");
        EXPECT_EQ(p.state().ExpiredCount, 0);
        EXPECT_EQ(scratchNumbers(p), QVector<int>{1});
        EXPECT_FALSE(p.state().windows().isOpen("Expir"));
    }
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

// Four contracts are listed once. A trigger then refuses the insert of Number 3, after Expired was
// emptied and 1 and 2 were copied.
TEST_P(ExpiringListPanelFiles, AFailedRebuildLeavesThePreviousListWholeAndNamesTheFile)
{
    TestProgram p;
    for (int i = 0; i < 4; ++i)
        addContract(p, "End_Data = '01.06.2005'");
    Panel panel("01.01.2005", "31.12.2005");
    ASSERT_TRUE(BuildExpiringList(p.state(), &panel.widget, ExpiringListKind::All));
    // The copy of the third contract fails, after the table was emptied and two were copied.
    p.sql("sets.db", "CREATE TRIGGER refuse BEFORE INSERT ON Expired WHEN NEW.Number = 3 "
                     "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // Gives contract 1 a firm name its old copy lacks. A partly done rebuild would show it in
    // Expired.
    p.sql("base_kasi.db", "UPDATE Kasi_all SET Ime_Firma = 'нова' WHERE Number = 1");
    Panel again("01.01.2005", "31.12.2005");
    EXPECT_FALSE(BuildExpiringList(p.state(), &again.widget, ExpiringListKind::All));
    ASSERT_EQ(p.messages().shown().size(), 1);
    EXPECT_TRUE(p.messages().shown().first().contains("sets.db"));
    // Expired still holds 1 to 4 with the old NULL name, so the failed rebuild left no trace.
    // ExpiredCount stays 4 and one message names sets.db.
    EXPECT_EQ(scratchNumbers(p), (QVector<int>{1, 2, 3, 4}));
    EXPECT_EQ(p.sql("sets.db", "SELECT Ime_Firma FROM Expired WHERE Number = 1")[0][0], QVariant());
    EXPECT_EQ(again.count(), "преди");
    EXPECT_EQ(p.state().ExpiredCount, 4);

    // With Expired gone the build fails again, and the message names both the table and the file.
    p.sql("sets.db", "DROP TABLE Expired");
    EXPECT_FALSE(BuildExpiringList(p.state(), &again.widget, ExpiringListKind::All));
    EXPECT_TRUE(p.messages().shown().last().contains("Expired"));
    EXPECT_TRUE(p.messages().shown().last().contains("sets.db"));
}

// 40000 is above 32767, the largest signed 16-bit value. The number must reach ExpiredNumbers and
// the browser's Number box without being cut.
TEST_P(ExpiringListPanel, ContractNumbersBeyondSixteenBitsAreHandedOverWhole)
{
    TestProgram p;
    p.sql("base_kasi.db",
          "INSERT INTO Kasi_all (Number, End_Data, Ime_Firma) VALUES (40000, '01.06.2005', 'Голяма')");
    Panel panel("01.01.2005", "31.12.2005");
    ASSERT_TRUE(BuildExpiringList(p.state(), &panel.widget, ExpiringListKind::All));
    EXPECT_EQ(listedNumbers(p), QVector<int>{40000});
    QWidget* browser = p.state().windows().find("Expir");
    EXPECT_EQ(text(browser, "Number"), "40000");
    EXPECT_EQ(text(browser, "Ime_Firma"), "Голяма");
}
