// The register of issued VAT invoices: showing a stored invoice, the moves,
// the searches, and the correction stored and printed again.
#include "vat_fixture.h"

#include "support/faults.h"

#include <QDir>
#include <QFile>

namespace
{

// The same fixture with no invoice stored, for the register's empty-table case.
class EmptyRegister : public VatInvoiceTest
{
};
FZ_ON_BOTH_ENGINES(EmptyRegister);

// Stores four invoices, which the register shows as 1000000001 to 1000000004 in the order added.
// The first has a line value of 99,99 that disagrees with 3 × 12,50. The second has a padded firm,
// a blank bulstat, a bad date, the quantity "x" and its only text in a second line. The third
// carries "*", "[" and an apostrophe for the searches. The fourth has an empty date.
struct Register : VatInvoiceTest {
    void SetUp() override
    {
        VatInvoiceTest::SetUp();
        if (HasFatalFailure())
            return;
        const QString columns = "firma, dannbr, adress, bulst, mol, data, poz1, ime1, br1, kol1, edpr1, st1, neto,"
                                " dds, alll, slov1, broi1, nar1, oso2, poluch2, poluch, oso1, mol2, ime2, dnumb";
        // The stored line value disagrees with its quantity and price.
        addInvoice(columns, "'Алфа ООД', '111', 'София', '831', 'Иван', '19.09.2004', '1', 'Услуга', 'бр.', '3',"
                            " '12,50', '99,99', '99,99', '20,00', '119,99', 'думи', 1, 1, 'Мария', 'Друг',"
                            " 'Петър', 'Стоян', 'Мария', NULL, '17'");
        addInvoice(columns, "'  Бета АД  ', '222', 'Русе', '   ', NULL, 'не е дата', NULL, NULL, NULL, 'x', '5',"
                            " NULL, NULL, NULL, NULL, NULL, 0, 0, NULL, NULL, NULL, NULL, NULL, 'Алфа стока', '18'");
        // The doubled quote is SQL escaping, so the stored MOL is O'Нийл.
        addInvoice("firma, mol, adress, data, broi1, nar1",
                   "'гама*[1]', 'O''Нийл', 'Пловдив', '01.02.2005', 1, 0");
        addInvoice("firma, data, broi1, nar1", "'АЛФА-2 ЕООД', '', 0, 1");
        // Cleared so that each test sees only the messages of its own actions.
        p.messages().clear();
    }

    QWidget* w = nullptr;
    void open()
    {
        w = openRegister();
        ASSERT_NE(w, nullptr);
    }
    // Puts the text into the search box, then presses FindNext or FindPrevious.
    void find(const QString& t, const char* button)
    {
        type(w, "Find", t);
        click(w, button);
    }
};

FZ_ON_BOTH_ENGINES(Register);

// What only a file has: its absence, its locks.
class RegisterFiles : public Register
{
};
// The same four invoices, limited to the file engine for the cases about a missing or locked file.
FZ_ON_FILES(RegisterFiles);

// With no stored rows the register does not open, and it shows no message.
TEST_P(EmptyRegister, RegisterWithoutInvoicesClosesAtOnceWithoutAMessage)
{
    EXPECT_EQ(openRegister(), nullptr);
    EXPECT_FALSE(p.state().windows().isOpen("factdds_look"));
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

// Opens on the fourth invoice. Its broi1 of 0 and nar1 of 1 show as an unchecked cash box and a
// checked order box.
TEST_P(Register, OpensOnTheLastInvoice)
{
    open();
    EXPECT_EQ(w->windowTitle(), "Преглед на издадените Фактури");
    EXPECT_EQ(text(w, "fnmb"), "1000000004");
    EXPECT_EQ(text(w, "firma1"), "АЛФА-2 ЕООД");
    // A blank date shows a blank without a message.
    EXPECT_EQ(text(w, "data"), " ");
    EXPECT_FALSE(checked(w, "bi1(0)"));
    EXPECT_TRUE(checked(w, "narr1(0)"));
    EXPECT_EQ(text(w, "Find"), "");
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

// The first invoice shows its stored values unchanged. st1 stays 99,99 although 3 × 12,50 = 37,50,
// so showing recomputes nothing. Lines without data show a single blank.
TEST_P(Register, ShowsTheStoredInvoiceAsStored)
{
    open();
    click(w, "First");
    const std::pair<const char*, const char*> shown[] = {
        {"fnmb", "1000000001"}, {"data", "19.09.2004 г."}, {"firma1", "Алфа ООД"}, {"dannbr1", "111"},
        {"adress1", "София"},   {"bulst1", "831"},         {"mol1", "Иван"},       {"poz1(0)", "1"},
        {"ime1(0)", "Услуга"},  {"br1(0)", "бр."},         {"kol1(0)", "3"},       {"edpr1(0)", "12,50"},
        {"st1(0)", "99,99"},    {"Label22", "99,99"},      {"Label23", "20,00"},   {"Label24", "119,99"},
        {"slov1", "думи"},      {"oso2", "Мария"},         {"poluch1", "Петър"},   {"oso1", "Стоян"},
        {"mol2", "Мария"},      {"ime1(1)", " "},          {"st1(8)", " "},
    };
    for (const auto& [name, value] : shown)
        EXPECT_EQ(text(w, name), value) << name;
    EXPECT_TRUE(checked(w, "bi1(0)"));
    EXPECT_TRUE(checked(w, "narr1(0)"));
    EXPECT_TRUE(p.messages().shown().isEmpty());

    // Blank and missing values show a single blank, spaces stay, a bad date is told.
    click(w, "Next");
    // Moving to the second invoice reports its bad date exactly once, and the date box shows a
    // blank.
    EXPECT_EQ(p.messages().shown(), QStringList({"Грешна дата."}));
    EXPECT_EQ(text(w, "data"), " ");
    EXPECT_EQ(text(w, "firma1"), "  Бета АД  ");
    for (const char* blank : {"bulst1", "mol1", "ime1(0)", "st1(0)", "Label24", "slov1", "oso2"})
        EXPECT_EQ(text(w, blank), " ") << blank;
    EXPECT_EQ(text(w, "ime1(1)"), "Алфа стока");
    EXPECT_FALSE(checked(w, "bi1(0)"));
    EXPECT_FALSE(checked(w, "narr1(0)"));
}

// Next on the last invoice and Prev on the first do not move. Both still reload the invoice from
// storage, which drops the typed "поправка".
TEST_P(Register, MovesStopAtTheEndsAndShowTheStoredInvoiceAgain)
{
    open();
    type(w, "firma1", "поправка");
    click(w, "Next");
    EXPECT_EQ(text(w, "fnmb"), "1000000004");
    EXPECT_EQ(text(w, "firma1"), "АЛФА-2 ЕООД");

    click(w, "Prev");
    EXPECT_EQ(text(w, "fnmb"), "1000000003");
    click(w, "First");
    type(w, "firma1", "поправка");
    click(w, "Prev");
    EXPECT_EQ(text(w, "fnmb"), "1000000001");
    EXPECT_EQ(text(w, "firma1"), "Алфа ООД");
    click(w, "Next");
    EXPECT_EQ(text(w, "fnmb"), "1000000002");
    click(w, "Last");
    EXPECT_EQ(text(w, "fnmb"), "1000000004");
}

// Starting from invoice 4, FindPrevious skips 4 itself, 3, and 2, whose "Алфа стока" is only in a
// line. It reaches 1 ignoring case. A further FindPrevious on 1 finds nothing but reloads the
// stored firm. FindNext from 1 passes 2 and 3 and stops on 4.
TEST_P(Register, SearchesTheRecipientFromTheRowNextToTheCurrentOne)
{
    open();
    // Invoice 4 matches itself but is not considered; 2 holds the text only in a line.
    find("алфа", "FindPrevious");
    EXPECT_EQ(text(w, "fnmb"), "1000000001");
    type(w, "firma1", "поправка");
    click(w, "FindPrevious");
    EXPECT_EQ(text(w, "fnmb"), "1000000001");
    EXPECT_EQ(text(w, "firma1"), "Алфа ООД");
    click(w, "FindNext");
    EXPECT_EQ(text(w, "fnmb"), "1000000004");
    click(w, "FindNext");
    EXPECT_EQ(text(w, "fnmb"), "1000000004");
    EXPECT_EQ(text(w, "Find"), "алфа");
}

// Each search starts on the first invoice, so FindNext looks only at 2 to 4. "?" matches nothing
// there, and "Услуга" is only in invoice 1, so both leave the register on 1. "  ПЛОВДИВ " matches
// invoice 3's address once trimmed, ignoring case.
TEST_P(Register, SearchTextIsTakenLiterallyWithoutItsBlanks)
{
    open();
    const std::pair<const char*, const char*> cases[] = {
        {"*[1]", "1000000003"}, {"o'н", "1000000003"}, {"  ПЛОВДИВ ", "1000000003"},
        {"*", "1000000003"},    {"?", "1000000001"},   {"Услуга", "1000000001"},
    };
    for (const auto& [t, expected] : cases) {
        click(w, "First");
        find(QString::fromUtf8(t), "FindNext");
        EXPECT_EQ(text(w, "fnmb"), expected) << t;
    }
}

// A search that is blank after trimming neither moves nor reloads, so the typed correction stays
// in the box.
TEST_P(Register, BlankSearchDoesNothing)
{
    open();
    type(w, "firma1", "поправка");
    find("   ", "FindPrevious");
    find("", "FindNext");
    EXPECT_EQ(text(w, "fnmb"), "1000000004");
    EXPECT_EQ(text(w, "firma1"), "поправка");
}

// Printing invoice 1 stores the window over its row. The firm keeps its blanks, a box of blanks is
// stored as one blank, and oso2 is also written to poluch2. The unchecked order box stores nar1 as
// 0. The line is recomputed: 3 × 12,50 = 37,50 net, 7,50 VAT, 45,00 in total, spelled in leva.
// Only the shown row changes.
TEST_P(Register, PrintStoresTheWindowIntoTheInvoiceAndPrintsIt)
{
    open();
    click(w, "First");
    type(w, "firma1", "  Нова ");
    type(w, "mol1", "   ");
    type(w, "oso2", "Стефан");
    setChecked(w, "narr1(0)", false);
    click(w, "print");

    const auto stored = rows("fnmb, data, dnumb, firma, mol, oso2, poluch2, mol2, broi1, nar1, ime2, st1, neto,"
                             " dds, alll, slov1, edpr1");
    ASSERT_EQ(stored.size(), 4);
    const QVector<QVariant> expected = {
        1,    "19.09.2004", "17",   "  Нова ", " ",     "Стефан", "Стефан", "Мария", 1, 0, " ", "37,50", "37,50",
        "7,50", "45,00",    "четиридесет и пет лева и нула стотинки.", "12,50"};
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(stored[0][i], expected[i]) << "column " << i;
    EXPECT_EQ(rows("firma")[1][0], "  Бета АД  ");

    // One page carries both copies, and each copy holds the same values.
    ASSERT_EQ(p.printer().pages().size(), 1);
    for (int copy : {0, 1}) {
        EXPECT_EQ(printed("fnmb1", copy), "1000000001");
        EXPECT_EQ(printed("data1", copy), "19.09.2004 г.");
        EXPECT_EQ(printed("firma1", copy), "  Нова ");
        EXPECT_EQ(printed("mol1", copy), " ");
        EXPECT_EQ(printed("alll1", copy), "45,00");
    }
    // The window stays on the invoice as typed.
    EXPECT_EQ(text(w, "mol1"), "   ");
    EXPECT_EQ(text(w, "fnmb"), "1000000001");

    // Again without changes: the same row, another page.
    const auto before = p.sql("maint.db", "SELECT * FROM facturi");
    click(w, "print");
    EXPECT_EQ(p.sql("maint.db", "SELECT * FROM facturi"), before);
    EXPECT_EQ(p.printer().pages().size(), 2);
}

// A correction over an invoice another workstation changed after the
// register showed it asks first: "Не" stores and prints nothing and shows
// the invoice as stored; "Да" stores the window and prints. An invoice
// removed meanwhile is told, and nothing is stored or printed.
TEST_P(Register, ACorrectionOverAnotherWorkstationsChangeAsksFirst)
{
    // In the "Не" round the window is reloaded, showing mol "Друг" and oso2 back to "Мария". In
    // the "Да" round the window still shows "Друг", so the stored mol goes back from "Трети" to
    // "Друг". After the deletion the message names the place through whereName.
    const QString changed =
        "Записът е променен от друго работно място, след като е показан тук. Да се запише ли върху промените му?";
    open();
    click(w, "First");
    p.sql("maint.db", "UPDATE facturi SET mol = 'Друг' WHERE fnmb = 1");
    type(w, "oso2", "Стефан");
    p.messages().answer(false);
    click(w, "print");
    EXPECT_EQ(p.messages().shown(), QStringList{changed});
    EXPECT_EQ(rows("mol, oso2")[0], (QVector<QVariant>{"Друг", "Мария"}));
    EXPECT_EQ(text(w, "mol1"), "Друг");
    EXPECT_EQ(text(w, "oso2"), "Мария");
    EXPECT_TRUE(p.printer().pages().isEmpty());

    p.messages().clear();
    p.sql("maint.db", "UPDATE facturi SET mol = 'Трети' WHERE fnmb = 1");
    type(w, "oso2", "Стефан");
    p.messages().answer(true);
    click(w, "print");
    EXPECT_EQ(p.messages().shown(), QStringList{changed});
    EXPECT_EQ(rows("mol, oso2")[0], (QVector<QVariant>{"Друг", "Стефан"}));
    EXPECT_EQ(p.printer().pages().size(), 1);

    p.messages().clear();
    p.sql("maint.db", "DELETE FROM facturi WHERE fnmb = 1");
    click(w, "print");
    EXPECT_EQ(p.messages().shown(),
              QStringList{"Издадената фактура не е намерена " + description(engine()).whereName("maint.db") + "; тя не е записана отново."});
    EXPECT_EQ(rows("fnmb").size(), 3);
    EXPECT_EQ(p.printer().pages().size(), 1);
}

// On invoice 2 the quantity "x" makes the line bad, and one print reports the bad figure twice.
// Then 1 × 1000000000000 gives a total too large to spell. In both cases the stored firm and price
// stay as they were.
TEST_P(Register, PrintWithABadAmountStoresAndPrintsNothing)
{
    open();
    click(w, "First");
    click(w, "Next");
    p.messages().clear();
    type(w, "firma1", "поправка");
    click(w, "print");
    EXPECT_EQ(p.messages().shown(), QStringList({kBadFigure, kBadFigure}));
    EXPECT_EQ(rows("firma")[1][0], "  Бета АД  ");
    EXPECT_TRUE(p.printer().pages().isEmpty());

    // A total too large for words is refused alike.
    type(w, "kol1(0)", "1");
    type(w, "edpr1(0)", "1000000000000");
    p.messages().clear();
    click(w, "print");
    EXPECT_EQ(p.messages().shown(), QStringList({"Голяма сума."}));
    EXPECT_EQ(rows("firma, edpr1")[1], (QVector<QVariant>{"  Бета АД  ", "5"}));
    EXPECT_TRUE(p.printer().pages().isEmpty());
}

// A rule in the database refuses every UPDATE on facturi, so the store fails. The single message
// names the data file, row 4 keeps its firm, and no page is printed.
TEST_P(Register, ARefusedCorrectionIsToldAndPrintsNothing)
{
    open();
    refuse(p, "maint.db", "facturi", "UPDATE");
    type(w, "firma1", "поправка");
    click(w, "print");
    ASSERT_EQ(p.messages().shown().size(), 1);
    EXPECT_TRUE(p.messages().shown()[0].contains(p.dataName("maint.db"))) << p.messages().shown()[0].toStdString();
    EXPECT_EQ(rows("firma")[3][0], "АЛФА-2 ЕООД");
    EXPECT_TRUE(p.printer().pages().isEmpty());
}

// Another program takes the file between the move and the read of the
// invoice reached: the register stays on the invoice it shows, and once the
// file is free the print stores and prints that invoice.
TEST_P(RegisterFiles, AStepThatCannotReadTheInvoiceReachedLeavesThePrintOnTheInvoiceShown)
{
    // The Next click runs while the other holder takes maint.db. The register reports the busy
    // file once and keeps invoice 1 with its shown values. Once the file is free, the print stores
    // into row 1, not row 2, and a later Next still reaches 2.
    LockAfterCommit other; // before the register opens its file
    ASSERT_TRUE(other.registered());
    open();
    click(w, "First");
    p.messages().clear();
    ASSERT_TRUE(other.takeDuring(LockAfterCommit::After::Read, QDir(p.folder()).filePath("maint.db"),
                                 [&] { click(w, "Next"); }));
    EXPECT_EQ(p.messages().shown(),
              QStringList{"Файлът maint.db е зает от друга програма и не може да бъде прочетен."});
    EXPECT_EQ(text(w, "fnmb"), "1000000001");
    EXPECT_EQ(text(w, "firma1"), "Алфа ООД");

    p.messages().clear();
    type(w, "firma1", "поправка");
    click(w, "print");
    EXPECT_TRUE(p.messages().shown().isEmpty()) << p.messages().shown().join(" | ").toStdString();
    EXPECT_EQ(rows("firma")[0][0], "поправка");
    EXPECT_EQ(rows("firma")[1][0], "  Бета АД  ");
    EXPECT_EQ(printed("fnmb1"), "1000000001");
    click(w, "Next");
    EXPECT_EQ(text(w, "fnmb"), "1000000002");
}

// Without maint.db the register does not open, and it shows one message naming that file.
TEST_P(RegisterFiles, AMissingInvoiceFileIsToldAndTheRegisterStaysClosed)
{
    ASSERT_TRUE(QFile::remove(p.folder() + "/maint.db"));
    EXPECT_EQ(openRegister(), nullptr);
    ASSERT_EQ(p.messages().shown().size(), 1);
    EXPECT_TRUE(p.messages().shown()[0].contains("maint.db"));
}

// Preview fills the template from the window's values without storing or printing. The print that
// follows closes the template and stores the correction into row 4.
TEST_P(Register, PreviewStoresNothingAndTheNextPrintClosesIt)
{
    open();
    type(w, "firma1", "поправка");
    click(w, "Preview");
    ASSERT_TRUE(templates().isShown(kFacturaDds));
    EXPECT_EQ(templates().find(kFacturaDds)->field(facturaField("firma1", 0)), "поправка");
    EXPECT_EQ(rows("firma")[3][0], "АЛФА-2 ЕООД");
    EXPECT_TRUE(p.printer().pages().isEmpty());

    click(w, "print");
    EXPECT_FALSE(templates().isOpen(kFacturaDds));
    EXPECT_EQ(rows("firma")[3][0], "поправка");
}

} // namespace
