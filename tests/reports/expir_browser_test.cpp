// The expired-contracts browser as the panels' list buttons open it: its
// show, moves over the list, save, the client's list and the report-record
// windows that read its contract.
#include "support/faults.h"
#include "support/harness.h"

#include "platform/ui/windowregistry.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>

#include <gtest/gtest.h>

namespace
{

// Contracts 1..n, each valid until a day of June 2005, firm "Фирма <n>".
void addContracts(TestProgram& p, int n)
{
    // Contract i gets the two-digit day i in June 2005, the firm "Фирма i" and tax number 1000 +
    // i. For example, i = 2 gives '02.06.2005', 'Фирма 2' and '1002'. The day is valid only while
    // n is at most 30.
    for (int i = 1; i <= n; ++i)
        addContract(p, QStringLiteral("End_Data = '%1.06.2005', Ime_Firma = 'Фирма %2', Dan_Number = '%3'")
                           .arg(i, 2, 10, QLatin1Char('0'))
                           .arg(i)
                           .arg(1000 + i));
}

// A list button of a panel clicked with the period typed: the browser it opened.
QWidget* list(TestProgram& p, const char* panel, const char* button, const QString& from, const QString& to)
{
    QWidget* w = p.open(panel);
    setText(w, "exp1", from);
    setText(w, "exp2", to);
    click(w, button);
    settle();
    return p.state().windows().find("Expir");
}

// The default period covers all of 2005, so every contract from addContracts falls inside it.
QWidget* listAll(TestProgram& p, const QString& from = "01.01.2005", const QString& to = "31.12.2005")
{
    return list(p, "maint2", "Expired", from, to);
}

QString firm(QWidget* browser)
{
    // Reads the Ime_Firma box as shown, which may be unsaved typed text.
    return text(browser, "Ime_Firma");
}

} // namespace

// The fixture holds nothing, so each test builds its own TestProgram and its own data.
class ExpirBrowser : public EngineTest
{
};
FZ_ON_BOTH_ENGINES(ExpirBrowser);

TEST_P(ExpirBrowser, ReportsPanelListOpensTheBrowserOnTheFirstContractAndCloses)
{
    TestProgram p;
    p.sql("list.db", "INSERT INTO models (model) VALUES (' Тремол '), ('Датекс')");
    p.sql("dann.db", "INSERT INTO models (model, svid_nmb) VALUES ('Пловдив', 'ул. 1'), ('Бургас', 'ул. 2')");
    // The first contract ended in 2004 and falls outside the December 2026 period, so the list
    // holds contracts 2 and 3 (total 2), and the browser opens on 2.
    addContract(p, "End_Data = '01.01.2004'");
    addContract(
        p, "Data = '5.3.2004', End_Data = '12.12.2026', Data_Fisk = '01.02.2005', Variantt = '2(Втори)',"
           "Model = 'Датекс', Number_EKA = '   ', Number_FP = ' 0012 ', Dan_Sl = 'София',"
           "Dan_Number = '123', Ime_Firma = 'Фирма ООД', phyn = 1, yn1 = 1, tx1 = '01.01.2026 г.', yn2 = 1");
    addContract(p, "End_Data = '11.12.2026'");
    QWidget* b = listAll(p, "01.12.2026", "31.12.2026");
    ASSERT_NE(b, nullptr);
    // Opening the browser closes the reports panel.
    EXPECT_FALSE(p.state().windows().isOpen("maint2"));
    EXPECT_EQ(b->windowTitle(), "Изтичащи договори от 01.12.2026 до 31.12.2026 Общо : 2");

    EXPECT_EQ(text(b, "Number"), "2");
    // '5.3.2004' is shown zero-padded with the " г." suffix.
    EXPECT_EQ(text(b, "data"), "05.03.2004 г.");
    EXPECT_EQ(text(b, "end_data"), "12.12.2026 г.");
    EXPECT_EQ(text(b, "Expired1"), "ВАЛИДЕН ДОГОВОР"); // valid until today
    EXPECT_EQ(text(b, "Data_Fisk"), "01.02.2005 г.");
    EXPECT_EQ(text(b, "Variantt"), "2(Втори)");
    EXPECT_EQ(text(b, "model"), "Датекс");
    EXPECT_EQ(text(b, "Dan_sl"), "София"); // not one of the items
    // Number_EKA holds only spaces and shows as a single space. Number_FP keeps its padding, and
    // the unset Ime_Obekt shows " ".
    EXPECT_EQ(text(b, "Number_EKA"), " ");
    EXPECT_EQ(text(b, "Number_FP"), " 0012 ");
    EXPECT_EQ(text(b, "Ime_Obekt"), " ");
    // yn1 = 1 ticks uved1 and shows tx1 in uved_data1. yn2 = 1 ticks prekr1, and its label reads
    // the red "ПРЕКРАТЕН".
    EXPECT_TRUE(checked(b, "phyn"));
    EXPECT_TRUE(checked(b, "uved1"));
    EXPECT_EQ(text(b, "uved_data1"), "01.01.2026 г.");
    EXPECT_TRUE(checked(b, "prekr1"));
    EXPECT_EQ(text(b, "prekr_data1"), "ПРЕКРАТЕН");
    EXPECT_TRUE(control<QLabel>(b, "prekr_data1")->styleSheet().contains("255, 0, 0"));
    EXPECT_EQ(text(b, "Label23"), "Брой Договори на ФУ : 0");
    EXPECT_EQ(text(b, "Label25"), "Брой ФУ на тази фирма : 1");

    // The pick lists in table order, as the lists hold them.
    auto* model = control<QComboBox>(b, "model");
    // The two-entry count shows the pick list comes only from list.db's table. Variantt has three
    // entries, none of them seeded here.
    ASSERT_EQ(model->count(), 2);
    EXPECT_EQ(model->itemText(0), "Тремол");
    EXPECT_EQ(control<QComboBox>(b, "Dan_sl")->itemText(0), "Пловдив");
    EXPECT_EQ(control<QComboBox>(b, "Variantt")->count(), 3);

    // Contract 3 ended one day before contract 2 and is shown as expired. With yn2 unset, its
    // label reads "АКТИВЕН".
    click(b, "Next");
    EXPECT_EQ(text(b, "Number"), "3");
    EXPECT_EQ(text(b, "Expired1"), "ИЗТЕКЪЛ ДОГОВОР");
    EXPECT_EQ(text(b, "prekr_data1"), "АКТИВЕН");
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

TEST_P(ExpirBrowser, ControlsCarryTheirTooltips)
{
    TestProgram p;
    addContracts(p, 1);
    QWidget* b = listAll(p);
    ASSERT_NE(b, nullptr);
    const QList<QPair<QString, QString>> tips = {
        {"First", "Първи Договор"},
        {"Prev", "Предишен Договор"},
        {"Next", "Следващ Договор"},
        {"Last", "Последен Договор"},
        {"Update", "Запис на текущия Договор"},
        {"firm_dg", "Преглед на всички договори на Фирмата"},
        {"Spravka", "Попълване на справка за ТДД  и отпечатване на Свидетелство"},
        {"Exits", "Изход"},
        {"Dan_sl", "Търсене по начални букви със стрелките нагоре и надолу"},
        {"model", "Търсене по начални букви със стрелките нагоре и надолу"},
    };
    // Each control is found by name, and its tooltip must match exactly.
    for (const auto& [name, tip] : tips)
        EXPECT_EQ(controlWidget(b, name)->toolTip(), tip) << name.toStdString();
}

TEST_P(ExpirBrowser, MovesStayWithinTheListAndReadTheContractAgain)
{
    TestProgram p;
    addContracts(p, 3);
    QWidget* b = listAll(p);
    ASSERT_NE(b, nullptr);
    const struct {
        const char* button;
        const char* firm;
    } steps[] = {
        {"Prev", "Фирма 1"},  {"Next", "Фирма 2"}, {"Next", "Фирма 3"}, {"Next", "Фирма 3"},
        {"First", "Фирма 1"}, {"Last", "Фирма 3"}, {"Prev", "Фирма 2"},
    };
    for (const auto& s : steps) {
        // The typed name is overwritten before each move. The move must show the stored firm, so
        // typed text is discarded, not saved.
        setText(b, "Ime_Firma", "написано");
        click(b, s.button);
        EXPECT_EQ(firm(b), s.firm) << s.button;
    }
    // A move at the end shows the same contract again as it is stored now.
    p.sql("base_kasi.db", "UPDATE Kasi_all SET Ime_Firma = 'Друга' WHERE Number = 1");
    click(b, "First");
    click(b, "Prev");
    EXPECT_EQ(firm(b), "Друга");
}

TEST_P(ExpirBrowser, ANewListKeepsThePositionWithinItsCount)
{
    TestProgram p;
    addContracts(p, 6);
    QWidget* b = listAll(p);
    ASSERT_NE(b, nullptr);
    click(b, "Last");
    EXPECT_EQ(firm(b), "Фирма 6");
    setText(b, "mol", "написано");

    // Two contracts on the tax-directorate panel: the contract stays until a move.
    EXPECT_EQ(list(p, "maint", "Expired", "01.06.2005", "02.06.2005"), b);
    EXPECT_EQ(text(p.state().windows().find("maint"), "expcount1"), "Изтекли : 2");
    EXPECT_EQ(firm(b), "Фирма 6");
    EXPECT_EQ(text(b, "mol"), "написано");
    // The position (6) is past the new count (2), so Prev lands on the list's last entry rather
    // than on 5.
    click(b, "Prev");
    EXPECT_EQ(firm(b), "Фирма 2"); // the last of the new list, not past it
    click(b, "Last");
    click(b, "Next");
    EXPECT_EQ(firm(b), "Фирма 2");
    click(b, "First");
    EXPECT_EQ(firm(b), "Фирма 1");

    // An empty list: nothing moves and nothing is saved; the contract stays.
    list(p, "maint", "Expired", "01.01.2010", "31.12.2010");
    EXPECT_EQ(text(p.state().windows().find("maint"), "expcount1"), "Няма изтекли.");
    setText(b, "Ime_Firma", "незаписано");
    // With an empty list, all five buttons do nothing: the typed name stays in the box and row 1
    // is not updated.
    for (const char* button : {"First", "Prev", "Next", "Last", "Update"})
        click(b, button);
    EXPECT_EQ(firm(b), "незаписано");
    EXPECT_EQ(p.sql("base_kasi.db", "SELECT Ime_Firma FROM Kasi_all WHERE Number = 1")[0][0], "Фирма 1");
}

TEST_P(ExpirBrowser, AListedContractThatIsGoneShowsBlanksAndIsLeftAlone)
{
    TestProgram p;
    addContracts(p, 3);
    QWidget* b = listAll(p);
    ASSERT_NE(b, nullptr);
    // Contract 2 is deleted after listing, so the list still holds its entry.
    p.sql("base_kasi.db", "DELETE FROM Kasi_all WHERE Number = 2");
    click(b, "Next");
    // A listed entry with no stored row shows a single space in every box, and the firm's device
    // count drops to 0.
    EXPECT_EQ(text(b, "Number"), " ");
    EXPECT_EQ(firm(b), " ");
    EXPECT_EQ(text(b, "Expired1"), " ");
    EXPECT_EQ(text(b, "Label25"), "Брой ФУ на тази фирма : 0");

    // On that blank entry, Update stores nothing, and Spravka and firm_dg open no window. The
    // stored rows stay as they were, and Next still reaches contract 3.
    setText(b, "Ime_Firma", "чуждо");
    click(b, "Update");
    click(b, "Spravka");
    click(b, "firm_dg");
    EXPECT_FALSE(p.state().windows().isOpen("svidExpir"));
    EXPECT_FALSE(p.state().windows().isOpen("spr_firm"));
    EXPECT_EQ(p.sql("base_kasi.db", "SELECT Ime_Firma FROM Kasi_all ORDER BY Number"),
              (QVector<QVector<QVariant>>{{"Фирма 1"}, {"Фирма 3"}}));
    click(b, "Next");
    EXPECT_EQ(firm(b), "Фирма 3");
}

TEST_P(ExpirBrowser, SaveStoresTheShownContractByTheMainWindowsRules)
{
    TestProgram p;
    addContracts(p, 2);
    p.sql("base_kasi.db", "UPDATE Kasi_all SET poluch = 'п', tx2 = 'т' WHERE Number = 2");
    QWidget* b = listAll(p);
    ASSERT_NE(b, nullptr);
    click(b, "Next");
    // These inputs exercise each save rule. An unpadded date is stored padded. "abc" triggers the
    // one "Грешна дата." message and stores NULL. The " г." suffix is dropped. The name is
    // trimmed. Blank mol is stored as one space. Ticking uved1 and prekr1 sets yn1 and yn2, and
    // tx1 gets a date.
    setText(b, "data", "1.2.2009");
    setText(b, "end_data", "abc");
    setText(b, "Data_Fisk", "03.04.2005 г.");
    setText(b, "Ime_Firma", "  Нова  ");
    setText(b, "mol", "   ");
    setText(b, "Variantt", "3(Трети)");
    setChecked(b, "uved1", true);
    setChecked(b, "prekr1", true);
    click(b, "Update");

    EXPECT_EQ(p.messages().shown(), QStringList{"Грешна дата."});
    const auto row =
        p.sql("base_kasi.db", "SELECT Data, End_Data, Data_Fisk, Ime_Firma, mol, Variantt, yn1, tx1, "
                              "yn2, poluch, tx2 FROM Kasi_all WHERE Number = 2")[0];
    EXPECT_EQ(row, (QVector<QVariant>{"01.02.2009", QVariant(), "03.04.2005", "Нова", " ", "3(Трети)", 1,
                                      "12.12.2026 г.", 1, "п", "т"}));
    EXPECT_EQ(p.sql("base_kasi.db", "SELECT Ime_Firma FROM Kasi_all WHERE Number = 1")[0][0], "Фирма 1");
    // Shown again as stored, at the same position.
    EXPECT_EQ(text(b, "Number"), "2");
    EXPECT_EQ(text(b, "data"), "01.02.2009 г.");
    EXPECT_EQ(text(b, "end_data"), " ");
    EXPECT_EQ(text(b, "Expired1"), " ");
    EXPECT_EQ(text(b, "uved_data1"), "12.12.2026 г.");
    EXPECT_EQ(text(b, "prekr_data1"), "ПРЕКРАТЕН");

    // A later save keeps the notification date; unticking clears it.
    p.clock().setToday(QDate(2027, 1, 5));
    click(b, "Update");
    EXPECT_EQ(p.sql("base_kasi.db", "SELECT tx1 FROM Kasi_all WHERE Number = 2")[0][0], "12.12.2026 г.");
    setChecked(b, "uved1", false);
    click(b, "Update");
    EXPECT_EQ(p.sql("base_kasi.db", "SELECT yn1, tx1 FROM Kasi_all WHERE Number = 2")[0],
              (QVector<QVariant>{0, " "}));
    EXPECT_EQ(text(b, "uved_data1"), " ");
}

// On files only: these set up their case with a file's own means (a removed
// file, a lock, SQLite's own SQL).
class ExpirBrowserFiles : public EngineTest
{
};
FZ_ON_FILES(ExpirBrowserFiles);

// A save reads what it shows before its commit: another program that takes
// the file right after the commit does not stop the redraw, and the next
// save stores again.
TEST_P(ExpirBrowserFiles, ASaveShowsTheContractReadBeforeItsCommit)
{
    LockAfterCommit other; // before the program opens its files
    ASSERT_TRUE(other.registered());
    TestProgram p;
    addContracts(p, 1);
    QWidget* b = listAll(p);
    ASSERT_NE(b, nullptr);
    setText(b, "Ime_Firma", "Първа фирма");
    other.arm(QDir(p.folder()).filePath("base_kasi.db"), "DELETE FROM Kasi_all");
    p.messages().clear();
    click(b, "Update");
    ASSERT_TRUE(other.held());
    // The redraw uses what was read before the commit, so the taken file raises no message and the
    // box shows the saved name.
    EXPECT_TRUE(p.messages().shown().isEmpty()) << p.messages().shown().join(" | ").toStdString();
    EXPECT_EQ(text(b, "Ime_Firma"), "Първа фирма");
    // Once the file is released, row 1 holds the saved name. A second save then stores again
    // without a message.
    other.release();
    EXPECT_EQ(p.sql("base_kasi.db", "SELECT Ime_Firma FROM Kasi_all WHERE Number = 1")[0][0], "Първа фирма");

    setText(b, "Ime_Firma", "Втора фирма");
    p.messages().clear();
    click(b, "Update");
    EXPECT_TRUE(p.messages().shown().isEmpty()) << p.messages().shown().join(" | ").toStdString();
    EXPECT_EQ(p.sql("base_kasi.db", "SELECT Ime_Firma FROM Kasi_all WHERE Number = 1")[0][0], "Втора фирма");
}

// A step that cannot read leaves the browser on its entry: the report record
// and the client's contracts take that entry once the file is free.
TEST_P(ExpirBrowserFiles, AfterAFailedStepTheButtonsActOnTheEntryShown)
{
    TestProgram p;
    addContracts(p, 3);
    // The main window is opened before listing, as in the other tests that use firm_dg.
    p.open("Servise");
    QWidget* b = listAll(p);
    ASSERT_NE(b, nullptr);
    click(b, "Next");
    p.messages().clear();
    {
        // The lock lasts only for this block, so only the second Next meets a taken file. The
        // later clicks run after it is released.
        FileLock lock(QDir(p.folder()).filePath("base_kasi.db"));
        ASSERT_TRUE(lock.held());
        click(b, "Next");
    }
    // The failed read raises one message naming the file, and the browser stays on contract 2.
    EXPECT_EQ(p.messages().shown(),
              QStringList{"Файлът base_kasi.db е зает от друга програма и не може да бъде прочетен."});
    EXPECT_EQ(firm(b), "Фирма 2");

    click(b, "Spravka");
    settle();
    QWidget* entry = p.state().windows().find("svidExpir");
    ASSERT_NE(entry, nullptr);
    // Both windows take the entry still shown: the report record reads contract 2, and the client
    // list uses its tax number 1000 + 2 = 1002.
    EXPECT_EQ(text(entry, "dog_nmb"), "2");
    click(b, "firm_dg");
    settle();
    EXPECT_EQ(p.state().ClientTaxNumber, "1002");
    QWidget* clients = p.state().windows().find("spr_firm");
    ASSERT_NE(clients, nullptr);
    EXPECT_EQ(text(clients, "dog_n(1)"), "2");
}

TEST_P(ExpirBrowser, TypedChangesSurviveALeaveAndReturn)
{
    TestProgram p;
    addContracts(p, 1);
    p.open("Servise");
    QWidget* b = listAll(p);
    ASSERT_NE(b, nullptr);
    // Typed text is not saved or re-read when another window comes forward and the browser
    // returns.
    setText(b, "Ime_Firma", "незаписано");
    p.state().windows().bringForward(p.state().windows().find("Servise"));
    settle();
    p.state().windows().bringForward(qobject_cast<WorkingWindow*>(b));
    settle();
    EXPECT_EQ(firm(b), "незаписано");
}

TEST_P(ExpirBrowser, ClientListIsOfTheTaxNumberAsShownAndLeavesTheBrowser)
{
    TestProgram p;
    addContracts(p, 2);
    // The third contract ends in 2010, outside the listed period, but it shares tax number 555,
    // which is typed with spaces into contract 2's box.
    addContract(p, "End_Data = '01.01.2010', Dan_Number = '555', Ime_Firma = 'Друга'");
    p.open("Servise");
    QWidget* b = listAll(p);
    ASSERT_NE(b, nullptr);
    click(b, "Next");
    setText(b, "Dan_Number", " 555 ");
    click(b, "firm_dg");
    settle();
    // The tax number is passed on exactly as typed, spaces included, and the client list finds one
    // contract for it.
    EXPECT_EQ(p.state().ClientTaxNumber, " 555 ");
    QWidget* clients = p.state().windows().find("spr_firm");
    ASSERT_NE(clients, nullptr);
    EXPECT_EQ(clients->windowTitle(), "Договори общо : 1");

    // The contract picked there becomes the main window's; the browser keeps its own.
    click(clients, "dog_n(1)");
    settle();
    EXPECT_EQ(text(p.state().windows().find("Servise"), "Ime_Firma"), "Друга");
    EXPECT_EQ(text(b, "Dan_Number"), " 555 ");
    EXPECT_EQ(firm(b), "Фирма 2");
    click(b, "Prev");
    EXPECT_EQ(firm(b), "Фирма 1");
}

TEST_P(ExpirBrowser, ReportRecordWindowsReadTheBrowsersContract)
{
    TestProgram p;
    addContracts(p, 2);
    p.sql("base_kasi.db", "UPDATE Kasi_all SET Adres_Firma = 'София, ул. 1', Phone = '02 123', phyn = 1 "
                          "WHERE Number = 2");
    QWidget* b = listAll(p);
    ASSERT_NE(b, nullptr);
    click(b, "Next");
    setText(b, "Ime_Obekt", "Незаписан обект");
    click(b, "Spravka");
    settle();
    QWidget* entry = p.state().windows().find("svidExpir");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(text(entry, "dog_nmb"), "2");
    EXPECT_EQ(text(entry, "firma"), "Фирма 2");
    EXPECT_EQ(text(entry, "obekt"), "Незаписан обект");
    EXPECT_EQ(text(entry, "dan_nmb"), "1002");
    // data_end comes from contract 2's End_Data, and dan_nmb from its tax number 1002.
    EXPECT_EQ(text(entry, "data_end"), "02.06.2005 г.");
    EXPECT_EQ(text(entry, "f_town"), "София");
    EXPECT_EQ(text(entry, "ob_phone"), "02 123");
    EXPECT_TRUE(checked(entry, "Option3"));
    EXPECT_EQ(text(entry, "s_reason"), "0 - Друга");

    // Open, it is only brought forward and reads nothing again.
    click(b, "First");
    click(b, "Spravka");
    EXPECT_EQ(p.state().windows().find("svidExpir"), entry);
    EXPECT_EQ(text(entry, "dog_nmb"), "2");

    // Its records browser takes the contract the browser shows now.
    p.sql("term.db", "INSERT INTO tdd_spr (nmb_dog, name_f) VALUES ('1', 'Първа')");
    p.sql("term.db", "INSERT INTO tdd_spr (nmb_dog, name_f) VALUES ('2', 'Втора')");
    click(entry, "checker");
    settle();
    QWidget* records = p.state().windows().find("svidLook2");
    ASSERT_NE(records, nullptr);
    EXPECT_EQ(text(records, "firma").trimmed(), "Първа");
}

TEST_P(ExpirBrowser, ExitClosesAndTheNextListOpensItAtTheFirstEntry)
{
    TestProgram p;
    addContracts(p, 3);
    QWidget* b = listAll(p);
    ASSERT_NE(b, nullptr);
    click(b, "Last");
    // Exit closes the browser. The next list button must open a new one rather than keep the old
    // position.
    click(b, "Exits");
    settle();
    EXPECT_FALSE(p.state().windows().isOpen("Expir"));
    b = list(p, "maint2", "Expired3", "01.01.2005", "31.12.2005");
    EXPECT_EQ(b, nullptr); // none terminated: the panel stays, no browser
    EXPECT_EQ(text(p.state().windows().find("maint2"), "expcount1"), "Няма прекратени.");
    // The newly opened browser starts on the first entry; its title reports all three contracts.
    b = list(p, "maint2", "Expired2", "01.01.2005", "31.12.2005");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(firm(b), "Фирма 1");
    EXPECT_EQ(b->windowTitle(), "Активни договори от 01.01.2005 до 31.12.2005 Общо : 3");
}

TEST_P(ExpirBrowser, EitherPanelStopsOnABlankOrUnreadablePeriod)
{
    TestProgram p;
    addContracts(p, 2);
    QWidget* b = listAll(p);
    ASSERT_NE(b, nullptr);
    const struct {
        const char* panel;
        const char* from;
        const char* to;
        int messages;
    } cases[] = {
        {"maint2", "01.01.2005", " ", 0},
        {"maint2", "абв", "31.12.2005", 1},
        {"maint", "01.01.2005", " ", 0},
        {"maint", "01.01.2005", "абв", 1},
    };
    for (const auto& c : cases) {
        p.messages().clear();
        QWidget* panel = p.open(c.panel);
        setText(panel, "expcount1", "преди");
        setText(panel, "exp1", c.from);
        setText(panel, "exp2", c.to);
        click(panel, "Expired");
        EXPECT_EQ(p.messages().shown().size(), c.messages) << c.panel << " " << c.to;
        EXPECT_TRUE(p.state().windows().isOpen(c.panel));
        // The panel stays open and its count label keeps its old text. ExpiredCount stays 0, and
        // the Expired table in sets.db still holds the two rows from the first listing.
        EXPECT_EQ(text(panel, "expcount1"), "преди");
        EXPECT_EQ(p.state().ExpiredCount, 0);
        EXPECT_EQ(p.sql("sets.db", "SELECT count(*) FROM Expired")[0][0], 2);
    }
    click(b, "Next");
    EXPECT_EQ(firm(b), "Фирма 1"); // no current list: the browser does not move
}

TEST_P(ExpirBrowserFiles, AMissingFileIsNamedAndTheBrowserStaysShut)
{
    // Each file gets a fresh program, so only one file is missing at a time.
    for (const char* file : {"list.db", "dann.db"}) {
        TestProgram p;
        addContracts(p, 1);
        QFile::remove(p.folder() + "/" + file);
        // Listing opens no browser and shows one message naming the missing file, and the panel
        // stays open.
        EXPECT_EQ(listAll(p), nullptr);
        ASSERT_EQ(p.messages().shown().size(), 1) << file;
        EXPECT_TRUE(p.messages().shown().first().contains(file));
        EXPECT_TRUE(p.state().windows().isOpen("maint2")); // no hand-over: the panel stays
    }
}

TEST_P(ExpirBrowser, AContractAddedAfterTheBrowserOpenedIsShownWhenListed)
{
    TestProgram p;
    addContracts(p, 2);
    QWidget* b = listAll(p);
    ASSERT_NE(b, nullptr);
    // Added elsewhere while the browser stays open, then listed anew.
    addContract(p, "End_Data = '20.06.2005', Ime_Firma = 'Нова', Dan_Number = '777'");
    EXPECT_EQ(list(p, "maint", "Expired", "01.01.2005", "31.12.2005"), b);
    // The new contract is listed third, as contract 3, and its save stores mol with no message.
    click(b, "Last");
    EXPECT_EQ(text(b, "Number"), "3");
    EXPECT_EQ(firm(b), "Нова");

    // It is the browser's contract like any other: its save stores it.
    setText(b, "mol", "Петър");
    click(b, "Update");
    EXPECT_EQ(p.sql("base_kasi.db", "SELECT mol FROM Kasi_all WHERE Number = 3")[0][0], "Петър");
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

// Another program removed the contract shown: the save stores nothing, says
// so naming the file, and the boxes keep what was typed.
TEST_P(ExpirBrowser, ASaveOnAContractRemovedElsewhereStoresNothingAndSaysSo)
{
    TestProgram p;
    addContracts(p, 2);
    QWidget* b = listAll(p);
    ASSERT_NE(b, nullptr);
    setText(b, "Ime_Firma", "Написано");
    // Row 1 is deleted while it is shown.
    p.sql("base_kasi.db", "DELETE FROM Kasi_all WHERE Number = 1");
    p.messages().clear();
    click(b, "Update");
    // The save shows one message naming the file as the engine's description names it. The typed
    // box is kept, and only row 2 remains stored.
    EXPECT_EQ(p.messages().shown(),
              QStringList{"Договорът вече не съществува " + description(engine()).whereName("base_kasi.db") + "."});
    EXPECT_EQ(firm(b), "Написано");
    EXPECT_EQ(p.sql("base_kasi.db", "SELECT Number, Ime_Firma FROM Kasi_all"),
              (QVector<QVector<QVariant>>{{2, "Фирма 2"}}));
}
