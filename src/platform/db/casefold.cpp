#include "casefold.h"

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
struct Tables {
    unsigned char single[256]; // a byte folded on its own (ASCII capitals; all else unchanged)
    bool pairLead[256];        // a lead byte whose two-byte characters may fold
    Pair d0[64];
    constexpr Tables() : single(), pairLead(), d0()
    {
        for (int b = 0; b < 256; ++b) {
            single[b] = static_cast<unsigned char>(b >= 'A' && b <= 'Z' ? b + 0x20 : b);
            pairLead[b] = b == 0xD0 || b == 0xC3 || b == 0xD2;
        }
        for (int i = 0; i < 64; ++i)
            d0[i] = cyrillicD0(static_cast<unsigned char>(0x80 + i));
    }
};
constexpr Tables tables;

} // namespace

void foldInto(char* out, const char* text, std::size_t size)
{
    auto* o = reinterpret_cast<unsigned char*>(out);
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    std::size_t i = 0;
    while (i < size) {
        const unsigned char b = s[i];
        if (!tables.pairLead[b]) {
            o[i++] = tables.single[b];
            continue;
        }
        const unsigned char c = i + 1 < size ? s[i + 1] : 0;
        if ((c & 0xC0) != 0x80) { // not the second byte of a character
            o[i++] = b;
            continue;
        }
        Pair p{b, c};
        if (b == 0xD0)
            p = tables.d0[c - 0x80];
        else if (b == 0xC3 && c <= 0x9E && c != 0x97) // Latin-1 capitals except the multiplication sign
            p.next = static_cast<unsigned char>(c + 0x20);
        else if (b == 0xD2 && c == 0x90) // Ukrainian G with upturn
            p.next = 0x91;
        o[i] = p.lead;
        o[i + 1] = p.next;
        i += 2;
    }
}

std::string fold(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    std::string out(std::size_t(utf8.size()), '\0');
    foldInto(out.data(), utf8.constData(), out.size());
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
