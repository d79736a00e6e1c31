/*
 * Tests the shared text procedures: date checks and document dates, amount parsing, amounts
 * written in words for leva and euro, the currency chosen by a document date, address splitting,
 * padding, trimming, blank detection, the MIK byte encoding and the directorate address lookup.
 * Procedures that report to the user get a fresh ScriptedMessages, and its shown() list is
 * compared with an exact list, so each test checks the return code and also how many messages
 * appeared. Output parameters start as a marker such as "keep" or "old", so a test can tell a
 * value left untouched from one that was overwritten. Only the TddAddressOf tests touch the disk,
 * each in its own QTemporaryDir.
 */
#include "common/procedures.h"

#include "platform/db/database.h"
#include "support/testbase.h"

#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

namespace
{

// The date procedures show exactly this text when they reject input. The tests compare it
// character for character, because shown() is matched against a one-element list.
const QString kBadDate = QStringLiteral("Грешна дата.");
// The amount message carries a Latin "a" in "Грешнa".
const QString kBadAmount = QStringLiteral("Грешн") + QLatin1Char('a') + QStringLiteral(" цифра.");

// An accepted text must give 0, a two-digit day and month, and a four-digit year. A two-digit year
// such as "05" becomes 2005, and "/" works as a separator, so "9/3/2010" gives "09.03.2010".
// FormatDocDate gives the same date followed by " г.".
TEST(CheckDate, AcceptedDatesGiveTheTwoDigitForm)
{
    // Pairs each input text with the dd.MM.yyyy form that both procedures must produce from it.
    const struct {
        const char* text;
        const char* date;
    } cases[] = {
        {"1.2.2005", "01.02.2005"},   {"01.02.2005 г.", "01.02.2005"}, // the document form reads back
        {"31.12.2004", "31.12.2004"}, {"15.07.2005123", "15.07.2005"}, // only the first 10 characters count
        {"9/3/2010", "09.03.2010"},   {"1.2.05", "01.02.2005"},
        {"  05.03.2026", "05.03.2026"}, {"   05.03.2026 г.", "05.03.2026"}, // blanks before it are skipped
    };
    // Each case gets new messages and outputs, so a message or value left by an earlier case
    // cannot hide a failure.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ScriptedMessages messages;
        // A marker that differs from every expected date proves that the procedure wrote the
        // output and did not just leave it.
        QString output = QStringLiteral("keep");
        EXPECT_EQ(CheckDate(messages, QString::fromUtf8(c.text), output), 0);
        EXPECT_EQ(output, QString::fromUtf8(c.date));
        // FormatDocDate is run on the same text with its own output, so one table checks both
        // procedures.
        QString doc = QStringLiteral("keep");
        EXPECT_EQ(FormatDocDate(messages, QString::fromUtf8(c.text), doc), 0);
        EXPECT_EQ(doc, QString::fromUtf8(c.date) + QStringLiteral(" г."));
        // A successful check must stay silent. One stray message fails the case.
        EXPECT_TRUE(messages.shown().isEmpty());
    }
}

// A rejected text must return 1, leave the output exactly as it was, and show kBadDate once. The
// cases include empty and blank input, a day of 32, and 29 February of 2005, which is not a leap
// year. A short date followed by other text is rejected as well, although "15.07.2005123" is
// accepted.
TEST(CheckDate, RejectedDatesShowTheMessageOnceAndKeepTheOutput)
{
    const char* cases[] = {"", "   ", "abc", "32.01.2005", "29.02.2005", "1.2.2005 gibberish"};
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        // The loop goes over both procedures through function pointers, so they must share one
        // signature: messages, text and output, returning int.
        for (auto procedure : {&CheckDate, &FormatDocDate}) {
            ScriptedMessages messages;
            QString output = QStringLiteral("keep");
            EXPECT_EQ(procedure(messages, QString::fromUtf8(text), output), 1);
            EXPECT_EQ(output, QStringLiteral("keep"));
            // Comparing with a one-element list checks that the text is right and that it was
            // shown only once.
            EXPECT_EQ(messages.shown(), QStringList{kBadDate});
        }
    }
}

// Either "," or "." is accepted as the decimal mark, and the output always has a comma and two
// decimals. Rounding follows the decimal digits as written: "1,005" and "2,675" round up to "1,01"
// and "2,68", while "1,0049999999999999" stays "1,00". "0.001" is accepted because it is above
// zero before rounding, even though it then becomes "0,00".
TEST(ParseAmount, AcceptsOnlyNumbersAboveZeroRoundedOnceToStotinki)
{
    const struct {
        const char* text;
        const char* figure;
    } accepted[] = {
        {"12,50", "12,50"},
        {"12.5", "12,50"},
        {"1000", "1000,00"},
        {"0.001", "0,00"}, // greater than 0, below a stotinka
        {"1,0049999999999999", "1,00"},
        {"1.0049999999999999", "1,00"},
        {"1,004999999999999999999", "1,00"},
        {"1,005", "1,01"},
        {"1.005", "1,01"},
        {"2,675", "2,68"},
        {"12345678901,015", "12345678901,02"},
    };
    // Every accepted case must return 0, write the expected figure and show no message.
    for (const auto& c : accepted) {
        SCOPED_TRACE(c.text);
        ScriptedMessages messages;
        QString output = QStringLiteral("keep");
        EXPECT_EQ(ParseAmount(messages, QString::fromUtf8(c.text), output), 0);
        EXPECT_EQ(output, QString::fromUtf8(c.figure));
        EXPECT_TRUE(messages.shown().isEmpty());
    }

    // Rejected texts are zero in any form, negatives including "-0,001", blank input, text with
    // trailing letters, and the words "inf" and "nan". Each one returns 1, leaves "keep" and shows
    // kBadAmount once.
    const char* rejected[] = {"0", "0,00", "-5", "-0,001", "", "  ", "abc", "12,5x", "inf", "nan"};
    for (const char* text : rejected) {
        SCOPED_TRACE(text);
        ScriptedMessages messages;
        QString output = QStringLiteral("keep");
        EXPECT_EQ(ParseAmount(messages, QString::fromUtf8(text), output), 1);
        EXPECT_EQ(output, QStringLiteral("keep"));
        // kBadAmount is built with a Latin letter, so this comparison fails if the procedure shows
        // the all-Cyrillic spelling.
        EXPECT_EQ(messages.shown(), QStringList{kBadAmount});
    }
}

// Only the last three characters are read, so "12345" gives the words for 345. Each non-empty
// result ends in a blank, so groups can be joined directly. "000", an empty text and one with a
// non-digit give "", while a lone "0" gives the word for zero. The result for "1100" starts with
// the joining word "и", but "300" does not.
TEST(HundredsToWords, ReadsTheLastThreeDigits)
{
    const struct {
        const char* digits;
        const char* words;
    } cases[] = {
        {"5", "пет "},
        {"0", "нула "},
        {"1", "един "},
        {"000", ""},
        {"105", "сто и пет "},
        {"125", "сто двадесет и пет "},
        {"300", "триста "},
        {"1100", "и сто "},
        {"115", "сто и петнадесет "},
        {"120", "сто и двадесет "},
        {"470", "четиристотин и седемдесет "},
        {"12345", "триста четиридесет и пет "},
        {"", ""},
        {"1x5", ""},
    };
    // HundredsToWords takes no message sink, so only the returned text is checked.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.digits);
        EXPECT_EQ(HundredsToWords(QString::fromUtf8(c.digits)), QString::fromUtf8(c.words));
    }
}

// Leva take "лев" only for exactly one, as in "1.00", and "лева" otherwise. Thousands and stotinki
// use the feminine forms "една" and "две", as in "21000.00" and "0.01". Every result ends with the
// stotinki part and a period, whatever the integer part is.
TEST(AmountInWords, WritesLevaAndStotinki)
{
    const struct {
        const char* amount;
        const char* words;
    } cases[] = {
        {"1.00", "един лев и нула стотинки."},
        {"2.00", "два лева и нула стотинки."},
        {"11.00", "единадесет лева и нула стотинки."},
        {"12.00", "дванадесет лева и нула стотинки."},
        {"21.00", "двадесет и един лева и нула стотинки."},
        {"100.00", "сто лева и нула стотинки."},
        {"101.00", "сто и един лева и нула стотинки."},
        {"200.00", "двеста лева и нула стотинки."},
        {"305.00", "триста и пет лева и нула стотинки."},
        {"1000.00", "хиляда лева и нула стотинки."},
        {"1001.00", "хиляда и един лева и нула стотинки."},
        {"1100.00", "хиляда и сто лева и нула стотинки."},
        {"1150.00", "хиляда сто и петдесет лева и нула стотинки."},
        {"2000.00", "две хиляди лева и нула стотинки."},
        {"21000.00", "двадесет и една хиляди лева и нула стотинки."},
        {"101000.00", "сто и една хиляди лева и нула стотинки."},
        {"1000000.00", "един милион лева и нула стотинки."},
        {"5000100.00", "пет милиона и сто лева и нула стотинки."},
        {"1000000000.00", "един милиард лева и нула стотинки."},
        {"0.01", "нула лева и една стотинка."},
        {"1.02", "един лев и две стотинки."},
        {"1.21", "един лев и двадесет и една стотинки."},
        {"5.50", "пет лева и петдесет стотинки."},
        {"0.15", "нула лева и петнадесет стотинки."},
        {"999999999999.99", "деветстотин деветдесет и девет милиарда деветстотин деветдесет и девет милиона "
                            "деветстотин деветдесет и девет хиляди деветстотин деветдесет и девет лева и "
                            "деветдесет и девет стотинки."},
        // Beyond the worked examples: 11 and 12 thousand keep their form,
        // the separator may be a comma, every stotinki row.
        {"11000.00", "единадесет хиляди лева и нула стотинки."},
        {"12000.00", "дванадесет хиляди лева и нула стотинки."},
        {"22000,00", "двадесет и две хиляди лева и нула стотинки."},
        {"3.10", "три лева и десет стотинки."},
        {"3.11", "три лева и единадесет стотинки."},
        {"3.12", "три лева и дванадесет стотинки."},
        {"3.20", "три лева и двадесет стотинки."},
        {"3.22", "три лева и двадесет и две стотинки."},
        {"3.41", "три лева и четиридесет и една стотинки."},
        {"3.07", "три лева и седем стотинки."},
        {"2001000.00", "два милиона и една хиляди лева и нула стотинки."},
    };
    // The output starts as "old", so an exact match proves the whole text was replaced.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        ScriptedMessages messages;
        QString output = QStringLiteral("old");
        // AmountInWords is only checked through its output and the messages, not through a return
        // value.
        AmountInWords(messages, QString::fromUtf8(c.amount), output, Currency::Leva);
        EXPECT_EQ(output, QString::fromUtf8(c.words));
        EXPECT_TRUE(messages.shown().isEmpty());
        // The written words must read back as leva, which ties AmountInWords and currencyOfWords
        // to the same wording.
        EXPECT_EQ(currencyOfWords(output), Currency::Leva);
    }
}

// Euro takes the neuter "едно" and the form "две" for the last group, as in "21.00" and "2002.00".
// Cents are masculine, "един цент" for 0.01 and "цента" otherwise, while thousands stay feminine.
// The later cases fix where "и" stands between the million, thousand and hundred groups.
TEST(AmountInWords, WritesEuroAndCents)
{
    const struct {
        const char* amount;
        const char* words;
    } cases[] = {
        {"1.00", "едно евро и нула цента."},
        {"2.00", "две евро и нула цента."},
        {"11.00", "единадесет евро и нула цента."},
        {"12.00", "дванадесет евро и нула цента."},
        {"21.00", "двадесет и едно евро и нула цента."},
        {"22.00", "двадесет и две евро и нула цента."},
        {"100.00", "сто евро и нула цента."},
        {"101.00", "сто и едно евро и нула цента."},
        {"102.00", "сто и две евро и нула цента."},
        {"1000.00", "хиляда евро и нула цента."},
        {"1001.00", "хиляда и едно евро и нула цента."},
        {"1100.00", "хиляда и сто евро и нула цента."},
        {"2002.00", "две хиляди и две евро и нула цента."},
        {"21000.00", "двадесет и една хиляди евро и нула цента."},
        {"1000000.00", "един милион евро и нула цента."},
        {"2000001.00", "два милиона и едно евро и нула цента."},
        {"0.01", "нула евро и един цент."},
        {"0.02", "нула евро и два цента."},
        {"0.15", "нула евро и петнадесет цента."},
        {"1.21", "едно евро и двадесет и един цента."},
        {"5.50", "пет евро и петдесет цента."},
        {"999999999999.99", "деветстотин деветдесет и девет милиарда деветстотин деветдесет и девет милиона "
                            "деветстотин деветдесет и девет хиляди деветстотин деветдесет и девет евро и "
                            "деветдесет и девет цента."},
        // Beyond the worked examples: every row of the cents, 11 and 12 in
        // every group, a comma, a thousands group of "000".
        {"3.00", "три евро и нула цента."},
        {"3.03", "три евро и три цента."},
        {"3.09", "три евро и девет цента."},
        {"3.10", "три евро и десет цента."},
        {"3.11", "три евро и единадесет цента."},
        {"3.12", "три евро и дванадесет цента."},
        {"3.13", "три евро и тринадесет цента."},
        {"3.20", "три евро и двадесет цента."},
        {"3.22", "три евро и двадесет и два цента."},
        {"3.35", "три евро и тридесет и пет цента."},
        {"3.41", "три евро и четиридесет и един цента."},
        {"0.00", "нула евро и нула цента."},
        {"111.00", "сто и единадесет евро и нула цента."},
        {"312,00", "триста и дванадесет евро и нула цента."},
        {"1000001.00", "един милион и едно евро и нула цента."},
        {"12000.00", "дванадесет хиляди евро и нула цента."},
        {"1000000000.00", "един милиард евро и нула цента."},
        // Past a million: one thousand is "хиляда" wherever it stands, and
        // "и" joins only the last group that is not zero, when it is one word.
        {"1001000,00", "един милион и хиляда евро и нула цента."},
        {"2001000,00", "два милиона и хиляда евро и нула цента."},
        {"1200345,00", "един милион двеста хиляди триста четиридесет и пет евро и нула цента."},
        {"2013500,00", "два милиона тринадесет хиляди и петстотин евро и нула цента."},
        {"1001001001,01", "един милиард един милион хиляда и едно евро и един цент."},
        {"1021000.00", "един милион двадесет и една хиляди евро и нула цента."},
        {"2013000.00", "два милиона и тринадесет хиляди евро и нула цента."},
        {"1101000.00", "един милион сто и една хиляди евро и нула цента."},
        {"1000200.00", "един милион и двеста евро и нула цента."},
        {"1000021.00", "един милион двадесет и едно евро и нула цента."},
        {"1001000000.00", "един милиард и един милион евро и нула цента."},
        {"3002000000.00", "три милиарда и два милиона евро и нула цента."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        ScriptedMessages messages;
        QString output = QStringLiteral("old");
        // Each case also runs through currencyOfWords, so any change to the euro wording must
        // still be recognised as euro.
        AmountInWords(messages, QString::fromUtf8(c.amount), output, Currency::Euro);
        EXPECT_EQ(output, QString::fromUtf8(c.words));
        EXPECT_TRUE(messages.shown().isEmpty());
        // The words tell their currency back, as the registers read it.
        EXPECT_EQ(currencyOfWords(output), Currency::Euro);
    }
}

// A thirteen-digit integer part, or a longer one, gives a single blank and the "Голяма сума."
// message in both currencies. The twelve-digit 999999999999.99 in the tests above is accepted.
TEST(AmountInWords, TooLargeAmountGivesBlankAndMessage)
{
    // Both currencies share the same limit and the same message.
    for (const Currency currency : {Currency::Leva, Currency::Euro}) {
        for (const char* amount : {"1000000000000.00", "99999999999999999.99"}) {
            SCOPED_TRACE(amount);
            ScriptedMessages messages;
            QString output = QStringLiteral("old");
            AmountInWords(messages, QString::fromUtf8(amount), output, currency);
            EXPECT_EQ(output, QStringLiteral(" "));
            EXPECT_EQ(messages.shown(), QStringList{QStringLiteral("Голяма сума.")});
        }
    }
}

// Dates before euroDay() give leva, and dates from it onward give euro. "1.1.26" is read as 2026.
// A blank or unparseable date, or a day of 32, gives nullopt.
TEST(Currency, FollowsTheDateOfTheDocument)
{
    const struct {
        const char* date;
        std::optional<Currency> currency;
    } cases[] = {
        {"31.12.2025", Currency::Leva},
        {"31.12.2025 г.", Currency::Leva},
        {"05.03.2004", Currency::Leva},
        {"01.01.2026", Currency::Euro},
        {"01.01.2026 г.", Currency::Euro},
        {"1.1.26", Currency::Euro},
        {"12.12.2026", Currency::Euro},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"32.12.2025", std::nullopt},
        {"вчера", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        EXPECT_EQ(currencyOfDateText(QString::fromUtf8(c.date)), c.currency);
    }
    // The switch day that the date cases above are measured against.
    EXPECT_EQ(euroDay(), QDate(2026, 1, 1));
    EXPECT_EQ(currencySign(Currency::Leva), QStringLiteral("лв."));
    EXPECT_EQ(currencySign(Currency::Euro), QStringLiteral("EUR"));
    // currencyOfWords gives nullopt for blank text and for fragments such as "сто лева". Only a
    // full written amount, like the one checked next, names a currency.
    for (const char* words : {"", " ", "сто лева", "по договор"}) {
        SCOPED_TRACE(words);
        EXPECT_EQ(currencyOfWords(QString::fromUtf8(words)), std::nullopt);
    }
    EXPECT_EQ(currencyOfWords(QStringLiteral("нула лева и една стотинка.")), Currency::Leva);
}

// Text that is not digits, one "." or ",", then exactly two digits gives a blank and shows no
// message. This keeps bad input apart from the too-large case, which does show one. Rejected forms
// include a sign, surrounding blanks, digit grouping, a missing or short fraction, non-ASCII
// digits and a semicolon.
TEST(AmountInWords, UnexpectedTextGivesBlankWithoutMessage)
{
    const char* cases[] = {"",      "1",    "1.0",   ".00",   "-1.00", "+1.00",    "1a.00",
                           "12.3x", "1000", "12345", " 1.00", "1.00 ", "1 000.00", "abcdefghijklmnopq",
                           "1.2.3", "١.٠٠", "12;00"};
    for (const char* amount : cases) {
        SCOPED_TRACE(amount);
        ScriptedMessages messages;
        QString output = QStringLiteral("old");
        AmountInWords(messages, QString::fromUtf8(amount), output, Currency::Euro);
        EXPECT_EQ(output, QStringLiteral(" "));
        EXPECT_TRUE(messages.shown().isEmpty());
    }
}

// The text before the first comma becomes the town, with its leading blanks removed and its
// trailing blanks kept. The rest, trimmed, replaces the address and keeps any later commas. The
// result is 1 when there was a comma and 0 otherwise. Without a comma the town is set to "" and
// the trimmed text stays in the address.
TEST(SplitAtComma, SplitsAtTheFirstComma)
{
    const struct {
        const char* address;
        const char* town;
        const char* street;
        int result;
    } cases[] = {
        {"София, ул. Раковски 1", "София", "ул. Раковски 1", 1},
        {"  Пловдив , бул. Марица 5, ет. 2  ", "Пловдив ", "бул. Марица 5, ет. 2", 1},
        {"  без запетая  ", "", "без запетая", 0},
        {"", "", "", 0},
        {", ул. Шипка 3", "", "ул. Шипка 3", 1},
        {"Варна,", "Варна", "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        QString address = QString::fromUtf8(c.address);
        // The town starts non-empty, so the no-comma cases prove the procedure clears it.
        QString town = QStringLiteral("стар град");
        EXPECT_EQ(SplitAtComma(address, town), c.result);
        EXPECT_EQ(town, QString::fromUtf8(c.town));
        EXPECT_EQ(address, QString::fromUtf8(c.street));
    }
}

// The text is trimmed first. It is then padded with trailing blanks, or with leading zeros, up to
// the width, or cut to its first width characters. Width 0 or below gives "". Examples: " 42 " at
// width 5 gives "00042", and "абвгд" at width 3 keeps three letters, so counting is by character,
// not byte.
TEST(Pad, TrimsThenPadsOrCuts)
{
    const struct {
        bool zeros;
        int width;
        const char* text;
        const char* result;
    } cases[] = {
        {false, 10, "   ", "          "},
        {true, 4, "", "0000"},
        {false, 5, " ab ", "ab   "},
        {true, 5, " 42 ", "00042"},
        {false, 4, "abcd", "abcd"},
        {true, 4, " 1234 ", "1234"},
        {false, 3, "абвгд", "абв"},
        {true, 3, "12345", "123"}, // a longer number loses its last digits
        {false, 0, "x", ""},
        {true, -2, "7", ""},
    };
    for (const auto& c : cases) {
        // The trace shows the flag, the width and the quoted text, because blank texts are
        // otherwise invisible in a failure.
        SCOPED_TRACE(testing::Message() << c.zeros << " " << c.width << " '" << c.text << "'");
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(c.zeros ? PadLeftZero(c.width, text) : PadRight(c.width, text),
                  QString::fromUtf8(c.result));
    }
}

// Only the blank character is removed, so " \t ab \t " keeps its tabs and the blanks inside them
// and gives "\t ab \t".
TEST(TrimBlanks, TrimsOnlyBlanksAtBothEnds)
{
    const struct {
        const char* text;
        const char* result;
    } cases[] = {
        {"", ""},
        {"    ", ""},
        {"  ab  ", "ab"},
        {"a b", "a b"},       // inner blanks stay
        {"\tab\n", "\tab\n"}, // other white space stays
        {" \t ab \t ", "\t ab \t"},
        {" абв", "абв"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.text << "'");
        EXPECT_EQ(TrimBlanks(QString::fromUtf8(c.text)), QString::fromUtf8(c.result));
    }
}

// A field that never holds the empty text: one blank for nothing left.
TEST(TrimmedOrBlank, OneBlankWhenNothingIsLeftEachWithItsOwnTrim)
{
    const struct {
        const char* text;
        const char* trimmed;       // trimmedOrBlank: all white space
        const char* blanksTrimmed; // blanksTrimmedOrBlank: blanks only
    } cases[] = {
        {"", " ", " "},
        {"   ", " ", " "},
        {"  ab  ", "ab", "ab"},
        {"a  b", "a  b", "a  b"},
        {"\t", " ", "\t"},
        {" ремонт\n ", "ремонт", "ремонт\n"},
        {"\t ab \r\n", "ab", "\t ab \r\n"},
    };
    // Both functions get the same input, so each row shows where the two trims differ: "\t" gives
    // " " for one and "\t" for the other.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "'" << c.text << "'");
        EXPECT_EQ(trimmedOrBlank(QString::fromUtf8(c.text)), QString::fromUtf8(c.trimmed));
        EXPECT_EQ(blanksTrimmedOrBlank(QString::fromUtf8(c.text)), QString::fromUtf8(c.blanksTrimmed));
    }
}

// Blank is a text that shows nothing: blanks, tabs, line breaks or nothing at
// all; a value is blank also when it is no value at all.
TEST(BlankText, OnlyWhiteSpaceOrNoValue)
{
    // A null QVariant counts as blank, and so do strings made only of blanks, tabs or line breaks.
    // The integer 0 is not blank, because its text is "0".
    const struct {
        QVariant value;
        bool blank;
    } cases[] = {
        {QVariant(), true},
        {QVariant(QString()), true},
        {QVariant(QStringLiteral("   ")), true},
        {QVariant(QStringLiteral(" а ")), false},
        {QVariant(QStringLiteral("\t")), true},
        {QVariant(QStringLiteral(" \n ")), true},
        {QVariant(QStringLiteral("\n.")), false},
        {QVariant(0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        EXPECT_EQ(isBlankValue(c.value), c.blank);
        // isBlankText is compared only for variants that are not null, using the string each one
        // converts to.
        if (!c.value.isNull()) {
            EXPECT_EQ(isBlankText(c.value.toString()), c.blank);
        }
    }
}

// Every ASCII character passes through unchanged, "№" becomes "N", and an empty string gives an
// empty byte array.
TEST(ToMikText, LowersCyrillicAndReplacesNumeroSign)
{
    QString alphabet;
    QByteArray mik;
    // Builds the 64 letters from "А" to "я". Each one must map to 0x80 plus its distance from "А",
    // so "А" becomes 0x80 and "я" becomes 0xBF.
    for (char16_t c = u'А'; c <= u'я'; ++c) {
        alphabet += QChar(c);
        mik += char(0x80 + (c - u'А'));
    }
    EXPECT_EQ(ToMikText(alphabet), mik);

    EXPECT_EQ(ToMikText(QStringLiteral("№ 12, Ёж ёж")), QByteArray("N 12, \xA8\xA6 \xB8\xA6", 11));
    EXPECT_EQ(ToMikText(QStringLiteral("ABC xyz 0123 .,;-")), QByteArray("ABC xyz 0123 .,;-"));
    EXPECT_EQ(ToMikText(QString()), QByteArray());
}

// Each test gets a fresh folder with the database files and five rows in models. Two rows share a
// name, so the first one found must win. One name has an apostrophe, doubled inside the SQL
// literal. One row has a NULL address.
class TddAddressOfTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        makeDatabaseFiles(dir.path());
        Database db;
        ASSERT_TRUE(db.open(dir.path(), QStringLiteral("dann.db")));
        // Each row gives the name in model and the address in svid_nmb. The first address has
        // blanks around it so the lookup's trim can be checked.
        const char* rows[] = {
            "('ТДД София', '  ул. Аксаков 21  ')",
            "('ТДД Пловдив', 'бул. Марица 1')",
            "('ТДД Пловдив', 'втори ред')",
            "('ТДД Д''Арт', 'ул. Апостроф 2')",
            "('ТДД Варна', NULL)",
        };
        for (const char* row : rows)
            ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO models (model, svid_nmb) VALUES ") +
                                QString::fromUtf8(row)));
    }

    // A member, so the folder and its files last for the whole test body and are removed with the
    // fixture.
    QTemporaryDir dir;
};

// The name is trimmed and matched exactly, without regard to case. "ТДД" and "ТДД*" match nothing,
// so there is no prefix or pattern matching. The address comes back trimmed. A missing name or a
// NULL address still returns true with no error, and the output is a single blank.
TEST_F(TddAddressOfTest, FindsTheFirstDirectorateOfThatName)
{
    const struct {
        const char* name;
        const char* address;
    } cases[] = {
        {"ТДД София", "ул. Аксаков 21"},
        {"  тдд софия  ", "ул. Аксаков 21"}, // trimmed and without regard to case
        {"ТДД Пловдив", "бул. Марица 1"},
        {"ТДД Д'Арт", "ул. Апостроф 2"},
        {"ТДД Варна", " "}, // a directorate without an address
        {"ТДД Бургас", " "},
        {"ТДД", " "},
        {"ТДД*", " "},
        {"   ", " "},
        {"", " "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString output = QStringLiteral("old");
        QString error;
        // A found-nothing result is a success. Only a missing file or table returns false, as the
        // next test shows.
        EXPECT_TRUE(TddAddressOf(dir.path(), QString::fromUtf8(c.name), output, &error));
        EXPECT_EQ(output, QString::fromUtf8(c.address));
        EXPECT_TRUE(error.isEmpty());
    }
}

// With no database file, and then with the models table dropped, the lookup returns false. It sets
// the output to a single blank and gives an error that names dann.db.
TEST(TddAddressOf, MissingFileOrTableGivesBlankAndError)
{
    QTemporaryDir dir;
    QString output = QStringLiteral("old");
    QString error;
    EXPECT_FALSE(TddAddressOf(dir.path(), QStringLiteral("ТДД София"), output, &error));
    EXPECT_EQ(output, QStringLiteral(" "));
    EXPECT_TRUE(error.contains(QStringLiteral("dann.db")));

    makeDatabaseFiles(dir.path());
    {
        Database db;
        ASSERT_TRUE(db.open(dir.path(), QStringLiteral("dann.db")));
        ASSERT_TRUE(db.exec(QStringLiteral("DROP TABLE models")));
    }
    // The markers are reset so that the second failure has to write the blank and the error again.
    output = QStringLiteral("old");
    error.clear();
    EXPECT_FALSE(TddAddressOf(dir.path(), QStringLiteral("ТДД София"), output, &error));
    EXPECT_EQ(output, QStringLiteral(" "));
    EXPECT_TRUE(error.contains(QStringLiteral("dann.db")));
}

} // namespace
