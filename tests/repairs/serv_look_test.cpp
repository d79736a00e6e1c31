// The browser of a device's stored service protocols: what it shows, how it
// steps through the protocols of the main window's device, the dossier line
// it stores, and the reprint of the protocol shown.
#include "support/faults.h"
#include "support/harness.h"

#include "platform/print/templateregistry.h"
#include "platform/ui/windowregistry.h"
#include "repairs/protserv.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace
{

// The main window as the browser reads it: the device's fiscal-memory
// number and the contract number.
class MainStandIn : public WorkingWindow
{
public:
    explicit MainStandIn(WindowRegistry& registry) : WorkingWindow(registry, "Servise")
    {
        Number_FP = new QLineEdit(this);
        Number_FP->setObjectName("Number_FP");
        Number = new QLabel(this);
        Number->setObjectName("Number");
    }
    QLineEdit* Number_FP;
    QLabel* Number;
};

struct Protocol {
    int nbr;
    const char* fp;
    const char* date = "05.03.2004";
    const char* time = "09:30:15";
};

struct ServLookTest : EngineTest {
    TestProgram p;
    MainStandIn* main = nullptr;

    void SetUp() override
    {
        main = new MainStandIn(p.state().windows());
        p.state().firm.FirmName = "Сервиз Бета ЕООД";
        p.state().firm.ServiceContactPhones = "02 123 456, 0888 111 222";
    }

    void device(const QString& fp, const QString& contract = "17")
    {
        main->Number_FP->setText(fp);
        main->Number->setText(contract);
    }

    void add(const Protocol& r)
    {
        p.sql("base_kasi.db", QString("INSERT INTO Serv_Tbl (nbr, date, time, nbr_fp, kasa_typ) "
                                      "VALUES (%1, '%2', '%3', '%4', 'Датекс')")
                                  .arg(r.nbr)
                                  .arg(r.date, r.time, QString(r.fp).replace("'", "''")));
    }

    QWidget* openBrowser(const QString& fp)
    {
        device(fp);
        p.messages().clear();
        return p.open("Serv_look");
    }

    // The protocol number the browser shows.
    static QString shownNumber(QWidget* w) { return text(w, "nbr").section("  /  ", 0, 0); }

    QVector<QVector<QVariant>> dossier()
    {
        return p.sql("sets.db", "SELECT datain, hourin, remont, dataend, hourend, dataout, hourout, dognmbr,"
                                " servnmbr FROM dosie ORDER BY nmbr");
    }

    // The dossier's lines as "repair/end hour".
    QStringList storedLines()
    {
        QStringList lines;
        for (const auto& line : dossier())
            lines << line[2].toString() + "/" + line[4].toString();
        return lines;
    }

    PageModel* template_() { return p.state().templates().find("Prot_serv"); }
};
FZ_ON_BOTH_ENGINES(ServLookTest);

QVector<QVariant> row(std::initializer_list<const char*> texts)
{
    QVector<QVariant> r;
    for (const char* t : texts)
        r.append(QVariant(QString::fromUtf8(t)));
    return r;
}

TEST_P(ServLookTest, ShowsTheStoredProtocolAsStoredAndDefaultsWithoutADossierLine)
{
    add({1, "OTHER"});
    p.sql(
        "base_kasi.db",
        "INSERT INTO Serv_Tbl (nbr, date, time, nbr_fp, phone, Problem, plomba, srok, zabel, kokili) VALUES "
        "(125, '05.03.2004', '09:30:15', 'FP1', NULL, ' Не печата ', '   ', NULL, '', 1)");
    // A line of another protocol is not this protocol's line.
    p.sql("sets.db", "INSERT INTO dosie (remont, servnmbr) VALUES ('чужд ремонт', '12')");

    QWidget* w = openBrowser("  FP1 ");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Преглед на издадените Протоколи за сервиз");
    EXPECT_EQ(text(w, "nbr"), "125  /  05.03.2004  /  09:30");
    EXPECT_EQ(text(w, "problem"), " Не печата ");
    for (const char* empty : {"phone", "plomba", "srok", "zabel"})
        EXPECT_EQ(text(w, empty), "") << empty;
    for (const QString& name : protServChecks())
        EXPECT_EQ(checked(w, name), name == "kokili") << name.toStdString();

    EXPECT_EQ(text(w, "remont1"), " ");
    EXPECT_EQ(text(w, "dataend1"), "12.12.2026");
    EXPECT_EQ(text(w, "dataout1"), "12.12.2026");
    EXPECT_EQ(text(w, "hourend1"), "10:00");
    EXPECT_EQ(text(w, "hourout1"), "10:00");
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

TEST_P(ServLookTest, ShowsTheProtocolsDossierLineTrimmed)
{
    add({1, "X"});
    p.sql("base_kasi.db", "INSERT INTO Serv_Tbl (nbr, date, time, nbr_fp) VALUES (7, NULL, NULL, 'FP1')");
    p.sql("sets.db", "INSERT INTO dosie (remont, dataend, hourend, dataout, hourout, servnmbr) VALUES "
                     "(' Смяна на захранване ', '06.03.2004 г. ', ' 11:00', ' ', NULL, '7')");
    p.sql("sets.db", "INSERT INTO dosie (remont, servnmbr) VALUES ('втори ред', '7')");

    QWidget* w = openBrowser("FP1");
    ASSERT_NE(w, nullptr);
    // Fields without a value add nothing between the separators.
    EXPECT_EQ(text(w, "nbr"), "7  /    /  ");
    EXPECT_EQ(text(w, "remont1"), "Смяна на захранване");
    EXPECT_EQ(text(w, "dataend1"), "06.03.2004 г.");
    EXPECT_EQ(text(w, "hourend1"), "11:00");
    EXPECT_EQ(text(w, "dataout1"), "");
    EXPECT_EQ(text(w, "hourout1"), "");
}

// Device A lies in the table's first and last rows and between them; B twice.
struct NavigationTest : ServLookTest {
    void SetUp() override
    {
        ServLookTest::SetUp();
        // Letter case does not tell two devices apart.
        for (const Protocol& r : {Protocol{1, "A"}, Protocol{2, "B"}, Protocol{3, "A"}, Protocol{4, "a"},
                                  Protocol{5, "B"}, Protocol{6, "A"}})
            add(r);
    }
};
FZ_ON_BOTH_ENGINES(NavigationTest);

TEST_P(NavigationTest, StepsThroughTheDevicesProtocolsOverTheWholeTable)
{
    QWidget* w = openBrowser("A");
    ASSERT_NE(w, nullptr);
    // The device's earliest protocol stands in the table's first row.
    EXPECT_EQ(shownNumber(w), "1");

    const struct {
        const char* button;
        const char* shown;
    } steps[] = {
        {"Next", "3"},  {"Next", "4"}, {"Next", "6"}, {"Next", "6"}, // the latest stays
        {"Prev", "4"},  {"Prev", "3"}, {"Prev", "1"}, {"Prev", "1"}, // the earliest stays
        {"Last", "6"},                                               // the table's last row
        {"First", "1"},                                              // the table's first row
    };
    for (const auto& s : steps) {
        click(w, s.button);
        EXPECT_EQ(shownNumber(w), s.shown) << s.button;
    }

    // Opening again only raises it, unchanged.
    click(w, "Next");
    EXPECT_EQ(p.open("Serv_look"), w);
    EXPECT_EQ(shownNumber(w), "3");
}

TEST_P(NavigationTest, ReadsTheMainWindowsDeviceAtEveryClick)
{
    QWidget* w = openBrowser("A");
    ASSERT_NE(w, nullptr);

    device("B");
    click(w, "Next");
    EXPECT_EQ(shownNumber(w), "2");
    click(w, "Last");
    EXPECT_EQ(shownNumber(w), "5");
    click(w, "First");
    EXPECT_EQ(shownNumber(w), "2");

    // A device with no protocol, and a blank number: nothing moves, but the
    // dossier boxes are shown again.
    for (const char* fp : {"НЯМА", "  "}) {
        device(fp);
        for (const char* button : {"First", "Prev", "Next", "Last"}) {
            setText(w, "remont1", "написано");
            setText(w, "dataend1", "01.01.2001");
            click(w, button);
            EXPECT_EQ(shownNumber(w), "2") << fp << " " << button;
            EXPECT_EQ(text(w, "remont1"), " ") << fp << " " << button;
            EXPECT_EQ(text(w, "dataend1"), "12.12.2026") << fp << " " << button;
        }
    }
}

TEST_P(NavigationTest, OpensOnTheDevicesEarliestProtocolOrOnTheFirstRow)
{
    const struct {
        const char* fp;
        const char* shown;
    } cases[] = {
        {"A", "1"},    // the device's earliest protocol is the table's first row
        {"B", "2"},    // the device's earliest protocol
        {"", "1"},     // blank device: the table's first row
        {"НЯМА", "1"}, // nothing found: stays on the first row
    };
    for (const auto& c : cases) {
        QWidget* w = openBrowser(c.fp);
        ASSERT_NE(w, nullptr) << c.fp;
        EXPECT_EQ(shownNumber(w), c.shown) << c.fp;
        click(w, "Exits");
        settle();
        EXPECT_FALSE(p.state().windows().isOpen("Serv_look")) << c.fp;
    }
}

TEST_P(ServLookTest, LastReachesTheNewestProtocolInTheTablesLastRow)
{
    add({1, "X"});
    add({2, "D"});
    add({3, "D"});
    QWidget* w = openBrowser("D");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(shownNumber(w), "2");
    click(w, "Last");
    EXPECT_EQ(shownNumber(w), "3");
    click(w, "First");
    EXPECT_EQ(shownNumber(w), "2");
}

TEST_P(ServLookTest, ApostropheInTheDeviceNumberIsJustACharacter)
{
    add({1, "X"});
    add({2, "O'1"});
    add({3, "O"});
    QWidget* w = openBrowser("O'1");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(shownNumber(w), "2");
    click(w, "Next");
    EXPECT_EQ(shownNumber(w), "2");
}

TEST_P(ServLookTest, UpdateAppendsTheLineOnceThenEditsIt)
{
    add({1, "X"});
    add({125, "FP1", "05.03.2004", "09:30:15"});
    QWidget* w = openBrowser("FP1");
    ASSERT_NE(w, nullptr);

    // A blank repair text stores nothing, and the typed boxes are shown again.
    setText(w, "remont1", "   ");
    setText(w, "hourend1", "23:59");
    click(w, "Update");
    EXPECT_TRUE(dossier().isEmpty());
    EXPECT_EQ(text(w, "hourend1"), "10:00");

    setText(w, "remont1", "  Сменен захранващ модул ");
    setText(w, "dataend1", "5.3.2004");
    setText(w, "hourend1", " 11:15 ");
    setText(w, "dataout1", "");
    setText(w, "hourout1", "12:00");
    click(w, "Update");
    EXPECT_EQ(dossier(),
              QVector<QVector<QVariant>>({row({"05.03.2004", "09:30", "Сменен захранващ модул",
                                               "05.03.2004 г.", "11:15", " ", "12:00", "17", "125"})}));
    EXPECT_EQ(text(w, "dataend1"), "05.03.2004 г.");
    EXPECT_EQ(text(w, "hourend1"), "11:15");
    EXPECT_EQ(text(w, "dataout1"), "");

    // The main window has moved to another contract; an unreadable date is
    // blanked after its message and the store goes on.
    main->Number->setText(" 42 ");
    setText(w, "remont1", "Нов текст");
    setText(w, "dataout1", "32.13.2004");
    p.messages().clear();
    click(w, "Update");
    EXPECT_EQ(p.messages().shown(), QStringList({"Грешна дата."}));
    EXPECT_EQ(dossier(), QVector<QVector<QVariant>>({row({"05.03.2004", "09:30", "Нов текст", "05.03.2004 г.",
                                                          "11:15", " ", "12:00", "42", "125"})}));
    EXPECT_EQ(text(w, "remont1"), "Нов текст");
}

// A save over a dossier line that another workstation changed since the
// browser showed or stored it asks first; "Не" stores nothing and shows the
// line as stored now; a line removed meanwhile is told and not stored anew.
TEST_P(ServLookTest, ASaveOverAnotherWorkstationsChangeAsksFirst)
{
    const QString changed =
        "Записът е променен от друго работно място, след като е показан тук. Да се запише ли върху промените му?";
    add({125, "FP1"});
    p.sql("sets.db", "INSERT INTO dosie (remont, hourend, servnmbr) VALUES ('Първи', '10:00', '125')");
    QWidget* w = openBrowser("FP1");
    ASSERT_NE(w, nullptr);
    auto otherSets = [this](const QString& hour) {
        p.sql("sets.db", "UPDATE dosie SET hourend = '" + hour + "'");
    };

    otherSets("11:00");
    setText(w, "remont1", "Втори");
    setText(w, "dataend1", "32.13.2004");
    p.messages().answer(false);
    click(w, "Update");
    // The date is told before the question, with nothing held.
    EXPECT_EQ(p.messages().shown(), (QStringList{"Грешна дата.", changed}));
    EXPECT_EQ(storedLines(), QStringList{"Първи/11:00"});
    EXPECT_EQ(text(w, "remont1"), "Първи");
    EXPECT_EQ(text(w, "hourend1"), "11:00");

    p.messages().clear();
    setText(w, "remont1", "Втори");
    click(w, "Update");
    EXPECT_TRUE(p.messages().shown().isEmpty());
    EXPECT_EQ(storedLines(), QStringList{"Втори/11:00"});

    // After its own save the browser compares with what it stored; "Да" stores the boxes.
    otherSets("12:00");
    setText(w, "remont1", "Трети");
    p.messages().answer(true);
    click(w, "Update");
    EXPECT_EQ(p.messages().shown(), QStringList{changed});
    EXPECT_EQ(storedLines(), QStringList{"Трети/11:00"});

    p.messages().clear();
    p.sql("sets.db", "DELETE FROM dosie");
    setText(w, "remont1", "Изгубен");
    setText(w, "dataend1", "5.3.2004");
    click(w, "Update");
    EXPECT_EQ(p.messages().shown(),
              QStringList{"Редът от досието вече не съществува " + description(engine()).whereName("sets.db") + "."});
    EXPECT_TRUE(storedLines().isEmpty());
    EXPECT_EQ(text(w, "remont1"), "Изгубен");
    EXPECT_EQ(text(w, "dataend1"), "5.3.2004");
}

// A dossier line another workstation added after the browser showed the
// protocol without one is asked about as a change: "Не" stores nothing and
// shows the line, "Да" stores the boxes over it; the protocol keeps one line.
TEST_P(ServLookTest, ASaveOverALineAddedElsewhereAfterNoneWasShownAsksFirst)
{
    const QString changed = "Записът е променен от друго работно място, след като е показан тук. Да се "
                            "запише ли върху промените му?";
    add({125, "FP1"});
    QWidget* w = openBrowser("FP1");
    ASSERT_NE(w, nullptr);
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Да" : "Не");
        p.sql("sets.db", "DELETE FROM dosie");
        click(w, "First");
        ASSERT_EQ(text(w, "remont1"), " ");
        p.sql("sets.db", "INSERT INTO dosie (remont, hourend, servnmbr) VALUES ('Другаде', '09:00', '125')");
        setText(w, "remont1", "Тук");
        setText(w, "hourend1", "10:00");
        p.messages().clear();
        save(p, w, yes);
        EXPECT_EQ(p.messages().shown(), QStringList{changed});
        const QString now = yes ? "Тук/10:00" : "Другаде/09:00";
        EXPECT_EQ(storedLines(), QStringList{now});
        EXPECT_EQ(text(w, "remont1") + "/" + text(w, "hourend1"), now);
    }
}

TEST_P(ServLookTest, UpdateStoresOnlyWhileTheMainWindowShowsTheProtocolsDevice)
{
    add({1, "X"});
    add({2, "FP1"});
    QWidget* w = openBrowser("FP1");
    ASSERT_NE(w, nullptr);

    // The main window has moved to another device's contract, or to one
    // without a fiscal-memory number: nothing stored, the typed text stays.
    for (const char* other : {"FP2", "  "}) {
        device(other, "99");
        setText(w, "remont1", "Сменена платка");
        p.messages().clear();
        click(w, "Update");
        EXPECT_EQ(p.messages().shown(),
                  QStringList({"Протоколът е за фискална памет FP1, а основният прозорец показва друго "
                               "устройство. Данните не са записани в досието."}))
            << other;
        EXPECT_TRUE(dossier().isEmpty()) << other;
        EXPECT_EQ(text(w, "remont1"), "Сменена платка") << other;
    }

    // Back on the device, written as the searches compare it.
    device(" fp1 ", "17");
    p.messages().clear();
    click(w, "Update");
    EXPECT_TRUE(p.messages().shown().isEmpty());
    ASSERT_EQ(dossier().size(), 1);
    EXPECT_EQ(dossier()[0][2].toString(), "Сменена платка");
    EXPECT_EQ(dossier()[0][7].toString(), "17");
}

TEST_P(ServLookTest, EachProtocolKeepsItsOwnLine)
{
    add({1, "X"});
    add({2, "FP1"});
    add({3, "FP1"});
    QWidget* w = openBrowser("FP1");
    ASSERT_NE(w, nullptr);
    setText(w, "remont1", "първи");
    click(w, "Update");
    click(w, "Next");
    EXPECT_EQ(text(w, "remont1"), " ");
    setText(w, "remont1", "втори");
    click(w, "Update");
    click(w, "Prev");
    EXPECT_EQ(text(w, "remont1"), "първи");
    EXPECT_EQ(p.sql("sets.db", "SELECT servnmbr, remont FROM dosie ORDER BY nmbr"),
              QVector<QVector<QVariant>>({row({"2", "първи"}), row({"3", "втори"})}));
}

// On files only: these set up their case with a file's own means (a removed
// file, a lock, SQLite's own SQL).
class ServLookTestFiles : public ServLookTest
{
};
FZ_ON_FILES(ServLookTestFiles);

TEST_P(ServLookTestFiles, MissingFilesAreReportedAndNothingBreaks)
{
    add({1, "X"});
    add({2, "FP1"});
    QWidget* w = openBrowser("FP1");
    ASSERT_NE(w, nullptr);

    ASSERT_TRUE(QFile::remove(p.folder() + "/sets.db"));
    setText(w, "remont1", "ремонт");
    click(w, "Update");
    EXPECT_EQ(text(w, "remont1"), "ремонт"); // kept for the next save
    click(w, "Next");
    ASSERT_EQ(p.messages().shown().size(), 2);
    for (const QString& shown : p.messages().shown())
        EXPECT_TRUE(shown.contains("sets.db")) << shown.toStdString();
    EXPECT_EQ(shownNumber(w), "2");
    click(w, "Exits");
    settle();

    ASSERT_TRUE(QFile::remove(p.folder() + "/base_kasi.db"));
    EXPECT_EQ(openBrowser("FP1"), nullptr);
    ASSERT_EQ(p.messages().shown().size(), 1);
    EXPECT_TRUE(p.messages().shown()[0].contains("base_kasi.db"));
}

// A step whose dossier line could not be read stays on the protocol shown:
// the next save stores into that protocol's line, never into the line it
// could not read.
TEST_P(ServLookTestFiles, AStepWhoseLineCouldNotBeReadStaysOnTheProtocolShown)
{
    add({1, "X"});
    add({2, "FP1"});
    add({3, "FP1"});
    p.sql("sets.db", "INSERT INTO dosie (remont, dataend, dognmbr, servnmbr) VALUES ('стар ремонт', "
                     "'01.03.2004 г.', '17', '3')");
    QWidget* w = openBrowser("FP1");
    ASSERT_NE(w, nullptr);
    {
        FileLock lock(p.folder() + "/sets.db");
        ASSERT_TRUE(lock.held());
        click(w, "Next");
        EXPECT_EQ(shownNumber(w), "2");
        EXPECT_EQ(text(w, "remont1"), " ");
        EXPECT_EQ(p.messages().shown(),
                  QStringList{"Файлът sets.db е зает от друга програма и не може да бъде прочетен."});
    }
    p.messages().clear();
    setText(w, "remont1", "нов ремонт");
    click(w, "Update");
    EXPECT_TRUE(p.messages().shown().isEmpty());
    EXPECT_EQ(p.sql("sets.db", "SELECT servnmbr, remont FROM dosie ORDER BY nmbr"),
              QVector<QVector<QVariant>>({row({"3", "стар ремонт"}), row({"2", "нов ремонт"})}));

    // Shown once the file can be read, the other line can be corrected.
    click(w, "Next");
    EXPECT_EQ(shownNumber(w), "3");
    EXPECT_EQ(text(w, "remont1"), "стар ремонт");
    setText(w, "remont1", "поправен ремонт");
    click(w, "Update");
    EXPECT_TRUE(p.messages().shown().isEmpty());
    EXPECT_EQ(dossier()[0][2].toString(), "поправен ремонт");
}

// A browser that could not show its first protocol would hold nothing
// stored: it does not open, and opens on that protocol once the file is free.
TEST_P(ServLookTestFiles, ABrowserThatCannotShowItsFirstProtocolDoesNotOpen)
{
    add({1, "FP1"});
    p.sql("sets.db", "INSERT INTO dosie (remont, dataend, dognmbr, servnmbr) VALUES ('стар ремонт', "
                     "'01.03.2004 г.', '17', '1')");
    const auto stored = dossier();
    {
        FileLock lock(p.folder() + "/sets.db");
        ASSERT_TRUE(lock.held());
        EXPECT_EQ(openBrowser("FP1"), nullptr);
        EXPECT_EQ(p.messages().shown(),
                  QStringList{"Файлът sets.db е зает от друга програма и не може да бъде прочетен."});
    }
    EXPECT_FALSE(p.state().windows().isOpen("Serv_look"));
    EXPECT_EQ(dossier(), stored);

    QWidget* w = openBrowser("FP1");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(text(w, "remont1"), "стар ремонт");
    setText(w, "remont1", "нов ремонт");
    click(w, "Update");
    EXPECT_TRUE(p.messages().shown().isEmpty());
    EXPECT_EQ(dossier()[0][2].toString(), "нов ремонт");
}

// A protocol with every device and owner field, and one with blanks there.
struct ReprintTest : ServLookTest {
    QWidget* w = nullptr;

    void SetUp() override
    {
        ServLookTest::SetUp();
        add({1, "X"});
        p.sql("base_kasi.db",
              "INSERT INTO Serv_Tbl (nbr, date, time, kasa_typ, kasa_nbr, nbr_fp, firma, dan_nbr, phone, "
              "Problem,"
              " plomba, srok, zabel, mastilo, keys, pasport, hartia, kontr_lenta, zahr, kokili, prot_fp) "
              "VALUES "
              "(125, '5.3.2004', '09:30:15', ' Датекс DP-50 ', 'DT123456', 'FP1', 'Алфа ООД', '1234567890',"
              " '0888 123', 'Не печата', 'здрава', '3', 'спешно', 1, 0, 1, 0, 0, 0, 1, 0)");
        p.sql("base_kasi.db",
              "INSERT INTO Serv_Tbl (nbr, date, time, kasa_typ, kasa_nbr, nbr_fp, firma, dan_nbr)"
              " VALUES (126, '31.02.2004', NULL, '   ', NULL, 'FP1', '', 'Z')");
        p.sql("base_kasi.db", "INSERT INTO Serv_Tbl (nbr, date, time, nbr_fp) VALUES (127, '  ', '11:45', 'FP1')");
        w = openBrowser("FP1");
        ASSERT_NE(w, nullptr);
    }

    QString stateOfFiles()
    {
        QStringList all;
        for (const auto& r : p.sql("base_kasi.db", "SELECT * FROM Serv_Tbl ORDER BY nbr"))
            for (const QVariant& v : r)
                all << v.toString();
        for (const auto& r : p.sql("sets.db", "SELECT * FROM dosie ORDER BY nmbr"))
            for (const QVariant& v : r)
                all << v.toString();
        return all.join('|');
    }
};
FZ_ON_BOTH_ENGINES(ReprintTest);

TEST_P(ReprintTest, PreviewFillsBothCopiesFromTheStoredProtocolAndTheDisplay)
{
    const QString before = stateOfFiles();
    // The marks print as the browser shows them, even when changed there.
    setChecked(w, "keys", true);
    click(w, "Preview");
    PageModel* page = template_();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(p.state().templates().isShown("Prot_serv"));

    const QString opening = "Днес 05.03.2004 г. в 09:30 часа в сервиза на Сервиз Бета ЕООД е приет за ремонт"
                            " касов апарат ";
    for (int copy = 0; copy < 2; ++copy) {
        auto f = [copy](const char* name) { return protServField(name, copy); };
        EXPECT_EQ(page->field(f("nbr")), "125");
        EXPECT_EQ(page->field(protServArrayField("start2", copy)), opening);
        EXPECT_EQ(page->field(protServArrayField("start3", copy)),
                  "За контакти тел.: 02 123 456, 0888 111 222");
        EXPECT_EQ(page->field(f("kasa_typ")), " Датекс DP-50 ");
        EXPECT_EQ(page->field(f("kasa_nbr")), "DT123456");
        EXPECT_EQ(page->field(f("nbr_fp")), "FP1");
        EXPECT_EQ(page->field(f("firma")), "Алфа ООД");
        EXPECT_EQ(page->field(f("dan_nbr")), "1234567890");
        EXPECT_EQ(page->field(f("phone")), "0888 123");
        EXPECT_EQ(page->field(f("Problem")), "Не печата");
        EXPECT_EQ(page->field(f("plomba")), "здрава");
        EXPECT_EQ(page->field(f("srok")), "3");
        EXPECT_EQ(page->field(f("zabel")), "спешно");
        for (const QString& check : protServChecks()) {
            const bool ticked =
                check == "mastilo" || check == "keys" || check == "pasport" || check == "kokili";
            EXPECT_EQ(protServChecked(*page, protServField(check, copy)), ticked)
                << check.toStdString() << copy;
        }
    }
    EXPECT_TRUE(p.messages().shown().isEmpty());
    EXPECT_EQ(shownNumber(w), "125");
    EXPECT_EQ(stateOfFiles(), before);
}

TEST_P(ReprintTest, ASecondFillLeavesNothingOfTheEarlierProtocol)
{
    click(w, "Preview");
    QWidget* preview = p.state().templates().previewWindow("Prot_serv");
    click(w, "Next");
    ASSERT_EQ(shownNumber(w), "126");
    p.messages().clear();
    click(w, "Preview");
    EXPECT_EQ(p.state().templates().previewWindow("Prot_serv"), preview);

    PageModel* page = template_();
    ASSERT_NE(page, nullptr);
    // An unreadable date: one message, and the sentence goes without it.
    EXPECT_EQ(p.messages().shown(), QStringList({"Грешна дата."}));
    const QString opening = "Днес  в  часа в сервиза на Сервиз Бета ЕООД е приет за ремонт касов апарат ";
    for (int copy = 0; copy < 2; ++copy) {
        auto f = [copy](const char* name) { return protServField(name, copy); };
        EXPECT_EQ(page->field(f("nbr")), "126");
        EXPECT_EQ(page->field(protServArrayField("start2", copy)), opening);
        // Blank, absent or empty device fields print as a blank, never as
        // the earlier protocol's model, numbers or owner.
        for (const char* blanked : {"kasa_typ", "kasa_nbr", "firma"})
            EXPECT_EQ(page->field(f(blanked)), " ") << blanked << copy;
        EXPECT_EQ(page->field(f("nbr_fp")), "FP1");
        EXPECT_EQ(page->field(f("dan_nbr")), "Z");
        for (const char* emptied : {"phone", "Problem", "plomba", "srok", "zabel"})
            EXPECT_EQ(page->field(f(emptied)), "") << emptied;
        for (const QString& check : protServChecks())
            EXPECT_FALSE(protServChecked(*page, protServField(check, copy))) << check.toStdString();
    }
}

TEST_P(ReprintTest, AProtocolWithoutADateReprintsWithoutOneAndWithoutAMessage)
{
    click(w, "Last");
    ASSERT_EQ(shownNumber(w), "127");
    p.messages().clear();
    click(w, "Prints");
    EXPECT_TRUE(p.messages().shown().isEmpty());
    ASSERT_EQ(p.printer().pages().size(), 1);
    for (int copy = 0; copy < 2; ++copy)
        EXPECT_EQ(p.printer().pages()[0].field(protServArrayField("start2", copy)),
                  "Днес  в 11:45 часа в сервиза на Сервиз Бета ЕООД е приет за ремонт касов апарат ");
}

TEST_P(ReprintTest, PrintsFillPrintsAndClosesTheTemplate)
{
    click(w, "Next"); // 126, blank model
    const QString before = stateOfFiles();
    click(w, "Prints");
    EXPECT_FALSE(p.state().templates().isOpen("Prot_serv"));
    ASSERT_EQ(p.printer().pages().size(), 1);
    EXPECT_EQ(p.printer().pages()[0].field("kasa_typ"), " ");
    EXPECT_EQ(p.printer().pages()[0].field("kasa_typ1"), " ");
    EXPECT_EQ(p.printer().pages()[0].field("nbr1"), "126");

    // Prints while the preview is open prints that template and closes it.
    click(w, "Prev");
    click(w, "Preview");
    click(w, "Prints");
    EXPECT_FALSE(p.state().templates().isOpen("Prot_serv"));
    EXPECT_FALSE(p.state().templates().isShown("Prot_serv"));
    ASSERT_EQ(p.printer().pages().size(), 2);
    EXPECT_EQ(p.printer().pages()[1].field("nbr"), "125");
    EXPECT_EQ(p.printer().pages()[1].field("Phone1"), "0888 123");
    EXPECT_EQ(stateOfFiles(), before);
}

} // namespace
