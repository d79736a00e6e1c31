#pragma once

// The layout of one column a TableCache holds, shared by its loading
// (tablecache.cpp) and its finds (tablematch.cpp).

#include "casefold.h"
#include "tablecache.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Every cell folded into one block of text, so that a like over the whole
// column is one search. Each cell has a slot: its bytes, then '\0' bytes up to
// and including the slot's end. A search text never holds '\0' (see
// Glob::probe), so a hit never spans two cells.
struct TableCache::Column {
    std::string text;
    std::vector<std::uint32_t> start, size;
    std::vector<unsigned char> type;
    std::vector<qint64> ints;  // for Integer cells; empty while the column has none
    std::vector<double> reals; // for Float cells
    // Rows whose value outgrew its slot, folded, until settle() lays them out.
    std::unordered_map<std::size_t, std::string> grown;

    std::size_t rows() const { return type.size(); }
    std::string_view cell(std::size_t r) const { return std::string_view(text.data() + start[r], size[r]); }
    std::size_t slotEnd(std::size_t r) const { return r + 1 < start.size() ? start[r + 1] : text.size(); }

    void setNumbers(std::size_t r, const Cell& c)
    {
        const bool numeric = c.type == TableCache::Integer || c.type == TableCache::Float;
        if (!numeric && ints.empty())
            return;
        if (ints.size() < rows()) {
            ints.resize(rows());
            reals.resize(rows());
        }
        ints[r] = c.type == TableCache::Integer ? c.i : 0;
        reals[r] = c.d;
    }

    void append(const Cell& c)
    {
        type.push_back((unsigned char)c.type);
        const std::size_t at = text.size();
        start.push_back(std::uint32_t(at));
        // A folded letter may take more bytes than the stored one.
        text.resize(at + casefold::capacity(c.size) + 1);
        const std::size_t folded = casefold::foldInto(text.data() + at, c.text, c.size);
        text.resize(at + folded + 1);
        text[at + folded] = '\0';
        size.push_back(std::uint32_t(folded));
        setNumbers(rows() - 1, c);
    }

    // The rows of `o` (folded apart, a later stretch of the same rows) after these.
    void appendAll(const Column& o)
    {
        const std::size_t base = text.size(), before = rows();
        text.append(o.text);
        start.reserve(before + o.rows());
        for (std::uint32_t at : o.start)
            start.push_back(std::uint32_t(at + base));
        size.insert(size.end(), o.size.begin(), o.size.end());
        type.insert(type.end(), o.type.begin(), o.type.end());
        if (ints.empty() && o.ints.empty())
            return;
        ints.resize(before);
        reals.resize(before);
        if (o.ints.empty()) {
            ints.resize(rows());
            reals.resize(rows());
        } else {
            ints.insert(ints.end(), o.ints.begin(), o.ints.end());
            reals.insert(reals.end(), o.reals.begin(), o.reals.end());
        }
    }

    // A value that outgrows its slot waits in `grown` with its slot emptied,
    // so that a batch of changed rows costs one layout of the column
    // (settle()), not one per row.
    void replace(std::size_t r, const Cell& c)
    {
        type[r] = (unsigned char)c.type;
        setNumbers(r, c);
        std::string folded(casefold::capacity(c.size), '\0');
        folded.resize(casefold::foldInto(folded.data(), c.text, c.size));
        const std::size_t capacity = slotEnd(r) - start[r] - 1;
        const auto waiting = grown.find(r);
        if (folded.size() <= capacity) {
            if (waiting != grown.end())
                grown.erase(waiting);
            std::copy(folded.begin(), folded.end(), text.begin() + std::ptrdiff_t(start[r]));
            std::fill(text.begin() + std::ptrdiff_t(start[r] + folded.size()),
                      text.begin() + std::ptrdiff_t(start[r] + capacity), '\0');
            size[r] = std::uint32_t(folded.size());
            return;
        }
        std::fill(text.begin() + std::ptrdiff_t(start[r]), text.begin() + std::ptrdiff_t(start[r] + capacity),
                  '\0');
        size[r] = 0;
        if (waiting != grown.end())
            waiting->second.swap(folded);
        else
            grown.emplace(r, std::move(folded));
    }

    // Lays the column out anew once with every grown value in its slot.
    void settle()
    {
        if (grown.empty())
            return;
        std::vector<std::pair<std::size_t, std::string*>> waiting;
        std::size_t extra = 0;
        for (auto& [r, folded] : grown) {
            waiting.emplace_back(r, &folded);
            extra += folded.size();
        }
        std::sort(waiting.begin(), waiting.end());
        std::string laid;
        laid.reserve(text.size() + extra);
        auto next = waiting.begin();
        for (std::size_t j = 0; j < rows(); ++j) {
            const std::size_t at = laid.size();
            if (next != waiting.end() && next->first == j) {
                laid.append(*next->second);
                size[j] = std::uint32_t(next->second->size());
                ++next;
            } else {
                laid.append(cell(j));
            }
            laid.push_back('\0');
            start[j] = std::uint32_t(at);
        }
        text.swap(laid);
        grown.clear();
    }

    void erase(std::size_t r)
    {
        // Its bytes become part of the slot before it and can no longer match.
        std::fill(text.begin() + std::ptrdiff_t(start[r]), text.begin() + std::ptrdiff_t(start[r] + size[r]),
                  '\0');
        if (!grown.empty()) {
            std::unordered_map<std::size_t, std::string> after;
            for (auto& [j, folded] : grown)
                if (j != r)
                    after.emplace(j > r ? j - 1 : j, std::move(folded));
            grown.swap(after);
        }
        type.erase(type.begin() + std::ptrdiff_t(r));
        start.erase(start.begin() + std::ptrdiff_t(r));
        size.erase(size.begin() + std::ptrdiff_t(r));
        if (!ints.empty()) {
            ints.erase(ints.begin() + std::ptrdiff_t(r));
            reals.erase(reals.begin() + std::ptrdiff_t(r));
        }
    }
};
