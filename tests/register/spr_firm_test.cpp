// The client contract list spr_firm.
#include "support/faults.h"
#include "support/harness.h"

#include "platform/ui/windowregistry.h"
#include "register/spr_firm.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace
{

// A contract with its number, the client's tax number and further fields.
void addClientContract(TestProgram& p, int number, const QString& taxNumber, const QString& more = {})
{
    // Builds one comma-separated list of field assignments for addContract: with taxNumber "555"
    // and more "End_Data = '01.01.2030'" it gives Dan_Number = quoted("555"), End_Data =
    // '01.01.2030'. An empty more adds no trailing ", ".
    addContract(p, QStringLiteral("Dan_Number = ") + quoted(taxNumber) + (more.isEmpty() ? "" : ", " + more),
                number);
}

// Cells are named column(index), where index 0 is the heading row and 1 to 12 are the contract
// rows; e.g. cell(w, "dog_n", 3) reads the control "dog_n(3)".
QString cell(QWidget* w, const char* column, int index)
{
    return text(w, QStringLiteral("%1(%2)").arg(column).arg(index));
}

// Reads the label's WindowText role, its text colour, which is where the list marks a contract red
// or green.
QColor colour(QWidget* w, const char* column, int index)
{
    return control<QLabel>(w, QStringLiteral("%1(%2)").arg(column).arg(index))
        ->palette()
        .color(QPalette::WindowText);
}

// The numbers shown in the twelve rows, blank rows as "".
QStringList numbersShown(QWidget* w)
{
    QStringList shown;
    // The list always has twelve rows, so the returned list has twelve entries, with blank rows
    // read as empty text.
    for (int row = 1; row <= 12; ++row)
        shown << cell(w, "dog_n", row);
    return shown;
}

// Builds the expected numbersShown for contracts from to to, padded with empty strings to twelve
// entries. When from > to, as in range(1, 0), it gives twelve blanks. The callers keep to - from
// below 12, so no more than twelve numbers are produced.
QStringList range(int from, int to)
{
    QStringList numbers;
    for (int n = from; n <= to; ++n)
        numbers << QString::number(n);
    while (numbers.size() < 12)
        numbers << QString();
    return numbers;
}

// The main window on its last contract, then the list of that contract's client.
QWidget* openList(TestProgram& p)
{
    // The null result lets each caller stop at its own ASSERT_NE when the main window fails to
    // open.
    QWidget* main = p.open("Servise");
    if (!main)
        return nullptr;
    // The list opens for the client of the main window's current contract, and settle runs before
    // the lookup, as every test here does after this click.
    click(main, "firm_dg");
    settle();
    return p.state().windows().find("spr_firm");
}

// These are compared exactly with label text colours: kRed is expected on terminated or expired
// contracts, and kGreen on valid ones.
const QColor kRed(254, 1, 7);
const QColor kGreen(0, 255, 0);

} // namespace

class SprFirm : public EngineTest
{
};
FZ_ON_BOTH_ENGINES(SprFirm);

TEST_P(SprFirm, PagingMovesOneRowWithinTheList)
{
    // One paging scenario: how many contracts of a single client, the buttons clicked in order,
    // and the contract expected in row 1 afterwards.
    struct Case {
        int contracts;
        QStringList moves;
        int top; // the contract in the first row
    } cases[] = {
        {13, {"Next"}, 2},          {13, {"Next", "Next"}, 2}, {13, {"Last"}, 2},
        {13, {"Last", "First"}, 1}, {13, {"Last", "Prev"}, 1}, {13, {"Prev"}, 1},
        {12, {"Next"}, 1},          {12, {"Last"}, 1},         {5, {"Last"}, 1},
    };
    // With 13 contracts, the first Next shows 2..13. A second Next or Last stays there, because
    // the last contract is already in row 12. With 12 or fewer contracts nothing can scroll, so
    // the top stays 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 contracts, %2").arg(c.contracts).arg(c.moves.join(", ")).toStdString());
        // Each case gets a fresh program, so the contracts of one case never add to the next case.
        TestProgram p;
        for (int n = 1; n <= c.contracts; ++n)
            addClientContract(p, n, "111");
        QWidget* w = openList(p);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Договори общо : %1").arg(c.contracts));
        // Before any move the list starts at the first contract; with 5 contracts that is 1..5
        // followed by seven blanks.
        EXPECT_EQ(numbersShown(w), range(1, std::min(12, c.contracts)));
        for (const QString& move : c.moves)
            click(w, move);
        // For 13 contracts with top 2 this expects range(2, min(13, 13)), which is 2..13 with no
        // blanks.
        EXPECT_EQ(numbersShown(w), range(c.top, std::min(c.contracts, c.top + 11)));
    }
}

TEST_P(SprFirm, RowsShowTheContractsWithTheirColours)
{
    // The dates are set around the day the list treats as today, 12.12.2026, as noted at the
    // end_data checks below.
    TestProgram p;
    addClientContract(p, 1, "123456789", "yn2 = 1, End_Data = '13.12.2026'");
    addClientContract(
        p, 2, "123456789",
        "End_Data = '12.12.2026', Ime_Obekt = 'Магазин', Adres_Obekt = ' София, ул. 1 ', Model = 'Датекс',"
        "Number_EKA = 'DT123'");
    addClientContract(p, 3, "123456789", "End_Data = '11.12.2026', Ime_Obekt = '   '");
    addClientContract(p, 4, "123456789", "End_Data = '   '");
    addClientContract(p, 5, "555", "End_Data = '01.01.2030'");
    // The tax number 99123456789 contains 123456789, and the list matches by substring, so
    // contract 40000 is listed with this client while contract 5 (555) is not.
    addClientContract(p, 40000, "99123456789",
                      "End_Data = 'не е дата'"); // another client whose number holds it
    addClientContract(p, 40001, "123456789", "End_Data = '5.3.2027'");
    QWidget* w = openList(p);
    ASSERT_NE(w, nullptr);

    // Six contracts are counted: 1 to 4, 40000 and 40001. Contract 5, which belongs to tax number
    // 555, is left out.
    EXPECT_EQ(w->windowTitle(), "Договори общо : 6");
    EXPECT_EQ(cell(w, "dog_n", 0), "Номер");
    EXPECT_EQ(cell(w, "GarSr1", 0), "Номер на КА");
    EXPECT_EQ(numbersShown(w), (QStringList{"1", "2", "3", "4", "40000", "40001", "", "", "", "", "", ""}));

    EXPECT_EQ(colour(w, "dog_n", 1), kRed); // terminated, whatever its end date
    // The cell's border stays black under a coloured text.
    EXPECT_EQ(control<QLabel>(w, "dog_n(1)")->palette().color(QPalette::Shadow), QColor(Qt::black));
    EXPECT_EQ(control<QLabel>(w, "dog_n(1)")->frameShape(), QFrame::NoFrame);
    // The end-date cell follows the date alone: 13.12.2026 is after today, so it stays green even
    // though the row's number is red.
    EXPECT_EQ(colour(w, "end_data", 1), kGreen);
    EXPECT_EQ(colour(w, "dog_n", 2), kGreen);
    EXPECT_EQ(cell(w, "end_data", 2), "12.12.2026"); // today: still valid
    EXPECT_EQ(colour(w, "end_data", 2), kGreen);
    // A date one day before today turns its cell red.
    EXPECT_EQ(cell(w, "end_data", 3), "11.12.2026");
    EXPECT_EQ(colour(w, "end_data", 3), kRed);
    // A blank stored date shows blank.
    EXPECT_EQ(cell(w, "end_data", 4), "");
    EXPECT_EQ(cell(w, "end_data", 5), ""); // unreadable: after its message
    // A date stored without leading zeros, 5.3.2027, is shown padded as 05.03.2027.
    EXPECT_EQ(cell(w, "end_data", 6), "05.03.2027");

    EXPECT_EQ(cell(w, "ime1", 2), "Магазин");
    EXPECT_EQ(cell(w, "barkod1", 2), " София, ул. 1 "); // as stored
    EXPECT_EQ(cell(w, "Model", 2), "Датекс");
    EXPECT_EQ(cell(w, "GarSr1", 2), "DT123");
    EXPECT_EQ(cell(w, "ime1", 3), "");
    EXPECT_EQ(colour(w, "ime1", 2), QColor(Qt::black));

    // Every message must be the bad-date text, so neither the blank date of contract 4 nor
    // anything else raises another kind of message.
    ASSERT_FALSE(p.messages().shown().isEmpty());
    for (const QString& message : p.messages().shown())
        EXPECT_EQ(message, "Грешна дата.");
}

TEST_P(SprFirm, TaxNumberIsMatchedLiterally)
{
    // count is the number of contracts expected in the title for the given tax number. The match
    // is on a literal substring: "2" is in all three stored numbers, "29" only in 12993, and "2?9"
    // and "2*3" in none, because ? and * are not wildcards. The quote and bracket characters are
    // also matched as plain text.
    const struct {
        const char* taxNumber;
        int count; // 0: no list
    } cases[] = {{"'*?#[", 1}, {"[", 1}, {"#", 1}, {"2?9", 0}, {"2*3", 0}, {"29", 1}, {"2", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.taxNumber);
        TestProgram p;
        addClientContract(p, 1, "12'*?#[3");
        addClientContract(p, 2, "12993");
        addClientContract(p, 3, "1234");
        QWidget* main = p.open("Servise");
        ASSERT_NE(main, nullptr);
        // The blanks around the typed number do not stop the match, and the text is taken from the
        // box as typed, before any save.
        setText(main, "Dan_Number", QStringLiteral(" %1 ").arg(c.taxNumber)); // as shown, unsaved
        click(main, "firm_dg");
        settle();
        QWidget* w = p.state().windows().find("spr_firm");
        ASSERT_NE(w, nullptr);
        // No match leaves the title empty rather than showing a count of 0.
        EXPECT_EQ(w->windowTitle(), c.count ? QStringLiteral("Договори общо : %1").arg(c.count) : QString());
    }
}

TEST_P(SprFirm, BlankTaxNumberShowsTheTitlesOnlyAndIgnoresClicks)
{
    TestProgram p;
    addClientContract(p, 1, "111");
    // Contract 2 is the last one, so the main window opens on it with its blank tax number.
    addClientContract(p, 2, "   ");
    QWidget* w = openList(p);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "");
    EXPECT_EQ(cell(w, "end_data", 0), "Важи до");
    EXPECT_EQ(numbersShown(w), range(1, 0));
    for (const char* button : {"First", "Prev", "Next", "Last"})
        click(w, button);
    click(w, "dog_n(1)");
    EXPECT_EQ(numbersShown(w), range(1, 0));
    // A click on an empty row leaves the main window's record on contract 2.
    EXPECT_EQ(p.state().MainRecordset->value("Number").toInt(), 2);
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

TEST_P(SprFirm, RowClickMakesTheContractCurrentAndShowsItInTheMainWindow)
{
    TestProgram p;
    addClientContract(p, 1, "777", "Ime_Firma = 'Първа'");
    addClientContract(p, 2, "888");
    addClientContract(p, 40000, "777", "Ime_Firma = 'Последна'");
    QWidget* w = openList(p);
    ASSERT_NE(w, nullptr);
    QWidget* main = p.state().windows().find("Servise");
    // Contract 2 belongs to client 888, so only 1 and 40000 of client 777 are listed.
    EXPECT_EQ(numbersShown(w), (QStringList{"1", "40000", "", "", "", "", "", "", "", "", "", ""}));

    // This unsaved edit must be replaced by the clicked contract's stored firm name.
    setText(main, "Ime_Firma", "незаписано");
    click(w, "ime1(1)");
    settle();
    EXPECT_EQ(p.state().MainRecordset->value("Number").toInt(), 1);
    EXPECT_EQ(text(main, "Number"), "1");
    EXPECT_EQ(text(main, "Ime_Firma"), "Първа");
    // The row click brings the main window forward but keeps the list open.
    EXPECT_EQ(p.state().windows().lastActive(), main);
    EXPECT_TRUE(p.state().windows().isOpen("spr_firm"));

    // Any column of a row selects that row's contract; here row 2 of the GarSr1 column selects
    // 40000.
    click(w, "GarSr1(2)");
    settle();
    EXPECT_EQ(text(main, "Number"), "40000");

    // An empty row and a column title do nothing.
    click(w, "dog_n(3)");
    click(w, "dog_n(0)");
    settle();
    EXPECT_EQ(p.state().MainRecordset->value("Number").toInt(), 40000);
}

TEST_P(SprFirm, ActivationRebuildsForAnotherClientAndRedrawsForTheSameOne)
{
    TestProgram p;
    for (int n = 1; n <= 15; ++n)
        addClientContract(p, n, "111");
    QWidget* w = openList(p);
    ASSERT_NE(w, nullptr);
    auto* main = p.state().windows().find("Servise");
    EXPECT_EQ(w->windowTitle(), "Договори общо : 15");
    click(w, "Next");
    EXPECT_EQ(cell(w, "dog_n", 1), "2");

    // Back in the main window and again to the list, same client: the rows
    // stay where they were and show what was saved meanwhile.
    p.sql("base_kasi.db", "UPDATE Kasi_all SET yn2 = 1, Ime_Obekt = 'Ново' WHERE Number = 2");
    p.state().windows().bringForward(main);
    click(main, "firm_dg");
    settle();
    // For the same client the click raises the existing list window instead of building a new one.
    EXPECT_EQ(p.state().windows().lastActive(), w);
    EXPECT_EQ(cell(w, "dog_n", 1), "2");
    EXPECT_EQ(cell(w, "ime1", 1), "Ново");
    EXPECT_EQ(colour(w, "dog_n", 1), kRed);

    // Another client: the list is built anew from its first row.
    addClientContract(p, 16, "333");
    addClientContract(p, 17, "333");
    p.state().windows().bringForward(main);
    setText(main, "Dan_Number", "333");
    click(main, "firm_dg");
    settle();
    // A different tax number rebuilds the list: the count is 2 and the rows start again from
    // contract 16.
    EXPECT_EQ(w->windowTitle(), "Договори общо : 2");
    EXPECT_EQ(numbersShown(w), range(16, 17));

    // A client without contracts leaves no rows of the earlier one.
    p.state().windows().bringForward(main);
    setText(main, "Dan_Number", "999");
    click(main, "firm_dg");
    settle();
    // No contracts gives an empty title and twelve blank rows, with nothing left over from client
    // 333.
    EXPECT_EQ(w->windowTitle(), "");
    EXPECT_EQ(numbersShown(w), range(1, 0));
}

// What only a file has: its absence, its locks, SQLite's own SQL.
class SprFirmFiles : public EngineTest
{
};
FZ_ON_FILES(SprFirmFiles);

// Under another program's lock a row click leaves the main window on its
// contract, and a list asked for another client keeps the list shown; once
// the file is free, both work.
TEST_P(SprFirmFiles, AReadThatFailsChangesNeitherTheListNorTheMainWindow)
{
    TestProgram p;
    addClientContract(p, 1, "333", "Ime_Firma = 'Друга'");
    addClientContract(p, 2, "111", "Ime_Firma = 'Първа'");
    addClientContract(p, 3, "111", "Ime_Firma = 'Втора'");
    QWidget* w = openList(p);
    ASSERT_NE(w, nullptr);
    auto* main = p.state().windows().find("Servise");
    const QString busy = "Файлът base_kasi.db е зает от друга програма и не може да бъде прочетен.";
    const QString base = p.folder() + "/base_kasi.db";
    // The main window opened on the last contract, 3, so the list shows client 111's contracts 2
    // and 3.
    ASSERT_EQ(numbersShown(w), range(2, 3));

    p.messages().clear();
    {
        // While the lock is held, the click must fail to read; the lock is released at the end of
        // the block.
        FileLock lock(base);
        ASSERT_TRUE(lock.held());
        click(w, "dog_n(1)");
        settle();
    }
    EXPECT_EQ(p.messages().shown(), QStringList{busy});
    // The failed read keeps the main window on contract 3, both on screen and in MainRecordset.
    EXPECT_EQ(text(main, "Number"), "3");
    EXPECT_EQ(text(main, "Ime_Firma"), "Втора");
    EXPECT_EQ(p.state().MainRecordset->value("Number").toInt(), 3);

    p.state().windows().bringForward(main);
    settle();
    setText(main, "Dan_Number", "333");
    p.messages().clear();
    {
        FileLock lock(base);
        click(main, "firm_dg");
        settle();
    }
    EXPECT_EQ(p.messages().shown(), QStringList{busy});
    // The failed read for client 333 keeps client 111's list, with its count and rows.
    EXPECT_EQ(w->windowTitle(), "Договори общо : 2");
    EXPECT_EQ(numbersShown(w), range(2, 3));

    // The file free: the list of the client asked for, and its row shown.
    p.messages().clear();
    p.state().windows().bringForward(main);
    settle();
    setText(main, "Dan_Number", "333");
    click(main, "firm_dg");
    settle();
    // Once the lock is gone, client 333's single contract 1 is listed, and clicking it loads firm
    // Друга.
    EXPECT_EQ(numbersShown(w), range(1, 1));
    click(w, "dog_n(1)");
    settle();
    EXPECT_EQ(text(main, "Ime_Firma"), "Друга");
    EXPECT_TRUE(p.messages().shown().isEmpty()) << p.messages().shown().join(" | ").toStdString();
}
