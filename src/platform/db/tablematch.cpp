// The finds and counts over the columns a TableCache holds: criteria
// evaluated row by row in memory, and the rows they land on.

#include "tablecache.h"

#include "casefold.h"
#include "sqlvalue.h"
#include "tablecolumn.h"

#include <QMetaType>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

// ---- RowBits

std::size_t RowBits::nextSet(std::size_t from) const
{
    // A start at or past size() finds nothing, and a bitmap of no rows is always past; this also
    // keeps words_ from being read out of range.
    if (from >= rows_)
        return npos;
    std::size_t w = from >> 6;
    // The mask clears the bits below `from` in its word: for from = 70 the word is 1 and bits 64
    // to 69 are cleared.
    std::uint64_t bits = words_[w] & (~std::uint64_t(0) << (from & 63));
    while (true) {
        if (bits) {
            const std::size_t i = (w << 6) + std::size_t(std::countr_zero(bits));
            // Bits of the last word beyond size() are no rows, so a hit there counts as none.
            return i < rows_ ? i : npos;
        }
        if (++w >= words_.size())
            return npos;
        bits = words_[w];
    }
}

std::size_t RowBits::previousSet(std::size_t from) const
{
    if (rows_ == 0)
        return npos;
    // A start past the last row is clamped to it, so a backward search from npos scans the whole
    // bitmap.
    if (from >= rows_)
        from = rows_ - 1;
    std::size_t w = from >> 6;
    // The mask keeps bits 0 to from & 63 of the word: for from = 5 the shift is 58, leaving the
    // low six bits.
    const unsigned shift = 63 - unsigned(from & 63);
    std::uint64_t bits = words_[w] & (~std::uint64_t(0) >> shift);
    while (true) {
        if (bits)
            return (w << 6) + 63 - std::size_t(std::countl_zero(bits));
        if (w == 0)
            return npos;
        bits = words_[--w];
    }
}

std::size_t RowBits::countBelow(std::size_t end) const
{
    // Whole words are counted by popcount and the partial word is masked: for end = 70, word 0
    // counts whole and word 1 only below bit 6. When end is a multiple of 64 no partial word is
    // read.
    end = std::min(end, rows_);
    std::size_t n = 0;
    const std::size_t full = end >> 6;
    for (std::size_t w = 0; w < full; ++w)
        n += std::size_t(std::popcount(words_[w]));
    if (end & 63)
        n += std::size_t(std::popcount(words_[full] & ((std::uint64_t(1) << (end & 63)) - 1)));
    return n;
}

RowBits& RowBits::operator&=(const RowBits& o)
{
    // Indexes `o` by this bitmap's words, so `o` must have at least as many; bitmaps built over
    // the same row count have equally many.
    for (std::size_t w = 0; w < words_.size(); ++w)
        words_[w] &= o.words_[w];
    return *this;
}

RowBits& RowBits::operator|=(const RowBits& o)
{
    for (std::size_t w = 0; w < words_.size(); ++w)
        words_[w] |= o.words_[w];
    return *this;
}

// ---- values of criteria

namespace
{

// `d` holds the value for whole numbers too (see intNumber), so a whole number compares with a
// fraction through it.
struct Number {
    bool valid = false;
    bool isInt = false;
    qint64 i = 0;
    double d = 0;
};

Number intNumber(qint64 v)
{
    return Number{true, true, v, double(v)};
}

Number realNumber(double v)
{
    // Infinity and NaN are no numbers, so such a value compares with nothing.
    if (!std::isfinite(v))
        return {};
    return Number{true, false, 0, v};
}

// A decimal number as criteria write it: optional sign, digits, optional
// decimal point with digits. Anything else ("1 or Number>0", "abc") is not one.
Number parseNumber(const QString& raw)
{
    // Surrounding spaces are allowed: " 12 " parses as 12.
    const QString text = raw.trimmed();
    int i = 0;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    int digits = 0, points = 0;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        // Only one decimal point is taken, so "1.2.3" is no number, while ".5" is one and "." (no
        // digits) is not.
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            ++digits;
        else if (c == QLatin1Char('.') && points == 0)
            ++points;
        else
            return {};
    }
    if (digits == 0)
        return {};
    // A whole number too large for qint64 fails toLongLong and is taken as a double instead.
    if (points == 0) {
        bool ok = false;
        const qint64 v = text.toLongLong(&ok);
        if (ok)
            return intNumber(v);
    }
    bool ok = false;
    const double d = text.toDouble(&ok);
    return ok ? realNumber(d) : Number{};
}

Number toNumber(const QVariant& v)
{
    // An invalid or null value is no number, so it matches no number field.
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Bool:
        return intNumber(v.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return intNumber(v.toLongLong());
    // A ULongLong above the qint64 maximum falls back to a double.
    case QMetaType::ULongLong: {
        const qulonglong u = v.toULongLong();
        if (u <= qulonglong(std::numeric_limits<qint64>::max()))
            return intNumber(qint64(u));
        return realNumber(double(u));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return realNumber(v.toDouble());
    default:
        // Texts and other types go through their text, so the text "12" compares as the number 12.
        return parseNumber(v.toString());
    }
}

// Gives -1, 0 or 1 using only operator<.
template <class T> int threeWay(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

bool outcome(Criteria::Op op, int cmp)
{
    // Ops other than the six comparisons give false.
    switch (op) {
    case Criteria::Op::Equals:
        return cmp == 0;
    case Criteria::Op::NotEquals:
        return cmp != 0;
    case Criteria::Op::Less:
        return cmp < 0;
    case Criteria::Op::LessOrEqual:
        return cmp <= 0;
    case Criteria::Op::Greater:
        return cmp > 0;
    case Criteria::Op::GreaterOrEqual:
        return cmp >= 0;
    default:
        return false;
    }
}

// A like pattern in folded text: literals between "any run" wildcards.
struct Glob {
    std::vector<std::string> literals;
    bool wildcard = false;
    bool anyAtStart = false;
    bool anyAtEnd = false;

    explicit Glob(const Pattern& pattern)
    {
        std::string current;
        bool pendingAny = false;
        // Runs of wildcards fold into one and text pieces next to each other join: the pieces *,
        // "ab", *, "c" give literals {"ab", "c"} with anyAtStart true and anyAtEnd false.
        for (const Pattern::Piece& piece : pattern.pieces()) {
            if (piece.wildcard) {
                wildcard = true;
                pendingAny = true;
                // A wildcard counts as leading only while no text has been seen.
                if (literals.empty() && current.empty())
                    anyAtStart = true;
                continue;
            }
            // An empty text piece leaves a pending wildcard pending, so "a*" "" "*b" still splits
            // into "a" and "b".
            if (piece.text.isEmpty())
                continue;
            if (pendingAny && !current.empty()) {
                literals.push_back(std::move(current));
                current.clear();
            }
            pendingAny = false;
            current += casefold::fold(piece.text);
        }
        if (!current.empty())
            literals.push_back(std::move(current));
        anyAtEnd = pendingAny;
    }

    // "*text*": a hit of the text anywhere is a match.
    bool isContains() const { return wildcard && anyAtStart && anyAtEnd && literals.size() == 1; }

    bool matches(std::string_view s) const
    {
        // Without a wildcard the whole cell must equal the literal, or be empty when there is
        // none.
        if (!wildcard)
            return s == (literals.empty() ? std::string_view() : std::string_view(literals.front()));
        // Literals are matched left to right, each after the end of the one before. For "*ab*c"
        // against "xabyc": "ab" is found at 1, pos becomes 3, and "c" is the suffix. With a
        // wildcard and no literals (pattern "*") the loop is empty and every text matches.
        std::size_t pos = 0, first = 0, last = literals.size();
        if (!anyAtStart) {
            if (!s.starts_with(literals.front()))
                return false;
            pos = literals.front().size();
            first = 1;
        }
        if (!anyAtEnd)
            last = literals.size() - 1;
        for (std::size_t j = first; j < last; ++j) {
            const std::size_t hit = s.find(literals[j], pos);
            if (hit == std::string_view::npos)
                return false;
            pos = hit + literals[j].size();
        }
        if (!anyAtEnd) {
            const std::string& suffix = literals.back();
            // The size check keeps the suffix from overlapping what was matched: "ab*b" against
            // "ab" has pos 2, and 2 < 2 + 1 fails though the text ends with "b".
            return s.size() >= pos + suffix.size() && s.ends_with(suffix);
        }
        return true;
    }

    // The longest literal that can be searched for in a whole column.
    const std::string* probe() const
    {
        // Picks the longest literal with no '\0', which every matching cell must contain; none (a
        // pattern of only wildcards, or empty) means each row is tested on its own.
        const std::string* best = nullptr;
        for (const std::string& lit : literals)
            if (lit.find('\0') == std::string::npos && (!best || lit.size() > best->size()))
                best = &lit;
        return best;
    }
};

void appendKeyText(std::string& key, const QString& text)
{
    // The byte count before the text keeps keys apart that would join alike: "ab" then "c" is
    // "2:ab1:c", "a" then "bc" is "1:a2:bc".
    const QByteArray utf8 = text.toUtf8();
    key += std::to_string(utf8.size());
    key += ':';
    key.append(utf8.constData(), std::size_t(utf8.size()));
}

} // namespace

std::string criteriaKey(const Criteria::Node* node)
{
    // No criteria has its own key.
    if (!node)
        return "0";
    // Appended piece by piece: GCC 12 at -O2 takes "(" + std::to_string(...)
    // for an overlapping copy and warns.
    std::string key(1, '(');
    key += std::to_string(int(node->op));
    switch (node->op) {
    case Criteria::Op::Or:
    case Criteria::Op::And:
        key += criteriaKey(node->left.get());
        key += criteriaKey(node->right.get());
        break;
    case Criteria::Op::Not:
        key += criteriaKey(node->left.get());
        break;
    case Criteria::Op::Like:
        // The field is lowered because fields are found in any letter case; a wildcard is '*'
        // while texts are length-prefixed, so a literal "*" differs from a wildcard.
        appendKeyText(key, node->field.toLower());
        for (const Pattern::Piece& piece : node->pattern.pieces()) {
            if (piece.wildcard)
                key += '*';
            else
                appendKeyText(key, piece.text);
        }
        break;
    case Criteria::Op::IsNull:
        appendKeyText(key, node->field.toLower());
        break;
    default:
        appendKeyText(key, node->field.toLower());
        // The type id goes into the key, so the number 5 and the text "5" give two keys.
        if (isNullValue(node->value)) {
            key += 'n';
        } else {
            key += std::to_string(node->value.typeId());
            appendKeyText(key, node->value.toString());
        }
        break;
    }
    key += ')';
    return key;
}

CriteriaNumber criteriaNumber(const QVariant& value)
{
    const Number v = toNumber(value);
    return CriteriaNumber{v.valid, v.isInt, v.i, v.d};
}

bool keyEquality(const TableInfo& info, const Criteria::Node* node, std::optional<qint64>* row)
{
    // Only an Equals on the rowid column names a single row.
    if (!node || node->op != Criteria::Op::Equals)
        return false;
    const int c = info.find(node->field);
    if (c < 0 || !info.columns[c].rowid)
        return false;
    // Reset first, so `row` stays empty when the value cannot be a key.
    row->reset();
    // As the comparison over the held rows: by value, a non-number matches nothing.
    const Number v = toNumber(node->value);
    if (v.valid && v.isInt)
        *row = v.i;
    else if (v.valid && std::trunc(v.d) == v.d && std::fabs(v.d) < 9.0e18)
        *row = qint64(v.d);
    return true;
}

const RowBits& TableCache::matches(const Criteria::Node* node)
{
    std::string key = criteriaKey(node);
    // A kept result is moved to the end as most recent; the returned reference points into memo_,
    // so it need not outlast the next call.
    const auto kept = std::find_if(memo_.begin(), memo_.end(), [&](const auto& m) { return m.first == key; });
    if (kept != memo_.end()) {
        std::rotate(kept, kept + 1, memo_.end());
    } else {
        // At most eight results are kept; the oldest, at the front, goes.
        if (memo_.size() >= 8)
            memo_.erase(memo_.begin());
        // Values that outgrew their slots since the last find take theirs.
        for (const auto& col : columns_)
            if (col)
                col->settle();
        // A find needs only the true rows, so no false rows are worked out at the top.
        memo_.emplace_back(std::move(key), evaluate(node, false).yes);
    }
    return memo_.back().second;
}

TableCache::Truth TableCache::evaluate(const Criteria::Node* node, bool wantNo) const
{
    const std::size_t n = rowids_.size();
    // No criteria gives an empty result: no row matches.
    if (!node)
        return Truth(n, wantNo);
    switch (node->op) {
    case Criteria::Op::Or: {
        Truth a = evaluate(node->left.get(), wantNo);
        const Truth b = evaluate(node->right.get(), wantNo);
        // Or is true where either side is true and false only where both are false; a false with
        // an unknown stays unknown.
        a.yes |= b.yes;
        if (wantNo)
            a.no &= b.no;
        return a;
    }
    case Criteria::Op::And: {
        Truth a = evaluate(node->left.get(), wantNo);
        const Truth b = evaluate(node->right.get(), wantNo);
        // And is true only where both are true and false where either is false.
        a.yes &= b.yes;
        if (wantNo)
            a.no |= b.no;
        return a;
    }
    case Criteria::Op::Not: {
        // Not needs its child's false rows; swapping keeps unknown rows unknown under the
        // negation.
        Truth a = evaluate(node->left.get(), true);
        std::swap(a.yes, a.no);
        return a;
    }
    case Criteria::Op::Like:
        return like(*node, wantNo);
    case Criteria::Op::IsNull:
        return isNull(*node, wantNo);
    default:
        return compare(*node, wantNo);
    }
}

// Comparisons follow SQL: a field without a value gives neither true nor
// false, so it matches neither the comparison nor its negation.
TableCache::Truth TableCache::compare(const Criteria::Node& node, bool wantNo) const
{
    const std::size_t n = rowids_.size();
    Truth t(n, wantNo);
    const int c = info_->find(node.field);
    // A field the table lacks leaves every row unknown.
    if (c < 0)
        return t;
    const ColumnInfo& info = info_->columns[c];
    if (info.kind == ColumnInfo::Kind::Number) {
        // A value that is not a number makes no comparison with a number field.
        const Number v = toNumber(node.value);
        if (!v.valid)
            return t;
        if (info.rowid) {
            // The key is the rowid itself, held without reading the field.
            if (node.op == Criteria::Op::Equals && v.isInt) {
                const auto at = std::lower_bound(rowids_.begin(), rowids_.end(), v.i);
                if (at != rowids_.end() && *at == v.i)
                    t.yes.set(std::size_t(at - rowids_.begin()));
                if (wantNo)
                    for (std::size_t i = 0; i < n; ++i)
                        if (!t.yes.test(i))
                            t.no.set(i);
                return t;
            }
            for (std::size_t i = 0; i < n; ++i) {
                // A fraction compares as a double: rowid 3 is less than 3.5.
                const int cmp = v.isInt ? threeWay(rowids_[i], v.i) : threeWay(double(rowids_[i]), v.d);
                t.put(i, outcome(node.op, cmp));
            }
            return t;
        }
        // A column not loaded leaves every row unknown.
        if (!columns_[std::size_t(c)])
            return t;
        const Column& col = *columns_[std::size_t(c)];
        for (std::size_t i = 0; i < n; ++i) {
            int cmp;
            switch (col.type[i]) {
            case TableCache::Null:
                continue;
            case TableCache::Integer:
                cmp = v.isInt ? threeWay(col.ints[i], v.i) : threeWay(double(col.ints[i]), v.d);
                break;
            case TableCache::Float:
                cmp = threeWay(col.reals[i], v.d);
                break;
            default: // a text in a number field sorts after every number
                cmp = 1;
                break;
            }
            t.put(i, outcome(node.op, cmp));
        }
        return t;
    }
    // Comparing a text field with no value is unknown for every row, as in SQL.
    if (isNullValue(node.value) || !columns_[std::size_t(c)])
        return t;
    const Column& col = *columns_[std::size_t(c)];
    const std::string v = casefold::fold(node.value.toString());
    // The fast path takes only an Equals that needs no false rows and a nonempty value without
    // '\0', which cannot match a slot's padding.
    if (node.op == Criteria::Op::Equals && !wantNo && !v.empty() && v.find('\0') == std::string::npos) {
        // Search the whole column for the text; a hit that is a whole cell matches.
        const std::string_view text(col.text);
        std::size_t pos = 0;
        auto rowStart = col.start.begin();
        while ((pos = casefold::find(text, pos, v)) != std::string_view::npos) {
            // Hits come in ascending order, so the search for the hit's row starts at the last one
            // found; the slot before the first start above pos holds it: with starts {0, 4, 9} and
            // pos 5 that is row 1.
            rowStart = std::upper_bound(rowStart, col.start.end(), std::uint32_t(pos)) - 1;
            const std::size_t row = std::size_t(rowStart - col.start.begin());
            // The hit must start at its cell and be exactly as long as it.
            if (col.start[row] == pos && col.size[row] == v.size() && col.type[row] != TableCache::Null)
                t.yes.set(row);
            // One hit settles a row, so the search goes on from the next slot.
            pos = col.slotEnd(row);
        }
        return t;
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (col.type[i] == TableCache::Null)
            continue;
        // Cells and value compare as folded bytes, so order and equality ignore letter case.
        t.put(i, outcome(node.op, col.cell(i).compare(v)));
    }
    return t;
}

TableCache::Truth TableCache::like(const Criteria::Node& node, bool wantNo) const
{
    const std::size_t n = rowids_.size();
    Truth t(n, wantNo);
    const int c = info_->find(node.field);
    if (c < 0 || !columns_[std::size_t(c)])
        return t;
    const Column& col = *columns_[std::size_t(c)];
    const Glob glob(node.pattern);
    // Every matching cell contains the probe, so only cells with a hit of it are tested; for
    // "*text*" the hit alone is the match.
    if (const std::string* probe = glob.probe()) {
        // Search the whole column at once; each hit names its row.
        const std::string_view text(col.text);
        const bool direct = glob.isContains();
        std::size_t pos = 0;
        auto rowStart = col.start.begin();
        while ((pos = casefold::find(text, pos, *probe)) != std::string_view::npos) {
            rowStart = std::upper_bound(rowStart, col.start.end(), std::uint32_t(pos)) - 1;
            const std::size_t row = std::size_t(rowStart - col.start.begin());
            if (direct || glob.matches(col.cell(row)))
                t.yes.set(row);
            pos = col.slotEnd(row);
        }
    } else {
        // Without a probe each non-null cell is tested: "*" matches every one, an empty pattern
        // only empty cells.
        for (std::size_t i = 0; i < n; ++i)
            if (col.type[i] != TableCache::Null && glob.matches(col.cell(i)))
                t.yes.set(i);
    }
    // Null cells are neither like nor unlike the pattern; they stay unknown.
    if (wantNo)
        for (std::size_t i = 0; i < n; ++i)
            if (col.type[i] != TableCache::Null && !t.yes.test(i))
                t.no.set(i);
    return t;
}

TableCache::Truth TableCache::isNull(const Criteria::Node& node, bool wantNo) const
{
    const std::size_t n = rowids_.size();
    Truth t(n, wantNo);
    const int c = info_->find(node.field);
    if (c < 0)
        return t;
    // The key never lacks a value, so each row is false.
    if (info_->columns[c].rowid) { // a key always has a value
        for (std::size_t i = 0; wantNo && i < n; ++i)
            t.no.set(i);
        return t;
    }
    if (!columns_[std::size_t(c)])
        return t;
    const Column& col = *columns_[std::size_t(c)];
    for (std::size_t i = 0; i < n; ++i) {
        // IsNull is never unknown: each row is true or false.
        t.put(i, col.type[i] == TableCache::Null);
    }
    return t;
}

bool criteriaColumns(const TableInfo& info, const Criteria::Node* node, std::vector<int>* columns,
                     QString* unknown)
{
    if (!node)
        return true;
    switch (node->op) {
    case Criteria::Op::Or:
    case Criteria::Op::And:
        return criteriaColumns(info, node->left.get(), columns, unknown) &&
               criteriaColumns(info, node->right.get(), columns, unknown);
    case Criteria::Op::Not:
        return criteriaColumns(info, node->left.get(), columns, unknown);
    default:
        break;
    }
    // The walk stops at the first field the table lacks; fields found before it stay in `columns`,
    // and a field used twice is added twice.
    const int c = info.find(node->field);
    if (c < 0) {
        *unknown = node->field;
        return false;
    }
    // Comparisons with the key need only the keys; a like reads its text.
    if (!info.columns[c].rowid || node->op == Criteria::Op::Like)
        columns->push_back(c);
    return true;
}

std::size_t cachedFind(const RowBits& hits, const std::vector<qint64>& ids, const SetRows& set,
                       SetRows::Step s)
{
    using Step = SetRows::Step;
    if (ids.empty())
        return RowBits::npos;
    std::size_t i = RowBits::npos;
    // First and After scan forward; any other step scans backward from the last row.
    if (s == Step::First || s == Step::After) {
        std::size_t from = 0;
        // An After from before the first row starts at row 0, as First does.
        if (s == Step::After && !set.bof) {
            if (set.eof)
                return RowBits::npos;
            // The first cached row above the current one, which need not be cached itself.
            from = std::size_t(std::upper_bound(ids.begin(), ids.end(), set.current) - ids.begin());
        }
        // Matching rows outside the set are skipped until a member or the end.
        for (i = hits.nextSet(from); i != RowBits::npos && !set.isMember(ids[i]); i = hits.nextSet(i + 1)) {
        }
        return i;
    }
    std::size_t from = ids.size() - 1;
    // A Before from after the last row keeps the last row as start.
    if (s == Step::Before && !set.eof) {
        if (set.bof)
            return RowBits::npos;
        // The rows below the current one end at its lower bound; none below it gives npos.
        const std::size_t below =
            std::size_t(std::lower_bound(ids.begin(), ids.end(), set.current) - ids.begin());
        if (below == 0)
            return RowBits::npos;
        from = below - 1;
    }
    // Stops at row 0 instead of wrapping past it.
    for (i = hits.previousSet(from); i != RowBits::npos && !set.isMember(ids[i]);
         i = i == 0 ? RowBits::npos : hits.previousSet(i - 1)) {
    }
    return i;
}

std::size_t cachedCount(const RowBits& hits, const std::vector<qint64>& ids, const SetRows& set)
{
    // Rows up to openMax belong to the set; later ones only when it added them.
    const std::size_t opened =
        std::size_t(std::upper_bound(ids.begin(), ids.end(), set.openMax) - ids.begin());
    // Matches below that index are counted whole by popcount; only later ones are checked against
    // the set one by one.
    std::size_t n = hits.countBelow(opened);
    for (std::size_t i = hits.nextSet(opened); i != RowBits::npos; i = hits.nextSet(i + 1))
        if (set.inOwn(ids[i]))
            ++n;
    return n;
}
