// The main window: start-up, the display of a contract, activation, refresh and exit.
#include "support/harness.h"

#include "platform/print/templateregistry.h"
#include "platform/ui/windowregistry.h"
#include "register/servise.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace
{

// Returns the label's whole style sheet, not a parsed colour. The tests look for an "R, G, B"
// triple in it with contains, so a check holds whatever else the sheet sets.
QString colourOf(QWidget* w, const QString& name)
{
    return control<QLabel>(w, name)->styleSheet();
}

// These are the boxes the empty-table test expects to show a single blank " ". The mixed case of
// the names is kept as the window's controls are named.
const QStringList kBoxes = {"data",  "end_data",  "Number_EKA",  "Number_FP", "Data_Fisk",   "Dan_Number",
                            "bulst", "Ime_Firma", "Adres_Firma", "Ime_Obekt", "Adres_Obekt", "phone",
                            "mol",   "Variantt",  "model",       "Dan_sl"};

} // namespace

// This fixture adds nothing of its own, and its tests are instantiated through FZ_ON_BOTH_ENGINES.
// Tests that need a data file on disk use ServiseWindowFiles below.
class ServiseWindow : public EngineTest
{
};
FZ_ON_BOTH_ENGINES(ServiseWindow);

// With no contracts, each box and status label shows one blank " " rather than an empty string,
// and the three counters read 0.
TEST_P(ServiseWindow, EmptyTableShowsBlanksAndZeroCounters)
{
    TestProgram p;
    QWidget* w = p.open("Servise");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(text(w, "Number"), " ");
    for (const QString& box : kBoxes)
        EXPECT_EQ(text(w, box), " ") << box.toStdString();
    EXPECT_EQ(text(w, "Expired1"), " ");
    EXPECT_EQ(text(w, "prekr_data1"), " ");
    EXPECT_EQ(text(w, "uved_data1"), " ");
    EXPECT_EQ(text(w, "Label23"), "Брой Договори на ФУ : 0");
    EXPECT_EQ(text(w, "Label22"), "Брой ремонти за Договора : 0");
    EXPECT_EQ(text(w, "Label25"), "Брой ФУ на тази фирма : 0");
    EXPECT_TRUE(p.messages().shown().isEmpty());
    // Refresh on an empty table works too.
    click(w, "Refr");
    EXPECT_EQ(text(w, "Number"), " ");
}

// The window opens on the last contract added (Number 2), not the first. Stored dates such as
// '5.3.2004' are shown zero-padded with " г." after them. yn1 = 1 checks uved1 and shows tx1. yn2
// = 0 leaves prekr1 unchecked with a green АКТИВЕН. With no FirmSettings row, the title is the
// quoted default firm name.
TEST_P(ServiseWindow, StartUpShowsTheLastContractAsStored)
{
    TestProgram p;
    addContract(p, "Ime_Firma = 'Първа'");
    addContract(
        p, "Data = '5.3.2004', End_Data = '12.12.2026', Data_Fisk = '01.02.2005', Variantt = '2(Втори)',"
           "Model = 'Датекс', Number_EKA = '   ', Number_FP = ' 0012 ', Dan_Sl = 'София', Dan_Number = '123',"
           "Ime_Firma = 'Фирма ООД', phyn = 0, yn1 = 1, tx1 = '01.01.2026 г.', yn2 = 0");
    QWidget* w = p.open("Servise");
    EXPECT_EQ(text(w, "Number"), "2");
    EXPECT_EQ(text(w, "data"), "05.03.2004 г.");
    EXPECT_EQ(text(w, "end_data"), "12.12.2026 г.");
    EXPECT_EQ(text(w, "Data_Fisk"), "01.02.2005 г.");
    EXPECT_EQ(text(w, "Variantt"), "2(Втори)");
    EXPECT_EQ(text(w, "model"), "Датекс");
    EXPECT_EQ(text(w, "Number_EKA"), " ");             // only blanks: one blank
    EXPECT_EQ(text(w, "Number_FP"), " 0012 ");         // blanks around kept
    EXPECT_EQ(text(w, "Ime_Obekt"), " ");              // no value
    EXPECT_EQ(text(w, "Expired1"), "ВАЛИДЕН ДОГОВОР"); // valid until today
    EXPECT_TRUE(colourOf(w, "Expired1").contains("0, 192, 0"));
    EXPECT_FALSE(checked(w, "phyn"));
    EXPECT_TRUE(checked(w, "uved1"));
    EXPECT_EQ(text(w, "uved_data1"), "01.01.2026 г.");
    EXPECT_FALSE(checked(w, "prekr1"));
    EXPECT_EQ(text(w, "prekr_data1"), "АКТИВЕН");
    EXPECT_TRUE(colourOf(w, "prekr_data1").contains("0, 192, 0"));
    EXPECT_EQ(w->windowTitle(), "\"СЕРВИЗНА ФИРМА\"");
}

// Each case gives the fields as SQL assignments for one contract, then the expected validity text,
// the status text, the state of uved1 and the notice text. With End_Data 11.12.2026 the contract
// is expired, and with 13.12.2026 it is valid. A blank End_Data leaves the validity blank. With
// yn1 = 0, tx1 is not shown even when it is set.
TEST_P(ServiseWindow, ValidityStatusAndNotificationRules)
{
    struct Case {
        const char* fields;
        const char* validity;
        const char* status;
        bool notified;
        const char* notice;
    } cases[] = {
        {"End_Data = '11.12.2026', yn2 = 1", "ИЗТЕКЪЛ ДОГОВОР", "ПРЕКРАТЕН", false, " "},
        {"End_Data = '   ', yn1 = 0, tx1 = '01.01.2026 г.'", " ", "АКТИВЕН", false, " "},
        {"End_Data = '13.12.2026', phyn = 1", "ВАЛИДЕН ДОГОВОР", "АКТИВЕН", false, " "},
        // Blanks before a stored date are skipped, as the date box shows it.
        {"End_Data = '  13.12.2026'", "ВАЛИДЕН ДОГОВОР", "АКТИВЕН", false, " "},
        {"yn1 = 1", " ", "АКТИВЕН", true, " "}, // notified without a date text
    };
    // A fresh program per case keeps contracts from piling up, so the window opens on the case's
    // only contract.
    for (const Case& c : cases) {
        TestProgram p;
        addContract(p, c.fields);
        QWidget* w = p.open("Servise");
        EXPECT_EQ(text(w, "Expired1"), c.validity) << c.fields;
        EXPECT_EQ(text(w, "prekr_data1"), c.status) << c.fields;
        EXPECT_EQ(checked(w, "uved1"), c.notified) << c.fields;
        EXPECT_EQ(text(w, "uved_data1"), c.notice) << c.fields;
        // A stopped contract checks prekr1 and turns both status labels red, whatever its end
        // date.
        if (QString(c.status) == "ПРЕКРАТЕН") {
            EXPECT_TRUE(checked(w, "prekr1"));
            EXPECT_TRUE(colourOf(w, "prekr_data1").contains("255, 0, 0"));
            EXPECT_TRUE(colourOf(w, "Expired1").contains("255, 0, 0"));
        }
    }
}

// An unreadable date blanks its box. An unreadable End_Data also blanks the validity label. Only
// the first message is checked, so more may follow "Грешна дата.".
TEST_P(ServiseWindow, UnreadableStoredDateShowsBlankAndMessage)
{
    TestProgram p;
    addContract(p, "Data = 'не е дата', End_Data = 'xx'");
    QWidget* w = p.open("Servise");
    EXPECT_EQ(text(w, "data"), " ");
    EXPECT_EQ(text(w, "end_data"), " ");
    EXPECT_EQ(text(w, "Expired1"), " ");
    ASSERT_FALSE(p.messages().shown().isEmpty());
    EXPECT_EQ(p.messages().shown().first(), "Грешна дата.");
}

// The model list comes from list.db and is sorted: ' Тремол ', stored with blanks, shows trimmed
// after "Датекс". Dan_sl is filled from dann.db's models. Variantt has three items with no table
// rows added here.
TEST_P(ServiseWindow, PickListsAreFilledSortedAndRefreshTakesListChanges)
{
    TestProgram p;
    p.sql("list.db", "INSERT INTO models (model) VALUES (' Тремол '), ('Датекс')");
    p.sql("dann.db", "INSERT INTO models (model, svid_nmb) VALUES ('София', 'ул. 1')");
    addContract(p, "Ime_Firma = 'А'");
    QWidget* w = p.open("Servise");
    auto* model = control<QComboBox>(w, "model");
    ASSERT_EQ(model->count(), 2);
    EXPECT_EQ(model->itemText(0), "Датекс");
    EXPECT_EQ(model->itemText(1), "Тремол");
    EXPECT_EQ(control<QComboBox>(w, "Dan_sl")->count(), 1);
    EXPECT_EQ(control<QComboBox>(w, "Variantt")->count(), 3);

    // After Refr, 'Елтрейд' sorts between the two earlier models at index 1. The unsaved text
    // typed into Ime_Firma is dropped, and the window moves to the new last contract.
    p.sql("list.db", "INSERT INTO models (model) VALUES ('Елтрейд')");
    p.sql("dann.db", "INSERT INTO serv (serv) VALUES ('Иван Петров')");
    p.sql("sets.db", "INSERT INTO FirmSettings (FirmName) VALUES ('Сервиз ООД')");
    addContract(p, "Ime_Firma = 'Б'");
    setText(w, "Ime_Firma", "написано, не записано");
    click(w, "Refr");
    ASSERT_EQ(model->count(), 3);
    EXPECT_EQ(model->itemText(1), "Елтрейд");
    EXPECT_EQ(text(w, "Number"), "2");
    EXPECT_EQ(text(w, "Ime_Firma"), "Б");
    // The firm settings and the technician list are read again too.
    EXPECT_EQ(w->windowTitle(), "Сервиз ООД");
    EXPECT_EQ(p.state().TechnicianNames, QStringList{"Иван Петров"});
}

// Empty list tables leave both pick lists with no items, and the model box shows the usual single
// blank.
TEST_P(ServiseWindow, EmptyListTablesGiveBlankPickLists)
{
    TestProgram p;
    addContract(p, "");
    QWidget* w = p.open("Servise");
    EXPECT_EQ(control<QComboBox>(w, "model")->count(), 0);
    EXPECT_EQ(control<QComboBox>(w, "Dan_sl")->count(), 0);
    EXPECT_EQ(text(w, "model"), " ");
}

// Being brought forward from another window reads the stored contract again and drops edits typed
// before leaving. While the other window is open, the typed text stays on show.
TEST_P(ServiseWindow, ReturningFromAnotherWindowShowsTheStoredContract)
{
    TestProgram p;
    addContract(p, "Ime_Firma = 'Записана'");
    auto* w = p.open<Servise>("Servise");
    setText(w, "Ime_Firma", "Незаписана");
    WorkingWindow* about = p.open("frmAbout");
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(text(w, "Ime_Firma"), "Незаписана"); // read as shown while away
    p.state().windows().bringForward(w);
    settle();
    EXPECT_EQ(text(w, "Ime_Firma"), "Записана");

    // Closing a message box is no return from another window.
    setText(w, "Ime_Firma", "Пак незаписана");
    // activateWindow alone stands for focus coming back, as after a message box closes. It must
    // not read the contract again.
    w->activateWindow();
    settle();
    EXPECT_EQ(text(w, "Ime_Firma"), "Пак незаписана");
}

// What only a file has: its absence, its locks, SQLite's own SQL.
class ServiseWindowFiles : public EngineTest
{
};
// These tests are instantiated through FZ_ON_FILES, because they remove data files from the
// program folder.
FZ_ON_FILES(ServiseWindowFiles);

// With base_kasi.db gone, no window opens and exactly one message names the file.
TEST_P(ServiseWindowFiles, MissingContractFileStopsStartUpWithItsName)
{
    TestProgram p;
    QFile::remove(p.folder() + "/base_kasi.db");
    EXPECT_EQ(p.open("Servise"), nullptr);
    ASSERT_EQ(p.messages().shown().size(), 1);
    EXPECT_TRUE(p.messages().shown().first().contains("base_kasi.db"));
}

// When list.db vanishes before Refr, one message names it, and everything read earlier stays: the
// one-item pick list, the shown contract and MainRecordset.
TEST_P(ServiseWindowFiles, RefreshWithAMissingFileKeepsTheEarlierState)
{
    TestProgram p;
    p.sql("list.db", "INSERT INTO models (model) VALUES ('Датекс')");
    addContract(p, "Ime_Firma = 'Първа'");
    QWidget* w = p.open("Servise");
    QFile::remove(p.folder() + "/list.db");
    click(w, "Refr");
    ASSERT_EQ(p.messages().shown().size(), 1);
    EXPECT_TRUE(p.messages().shown().first().contains("list.db"));
    EXPECT_EQ(control<QComboBox>(w, "model")->count(), 1);
    EXPECT_EQ(text(w, "Ime_Firma"), "Първа");
    EXPECT_NE(p.state().MainRecordset, nullptr);
}

// "Extra" is registered so that exit must close a window no fixed list names. A refused answer
// leaves every window open and the question last among the messages. An accepted one closes all
// working windows, but the print preview stays visible.
TEST_P(ServiseWindow, ExitAsksAndClosesTheOtherWindows)
{
    TestProgram p;
    addContract(p, "");
    // A working window the exit list does not name, and a print preview.
    p.state().windows().registerWindow("Extra",
                                       [&p] { return new WorkingWindow(p.state().windows(), "Extra"); });
    QWidget* w = p.open("Servise");
    p.open("frmAbout");
    p.open("Extra");
    p.state().templates().fill("Dogovor");
    p.state().templates().preview("Dogovor");
    p.messages().answer(false);
    click(w, "Exits");
    settle();
    EXPECT_TRUE(p.state().windows().isOpen("Servise"));
    EXPECT_TRUE(p.state().windows().isOpen("frmAbout"));
    EXPECT_EQ(p.messages().shown().last(), "Желаете ли изход от програмата.");

    p.messages().answer(true);
    click(w, "Exits");
    settle();
    EXPECT_FALSE(p.state().windows().isOpen("frmAbout"));
    EXPECT_FALSE(p.state().windows().isOpen("Extra"));
    EXPECT_FALSE(p.state().windows().isOpen("Servise"));
    ASSERT_NE(p.state().templates().previewWindow("Dogovor"), nullptr);
    EXPECT_TRUE(p.state().templates().previewWindow("Dogovor")->isVisible());
}

// The about box shows the open data folder in native separators, both as text and as its tooltip.
// It closes only through its own Exits button.
TEST_P(ServiseWindow, AboutBoxShowsItsTextsAndClosesOnlyByItsButton)
{
    TestProgram p;
    addContract(p, "");
    p.open("Servise");
    QWidget* about = p.open("frmAbout");
    EXPECT_EQ(text(about, "lblDescription"),
              "Програма за сервизно и административно обслужване на Фискални Устройства");
    EXPECT_EQ(text(about, "lblVersion"), "Версия 3.1.0");
    // Which data folder is open.
    EXPECT_EQ(text(about, "lblFolder"), "Папка с данните: " + QDir::toNativeSeparators(p.folder()));
    EXPECT_EQ(controlWidget(about, "lblFolder")->toolTip(), QDir::toNativeSeparators(p.folder()));
    expectClosesOnlyBy(about, "Exits");
    EXPECT_FALSE(p.state().windows().isOpen("frmAbout"));
}

// Tooltips are compared exactly, so the double spaces and the trailing blank in the expected texts
// matter.
TEST_P(ServiseWindow, ButtonsCarryTheirTooltips)
{
    TestProgram p;
    QWidget* w = p.open("Servise");
    const QList<QPair<QString, QString>> tips = {
        {"Print_Dogovor", "Отпечатване на Договор"},
        {"TDD", "Попълване на справка за ТДД  и отпечатване на Свидетелство"},
        {"Duplicate", "Добавяне на  нов Договор, копие на текущия "},
        {"Refr", "Обновяване на записите"},
        {"Search_dg", "Номер на търсения Договор"},
        {"Exits", "Изход"},
        {"Printer", "Избор на принтер"},
    };
    for (const auto& [name, tip] : tips)
        EXPECT_EQ(controlWidget(w, name)->toolTip(), tip) << name.toStdString();
}

// An opened pick list highlights the item its box shows, and Enter takes it;
// a text that is in no item highlights none, and Enter keeps the text.
TEST_P(ServiseWindow, AnOpenedPickListHighlightsTheItemItsBoxShows)
{
    // The three places sort as Бургас, Варна, София. Contract 1 names София, which is in the list.
    // Contract 2 names Пловдив, which is in no item, and the window opens on contract 2.
    TestProgram p;
    p.sql("dann.db", "INSERT INTO models (model, svid_nmb) VALUES ('София', 'ул. 1'), ('Бургас', 'ул. 2'),"
                     " ('Варна', 'ул. 3')");
    addContract(p, "Dan_Sl = 'София'");
    addContract(p, "Dan_Sl = 'Пловдив'");
    QWidget* w = p.open("Servise");
    auto* list = control<QComboBox>(w, "Dan_sl");
    ASSERT_EQ(list->itemText(0), "Бургас");
    // Enter goes straight to the popup view as override, press and release, the order a real key
    // brings. settle then lets the popup's close be processed before the checks.
    const auto enterInPopup = [&] {
        QKeyEvent shortcut(QEvent::ShortcutOverride, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(list->view(), &shortcut);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(list->view(), &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(list->view(), &release);
        settle();
    };

    // Prev moves to contract 1, whose София is an item, so the popup highlights that row and Enter
    // takes it unchanged.
    click(w, "Prev");
    ASSERT_EQ(text(w, "Dan_sl"), "София");
    list->showPopup();
    settle();
    ASSERT_TRUE(list->view()->isVisible());
    EXPECT_EQ(list->view()->currentIndex().row(), list->findText("София"));
    enterInPopup();
    EXPECT_FALSE(list->view()->isVisible());
    EXPECT_EQ(text(w, "Dan_sl"), "София");

    // Back on contract 2, Пловдив matches no item, so no row is current and Enter closes the popup
    // keeping the box's text.
    click(w, "Next");
    ASSERT_EQ(text(w, "Dan_sl"), "Пловдив");
    list->showPopup();
    settle();
    EXPECT_FALSE(list->view()->currentIndex().isValid());
    enterInPopup();
    EXPECT_FALSE(list->view()->isVisible());
    EXPECT_EQ(text(w, "Dan_sl"), "Пловдив");
}
