/*
 * Checks reading::readDate, readAmountText and readAmountUnits against tables of typed text and
 * the result each should give. Date cases run once per default locale through the UnderLocales
 * fixture, whose TearDown puts the C locale back. Amount cases check rounding half away from zero
 * from the typed digits, the comma-separated figure and the sign. They also check that a refused
 * text leaves the outputs as they were, and that readAmountUnits refuses a result above its limit.
 */
#include "platform/ui/reading.h"

#include "support/testbase.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace
{

// Dates are read the Bulgarian way whatever locale Qt runs under.
class UnderLocales : public ::testing::Test
{
protected:
    // Runs check under a Bulgarian and then a US English default locale; SCOPED_TRACE tags any
    // failure with the locale name, so a case that breaks under only one locale shows which.
    template <class F> void forEachLocale(F check)
    {
        for (const QLocale& locale : {QLocale(QLocale::Bulgarian, QLocale::Bulgaria),
                                      QLocale(QLocale::English, QLocale::UnitedStates)}) {
            QLocale::setDefault(locale);
            SCOPED_TRACE(locale.name().toStdString());
            check();
        }
    }
    // QLocale::setDefault is process-wide, so the last locale of the loop would otherwise leak
    // into every later test.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

using ReadDate = UnderLocales;

TEST_F(ReadDate, ReadsDayMonthYear)
{
    // Two-digit years split at 30: "31.12.29" gives 2029 and "1.1.30" gives 1930. Day and month
    // may have one or two digits, dot, slash or dash separates them, and blanks around the whole
    // text are ignored.
    const struct {
        const char* text;
        QDate date;
    } cases[] = {
        {"01.02.2005", {2005, 2, 1}},       {"1.2.2005", {2005, 2, 1}},   {"  5.3.2004 ", {2004, 3, 5}},
        {"\t31/12/1999\n", {1999, 12, 31}}, {"7-8-2010", {2010, 8, 7}},   {"29.02.2004", {2004, 2, 29}},
        {"1.1.00", {2000, 1, 1}},           {"31.12.29", {2029, 12, 31}}, {"1.1.30", {1930, 1, 1}},
        {"15.6.99", {1999, 6, 15}},         {"02.01.05", {2005, 1, 2}},   {"31.12.9999", {9999, 12, 31}},
        {"01.01.1000", {1000, 1, 1}},
    };
    forEachLocale([&] {
        for (const auto& c : cases)
            EXPECT_EQ(reading::readDate(QString::fromUtf8(c.text)), c.date) << c.text;
    });
}

TEST_F(ReadDate, RejectsWhatIsNoDate)
{
    // Each text breaks one rule: an impossible day such as 29 February 2005, a missing year, a
    // zero or three-digit field, a year of one or three digits or below 1000 as in "0999", mixed
    // separators, a blank inside, a trailing word or sign, year-first order, full-width digits.
    const char* cases[] = {
        "",           "   ",       "abc",      "31.02.2005",     "29.02.2005", "1.2",       "1.2.",
        "0.1.2005",   "1.13.2005", "1.0.2005", "001.2.2005",     "1.2.205",    "1.2.20055", "1.2.5",
        "1.2.0999",   "1.2-2005",  "1/2.2005", "1. 2.2005",      "1.2.2005 г", "+1.2.2005", "1.2.2005.",
        "2005-02-01", "1,2,2005",  "1 2 2005", "１.２.２００５",
    };
    forEachLocale([&] {
        for (const char* c : cases)
            EXPECT_FALSE(reading::readDate(QString::fromUtf8(c)).isValid()) << c;
    });
}

// Rounded once, from the typed digits: just below a half stotinka stays
// down however many decimals are typed, at a half it goes up (away from zero).
TEST(ReadAmountText, RoundsTheTypedDigitsOnceWithEitherSeparator)
{
    // The figure always uses a comma and the requested number of decimals. sign follows the typed
    // value, so "-0,001" keeps -1 although its figure rounds to "0,00" without a minus; only a
    // typed zero gives 0.
    const struct {
        const char* text;
        int decimals;
        const char* figure;
        int sign;
    } cases[] = {
        {"12,50", 2, "12,50", 1},
        {"12.5", 2, "12,50", 1},
        {" 7 ", 2, "7,00", 1},
        {"+3,5", 2, "3,50", 1},
        {",5", 2, "0,50", 1},
        {"5,", 2, "5,00", 1},
        {"007.10", 2, "7,10", 1},
        {"1,0049999999999999", 2, "1,00", 1},
        {"1.0049999999999999", 2, "1,00", 1},
        {"1,00499999999999999999999999", 2, "1,00", 1},
        {"1,005", 2, "1,01", 1},
        {"1.0050000000000000001", 2, "1,01", 1},
        {"2,675", 2, "2,68", 1},
        {"0,125", 2, "0,13", 1},
        {"99,995", 2, "100,00", 1},
        {"999999999999999999,995", 2, "1000000000000000000,00", 1},
        {"0,004", 2, "0,00", 1},
        {"0,0049999", 2, "0,00", 1},
        {"0,005", 2, "0,01", 1},
        {"0", 2, "0,00", 0},
        {"-2,675", 2, "-2,68", -1},
        {"-0,001", 2, "0,00", -1},
        {"2,4999999999999999", 0, "2", 1},
        {"2.5", 0, "3", 1},
        {"0,04", 1, "0,0", 1},
    };
    for (const auto& c : cases) {
        QString figure;
        // sign starts at -99, so a success that never writes the sign is caught.
        int sign = -99;
        ASSERT_TRUE(reading::readAmountText(QString::fromUtf8(c.text), c.decimals, &figure, &sign)) << c.text;
        EXPECT_EQ(figure, QString::fromUtf8(c.figure)) << c.text;
        EXPECT_EQ(sign, c.sign) << c.text;
    }
}

TEST(ReadAmountText, RejectsWhatIsNoAmountAndKeepsTheOutput)
{
    const QString cases[] = {
        {},
        QStringLiteral("  "),
        QStringLiteral("abc"),
        QStringLiteral("1,2,3"),
        QStringLiteral("1.000,50"),
        QStringLiteral("1 000"),
        QStringLiteral("12a"),
        QStringLiteral("--1"),
        QStringLiteral("- 1"),
        QStringLiteral("1e5"),
        QStringLiteral(","),
        QStringLiteral("-"),
        QStringLiteral("5-"),
        QStringLiteral("0x10"),
        QStringLiteral("inf"),
        QStringLiteral("nan"),
        QStringLiteral("１２"),
    };
    for (const QString& c : cases) {
        QString figure = QStringLiteral("keep");
        int sign = 42;
        EXPECT_FALSE(reading::readAmountText(c, 2, &figure, &sign)) << c.toStdString();
        EXPECT_EQ(figure, QStringLiteral("keep")) << c.toStdString();
        EXPECT_EQ(sign, 42) << c.toStdString();
    }
    // Any number of digits is an amount: nothing overflows.
    QString figure;
    // 401 digits, far past any machine integer, must come back with ",00" appended, so the figure
    // is built from the digits as text.
    const QString huge = QStringLiteral("1") + QString(400, QLatin1Char('0'));
    ASSERT_TRUE(reading::readAmountText(huge, 2, &figure));
    EXPECT_EQ(figure, huge + QStringLiteral(",00"));
}

TEST(ReadAmountUnits, RoundsTheTypedDigitsHalfAwayFromZero)
{
    struct Case {
        const char* text;
        int decimals;
        qint64 units;
        int sign;
    };
    // Same rounding as the text form, returned as a count of the smallest unit: with 2 decimals
    // "2.675" is 268 and "9,995" carries to 1000.
    const Case cases[] = {
        {"2,4999999999999999", 0, 2, 1},
        {"2.5", 0, 3, 1},
        {"0,125", 2, 13, 1},
        {"2.675", 2, 268, 1},
        {"-2,5", 0, -3, -1},
        {" 7 ", 0, 7, 1},
        {"5.", 2, 500, 1},
        {",5", 0, 1, 1},
        {"0,004", 2, 0, 1},
        {"0,00", 2, 0, 0},
        {"+12", 2, 1200, 1},
        {"1,0049999999999999", 2, 100, 1},
        {"1.005", 2, 101, 1},
        {"9,995", 2, 1000, 1},
    };
    for (const Case& c : cases) {
        qint64 units = -99;
        int sign = -99;
        ASSERT_TRUE(reading::readAmountUnits(QString::fromUtf8(c.text), c.decimals, 1000000, &units, &sign))
            << c.text;
        EXPECT_EQ(units, c.units) << c.text;
        EXPECT_EQ(sign, c.sign) << c.text;
    }
}

TEST(ReadAmountUnits, RefusesWhatIsNoAmountOrExceedsTheLimit)
{
    // With a limit of 100000 and no decimals, "100000,5" rounds to 100001 and is refused, so the
    // limit is checked after rounding; on refusal units keeps -99.
    for (const char* text :
         {"", " ", "abc", "1,2,3", "1e5", "1 000", "12a", "100000,5", "100001", "99999999999999999999999"}) {
        qint64 units = -99;
        EXPECT_FALSE(reading::readAmountUnits(QString::fromUtf8(text), 0, 100000, &units)) << text;
        EXPECT_EQ(units, -99) << text;
    }
    qint64 units = 0;
    // The limit itself is allowed: "99999,5" rounds up to exactly 100000 and is accepted.
    EXPECT_TRUE(reading::readAmountUnits(QStringLiteral("99999,4"), 0, 100000, &units));
    EXPECT_EQ(units, 99999);
    EXPECT_TRUE(reading::readAmountUnits(QStringLiteral("99999,5"), 0, 100000, &units));
    EXPECT_EQ(units, 100000);
}

} // namespace
