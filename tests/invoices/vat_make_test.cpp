// The VAT-invoice issue window: its opening for the contract shown, the store
// and print of the invoice, later prints of the same opening, and what it
// does when the file, the database or the printer refuses.
#include "vat_fixture.h"

#include <QFile>

namespace
{

const char* const kAllFields =
    "data, firma, dannbr, adress, bulst, mol, poz1, ime1, br1, kol1, edpr1, st1, neto, dds, alll, broi1, nar1,"
    " slov1, mol2, poluch2, poluch, oso1, oso2, dnumb";

class IssueWindow : public VatInvoiceTest
{
protected:
    // The window with one line typed and printed once, its invoice stored.
    QWidget* printedOnce()
    {
        QWidget* w = openIssue();
        type(w, "ime1(0)", "Абонаментно обслужване");
        type(w, "edpr1(0)", "60");
        click(w, "print");
        // Each test using this helper relies on it leaving exactly one stored invoice. The window
        // is left open, so the next print of the same window is a later print and not a first one.
        EXPECT_EQ(rows("fnmb").size(), 1);
        return w;
    }
};
// Every TEST_P of IssueWindow runs once for each engine parameter. The messages that name where
// the data lives differ by engine, so they are built through description(engine()).
FZ_ON_BOTH_ENGINES(IssueWindow);

// What only a file has: its absence.
class IssueWindowFiles : public IssueWindow
{
};
// The tests here delete maint.db from p.folder(). That only has meaning when the invoices live in
// that file.
FZ_ON_FILES(IssueWindowFiles);

TEST_P(IssueWindow, OpensWithTheNextNumberTodayAndTheClientOfTheContractShown)
{
    addInvoice("fnmb", "41");
    QWidget* w = openIssue();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Попълване и издаване на Фактура");
    // The last stored number is 41, so the window opens with 42. InvoiceNumberText makes that the
    // ten characters "1000000042".
    EXPECT_EQ(text(w, "fnmb"), "1000000042");
    EXPECT_EQ(text(w, "data"), "12.12.2026 г.");

    // Each pair names a box of the issue window and the main-window box it must copy on opening.
    // The recipient box and the oso1 box both take the main window's mol.
    const std::pair<const char*, const char*> boxes[] = {
        {"firma1", "Ime_Firma"}, {"dannbr1", "Dan_Number"}, {"bulst1", "bulst"}, {"adress1", "Adres_Firma"},
        {"mol1", "mol"},         {"poluch1", "mol"},        {"oso1", "mol"},
    };
    for (const auto& [box, shown] : boxes)
        EXPECT_EQ(text(w, box), text(main, shown)) << box;
    EXPECT_EQ(text(w, "firma1"), " Алфа ООД ");
    EXPECT_EQ(text(w, "oso2"), "Мария Илиева");
    EXPECT_EQ(text(w, "mol2"), "Мария Илиева");

    EXPECT_EQ(text(w, "poz1(0)"), "1");
    EXPECT_EQ(text(w, "br1(0)"), "бр.");
    EXPECT_EQ(text(w, "kol1(0)"), "1");
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(text(w, QStringLiteral("ime1(%1)").arg(i)), "");
        EXPECT_EQ(text(w, QStringLiteral("edpr1(%1)").arg(i)), "");
        EXPECT_EQ(text(w, QStringLiteral("st1(%1)").arg(i)), " ");
        if (i > 0) {
            for (const char* column : {"poz1", "br1", "kol1"})
                EXPECT_EQ(text(w, QStringLiteral("%1(%2)").arg(column).arg(i)), " ") << column << i;
        }
    }
    for (const char* empty : {"Label22", "Label23", "Label24", "slov1"})
        EXPECT_EQ(text(w, empty), "") << empty;
    EXPECT_TRUE(checked(w, "bi1(0)"));
    EXPECT_FALSE(checked(w, "narr1(0)"));
    // The cursor starts in the description of the first line.
    EXPECT_EQ(w->focusWidget(), controlWidget(w, "ime1(0)"));
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

TEST_P(IssueWindow, NextNumberFollowsTheLastStoredInvoice)
{
    // An empty table gives number 1. 999999999 + 1 is already ten digits, so it shows without the
    // leading 1 that shorter numbers get.
    const std::pair<int, const char*> cases[] = {
        {0, "1000000001"}, {999999999, "1000000000"}, {1234567889, "1234567890"}};
    for (const auto& [last, shown] : cases) {
        p.sql("maint.db", "DELETE FROM facturi");
        // A last of 0 stands for an empty table, so no row is added.
        if (last > 0)
            addInvoice("fnmb", QString::number(last));
        QWidget* w = openIssue();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(text(w, "fnmb"), shown) << last;
        // Each case closes its window and lets the close finish before the next case opens
        // another.
        click(w, "Exits");
        settle();
    }
}

TEST_P(IssueWindow, FirstPrintStoresTheNonBlankBoxesAndCopiesTheRecipientBack)
{
    addInvoice("fnmb", "41");
    // A blank contract field stands as a single blank in the main window.
    type(main, "bulst", " ");
    // The address is typed with leading and trailing blanks. The stored row and the main window
    // must keep them untrimmed.
    QWidget* w = openIssue();
    type(w, "adress1", "  Пловдив, ул. Гладстон 3 ");
    click(w, "print");

    const auto stored = rows(QStringLiteral("fnmb, ") + kAllFields + ", ime2, poz2, kol2");
    // The row added with number 41 comes first, so the freshly issued invoice is stored[1].
    ASSERT_EQ(stored.size(), 2);
    // The values follow the order of fnmb, kAllFields, ime2, poz2 and kol2, 28 in all. Blank boxes
    // such as bulst and the empty amounts are stored as NULL. The ticked bi1 box is stored in
    // broi1 as 1 and the unticked narr1 box in nar1 as 0. dnumb comes from the contract shown.
    const QVector<QVariant> expected = {
        42, "12.12.2026", " Алфа ООД ", "1234567890", "  Пловдив, ул. Гладстон 3 ", QVariant(), "Иван Петров",
        "1", QVariant(), "бр.", "1", QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), 1, 0,
        QVariant(), "Мария Илиева", "Мария Илиева", "Иван Петров", "Иван Петров", "Мария Илиева", "17",
        QVariant(), QVariant(), QVariant()};
    ASSERT_EQ(stored[1].size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(stored[1][i], expected[i]) << "column " << i;

    ASSERT_EQ(p.printer().pages().size(), 1);
    // One page carries both copies. Copy 0 and copy 1 must show the same ten-character number.
    EXPECT_EQ(p.printer().pages()[0].document, kFacturaDds);
    EXPECT_EQ(printed("fnmb1", 0), "1000000042");
    EXPECT_EQ(printed("fnmb1", 1), "1000000042");
    // The page is closed once printed, so nothing of it stays open after the print.
    EXPECT_FALSE(templates().isOpen(kFacturaDds));

    // Only the main window's boxes change, and only from non-blank boxes.
    EXPECT_EQ(text(main, "Adres_Firma"), "  Пловдив, ул. Гладстон 3 ");
    EXPECT_EQ(text(main, "bulst"), " ");
    // The copy back reaches only the main window's box. The contract row in base_kasi.db keeps its
    // address.
    EXPECT_EQ(p.sql("base_kasi.db", "SELECT Adres_Firma FROM Kasi_all")[0][0], "София, ул. Витоша 12");
    EXPECT_TRUE(p.messages().shown().isEmpty());
    // Printing does not close the issue window.
    EXPECT_TRUE(p.state().windows().isOpen("factdds_make"));
}

TEST_P(IssueWindow, LaterPrintsRewriteTheSameRowSoItMatchesTheLastPage)
{
    QWidget* w = printedOnce();

    // Another invoice appended meanwhile must not be the row rewritten.
    addInvoice("firma", "'Чужда'");
    type(w, "firma1", "   ");
    type(w, "ime1(0)", "");
    type(main, "Ime_Firma", "Гама ООД");
    type(w, "kol1(0)", "2");
    click(w, "print");

    const auto stored = rows("fnmb, firma, ime1, kol1, st1, alll, slov1, data");
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0][0], 1);
    // On this rewrite the blanked firm box and the emptied description are stored as a single
    // blank.
    EXPECT_EQ(stored[0][1], " ");
    EXPECT_EQ(stored[0][2], " ");
    EXPECT_EQ(stored[0][3], "2");
    // Quantity 2 times 60 gives 120,00. With 20% VAT that is 144,00 in all, and the words are
    // recomputed to match.
    EXPECT_EQ(stored[0][4], "120,00");
    EXPECT_EQ(stored[0][5], "144,00");
    EXPECT_EQ(stored[0][6], "сто четиридесет и четири евро и нула цента.");
    EXPECT_EQ(stored[1][1], "Чужда");

    ASSERT_EQ(p.printer().pages().size(), 2);
    EXPECT_EQ(printed("firma1"), " ");
    EXPECT_EQ(printed("fnmb1"), "1000000001");
    // The blank firm box is not copied back, so the main window keeps the name typed into it.
    EXPECT_EQ(text(main, "Ime_Firma"), "Гама ООД");
}

// A later print over an invoice another workstation changed asks first:
// "Не" stores and prints nothing and shows the invoice as stored; "Да"
// stores the window and prints it.
TEST_P(IssueWindow, LaterPrintOverAnotherWorkstationsChangeAsksFirst)
{
    const QString changed =
        "Записът е променен от друго работно място, след като е показан тук. Да се запише ли върху промените му?";
    QWidget* w = printedOnce();
    // The UPDATE has no WHERE clause, so it changes the one row printedOnce stored, behind the
    // window's back.
    p.sql("maint.db", "UPDATE facturi SET mol = 'Друг', firma = 'Чужда', data = '01.12.2026'");
    type(w, "firma1", "Бета ООД");
    // Messages are cleared so that only the question this print asks is counted.
    p.messages().clear();
    p.messages().answer(false);
    click(w, "print");
    EXPECT_EQ(p.messages().shown(), QStringList{changed});
    EXPECT_EQ(rows("mol, firma, data")[0], (QVector<QVariant>{"Друг", "Чужда", "01.12.2026"}));
    EXPECT_EQ(p.printer().pages().size(), 1);
    // After "No" the window reloads the stored row. The date label gets its suffix back, and the
    // invoice number does not change.
    EXPECT_EQ(text(w, "firma1"), "Чужда");
    EXPECT_EQ(text(w, "mol1"), "Друг");
    EXPECT_EQ(text(w, "data"), "01.12.2026 г.");
    EXPECT_EQ(text(w, "fnmb"), "1000000001");

    p.messages().clear();
    // The row is changed again after it was reloaded. The question must come a second time.
    p.sql("maint.db", "UPDATE facturi SET mol = 'Трети'");
    type(w, "firma1", "Бета ООД");
    p.messages().answer(true);
    click(w, "print");
    EXPECT_EQ(p.messages().shown(), QStringList{changed});
    // "Yes" writes the window's values over the third workstation's change. The mol box reloaded
    // earlier wins, and the date becomes today's.
    EXPECT_EQ(rows("mol, firma, data")[0], (QVector<QVariant>{"Друг", "Бета ООД", "12.12.2026"}));
    ASSERT_EQ(p.printer().pages().size(), 2);
    EXPECT_EQ(printed("firma1"), "Бета ООД");
    EXPECT_EQ(printed("fnmb1"), "1000000001");
}

TEST_P(IssueWindow, LaterPrintOfAnInvoiceRemovedMeanwhileSaysWhereAndStoresNothing)
{
    QWidget* w = printedOnce();

    // The row the window printed is removed. The next print is still a later print, aimed at a row
    // that no longer exists.
    p.sql("maint.db", "DELETE FROM facturi");
    p.messages().clear();
    click(w, "print");
    // The message names the place where the invoice was looked for, in the form that the engine's
    // description gives.
    EXPECT_EQ(p.messages().shown(), QStringList{"Издадената фактура не е намерена " +
                                                description(engine()).whereName("maint.db") + "; тя не е записана отново."});
    EXPECT_TRUE(rows("fnmb").isEmpty());
    // Only the page from printedOnce exists, so this print printed nothing.
    EXPECT_EQ(p.printer().pages().size(), 1);
}

TEST_P(IssueWindow, PrintComputesTheTotalsOfTheLinesAsTheyStand)
{
    QWidget* w = openIssue();
    // The quantity is 3 and the price is typed with a point. It is stored as 12,50, and 3 × 12,50
    // = 37,50 net, 7,50 VAT and 45,00 in all.
    type(w, "kol1(0)", "3");
    type(w, "edpr1(0)", "12.5");
    // No Enter: the print itself recomputes.
    click(w, "print");
    const auto stored = rows("edpr1, st1, neto, dds, alll, slov1");
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0], (QVector<QVariant>{"12,50", "37,50", "37,50", "7,50", "45,00",
                                            "четиридесет и пет евро и нула цента."}));
    // The line's value shows in row 0 of both copies, because facturaRowField takes the copy and
    // then the row.
    EXPECT_EQ(p.printer().pages()[0].field(facturaRowField("st11", 0, 0)), "37,50");
    EXPECT_EQ(p.printer().pages()[0].field(facturaRowField("st11", 1, 0)), "37,50");
    EXPECT_EQ(printed("alll1", 1), "45,00");
    // Label24 on the window shows the same total that was stored.
    EXPECT_EQ(text(w, "Label24"), "45,00");
}

TEST_P(IssueWindow, FailedReadingOrTooLargeTotalIssuesNothing)
{
    QWidget* w = openIssue();
    type(w, "edpr1(0)", "abc");
    click(w, "print");
    // A price that can't be read gives two identical messages.
    EXPECT_EQ(p.messages().shown(), QStringList({kBadFigure, kBadFigure}));

    type(w, "edpr1(0)", "1000000000000");
    p.messages().clear();
    click(w, "print");
    // A price of 10^12 reads, but its total is beyond what the words can hold. The only message is
    // the one about a large sum, and nothing is stored or printed.
    EXPECT_EQ(p.messages().shown(), QStringList({"Голяма сума."}));
    EXPECT_TRUE(rows("fnmb").isEmpty());
    EXPECT_TRUE(p.printer().pages().isEmpty());

    // Nothing was appended, so the corrected invoice is the first row.
    type(w, "edpr1(0)", "10");
    click(w, "print");
    // 10 plus 20% VAT gives 12,00. The number 1 shows that the refused prints consumed no row.
    EXPECT_EQ(rows("fnmb, alll"), (QVector<QVector<QVariant>>{{1, "12,00"}}));
    EXPECT_EQ(p.printer().pages().size(), 1);
}

TEST_P(IssueWindow, EachPrintTakesTodayForTheLabelTheRowAndThePage)
{
    QWidget* w = openIssue();
    // The clock moves on after the window opened. The print must not keep the opening day.
    p.clock().setToday(QDate(2026, 12, 13));
    click(w, "print");
    EXPECT_EQ(text(w, "data"), "13.12.2026 г.");
    // The stored date has no suffix. The label and the two date fields on each copy do have it.
    EXPECT_EQ(rows("data")[0][0], "13.12.2026");
    for (int copy : {0, 1}) {
        EXPECT_EQ(printed("data1", copy), "13.12.2026 г.");
        EXPECT_EQ(printed("data11", copy), "13.12.2026 г.");
    }
}

TEST_P(IssueWindow, PreviewShowsTheOpeningNumberUntilThePrintStoresAnother)
{
    addInvoice("fnmb", "41");
    QWidget* w = openIssue();
    // The database gives the next row another number than the last plus one.
    setLastKey(p, "maint.db", "facturi", 99);
    click(w, "Preview");
    ASSERT_TRUE(templates().isShown(kFacturaDds));
    EXPECT_EQ(templates().previewWindow(kFacturaDds)->windowTitle(), "Factura");
    // A preview stores nothing and shows the number the window opened with.
    EXPECT_EQ(templates().find(kFacturaDds)->field(facturaField("fnmb1", 1)), "1000000042");
    EXPECT_EQ(rows("fnmb").size(), 1);

    click(w, "print");
    EXPECT_EQ(rows("fnmb").last()[0], 100);
    EXPECT_EQ(printed("fnmb1", 0), "1000000100");
    // The window's number box keeps the opening number even though the invoice was stored as 100.
    EXPECT_EQ(text(w, "fnmb"), "1000000042");
    // The print closed the page left open for preview.
    EXPECT_FALSE(templates().isOpen(kFacturaDds));
    // Once stored, a preview shows the invoice's own number, not the opening's.
    click(w, "Preview");
    // Once stored, a preview shows the invoice's own number, 100, in its ten-character form.
    EXPECT_EQ(templates().find(kFacturaDds)->field(facturaField("fnmb1", 1)), "1000000100");
    EXPECT_EQ(text(w, "fnmb"), "1000000042");
}

TEST_P(IssueWindow, ClosingStoresNothing)
{
    QWidget* w = openIssue();
    type(w, "ime1(0)", "Услуга");
    click(w, "Exits");
    settle();
    // Closing stores nothing, even though a description was typed.
    EXPECT_FALSE(p.state().windows().isOpen("factdds_make"));
    EXPECT_TRUE(rows("fnmb").isEmpty());
}

TEST_P(IssueWindowFiles, MissingInvoiceFileIsToldAndTheWindowStaysClosed)
{
    ASSERT_TRUE(QFile::remove(p.folder() + "/maint.db"));
    // When the file is missing, openIssue gives back no window. Exactly one message names the data
    // file.
    EXPECT_EQ(openIssue(), nullptr);
    ASSERT_EQ(p.messages().shown().size(), 1);
    EXPECT_TRUE(p.messages().shown()[0].contains(p.dataName("maint.db")));
}

TEST_P(IssueWindow, RefusedAppendPrintsNothingAndTheNextPrintAppends)
{
    QWidget* w = openIssue();
    // Only INSERT on facturi is refused, so the first print fails at its append.
    refuse(p, "maint.db", "facturi", "INSERT");
    click(w, "print");
    ASSERT_EQ(p.messages().shown().size(), 1);
    EXPECT_TRUE(p.messages().shown()[0].contains(p.dataName("maint.db")));
    EXPECT_TRUE(p.printer().pages().isEmpty());

    allow(p, "maint.db", "facturi");
    click(w, "print");
    // The refused print left nothing behind. The allowed print is still a first print and appends
    // the single row.
    EXPECT_EQ(rows("fnmb").size(), 1);
    EXPECT_EQ(p.printer().pages().size(), 1);
}

TEST_P(IssueWindow, RefusedRewriteKeepsTheEarlierRowAndPrintsNothing)
{
    QWidget* w = openIssue();
    type(w, "ime1(0)", "Първо");
    click(w, "print");
    // The first print has stored its row by now. Refusing UPDATE makes the second print fail at
    // its rewrite.
    refuse(p, "maint.db", "facturi", "UPDATE");
    type(w, "ime1(0)", "Второ");
    click(w, "print");
    ASSERT_EQ(p.messages().shown().size(), 1);
    EXPECT_TRUE(p.messages().shown()[0].contains(p.dataName("maint.db")));
    // The row keeps the first description, and only the first print's page exists.
    EXPECT_EQ(rows("ime1"), (QVector<QVector<QVariant>>{{"Първо"}}));
    EXPECT_EQ(p.printer().pages().size(), 1);
}

TEST_P(IssueWindow, PrinterFailureIsToldWhileTheRowAndThePageStay)
{
    RefusingPrinter refusing;
    // Every print goes to the refusing printer until the capturing printer is put back, right
    // after the click.
    templates().setPrinter(refusing);
    QWidget* w = openIssue();
    type(w, "ime1(0)", "Услуга");
    click(w, "print");
    templates().setPrinter(p.printer());

    EXPECT_EQ(p.messages().shown(), QStringList({"Грешка при печат на принтера \"Офис\"."}));
    EXPECT_EQ(rows("ime1"), (QVector<QVector<QVariant>>{{"Услуга"}}));
    // Even though the print fails, the row is stored and the page stays open with the window's
    // values filled in.
    ASSERT_TRUE(templates().isOpen(kFacturaDds));
    EXPECT_EQ(templates().find(kFacturaDds)->field(facturaRowField("ime11", 1, 0)), "Услуга");
}

} // namespace
