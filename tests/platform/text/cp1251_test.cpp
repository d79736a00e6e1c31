/*
 * Checks the cp1251 functions against the published code page, kept here as a table: decode turns
 * bytes into characters, while encode and codeOf go back. published gives the expected character
 * of every byte value, and the first test compares each one in both directions. The second test
 * decodes all assigned bytes at once and expects one character per byte and the same bytes back.
 * The third feeds characters outside the page and expects one "?" each from encode and -1 from
 * codeOf.
 */
#include "platform/text/cp1251.h"

#include <gtest/gtest.h>

namespace
{

// The published Windows-1251 code page, 0x80 to 0xFF; 0 where no character is assigned (0x98).
constexpr char16_t kPublished[128] = {
    // 0x80
    u'Ђ',
    u'Ѓ',
    u'‚',
    u'ѓ',
    u'„',
    u'…',
    u'†',
    u'‡',
    u'€',
    u'‰',
    u'Љ',
    u'‹',
    u'Њ',
    u'Ќ',
    u'Ћ',
    u'Џ',
    // 0x90
    u'ђ',
    u'‘',
    u'’',
    u'“',
    u'”',
    u'•',
    u'–',
    u'—',
    0,
    u'™',
    u'љ',
    u'›',
    u'њ',
    u'ќ',
    u'ћ',
    u'џ',
    // 0xA0: no-break space and soft hyphen included
    u'\u00A0',
    u'Ў',
    u'ў',
    u'Ј',
    u'¤',
    u'Ґ',
    u'¦',
    u'§',
    u'Ё',
    u'©',
    u'Є',
    u'«',
    u'¬',
    u'\u00AD',
    u'®',
    u'Ї',
    // 0xB0
    u'°',
    u'±',
    u'І',
    u'і',
    u'ґ',
    u'µ',
    u'¶',
    u'·',
    u'ё',
    u'№',
    u'є',
    u'»',
    u'ј',
    u'Ѕ',
    u'ѕ',
    u'ї',
    // 0xC0
    u'А',
    u'Б',
    u'В',
    u'Г',
    u'Д',
    u'Е',
    u'Ж',
    u'З',
    u'И',
    u'Й',
    u'К',
    u'Л',
    u'М',
    u'Н',
    u'О',
    u'П',
    // 0xD0
    u'Р',
    u'С',
    u'Т',
    u'У',
    u'Ф',
    u'Х',
    u'Ц',
    u'Ч',
    u'Ш',
    u'Щ',
    u'Ъ',
    u'Ы',
    u'Ь',
    u'Э',
    u'Ю',
    u'Я',
    // 0xE0
    u'а',
    u'б',
    u'в',
    u'г',
    u'д',
    u'е',
    u'ж',
    u'з',
    u'и',
    u'й',
    u'к',
    u'л',
    u'м',
    u'н',
    u'о',
    u'п',
    // 0xF0
    u'р',
    u'с',
    u'т',
    u'у',
    u'ф',
    u'х',
    u'ц',
    u'ч',
    u'ш',
    u'щ',
    u'ъ',
    u'ы',
    u'ь',
    u'э',
    u'ю',
    u'я',
};

// The character of each code, with ASCII as itself.
char16_t published(int code)
{
    // Codes from 0x80 index the table from zero, so 0xC0 reads kPublished[0x40], the first letter
    // of the 0xC0 row; only 0 to 0xFF may be passed.
    return code < 0x80 ? char16_t(code) : kPublished[code - 0x80];
}

TEST(Cp1251, EveryCodeOfThePageBothWays)
{
    for (int code = 0; code < 0x100; ++code) {
        const char16_t u = published(code);
        const QByteArray byte(1, char(code));
        // The table holds 0 at this code, which would otherwise be checked as a decode to U+0000,
        // so the unassigned byte is handled apart.
        if (code == 0x98) {
            // Unassigned: one replacement character, written back as "?".
            EXPECT_EQ(cp1251::decode(byte), QString(QChar::ReplacementCharacter));
            // Decoding and encoding again does not give back 0x98, so this byte cannot take part
            // in any round trip.
            EXPECT_EQ(cp1251::encode(cp1251::decode(byte)), QByteArray("?"));
            continue;
        }
        EXPECT_EQ(cp1251::decode(byte), QString(QChar(u))) << std::hex << code;
        EXPECT_EQ(cp1251::codeOf(QChar(u)), code) << std::hex << code;
        EXPECT_EQ(cp1251::encode(QString(QChar(u))), byte) << std::hex << code;
    }
}

TEST(Cp1251, WholePageRoundTripKeepsOneCharacterPerByte)
{
    QByteArray all;
    for (int code = 0; code < 0x100; ++code) {
        if (code != 0x98)
            all.append(char(code));
    }
    const QString text = cp1251::decode(all);
    // With 0x98 left out, 255 bytes must give exactly 255 characters: no byte may expand into two
    // or merge with a neighbour.
    EXPECT_EQ(text.size(), all.size());
    EXPECT_EQ(cp1251::encode(text), all);
}

TEST(Cp1251, CharactersWithoutACodeBecomeOneQuestionMarkEach)
{
    const struct {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {QStringLiteral("Фискален № 5"), QByteArray("\xD4\xE8\xF1\xEA\xE0\xEB\xE5\xED \xB9 5")},
        {QStringLiteral("äöü"), QByteArray("???")}, // Latin letters outside the page
        {QStringLiteral("Ω≠中"), QByteArray("???")},
        {QStringLiteral("a😀b"), QByteArray("a?b")},                    // one character, two UTF-16 units
        {QString(QChar(0xD800)) + QLatin1Char('x'), QByteArray("?x")}, // a lone surrogate
        {QString(), QByteArray()},
    };
    // The emoji case gives one "?" although it is two UTF-16 units, and the lone surrogate case
    // also gives one.
    for (const auto& c : cases)
        EXPECT_EQ(cp1251::encode(c.text), c.bytes) << c.text.toStdString();

    // The replacement character has no code of its own, so codeOf rejects it even though decode
    // produces it for 0x98.
    for (const char16_t u : {u'ä', u'Ω', u'\uFFFD', char16_t(0xD800)})
        EXPECT_EQ(cp1251::codeOf(QChar(u)), -1) << int(u);
}

} // namespace
