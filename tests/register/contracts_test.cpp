// The main window's contract commands (save, new, copy, search, jump, moves)
// and the counters under the contract.
#include "support/harness.h"

#include "register/contractcounters.h"
#include "register/servise.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace
{

// Database file holding the Kasi_all table, which every stored() and contractCount() query reads.
const QString kBase = QStringLiteral("base_kasi.db");
// The message expected once per date box that cannot be read; tests compare whole lists of it, so
// three bad boxes must give three copies.
const QString kWrongDate = QStringLiteral("Грешна дата.");
// Returned by stored() for an SQL NULL, so a missing value can be told apart from a stored single
// blank " ", which many checks expect instead.
const QString kNull = QStringLiteral("<no value>");

// A stored field as text; kNull when it has no value.
QString stored(TestProgram& p, int number, const QString& name)
{
    // The column name and number are pasted straight into the SQL, so name must be a real Kasi_all
    // column; a number with no row gives "<no row>", which fails against both a value and kNull.
    const auto rows =
        p.sql(kBase, QStringLiteral("SELECT %1 FROM Kasi_all WHERE Number = %2").arg(name).arg(number));
    if (rows.isEmpty())
        return QStringLiteral("<no row>");
    // Only the first column of the first row is read, since Number picks at most one contract.
    const QVariant v = rows.first().first();
    return v.isNull() ? kNull : v.toString();
}

int contractCount(TestProgram& p)
{
    // value(0).value(0) yields an empty variant on an empty result, so the count then reads as 0.
    return p.sql(kBase, QStringLiteral("SELECT count(*) FROM Kasi_all")).value(0).value(0).toInt();
}

// Goes through the window's own number jump, so the contract and its counters are redrawn exactly
// as after a user's search.
void jumpTo(QWidget* w, int number)
{
    setText(w, "Search_dg", QString::number(number));
    click(w, "Search_dog");
}

// Object names of the window's text boxes, index for index with kTextFields below, e.g. box
// "phone" holds column "Phone" and "Dan_sl" holds "Dan_Sl".
const QStringList kTextBoxes = {"phone",       "Variantt",   "model",     "Number_EKA",  "Number_FP",
                                "Dan_sl",      "Dan_Number", "Ime_Firma", "Adres_Firma", "Ime_Obekt",
                                "Adres_Obekt", "mol",        "bulst"};
// Text columns that a new blank contract must store as a single blank " " rather than NULL.
const QStringList kTextFields = {"Phone",       "Variantt",   "Model",     "Number_EKA",  "Number_FP",
                                 "Dan_Sl",      "Dan_Number", "Ime_Firma", "Adres_Firma", "Ime_Obekt",
                                 "Adres_Obekt", "mol",        "bulst"};

} // namespace

// ---------------------------------------------------------------- Update

class ContractSave : public EngineTest
{
};
// The suite is parameterised through this macro, so each TEST_P below runs once for every engine
// parameter it supplies.
FZ_ON_BOTH_ENGINES(ContractSave);

// Each case types into the date box, saves, then checks the Data column, the messages and the
// redrawn box; e.g. "5.3.04" is stored as "05.03.2004" and redrawn with " г." appended, while
// "31.02.2004" is no real date, so Data becomes NULL and one message appears.
TEST_P(ContractSave, DateRuleForEachKindOfBoxText)
{
    // typed is the box text, expected the stored Data, message whether kWrongDate must appear,
    // shown the box text after the redraw.
    struct Case {
        const char* typed;
        QString expected;
        bool message;
        const char* shown;
    } cases[] = {
        {"05.03.2004 г.", "05.03.2004", false, "05.03.2004 г."}, // only the first 10 characters are read
        {"5.3.04", "05.03.2004", false, "05.03.2004 г."},
        {"   ", kNull, false, " "},
        {"31.02.2004", kNull, true, " "},
        {"  05.03.2026", "05.03.2026", false, "05.03.2026 г."}, // blanks before the date are skipped
    };
    TestProgram p;
    // addContract returns the new contract's number, which stored() then uses to read that row
    // back.
    const int n = addContract(p, "Data = '01.01.2020'");
    QWidget* w = p.open("Servise");
    for (const Case& c : cases) {
        // Cleared per case so a message left by an earlier case cannot satisfy or spoil the next
        // comparison.
        p.messages().clear();
        setText(w, "data", c.typed);
        click(w, "Update");
        EXPECT_EQ(stored(p, n, "Data"), c.expected) << c.typed;
        EXPECT_EQ(p.messages().shown(), c.message ? QStringList{kWrongDate} : QStringList{}) << c.typed;
        EXPECT_EQ(text(w, "data"), c.shown) << c.typed;
    }
}

// Update trims text boxes, stores empty or all-blank text as " ", and leaves columns with no box
// on the window (poluch, oso, yn3, tx2, tx6) as they were.
TEST_P(ContractSave, TextRuleAndUntouchedFields)
{
    TestProgram p;
    const int n =
        addContract(p, "Number_EKA = 'ЕКА', poluch = 'п', oso = 'о', yn3 = 1, tx2 = 'т2', tx6 = 'т6'");
    // Gives the model box a list item, so the typed " Тремол " shows that free text outside the
    // list is saved too, trimmed.
    p.sql("list.db", "INSERT INTO models (model) VALUES ('Датекс')");
    QWidget* w = p.open("Servise");
    setText(w, "Ime_Firma", "  Фирма ООД  ");
    setText(w, "mol", "   ");
    setText(w, "phone", "");
    setText(w, "model", " Тремол "); // typed, not one of the items
    setText(w, "Variantt", "2(Втори)");
    setChecked(w, "phyn", true);
    click(w, "Update");

    EXPECT_TRUE(p.messages().shown().isEmpty());
    EXPECT_EQ(stored(p, n, "Ime_Firma"), "Фирма ООД");
    // Both "   " and "" end up as the same single blank.
    EXPECT_EQ(stored(p, n, "mol"), " ");
    EXPECT_EQ(stored(p, n, "Phone"), " ");
    EXPECT_EQ(stored(p, n, "Model"), "Тремол");
    EXPECT_EQ(stored(p, n, "Variantt"), "2(Втори)");
    EXPECT_EQ(stored(p, n, "Number_EKA"), "ЕКА");
    EXPECT_EQ(stored(p, n, "Adres_Obekt"), " "); // shown as " " and saved by the text rule
    EXPECT_EQ(stored(p, n, "phyn"), "1");
    // The termination box was not ticked, so its flag is saved as 0.
    EXPECT_EQ(stored(p, n, "yn2").toInt(), 0);
    // tx1 started with no value and stays so, as the notification box was never ticked here.
    for (const auto& [name, value] : QList<QPair<QString, QString>>{
             {"poluch", "п"}, {"oso", "о"}, {"yn3", "1"}, {"tx2", "т2"}, {"tx6", "т6"}, {"tx1", kNull}})
        EXPECT_EQ(stored(p, n, name), value) << name.toStdString();
    // Update rewrites the shown contract; it must not add a row.
    EXPECT_EQ(contractCount(p), 1);
    // The window shows the contract as stored.
    EXPECT_EQ(text(w, "Ime_Firma"), "Фирма ООД");
    EXPECT_EQ(text(w, "phone"), " ");
    EXPECT_EQ(text(w, "Number"), QString::number(n));
}

// Each unreadable date box gives its own message and stores NULL, yet the save still writes the
// other fields.
TEST_P(ContractSave, ThreeUnreadableDatesGiveThreeMessagesAndTheRestIsSaved)
{
    TestProgram p;
    const int n = addContract(p, "Data = '01.01.2020', End_Data = '01.01.2021', Data_Fisk = '01.01.2020'");
    QWidget* w = p.open("Servise");
    setText(w, "data", "31.02.2004");
    setText(w, "end_data", "xx");
    setText(w, "Data_Fisk", "1.13.2004");
    setText(w, "bulst", "  БГ123 ");
    click(w, "Update");
    EXPECT_EQ(p.messages().shown(), QStringList(3, kWrongDate));
    for (const char* name : {"Data", "End_Data", "Data_Fisk"})
        EXPECT_EQ(stored(p, n, name), kNull) << name;
    EXPECT_EQ(stored(p, n, "bulst"), "БГ123");
    // With End_Data now NULL, both the end-date box and Expired1 are redrawn blank.
    EXPECT_EQ(text(w, "end_data"), " ");
    EXPECT_EQ(text(w, "Expired1"), " ");
}

// Ticking uved1 sets yn1 and stamps tx1 with today (12.12.2026 here) in the "dd.MM.yyyy г." form;
// unticking clears tx1 to " ", and a later tick stamps the new day.
TEST_P(ContractSave, NotificationKeepsItsFirstDateAndTerminationFollowsTheBox)
{
    TestProgram p;
    const int n = addContract(p, "tx1 = ' '");
    QWidget* w = p.open("Servise");

    setChecked(w, "uved1", true);
    click(w, "Update");
    EXPECT_EQ(stored(p, n, "yn1").toInt(), 1);
    EXPECT_EQ(stored(p, n, "tx1"), "12.12.2026 г.");
    EXPECT_EQ(text(w, "uved_data1"), "12.12.2026 г.");

    // Moving the clock forward shows the stamp is not refreshed while the box stays ticked.
    p.clock().setToday(QDate(2026, 12, 13));
    click(w, "Update"); // still ticked: the first date stays
    EXPECT_EQ(stored(p, n, "tx1"), "12.12.2026 г.");

    setChecked(w, "uved1", false);
    click(w, "Update");
    EXPECT_EQ(stored(p, n, "yn1").toInt(), 0);
    EXPECT_EQ(stored(p, n, "tx1"), " ");

    p.clock().setToday(QDate(2026, 12, 14));
    setChecked(w, "uved1", true);
    // A ticked prekr1 sets yn2 and the label reads "ПРЕКРАТЕН"; unticked it reads "АКТИВЕН".
    setChecked(w, "prekr1", true);
    click(w, "Update");
    EXPECT_EQ(stored(p, n, "tx1"), "14.12.2026 г.");
    EXPECT_EQ(stored(p, n, "yn2").toInt(), 1);
    EXPECT_EQ(text(w, "prekr_data1"), "ПРЕКРАТЕН");

    setChecked(w, "prekr1", false);
    click(w, "Update");
    EXPECT_EQ(stored(p, n, "yn2").toInt(), 0);
    EXPECT_EQ(stored(p, n, "tx1"), "14.12.2026 г."); // no date is kept for a termination
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

// ---------------------------------------------------------------- AddNew

class ContractNew : public EngineTest
{
};
FZ_ON_BOTH_ENGINES(ContractNew);

// AddNew inserts a blank row at once, numbered one above the last, and drops text typed into the
// old contract; two clicks give first + 1 and first + 2.
TEST_P(ContractNew, StoresABlankContractAtOnceAndShowsTodayUnsaved)
{
    TestProgram p;
    const int first =
        addContract(p, "Ime_Firma = 'Стара', yn1 = 1, tx1 = '01.01.2026 г.', yn2 = 1, phyn = 1");
    QWidget* w = p.open("Servise");
    setText(w, "Ime_Firma", "незаписана");
    click(w, "AddNew");
    click(w, "AddNew");

    ASSERT_EQ(contractCount(p), 3);
    EXPECT_EQ(stored(p, first, "Ime_Firma"), "Стара");
    const int added = first + 2;
    EXPECT_EQ(text(w, "Number"), QString::number(added));
    // Both new rows are checked, so the second AddNew does not copy the first new row or the old
    // contract.
    for (int n : {first + 1, added}) {
        for (const QString& name : kTextFields)
            EXPECT_EQ(stored(p, n, name), " ") << name.toStdString();
        for (const char* name : {"Data", "End_Data", "Data_Fisk"})
            EXPECT_EQ(stored(p, n, name), kNull) << name;
        for (const char* name : {"phyn", "yn1", "yn2"})
            EXPECT_EQ(stored(p, n, name).toInt(), 0) << name;
        EXPECT_EQ(stored(p, n, "tx1"), " ");
    }
    // The date box shows today, yet Data stays NULL until Update saves it.
    EXPECT_EQ(text(w, "data"), "12.12.2026 г.");
    EXPECT_FALSE(checked(w, "uved1"));
    EXPECT_FALSE(checked(w, "prekr1"));
    EXPECT_EQ(text(w, "prekr_data1"), "АКТИВЕН");
    EXPECT_EQ(text(w, "Ime_Firma"), " ");

    click(w, "Update"); // the date shown becomes the contract's only now
    EXPECT_EQ(stored(p, added, "Data"), "12.12.2026");
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

// With no contracts every command but AddNew is ignored: no row, no message and no redraw.
TEST_P(ContractNew, EmptyTableAllowsOnlyAddNew)
{
    TestProgram p;
    QWidget* w = p.open("Servise");
    setText(w, "Find", "1");
    setText(w, "Search_dg", "1");
    setText(w, "Ime_Firma", "написано");
    for (const char* command :
         {"Update", "Duplicate", "FindNext", "FindPrevious", "Search_dog", "First", "Prev", "Next", "Last"})
        click(w, command);
    EXPECT_EQ(contractCount(p), 0);
    EXPECT_TRUE(p.messages().shown().isEmpty());
    // The typed text surviving proves the window was not reloaded.
    EXPECT_EQ(text(w, "Ime_Firma"), "написано"); // not even redrawn

    click(w, "AddNew");
    ASSERT_EQ(contractCount(p), 1);
    EXPECT_EQ(text(w, "Number"), "1");
    EXPECT_EQ(text(w, "Ime_Firma"), " ");
    // With one contract, Next has nowhere to go and stays on it.
    click(w, "Next");
    EXPECT_EQ(text(w, "Number"), "1");
}

// ---------------------------------------------------------------- Duplicate

class ContractCopy : public EngineTest
{
};
FZ_ON_BOTH_ENGINES(ContractCopy);

// Duplicate inserts a copy built from the boxes as shown, not from the stored row; it is dated
// today, keeps phyn, clears notification and termination, and columns without a box (tx1, poluch)
// get no value.
TEST_P(ContractCopy, CopiesWhatIsShownNotNotifiedNotTerminated)
{
    TestProgram p;
    const int n = addContract(
        p, "Data = '01.01.2020', End_Data = '31.12.2027', Data_Fisk = '5.3.2004', Variantt = '2(Втори)',"
           "Model = 'Датекс', Number_EKA = 'ДТ1', Number_FP = 'ФП1', Dan_Sl = 'София',"
           "Dan_Number = '123', Ime_Firma = 'Стара', Adres_Firma = 'София, ул. 1',"
           "Ime_Obekt = 'Магазин', Adres_Obekt = 'Пловдив, ул. 2', Phone = '0888', mol = 'Иван',"
           "bulst = 'БГ1', phyn = 1, yn1 = 1, tx1 = '01.01.2026 г.', yn2 = 1, poluch = 'п'");
    QWidget* w = p.open("Servise");
    setText(w, "Ime_Firma", "  Нова  ");
    click(w, "Duplicate");

    ASSERT_EQ(contractCount(p), 2);
    const int copy = n + 1;
    EXPECT_EQ(stored(p, n, "Ime_Firma"), "Стара");
    // Unlike Update, the copy keeps the box text untrimmed.
    EXPECT_EQ(stored(p, copy, "Ime_Firma"), "  Нова  "); // the box, untrimmed
    EXPECT_EQ(stored(p, copy, "Data"), "12.12.2026");
    EXPECT_EQ(stored(p, copy, "End_Data"), "31.12.2027");
    // The stored "5.3.2004" was shown normalised, and that shown form is what the copy stores.
    EXPECT_EQ(stored(p, copy, "Data_Fisk"), "05.03.2004");
    const QList<QPair<QString, QString>> same = {{"Variantt", "2(Втори)"}, {"Model", "Датекс"},
                                                 {"Number_EKA", "ДТ1"},    {"Number_FP", "ФП1"},
                                                 {"Dan_Sl", "София"},      {"Dan_Number", "123"},
                                                 {"Phone", "0888"},        {"mol", "Иван"},
                                                 {"bulst", "БГ1"},         {"Adres_Firma", "София, ул. 1"},
                                                 {"Ime_Obekt", "Магазин"}, {"Adres_Obekt", "Пловдив, ул. 2"}};
    for (const auto& [name, value] : same)
        EXPECT_EQ(stored(p, copy, name), value) << name.toStdString();
    EXPECT_EQ(stored(p, copy, "phyn").toInt(), 1);
    EXPECT_EQ(stored(p, copy, "yn1").toInt(), 0);
    EXPECT_EQ(stored(p, copy, "yn2").toInt(), 0);
    EXPECT_EQ(stored(p, copy, "tx1"), kNull);
    EXPECT_EQ(stored(p, copy, "poluch"), kNull);

    // The window moves to the copy and shows it unticked and active.
    EXPECT_EQ(text(w, "Number"), QString::number(copy));
    EXPECT_EQ(text(w, "data"), "12.12.2026 г.");
    EXPECT_FALSE(checked(w, "uved1"));
    EXPECT_EQ(text(w, "uved_data1"), " ");
    EXPECT_FALSE(checked(w, "prekr1"));
    EXPECT_EQ(text(w, "prekr_data1"), "АКТИВЕН");
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

// In a copy, blank boxes store NULL instead of Update's " ", and an unreadable date stores NULL
// with a message.
TEST_P(ContractCopy, BlankBoxesGiveNoValueAndUnreadableDatesAreNeverStored)
{
    TestProgram p;
    const int n = addContract(p, "Dan_Number = '123', End_Data = '31.12.2027', Data_Fisk = '01.01.2020'");
    QWidget* w = p.open("Servise");
    setText(w, "Dan_Number", "   ");
    setText(w, "end_data", "  ");
    setText(w, "Data_Fisk", "99.99.9999 г.");
    setText(w, "data", "не е дата"); // the copy is dated today whatever the box says
    click(w, "Duplicate");

    const int copy = n + 1;
    ASSERT_EQ(contractCount(p), 2);
    // One message only: Data_Fisk's text is unreadable, the blank end-date box is simply empty,
    // and the data box is never read because the copy is dated today.
    EXPECT_EQ(p.messages().shown(), QStringList{kWrongDate});
    EXPECT_EQ(stored(p, copy, "Dan_Number"), kNull);
    EXPECT_EQ(stored(p, copy, "End_Data"), kNull);
    EXPECT_EQ(stored(p, copy, "Data_Fisk"), kNull);
    EXPECT_EQ(stored(p, copy, "Data"), "12.12.2026");
    EXPECT_EQ(stored(p, n, "Dan_Number"), "123");
    EXPECT_EQ(text(w, "Data_Fisk"), " ");
    EXPECT_EQ(text(w, "Expired1"), " ");
}

// ---------------------------------------------------------------- text search

class ContractSearch : public EngineTest
{
};
FZ_ON_BOTH_ENGINES(ContractSearch);

// Eleven columns plus the contract number read as text make the twelve searched fields.
TEST_P(ContractSearch, LooksInTheTwelveFieldsOnlyWithoutRegardToCase)
{
    TestProgram p;
    // One contract per searched field holds the word, in table order; those
    // between hold it only in fields the search leaves out.
    const QStringList searched = {"Number_EKA",  "Number_FP", "Dan_Number",  "Ime_Firma",
                                  "Adres_Firma", "Ime_Obekt", "Adres_Obekt", "Model",
                                  "bulst",       "Phone",     "mol"};
    const QStringList ignored = {"Dan_Sl", "Variantt", "Data", "tx1", "poluch"};
    const int start = addContract(p, "");
    QList<int> expected;
    for (int i = 0; i < searched.size(); ++i) {
        // The word sits inside other text and in another letter case, and "  КЛЮЧ " is typed in
        // capitals with blanks, so a match is a trimmed, case-blind substring test.
        expected << addContract(p, QStringLiteral("%1 = 'а-Ключ-%2'").arg(searched[i]).arg(i));
        // Decoys in between cycle through the ignored columns (i % 5), so a search reading those
        // fields would stop on them.
        addContract(p, QStringLiteral("%1 = 'ключ'").arg(ignored[i % ignored.size()]));
    }
    // The number as decimal text: 777 is found by "77", which nothing else holds.
    addContract(p, "", 777);
    QWidget* w = p.open("Servise");
    jumpTo(w, start);
    setText(w, "Find", "  КЛЮЧ ");
    QList<int> found;
    // Two clicks more than there are matches; a repeated number is recorded once, so staying on
    // the last match adds nothing.
    for (int i = 0; i < expected.size() + 2; ++i) {
        click(w, "FindNext");
        if (found.isEmpty() || found.last() != text(w, "Number").toInt())
            found << text(w, "Number").toInt();
    }
    EXPECT_EQ(found, expected);

    setText(w, "Find", "77");
    // "77" exists only in 777, which lies after the current contract, so a backward search stays
    // put.
    click(w, "FindPrevious"); // backwards from the last finds nothing before it
    EXPECT_EQ(text(w, "Number"), QString::number(expected.last()));
    click(w, "FindNext");
    EXPECT_EQ(text(w, "Number"), "777");
}

// "5" matches 5 and 25 and 50 by number, 7 by its street and 60 by its phone; the first
// FindPrevious lands on 60, and the walk stops at the first and last matches.
TEST_P(ContractSearch, WalksTheMatchesBothWaysAndStopsAtTheEnds)
{
    TestProgram p;
    // "5" is in the numbers 5, 25 and 50, and in a street and a phone.
    addContract(p, "Ime_Firma = 'Алфа'", 3);
    addContract(p, "", 5);
    addContract(p, "Adres_Obekt = 'ул. 15'", 7);
    addContract(p, "", 25);
    addContract(p, "mol = 'Иван'", 40);
    addContract(p, "", 50);
    addContract(p, "Phone = '0885'", 60);
    addContract(p, "bulst = '999'", 70);
    QWidget* w = p.open("Servise");
    setText(w, "Find", "5");
    QStringList path;
    for (int i = 0; i < 7; ++i) {
        click(w, "FindPrevious");
        path << text(w, "Number");
    }
    // From 5 there is no earlier match, so repeated FindPrevious keeps showing 5.
    EXPECT_EQ(path, QStringList({"60", "50", "25", "7", "5", "5", "5"}));
    path.clear();
    for (int i = 0; i < 6; ++i) {
        click(w, "FindNext");
        path << text(w, "Number");
    }
    EXPECT_EQ(path, QStringList({"7", "25", "50", "60", "60", "60"})); // no wrap-around
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

// The current contract matches its own name but the search looks only beyond it, so nothing is
// found and the current contract is reloaded, discarding the typed mol; a blank search text does
// nothing.
TEST_P(ContractSearch, NothingFoundRedrawsTheCurrentContractAnEmptyTextDoesNothing)
{
    TestProgram p;
    addContract(p, "Ime_Firma = 'Първа'");
    const int only = addContract(p, "Ime_Firma = 'Единствена'");
    addContract(p, "Ime_Firma = 'Трета'");
    QWidget* w = p.open("Servise");
    jumpTo(w, only);
    for (const char* command : {"FindNext", "FindPrevious"}) {
        setText(w, "Find", "единствена");
        setText(w, "mol", "незаписано");
        click(w, command);
        EXPECT_EQ(text(w, "Number"), QString::number(only)) << command;
        EXPECT_EQ(text(w, "mol"), " ") << command;
    }
    setText(w, "Find", "   ");
    setText(w, "mol", "незаписано");
    click(w, "FindNext");
    EXPECT_EQ(text(w, "mol"), "незаписано");
}

// Each name must find only its own contract; look-alikes would match if the quote, "*", "?", "#"
// or brackets were taken as pattern or SQL syntax.
TEST_P(ContractSearch, QuotesAndPatternCharactersAreTakenLiterally)
{
    TestProgram p;
    const QStringList names = {"О'Нийл", "А*Б", "АxБ", "Цена 5?", "Цена 55", "№#1", "[Склад]", "Склад"};
    QList<int> numbers;
    for (const QString& name : names)
        numbers << addContract(p, QStringLiteral("Ime_Firma = '%1'").arg(QString(name).replace("'", "''")));
    QWidget* w = p.open("Servise");
    for (int i = 0; i < names.size(); ++i) {
        if (i == 2 || i == 4 || i == 7)
            continue; // the look-alikes, only to be skipped
        jumpTo(w, 1);
        setText(w, "Find", names[i]);
        // The first name is in the first contract, which a forward search from it would skip, so
        // this one searches back from the last.
        if (i == 0) { // the first contract: search back from the last
            jumpTo(w, numbers.last());
            click(w, "FindPrevious");
        } else {
            click(w, "FindNext");
        }
        EXPECT_EQ(text(w, "Number"), QString::number(numbers[i])) << names[i].toStdString();
        // A second FindNext staying put shows no later contract, look-alike included, matches.
        click(w, "FindNext"); // and no look-alike after it
        EXPECT_EQ(text(w, "Number"), QString::number(numbers[i])) << names[i].toStdString();
    }
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

// ---------------------------------------------------------------- number jump

class ContractJump : public EngineTest
{
};
FZ_ON_BOTH_ENGINES(ContractJump);

// Only a whole number of an existing contract moves the window; quotes, SQL-like text, decimals,
// negatives and a number too big for an integer leave it on 30.
TEST_P(ContractJump, GoesToTheTypedNumberOrStays)
{
    struct Case {
        const char* typed;
        const char* shown;
    } cases[] = {
        {"12", "12"},  {" 12 ", "12"},          {"99", "30"},
        {"abc", "30"}, {"1 or Number>0", "30"}, {"12'", "30"},
        {"1.5", "30"}, {"-12", "30"},           {"99999999999999999999", "30"},
    };
    TestProgram p;
    addContract(p, "Ime_Firma = 'Първа'", 1);
    addContract(p, "Ime_Firma = 'Дванадесета'", 12);
    addContract(p, "Ime_Firma = 'Тридесета'", 30);
    QWidget* w = p.open("Servise");
    for (const Case& c : cases) {
        // Last puts every case on 30 first, so "stays" reads as 30.
        click(w, "Last");
        setText(w, "mol", "незаписано");
        setText(w, "Search_dg", c.typed);
        click(w, "Search_dog");
        EXPECT_EQ(text(w, "Number"), c.shown) << c.typed;
        // The contract is reloaded even when the number is not found, dropping the typed mol.
        EXPECT_EQ(text(w, "mol"), " ") << c.typed; // redrawn, found or not
        // The typed number is left in the search box.
        EXPECT_EQ(text(w, "Search_dg"), c.typed);
    }
    // A blank number does nothing at all, not even a reload.
    setText(w, "Search_dg", "  ");
    setText(w, "mol", "незаписано");
    click(w, "Search_dog");
    EXPECT_EQ(text(w, "mol"), "незаписано");
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

// ---------------------------------------------------------------- moves

class ContractMoves : public EngineTest
{
};
FZ_ON_BOTH_ENGINES(ContractMoves);

// Moves follow the numbers 2, 4 and 9 in order despite the gaps, reload each time, and stay put at
// either end.
TEST_P(ContractMoves, StepThroughAndStayAtTheEnds)
{
    TestProgram p;
    for (int n : {2, 4, 9})
        addContract(p, "", n);
    QWidget* w = p.open("Servise");
    const QList<QPair<const char*, const char*>> steps = {
        {"Next", "9"}, {"Prev", "4"},  {"Prev", "2"}, {"Prev", "2"}, {"Next", "4"},
        {"Last", "9"}, {"First", "2"}, {"Next", "4"}, {"Next", "9"}, {"Next", "9"},
    };
    for (const auto& [command, number] : steps) {
        // Typed text that must be gone after each move proves the contract was reloaded.
        setText(w, "Ime_Firma", "незаписано");
        click(w, command);
        EXPECT_EQ(text(w, "Number"), number) << command;
        EXPECT_EQ(text(w, "Ime_Firma"), " ") << command;
    }
}

// ---------------------------------------------------------------- counters

class ContractCounters : public EngineTest
{
};
FZ_ON_BOTH_ENGINES(ContractCounters);

// Label23 counts contracts whose trimmed device number equals this one, case kept; Label22 counts
// dossier lines whose trimmed dognmbr equals the contract number; Label25 counts contracts of the
// same tax number; the flag and red Label25 mean some contract whose tax number contains this one
// ended before today.
TEST_P(ContractCounters, CountExactTrimmedValuesAndFlagEveryContractOfTheTaxNumber)
{
    TestProgram p;
    // Today is 12.12.2026.
    addContract(p, "Number_EKA = '123', Dan_Number = '200', End_Data = '12.12.2026'", 1);
    addContract(p, "Number_EKA = '51234', Dan_Number = '2000', End_Data = '11.12.2026'", 2);
    addContract(p, "Number_EKA = ' 123 ', Dan_Number = ' 200 '", 3);
    addContract(p, "Number_EKA = 'ab1', Dan_Number = '300', End_Data = '   '", 4);
    addContract(p, "Number_EKA = 'AB1', Dan_Number = '300', End_Data = '13.12.2026'", 5);
    addContract(p, "Number_EKA = '   ', Dan_Number = '   ', End_Data = '01.01.2000'", 6);
    addContract(p, "Number_EKA = 'Б*', Dan_Number = '3', End_Data = '11.12.2026'", 12);
    // For contract 1 the lines "1", "1" and " 1 " match after trimming, giving its 3 repairs;
    // "11", "10", "112" merely contain it.
    for (const char* line : {"1", "1", " 1 ", "11", "21", "10", "12", "112", "120"})
        p.sql("sets.db", QStringLiteral("INSERT INTO dosie (dognmbr) VALUES ('%1')").arg(line));
    p.sql("sets.db", "INSERT INTO dosie (dognmbr) VALUES (NULL)");

    struct Case {
        int number;
        int devices, repairs, clients;
        bool expired;
    } cases[] = {
        {1, 2, 3, 2, true},                      // 51234 is found but not counted; 2000 expired flags 200
        {2, 1, 0, 1, true},  {3, 2, 0, 2, true}, // values with blanks around compare trimmed
        {4, 1, 0, 2, false},                     // letter case counts; blank and future ends never flag
        {6, 0, 0, 0, false},                     // blank values: nothing searched
        {12, 1, 1, 1, true},                     // "3" is in 300 too, but only 12 has ended
        {5, 1, 0, 2, false},                     // values of the earlier contract never remain
    };
    QWidget* w = p.open("Servise");
    for (const Case& c : cases) {
        jumpTo(w, c.number);
        ASSERT_EQ(text(w, "Number"), QString::number(c.number));
        EXPECT_EQ(text(w, "Label23"), QStringLiteral("Брой Договори на ФУ : %1").arg(c.devices)) << c.number;
        EXPECT_EQ(text(w, "Label22"), QStringLiteral("Брой ремонти за Договора : %1").arg(c.repairs))
            << c.number;
        EXPECT_EQ(text(w, "Label25"), QStringLiteral("Брой ФУ на тази фирма : %1").arg(c.clients))
            << c.number;
        // The flag is kept in the shared state, which other code can read after the redraw.
        EXPECT_EQ(p.state().ClientHasExpiredContract, c.expired) << c.number;
        const QString colour = control<QLabel>(w, "Label25")->styleSheet();
        // Red for a flagged client, green otherwise; the other two counters stay white.
        EXPECT_TRUE(colour.contains(c.expired ? "255, 0, 0" : "0, 192, 0")) << c.number;
        for (const char* white : {"Label23", "Label22"})
            EXPECT_TRUE(control<QLabel>(w, white)->styleSheet().contains("white")) << white;
    }
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

// What only a file has: its absence, its locks, SQLite's own SQL.
class ContractCountersFiles : public EngineTest
{
};
FZ_ON_FILES(ContractCountersFiles);

// CountContractLinks reads the Number, Number_EKA and Dan_Number controls of the widget it is
// given, not of the open window, and fills the counts in the shared state; the 40000 dossier
// lines, above 32767, match after trimming.
TEST_P(ContractCountersFiles, ReadTheWindowTheyAreGivenAndNameAMissingFile)
{
    TestProgram p;
    addContract(p, "Number_EKA = 'К1', Dan_Number = '111', End_Data = '01.01.2020'");
    addContract(p, "Number_EKA = 'К1', Dan_Number = '111'");
    // More lines than a 16-bit count holds, half of them padded with blanks.
    p.sql("sets.db", "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 40000) "
                     "INSERT INTO dosie (dognmbr) SELECT CASE WHEN x % 2 THEN '7' ELSE ' 7 ' END FROM c");

    // Another contract window, with controls of the same names.
    QWidget browser;
    auto* number = new QLabel(QStringLiteral("7"), &browser);
    number->setObjectName("Number");
    auto* device = new QLineEdit(QStringLiteral(" К1"), &browser);
    device->setObjectName("Number_EKA");
    auto* client = new QLineEdit(QStringLiteral("111 "), &browser);
    client->setObjectName("Dan_Number");

    QString error;
    // " К1" and "111 " are trimmed, so both stored contracts count, and the first one's 2020 end
    // sets the flag.
    EXPECT_TRUE(CountContractLinks(p.state(), &browser, &error));
    EXPECT_EQ(p.state().DeviceContractCount, 2);
    EXPECT_EQ(p.state().ContractRepairCount, 40000);
    EXPECT_EQ(p.state().ClientDeviceCount, 2);
    EXPECT_TRUE(p.state().ClientHasExpiredContract);

    // Without sets.db the call returns false, names the file in error, resets the repair count to
    // 0 and leaves the device count from before.
    QFile::remove(p.folder() + "/sets.db");
    EXPECT_FALSE(CountContractLinks(p.state(), &browser, &error));
    EXPECT_TRUE(error.contains("sets.db"));
    EXPECT_EQ(p.state().ContractRepairCount, 0);
    EXPECT_EQ(p.state().DeviceContractCount, 2);
}

// The counters are recomputed on every reload, so changes made by another window or by this
// window's own commands show up after the next move or save.
TEST_P(ContractCounters, FollowChangesMadeThroughTheWindowAndElsewhere)
{
    TestProgram p;
    const int n = addContract(p, "Number_EKA = 'К1', Dan_Number = '100'");
    QWidget* w = p.open("Servise");
    auto counters = [&] { return QStringList{text(w, "Label23"), text(w, "Label22"), text(w, "Label25")}; };
    auto expected = [](int devices, int repairs, int clients) {
        return QStringList{QStringLiteral("Брой Договори на ФУ : %1").arg(devices),
                           QStringLiteral("Брой ремонти за Договора : %1").arg(repairs),
                           QStringLiteral("Брой ФУ на тази фирма : %1").arg(clients)};
    };
    EXPECT_EQ(counters(), expected(1, 0, 1));

    // A dossier line written by another window.
    p.sql("sets.db", QStringLiteral("INSERT INTO dosie (dognmbr) VALUES ('%1')").arg(n));
    // The contract is unchanged; only reloading it picks up the new dossier line.
    click(w, "First");
    EXPECT_EQ(counters(), expected(1, 1, 1));

    click(w, "Duplicate");
    // The copy shares the device and tax numbers, giving 2 and 2, and has no dossier lines of its
    // own.
    EXPECT_EQ(counters(), expected(2, 0, 2));

    setText(w, "Number_EKA", "К2");
    setText(w, "end_data", "01.01.2020");
    click(w, "Update");
    // After the copy takes K2 its device count falls to 1, while both still share tax number 100
    // and the copy's 2020 end flags it.
    EXPECT_EQ(counters(), expected(1, 0, 2));
    EXPECT_TRUE(control<QLabel>(w, "Label25")->styleSheet().contains("255, 0, 0"));

    click(w, "First"); // the copy's ended validity flags the client of the first too
    EXPECT_EQ(counters(), expected(1, 1, 2));
    EXPECT_TRUE(control<QLabel>(w, "Label25")->styleSheet().contains("255, 0, 0"));
    EXPECT_TRUE(p.messages().shown().isEmpty());
}
