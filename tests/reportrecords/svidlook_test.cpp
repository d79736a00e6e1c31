// The browser of a contract's report records: its load, the moves over a
// table where other contracts' records lie in between, the checks, the save
// into the record shown, the delete, and the certificate of the record shown.
#include "support/harness.h"

#include "platform/print/templateregistry.h"
#include "platform/ui/windowregistry.h"

#include <QHash>

#include <algorithm>

#include <gtest/gtest.h>

namespace
{

// A contract window as the browser reads it: only its contract number.
class SourceStandIn : public WorkingWindow
{
public:
    // Registers under name through WorkingWindow and carries only a QLabel named "Number" holding
    // the contract number.
    SourceStandIn(WindowRegistry& registry, const QString& name, const QString& number)
        : WorkingWindow(registry, name)
    {
        auto* label = new QLabel(number, this);
        label->setObjectName("Number");
    }
};

// Created without a parent; the browser reaches it through the window registry by its name.
void source(TestProgram& p, const QString& number, const QString& name = "Servise")
{
    new SourceStandIn(p.state().windows(), name, number);
}

// Opens `browser` on contract `number` of its source window: the main
// window's for svidLook, the expired-contracts browser's for svidLook2.
QWidget* openBrowser(TestProgram& p, const QString& number, const QString& browser = "svidLook")
{
    // svidLook2 reads its contract from the window named "Expir", svidLook from the one named
    // "Servise".
    source(p, number, browser == "svidLook2" ? "Expir" : "Servise");
    return p.open(browser);
}

// Trimmed, because the box shows name_f with the blanks it is stored with.
QString firmShown(QWidget* w)
{
    return text(w, "firma").trimmed();
}

// In tdd_id order and trimmed, so whole-table contents can be compared as plain names.
QStringList firmsStored(TestProgram& p)
{
    QStringList firms;
    for (const auto& row : p.sql("term.db", "SELECT name_f FROM tdd_spr ORDER BY tdd_id"))
        firms << row[0].toString().trimmed();
    return firms;
}

// Maps each column name to its text for the one record whose trimmed name_f equals firm; any other
// count is a non-fatal failure returning an empty map.
QHash<QString, QString> storedRow(TestProgram& p, const QString& firm)
{
    const auto rows = p.sql("term.db", "SELECT * FROM tdd_spr WHERE trim(name_f) = " + quoted(firm));
    // Ordered by cid to line up with the columns of SELECT *, which come in declaration order.
    const auto names = p.sql("term.db", "SELECT name FROM pragma_table_info('tdd_spr') ORDER BY cid");
    QHash<QString, QString> row;
    if (rows.size() != 1) {
        ADD_FAILURE() << rows.size() << " records of " << firm.toStdString();
        return row;
    }
    for (int i = 0; i < names.size(); ++i)
        row.insert(names[i][0].toString(), rows[0][i].toString());
    return row;
}

// Settles first, so a window that closes on its own has gone before the lookup.
bool isOpen(TestProgram& p, const QString& name = "svidLook")
{
    settle();
    return p.state().windows().find(name) != nullptr;
}

// Contract 17's records with contract 5's in between and after them.
void addInterleaved(TestProgram& p)
{
    // tdd_id order alternates 17, 5, 17, 5, 17, 5, so no two records of contract 17 are adjacent.
    addReportRecord(p, "17", "Първи");
    addReportRecord(p, "5", "Чужд 1");
    addReportRecord(p, "17", "Втори");
    addReportRecord(p, "5", "Чужд 2");
    addReportRecord(p, "17", "Трети");
    addReportRecord(p, "5", "Чужд 3");
}

} // namespace

class svidLookWindow : public EngineTest
{
};
FZ_ON_BOTH_ENGINES(svidLookWindow);

// The number is passed with blanks around it, so it must be trimmed before matching contract 17.
TEST_P(svidLookWindow, MovesOnlyAmongTheContractsRecordsAndReplacesUnsavedTyping)
{
    TestProgram p;
    addInterleaved(p);
    QWidget* w = openBrowser(p, " 17 ");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(firmShown(w), "Трети"); // the last stored

    const struct {
        const char* button;
        const char* firm;
    } moves[] = {{"Prev", "Втори"}, {"Prev", "Първи"}, {"Prev", "Първи"},  {"Next", "Втори"},
                 {"Next", "Трети"}, {"Next", "Трети"}, {"First", "Първи"}, {"Last", "Трети"}};
    // Each move first types into mol1; the record moved to must show the stored manager, padded to
    // 50, not the unsaved text. Prev on the first record and Next on the last stay where they are.
    for (const auto& m : moves) {
        setText(w, "mol1", "не записано");
        click(w, m.button);
        EXPECT_EQ(firmShown(w), m.firm) << m.button;
        EXPECT_EQ(text(w, "mol1"), pad("Иван Иванов", 50)) << m.button;
    }
    click(w, "Exits");
    EXPECT_FALSE(isOpen(p));
    EXPECT_TRUE(p.messages().shown().isEmpty());
    // Neither the moves nor closing stored or removed a record.
    EXPECT_EQ(firmsStored(p).size(), 6);
}

// What only a file has: its absence, its locks, SQLite's own SQL.
class svidLookWindowFiles : public EngineTest
{
};
FZ_ON_FILES(svidLookWindowFiles);

// Five records of contract 17 with different combinations of the three event dates.
TEST_P(svidLookWindowFiles, ShowsEveryFieldAsStoredAndTheEventOfItsDates)
{
    TestProgram p;
    const QString d1 = "01.01.2025", d2 = "02.02.2025", d3 = "03.03.2025", none = blanks(10);
    addReportRecord(p, "17", "Свидетелство", {{"data_svid", d1}, {"data_dog", none}});
    addReportRecord(p, "17", "Договор", {{"data_svid", none}, {"data_dog", d2}});
    addReportRecord(p, "17", "Двете", {{"data_svid", d1}, {"data_dog", d2}});
    addReportRecord(p, "17", "Прекратяване", {{"data_svid", none}, {"data_prekr", d3}, {"prekr_p", "2"}});
    addReportRecord(p, "17", "Без дата", {{"data_svid", none}, {"tx1", blanks(50)}, {"nmb_fp", "00000007"}});
    QWidget* w = openBrowser(p, "17");
    ASSERT_NE(w, nullptr);

    // No event date: s_data stays empty, the option chosen on opening stays.
    EXPECT_EQ(firmShown(w), "Без дата");
    EXPECT_EQ(text(w, "s_data"), "");
    EXPECT_TRUE(checked(w, "Option1"));
    EXPECT_EQ(text(w, "tdd_adres"), ""); // tx1 holds only blanks
    EXPECT_EQ(text(w, "nmb_fp"), "00000007");

    // Every other box shows its field exactly as stored.
    const QHash<QString, QString> stored = storedRow(p, "Без дата");
    // Each box maps to its column; the comparison is exact, so the padding is kept when shown.
    const QHash<QString, QString> boxes = {
        {"dan_nmb", "dan_nmb"},  {"egene", "egn"},         {"bulst", "bulst"},
        {"firma", "name_f"},     {"f_town", "town_f"},     {"f_addres", "adres_f"},
        {"mol1", "uprav"},       {"obekt", "obekt"},       {"ob_town", "town_o"},
        {"ob_adres", "adres_o"}, {"ob_phone", "tel_o"},    {"f_tdd", "tdd_f"},
        {"model", "model"},      {"cru", "cru"},           {"kolonki", "benz"},
        {"sv_nmb", "nmb_sv"},    {"sv_data", "data_sv"},   {"nmb_eka", "nmb_fu"},
        {"s_name", "name_s"},    {"s_town", "town_s"},     {"s_adres", "adres_s"},
        {"s_phone", "tel_s"},    {"s_tehn", "tehn"},       {"s_reason", "prekr_p"},
        {"dog_nmb", "nmb_dog"},  {"data_end", "data_end"}, {"data_start", "data_start"},
    };
    for (auto it = boxes.cbegin(); it != boxes.cend(); ++it)
        EXPECT_EQ(text(w, it.key()), stored.value(it.value())) << it.key().toStdString();
    EXPECT_EQ(text(w, "s_reason"), "0");

    // The last filled of the three dates decides; with none the option stays.
    const struct {
        const char* button;
        const char* firm;
        QString date;
        const char* option;
    } cases[] = {{"First", "Свидетелство", d1, "Option1"},
                 {"Next", "Договор", d2, "Option2"},
                 {"Next", "Двете", d2, "Option2"},
                 {"Next", "Прекратяване", d3, "Option3"},
                 {"Next", "Без дата", "", "Option3"}};
    for (const auto& c : cases) {
        click(w, c.button);
        EXPECT_EQ(firmShown(w), c.firm);
        EXPECT_EQ(text(w, "s_data"), c.date) << c.firm;
        EXPECT_TRUE(checked(w, c.option)) << c.firm;
    }
    EXPECT_EQ(text(w, "tdd_adres"), "");
    // Back on Прекратяване: its reason 2 and its directorate address, padded to 50, are shown.
    click(w, "Prev");
    EXPECT_EQ(text(w, "s_reason"), "2");
    EXPECT_EQ(text(w, "tdd_adres"), pad("ул. Данъчна 1", 50));
}

// The four cases: no source window, a blank number, a number with no records, and contract 17 with
// an empty table; none opens a window or shows a message.
TEST_P(svidLookWindow, DoesNotOpenWithoutAContractOrItsRecords)
{
    const struct {
        const char* number; // nullptr: no source window at all
        bool records;
    } cases[] = {{nullptr, true}, {"   ", true}, {"99", true}, {"17", false}};
    for (const auto& c : cases) {
        TestProgram p;
        if (c.records)
            addInterleaved(p);
        if (c.number)
            source(p, c.number);
        EXPECT_EQ(p.open("svidLook"), nullptr) << (c.number ? c.number : "no source");
        EXPECT_FALSE(isOpen(p));
        EXPECT_TRUE(p.messages().shown().isEmpty());
    }
}

// The quote must match only its own record, not "71" or "7"; Prev stays on it because it is the
// contract's only record.
TEST_P(svidLookWindow, MatchesAContractNumberWithAQuoteLiterally)
{
    TestProgram p;
    addReportRecord(p, "7'1", "С кавичка");
    addReportRecord(p, "71", "Без кавичка");
    addReportRecord(p, "7", "Кратък");
    QWidget* w = openBrowser(p, "7'1");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(firmShown(w), "С кавичка");
    click(w, "Prev");
    EXPECT_EQ(firmShown(w), "С кавичка");
    click(w, "Exits");

    // Text that would widen a pasted criterion matches nothing.
    EXPECT_EQ(openBrowser(p, "x' or nmb_dog <> '", "svidLook2"), nullptr);
}

// The first delete is declined: the question appears once and all four records remain.
TEST_P(svidLookWindow, DeleteAsksThenShowsTheLastRemainingRecordAndClosesAfterTheLast)
{
    TestProgram p;
    addReportRecord(p, "17", "Първи");
    addReportRecord(p, "5", "Чужд 1");
    addReportRecord(p, "17", "Втори");
    addReportRecord(p, "5", "Чужд 2");
    QWidget* w = openBrowser(p, "17");
    ASSERT_NE(w, nullptr);

    p.messages().answer(false);
    click(w, "deleter");
    EXPECT_EQ(p.messages().shown(), QStringList{"Записът ще бъде изтрит. Сигурни ли сте?"});
    EXPECT_EQ(firmsStored(p).size(), 4);

    // Deleting the first shows the last remaining one, not a neighbour.
    click(w, "First");
    // Answers queue in order; each delete consumes one, and the zero pending answers at the end
    // show each of the three deletes asked exactly once.
    p.messages().answer(true);
    click(w, "deleter");
    EXPECT_EQ(firmShown(w), "Втори");
    EXPECT_EQ(firmsStored(p), (QStringList{"Чужд 1", "Втори", "Чужд 2"}));

    p.messages().answer(true);
    click(w, "deleter");
    // With the contract's last record gone the window closes, and contract 5's records are
    // untouched.
    EXPECT_FALSE(isOpen(p));
    EXPECT_EQ(firmsStored(p), (QStringList{"Чужд 1", "Чужд 2"}));
    EXPECT_EQ(p.messages().pendingAnswers(), 0);
}

// After all of contract 17's records are removed behind the window's back, any of the four moves
// closes it, leaving contract 5's three records.
TEST_P(svidLookWindow, MovesCloseTheWindowOnceOthersHaveDeletedItsRecords)
{
    for (const char* button : {"First", "Prev", "Next", "Last"}) {
        TestProgram p;
        addInterleaved(p);
        QWidget* w = openBrowser(p, "17");
        ASSERT_NE(w, nullptr);
        click(w, "Prev");
        p.sql("term.db", "DELETE FROM tdd_spr WHERE nmb_dog = '17'");
        click(w, button);
        EXPECT_FALSE(isOpen(p)) << button;
        EXPECT_EQ(firmsStored(p).size(), 3);
    }

    // The record shown is gone but another is left: a move that finds no
    // neighbour shows the last one left.
    TestProgram p;
    addInterleaved(p);
    QWidget* w = openBrowser(p, "17");
    // Removes the record shown and the first; Next finds no neighbour of the missing record, so
    // the last one left is shown.
    p.sql("term.db", "DELETE FROM tdd_spr WHERE trim(name_f) IN ('Трети', 'Първи')");
    click(w, "Next");
    EXPECT_EQ(firmShown(w), "Втори");
    p.sql("term.db", "DELETE FROM tdd_spr WHERE trim(name_f) = 'Втори'");
    // Cleared so only what the delete shows is compared; the missing record is reported without
    // the delete question and the window closes.
    p.messages().clear();
    click(w, "deleter");
    EXPECT_EQ(p.messages().shown(),
              QStringList{"Справката вече не съществува " + description(engine()).whereName("term.db") + "."});
    EXPECT_FALSE(isOpen(p));
}

// Each case breaks one or more checks; only the messages up to the first failure appear, the focus
// lands in that box, and the record stays as stored.
TEST_P(svidLookWindowFiles, UpdateStopsAtTheFirstFailedCheckWithTheFocusInItsBox)
{
    const struct {
        QHash<QString, QString> changes;
        QStringList messages;
        const char* focus;
    } cases[] = {
        {{{"egene", "9001011234"}}, {"Въведете само Данъчен номер или само ЕГН."}, "dan_nmb"},
        {{{"ob_town", "  "}, {"tdd_adres", " "}}, {"Въведете населено място на обекта."}, "ob_town"},
        {{{"sv_data", ""}, {"nmb_eka", ""}},
         {"Грешна дата.", "Въведете дата на свидетелството от ДАМТН."},
         "sv_data"},
        {{{"s_tehn", "   "}}, {"Въведете сервизен техник."}, "s_tehn"},
    };
    for (const auto& c : cases) {
        TestProgram p;
        addReportRecord(p, "17", "Първи");
        QWidget* w = openBrowser(p, "17");
        ASSERT_NE(w, nullptr);
        const QHash<QString, QString> before = storedRow(p, "Първи");
        for (auto it = c.changes.cbegin(); it != c.changes.cend(); ++it)
            setText(w, it.key(), it.value());
        click(w, "Update");
        EXPECT_EQ(p.messages().shown(), c.messages);
        EXPECT_EQ(focusedBox(w), c.focus);
        EXPECT_EQ(storedRow(p, "Първи"), before);
    }
}

// Saves record Първи (tdd_id 1) after moving back to it past contract 5's record, and checks that
// only it changed.
TEST_P(svidLookWindowFiles, UpdateRewritesTheRecordShownWithItsDatesRead)
{
    TestProgram p;
    addReportRecord(p, "17", "Първи");
    addReportRecord(p, "5", "Чужд");
    addReportRecord(p, "17", "Втори");
    QWidget* w = openBrowser(p, "17");
    ASSERT_NE(w, nullptr);
    click(w, "Prev");
    const QHash<QString, QString> others = storedRow(p, "Чужд"), second = storedRow(p, "Втори");

    setText(w, "mol1", "  Нов Управител ");
    setChecked(w, "Option3", true);
    setText(w, "s_reason", "  3");
    // With Option3 chosen, the report date goes to data_prekr and data_log as 01.02.2026, and
    // data_svid is stored blank.
    setText(w, "s_data", "1.2.26");
    setText(w, "data_start", "");
    // An empty data_start and an impossible data_end each give one date error before the question,
    // and both are stored as ten blanks.
    setText(w, "data_end", "31.02.2027");
    p.messages().answer(true);
    click(w, "Update");
    EXPECT_EQ(p.messages().shown(),
              (QStringList{"Грешна дата.", "Грешна дата.", "Данните ще бъдат записани. Сигурни ли сте?"}));

    const QHash<QString, QString> first = storedRow(p, "Първи");
    EXPECT_EQ(first.value("tdd_id"), "1");
    EXPECT_EQ(first.value("uprav"), pad("Нов Управител", 50));
    EXPECT_EQ(first.value("data_prekr"), "01.02.2026");
    EXPECT_EQ(first.value("data_log"), "01.02.2026");
    EXPECT_EQ(first.value("data_svid"), blanks(10));
    EXPECT_EQ(first.value("prekr_p"), "3");
    EXPECT_EQ(first.value("data_start"), blanks(10));
    EXPECT_EQ(first.value("data_end"), blanks(10));
    EXPECT_EQ(first.value("name_f"), pad("Първи", 50)); // shown with its blanks, stored alike
    EXPECT_EQ(storedRow(p, "Чужд"), others);
    EXPECT_EQ(storedRow(p, "Втори"), second);
    EXPECT_EQ(firmsStored(p).size(), 3);

    // The same record stays shown, with what the save wrote back.
    EXPECT_EQ(firmShown(w), "Първи");
    EXPECT_EQ(text(w, "mol1"), pad("Нов Управител", 50));
    EXPECT_EQ(text(w, "s_reason"), "3");
    EXPECT_EQ(text(w, "s_data"), "01.02.2026");
    click(w, "Next");
    EXPECT_EQ(firmShown(w), "Втори");

    // No: nothing stored, but an unreadable report date became today's.
    setText(w, "s_data", "32.13.2026");
    setText(w, "mol1", "Друг");
    p.messages().clear();
    p.messages().answer(false);
    click(w, "Update");
    EXPECT_EQ(p.messages().shown(),
              (QStringList{"Грешна дата.", "Данните ще бъдат записани. Сигурни ли сте?"}));
    EXPECT_EQ(text(w, "s_data"), "12.12.2026");
    EXPECT_EQ(storedRow(p, "Втори"), second);
}

// The certificate reads the boxes shown, including the unsaved mol1, and the first record's own
// benz value trimmed.
TEST_P(svidLookWindow, PrintsTheCertificateOfTheRecordShown)
{
    TestProgram p;
    addReportRecord(p, "17", "Първи", {{"benz", pad("Колонка А", 240)}});
    addReportRecord(p, "17", "Втори");
    QWidget* w = openBrowser(p, "17");
    ASSERT_NE(w, nullptr);
    click(w, "First");
    setText(w, "mol1", "Не записан"); // the certificate takes what is shown
    click(w, "Prints");

    ASSERT_EQ(p.printer().pages().size(), 1);
    const CapturingPrinter::Page& page = p.printer().pages()[0];
    EXPECT_EQ(page.document, "Svidetelstvo");
    EXPECT_EQ(page.field("start1"), "05.03.2024 г.");
    EXPECT_EQ(page.field("start33"), "Първи , София , ул. Първа 1");
    EXPECT_EQ(page.field("start4"), "Не записан");
    EXPECT_EQ(page.field("start5"), "София , ул. Данъчна 1");
    EXPECT_EQ(page.field("start8"), "Колонка А");
    EXPECT_EQ(page.field("start13"), "00012345");
    EXPECT_EQ(page.field("start15"), "Петър Петров");
    EXPECT_EQ(page.field("start16"), "17");
    // Printing leaves the template closed; Preview then shows it while the browser stays open.
    EXPECT_FALSE(p.state().templates().isOpen("Svidetelstvo"));

    click(w, "Preview");
    EXPECT_TRUE(p.state().templates().isShown("Svidetelstvo"));
    EXPECT_TRUE(p.messages().shown().isEmpty());
    EXPECT_TRUE(isOpen(p)); // the browser stays usable
}

// The radio buttons must have white text, a dark mark colour (lightness below 100) on a light base
// (above 200), and no style sheet.
TEST_P(svidLookWindow, TheChosenEventIsMarkedVisibly)
{
    TestProgram p;
    addReportRecord(p, "17", "Договор", {{"data_svid", blanks(10)}, {"data_dog", "02.02.2025"}});
    QWidget* w = openBrowser(p, "17");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(checked(w, "Option2"));
    // The option texts are white; the round mark keeps the dark mark on a light
    // ground (a style sheet colour would whiten the mark too).
    for (const char* name : {"Option1", "Option2", "Option3"}) {
        QWidget* option = controlWidget(w, name);
        const QPalette pal = option->palette();
        EXPECT_EQ(pal.color(QPalette::WindowText), QColor(Qt::white)) << name;
        EXPECT_LT(pal.color(QPalette::Text).lightness(), 100) << name;
        EXPECT_GT(pal.color(QPalette::Base).lightness(), 200) << name;
        EXPECT_TRUE(option->styleSheet().isEmpty()) << name;
    }
}

class svidLook2 : public EngineTest
{
};
FZ_ON_BOTH_ENGINES(svidLook2);

// Two browsers open at once, each showing its own contract: the expired-contracts one starts on
// contract 5's last record, and both windows share a title.
TEST_P(svidLook2, ShowsTheRecordsOfTheExpiredContractsBrowser)
{
    TestProgram p;
    addInterleaved(p);
    QWidget* expired = openBrowser(p, "5", "svidLook2");
    QWidget* current = openBrowser(p, "17");
    ASSERT_NE(expired, nullptr);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(firmShown(expired), "Чужд 3");
    EXPECT_EQ(firmShown(current), "Трети");
    click(expired, "First");
    EXPECT_EQ(firmShown(expired), "Чужд 1");
    EXPECT_EQ(expired->windowTitle(), current->windowTitle());
}

TEST_P(svidLookWindow, OpensFromTheEntryWindowOfTheMainWindowsContract)
{
    TestProgram p;
    // Two firms, so the main window has contracts 1 and 2.
    p.sql("base_kasi.db", "INSERT INTO Kasi_all (Ime_Firma) VALUES ('Първа'), ('Втора')");
    addReportRecord(p, "1", "На първия");
    addReportRecord(p, "2", "На втория");
    addReportRecord(p, "1", "Пак на първия");
    ASSERT_NE(p.open("Servise"), nullptr); // shows the last contract, number 2
    QWidget* entry = p.open("svidMake");
    ASSERT_NE(entry, nullptr);
    // Checking in the entry window opens the browser on the main window's contract and closes the
    // entry window.
    click(entry, "checker");
    settle();
    QWidget* browser = p.state().windows().find("svidLook");
    ASSERT_NE(browser, nullptr);
    EXPECT_FALSE(isOpen(p, "svidMake"));
    EXPECT_EQ(firmShown(browser), "На втория");
    // The contract number shows as "2" with no blanks, since nmb_dog is stored trimmed.
    EXPECT_EQ(text(browser, "dog_nmb"), "2");
}

// A save over a record that another workstation changed or removed after
// the window showed it: asked after the save's own question; "Не" stores
// nothing and shows the record as stored now, after which a save asks no
// more; "Да" stores the boxes; a removed record is told and nothing stored.
TEST_P(svidLookWindow, ASaveOverAnotherWorkstationsChangeAsksFirst)
{
    const QString sure = "Данните ще бъдат записани. Сигурни ли сте?";
    const QString changed =
        "Записът е променен от друго работно място, след като е показан тук. Да се запише ли върху промените му?";
    TestProgram p;
    addReportRecord(p, "17", "Първи");
    QWidget* w = openBrowser(p, "17");
    ASSERT_NE(w, nullptr);
    // Reads the manager of the first row, trimmed; the table holds one record until it is emptied
    // at the end.
    auto manager = [&p] { return p.sql("term.db", "SELECT uprav FROM tdd_spr").value(0).value(0).toString().trimmed(); };
    // Writes straight into the table, as another workstation would, padded to 50 like the stores
    // write uprav.
    auto otherSets = [&p](const QString& name) {
        p.sql("term.db", "UPDATE tdd_spr SET uprav = " + quoted(pad(name, 50)));
    };

    otherSets("От друго място");
    setText(w, "mol1", "Нов");
    // Yes to the save, no to overwriting: nothing is stored and the box shows the other
    // workstation's manager.
    p.messages().answer(true);
    p.messages().answer(false);
    click(w, "Update");
    EXPECT_EQ(p.messages().shown(), (QStringList{sure, changed}));
    EXPECT_EQ(manager(), "От друго място");
    EXPECT_EQ(text(w, "mol1").trimmed(), "От друго място");

    // The window now knows the stored value, so the next save asks only its own question and
    // stores.
    p.messages().clear();
    setText(w, "mol1", "Нов");
    p.messages().answer(true);
    click(w, "Update");
    EXPECT_EQ(p.messages().shown(), QStringList{sure});
    EXPECT_EQ(manager(), "Нов");

    // After its own save the window compares with what it stored.
    p.messages().clear();
    otherSets("Пак друг");
    setText(w, "mol1", "Последен");
    p.messages().answer(true);
    p.messages().answer(true);
    click(w, "Update");
    EXPECT_EQ(p.messages().shown(), (QStringList{sure, changed}));
    EXPECT_EQ(manager(), "Последен");

    // The record removed: after the save's question the window reports it gone, stores nothing,
    // and keeps the typed text in the box.
    p.messages().clear();
    p.sql("term.db", "DELETE FROM tdd_spr");
    setText(w, "mol1", "Изгубен");
    p.messages().answer(true);
    click(w, "Update");
    EXPECT_EQ(p.messages().shown(), (QStringList{sure, "Справката вече не съществува " + description(engine()).whereName("term.db") + "."}));
    EXPECT_EQ(p.sql("term.db", "SELECT count(*) FROM tdd_spr").value(0).value(0).toInt(), 0);
    EXPECT_EQ(text(w, "mol1"), "Изгубен");
}
