#include "casefold.h"

#include <QChar>

#include <algorithm>
#include <cstring>
#include <functional>

namespace casefold
{

namespace
{

// Small letters of the two-byte characters that start with 0xD0: the
// second byte selects the small letter's two bytes.
struct Pair {
    unsigned char lead, next;
};
constexpr Pair cyrillicD0(unsigned char c)
{
    if (c <= 0x8F) // U+0400..U+040F -> U+0450..U+045F
        return {0xD1, static_cast<unsigned char>(c + 0x10)};
    if (c <= 0x9F) // U+0410..U+041F -> U+0430..U+043F
        return {0xD0, static_cast<unsigned char>(c + 0x20)};
    if (c <= 0xAF) // U+0420..U+042F -> U+0440..U+044F
        return {0xD1, static_cast<unsigned char>(c - 0x20)};
    return {0xD0, c};
}

// Whether a lead byte starts characters of which some have a case: the
// blocks from U+0080 to U+057F (Latin, Greek, Cyrillic, Armenian), U+1000 to
// U+2FFF, U+A000 to U+AFFF, U+F000 to U+FFFF and U+10000 to U+1FFFF.
constexpr bool casedLead(int b)
{
    return (b >= 0xC2 && b <= 0xD5) || b == 0xE1 || b == 0xE2 || b == 0xEA || b == 0xEF || b == 0xF0;
}

struct Tables {
    unsigned char single[128]; // ASCII, capitals folded
    unsigned char length[256]; // bytes of the character a lead byte starts; 0 for any other byte
    bool cased[256];
    Pair d0[64];
    constexpr Tables() : single(), length(), cased(), d0()
    {
        for (int b = 0; b < 128; ++b)
            single[b] = static_cast<unsigned char>(b >= 'A' && b <= 'Z' ? b + 0x20 : b);
        for (int b = 0xC2; b <= 0xF4; ++b) {
            length[b] = b <= 0xDF ? 2 : b <= 0xEF ? 3 : 4;
            cased[b] = casedLead(b);
        }
        for (int i = 0; i < 64; ++i)
            d0[i] = cyrillicD0(static_cast<unsigned char>(0x80 + i));
    }
};
constexpr Tables tables;

bool continues(const unsigned char* s, unsigned count)
{
    for (unsigned k = 0; k < count; ++k)
        if ((s[k] & 0xC0) != 0x80)
            return false;
    return true;
}

char32_t decoded(const unsigned char* s, unsigned length)
{
    char32_t u = s[0] & (0x7F >> length);
    for (unsigned k = 1; k < length; ++k)
        u = (u << 6) | (s[k] & 0x3F);
    return u;
}

// Writes `u` as UTF-8; answers its bytes.
unsigned encode(char32_t u, unsigned char* o)
{
    if (u < 0x80) {
        o[0] = static_cast<unsigned char>(u);
        return 1;
    }
    if (u < 0x800) {
        o[0] = static_cast<unsigned char>(0xC0 | (u >> 6));
        o[1] = static_cast<unsigned char>(0x80 | (u & 0x3F));
        return 2;
    }
    if (u < 0x10000) {
        o[0] = static_cast<unsigned char>(0xE0 | (u >> 12));
        o[1] = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
        o[2] = static_cast<unsigned char>(0x80 | (u & 0x3F));
        return 3;
    }
    o[0] = static_cast<unsigned char>(0xF0 | (u >> 18));
    o[1] = static_cast<unsigned char>(0x80 | ((u >> 12) & 0x3F));
    o[2] = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
    o[3] = static_cast<unsigned char>(0x80 | (u & 0x3F));
    return 4;
}

// The folded form of one character. "İ" would fold to "i" with a combining
// dot above, which no one types: it folds to the "i" of "istanbul".
char32_t folded(char32_t u)
{
    return u == 0x130 ? U'i' : QChar::toCaseFolded(u);
}

} // namespace

std::size_t foldInto(char* out, const char* text, std::size_t size)
{
    auto* o = reinterpret_cast<unsigned char*>(out);
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    std::size_t i = 0, n = 0;
    while (i < size) {
        const unsigned char b = s[i];
        if (b < 0x80) {
            o[n++] = tables.single[b];
            ++i;
            continue;
        }
        const unsigned length = tables.length[b];
        if (length == 0 || length > size - i || !continues(s + i + 1, length - 1)) {
            o[n++] = b; // not well-formed: kept as it is
            ++i;
            continue;
        }
        // Cyrillic and Latin-1 without a look-up of their own: most text is either.
        if (b == 0xD0) {
            const Pair p = tables.d0[s[i + 1] - 0x80];
            o[n] = p.lead;
            o[n + 1] = p.next;
        } else if (b == 0xC3) {
            const unsigned char c = s[i + 1];
            o[n] = b; // capitals except the multiplication sign
            o[n + 1] = c <= 0x9E && c != 0x97 ? static_cast<unsigned char>(c + 0x20) : c;
        } else if (!tables.cased[b] || (b == 0xD1 && s[i + 1] < 0xA0)) {
            // Small Cyrillic letters and characters without a case, as they are.
            for (unsigned k = 0; k < length; ++k)
                o[n + k] = s[i + k];
            n += length;
            i += length;
            continue;
        } else {
            n += encode(folded(decoded(s + i, length)), o + n);
            i += length;
            continue;
        }
        n += 2;
        i += 2;
    }
    return n;
}

std::string fold(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    std::string out(capacity(std::size_t(utf8.size())), '\0');
    out.resize(foldInto(out.data(), utf8.constData(), std::size_t(utf8.size())));
    return out;
}

std::size_t find(std::string_view haystack, std::size_t from, std::string_view needle)
{
    if (from > haystack.size() || needle.size() > haystack.size() - from)
        return std::string_view::npos;
    if (needle.empty())
        return from;
    const char* begin = haystack.data() + from;
    const std::size_t size = haystack.size() - from;
#if defined(__GLIBC__)
    // glibc's memmem is far faster than a generic search on Cyrillic text,
    // where every other byte is the same lead byte.
    const void* hit = ::memmem(begin, size, needle.data(), needle.size());
    return hit ? std::size_t(static_cast<const char*>(hit) - haystack.data()) : std::string_view::npos;
#else
    const char* end = begin + size;
    const char* hit =
        std::search(begin, end, std::boyer_moore_horspool_searcher(needle.begin(), needle.end()));
    return hit == end ? std::string_view::npos : std::size_t(hit - haystack.data());
#endif
}

} // namespace casefold
