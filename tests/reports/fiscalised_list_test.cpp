#include "fiscalised_fixture.h"

#include "common/procedures.h"
#include "platform/ui/reading.h"
#include "register/fiscorastate.h"
#include "reports/fiscalisedlist.h"
#include "support/faults.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

using FiscalisedListTest = FiscalisedFixture;

TEST_F(FiscalisedListTest, RebuildListsThePeriodLatestFirstAndShowsTheEarliest)
{
    addContract("30.11.2003", "преди");
    const int newYear = addContract("31.12.2003", "нова година");
    const int dec = addContract("15.12.2003 ", "декември", "Русе");
    const int start = addContract("01.12.2003", "начало", "Плевен");
    addContract(QVariant(), "без дата");
    addContract("   ", "празна");
    const int janA = addContract("3.1.2004", "януари-а");
    const int end = addContract("31.01.2004", "край");
    const int janB = addContract("03.01.2004", "януари-б");
    addContract("01.02.2004", "след");
    addContract("няма", "нечетима");

    build("01.12.2003 г.", "31.01.2004 г.");

    // Dates, not texts: January before December; equal dates keep table order.
    const QVector<int> expected{end, janA, janB, newYear, dec, start};
    EXPECT_EQ(p.state().FiscalisedNumbers, expected);
    EXPECT_EQ(p.state().FiscalisedCount, 6);
    EXPECT_EQ(p.state().FiscalisedPosition, 6);
    EXPECT_EQ(count(), "Фискализирани : 6");
    // The boxes show the last entry, the earliest fiscalisation.
    EXPECT_EQ(shownBoxes(), (QStringList{"ул. начало", "Плевен"}));
    // Spravka holds the rows in list order, each date as the contract stores it.
    EXPECT_EQ(spravkaRows(), (QStringList{QString("%1 31.01.2004 ул. край Варна").arg(end),
                                          QString("%1 3.1.2004 ул. януари-а Варна").arg(janA),
                                          QString("%1 03.01.2004 ул. януари-б Варна").arg(janB),
                                          QString("%1 31.12.2003 ул. нова година Варна").arg(newYear),
                                          QString("%1 15.12.2003  ул. декември Русе").arg(dec),
                                          QString("%1 01.12.2003 ул. начало Плевен").arg(start)}));
    const auto copied =
        p.sql("sets.db", QString("SELECT Model, Number_EKA, Number_FP, Ime_Obekt, Dan_Number, "
                                 "Ime_Firma, Adres_Firma FROM Spravka WHERE Number = %1")
                             .arg(dec));
    ASSERT_EQ(copied.size(), 1);
    QStringList texts;
    for (const QVariant& v : copied[0])
        texts << v.toString();
    EXPECT_EQ(texts, (QStringList{"Датекс", "EKA-декември", "FP-декември", "Обект декември", "1234",
                                  "Фирма декември", "гр. декември"}));
    EXPECT_TRUE(p.messages().shown().isEmpty());
    // The period was saved first, as its save button does.
    EXPECT_EQ(p.sql("sets.db", "SELECT spr1, spr2 FROM Path")[0],
              (QVector<QVariant>{"01.12.2003", "31.01.2004"}));

    // The period's first day moved on by one leaves the contract of that day out.
    build("02.12.2003", "31.01.2004");
    EXPECT_EQ(p.state().FiscalisedNumbers, expected.mid(0, 5));
}

// The rebuild selects and sorts inside the database; every stored form of a
// date must still be read as the program reads a date: blanks around
// dropped, the first ten characters read by the program's date reading.
TEST_F(FiscalisedListTest, EveryStoredDateIsReadAsTheProgramReadsIt)
{
    struct Case {
        const char* stored; // an SQL expression
        bool listed;        // in the period 2004
    };
    const Case cases[] = {
        {"'05.05.2004'", true},
        {"'  5.5.2004  '", true},             // blanks around
        {"'      05.05.2004'", true},         // before the ten characters
        {"'5/5/04'", true},                   // two-digit year, "/"
        {"'05-05-2004'", true},               // "-"
        {"'5.5-2004'", false},                // separators differ
        {"'1.1.04'", true},                   // 2004, the first day
        {"'31.12.2004'", true},               // the last day
        {"'31.12.2003'", false},              // the day before
        {"'01.01.2005'", false},              // the day after
        {"'1.1.30'", false},                  // 1930
        {"'31.04.2004'", false},              // no such day
        {"'29.02.2004'", true},               // a leap day
        {"'30.02.2004'", false},              //
        {"'12.13.2004'", false},              // no such month
        {"''", false},                        // empty
        {"NULL", false},                      // no value
        {"'   '", false},                     // blank
        {"'05.05.2004 г.'", true},            // text after the tenth character
        {"'06.05.20045'", true},              // the tenth character ends the date
        {"'1.1.2004.'", false},               // a separator too many
        {"char(9) || '06.05.2004'", false},   // a tab is no blank: "06.05.200" is read
        {"'5.5.2004' || char(9)", true},      // but is dropped around the date read
        {"char(160) || '06.05.2004'", false}, // the same with a no-break space
        {"'06.05.2004' || char(160)", true},  //
        {"'０５.05.2004'", false},            // digits that are not ASCII
        {"X'30362E30352E32303034'", true},    // "06.05.2004" stored as bytes
    };
    QVector<int> numbers;
    for (const Case& c : cases) {
        p.sql("base_kasi.db",
              QString("INSERT INTO Kasi_all (Data_Fisk, Adres_Obekt) VALUES (%1, 'a')").arg(c.stored));
        numbers << p.sql("base_kasi.db", "SELECT max(Number) FROM Kasi_all")[0][0].toInt();
    }

    // The program's reading of each stored value, and the list it gives:
    // latest first, equal days in table order.
    const QDate from(2004, 1, 1), to(2004, 12, 31);
    QVector<std::pair<QDate, int>> read;
    for (int i = 0; i < numbers.size(); ++i) {
        const QVariant stored =
            p.sql("base_kasi.db", QString("SELECT Data_Fisk FROM Kasi_all WHERE Number = %1").arg(numbers[i]))[0][0];
        const QDate date = reading::readDate(TrimBlanks(stored.toString()).left(10));
        const bool inPeriod = date.isValid() && date >= from && date <= to;
        EXPECT_EQ(inPeriod, cases[i].listed) << cases[i].stored;
        if (inPeriod)
            read.append({date, numbers[i]});
    }
    std::stable_sort(read.begin(), read.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QVector<int> expected;
    for (const auto& [date, number] : read)
        expected << number;

    build("01.01.2004", "31.12.2004");
    EXPECT_EQ(p.state().FiscalisedNumbers, expected);
    // Each date is kept as the contract stores it, bytes included.
    for (const int number : expected) {
        const QString where = QString(" WHERE Number = %1").arg(number);
        EXPECT_EQ(p.sql("sets.db", "SELECT Data_Fisk, typeof(Data_Fisk) FROM Spravka" + where),
                  p.sql("base_kasi.db", "SELECT Data_Fisk, typeof(Data_Fisk) FROM Kasi_all" + where));
    }
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

// A rebuild that cannot be stored (the file may not grow) keeps the last
// list and its table, and names the file.
TEST_F(FiscalisedListTest, ARebuildThatCannotBeStoredKeepsTheLastList)
{
    const int first = addContract("10.05.2004", "май");
    build("01.05.2004", "31.05.2004");
    const QStringList rows = spravkaRows();
    const QString longText(2000, QChar(u'ж'));
    for (int i = 0; i < 200; ++i)
        addContract("11.05.2004", longText);
    {
        // Room for the period's save, none for the new list.
        FileSizeLimit limit(QFileInfo(p.folder() + "/sets.db").size() + 64 * 1024);
        ASSERT_TRUE(limit.set());
        build("01.05.2004", "31.05.2004");
    }
    EXPECT_EQ(p.messages().shown(),
              QStringList{"Грешка при запис във файла sets.db. Записът не е съхранен."});
    EXPECT_EQ(spravkaRows(), rows);
    EXPECT_EQ(p.state().FiscalisedNumbers, QVector<int>{first});
    EXPECT_EQ(count(), "Фискализирани : 1");
    EXPECT_EQ(p.sql("sets.db", "SELECT spr1 FROM Path")[0][0], "01.05.2004");
}

TEST_F(FiscalisedListTest, ABadPeriodDateChangesNothing)
{
    addContract("10.05.2004", "май");
    build("01.05.2004", "31.05.2004");
    const QStringList rows = spravkaRows();
    const QVector<int> numbers = p.state().FiscalisedNumbers;
    setText(panel(), "Adres_Obekt2", "поправка");

    const QStringList bad[] = {
        {"", "31.05.2004"}, {"01.05.2004", "  "}, {"32.05.2004", "31.05.2004"}, {"01.05.2004", "май"}};
    for (const QStringList& period : bad) {
        p.messages().clear();
        build(period[0], period[1]);
        EXPECT_EQ(p.messages().shown(), QStringList{"Грешна дата."}) << period.join('|').toStdString();
        EXPECT_EQ(spravkaRows(), rows);
        EXPECT_EQ(p.state().FiscalisedNumbers, numbers);
        EXPECT_EQ(count(), "Фискализирани : 1");
        EXPECT_EQ(text(panel(), "Adres_Obekt2"), "поправка");
    }
}

TEST_F(FiscalisedListTest, AnEmptyResultEmptiesTheTableAndLeavesTheBoxes)
{
    // No contract at all, then a period with none, then a period backwards.
    build("01.01.2004", "31.12.2004");
    EXPECT_EQ(count(), "Няма фискализирани.");
    EXPECT_EQ(p.state().FiscalisedCount, 0);
    closePanel();

    addContract("10.05.2004", "май");
    build("01.05.2004", "31.05.2004");
    ASSERT_EQ(spravkaRows().size(), 1);
    for (const QStringList& period :
         {QStringList{"01.06.2004", "30.06.2004"}, {"31.05.2004", "01.05.2004"}}) {
        build(period[0], period[1]);
        EXPECT_EQ(count(), "Няма фискализирани.");
        EXPECT_TRUE(spravkaRows().isEmpty());
        EXPECT_EQ(p.state().FiscalisedCount, 0);
        EXPECT_EQ(shownBoxes(), (QStringList{"ул. май", "Варна"}));
    }
    // Nothing to step, drop or store into.
    press("MoveNext");
    press("MovePrev");
    press("FiskDrop");
    press("Update");
    EXPECT_EQ(count(), "Няма фискализирани.");
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

TEST_F(FiscalisedListTest, StepsShowTheirEntryAndStopAtTheEnds)
{
    const int a = addContract("03.05.2004", "а");
    const int b = addContract("02.05.2004", "б");
    p.sql("base_kasi.db",
          QString("UPDATE Kasi_all SET Adres_Obekt = '', Dan_Sl = NULL WHERE Number = %1").arg(b));
    const int c = addContract("01.05.2004", "в");
    build("01.05.2004", "31.05.2004");
    ASSERT_EQ(p.state().FiscalisedNumbers, (QVector<int>{a, b, c}));

    setText(panel(), "Adres_Obekt2", "не записано");
    press("MoveNext"); // at the last entry: nothing, not even the boxes
    EXPECT_EQ(p.state().FiscalisedPosition, 3);
    EXPECT_EQ(text(panel(), "Adres_Obekt2"), "не записано");

    press("MovePrev");
    EXPECT_EQ(p.state().FiscalisedPosition, 2);
    EXPECT_EQ(shownBoxes(), (QStringList{" ", " "})); // empty and no value show a blank
    press("MovePrev");
    EXPECT_EQ(shownBoxes(), (QStringList{"ул. а", "Варна"}));
    press("MovePrev");
    EXPECT_EQ(p.state().FiscalisedPosition, 1);
    press("MoveNext");
    EXPECT_EQ(p.state().FiscalisedPosition, 2);
    EXPECT_EQ(count(), "Фискализирани : 3");

    // A rebuild shows its last entry as stored: the empty texts stay empty.
    build("02.05.2004", "02.05.2004");
    ASSERT_EQ(p.state().FiscalisedNumbers, QVector<int>{b});
    EXPECT_EQ(shownBoxes(), (QStringList{"", ""}));
}

TEST_F(FiscalisedListTest, DropTakesTheShownEntryOutAndShowsTheNextOne)
{
    QVector<int> n;
    for (const char* day : {"05", "04", "03", "02", "01"})
        n << addContract(QString("%1.05.2004").arg(day), QString("д%1").arg(day));
    build("01.05.2004", "31.05.2004");

    // At the end: the entry before becomes current.
    press("FiskDrop");
    EXPECT_EQ(p.state().FiscalisedNumbers, (QVector<int>{n[0], n[1], n[2], n[3]}));
    EXPECT_EQ(p.state().FiscalisedPosition, 4);
    EXPECT_EQ(shownBoxes(), (QStringList{"ул. д02", "Варна"}));
    EXPECT_EQ(count(), "Фискализирани : 4");

    // In the middle: the one that followed becomes current.
    press("MovePrev");
    press("MovePrev");
    press("FiskDrop");
    EXPECT_EQ(p.state().FiscalisedNumbers, (QVector<int>{n[0], n[2], n[3]}));
    EXPECT_EQ(p.state().FiscalisedPosition, 2);
    EXPECT_EQ(shownBoxes(), (QStringList{"ул. д03", "Варна"}));

    for (int i = 0; i < 3; ++i)
        press("FiskDrop");
    EXPECT_EQ(p.state().FiscalisedCount, 0);
    EXPECT_EQ(p.state().FiscalisedPosition, 0);
    EXPECT_EQ(count(), "Няма фискализирани.");
    EXPECT_EQ(shownBoxes(), (QStringList{" ", " "}));
    // The rows stay, and come back with the next rebuild.
    EXPECT_EQ(spravkaRows().size(), 5);
    build("01.05.2004", "31.05.2004");
    EXPECT_EQ(p.state().FiscalisedNumbers, n);
}

TEST_F(FiscalisedListTest, UpdateStoresIntoTheShownEntrysRowOnly)
{
    const int a = addContract("02.05.2004", "а");
    const int b = addContract("01.05.2004", "б");
    build("01.05.2004", "31.05.2004");
    press("MovePrev"); // shows a
    // Whatever row the table was left on, the shown entry's row is written:
    // the address as typed, a blank directorate as a single blank.
    Recordset* spravka = panel()->findChild<FiscalisedList*>()->table();
    ASSERT_TRUE(spravka);
    EXPECT_TRUE(spravka->moveLast());

    setText(panel(), "Adres_Obekt2", "  ул. Нова 5 ");
    setText(panel(), "Dan_sl2", "   ");
    press("Update");
    EXPECT_EQ(spravkaRows(), (QStringList{QString("%1 02.05.2004   ул. Нова 5   ").arg(a),
                                          QString("%1 01.05.2004 ул. б Варна").arg(b)}));
    EXPECT_EQ(shownBoxes(), (QStringList{"  ул. Нова 5 ", "   "}));
    // No contract changes.
    EXPECT_EQ(
        p.sql("base_kasi.db", QString("SELECT Adres_Obekt FROM Kasi_all WHERE Number = %1").arg(a))[0][0],
        "ул. а");

    // A panel opened anew shows no entry: Update stores nothing then, and
    // the list is still there to step through.
    closePanel();
    EXPECT_EQ(shownBoxes(), (QStringList{"", ""}));
    press("Update");
    EXPECT_TRUE(spravkaRows()[0].contains("ул. Нова 5"));
    EXPECT_EQ(p.state().FiscalisedPosition, 1);
    press("MoveNext");
    EXPECT_EQ(shownBoxes(), (QStringList{"ул. б", "Варна"}));

    // A rebuild discards the corrections.
    build("01.05.2004", "31.05.2004");
    EXPECT_EQ(spravkaRows()[0], QString("%1 02.05.2004 ул. а Варна").arg(a));
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

TEST_F(FiscalisedListTest, AnEntryWhoseRowIsGoneIsReportedNotWrittenOver)
{
    const int a = addContract("02.05.2004", "а");
    addContract("01.05.2004", "б");
    build("01.05.2004", "31.05.2004");
    p.sql("sets.db", QString("DELETE FROM Spravka WHERE Number = %1").arg(a));

    press("MovePrev");
    ASSERT_EQ(p.messages().shown().size(), 1);
    EXPECT_TRUE(p.messages().shown()[0].contains(QString("Договор № %1").arg(a)));
    EXPECT_EQ(shownBoxes(), (QStringList{" ", " "}));
    setText(panel(), "Adres_Obekt2", "чуждо");
    press("Update");
    EXPECT_EQ(spravkaRows().size(), 1);
    EXPECT_FALSE(spravkaRows()[0].contains("чуждо"));
}

TEST_F(FiscalisedListTest, ContractNumbersBeyondSixteenBitsAreListedAndFound)
{
    p.sql("base_kasi.db", "INSERT INTO Kasi_all (Number, Data_Fisk, Adres_Obekt, Dan_Sl) "
                          "VALUES (70000, '02.05.2004', 'ул. Голяма', 'Шумен')");
    const int small = addContract("01.05.2004", "малка");
    build("01.05.2004", "31.05.2004");
    EXPECT_EQ(p.state().FiscalisedNumbers, (QVector<int>{70000, small}));
    press("MovePrev");
    EXPECT_EQ(shownBoxes(), (QStringList{"ул. Голяма", "Шумен"}));
    setText(panel(), "Dan_sl2", "Варна");
    press("Update");
    EXPECT_EQ(p.sql("sets.db", "SELECT Dan_Sl FROM Spravka WHERE Number = 70000")[0][0], "Варна");
}

TEST_F(FiscalisedListTest, ContractsAddedWhileThePanelIsOpenAreListed)
{
    const int first = addContract("01.05.2004", "първи");
    panel();
    const int later = addContract("02.05.2004", "по-късен");
    build("01.05.2004", "31.05.2004");
    EXPECT_EQ(p.state().FiscalisedNumbers, (QVector<int>{later, first}));

    // A contract file that cannot be opened is named, and the list stays.
    QFile::rename(p.folder() + "/base_kasi.db", p.folder() + "/base_kasi.bak");
    build("01.05.2004", "31.05.2004");
    EXPECT_EQ(p.messages().shown(), QStringList{"Файлът base_kasi.db липсва или не може да бъде отворен."});
    EXPECT_EQ(p.state().FiscalisedNumbers, (QVector<int>{later, first}));
    EXPECT_EQ(spravkaRows().size(), 2);
}

// After the panel is opened again nothing is shown; a step that cannot move
// shows the current entry, so even a list of one can be corrected and dropped.
TEST_F(FiscalisedListTest, AfterReopeningAStepAtAnEndShowsTheCurrentEntry)
{
    const int only = addContract("05.05.2004", "едно");
    build("01.05.2004", "31.05.2004");
    closePanel();
    EXPECT_EQ(shownBoxes(), (QStringList{"", ""}));
    press("FiskDrop"); // nothing shown: nothing dropped
    EXPECT_EQ(p.state().FiscalisedNumbers, QVector<int>{only});

    press("MoveNext");
    EXPECT_EQ(shownBoxes(), (QStringList{"ул. едно", "Варна"}));
    press("FiskDrop");
    EXPECT_EQ(p.state().FiscalisedCount, 0);

    // Where a step can move, it moves as before.
    QVector<int> n;
    for (const char* day : {"03", "02", "01"})
        n << addContract(QString("%1.06.2004").arg(day), QString("ю%1").arg(day));
    build("01.06.2004", "30.06.2004");
    closePanel();
    press("MovePrev");
    EXPECT_EQ(p.state().FiscalisedPosition, 2);
    EXPECT_EQ(shownBoxes(), (QStringList{"ул. ю02", "Варна"}));
}

// A drop whose next entry cannot be read keeps the list and the entry shown
// as they were; once the file is free the drop takes out that entry.
TEST_F(FiscalisedListTest, ADropThatCannotShowTheNextEntryDropsNothing)
{
    QVector<int> n;
    for (const char* day : {"03", "02", "01"})
        n << addContract(QString("%1.05.2004").arg(day), QString("д%1").arg(day));
    build("01.05.2004", "31.05.2004");
    press("MovePrev"); // the middle entry
    {
        FileLock lock(p.folder() + "/sets.db");
        ASSERT_TRUE(lock.held());
        press("FiskDrop");
    }
    EXPECT_EQ(p.messages().shown(),
              QStringList{"Файлът sets.db е зает от друга програма и не може да бъде прочетен."});
    EXPECT_EQ(p.state().FiscalisedNumbers, n);
    EXPECT_EQ(count(), "Фискализирани : 3");
    EXPECT_EQ(shownBoxes(), (QStringList{"ул. д02", "Варна"}));

    p.messages().clear();
    press("FiskDrop");
    EXPECT_EQ(p.state().FiscalisedNumbers, (QVector<int>{n[0], n[2]}));
    EXPECT_EQ(shownBoxes(), (QStringList{"ул. д01", "Варна"}));
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

class FiscalisedListOnBoth : public FiscalisedFixtureOf<EngineTest>
{
protected:
    QString storedAddress(int number)
    {
        const auto rows = p.sql("sets.db", QString("SELECT Adres_Obekt FROM Spravka WHERE Number = %1").arg(number));
        return rows.isEmpty() ? QString("<none>") : rows[0][0].toString();
    }
};
FZ_ON_BOTH_ENGINES(FiscalisedListOnBoth);

// A correction over an entry that another workstation changed since the panel
// showed or stored it asks first; "Не" stores nothing and shows the entry as
// stored now; an entry removed meanwhile is told.
TEST_P(FiscalisedListOnBoth, ASaveOverAnotherWorkstationsChangeAsksFirst)
{
    const QString changed =
        "Записът е променен от друго работно място, след като е показан тук. Да се запише ли върху промените му?";
    addContract("02.05.2004", "а");
    const int b = addContract("01.05.2004", "б");
    build("01.05.2004", "31.05.2004"); // shows b, as built
    p.messages().clear();
    auto otherSets = [this, b](const QString& tdd) {
        p.sql("sets.db", QString("UPDATE Spravka SET Dan_Sl = '%1' WHERE Number = %2").arg(tdd).arg(b));
    };

    otherSets("Русе");
    setText(panel(), "Adres_Obekt2", "ул. Нова");
    p.messages().answer(false);
    press("Update");
    EXPECT_EQ(p.messages().shown(), QStringList{changed});
    EXPECT_EQ(storedAddress(b), "ул. б");
    EXPECT_EQ(shownBoxes(), (QStringList{"ул. б", "Русе"}));

    p.messages().clear();
    setText(panel(), "Adres_Obekt2", "ул. Нова");
    press("Update");
    EXPECT_TRUE(p.messages().shown().isEmpty());
    EXPECT_EQ(storedAddress(b), "ул. Нова");

    otherSets("Бургас");
    setText(panel(), "Adres_Obekt2", "ул. Трета");
    p.messages().answer(true);
    press("Update");
    EXPECT_EQ(p.messages().shown(), QStringList{changed});
    EXPECT_EQ(storedAddress(b), "ул. Трета");

    p.messages().clear();
    p.sql("sets.db", QString("DELETE FROM Spravka WHERE Number = %1").arg(b));
    setText(panel(), "Adres_Obekt2", "ул. Изгубена");
    press("Update");
    EXPECT_EQ(p.messages().shown(),
              QStringList{QString("Договор № %1 липсва в таблицата Spravka (файл sets.db). Обновете справката.").arg(b)});
    EXPECT_EQ(storedAddress(b), "<none>");
    EXPECT_EQ(shownBoxes()[0], "ул. Изгубена");
}
