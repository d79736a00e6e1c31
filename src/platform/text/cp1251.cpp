#include "platform/text/cp1251.h"

#include <array>
#include <cstdint>

namespace cp1251
{

namespace
{

// The signs at 0x80 to 0xBF; 0 marks 0x98, which has no character. From 0xC0
// to 0xFF lies the Cyrillic alphabet, А to я, in one run from U+0410.
// clang-format off
constexpr std::array<char16_t, 64> kSigns = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 0x98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // 0xB8
};
// clang-format on

constexpr char16_t kAlphabet = 0x0410;

} // namespace

int codeOf(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return u;
    // The Cyrillic alphabet is one run; look up only the scattered signs.
    if (u >= kAlphabet && u < kAlphabet + 0x40)
        return 0xC0 + (u - kAlphabet);
    for (int i = 0; i < 0x40; ++i) {
        if (kSigns[i] == u)
            return 0x80 + i;
    }
    return -1;
}

QByteArray encode(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A character outside the basic plane is one character: one "?".
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        const int code = codeOf(c);
        out.append(code < 0 ? '?' : char(code));
    }
    return out;
}

QString decode(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (const char b : bytes) {
        const auto code = std::uint8_t(b);
        if (code < 0x80) {
            out.append(QChar(char16_t(code)));
        } else if (code >= 0xC0) {
            out.append(QChar(char16_t(kAlphabet + (code - 0xC0))));
        } else {
            const char16_t u = kSigns[code - 0x80];
            // One character per byte, also for the unassigned 0x98.
            out.append(u ? QChar(u) : QChar(QChar::ReplacementCharacter));
        }
    }
    return out;
}

} // namespace cp1251
