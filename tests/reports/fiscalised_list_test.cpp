#include "fiscalised_fixture.h"

#include "register/fiscorastate.h"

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
    EXPECT_EQ(sprcount1.text(), "Фискализирани : 6");
    // The boxes show the last entry, the earliest fiscalisation.
    EXPECT_EQ(shownBoxes(), (QStringList{"ул. начало", "Плевен"}));
    // Spravka holds the rows in list order, each date as the contract stores it.
    EXPECT_EQ(spravkaRows(), (QStringList{QString("%1 31.01.2004 ул. край Варна").arg(end),
                                          QString("%1 3.1.2004 ул. януари-а Варна").arg(janA),
                                          QString("%1 03.01.2004 ул. януари-б Варна").arg(janB),
                                          QString("%1 31.12.2003 ул. нова година Варна").arg(newYear),
                                          QString("%1 15.12.2003  ул. декември Русе").arg(dec),
                                          QString("%1 01.12.2003 ул. начало Плевен").arg(start)}));
    const auto copied = p.sql("sets.db", QString("SELECT Model, Number_EKA, Number_FP, Ime_Obekt, Dan_Number, "
                                                 "Ime_Firma, Adres_Firma FROM Spravka WHERE Number = %1")
                                             .arg(dec));
    ASSERT_EQ(copied.size(), 1);
    QStringList texts;
    for (const QVariant& v : copied[0])
        texts << v.toString();
    EXPECT_EQ(texts, (QStringList{"Датекс", "EKA-декември", "FP-декември", "Обект декември", "1234",
                                  "Фирма декември", "гр. декември"}));
    EXPECT_TRUE(p.messages().shown().isEmpty());

    // The period's first day moved on by one leaves the contract of that day out.
    build("02.12.2003", "31.01.2004");
    EXPECT_EQ(p.state().FiscalisedNumbers, expected.mid(0, 5));
}

TEST_F(FiscalisedListTest, ABadPeriodDateChangesNothing)
{
    addContract("10.05.2004", "май");
    build("01.05.2004", "31.05.2004");
    const QStringList rows = spravkaRows();
    const QVector<int> numbers = p.state().FiscalisedNumbers;
    Adres_Obekt2.setText("поправка");

    const QStringList bad[] = {{"", "31.05.2004"}, {"01.05.2004", "  "}, {"32.05.2004", "31.05.2004"},
                               {"01.05.2004", "май"}};
    for (const QStringList& period : bad) {
        p.messages().clear();
        build(period[0], period[1]);
        EXPECT_EQ(p.messages().shown(), QStringList{"Грешна дата."}) << period.join('|').toStdString();
        EXPECT_EQ(spravkaRows(), rows);
        EXPECT_EQ(p.state().FiscalisedNumbers, numbers);
        EXPECT_EQ(sprcount1.text(), "Фискализирани : 1");
        EXPECT_EQ(Adres_Obekt2.text(), "поправка");
    }
}

TEST_F(FiscalisedListTest, AnEmptyResultEmptiesTheTableAndLeavesTheBoxes)
{
    // No contract at all, then a period with none, then a period backwards.
    build("01.01.2004", "31.12.2004");
    EXPECT_EQ(sprcount1.text(), "Няма фискализирани.");
    EXPECT_EQ(p.state().FiscalisedCount, 0);

    addContract("10.05.2004", "май");
    build("01.05.2004", "31.05.2004");
    ASSERT_EQ(spravkaRows().size(), 1);
    for (const QStringList& period : {QStringList{"01.06.2004", "30.06.2004"}, {"31.05.2004", "01.05.2004"}}) {
        build(period[0], period[1]);
        EXPECT_EQ(sprcount1.text(), "Няма фискализирани.");
        EXPECT_TRUE(spravkaRows().isEmpty());
        EXPECT_EQ(p.state().FiscalisedCount, 0);
        EXPECT_EQ(shownBoxes(), (QStringList{"ул. май", "Варна"}));
    }
    // Nothing to step, drop or store into.
    list->MoveNext(*spravka);
    list->MovePrev(*spravka);
    list->DropCurrentFromList(*spravka);
    list->Update(*spravka);
    EXPECT_EQ(sprcount1.text(), "Няма фискализирани.");
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

TEST_F(FiscalisedListTest, StepsShowTheirEntryAndStopAtTheEnds)
{
    const int a = addContract("03.05.2004", "а");
    const int b = addContract("02.05.2004", "б");
    p.sql("base_kasi.db", QString("UPDATE Kasi_all SET Adres_Obekt = '', Dan_Sl = NULL WHERE Number = %1").arg(b));
    const int c = addContract("01.05.2004", "в");
    build("01.05.2004", "31.05.2004");
    ASSERT_EQ(p.state().FiscalisedNumbers, (QVector<int>{a, b, c}));

    Adres_Obekt2.setText("не записано");
    list->MoveNext(*spravka); // at the last entry: nothing, not even the boxes
    EXPECT_EQ(p.state().FiscalisedPosition, 3);
    EXPECT_EQ(Adres_Obekt2.text(), "не записано");

    list->MovePrev(*spravka);
    EXPECT_EQ(p.state().FiscalisedPosition, 2);
    EXPECT_EQ(shownBoxes(), (QStringList{" ", " "})); // empty and no value show a blank
    list->MovePrev(*spravka);
    EXPECT_EQ(shownBoxes(), (QStringList{"ул. а", "Варна"}));
    list->MovePrev(*spravka);
    EXPECT_EQ(p.state().FiscalisedPosition, 1);
    list->MoveNext(*spravka);
    EXPECT_EQ(p.state().FiscalisedPosition, 2);
    EXPECT_EQ(sprcount1.text(), "Фискализирани : 3");
}

TEST_F(FiscalisedListTest, DropTakesTheShownEntryOutAndShowsTheNextOne)
{
    QVector<int> n;
    for (const char* day : {"05", "04", "03", "02", "01"})
        n << addContract(QString("%1.05.2004").arg(day), QString("д%1").arg(day));
    build("01.05.2004", "31.05.2004");

    // At the end: the entry before becomes current.
    list->DropCurrentFromList(*spravka);
    EXPECT_EQ(p.state().FiscalisedNumbers, (QVector<int>{n[0], n[1], n[2], n[3]}));
    EXPECT_EQ(p.state().FiscalisedPosition, 4);
    EXPECT_EQ(shownBoxes(), (QStringList{"ул. д02", "Варна"}));
    EXPECT_EQ(sprcount1.text(), "Фискализирани : 4");

    // In the middle: the one that followed becomes current.
    list->MovePrev(*spravka);
    list->MovePrev(*spravka);
    list->DropCurrentFromList(*spravka);
    EXPECT_EQ(p.state().FiscalisedNumbers, (QVector<int>{n[0], n[2], n[3]}));
    EXPECT_EQ(p.state().FiscalisedPosition, 2);
    EXPECT_EQ(shownBoxes(), (QStringList{"ул. д03", "Варна"}));

    for (int i = 0; i < 3; ++i)
        list->DropCurrentFromList(*spravka);
    EXPECT_EQ(p.state().FiscalisedCount, 0);
    EXPECT_EQ(p.state().FiscalisedPosition, 0);
    EXPECT_EQ(sprcount1.text(), "Няма фискализирани.");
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
    list->MovePrev(*spravka); // shows a
    // Whatever row the table was left on, the shown entry's row is written:
    // the address as typed, a blank directorate as a single blank.
    spravka->moveLast();

    Adres_Obekt2.setText("  ул. Нова 5 ");
    Dan_sl2.setText("   ");
    list->Update(*spravka);
    EXPECT_EQ(spravkaRows(), (QStringList{QString("%1 02.05.2004   ул. Нова 5   ").arg(a),
                                          QString("%1 01.05.2004 ул. б Варна").arg(b)}));
    EXPECT_EQ(shownBoxes(), (QStringList{"  ул. Нова 5 ", "   "}));
    // No contract changes.
    EXPECT_EQ(p.sql("base_kasi.db", QString("SELECT Adres_Obekt FROM Kasi_all WHERE Number = %1").arg(a))[0][0],
              "ул. а");

    // A panel opened anew shows no entry: Update stores nothing then.
    FiscalisedList reopened(p.state(), boxes());
    Adres_Obekt2.setText("");
    reopened.Update(*spravka);
    EXPECT_TRUE(spravkaRows()[0].contains("ул. Нова 5"));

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

    list->MovePrev(*spravka);
    ASSERT_EQ(p.messages().shown().size(), 1);
    EXPECT_TRUE(p.messages().shown()[0].contains(QString("Договор № %1").arg(a)));
    EXPECT_EQ(shownBoxes(), (QStringList{" ", " "}));
    Adres_Obekt2.setText("чуждо");
    list->Update(*spravka);
    EXPECT_EQ(spravkaRows().size(), 1);
    EXPECT_FALSE(spravkaRows()[0].contains("чуждо"));
}
