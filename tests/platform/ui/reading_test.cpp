#include "platform/ui/reading.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <ostream>

static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace
{

// Dates are read the Bulgarian way whatever locale Qt runs under.
class UnderLocales : public ::testing::Test
{
protected:
    template <class F> void forEachLocale(F check)
    {
        for (const QLocale& locale : {QLocale(QLocale::Bulgarian, QLocale::Bulgaria),
                                      QLocale(QLocale::English, QLocale::UnitedStates)}) {
            QLocale::setDefault(locale);
            SCOPED_TRACE(locale.name().toStdString());
            check();
        }
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

using ReadDate = UnderLocales;

TEST_F(ReadDate, ReadsDayMonthYear)
{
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

TEST(ReadAmount, ReadsEitherSeparatorAndASign)
{
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"12,50", 12.5},
        {"12.50", 12.5},
        {" 7 ", 7},
        {"-3", -3},
        {"+3,5", 3.5},
        {",5", 0.5},
        {"5,", 5},
        {"0", 0},
        {"007.10", 7.1},
        {"0,001", 0.001},
        {"123456789012,34", 123456789012.34},
    };
    for (const auto& c : cases) {
        double value = -1;
        EXPECT_TRUE(reading::readAmount(QString::fromUtf8(c.text), &value)) << c.text;
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
}

TEST(ReadAmount, RejectsWhatIsNoAmountAndKeepsTheOutput)
{
    const QString huge = QStringLiteral("1") + QString(400, QLatin1Char('0'));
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
        huge,
    };
    for (const QString& c : cases) {
        double value = 42;
        EXPECT_FALSE(reading::readAmount(c, &value)) << c.left(20).toStdString();
        EXPECT_EQ(value, 42) << c.left(20).toStdString();
    }
}

TEST(FormatAmount, CommaNoGroupingRoundedAsWritten)
{
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {
        {12.5, 2, "12,50"},
        {0, 2, "0,00"},
        {1234567.891, 2, "1234567,89"},
        {-3.456, 2, "-3,46"},
        {2.675, 2, "2,68"}, // 2.67499999... in binary
        {1.005, 2, "1,01"},
        {99.995, 2, "100,00"},
        {-0.001, 2, "0,00"}, // no minus before zero
        {0.5, 0, "1"},
        {1234.5, 0, "1235"},
        {0.04, 1, "0,0"},
        {1e15, 2, "1000000000000000,00"},
        {999999999999.99, 2, "999999999999,99"},
        {0.1 + 0.2, 3, "0,300"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reading::formatAmount(c.value, c.decimals), QString::fromUtf8(c.text)) << c.value;
}

TEST(FormatAmount, ReadsBackAsTheSameAmount)
{
    for (double v : {0.01, 19.99, 1500.0, -42.5, 123456.78}) {
        double back = 0;
        ASSERT_TRUE(reading::readAmount(reading::formatAmount(v), &back));
        EXPECT_DOUBLE_EQ(back, v);
    }
}

TEST(ReadAmountUnits, RoundsTheTypedDigitsHalfAwayFromZero)
{
    struct Case {
        const char* text;
        int decimals;
        qint64 units;
        int sign;
    };
    const Case cases[] = {
        {"2,4999999999999999", 0, 2, 1}, {"2.5", 0, 3, 1},   {"0,125", 2, 13, 1}, {"2.675", 2, 268, 1},
        {"-2,5", 0, -3, -1},            {" 7 ", 0, 7, 1},   {"5.", 2, 500, 1},   {",5", 0, 1, 1},
        {"0,004", 2, 0, 1},             {"0,00", 2, 0, 0},  {"+12", 2, 1200, 1},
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
    for (const char* text : {"", " ", "abc", "1,2,3", "1e5", "1 000", "12a", "100000,5", "100001"}) {
        qint64 units = -99;
        EXPECT_FALSE(reading::readAmountUnits(QString::fromUtf8(text), 0, 100000, &units)) << text;
        EXPECT_EQ(units, -99) << text;
    }
    qint64 units = 0;
    EXPECT_TRUE(reading::readAmountUnits(QStringLiteral("99999,4"), 0, 100000, &units));
    EXPECT_EQ(units, 99999);
    EXPECT_TRUE(reading::readAmountUnits(QStringLiteral("99999,5"), 0, 100000, &units));
    EXPECT_EQ(units, 100000);
}

} // namespace
