#pragma once

#include <QString>

#include <cstddef>
#include <string>
#include <string_view>

// Letter case folding over UTF-8 bytes, as the finds compare texts: every
// letter that has a case in Unicode becomes its one folded form (Unicode's
// simple case folding, one character for one: "Š" and "š", "ǅ" and "ǆ",
// "Σ" and "ς" alike), except that "İ" folds to a plain "i", so that
// "istanbul" finds "İstanbul". Everything else stays as it is, and so does a
// byte that is not part of well-formed UTF-8. A folded character may take
// another number of bytes than the stored one ("Ⱥ" two, "ⱥ" three), so the
// folded text is compared only with folded text.
namespace casefold
{

// The bytes the folded form of `size` bytes of UTF-8 text may need.
constexpr std::size_t capacity(std::size_t size)
{
    return size + size / 2;
}

// Writes the folded form of `size` bytes of UTF-8 text to `out`, which has
// room for capacity(size) bytes; answers the bytes written.
std::size_t foldInto(char* out, const char* text, std::size_t size);

std::string fold(const QString& text);

// The offset of the first occurrence of `needle` at or after `from`, or npos.
std::size_t find(std::string_view haystack, std::size_t from, std::string_view needle);

} // namespace casefold
