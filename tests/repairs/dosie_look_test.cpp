// The device dossier window: its line index and the eight rows around the
// current line, moves and row clicks, typing, saving, and the dossier's
// preview and print on the template "Dosie".
#include "support/faults.h"
#include "support/harness.h"

#include "platform/print/templateregistry.h"
#include "platform/ui/windowregistry.h"
#include "repairs/dosie_look.h"
#include "repairs/dosietemplate.h"

#include <QLabel>

#include <algorithm>

#include <gtest/gtest.h>

namespace
{

const QString kSets = QStringLiteral("sets.db");
const QColor kRed(254, 1, 7);
const char* const kColumns[] = {"Label1", "Label2", "Label4", "Label6"};

// The main window on contract 5 (and a contract 3 to move to), an empty dossier.
struct Dossier : EngineTest {
    TestProgram p;
    QWidget* main = nullptr;

    void SetUp() override
    {
        p.sql("base_kasi.db", "INSERT INTO Kasi_all (Number, Model, Number_EKA, Number_FP, Dan_Sl, Ime_Firma,"
                              " Ime_Obekt, Data_Fisk) VALUES (3, 'Друг', 'X1', 'X2', 'Перник', 'Бета',"
                              " 'Склад', '01.02.2020')");
        p.sql("base_kasi.db", "INSERT INTO Kasi_all (Number, Model, Number_EKA, Number_FP, Dan_Sl, Ime_Firma,"
                              " Ime_Obekt, Data_Fisk) VALUES (5, 'Датекс DP-50', 'DT123456', '02123456',"
                              " 'София-Люлин', 'Алфа ООД', 'Магазин', '06.03.2024')");
        main = p.open("Servise");
        ASSERT_NE(main, nullptr);
        ASSERT_EQ(text(main, "Number"), "5");
        p.messages().clear();
    }

    // Line i (from 1) of contract `owner`, with values telling it apart.
    void addLine(int i, const QString& owner = QStringLiteral("5"))
    {
        p.sql(kSets, QStringLiteral("INSERT INTO dosie (datain, hourin, remont, dataend, hourend, dataout,"
                                    " hourout, dognmbr) VALUES ('%1.01.2026 г.', '08:%1', ' ремонт %1 ',"
                                    " '%1.02.2026 г.', '09:%1', '%1.03.2026 г.', '10:%1', '%2')")
                         .arg(i, 2, 10, QLatin1Char('0'))
                         .arg(owner));
    }
    void addLines(int count)
    {
        for (int i = 1; i <= count; ++i)
            addLine(i);
    }

    Dosie_look* open()
    {
        auto* w = p.open<Dosie_look>("Dosie_look");
        EXPECT_NE(w, nullptr);
        return w;
    }

    QVector<QVector<QVariant>> stored(const QString& where = QStringLiteral("1"))
    {
        return p.sql(kSets,
                     QStringLiteral("SELECT datain, hourin, remont, dataend, hourend, dataout, hourout,"
                                    " dognmbr, servnmbr FROM dosie WHERE %1 ORDER BY nmbr")
                         .arg(where));
    }
    // One stored line as texts, "<null>" for a field without a value.
    QStringList storedLine(const QString& where)
    {
        QStringList texts;
        const auto found = stored(where);
        if (found.size() != 1)
            return {QStringLiteral("<%1 rows>").arg(found.size())};
        for (const QVariant& v : found.first())
            texts << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        return texts;
    }
};
FZ_ON_BOTH_ENGINES(Dossier);

QString label(QWidget* w, int column, int row)
{
    return text(w, QStringLiteral("%1(%2)").arg(QLatin1String(kColumns[column])).arg(row));
}

bool red(QWidget* w, int column, int row)
{
    auto* l = control<QLabel>(w, QStringLiteral("%1(%2)").arg(QLatin1String(kColumns[column])).arg(row));
    return l && l->palette().color(QPalette::WindowText) == kRed;
}

// The line numbers the eight rows show (0 for an empty row), read from the
// repair column, and the one red row (0 for none; -1 when rows disagree).
struct Rows {
    QVector<int> lines;
    int redRow = 0;
};
Rows rows(QWidget* w)
{
    Rows r;
    for (int row = 1; row <= 8; ++row) {
        const QString repair = label(w, 1, row);
        r.lines.append(repair.isEmpty() ? 0 : repair.mid(7).toInt());
        int redColumns = 0;
        for (int c = 0; c < 4; ++c)
            redColumns += red(w, c, row);
        if (redColumns == 4)
            r.redRow = r.redRow == 0 ? row : -1;
        else if (redColumns != 0)
            r.redRow = -1;
    }
    return r;
}

QVector<int> span(int first, int last)
{
    QVector<int> v;
    for (int i = first; i <= last; ++i)
        v.append(i);
    while (v.size() < 8)
        v.append(0);
    return v;
}

QStringList boxes(QWidget* w)
{
    QStringList v;
    for (const char* name : {"datain1", "hourin1", "remont1", "dataend1", "hourend1", "dataout1", "hourout1"})
        v << text(w, name);
    return v;
}

QStringList boxesOfLine(int i)
{
    const QString n = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    return {n + ".01.2026 г.", "08:" + n,         "ремонт " + n, n + ".02.2026 г.",
            "09:" + n,         n + ".03.2026 г.", "10:" + n};
}

} // namespace

// ---------------------------------------------------------------- loading

TEST_P(Dossier, LoadingShowsTheLastEightLinesWithTheLastOneCurrent)
{
    const struct {
        int count;
        QVector<int> shown;
        int redRow;
    } cases[] = {
        {1, span(1, 1), 1}, {7, span(1, 7), 7}, {8, span(1, 8), 8}, {9, span(2, 9), 8}, {20, span(13, 20), 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        p.sql(kSets, "DELETE FROM dosie");
        addLines(c.count);
        Dosie_look* w = open();
        ASSERT_NE(w, nullptr);
        const Rows r = rows(w);
        EXPECT_EQ(r.lines, c.shown);
        EXPECT_EQ(r.redRow, c.redRow);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Брой ремонти : %1").arg(c.count));
        EXPECT_EQ(boxes(w), boxesOfLine(c.count));
        // Every column of a row, values trimmed, date and hour joined by a blank.
        EXPECT_EQ(label(w, 0, c.redRow), boxesOfLine(c.count)[0] + " " + boxesOfLine(c.count)[1]);
        EXPECT_EQ(label(w, 2, c.redRow), boxesOfLine(c.count)[3] + " " + boxesOfLine(c.count)[4]);
        EXPECT_EQ(label(w, 3, c.redRow), boxesOfLine(c.count)[5] + " " + boxesOfLine(c.count)[6]);
        click(w, "Exits");
        settle();
        EXPECT_FALSE(p.state().windows().isOpen("Dosie_look"));
    }
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

TEST_P(Dossier, OnlyTheContractsOwnLinesAreIndexedWhateverTheirPadding)
{
    addLine(1);
    addLine(2, "15");
    addLine(3, " 5 ");
    addLine(4, "51");
    addLine(5, "");
    // A line made from an acceptance protocol: its own date and hh:mm hour.
    p.sql(kSets, "INSERT INTO dosie (datain, hourin, remont, dataend, hourend, dataout, hourout, dognmbr,"
                 " servnmbr) VALUES ('12.12.2026', '10:00', 'ремонт 06', ' ', ' ', ' ', ' ', '5', '7')");

    Dosie_look* w = open();
    EXPECT_EQ(w->windowTitle(), "Брой ремонти : 3");
    EXPECT_EQ(rows(w).lines, (QVector<int>{1, 3, 6, 0, 0, 0, 0, 0}));
    EXPECT_EQ(label(w, 0, 3), "12.12.2026 10:00");
    EXPECT_EQ(label(w, 2, 3), " ");
    EXPECT_EQ(boxes(w), (QStringList{"12.12.2026", "10:00", "ремонт 06", "", "", "", ""}));
}

TEST_P(Dossier, ContractWithoutLinesShowsNothingAndPrintsNothing)
{
    addLine(1, "15");
    Dosie_look* w = open();
    EXPECT_EQ(w->windowTitle(), "");
    EXPECT_EQ(rows(w).lines, span(0, -1));
    EXPECT_EQ(rows(w).redRow, 0);
    EXPECT_EQ(boxes(w), QStringList(7, ""));

    // Moves and clicks have no line to go to.
    for (const char* name : {"First", "Prev", "Next", "Last", "Label1(1)", "Label6(8)"})
        click(w, name);
    EXPECT_EQ(rows(w).lines, span(0, -1));
    EXPECT_EQ(boxes(w), QStringList(7, ""));

    click(w, "Preview");
    click(w, "Prints");
    EXPECT_FALSE(p.state().templates().isOpen("Dosie"));
    EXPECT_TRUE(p.printer().pages().isEmpty());
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

// On files only: these set up their case with a file's own means (a removed
// file, a lock, SQLite's own SQL).
class DossierFiles : public Dossier
{
};
FZ_ON_FILES(DossierFiles);

TEST_P(DossierFiles, MissingTableStopsTheWindowWithAMessageNamingTheFile)
{
    p.sql(kSets, "DROP TABLE dosie");
    EXPECT_EQ(p.open("Dosie_look"), nullptr);
    ASSERT_EQ(p.messages().shown().size(), 1);
    EXPECT_TRUE(p.messages().shown().first().contains("sets.db"));
}

// ---------------------------------------------------------------- moving

TEST_P(Dossier, MovesRedrawTheRowsAroundTheNewPosition)
{
    addLines(20);
    Dosie_look* w = open();
    const struct {
        const char* button;
        int position;
        int firstShown;
        int redRow;
    } steps[] = {
        {"Prev", 19, 12, 8}, {"First", 1, 1, 1},  {"Prev", 1, 1, 1},  {"Next", 2, 1, 2},
        {"Last", 20, 13, 8}, {"Next", 20, 13, 8}, {"First", 1, 1, 1},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.button);
        click(w, s.button);
        EXPECT_EQ(w->DossierPosition, s.position);
        EXPECT_EQ(rows(w).lines, span(s.firstShown, s.firstShown + 7));
        EXPECT_EQ(rows(w).redRow, s.redRow);
        EXPECT_EQ(boxes(w), boxesOfLine(s.position));
    }
    // Next from position 8 scrolls by one and keeps the current line last.
    for (int i = 1; i < 8; ++i)
        click(w, "Next");
    ASSERT_EQ(w->DossierPosition, 8);
    click(w, "Next");
    EXPECT_EQ(rows(w).lines, span(2, 9));
    EXPECT_EQ(rows(w).redRow, 8);
}

TEST_P(Dossier, MovesDropUnsavedTypingAndReloadTheStoredLine)
{
    addLines(3);
    Dosie_look* w = open();
    for (const char* button : {"Next", "First", "Prev"}) {
        SCOPED_TRACE(button);
        setText(w, "remont1", "недовършено");
        setText(w, "datain1", "01.01.1999");
        click(w, button);
        const int position = w->DossierPosition;
        EXPECT_EQ(boxes(w), boxesOfLine(position));
        EXPECT_EQ(label(w, 1, position), boxesOfLine(position)[2]);
    }
    EXPECT_EQ(stored("remont = 'недовършено'").size(), 0);
}

TEST_P(Dossier, RowClickSelectsTheLineOfThatRow)
{
    addLines(7);
    Dosie_look* w = open();
    click(w, "Label4(3)");
    EXPECT_EQ(w->DossierPosition, 3);
    EXPECT_EQ(rows(w).redRow, 3);
    EXPECT_EQ(boxes(w), boxesOfLine(3));

    // An empty row selects the last line; the heading row nothing.
    click(w, "Label2(8)");
    EXPECT_EQ(w->DossierPosition, 7);
    EXPECT_EQ(rows(w).redRow, 7);
    click(w, "Label1(0)");
    EXPECT_EQ(w->DossierPosition, 7);

    // A clicked line at position 8 or more moves to the last row.
    p.sql(kSets, "DELETE FROM dosie");
    click(w, "Exits");
    addLines(20);
    w = open();
    click(w, "Label6(2)");
    EXPECT_EQ(w->DossierPosition, 14);
    EXPECT_EQ(rows(w).lines, span(7, 14));
    EXPECT_EQ(rows(w).redRow, 8);
}

TEST_P(Dossier, TypingIsMirroredIntoTheCurrentRowOnly)
{
    addLines(3);
    Dosie_look* w = open();
    click(w, "Prev");
    setText(w, "datain1", "05.05");
    setText(w, "hourin1", "7:1");
    setText(w, "remont1", "нов текст");
    setText(w, "hourend1", "");
    setText(w, "dataout1", "x");
    EXPECT_EQ(label(w, 0, 2), "05.05 7:1");
    EXPECT_EQ(label(w, 1, 2), "нов текст");
    EXPECT_EQ(label(w, 2, 2), "02.02.2026 г. ");
    EXPECT_EQ(label(w, 3, 2), "x 10:02");
    EXPECT_EQ(label(w, 1, 3), "ремонт 03");

    // A new entry is mirrored nowhere.
    click(w, "AddNew");
    setText(w, "remont1", "друг текст");
    EXPECT_EQ(rows(w).redRow, 0);
    for (int row = 1; row <= 3; ++row)
        EXPECT_NE(label(w, 1, row), "друг текст");
}

// ---------------------------------------------------------------- saving

TEST_P(DossierFiles, NewLineIsStoredWithItsDatesInDocumentFormAndBecomesTheLastRow)
{
    addLines(8);
    addLine(9, "15");
    Dosie_look* w = open();
    click(w, "AddNew");
    EXPECT_EQ(boxes(w),
              (QStringList{"12.12.2026", "10:00", " ", "12.12.2026", "10:00", "12.12.2026", "10:00"}));
    EXPECT_EQ(rows(w).redRow, 0);

    setText(w, "datain1", " 3/4/26 ");
    setText(w, "hourin1", " 9 ч. ");
    setText(w, "remont1", "  Смяна на печатащата глава ");
    setText(w, "dataend1", "");
    setText(w, "hourout1", "");
    click(w, "Update");

    EXPECT_EQ(storedLine("nmbr = (SELECT max(nmbr) FROM dosie)"),
              (QStringList{"03.04.2026 г.", "9 ч.", "Смяна на печатащата глава", " ", "10:00",
                           "12.12.2026 г.", " ", "5", "<null>"}));

    EXPECT_EQ(w->windowTitle(), "Брой ремонти : 9");
    EXPECT_EQ(w->DossierPosition, 9);
    EXPECT_EQ(rows(w).lines, span(2, 8));
    EXPECT_EQ(label(w, 1, 8), "Смяна на печатащата глава");
    EXPECT_EQ(rows(w).redRow, 8);
    EXPECT_EQ(boxes(w), (QStringList{"03.04.2026 г.", "9 ч.", "Смяна на печатащата глава", "", "10:00",
                                     "12.12.2026 г.", ""}));
    EXPECT_TRUE(p.messages().shown().isEmpty());

    // The next save edits the new line instead of adding another.
    setText(w, "hourend1", "11:30");
    click(w, "Update");
    EXPECT_EQ(stored().size(), 10);
    EXPECT_EQ(storedLine("nmbr = (SELECT max(nmbr) FROM dosie)").value(4), "11:30");
}

// Another program that takes sets.db the moment a save has committed; made
// before the program opens its files.
struct HeldAfterCommit {
    LockAfterCommit other;
};
struct DossierHeldAfterCommit : HeldAfterCommit, Dossier {
};
FZ_ON_FILES(DossierHeldAfterCommit);

// The window reads everything it shows before it stores: a file held right
// after the new line is stored leaves rows, red row and boxes on that line,
// and the rows act on the lines they show.
TEST_P(DossierHeldAfterCommit, ANewLineStoredWhileTheFileIsTakenIsShownWhole)
{
    ASSERT_TRUE(other.registered());
    addLines(10);
    Dosie_look* w = open();
    click(w, "First");
    click(w, "AddNew");
    setText(w, "remont1", "ремонт 11");
    ASSERT_TRUE(other.takeDuring(LockAfterCommit::After::Commit, p.folder() + "/sets.db",
                                 [&] { click(w, "Update"); }));
    EXPECT_TRUE(p.messages().shown().isEmpty());
    EXPECT_EQ(stored().size(), 11);
    EXPECT_EQ(w->windowTitle(), "Брой ремонти : 11");
    EXPECT_EQ(rows(w).lines, span(4, 11));
    EXPECT_EQ(rows(w).redRow, 8);
    EXPECT_EQ(text(w, "remont1"), "ремонт 11");
    EXPECT_EQ(label(w, 0, 8), "12.12.2026 г. 10:00");

    // Typing goes into the row of the new line, and a second save edits it.
    setText(w, "remont1", "ремонт 11 поправен");
    EXPECT_EQ(label(w, 1, 8), "ремонт 11 поправен");
    EXPECT_EQ(label(w, 1, 5), "ремонт 08");
    click(w, "Update");
    EXPECT_EQ(stored().size(), 11);
    EXPECT_EQ(storedLine("nmbr = 11").value(2), "ремонт 11 поправен");

    // The first row shows line 4 and opens it.
    click(w, "Label2(1)");
    EXPECT_EQ(w->DossierPosition, 4);
    EXPECT_EQ(boxes(w), boxesOfLine(4));
    EXPECT_EQ(rows(w).lines, span(1, 8));
    EXPECT_EQ(rows(w).redRow, 4);
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

TEST_P(DossierFiles, BlankRepairTextStoresNothing)
{
    addLines(2);
    Dosie_look* w = open();
    click(w, "AddNew");
    setText(w, "datain1", "01.01.2026");
    click(w, "Update");
    EXPECT_EQ(stored().size(), 2);
    // The entry stays as typed.
    EXPECT_EQ(text(w, "datain1"), "01.01.2026");
    EXPECT_EQ(rows(w).redRow, 0);

    // A selected line returns to its stored values.
    click(w, "First");
    setText(w, "remont1", " \n ");
    setText(w, "hourin1", "23:59");
    click(w, "Update");
    EXPECT_EQ(boxes(w), boxesOfLine(1));
    EXPECT_EQ(stored("hourin = '23:59'").size(), 0);
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

TEST_P(Dossier, EditingAnUnreadableDateBlanksItAndSavesTheRest)
{
    addLines(2);
    p.sql(kSets, "UPDATE dosie SET servnmbr = '44' WHERE nmbr = 1");
    Dosie_look* w = open();
    click(w, "First");
    setText(w, "datain1", "31.02.2026");
    setText(w, "dataend1", "  ");
    setText(w, "dataout1", " 1.3.2026 ");
    setText(w, "remont1", "Проверка");
    click(w, "Update");

    EXPECT_EQ(p.messages().shown(), QStringList{"Грешна дата."});
    EXPECT_EQ(storedLine("nmbr = 1"),
              (QStringList{" ", "08:01", "Проверка", " ", "09:01", "01.03.2026 г.", "10:01", "5", "44"}));
    EXPECT_EQ(text(w, "datain1"), "");
    EXPECT_EQ(w->windowTitle(), "Брой ремонти : 2");
    EXPECT_EQ(rows(w).redRow, 1);
    EXPECT_EQ(label(w, 0, 1), " 08:01");
    EXPECT_EQ(storedLine("nmbr = 2").value(2), " ремонт 02 ");
}

// A save over a line another workstation changed after the window showed
// it asks first: "Не" stores nothing and shows the line as stored, after
// which a save asks no more; "Да" stores the boxes. A line removed
// meanwhile is told and nothing is stored.
TEST_P(Dossier, ASaveOverAnotherWorkstationsChangeToTheLineAsksFirst)
{
    const QString changed =
        "Записът е променен от друго работно място, след като е показан тук. Да се запише ли върху промените му?";
    addLines(2);
    Dosie_look* w = open();
    p.sql(kSets, "UPDATE dosie SET hourin = '11:11' WHERE nmbr = 2");
    setText(w, "remont1", "мое");
    p.messages().answer(false);
    click(w, "Update");
    EXPECT_EQ(p.messages().shown(), QStringList{changed});
    EXPECT_EQ(storedLine("nmbr = 2").mid(1, 2), (QStringList{"11:11", " ремонт 02 "}));
    EXPECT_EQ(boxes(w).mid(1, 2), (QStringList{"11:11", "ремонт 02"}));

    p.messages().clear();
    setText(w, "remont1", "мое");
    click(w, "Update");
    EXPECT_EQ(p.messages().shown(), QStringList());
    EXPECT_EQ(storedLine("nmbr = 2").mid(1, 2), (QStringList{"11:11", "мое"}));

    p.sql(kSets, "UPDATE dosie SET hourin = '12:12' WHERE nmbr = 2");
    p.messages().answer(true);
    click(w, "Update");
    EXPECT_EQ(p.messages().shown(), QStringList{changed});
    EXPECT_EQ(storedLine("nmbr = 2").mid(1, 2), (QStringList{"11:11", "мое"}));

    p.messages().clear();
    p.sql(kSets, "DELETE FROM dosie WHERE nmbr = 2");
    click(w, "Update");
    EXPECT_EQ(p.messages().shown(), QStringList{"Редът от досието не е намерен. Данните не са записани."});
    EXPECT_EQ(stored("nmbr > 0").size(), 1);
}

TEST_P(Dossier, SavesGoToTheContractTheWindowWasOpenedFor)
{
    addLines(1);
    Dosie_look* w = open();
    setText(main, "Search_dg", "3");
    click(main, "Search_dog");
    ASSERT_EQ(text(main, "Number"), "3");

    setText(w, "remont1", "поправено");
    click(w, "Update");
    click(w, "AddNew");
    setText(w, "remont1", "добавено");
    click(w, "Update");
    EXPECT_EQ(stored("dognmbr = '5'").size(), 2);
    EXPECT_EQ(stored("dognmbr = '3'").size(), 0);
    EXPECT_EQ(w->windowTitle(), "Брой ремонти : 2");

    // Its dossier would print under the other contract's head: refused.
    p.messages().clear();
    click(w, "Prints");
    click(w, "Preview");
    EXPECT_TRUE(p.printer().pages().isEmpty());
    EXPECT_FALSE(p.state().templates().isOpen("Dosie"));
    EXPECT_EQ(p.messages().shown().size(), 2);
}

TEST_P(Dossier, LinesOthersAddAppearAfterASaveOrOnReopening)
{
    addLines(2);
    Dosie_look* w = open();
    addLine(3);
    click(w, "Last");
    EXPECT_EQ(rows(w).lines, span(1, 2));

    // A save reads the table anew; the count follows the lines found.
    click(w, "AddNew");
    setText(w, "remont1", "ремонт 04");
    click(w, "Update");
    EXPECT_EQ(w->windowTitle(), "Брой ремонти : 4");
    EXPECT_EQ(rows(w).lines, span(1, 4));
    EXPECT_EQ(rows(w).redRow, 4);

    // Raising an open window reads nothing; closing and opening does.
    addLine(5);
    EXPECT_EQ(open(), w);
    EXPECT_EQ(w->DossierLineCount, 4);
    w->close();
    settle();
    w = open();
    EXPECT_EQ(w->DossierLineCount, 5);
}

TEST_P(DossierFiles, BlankContractNumberShowsNoLinesAndStoresNothing)
{
    // The main window of an empty register shows a blank number.
    control<QLabel>(main, "Number")->setText(" ");
    addLine(1, " ");
    p.messages().clear();

    Dosie_look* w = open();
    EXPECT_EQ(w->windowTitle(), "");
    EXPECT_EQ(rows(w).lines, span(0, -1));
    click(w, "AddNew");
    setText(w, "remont1", "без договор");
    click(w, "Update");
    EXPECT_EQ(stored().size(), 1);
    EXPECT_EQ(p.messages().shown().size(), 1);
    click(w, "Prints");
    EXPECT_TRUE(p.printer().pages().isEmpty());
}

// ---------------------------------------------------------------- preview and print

TEST_P(Dossier, PrintFillsPagesOfFifteenUnderTheMainWindowsHead)
{
    for (int count : {15, 16, 0}) {
        SCOPED_TRACE(count);
        p.sql(kSets, "DELETE FROM dosie");
        addLines(count);
        addLine(99, "15");
        p.printer().clear();
        Dosie_look* w = open();
        click(w, "AddNew");
        click(w, "Prints");

        const auto& pages = p.printer().pages();
        ASSERT_EQ(pages.size(), (count + 14) / 15);
        EXPECT_FALSE(p.state().templates().isOpen("Dosie"));
        for (int i = 0; i < count; ++i) {
            const auto& page = pages[i / 15].page;
            const QStringList line = boxesOfLine(i + 1);
            const int row = i % 15;
            EXPECT_EQ(page.field(dosieRowField("datain1", row)), line[0]);
            EXPECT_EQ(page.field(dosieRowField("datain2", row)), line[1]);
            EXPECT_EQ(page.field(dosieRowField("remont1", row)), line[2]);
            EXPECT_EQ(page.field(dosieRowField("dataend1", row)), line[3]);
            EXPECT_EQ(page.field(dosieRowField("dataend2", row)), line[4]);
            EXPECT_EQ(page.field(dosieRowField("dataout1", row)), line[5]);
            EXPECT_EQ(page.field(dosieRowField("dataout2", row)), line[6]);
        }
        for (const auto& page : pages) {
            EXPECT_EQ(page.document, "Dosie");
            EXPECT_EQ(page.job, pages.first().job); // one print job for the whole dossier
            EXPECT_EQ(page.field("Model"), "Датекс DP-50");
            EXPECT_EQ(page.field("Dan_sl"), "София-Люлин");
            EXPECT_EQ(page.field("Number_EKA"), "DT123456");
            EXPECT_EQ(page.field("Number_FP"), "02123456");
            EXPECT_EQ(page.field("Ime_Firma"), "Алфа ООД");
            EXPECT_EQ(page.field("Ime_Obekt"), "Магазин");
            EXPECT_EQ(page.field("Data_Fisk"), "06.03.2024 г.");
        }
        if (count == 16) {
            for (int row = 1; row < 15; ++row)
                for (const QString& base : dosieRowBases())
                    EXPECT_EQ(pages[1].field(dosieRowField(base, row)).trimmed(), "");
        }
        // The unsaved new entry gives way to the current line.
        EXPECT_EQ(w->DossierLineSelected, count > 0);
        EXPECT_EQ(rows(w).redRow, count == 0 ? 0 : std::min(count, 8));
        if (count > 0) {
            EXPECT_EQ(boxes(w), boxesOfLine(count));
        }
        click(w, "Exits");
        settle();
    }
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

TEST_P(Dossier, PreviewShowsPageAfterPageAndLeavesTheLastOneOpen)
{
    addLines(31);
    TemplateRegistry& templates = p.state().templates();
    // A stale preview's rows do not survive.
    templates.fill("Dosie")->setField(dosieRowField("remont1", 5), "стар ред");
    Dosie_look* w = open();
    click(w, "Preview");

    EXPECT_EQ(p.messages().shown(), (QStringList{"Next Page", "Next Page"}));
    ASSERT_TRUE(templates.isShown("Dosie"));
    const PageModel* page = templates.find("Dosie");
    EXPECT_EQ(page->field(dosieRowField("remont1", 0)), "ремонт 31");
    EXPECT_EQ(page->field("Data_Fisk"), "06.03.2024 г.");
    for (int row = 1; row < 15; ++row)
        for (const QString& base : dosieRowBases())
            EXPECT_EQ(page->field(dosieRowField(base, row)), " ");
    EXPECT_TRUE(p.printer().pages().isEmpty());
    EXPECT_EQ(rows(w).redRow, 8);
}

// ---------------------------------------------------------------- another program holds the file

TEST_P(DossierFiles, MoveAndPreviewThatCannotReadLeaveTheLineShownToSaveAndPreview)
{
    addLines(3);
    Dosie_look* w = open();
    click(w, "Prev");
    setText(w, "remont1", "поправено");
    const QString busy = "Файлът sets.db е зает от друга програма и не може да бъде прочетен.";
    {
        FileLock lock(p.folder() + "/sets.db");
        ASSERT_TRUE(lock.held());
        click(w, "Next");
        click(w, "Preview");
        EXPECT_EQ(p.messages().shown(), (QStringList{busy, busy}));
    }
    p.messages().clear();
    EXPECT_EQ(w->DossierPosition, 2);
    EXPECT_EQ(rows(w).redRow, 2);
    EXPECT_EQ(label(w, 1, 1), "ремонт 01");
    EXPECT_EQ(label(w, 1, 2), "поправено");
    EXPECT_EQ(label(w, 1, 3), "ремонт 03");

    // The save corrects the line shown; it adds none.
    click(w, "Update");
    EXPECT_EQ(stored().size(), 3);
    EXPECT_EQ(storedLine("nmbr = 2").value(2), "поправено");

    // The preview takes the stored lines and comes back to the line shown.
    click(w, "Preview");
    const PageModel* page = p.state().templates().find("Dosie");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->field(dosieRowField("remont1", 1)), "поправено");
    EXPECT_EQ(w->DossierPosition, 2);
    EXPECT_EQ(text(w, "remont1"), "поправено");
    EXPECT_EQ(rows(w).redRow, 2);
    EXPECT_TRUE(p.messages().shown().isEmpty());
}
