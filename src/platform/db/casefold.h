#pragma once

#include <QString>

#include <cstddef>
#include <string>
#include <string_view>

// Letter case folding over UTF-8 bytes, as the finds compare texts: Latin
// (ASCII and Latin-1) and Cyrillic capitals become small letters, everything
// else stays. Folding keeps the byte length of every character, so a match in
// folded text lies at the same place as in the stored text.
namespace casefold
{

// Writes the folded form of `size` bytes of UTF-8 text to `out` (`size` bytes).
void foldInto(char* out, const char* text, std::size_t size);

std::string fold(const QString& text);

// The offset of the first occurrence of `needle` at or after `from`, or npos.
std::size_t find(std::string_view haystack, std::size_t from, std::string_view needle);

} // namespace casefold
