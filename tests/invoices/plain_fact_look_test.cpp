// The register of the stored plain invoices: what it shows, its moves and
// searches, and the print that stores the corrected invoice and reprints it.
#include "vat_fixture.h"

#include "support/harness.h"

#include "invoices/plain/factura.h"
#include "support/engine.h"
#include "support/faults.h"
#include "platform/print/templateregistry.h"
#include "platform/ui/windowregistry.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>

#include <gtest/gtest.h>

namespace
{

// Works on the plain invoice register (fact_look) over base_kasi.db's facturi table, with rows
// inserted straight through SQL.
struct FactLookTest : EngineTest {
    TestProgram p;
    QWidget* w = nullptr;

    // Adds an invoice with the given fields (an SQL values list after fnmb).
    void add(int number, const QString& columns = {}, const QString& values = {})
    {
        // Without columns, the row has only its number and the date 05.03.2004. Otherwise columns
        // and values go into the SQL as given, so callers quote strings themselves and may pass
        // NULL. QString::arg fills the lowest placeholder left: columns go to %1, the number to %2
        // and values to %3.
        p.sql("base_kasi.db",
              columns.isEmpty()
                  ? QStringLiteral("INSERT INTO facturi (fnmb, data) VALUES (%1, '05.03.2004')").arg(number)
                  : QStringLiteral("INSERT INTO facturi (fnmb, %1) VALUES (%2, %3)")
                        .arg(columns)
                        .arg(number)
                        .arg(values));
    }
    void open()
    {
        // A failed ASSERT returns only from this helper and leaves w as it was; the test goes on.
        w = p.open("fact_look");
        ASSERT_NE(w, nullptr);
    }
    // The number box, which shows numbers padded to eight digits, for example 00000007.
    QString shown() { return text(w, "fnmb"); }
    // First column of the first row. QVector::value gives an empty QVariant when there is no row,
    // so a missing invoice reads the same as a NULL column.
    QVariant stored(int number, const char* column)
    {
        return p
            .sql("base_kasi.db",
                 QStringLiteral("SELECT %1 FROM facturi WHERE fnmb = %2").arg(column).arg(number))
            .value(0)
            .value(0);
    }
};

// Registers every FactLookTest case on both engines.
FZ_ON_BOTH_ENGINES(FactLookTest);

// What only a file has: its locks.
class FactLookTestFiles : public FactLookTest
{
};
// Only the file engine runs these cases.
FZ_ON_FILES(FactLookTestFiles);

// Typing into Find and the total and then pressing every button must leave the table empty. A
// print of nothing must insert no row, print no page and open no template.
TEST_P(FactLookTest, AnEmptyTableShowsEmptyBoxesAndEveryButtonDoesNothing)
{
    open();
    EXPECT_EQ(w->windowTitle(), "Преглед на издадените Фактури");
    for (const char* name : {"fnmb", "data", "firma", "ime1", "alll", "oso2"})
        EXPECT_EQ(text(w, name), "") << name;
    setText(w, "Find", "а");
    setText(w, "alll", "10");
    for (const char* button :
         {"FindPrevious", "FindNext", "First", "Prev", "Preview", "print", "Next", "Last"})
        click(w, button);
    EXPECT_TRUE(p.messages().shown().isEmpty());
    EXPECT_TRUE(p.printer().pages().isEmpty());
    EXPECT_FALSE(p.state().templates().isOpen(kFactura));
    EXPECT_TRUE(p.sql("base_kasi.db", "SELECT * FROM facturi").isEmpty());
}

// With a single row, every move stays on it.
TEST_P(FactLookTest, MovesStopAtBothEnds)
{
    add(7);
    open();
    for (const char* button : {"First", "Prev", "Next", "Last"}) {
        click(w, button);
        EXPECT_EQ(shown(), "00000007") << "one row, after " << button;
    }

    // Rows added after the register opened are seen only after it is reopened. It then opens on
    // the last row, 11.
    for (int n : {8, 9, 10, 11})
        add(n);
    w->close();
    settle();
    open();
    // A trace of the moves: four Prev steps go from 11 down to 7, a fifth stays at 7, and Next at
    // the last row stays at 11.
    const std::pair<const char*, const char*> steps[] = {
        {nullptr, "00000011"}, {"Prev", "00000010"},  {"Prev", "00000009"}, {"Prev", "00000008"},
        {"Prev", "00000007"},  {"Prev", "00000007"},  {"Next", "00000008"}, {"Last", "00000011"},
        {"Next", "00000011"},  {"First", "00000007"}, {"Next", "00000008"},
    };
    for (const auto& [button, number] : steps) {
        if (button)
            click(w, button);
        EXPECT_EQ(shown(), number) << (button ? button : "opening");
    }
}

// Blank, empty and NULL fields all show as a single blank. Leading and trailing blanks of a firm
// name are kept, and a short date is padded and suffixed with "г.".
TEST_P(FactLookTest, ShowsTheStoredInvoiceAsStored)
{
    add(42, "data, firma, dannbr, bulst, mol, ime1, ime2, alll, oso2, dnumb",
        "'5.3.2004', '  Алфа ООД ', NULL, '   ', '', 'Абонамент', 'x', '12,50 ', 'Петър', '777'");
    open();
    const std::pair<const char*, const char*> expected[] = {
        {"fnmb", "00000042"},     {"data", "05.03.2004 г."},
        {"firma", "  Алфа ООД "}, {"dannbr", " "},
        {"bulst", " "},           {"mol", " "},
        {"ime1", "Абонамент"},    {"alll", "12,50 "},
        {"oso2", "Петър"},        {"poz4", " "},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(text(w, name), QString::fromUtf8(value)) << name;
    // The contract number is shown nowhere.
    for (QLineEdit* box : w->findChildren<QLineEdit*>())
        EXPECT_NE(box->text(), "777") << box->objectName().toStdString();
    EXPECT_TRUE(p.messages().shown().isEmpty());

    const struct {
        const char* stored;
        const char* label;
        bool message;
    } dates[] = {
        {"05.03.2004", "05.03.2004 г.", false},
        {"  05.03.2004", "05.03.2004 г.", false}, // blanks before a date are skipped
        {"   ", " ", false},
        {nullptr, " ", false},
        {"32.13.2004", " ", true},
    };
    // Each row added with a higher number becomes the last row, which the reopened register shows.
    // Its date label and any message are then checked, 101 through 105. Only the impossible date
    // 32.13.2004 shows a blank and "Грешна дата.".
    int number = 100;
    for (const auto& d : dates) {
        add(++number, "data", d.stored ? QStringLiteral("'%1'").arg(d.stored) : QStringLiteral("NULL"));
        w->close();
        settle();
        p.messages().clear();
        open();
        EXPECT_EQ(text(w, "data"), d.label) << (d.stored ? d.stored : "NULL");
        EXPECT_EQ(p.messages().shown(), d.message ? QStringList{"Грешна дата."} : QStringList{});
    }
    // A number of more than 8 digits keeps all of them.
    add(123456789);
    w->close();
    settle();
    open();
    EXPECT_EQ(shown(), "123456789");
}

// The test covers firma, adress, mol, dannbr and bulst: a match in one of these moves the register
// to that row. poluch, oso1 and ime1 are not searched.
TEST_P(FactLookTest, SearchFindsTheRecipientLiterallyWithoutRegardToCase)
{
    add(1, "firma", "'Алфа ООД'");
    add(2, "poluch, oso1, ime1", "'Бета', 'Бета', 'Бета'");
    add(3, "adress", "'ул. O''Brien *[#?] 5'");
    add(4, "mol", "'ИВАН ПЕТРОВ'");
    add(5, "dannbr, bulst", "'123', '99'");
    open();
    const struct {
        const char* find;
        const char* button;
        // Each case starts from the last row, 5. A case whose text matches no other row stays at
        // 5.
        const char* number; // from row 5
    } cases[] = {
        {"иван петров", "FindPrevious", "00000004"},
        {" алфа ", "FindPrevious", "00000001"},
        {"Бета", "FindPrevious", "00000005"}, // only in fields that are not searched
        {"O'Brien *[#?]", "FindPrevious", "00000003"},
        {"*", "FindPrevious", "00000003"},
        {"?", "FindPrevious", "00000003"},
        {"[#", "FindPrevious", "00000003"},
        {"'", "FindPrevious", "00000003"},
        {"9", "FindPrevious", "00000005"}, // the current row itself is not tested
        {"9", "FindNext", "00000005"},
    };
    for (const auto& c : cases) {
        click(w, "Last");
        setText(w, "Find", QString::fromUtf8(c.find));
        click(w, c.button);
        EXPECT_EQ(shown(), c.number) << c.find << " " << c.button;
    }
    // Backwards reaches the first row, and forwards from it.
    setText(w, "Find", "ООД");
    click(w, "FindPrevious");
    EXPECT_EQ(shown(), "00000001");
    setText(w, "Find", "123");
    click(w, "FindNext");
    EXPECT_EQ(shown(), "00000005");
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

TEST_P(FactLookTest, SearchWithoutAMatchShowsTheStoredInvoiceAgainAndABlankSearchNothing)
{
    add(1, "firma", "'Алфа'");
    add(2, "firma", "'Бета'");
    open();
    // An unsaved edit of the shown invoice, followed by a blank search, which must leave the edit
    // in place.
    setText(w, "firma", "редакция");
    setText(w, "Find", "   ");
    click(w, "FindPrevious");
    EXPECT_EQ(text(w, "firma"), "редакция");
    // A search that finds nothing reloads the shown invoice, row 2, and drops the unsaved edit.
    setText(w, "Find", "Гама");
    click(w, "FindPrevious");
    EXPECT_EQ(shown(), "00000002");
    EXPECT_EQ(text(w, "firma"), "Бета");
}

TEST_P(FactLookTest, PrintStoresTheBoxesAndReprintsTheInvoice)
{
    add(14);
    add(15, "data, firma, ime1, ime2, alll, slov1, dnumb",
        "'5.3.2004', 'Алфа', 'Абонамент', 'Ролки', '10,00 ', 'десет лева и нула стотинки.', '17'");
    // The register is opened on one day and printed on the next, so the stored date must stay that
    // of the invoice.
    p.clock().setToday(QDate(2026, 12, 12));
    open();
    // A reprint on a later day keeps the invoice's own date.
    p.clock().setToday(QDate(2026, 12, 13));
    setText(w, "firma", " Алфа Нова ");
    setText(w, "ime2", "  ");
    setText(w, "poluch", "Мария");
    setText(w, "alll", "12,5");
    click(w, "print");

    // The print updates row 15 from the boxes. Blanks in ime2 store NULL, a firm name keeps its
    // blanks, the total 12,5 is stored as "12,50 " with its words recomputed, and dnumb and the
    // date stay as they were.
    const std::pair<const char*, QVariant> expected[] = {
        {"data", "05.03.2004"},
        {"firma", " Алфа Нова "},
        {"ime1", "Абонамент"},
        {"ime2", QVariant()},
        {"poluch", "Мария"},
        {"alll", "12,50 "},
        {"slov1", "дванадесет лева и петдесет стотинки."},
        {"dnumb", "17"},
        {"bulst", QVariant()},
    };
    for (const auto& [column, value] : expected)
        EXPECT_EQ(stored(15, column), value) << column;
    // Still two rows, so the print updates the shown invoice in place.
    EXPECT_EQ(p.sql("base_kasi.db", "SELECT count(*) FROM facturi")[0][0], 2);

    ASSERT_EQ(p.printer().pages().size(), 1);
    const auto& page = p.printer().pages()[0];
    // The printed page carries the number without the eight-digit padding of the register box.
    for (const char* number : {"fnmb1", "fnmb2"})
        EXPECT_EQ(page.field(number), "15");
    for (const char* date : {"data1", "data11", "data2", "data12"})
        EXPECT_EQ(page.field(date), "05.03.2004 г.") << date;
    EXPECT_EQ(page.field("firma1"), " Алфа Нова ");
    EXPECT_EQ(page.field("ime22"), "");
    // The print closes the template it filled.
    EXPECT_FALSE(p.state().templates().isOpen(kFactura));
    // The register stays as it was: the emptied box stays empty.
    EXPECT_EQ(shown(), "00000015");
    EXPECT_EQ(text(w, "ime2"), "  ");
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

// A correction over an invoice another workstation changed after the
// register showed it asks first: "Не" stores and prints nothing and shows
// the invoice as stored, after which a print asks no more; "Да" stores the
// window. An invoice removed meanwhile is told, and nothing is stored or printed.
TEST_P(FactLookTest, ACorrectionOverAnotherWorkstationsChangeAsksFirst)
{
    // The question shown when the row changed after the register showed it.
    const QString changed =
        "Записът е променен от друго работно място, след като е показан тук. Да се запише ли върху промените му?";
    add(15, "data, firma, alll, slov1", "'5.3.2004', 'Алфа', '10,00 ', 'десет лева и нула стотинки.'");
    open();
    p.sql("base_kasi.db", "UPDATE facturi SET firma = 'Бета'");
    setText(w, "poluch", "Мария");
    // Answering "Не" stores nothing, prints nothing and reloads the invoice as stored. The empty
    // poluch then shows as a blank.
    p.messages().answer(false);
    click(w, "print");
    EXPECT_EQ(p.messages().shown(), QStringList{changed});
    EXPECT_EQ(stored(15, "firma"), "Бета");
    EXPECT_EQ(stored(15, "poluch"), QVariant());
    EXPECT_EQ(text(w, "firma"), "Бета");
    EXPECT_EQ(text(w, "poluch"), " ");
    EXPECT_TRUE(p.printer().pages().isEmpty());

    // After the reload the register takes the stored row as its base, so the next print stores
    // without asking.
    p.messages().clear();
    setText(w, "poluch", "Мария");
    click(w, "print");
    EXPECT_EQ(p.messages().shown(), QStringList());
    EXPECT_EQ(stored(15, "poluch"), "Мария");

    p.sql("base_kasi.db", "UPDATE facturi SET firma = 'Гама'");
    // Answering "Да" stores the window's firm, Бета, over the other change, Гама, and prints a
    // second page.
    p.messages().answer(true);
    click(w, "print");
    EXPECT_EQ(p.messages().shown(), QStringList{changed});
    EXPECT_EQ(stored(15, "firma"), "Бета");
    EXPECT_EQ(p.printer().pages().size(), 2);

    p.messages().clear();
    // With the row gone, the print names the data's place through whereName, inserts nothing and
    // prints nothing more.
    p.sql("base_kasi.db", "DELETE FROM facturi");
    click(w, "print");
    EXPECT_EQ(p.messages().shown(),
              QStringList{"Издадената фактура не е намерена " + description(engine()).whereName("base_kasi.db") + "; тя не е записана отново."});
    EXPECT_EQ(p.sql("base_kasi.db", "SELECT count(*) FROM facturi")[0][0], 0);
    EXPECT_EQ(p.printer().pages().size(), 2);
}

// The register reads the total as the issue window does: rounded once, from
// the typed digits.
TEST_P(FactLookTest, EnterInTheTotalRoundsOnceFromTheTypedDigits)
{
    add(1, "alll, slov1", "'1,00 ', 'един лев и нула стотинки.'");
    open();
    // Comma and dot are both accepted. 1,0049999999999999 and the longer dotted form stay one lev
    // with no stotinki, while 1,005 rounds to one stotinka, so rounding happens once, from the
    // typed digits.
    const std::pair<const char*, const char*> cases[] = {
        {"1,0049999999999999", "един лев и нула стотинки."},
        {"1.0049999999999999999", "един лев и нула стотинки."},
        {"1,005", "един лев и една стотинка."},
    };
    for (const auto& [typed, words] : cases) {
        SCOPED_TRACE(typed);
        setText(w, "alll", QString::fromUtf8(typed));
        emit control<QLineEdit>(w, "alll")->returnPressed();
        EXPECT_EQ(text(w, "slov1"), QString::fromUtf8(words));
    }
    // After Enter the box shows the rounded total of the last case, with its trailing blank.
    EXPECT_EQ(text(w, "alll"), "1,01 ");
    setText(w, "alll", "1,0049999999999999");
    click(w, "print");
    // The print rounds the typed 1,0049999999999999 down again and stores the total and its words.
    EXPECT_EQ(stored(1, "alll"), "1,00 ");
    EXPECT_EQ(stored(1, "slov1"), "един лев и нула стотинки.");
    ASSERT_EQ(p.printer().pages().size(), 1);
    EXPECT_EQ(p.printer().pages()[0].field("alll1"), "1,00 ");
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

TEST_P(FactLookTest, PrintOverAnOpenPreviewCarriesOnlyTheShownInvoice)
{
    // Invoice 1 fills four item lines and invoice 2 only one, so any leftover from the preview of
    // 1 would show on the printed page of 2.
    add(1, "ime1, ime2, ime3, ime4, alll", "'А1', 'А2', 'А3', 'А4', '1,00 '");
    add(2, "ime1, alll", "'Б1', '2,00 '");
    open();
    click(w, "First");
    click(w, "Preview");
    ASSERT_TRUE(p.state().templates().isShown(kFactura));
    EXPECT_EQ(p.state().templates().find(kFactura)->field("fnmb1"), "00000001");
    click(w, "Last");
    click(w, "print");
    ASSERT_EQ(p.printer().pages().size(), 1);
    const auto& page = p.printer().pages()[0];
    EXPECT_EQ(page.field("ime11"), "Б1");
    for (const char* row : {"ime21", "ime31", "ime41", "ime42"})
        EXPECT_EQ(page.field(row), "") << row;
    EXPECT_FALSE(p.state().templates().isOpen(kFactura));
}

TEST_P(FactLookTest, ARefusedSaveIsToldAndNothingIsPrinted)
{
    add(1, "firma, alll", "'Алфа', '1,00 '");
    // The harness refuse makes UPDATE on facturi fail.
    refuse(p, "base_kasi.db", "facturi", "UPDATE");
    open();
    setText(w, "firma", "Бета");
    click(w, "print");
    // A single message, naming the data file, and the row keeps its firm.
    ASSERT_EQ(p.messages().shown().size(), 1);
    EXPECT_TRUE(p.messages().shown()[0].contains(p.dataName("base_kasi.db")));
    EXPECT_TRUE(p.printer().pages().isEmpty());
    EXPECT_EQ(stored(1, "firma"), "Алфа");
}

// Another program takes the file between the move and the read of the
// invoice reached: the register stays on the invoice it shows, and once the
// file is free the print stores and prints that invoice, its total and
// words as typed.
TEST_P(FactLookTestFiles, AStepThatCannotReadTheInvoiceReachedLeavesThePrintOnTheInvoiceShown)
{
    // The other program's lock is registered before the register opens base_kasi.db.
    LockAfterCommit other; // before the register opens its file
    ASSERT_TRUE(other.registered());
    for (int n : {1, 2, 3})
        add(n, "firma, alll", QStringLiteral("'Фирма %1', '%1,00 '").arg(n));
    open();
    click(w, "First");
    setText(w, "alll", "5");
    // The file is taken after the move's read, during the step to the next row. The register must
    // stay on row 1 and keep the typed total.
    ASSERT_TRUE(other.takeDuring(LockAfterCommit::After::Read, QDir(p.folder()).filePath("base_kasi.db"),
                                 [&] { click(w, "Next"); }));
    EXPECT_EQ(p.messages().shown(),
              QStringList{"Файлът base_kasi.db е зает от друга програма и не може да бъде прочетен."});
    EXPECT_EQ(shown(), "00000001");
    EXPECT_EQ(text(w, "alll"), "5");

    p.messages().clear();
    // With the file free again, the print stores the typed 5 and its words into row 1 and leaves
    // row 2 untouched. Only after that does Next reach row 2.
    click(w, "print");
    EXPECT_TRUE(p.messages().shown().isEmpty()) << p.messages().shown().join(" | ").toStdString();
    EXPECT_EQ(stored(1, "alll"), "5,00 ");
    EXPECT_EQ(stored(1, "slov1"), "пет лева и нула стотинки.");
    EXPECT_EQ(stored(2, "alll"), "2,00 ");
    ASSERT_EQ(p.printer().pages().size(), 1);
    EXPECT_EQ(p.printer().pages()[0].field("fnmb1"), "1");
    click(w, "Next");
    EXPECT_EQ(shown(), "00000002");
}

class FailingPrinter : public Printer
{
public:
    // Always fails and reports a fixed printer error, which the register must show as it is.
    bool printPage(const QString&, const PageModel&, QString* error) override
    {
        *error = "Грешка при печат на принтера \"Офис\".";
        return false;
    }
};

TEST_P(FactLookTest, PrintRefusesATotalThatDoesNotReadAndKeepsCorrectionsWhenPrintingFails)
{
    add(1, "firma, alll, slov1", "'Алфа', '1,00 ', 'един лев и нула стотинки.'");
    open();
    const std::pair<const char*, const char*> refused[] = {
        {"", "Грешнa цифра."}, {"0,001", "Грешнa цифра."}, {"99999999999999", "Голяма сума."}};
    for (const auto& [total, message] : refused) {
        SCOPED_TRACE(total);
        p.messages().clear();
        setText(w, "firma", "не се записва");
        setText(w, "alll", QString::fromUtf8(total));
        click(w, "print");
        EXPECT_EQ(p.messages().shown(), QStringList{QString::fromUtf8(message)});
        EXPECT_EQ(stored(1, "firma"), "Алфа");
        EXPECT_EQ(stored(1, "alll"), "1,00 ");
        EXPECT_TRUE(p.printer().pages().isEmpty());
    }

    // The printer fails after the save: the corrections stay stored.
    FailingPrinter failing;
    // The harness printer is put back right after the click, while failing is still in scope.
    p.state().templates().setPrinter(failing);
    p.messages().clear();
    setText(w, "firma", "Бета");
    setText(w, "alll", "2");
    click(w, "print");
    p.state().templates().setPrinter(p.printer());
    EXPECT_EQ(p.messages().shown(), QStringList{"Грешка при печат на принтера \"Офис\"."});
    // The save comes before the print, so the corrections and the new words stay stored even
    // though printing failed.
    EXPECT_EQ(stored(1, "firma"), "Бета");
    EXPECT_EQ(stored(1, "slov1"), "два лева и нула стотинки.");
    EXPECT_FALSE(p.state().templates().isOpen(kFactura));
}

TEST_P(FactLookTest, TooltipsAndTabOrder)
{
    open();
    const std::pair<const char*, const char*> tips[] = {
        {"FindPrevious", "Търсене в посока към началото на Фактурите"},
        {"FindNext", "Търсене в посока към края на Фактурите"},
        {"First", "Първа Фактура"},
        {"Prev", "Предишна Фактура"},
        {"Preview", "Преглед на текущата Фактура"},
        {"print", "Отпечатване и запис на текущата Фактура"},
        {"Next", "Следваща Фактура"},
        {"Last", "последна Фактура"},
        {"exits", "Изход"},
    };
    for (const auto& [name, tip] : tips)
        EXPECT_EQ(control<QAbstractButton>(w, name)->toolTip(), QString::fromUtf8(tip)) << name;

    QStringList order;
    QWidget* at = control<QWidget>(w, "firma");
    // Follows the focus chain from firma, keeping only widgets that take Tab focus. It stops at 46
    // names, the length of the expected list, or after 500 steps in case the chain loops.
    for (int i = 0; i < 500 && at && order.size() < 46; ++i, at = at->nextInFocusChain())
        if (at->focusPolicy() & Qt::TabFocus)
            order.append(at->objectName());
    const QStringList expected = QString("firma dannbr bulst adress mol poluch oso1 oso2 "
                                         "poz1 ime1 br1 kol1 edpr1 st1 poz2 ime2 br2 kol2 edpr2 st2 "
                                         "poz3 ime3 br3 kol3 edpr3 st3 poz4 ime4 br4 kol4 edpr4 st4 "
                                         "alll slov1 slov2 typpl print exits Next Prev Last First Preview "
                                         "Find FindPrevious FindNext")
                                     .split(' ');
    // Joined strings, so a failure shows the two whole orders side by side.
    EXPECT_EQ(order.mid(0, expected.size()).join(' ').toStdString(), expected.join(' ').toStdString());

    // The issue window's tooltips.
    QWidget* make = p.open("fact_make");
    ASSERT_NE(make, nullptr);
    EXPECT_EQ(control<QAbstractButton>(make, "Preview")->toolTip(), "Преглед на Фактурата");
    EXPECT_EQ(control<QAbstractButton>(make, "print")->toolTip(), "Отпечатване и запис на Фактурата");
    EXPECT_EQ(control<QAbstractButton>(make, "exits")->toolTip(), "Изход");
}

} // namespace

namespace
{

// From the tax-directorate panel: issue an invoice for the contract shown,
// find it in the register, correct it and print it again.
class PlainInvoices : public EngineTest
{
};
FZ_ON_BOTH_ENGINES(PlainInvoices);

TEST_P(PlainInvoices, IssuedFromThePanelFoundCorrectedAndReprinted)
{
    TestProgram p;
    p.sql("base_kasi.db", "INSERT INTO Kasi_all (Number, Ime_Firma, Dan_Number, bulst, Adres_Firma, mol)"
                          " VALUES (5, 'Звезда ЕООД', '2020202020', '130', 'Варна, ул. Шипка 3', 'Анна')");
    // An existing invoice 1 for another firm, so the invoice issued from the panel becomes number
    // 2.
    p.sql("base_kasi.db", "INSERT INTO facturi (fnmb, firma) VALUES (1, 'Друга')");
    ASSERT_NE(p.open("Servise"), nullptr);
    QWidget* panel = p.open("maint");
    ASSERT_NE(panel, nullptr);

    // The panel's FactMake button opens the issue window with the shown contract's firm already
    // filled in.
    click(panel, "FactMake");
    QWidget* make = p.state().windows().find("fact_make");
    ASSERT_NE(make, nullptr);
    EXPECT_EQ(text(make, "firma"), "Звезда ЕООД");
    setText(make, "ime1", "Ремонт");
    setText(make, "alll", "30");
    click(make, "print");
    ASSERT_EQ(p.printer().pages().size(), 1);
    EXPECT_EQ(p.printer().pages()[0].field("firma1"), "Звезда ЕООД");

    click(panel, "Factura");
    QWidget* look = p.state().windows().find("fact_look");
    ASSERT_NE(look, nullptr);
    click(look, "First");
    // The search from the first row, in lower case, passes invoice 1 and finds the new invoice.
    setText(look, "Find", "звезда");
    click(look, "FindNext");
    EXPECT_EQ(text(look, "fnmb"), "00000002");
    EXPECT_EQ(text(look, "slov1"), "тридесет евро и нула цента.");
    setText(look, "ime1", "Ремонт и профилактика");
    click(look, "print");
    ASSERT_EQ(p.printer().pages().size(), 2);
    EXPECT_EQ(p.printer().pages()[1].field("ime12"), "Ремонт и профилактика");
    // The correction is stored on invoice 2, which keeps the contract number 5 it was issued with.
    EXPECT_EQ(p.sql("base_kasi.db", "SELECT ime1, dnumb FROM facturi WHERE fnmb = 2")[0],
              (QVector<QVariant>{"Ремонт и профилактика", "5"}));
    EXPECT_TRUE(p.messages().shown().isEmpty()) << p.messages().shown().join('|').toStdString();
}

} // namespace
