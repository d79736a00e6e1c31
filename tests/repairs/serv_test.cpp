// The service acceptance protocol: storing and printing it, the dossier line
// written from it and the hand-over to the browser of the device's protocols.
#include "support/harness.h"

#include "platform/print/pagepainter.h"
#include "platform/print/templateregistry.h"
#include "platform/ui/windowregistry.h"
#include "repairs/protserv.h"

#include <gtest/gtest.h>

namespace
{

// Acceptance tests for the service protocol window. Most tests run on both storage engines; a few
// run on files only. Each test puts rows into the contract and service tables with raw SQL, opens
// the main window and then the protocol window under a fixed clock, and drives boxes and buttons.
// It then checks the rows in Serv_Tbl and in the dossier table, the fields of the printed pages
// and the messages shown. The fixture's start must run first, because the helpers read the windows
// and databases it sets up. The last test checks the page design alone, with no program running.
const char* const kContract =
    "INSERT INTO Kasi_all (Data, End_Data, Data_Fisk, Variantt, Model, Number_EKA, Number_FP, Dan_Sl,"
    " Dan_Number, bulst, Ime_Firma, Adres_Firma, Ime_Obekt, Adres_Obekt, Phone, phyn, mol) VALUES"
    " ('05.03.2024', '04.03.2027', '06.03.2024', '2(Втори)', 'Датекс DP-50', 'DT123456', '02123456',"
    " 'София-Люлин', '1234567890', '831234567', ' Алфа ООД ', 'София', 'Магазин', 'Перник', '0888', 1,"
    " 'Иван Петров')";

// Fixture for the protocol window. p is the program under test; main and w stay null until start
// opens the main window and the protocol window.
struct ServTest : EngineTest {
    TestProgram p;
    QWidget* main = nullptr;
    QWidget* w = nullptr;

    // The main window on one contract, the window open on a table whose last
    // protocol has number `last` (none when 0).
    void start(int last = 41, bool contract = true)
    {
        // Passing false leaves the main window with no contract, so its device boxes are empty;
        // the all-empty print test relies on this.
        if (contract)
            p.sql("base_kasi.db", kContract);
        // A row numbered `last` makes the window expect `last` + 1; for example 41 gives the label
        // 42.
        if (last > 0)
            p.sql("base_kasi.db",
                  QStringLiteral("INSERT INTO Serv_Tbl (nbr, date, nbr_fp) VALUES (%1, '01.01.2020', 'X1')")
                      .arg(last));
        // A fixed clock makes the stored acceptance date 05.03.2004 and the time 10:15, without
        // the 42 seconds.
        p.clock().setToday(QDate(2004, 3, 5));
        p.clock().setNow(QTime(10, 15, 42));
        main = p.open("Servise");
        ASSERT_NE(main, nullptr);
        // Set after the main window has read the firm's settings.
        p.state().firm.FirmName = "Сервиз Бета ЕООД";
        p.state().firm.ServiceContactPhones = "02 111 222, 0888 333 444";
        w = p.open("Serv");
        ASSERT_NE(w, nullptr);
        // Clearing here means each test sees only the messages caused by its own clicks.
        p.messages().clear();
    }

    // Tests index the result by position: 0 nbr, 2 time, 4 kasa_nbr, 5 nbr_fp, 8 phone, 12 zabel,
    // 14 keys, and 13 to 20 hold the check boxes.
    QVector<QVector<QVariant>> protocols()
    {
        return p.sql(
            "base_kasi.db",
            "SELECT nbr, date, time, kasa_typ, kasa_nbr, nbr_fp, firma, dan_nbr, phone, Problem, plomba,"
            " srok, zabel, mastilo, keys, pasport, hartia, kontr_lenta, zahr, kokili, prot_fp"
            " FROM Serv_Tbl ORDER BY nbr");
    }
    // Positions used by the tests: 2 remont, 3 dataend, 4 hourend, 5 dataout, 6 hourout, 7
    // dognmbr, 8 servnmbr. Lines come in nmbr order.
    QVector<QVector<QVariant>> dossier()
    {
        return p.sql("sets.db", "SELECT datain, hourin, remont, dataend, hourend, dataout, hourout, dognmbr,"
                                " servnmbr FROM dosie ORDER BY nmbr");
    }
};
// Every TEST_P of the fixture runs once per engine.
FZ_ON_BOTH_ENGINES(ServTest);

TEST_P(ServTest, OpensOnTheExpectedNumberWithTheDefaultTerm)
{
    start(41);
    EXPECT_EQ(w->windowTitle(), "Попълване и издаване на Протокол за сервиз");
    // With the last protocol numbered 41, the next expected number is 42.
    EXPECT_EQ(text(w, "nbr"), "42");
    EXPECT_EQ(text(w, "srok"), "2");
    for (const char* box : {"phone", "Problem", "plomba", "zabel", "remont1", "dataend1", "hourout1"})
        EXPECT_EQ(text(w, box), "") << box;
    for (const QString& check : protServChecks())
        EXPECT_FALSE(checked(w, check)) << check.toStdString();
}

TEST_P(ServTest, EmptyTableExpectsNumberOneAndStillPrints)
{
    // Passing 0 inserts no row, so the expected number starts at 1.
    start(0);
    EXPECT_EQ(text(w, "nbr"), "1");
    click(w, "Prints");
    ASSERT_EQ(protocols().size(), 1);
    // After the print, the label matches the number the table stored.
    EXPECT_EQ(text(w, "nbr"), protocols()[0][0].toString());
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

// On files only: these set up their case with a file's own means (a removed
// file, a lock, SQLite's own SQL).
class ServTestFiles : public ServTest
{
};
// Registers the subclass so its tests run only on the file engine.
FZ_ON_FILES(ServTestFiles);

TEST_P(ServTestFiles, FirstPrintStoresTheProtocolAndPrintsItTwice)
{
    start(41);
    // A gap in the numbering: the label shows what the database assigned.
    p.sql("base_kasi.db", "UPDATE sqlite_sequence SET seq = 50 WHERE name = 'Serv_Tbl'");
    setText(w, "phone", " 0899 123 ");
    setText(w, "Problem", "Не печата");
    setText(w, "plomba", "здрава");
    setText(w, "srok", "3");
    setText(w, "zabel", "спешно");
    setChecked(w, "mastilo", true);
    setChecked(w, "kokili", true);
    click(w, "Prints");

    const auto rows = protocols();
    ASSERT_EQ(rows.size(), 2);
    const auto& row = rows[1];
    // With the sequence moved to 50, the insert gets 51, not the 42 shown before the print. The
    // label then follows the stored number.
    EXPECT_EQ(row[0].toInt(), 51);
    EXPECT_EQ(text(w, "nbr"), "51");
    // Expected values in protocols() column order. Phone and firm keep their spaces, the time
    // drops its seconds, and of the checks only mastilo (13) and kokili (19) hold 1.
    const QVariant expected[] = {51,
                                 "05.03.2004",
                                 "10:15",
                                 text(main, "model"),
                                 "DT123456",
                                 "02123456",
                                 " Алфа ООД ",
                                 "1234567890",
                                 " 0899 123 ",
                                 "Не печата",
                                 "здрава",
                                 "3",
                                 "спешно",
                                 1,
                                 0,
                                 0,
                                 0,
                                 0,
                                 0,
                                 1,
                                 0};
    for (int i = 0; i < row.size(); ++i)
        EXPECT_EQ(row[i].toString(), expected[i].toString()) << "column " << i;

    // A single page holds both copies; protServField picks each copy's field name.
    ASSERT_EQ(p.printer().pages().size(), 1);
    const PageModel& page = p.printer().pages()[0].page;
    EXPECT_FALSE(p.state().templates().isOpen("Prot_serv"));
    // The opening sentence combines the stored date and time with the firm name set in start after
    // the main window opened.
    const QString opening = "Днес 05.03.2004 г. в 10:15 часа в сервиза на Сервиз Бета ЕООД е приет за ремонт "
                            "касов апарат ";
    for (int copy = 0; copy < 2; ++copy) {
        SCOPED_TRACE(copy);
        auto f = [&](const char* name) { return page.field(protServField(name, copy)); };
        EXPECT_EQ(f("nbr"), "51");
        EXPECT_EQ(f("kasa_typ"), text(main, "model"));
        EXPECT_EQ(f("kasa_nbr"), "DT123456");
        EXPECT_EQ(f("nbr_fp"), "02123456");
        EXPECT_EQ(f("firma"), " Алфа ООД ");
        EXPECT_EQ(f("dan_nbr"), "1234567890");
        EXPECT_EQ(f("phone"), " 0899 123 ");
        EXPECT_EQ(f("Problem"), "Не печата");
        EXPECT_EQ(f("plomba"), "здрава");
        EXPECT_EQ(f("srok"), "3");
        EXPECT_EQ(f("zabel"), "спешно");
        EXPECT_EQ(page.field(protServArrayField("start2", copy)), opening);
        EXPECT_EQ(page.field(protServArrayField("start3", copy)),
                  "За контакти тел.: 02 111 222, 0888 333 444");
        for (const QString& check : protServChecks())
            EXPECT_EQ(protServChecked(page, protServField(check, copy)),
                      check == "mastilo" || check == "kokili")
                << check.toStdString();
    }
    EXPECT_TRUE(page.hasField("Phone1"));
    EXPECT_TRUE(page.hasField("Problem1"));
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

TEST_P(ServTest, SecondPrintRewritesTheSameRowWithTheValuesOfThatMoment)
{
    start(41);
    setText(w, "zabel", "първа бележка");
    setText(w, "phone", "0888");
    setChecked(w, "keys", true);
    click(w, "Prints");

    // The main window now shows another device; a box is emptied, another blanked.
    setText(main, "Number_EKA", "ZZ999");
    setText(main, "Number_FP", "   ");
    setText(w, "zabel", "");
    setText(w, "phone", "  ");
    setChecked(w, "keys", false);
    p.clock().setNow(QTime(11, 5, 0));
    click(w, "Prints");

    const auto rows = protocols();
    ASSERT_EQ(rows.size(), 2);
    // Still two rows: the reprint rewrites row 42 instead of appending.
    EXPECT_EQ(rows[1][0].toInt(), 42);
    EXPECT_EQ(rows[1][2].toString(), "11:05");
    EXPECT_EQ(rows[1][4].toString(), "ZZ999");
    EXPECT_EQ(rows[1][5].toString(), "02123456"); // a blank control leaves the field
    EXPECT_EQ(rows[1][8].toString(), "0888");
    // The emptied zabel and the blanked phone keep their stored values, while the unchecked keys
    // box does store 0.
    EXPECT_EQ(rows[1][12].toString(), "първа бележка");
    EXPECT_EQ(rows[1][14].toInt(), 0);

    // The page prints the boxes as they stand, spaces and empty text included, so it can differ
    // from the stored row.
    ASSERT_EQ(p.printer().pages().size(), 2);
    const auto& second = p.printer().pages()[1];
    EXPECT_EQ(second.field("nbr"), "42");
    EXPECT_EQ(second.field("nbr1"), "42");
    EXPECT_EQ(second.field("kasa_nbr1"), "ZZ999");
    EXPECT_EQ(second.field("nbr_fp"), "   ");
    EXPECT_EQ(second.field("zabel"), "");
    EXPECT_EQ(second.field("Phone1"), "  ");
    EXPECT_FALSE(protServChecked(second.page, "keys1"));
}

TEST_P(ServTest, ReprintOrDossierSaveAfterTheTableWasEmptiedSaysSoAndStoresNothing)
{
    start(41);
    click(w, "Prints");
    ASSERT_EQ(p.printer().pages().size(), 1);
    // Removes the stored protocol outside the window.
    p.sql("base_kasi.db", "DELETE FROM Serv_Tbl");
    click(w, "Prints");
    // The message names the database through the engine's description, so the same expectation
    // holds on both engines.
    EXPECT_EQ(p.messages().shown(),
              QStringList{"Протоколът вече не съществува " + description(engine()).whereName("base_kasi.db") + "."});
    EXPECT_EQ(p.printer().pages().size(), 1);
    EXPECT_TRUE(protocols().isEmpty());

    // Nor does a dossier line go in under no protocol.
    p.messages().clear();
    setText(w, "remont1", "Сменена глава");
    click(w, "Update");
    EXPECT_EQ(p.messages().shown(),
              QStringList{"Протоколът вече не съществува " + description(engine()).whereName("base_kasi.db") + "."});
    EXPECT_TRUE(dossier().isEmpty());
}

// A reprint over a protocol that another workstation changed since this
// window stored it asks first; "Не" stores and prints nothing and shows the
// protocol as stored now.
TEST_P(ServTest, AReprintOverAnotherWorkstationsChangeAsksFirst)
{
    const QString changed =
        "Записът е променен от друго работно място, след като е показан тук. Да се запише ли върху промените му?";
    start(41);
    setText(w, "zabel", "първа бележка");
    setText(w, "remont1", "Сменена глава");
    click(w, "Prints");
    ASSERT_EQ(p.printer().pages().size(), 1);
    // Edits row 42 directly, as another workstation would, changing zabel and keys.
    auto otherSets = [this](const QString& note) {
        p.sql("base_kasi.db", "UPDATE Serv_Tbl SET zabel = '" + note + "', keys = 1 WHERE nbr = 42");
    };
    // Trimmed zabel of row 42, the second row in number order.
    auto stored = [this] { return protocols()[1][12].toString().trimmed(); };

    otherSets("чужда");
    setText(w, "zabel", "втора");
    // Answers the coming question with "Не".
    p.messages().answer(false);
    click(w, "Prints");
    EXPECT_EQ(p.messages().shown(), QStringList{changed});
    EXPECT_EQ(stored(), "чужда");
    EXPECT_EQ(p.printer().pages().size(), 1);
    // After the refusal the window shows the stored row, including keys checked elsewhere. The
    // dossier box remont1 keeps its text.
    EXPECT_EQ(text(w, "zabel").trimmed(), "чужда");
    EXPECT_TRUE(checked(w, "keys"));
    EXPECT_EQ(text(w, "remont1"), "Сменена глава");

    // Shown afresh, it stores without a question.
    p.messages().clear();
    setText(w, "zabel", "трета");
    click(w, "Prints");
    EXPECT_TRUE(p.messages().shown().isEmpty());
    EXPECT_EQ(stored(), "трета");
    EXPECT_EQ(p.printer().pages().size(), 2);

    // After its own print the window compares with what it stored; "Да" stores the boxes.
    otherSets("пак чужда");
    setText(w, "zabel", "четвърта");
    p.messages().answer(true);
    click(w, "Prints");
    EXPECT_EQ(p.messages().shown(), QStringList{changed});
    EXPECT_EQ(stored(), "четвърта");
    ASSERT_EQ(p.printer().pages().size(), 3);
    EXPECT_EQ(p.printer().pages()[2].field("zabel"), "четвърта");
}

// The dossier save over the protocol's line that another workstation changed
// since this window stored it asks first; a line removed meanwhile is told.
TEST_P(ServTest, ADossierSaveOverAnotherWorkstationsChangeAsksFirst)
{
    const QString changed =
        "Записът е променен от друго работно място, след като е показан тук. Да се запише ли върху промените му?";
    start(41);
    click(w, "Prints");
    setText(w, "remont1", "Първи");
    setText(w, "hourend1", "10:00");
    click(w, "Update");
    // One "remont/hourend" entry per dossier line, in nmbr order.
    auto stored = [this] {
        QStringList lines;
        for (const auto& line : dossier())
            lines << line[2].toString() + "/" + line[4].toString();
        return lines;
    };
    ASSERT_EQ(stored(), QStringList{"Първи/10:00"});

    // Another workstation's change to the dossier line.
    p.sql("sets.db", "UPDATE dosie SET hourend = '11:00'");
    setText(w, "remont1", "Втори");
    p.messages().answer(false);
    click(w, "Update");
    EXPECT_EQ(p.messages().shown(), QStringList{changed});
    // The refusal keeps the other change and reloads both dossier boxes from the line.
    EXPECT_EQ(stored(), QStringList{"Първи/11:00"});
    EXPECT_EQ(text(w, "remont1"), "Първи");
    EXPECT_EQ(text(w, "hourend1"), "11:00");

    p.messages().clear();
    setText(w, "remont1", "Втори");
    click(w, "Update");
    EXPECT_TRUE(p.messages().shown().isEmpty());
    EXPECT_EQ(stored(), QStringList{"Втори/11:00"});

    // Removes the line; the save then reports it, stores nothing and leaves the typed text in the
    // box.
    p.sql("sets.db", "DELETE FROM dosie");
    setText(w, "remont1", "Изгубен");
    click(w, "Update");
    EXPECT_EQ(p.messages().shown(),
              QStringList{"Редът от досието вече не съществува " + description(engine()).whereName("sets.db") + "."});
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_EQ(text(w, "remont1"), "Изгубен");
}

// The protocol's dossier line, added by another workstation after this
// window printed the protocol and before its first dossier save, is asked
// about; "Да" stores the boxes over it, and the protocol keeps one line.
TEST_P(ServTest, ADossierSaveOverALineAddedElsewhereAsksFirst)
{
    start(41);
    click(w, "Prints");
    // Reads the stored number from the table so the inserted line points at that protocol.
    const QString number =
        p.sql("base_kasi.db", "SELECT max(nbr) FROM Serv_Tbl").value(0).value(0).toString();
    p.sql("sets.db",
          "INSERT INTO dosie (remont, hourend, servnmbr) VALUES ('Другаде', '09:00', '" + number + "')");
    p.messages().clear();
    setText(w, "remont1", "Тук");
    setText(w, "hourend1", "10:00");
    // The result expected afterwards is a single line carrying this window's boxes and the same
    // protocol number.
    save(p, w, true);
    EXPECT_EQ(p.messages().shown(),
              QStringList{"Записът е променен от друго работно място, след като е показан "
                          "тук. Да се запише ли върху промените му?"});
    const auto lines = dossier();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0][2].toString() + "/" + lines[0][4].toString() + "/" + lines[0][8].toString(),
              "Тук/10:00/" + number);
}

// The reprint and the dossier line go to this opening's protocol by its
// number, also when another program has appended one after it.
TEST_P(ServTest, ReprintAndDossierSaveFindTheirProtocolByItsNumber)
{
    start(41);
    setText(w, "zabel", "първа бележка");
    click(w, "Prints");
    // A later protocol, 43, now comes after this window's own 42; the reprint and the dossier save
    // must still go to 42.
    p.sql("base_kasi.db", "INSERT INTO Serv_Tbl (nbr, date, nbr_fp, zabel) VALUES (43, '01.01.2020', 'X9',"
                          " 'чужд')");
    setText(w, "zabel", "втора бележка");
    click(w, "Prints");
    setText(w, "remont1", "Сменена глава");
    click(w, "Update");

    EXPECT_TRUE(p.messages().shown().isEmpty());
    const auto rows = protocols();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1][12].toString(), "втора бележка");
    EXPECT_EQ(rows[2][12].toString(), "чужд");
    ASSERT_EQ(p.printer().pages().size(), 2);
    EXPECT_EQ(p.printer().pages()[1].field("nbr"), "42");
    ASSERT_EQ(dossier().size(), 1);
    EXPECT_EQ(dossier()[0][8].toString(), "42");
}

TEST_P(ServTest, EachOpeningAppendsItsOwnProtocol)
{
    start(41);
    click(w, "Prints");
    click(w, "Exits");
    // Lets the window close before checking the registry.
    settle();
    EXPECT_FALSE(p.state().windows().isOpen("Serv"));
    w = p.open("Serv");
    // A new opening reads the table again, so 42 stored before gives 43.
    EXPECT_EQ(text(w, "nbr"), "43");
    click(w, "Prints");
    const auto rows = protocols();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[2][0].toInt(), 43);
}

TEST_P(ServTest, PrintWithEveryBoxEmptyStoresOnlyDateTimeAndChecks)
{
    // No contract, and the term is cleared, so every text box is empty.
    start(41, false);
    setText(w, "srok", "");
    click(w, "Prints");
    const auto rows = protocols();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1][1].toString(), "05.03.2004");
    // Columns kasa_typ through zabel (3 to 12) are stored as NULL when empty.
    for (int i = 3; i <= 12; ++i)
        EXPECT_TRUE(rows[1][i].isNull()) << "column " << i;
    ASSERT_EQ(p.printer().pages().size(), 1);
    // The main window's empty texts as shown.
    EXPECT_EQ(p.printer().pages()[0].field("kasa_typ1"), text(main, "model"));
    EXPECT_EQ(p.printer().pages()[0].field("nbr_fp"), text(main, "Number_FP"));
    EXPECT_EQ(p.printer().pages()[0].field("srok"), "");
}

TEST_P(ServTest, RepairTextFollowsTheFaultDescription)
{
    start();
    setText(w, "Problem", "  Не включва  ");
    // remont1 takes the fault text trimmed. A later change of the fault overwrites even a repair
    // text typed by hand.
    EXPECT_EQ(text(w, "remont1"), "Не включва");
    setText(w, "remont1", "Сменен захранващ модул");
    EXPECT_EQ(text(w, "remont1"), "Сменен захранващ модул");
    setText(w, "Problem", "Не включва дисплея");
    EXPECT_EQ(text(w, "remont1"), "Не включва дисплея");
}

TEST_P(ServTest, DossierSaveNeedsAPrintAndARepairText)
{
    start();
    setText(w, "Problem", "Не печата");
    // An invalid date. Before any print the save stores nothing; afterwards the blank repair texts
    // stop it with no message, and the box is left as typed.
    setText(w, "dataend1", "31.02.2004");
    click(w, "Update");
    EXPECT_TRUE(dossier().isEmpty());

    click(w, "Prints");
    // A repair text that shows nothing is no repair text, as in the other repair windows.
    for (const char* nothing : {"   ", " \n\t"}) {
        setText(w, "remont1", nothing);
        click(w, "Update");
        EXPECT_TRUE(dossier().isEmpty()) << nothing;
    }
    EXPECT_EQ(text(w, "dataend1"), "31.02.2004");
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

TEST_P(ServTest, DossierSaveWritesOneLineAndRewritesItLater)
{
    start(41);
    setText(w, "Problem", "Не печата");
    click(w, "Prints");
    // The line's start is the stored acceptance, not the clock at the save.
    p.clock().setToday(QDate(2004, 3, 8));
    p.clock().setNow(QTime(16, 40, 0));
    setText(w, "remont1", "  Сменена печатаща глава ");
    setText(w, "dataend1", "5.3.2004");
    setText(w, "hourend1", "9 ч.");
    setText(w, "dataout1", "31.02.2004");
    click(w, "Update");

    // Only dataout1's impossible date is reported. The line is still stored, with " " in its
    // place, while 5.3.2004 becomes "05.03.2004 г." and "9 ч." is kept as typed.
    EXPECT_EQ(p.messages().shown(), QStringList{"Грешна дата."});
    EXPECT_EQ(text(w, "dataend1"), "05.03.2004 г.");
    EXPECT_EQ(text(w, "dataout1"), " ");
    auto lines = dossier();
    ASSERT_EQ(lines.size(), 1);
    // dognmbr is the main window's contract number, trimmed.
    const QString contract = text(main, "Number").trimmed();
    const QStringList first = {
        "05.03.2004", "10:15", "Сменена печатаща глава", "05.03.2004 г.", "9 ч.", " ", " ", contract, "42"};
    for (int i = 0; i < first.size(); ++i)
        EXPECT_EQ(lines[0][i].toString(), first[i]) << "column " << i;

    p.messages().clear();
    setText(w, "remont1", "Сменена глава и ролка");
    setText(w, "dataout1", "08.03.2004");
    setText(w, "hourout1", "16:40");
    click(w, "Update");
    lines = dossier();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0][2].toString(), "Сменена глава и ролка");
    EXPECT_EQ(lines[0][5].toString(), "08.03.2004 г.");
    EXPECT_EQ(lines[0][6].toString(), "16:40");
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

TEST_P(ServTest, HandOverWithoutAProtocolOfTheDeviceDoesNothing)
{
    start(41);
    setText(w, "Problem", "Не печата");
    click(w, "Prints");
    // The protocol just printed carries the main window's number; hide it.
    p.sql("base_kasi.db", "UPDATE Serv_Tbl SET nbr_fp = 'другото'");
    // Neither a blank device number nor the real one finds a protocol once nbr_fp is changed. The
    // window stays and no browser opens.
    for (const char* number : {"  ", "02123456"}) {
        setText(main, "Number_FP", number);
        click(w, "Preview");
        settle();
        EXPECT_TRUE(p.state().windows().isOpen("Serv")) << number;
        EXPECT_FALSE(p.state().windows().isOpen("Serv_look")) << number;
    }
    // The dossier save still belongs to the protocol of this opening.
    click(w, "Update");
    const auto lines = dossier();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0][8].toString(), "42");
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

TEST_P(ServTest, HandOverFindsTheDevicesProtocolAlsoInTheFirstRowAndTheBrowserOpensOnIt)
{
    // The device's earliest protocol is the first row of the table.
    for (int nbr : {7, 8})
        p.sql("base_kasi.db", QString("INSERT INTO Serv_Tbl (nbr, date, time, nbr_fp) VALUES (%1, '01.02.2004', "
                                      "'09:00', '02123456')")
                                  .arg(nbr));
    start(41);
    setText(w, "phone", "не се пази");
    click(w, "Preview");
    settle();
    // The hand-over closes the protocol window and opens the browser.
    EXPECT_FALSE(p.state().windows().isOpen("Serv"));
    QWidget* browser = p.state().windows().find("Serv_look");
    ASSERT_NE(browser, nullptr);
    // The browser opens on 7, the device's earliest protocol, in its "7  /  " label.
    EXPECT_TRUE(text(browser, "nbr").startsWith("7  /  "));
}

TEST(ProtServDesign, TwoCopiesEachInItsHalfWithFixedTextsUncut)
{
    const PageModel page = protServDesign();
    // Each copy must lie entirely in its own half of the page height.
    const int half = page.heightTwips() / 2;
    for (const PageItem& item : page.items()) {
        const std::string what = (item.name.isEmpty() ? item.text : item.name).toStdString();
        EXPECT_GE(item.left, 0) << what;
        EXPECT_LE(item.left + item.width, page.widthTwips()) << what;
        // Nothing straddles the middle of the page.
        EXPECT_EQ(item.top < half, item.top + item.height <= half) << what;
        if (item.kind == PageItem::Kind::Text) {
            // The very large height lets layoutLines count every line, so 1 means the fixed text
            // fits its width without wrapping.
            EXPECT_EQ(layoutLines(item.text, item.font, item.width, 100000).size(), 1) << what;
        }
    }
    // No two texts or fields share a piece of the page: a caption running
    // into its neighbour is cut or overprinted. A check box's mark sits in
    // its frame, which is not a text.
    const auto& items = page.items();
    for (qsizetype i = 0; i < items.size(); ++i)
        for (qsizetype j = i + 1; j < items.size(); ++j) {
            const PageItem& a = items[i];
            const PageItem& b = items[j];
            const auto printed = [](const PageItem& item) {
                return item.kind == PageItem::Kind::Text || item.kind == PageItem::Kind::Field;
            };
            if (!printed(a) || !printed(b))
                continue;
            // Two boxes overlap only when they overlap on both axes. Because the comparisons are
            // strict, boxes whose edges just touch pass.
            const bool across = a.left < b.left + b.width && b.left < a.left + a.width;
            const bool down = a.top < b.top + b.height && b.top < a.top + a.height;
            EXPECT_FALSE(across && down) << (a.name.isEmpty() ? a.text : a.name).toStdString() << " / "
                                         << (b.name.isEmpty() ? b.text : b.name).toStdString();
        }
    QStringList upper = {"nbr",   "kasa_typ", "kasa_nbr", "nbr_fp", "firma", "dan_nbr",
                         "phone", "Problem",  "plomba",   "srok",   "zabel"};
    upper += protServChecks();
    for (const QString& name : upper) {
        const PageItem* top = page.item(name);
        const PageItem* bottom = page.item(protServField(name, 1));
        ASSERT_TRUE(top && bottom) << name.toStdString();
        EXPECT_LT(top->top, half);
        // The lower copy's item sits exactly half a page below the upper one.
        EXPECT_EQ(bottom->top, top->top + half) << name.toStdString();
    }
    for (const char* base : {"start2", "start3"})
        EXPECT_TRUE(page.hasField(protServArrayField(base, 0)) && page.hasField(protServArrayField(base, 1)));
    // The fault takes three wrapped lines.
    const PageItem* problem = page.item("Problem1");
    // A long text wrapped at Problem1's width and height must give three lines, so the box shows
    // three lines of the fault.
    EXPECT_EQ(
        layoutLines(QString("слово ").repeated(200), problem->font, problem->width, problem->height).size(),
        3);
}

} // namespace
