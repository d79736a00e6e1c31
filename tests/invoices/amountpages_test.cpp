// Every amount, in both currencies, shown whole on the invoice pages where
// the print lays them out, with no caption lying on the words.
#include "vat_fixture.h"

#include "invoices/plain/factura.h"
#include "support/pagefaults.h"

#include <QLabel>
#include <QLineEdit>

namespace
{

// The last day of the lev and the first of the euro.
const QDate kDays[] = {QDate(2025, 12, 31), QDate(2026, 1, 1)};

// The expected words: AmountInWords in the currency that currencyOn gives for the day. A fresh
// ScriptedMessages takes anything it would show, apart from the program's messages.
QString wordsOf(const QString& amount, const QDate& day)
{
    ScriptedMessages messages;
    QString words;
    AmountInWords(messages, amount, words, currencyOn(day));
    return words;
}

// ---------------------------------------------------------------- plain invoices

struct PlainAmountPage : EngineTest {
    TestProgram p;

    // A contract and firm details are filled in, so the page is laid out with its party texts
    // present. Messages are cleared so the final check sees only what the test itself caused.
    void SetUp() override
    {
        p.sql("base_kasi.db", "INSERT INTO Kasi_all (Number, Ime_Firma, Dan_Number, bulst, Adres_Firma, mol)"
                              " VALUES (5, 'Звезда ЕООД', '1234567890', '831234567', 'София, ул. Витоша 12',"
                              " 'Иван Петров')");
        ASSERT_NE(p.open("Servise"), nullptr);
        FirmSettings& firm = p.state().firm;
        firm.FirmNameDoc = "Сервиз Бета ЕООД";
        firm.FirmTaxNo = "2020202020";
        firm.FirmAddress = "София, ул. Опълченска 8";
        firm.FirmBulstat = "121212121";
        firm.FirmMol = "Петър Бетов";
        firm.FirmBank = "Банка Първа";
        firm.FirmTown = "София";
        p.messages().clear();
    }
};
// Registered for the file engine only.
FZ_ON_FILES(PlainAmountPage);

TEST_P(PlainAmountPage, TheWordsShowWholeAndClearOfTheCurrencyCaption)
{
    for (const QDate& day : kDays) {
        p.clock().setToday(day);
        QWidget* w = p.open("fact_make");
        ASSERT_NE(w, nullptr);
        setText(w, "ime1", "Абонаментно обслужване на касов апарат");
        setText(w, "kol1", "1");
        setText(w, "typpl", "в брой");
        setText(w, "oso2", "Мария Илиева");
        // For each amount, Enter computes the words into slov1, and Preview lays out the invoice
        // page whose slov12 field and faults are checked. ASSERT ends the case as soon as the
        // window's words differ.
        for (const char* amount : pagefaults::kAmounts) {
            SCOPED_TRACE(QStringLiteral("%1 on %2").arg(amount, day.toString("dd.MM.yyyy")).toStdString());
            setText(w, "alll", amount);
            emit control<QLineEdit>(w, "alll")->returnPressed();
            ASSERT_EQ(text(w, "slov1"), wordsOf(amount, day));
            click(w, "Preview");
            const PageModel* page = p.state().templates().find(kFactura);
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->field("slov12"), wordsOf(amount, day));
            EXPECT_EQ(pagefaults::of(*page), QStringList()) << pagefaults::of(*page).join('\n').toStdString();
        }
        // The user's own second line of the words follows them.
        setText(w, "slov2", "(словом)");
        click(w, "Preview");
        EXPECT_EQ(pagefaults::of(*p.state().templates().find(kFactura)), QStringList());
        // The window is closed and settled so that the next day starts from a freshly opened
        // window.
        w->close();
        settle();
    }
    // Checked across both days and every amount together.
    EXPECT_TRUE(p.messages().shown().isEmpty()) << p.messages().shown().join('|').toStdString();
}

// A leva invoice whose words fit keeps its page as it always was: the words
// where they stood, in their size.
TEST_P(PlainAmountPage, ALevaInvoiceThatFitsKeepsItsPage)
{
    p.clock().setToday(kDays[0]);
    QWidget* w = p.open("fact_make");
    ASSERT_NE(w, nullptr);
    setText(w, "alll", "1777,77");
    emit control<QLineEdit>(w, "alll")->returnPressed();
    click(w, "Preview");
    const PageModel* page = p.state().templates().find(kFactura);
    ASSERT_NE(page, nullptr);
    // LaidOutPage gives each text's lines as placed. The leva words for 1777,77 fall on two lines,
    // both starting at the item's left edge, with the item's rectangle and font size as checked.
    const LaidOutPage laidOut(*page);
    const PageItem* words = page->item("slov11");
    EXPECT_EQ(QRect(words->left, words->top, words->width, words->height), QRect(1020, 3900, 6495, 375));
    const auto lines = laidOut.placedLines(pagefaults::indexOf(*page, "slov11"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].origin.x(), 1020);
    EXPECT_EQ(lines[1].origin.x(), 1020);
    EXPECT_EQ(lines[0].font.pixelSize(), 165);
}

// ---------------------------------------------------------------- VAT invoices

using VatAmountPage = VatInvoiceFixture<EngineTest>;
FZ_ON_FILES(VatAmountPage);

TEST_P(VatAmountPage, TheWordsShowWholeAndClearOfTheCurrencyCaption)
{
    for (const QDate& day : kDays) {
        p.clock().setToday(day);
        // The VAT issue window comes from the fixture's openIssue.
        QWidget* w = openIssue();
        ASSERT_NE(w, nullptr);
        type(w, "ime1(0)", "Абонаментно обслужване на касов апарат");
        for (const char* amount : pagefaults::kAmounts) {
            SCOPED_TRACE(QStringLiteral("%1 on %2").arg(amount, day.toString("dd.MM.yyyy")).toStdString());
            // The money block as the window shows a total of this amount.
            for (const char* label : {"Label22", "Label23", "Label24"})
                w->findChild<QLabel*>(label)->setText(amount);
            // The total is set on the window's labels directly, so the matching words are typed
            // into slov1 by hand.
            type(w, "slov1", wordsOf(amount, day));
            click(w, "Preview");
            const PageModel* page = templates().find(kFacturaDds);
            ASSERT_NE(page, nullptr);
            // The field name comes from facturaField, which builds it from slov11 and the copy
            // index.
            EXPECT_EQ(page->field(facturaField("slov11", 1)), wordsOf(amount, day));
            EXPECT_EQ(pagefaults::of(*page), QStringList()) << pagefaults::of(*page).join('\n').toStdString();
        }
        w->close();
        // Settled before the next day's window is opened.
        settle();
    }
}

} // namespace
