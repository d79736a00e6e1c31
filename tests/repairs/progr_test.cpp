// The reprogramming protocol: its opening, its two-copy print and the
// dossier line it adds.
#include "support/harness.h"

#include "platform/print/templateregistry.h"
#include "platform/ui/windowregistry.h"
#include "repairs/progrtemplate.h"

#include <QFile>

#include <gtest/gtest.h>

namespace
{

// Two stored contracts, the main window on the second, the firm named.
struct ProgrTest : EngineTest {
    // The program under test with its databases and its fake clock, printer and message box. Each
    // test gets a new one, built up again in SetUp.
    TestProgram p;
    QWidget* main = nullptr;

    // The contracts are inserted before the main window opens, so that its load reads them. The
    // firm name is set after opening, so the main window's load runs first and the print sentence
    // reads this value.
    void SetUp() override
    {
        p.sql("base_kasi.db", "INSERT INTO Kasi_all (Model, Number_EKA, Number_FP, Dan_Number, Ime_Firma)"
                              " VALUES ('Модел А', 'AA000001', '11000001', '111111111', 'Първа ООД')");
        p.sql("base_kasi.db", "INSERT INTO Kasi_all (Model, Number_EKA, Number_FP, Dan_Number, Ime_Firma)"
                              " VALUES ('Датекс DP-50', 'DT123456', '02123456', '1234567890', 'Алфа ООД')");
        main = p.open("Servise");
        ASSERT_NE(main, nullptr);
        p.state().firm.FirmName = "Сервиз Бета ЕООД";
        // Clears whatever opening showed, so each test's checks on shown() start from an empty
        // list.
        p.messages().clear();
    }

    // Opens the window as the main window's button does.
    QWidget* openProgr()
    {
        // Clicks the main window's ProgrRun button and lets queued events run. It returns the
        // registered "Progr" window, or null if none is open. A second call while the window is
        // open returns the same widget.
        click(main, "ProgrRun");
        settle();
        return p.state().windows().find("Progr");
    }

    // Returns every dossier row in insertion order (by nmbr). Columns come in the order the row()
    // expectations use: 0 datain, 1 hourin, 2 remont, 3 dataend, 4 hourend, 5 dataout, 6 hourout,
    // 7 dognmbr, 8 servnmbr.
    QVector<QVector<QVariant>> dossier()
    {
        return p.sql("sets.db", "SELECT datain, hourin, remont, dataend, hourend, dataout, hourout, dognmbr,"
                                " servnmbr FROM dosie ORDER BY nmbr");
    }
};
// Instantiates each TEST_P of this fixture once for each storage engine.
FZ_ON_BOTH_ENGINES(ProgrTest);

// Builds an expected dossier row. A null pointer becomes a null QVariant to match a NULL column,
// and any other text becomes a UTF-8 decoded string. For example, row({nullptr, "2"}) gives
// {QVariant(), "2"}.
QVector<QVariant> row(std::initializer_list<const char*> texts)
{
    QVector<QVariant> r;
    for (const char* t : texts)
        r.append(t ? QVariant(QString::fromUtf8(t)) : QVariant());
    return r;
}

// The eight upper-copy fields of the print. The lower copy's field has the same name with "1"
// appended, so Plomba pairs with Plomba1.
const char* const kUpper[] = {"Model",      "Number_KA", "Number_FP", "Ime_Firma",
                              "Dan_Number", "Plomba",    "Promeni",   "Oborot"};

} // namespace

TEST_P(ProgrTest, OpensWithDefaultsAndKeepsItsTextsUntilClosed)
{
    QWidget* w = openProgr();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Попълване и издаване на Протокол за препрограмиране");
    EXPECT_EQ(text(w, "Title"), "Протокол за препрограмиране");
    // The opening values of the boxes. remont1 starts as a single blank, and the dates and times
    // come from the fake clock's 12.12.2026 at 10:00.
    const char* const defaults[][2] = {{"Promeni", ""},
                                       {"Plomba", ""},
                                       {"Oborot", ""},
                                       {"remont1", " "},
                                       {"datain1", "12.12.2026"},
                                       {"hourin1", "10:00"},
                                       {"dataout1", "12.12.2026"},
                                       {"hourout1", "10:00"}};
    for (const auto& d : defaults)
        EXPECT_EQ(text(w, d[0]), QString::fromUtf8(d[1])) << d[0];
    EXPECT_EQ(control<QWidget>(w, "Update")->toolTip(), "Записва данните в електронното досие");

    // Raising the open window changes nothing in it.
    setText(w, "Plomba", "цяла");
    // The clock moves before the second click. The unchanged dates then show that raising an open
    // window does not read the clock again.
    p.clock().setToday(QDate(2026, 12, 13));
    p.clock().setNow(QTime(11, 30, 0));
    EXPECT_EQ(openProgr(), w);
    EXPECT_EQ(text(w, "Plomba"), "цяла");
    EXPECT_EQ(text(w, "datain1"), "12.12.2026");
    EXPECT_EQ(text(w, "hourout1"), "10:00");

    // Closed without a question, the typing is gone; the next opening starts again.
    click(w, "Exits");
    settle();
    EXPECT_EQ(p.state().windows().find("Progr"), nullptr);
    w = openProgr();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(text(w, "Plomba"), "");
    // The reopened window reads the moved clock, giving 13.12.2026 and 11:30.
    EXPECT_EQ(text(w, "datain1"), "13.12.2026");
    EXPECT_EQ(text(w, "hourin1"), "11:30");
    EXPECT_TRUE(p.messages().shown().isEmpty());
    // Leaving by Exits stored no dossier row.
    EXPECT_TRUE(dossier().isEmpty());
}

TEST_P(ProgrTest, PrintFillsBothCopiesFromTheMainWindowAsShownAndThisWindow)
{
    QWidget* w = openProgr();
    ASSERT_NE(w, nullptr);
    setText(main, "Ime_Firma", "  Алфа ООД - клон 2 "); // typed, not saved
    setText(w, "Promeni", "  Смяна на адреса\nна обекта  ");
    setText(w, "Plomba", " цяла ");
    setText(w, "Oborot", "1234,56");
    setText(w, "remont1", "Описание само за досието");
    setText(w, "datain1", "01.12.2026");
    setText(w, "hourout1", "17:45");
    // No settle is needed: the printed page is checked straight after the click.
    click(w, "Prints");

    // One page carries both copies.
    ASSERT_EQ(p.printer().pages().size(), 1);
    const auto& page = p.printer().pages()[0];
    EXPECT_EQ(page.document, kProtProgr);
    const char* const expected[] = {"Датекс DP-50",
                                    "DT123456",
                                    "02123456",
                                    "  Алфа ООД - клон 2 ",
                                    "1234567890",
                                    " цяла ",
                                    "  Смяна на адреса\nна обекта  ",
                                    "1234,56"};
    // Each upper field and its "1" twin carry the same text, untrimmed. For example, Ime_Firma
    // keeps the blanks typed in the main window, and Promeni keeps its line break.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(page.field(kUpper[i]), QString::fromUtf8(expected[i])) << kUpper[i];
        EXPECT_EQ(page.field(QString::fromLatin1(kUpper[i]) + "1"), QString::fromUtf8(expected[i]))
            << kUpper[i];
    }
    // The opening sentence is built from today's date, the current time and the firm name set in
    // SetUp, and it ends in a blank. Both copies carry it, through protProgrStartField(0) and (1).
    const QString sentence = "Днес 12.12.2026 г. в 10:00 часа в сервиза на Сервиз Бета ЕООД е препрограмиран "
                             "касов апарат ";
    EXPECT_EQ(page.field(protProgrStartField(0)), sentence);
    EXPECT_EQ(page.field(protProgrStartField(1)), sentence);

    // The description and the dates serve the dossier only.
    for (const QString& name : page.page.fieldNames()) {
        // Every field of the page is searched, so none of the three dossier-only values may appear
        // anywhere.
        EXPECT_FALSE(page.field(name).contains("Описание")) << name.toStdString();
        EXPECT_FALSE(page.field(name).contains("01.12.2026")) << name.toStdString();
        EXPECT_FALSE(page.field(name).contains("17:45")) << name.toStdString();
    }

    // Printing stores nothing, changes no box and leaves no template open.
    EXPECT_TRUE(dossier().isEmpty());
    EXPECT_EQ(text(w, "remont1"), "Описание само за досието");
    EXPECT_EQ(text(w, "datain1"), "01.12.2026");
    // The template is closed after the print, so the next print begins from the design again.
    EXPECT_FALSE(p.state().templates().isOpen(kProtProgr));
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

TEST_P(ProgrTest, EachPrintStartsFromTheDesignWithItsOwnTime)
{
    QWidget* w = openProgr();
    ASSERT_NE(w, nullptr);
    setText(w, "Plomba", "скъсана");
    click(w, "Prints");
    // Plomba is emptied between the prints, to show the second page keeps nothing of the first
    // page's "скъсана".
    setText(w, "Plomba", "");
    // The time moves to one minute and 59 seconds later. The sentence shows hours and minutes
    // only, so it reads 10:01.
    p.clock().setNow(QTime(10, 1, 59));
    click(w, "Prints");

    ASSERT_EQ(p.printer().pages().size(), 2);
    const auto& first = p.printer().pages()[0];
    const auto& second = p.printer().pages()[1];
    EXPECT_TRUE(first.field(protProgrStartField(1)).contains(" в 10:00 часа "));
    EXPECT_TRUE(second.field(protProgrStartField(0)).contains(" в 10:01 часа "));
    EXPECT_TRUE(second.field(protProgrStartField(1)).contains(" в 10:01 часа "));
    // With every box empty, no design text and nothing of the first print remains.
    for (const char* name : kUpper) {
        for (const QString& field : {QString::fromLatin1(name), QString::fromLatin1(name) + "1"}) {
            // The other five names are filled from the main window's contract. Plomba, Promeni and
            // Oborot come from this window's empty boxes, so they must print empty in both copies.
            const bool device = QString::fromLatin1(name) != "Plomba" &&
                                QString::fromLatin1(name) != "Promeni" &&
                                QString::fromLatin1(name) != "Oborot";
            EXPECT_EQ(second.field(field).isEmpty(), !device) << field.toStdString();
        }
    }
}

TEST_P(ProgrTest, TheChangesAreCopiedIntoTheDescriptionOnEveryChange)
{
    QWidget* w = openProgr();
    ASSERT_NE(w, nullptr);
    setText(w, "Promeni", "  Нов данъчен номер  ");
    // The change text is copied into remont1 trimmed.
    EXPECT_EQ(text(w, "remont1"), "Нов данъчен номер");

    // An edit of the description stays until the changes change again.
    setText(w, "remont1", "Нов данъчен номер; тестов бон");
    // A change in another box leaves the edited description alone.
    setText(w, "Plomba", "цяла");
    EXPECT_EQ(text(w, "remont1"), "Нов данъчен номер; тестов бон");
    setText(w, "Promeni", "Нов адрес ");
    EXPECT_EQ(text(w, "remont1"), "Нов адрес");

    // Emptied changes leave an empty description, and the save stores nothing.
    setText(w, "Promeni", "");
    EXPECT_EQ(text(w, "remont1"), "");
    // With remont1 empty, Update stores no row and shows no message.
    click(w, "Update");
    EXPECT_TRUE(dossier().isEmpty());
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

TEST_P(ProgrTest, SaveAppendsOneLineThenRewritesItByItsKey)
{
    // A line of another window before ours: the rewrite must find ours.
    p.sql("sets.db", "INSERT INTO dosie (remont, dognmbr) VALUES ('чужд ред', '2')");
    QWidget* w = openProgr();
    ASSERT_NE(w, nullptr);
    click(w, "Update"); // the opening's single blank stores nothing
    // Only the foreign row is there.
    EXPECT_EQ(dossier().size(), 1);

    setText(w, "remont1", "  Препрограмиране на данъчния номер ");
    // Times are trimmed on save: " 9:15 " is stored as "9:15", and a blank-only box is stored as a
    // single blank.
    setText(w, "hourin1", " 9:15 ");
    setText(w, "hourout1", "  ");
    // Two saves in a row: the first appends our line and the second rewrites it by its key, so our
    // line appears once.
    click(w, "Update");
    click(w, "Update");

    const auto foreign = row({nullptr, nullptr, "чужд ред", nullptr, nullptr, nullptr, nullptr, "2", nullptr});
    // datain1 still holds the opening date, which the save stores with " г." appended. dataout1
    // feeds both dataend and dataout. dognmbr is the main window's contract "2", and servnmbr
    // stays NULL.
    const auto line = row({"12.12.2026 г.", "9:15", "Препрограмиране на данъчния номер", "12.12.2026 г.", " ",
                           "12.12.2026 г.", " ", "2", nullptr});
    EXPECT_EQ(dossier(), (QVector<QVector<QVariant>>{foreign, line}));
    // The rewritten dates stay in their boxes.
    EXPECT_EQ(text(w, "datain1"), "12.12.2026 г.");
    // The save writes the rewritten dates back into their boxes.
    EXPECT_EQ(text(w, "dataout1"), "12.12.2026 г.");

    // A corrected text rewrites the same line.
    setText(w, "remont1", "Смяна на адреса на обекта");
    click(w, "Update");
    auto rows = dossier();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1][2], "Смяна на адреса на обекта");

    // The main window moved on: that contract gets a line of its own, and the
    // first contract's line stays where it is.
    click(main, "Prev");
    settle();
    ASSERT_EQ(text(main, "Number"), "1");
    // The key follows the contract. The first Update appends a line for contract "1", and the
    // second rewrites that line.
    click(w, "Update");
    click(w, "Update");
    rows = dossier();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1][7], "2");
    EXPECT_EQ(rows[2][7], "1");

    EXPECT_TRUE(p.messages().shown().isEmpty());

    // A line deleted meanwhile is told, and not stored anew.
    p.sql("sets.db", "DELETE FROM dosie WHERE dognmbr = '1'");
    click(w, "Update");
    // The message names the dossier file as the engine's description gives it through whereName.
    EXPECT_EQ(p.messages().shown(),
              QStringList{"Редът от досието вече не съществува " + description(engine()).whereName("sets.db") + "."});
    EXPECT_EQ(dossier().size(), 2);

    // A new opening is a new reprogramming.
    click(w, "Exits");
    settle();
    w = openProgr();
    ASSERT_NE(w, nullptr);
    setText(w, "remont1", "Втора промяна");
    click(w, "Update");
    EXPECT_EQ(dossier().size(), 3);
}

// A rewrite of the line that another workstation changed since this window
// stored it asks first; "Не" stores nothing and shows the line as stored now.
TEST_P(ProgrTest, ASaveOverAnotherWorkstationsChangeAsksFirst)
{
    const QString changed =
        "Записът е променен от друго работно място, след като е показан тук. Да се запише ли върху промените му?";
    QWidget* w = openProgr();
    ASSERT_NE(w, nullptr);
    setText(w, "remont1", "Първи");
    click(w, "Update");
    // Returns "remont/hourin" of the single dossier row, or "<rows>" when the row count is not
    // one.
    auto stored = [this] {
        const auto rows = dossier();
        return rows.size() == 1 ? rows[0][2].toString() + "/" + rows[0][1].toString() : QString("<rows>");
    };
    // Stands in for another workstation by setting hourin directly in every dossier row.
    auto otherSets = [this](const QString& hour) { p.sql("sets.db", "UPDATE dosie SET hourin = '" + hour + "'"); };

    otherSets("08:00");
    setText(w, "remont1", "Втори");
    // The next question is answered "no".
    p.messages().answer(false);
    click(w, "Update");
    EXPECT_EQ(p.messages().shown(), QStringList{changed});
    // Nothing was written. The window now shows the row as stored, including the other
    // workstation's 08:00.
    EXPECT_EQ(stored(), "Първи/08:00");
    EXPECT_EQ(text(w, "remont1"), "Първи");
    EXPECT_EQ(text(w, "hourin1"), "08:00");

    p.messages().clear();
    // The window now matches the stored row, so this save asks nothing.
    setText(w, "remont1", "Втори");
    click(w, "Update");
    EXPECT_TRUE(p.messages().shown().isEmpty());
    EXPECT_EQ(stored(), "Втори/08:00");

    otherSets("09:00");
    setText(w, "remont1", "Трети");
    // Answering "yes" writes the window's own 08:00 over the other workstation's 09:00.
    p.messages().answer(true);
    click(w, "Update");
    EXPECT_EQ(p.messages().shown(), QStringList{changed});
    EXPECT_EQ(stored(), "Трети/08:00");
}

TEST_P(ProgrTest, SaveRewritesEachDateOrBlanksItAfterTheMessage)
{
    struct Case {
        const char* datain1;
        const char* dataout1;
        const char* storedIn;  // also the box afterwards
        const char* storedOut; // dataend and dataout, and the box afterwards
        int messages;
    };
    // The cases cover the following. A two-digit year becomes 2024, with day and month padded. The
    // separators / and - are accepted, with trailing words ignored. Surrounding blanks are trimmed
    // and a present " г." is kept. An impossible date stores a single blank with one message. Two
    // unreadable dates give two messages. Blank dates store a blank silently.
    const Case cases[] = {
        {"5.3.24", "12.12.2026 г.", "05.03.2024 г.", "12.12.2026 г.", 0},
        {"03/11/2026 сутрин", "4-11-2026", "03.11.2026 г.", "04.11.2026 г.", 0},
        {"   01.12.2026", " 2.12.2026 г. ", "01.12.2026 г.", "02.12.2026 г.", 0},
        {"31.02.2026", "12.12.2026", " ", "12.12.2026 г.", 1},
        {"вчера", "утре", " ", " ", 2},
        {"   ", "", " ", " ", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.datain1);
        // Each case starts from an empty dossier and a freshly opened window.
        p.sql("sets.db", "DELETE FROM dosie");
        p.messages().clear();
        QWidget* w = openProgr();
        ASSERT_NE(w, nullptr);
        setText(w, "remont1", "Смяна на ДДС ставката");
        setText(w, "datain1", QString::fromUtf8(c.datain1));
        setText(w, "dataout1", QString::fromUtf8(c.dataout1));
        click(w, "Update");

        const auto rows = dossier();
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0][0], QString::fromUtf8(c.storedIn));
        EXPECT_EQ(rows[0][3], QString::fromUtf8(c.storedOut));
        EXPECT_EQ(rows[0][5], QString::fromUtf8(c.storedOut));
        // A blank-only box is left as typed, while any other date box receives the rewritten date.
        const QString in = QString::fromUtf8(c.datain1).trimmed().isEmpty() ? QString::fromUtf8(c.datain1)
                                                                            : QString::fromUtf8(c.storedIn);
        EXPECT_EQ(text(w, "datain1"), in);
        // QStringList(n, text) holds the message n times, so zero expects no message at all.
        EXPECT_EQ(p.messages().shown(), QStringList(c.messages, "Грешна дата."));
        // Closing makes the next case open a new window with a new key.
        click(w, "Exits");
        settle();
    }
}

// On files only: these set up their case with a file's own means (a removed
// file, a lock, SQLite's own SQL).
class ProgrTestFiles : public ProgrTest
{
};
// Instantiates this fixture's cases for the file engine only.
FZ_ON_FILES(ProgrTestFiles);

TEST_P(ProgrTestFiles, SaveWithoutTheDossierFileSaysSoAndKeepsTheWindow)
{
    QWidget* w = openProgr();
    ASSERT_NE(w, nullptr);
    // The program's open dossier file is closed before sets.db is deleted from the program folder.
    p.state().CounterDossierFile.close();
    ASSERT_TRUE(QFile::remove(p.folder() + "/sets.db"));
    setText(w, "remont1", "Смяна на адреса");
    click(w, "Update");
    ASSERT_EQ(p.messages().shown().size(), 1);
    EXPECT_TRUE(p.messages().shown()[0].contains("sets.db"));
    // The failed save leaves the boxes as they were; datain1 is not rewritten.
    EXPECT_EQ(text(w, "remont1"), "Смяна на адреса");
    EXPECT_EQ(text(w, "datain1"), "12.12.2026");
}

TEST(ProgrTemplate, TheLowerCopyRepeatsTheUpperOnTheLowerHalf)
{
    // The design alone, built without opening a program.
    const PageModel page = protProgrDesign();
    const int half = page.heightTwips() / 2;
    for (const QString& upper : page.fieldNames()) {
        // Only upper-copy names are paired here. Names ending in "1" are lower copies, and names
        // beginning with "start2" are left out of this loop.
        if (upper.endsWith("1") || upper.startsWith("start2"))
            continue;
        SCOPED_TRACE(upper.toStdString());
        const PageItem* a = page.item(upper);
        const PageItem* b = page.item(upper + "1");
        ASSERT_NE(b, nullptr);
        // Each upper item lies wholly in the upper half, and its twin stands exactly half a page
        // lower, at the same left edge and font size.
        EXPECT_LT(a->top + a->height, half);
        EXPECT_EQ(b->top, a->top + half);
        EXPECT_EQ(b->left, a->left);
        EXPECT_EQ(b->font.points, a->font.points);
    }
    const PageItem* s0 = page.item(protProgrStartField(0));
    const PageItem* s1 = page.item(protProgrStartField(1));
    ASSERT_TRUE(s0 && s1);
    EXPECT_EQ(s1->top, s0->top + half);
    // Every fixed text of the upper copy is repeated below.
    int upperTexts = 0, lowerTexts = 0;
    // Fixed texts are counted by the half their top falls in.
    for (const PageItem& item : page.items())
        if (item.kind == PageItem::Kind::Text)
            ++(item.top < half ? upperTexts : lowerTexts);
    EXPECT_EQ(upperTexts, lowerTexts);
}
