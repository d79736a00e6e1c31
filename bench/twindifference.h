#pragma once

// What a raw twin answers against what the program answers, in words: an
// empty text when they agree, else the first case where they differ with
// both values. The benchmarks compare each twin once per run at full size;
// the twin test compares them on a small set with the cases that matter.

#include "contracttwins.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class Recordset;

// Texts that hold capitals of every part of the Cyrillic alphabet in the
// stored data, asked in small letters (and a few in capitals), so a twin
// that folds only some letters finds or counts other contracts.
const QStringList& checkedTexts();

// The contracts found one after another from the first, by the program
// (`set`) and by the twin, at most `limit` of them (0: all).
QString searchDifference(Recordset& set, RawContracts& raw, const QString& text, int limit);
// The contracts the text is counted in.
QString countDifference(Recordset& set, RawContracts& raw, const QString& text);
// The contract found by its number.
QString keyLookupDifference(Recordset& set, RawContracts& raw, qint64 number);
// The first of the `cases` whose check answers a difference; empty when none does.
template <class Range, class Check> QString firstDifference(const Range& cases, const Check& check)
{
    for (const auto& c : cases) {
        const QString d = check(c);
        if (!d.isEmpty())
            return d;
    }
    return QString();
}

// Rows of a table (each a text of its fields), in order.
QString rowsDifference(const char* table, const std::vector<std::string>& twin,
                       const std::vector<std::string>& program);
// A file's bytes: the line (from 1) and the byte in it (from 1) where they
// first differ, with both bytes.
QString bytesDifference(const QByteArray& twin, const QByteArray& program);
