// The money block of a VAT invoice: line values, totals and words in whole
// stotinki, the rounding of typed quantities and prices, and the messages of
// the readings; and the 10-character invoice number.
#include "support/testbase.h"

#include "invoices/vat/invoicemoney.h"
#include "invoices/vat/invoicenumber.h"

#include <gtest/gtest.h>

namespace
{

const QString kBad = QStringLiteral("Грешнa цифра."); // Latin "a"
const QString kLarge = QStringLiteral("Голяма сума.");

// Line is what a test types into one of the nine lines: its index, then the quantity and the price
// as text.
struct Line {
    int index;
    const char* kol;
    const char* edpr;
};
// Shown is what one line's boxes must hold after the recalculation, including the formatted value
// in st.
struct Shown {
    int index;
    const char* kol;
    const char* edpr;
    const char* st;
};
// In TotalsCase, a null slov means the words are only required to be non-blank. messages lists
// every message in the order shown. ok is what recalcInvoiceAmounts must return.
struct TotalsCase {
    const char* name;
    std::vector<Line> typed;
    std::vector<Shown> shown; // lines not named show their boxes unchanged and st " "
    const char* neto;
    const char* dds;
    const char* alll;
    const char* slov;
    std::vector<QString> messages;
    bool ok;
};

// Worked VAT cases: 10,01 gives 2,002, shown as 2,00; 10,03 gives 2,006, shown as 2,01. Two lines
// sum before the VAT: 37,50 + 0,99 = 38,49, then 7,698 becomes 7,70, for 46,19 in all. A net of
// 833333333333,33 has 166666666666,67 VAT and reaches 10^12 exactly, so it has no words. A net one
// stotinka lower ends at 999999999999,98 and still has words. A box that can't be read gives two
// messages; a value that rounds to zero or a product that overflows gives one.
const TotalsCase kCases[] = {
    {"OneLine", {{0, "3", "12.5"}}, {{0, "3", "12,50", "37,50"}}, "37,50", "7,50", "45,00",
     "четиридесет и пет лева и нула стотинки.", {}, true},
    {"VatOf1001", {{0, "1", "10,01"}}, {{0, "1", "10,01", "10,01"}}, "10,01", "2,00", "12,01", nullptr, {}, true},
    {"VatOf1003", {{0, "1", "10,03"}}, {{0, "1", "10,03", "10,03"}}, "10,03", "2,01", "12,04", nullptr, {}, true},
    {"VatOfThreeStotinki", {{0, "1", "0,03"}}, {{0, "1", "0,03", "0,03"}}, "0,03", "0,01", "0,04",
     "нула лева и четири стотинки.", {}, true},
    {"TwoLinesSumBeforeVat",
     {{0, "3", "12,50"}, {5, "1", "0.99"}},
     {{0, "3", "12,50", "37,50"}, {5, "1", "0,99", "0,99"}},
     "38,49", "7,70", "46,19", nullptr, {}, true},
    {"AllEmpty", {}, {}, " ", " ", " ", " ", {}, true},
    {"PriceMissing", {{0, "4", ""}, {1, "", "2,00"}, {2, "   ", "3"}},
     {{0, "4", "", " "}, {1, "", "2,00", " "}, {2, "   ", "3", " "}}, " ", " ", " ", " ", {}, true},
    {"QuantityRoundsHalfAwayFromZero", {{0, "2,5", "1"}}, {{0, "3", "1,00", "3,00"}}, "3,00", "0,60", "3,60",
     nullptr, {}, true},
    // A binary double would read this as 2.5 and make 3.
    {"QuantityJustBelowHalf", {{0, "2,4999999999999999", "1"}}, {{0, "2", "1,00", "2,00"}}, "2,00", "0,40",
     "2,40", nullptr, {}, true},
    {"PriceRoundsHalfAwayFromZero", {{0, "1", "0.125"}, {1, "1", "2,675"}},
     {{0, "1", "0,13", "0,13"}, {1, "1", "2,68", "2,68"}}, "2,81", "0,56", "3,37", nullptr, {}, true},
    {"QuantityZeroNegativeOrText",
     {{0, "0", "1"}, {1, "-2", "1"}, {2, "abc", "1"}, {3, "2", "5"}},
     {{0, "0", "1,00", " "}, {1, "-2", "1,00", " "}, {2, "abc", "1,00", " "}, {3, "2", "5,00", "10,00"}},
     "10,00", "2,00", "12,00", nullptr, {kBad, kBad, kBad, kBad, kBad, kBad}, false},
    {"QuantityRoundingToZero", {{0, "0.4", "1"}}, {{0, "0", "1,00", " "}}, " ", " ", " ", " ", {kBad}, false},
    {"PriceRoundingToZero", {{0, "1", "0,001"}}, {{0, "1", "0,00", " "}}, " ", " ", " ", " ", {kBad}, false},
    {"BothBoxesBad", {{4, "x", "y"}}, {{4, "x", "y", " "}}, " ", " ", " ", " ", {kBad, kBad, kBad, kBad}, false},
    // What a binary reading would take for infinity or "not a number" is no amount.
    {"NotFinite", {{0, "inf", "1"}, {1, "1", "nan"}, {2, "1e999", "1"}},
     {{0, "inf", "1,00", " "}, {1, "1", "nan", " "}, {2, "1e999", "1,00", " "}}, " ", " ", " ", " ",
     {kBad, kBad, kBad, kBad, kBad, kBad}, false},
    {"QuantityBeyondWhatTheProgramHolds", {{0, "1000000000000000000", "1"}},
     {{0, "1000000000000000000", "1,00", " "}}, " ", " ", " ", " ", {kBad, kBad}, false},
    {"ProductOverflows", {{0, "100000000000", "100000000"}, {1, "1", "1"}},
     {{0, "100000000000", "100000000,00", " "}, {1, "1", "1,00", "1,00"}}, "1,00", "0,20", "1,20", nullptr,
     {kBad}, false},
    // 10^12 leva and more have no words.
    {"TotalTooLargeForWords", {{0, "1", "1000000000000"}}, {{0, "1", "1000000000000,00", "1000000000000,00"}},
     "1000000000000,00", "200000000000,00", "1200000000000,00", " ", {kLarge}, false},
    {"SmallestTotalWithoutWords", {{0, "1", "833333333333,33"}}, {{0, "1", "833333333333,33", "833333333333,33"}},
     "833333333333,33", "166666666666,67", "1000000000000,00", " ", {kLarge}, false},
    {"JustBelowTheWordsLimit", {{0, "1", "833333333333,32"}}, {{0, "1", "833333333333,32", "833333333333,32"}},
     "833333333333,32", "166666666666,66", "999999999999,98", nullptr, {}, true},
};

// gtest prints a failing parameter by its name alone, not by its fields.
void PrintTo(const TotalsCase& c, std::ostream* os)
{
    *os << c.name;
}

class Totals : public ::testing::TestWithParam<TotalsCase>
{
};

TEST_P(Totals, LinesTotalsWordsAndMessages)
{
    const TotalsCase& c = GetParam();
    InvoiceAmounts a;
    for (const Line& l : c.typed) {
        a.kol[l.index] = QString::fromUtf8(l.kol);
        a.edpr[l.index] = QString::fromUtf8(l.edpr);
    }
    // The expected boxes start as the typed ones, so any line that a case does not name must come
    // back unchanged.
    InvoiceAmounts expected = a;
    // Every value box is expected to hold a single blank unless the case names its line.
    expected.st.fill(QStringLiteral(" "));
    for (const Shown& s : c.shown) {
        expected.kol[s.index] = QString::fromUtf8(s.kol);
        expected.edpr[s.index] = QString::fromUtf8(s.edpr);
        expected.st[s.index] = QString::fromUtf8(s.st);
    }

    ScriptedMessages messages;
    // Leva is chosen here, so the words speak of leva and stotinki. The window tests show euro
    // words.
    const bool ok = recalcInvoiceAmounts(messages, a, Currency::Leva);

    for (int i = 0; i < InvoiceLines; ++i) {
        EXPECT_EQ(a.kol[i], expected.kol[i]) << "kol " << i;
        EXPECT_EQ(a.edpr[i], expected.edpr[i]) << "edpr " << i;
        EXPECT_EQ(a.st[i], expected.st[i]) << "st " << i;
    }
    EXPECT_EQ(a.neto, QString::fromUtf8(c.neto));
    EXPECT_EQ(a.dds, QString::fromUtf8(c.dds));
    EXPECT_EQ(a.alll, QString::fromUtf8(c.alll));
    if (c.slov)
        EXPECT_EQ(a.slov, QString::fromUtf8(c.slov));
    else
        EXPECT_FALSE(a.slov.trimmed().isEmpty());
    EXPECT_EQ(messages.shown(), QStringList(c.messages.begin(), c.messages.end()));
    EXPECT_EQ(ok, c.ok);
}

INSTANTIATE_TEST_SUITE_P(VatInvoice, Totals, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// 7 × 1,10 gives 7,70, VAT 1,54 and 9,24 in all. The second run reads its own formatted boxes
// back. It has to give the same boxes and words, and the words typed by hand are replaced.
TEST(VatInvoiceTotals, RunTwiceGivesTheSameAndReplacesTypedWords)
{
    InvoiceAmounts a;
    a.kol[2] = QStringLiteral("7");
    a.edpr[2] = QStringLiteral("1,1");
    a.slov = QStringLiteral("написано на ръка");
    ScriptedMessages messages;
    ASSERT_TRUE(recalcInvoiceAmounts(messages, a, Currency::Leva));
    const InvoiceAmounts first = a;
    ASSERT_TRUE(recalcInvoiceAmounts(messages, a, Currency::Leva));
    EXPECT_EQ(a.edpr[2], "1,10");
    EXPECT_EQ(a.st[2], "7,70");
    EXPECT_EQ(a.alll, first.alll);
    EXPECT_EQ(a.slov, first.slov);
    EXPECT_EQ(a.slov, "девет лева и двадесет и четири стотинки.");
}

TEST(VatInvoiceTotals, VatRoundsTheFifthOfTheNetToTheNearestStotinka)
{
    // The amounts are in stotinki, and the VAT is net/5 rounded to the nearest stotinka. 1001
    // gives 200,2, so 200. 1003 gives 200,6, so 201. 2 gives 0,4, so 0. 3 gives 0,6, so 1. Because
    // net/5 always has a fraction in steps of 0,2, no case sits at a half.
    const std::pair<qint64, qint64> cases[] = {
        {1001, 200}, {1003, 201}, {3849, 770}, {3, 1}, {2, 0}, {5, 1}, {12, 2}, {13, 3}};
    for (const auto& [net, vat] : cases)
        EXPECT_EQ(vatOfNet(net), vat) << net;
}

TEST(VatInvoiceNumber, TenCharactersWithTheDigitsAtTheEnd)
{
    // Numbers below 10^9 get a leading 1 and are zero-padded to ten characters. 10^9 and above
    // already have ten digits and show as they are.
    const std::pair<qint64, const char*> cases[] = {
        {1, "1000000001"},          {42, "1000000042"},         {123456, "1000123456"},
        {123456789, "1123456789"},  {999999999, "1999999999"}, {1000000000, "1000000000"},
        {1234567890, "1234567890"},
    };
    for (const auto& [n, text] : cases) {
        EXPECT_EQ(InvoiceNumberText(n), text) << n;
        // The text overload must give the same result as the number overload.
        EXPECT_EQ(InvoiceNumberText(QString::number(n)), text) << n;
    }
}

} // namespace
