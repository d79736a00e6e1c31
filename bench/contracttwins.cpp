/*
 * Raw SQLite twins of the contract search, display and start-up. RawContracts registers folded_in
 * on its base_kasi.db connection; findNext and count bind the search text folded once, and
 * folded_in folds each searched field the same way before a byte substring match. Showing a
 * contract steps a prepared row, reads its fields from column 3 on, then fills ContractLinks from
 * one aggregate pass over Kasi_all and one count on sets.db, which is opened on first use. Every
 * statement is reset after use, so the next call can bind it again.
 */
#include "contracttwins.h"

#include <QChar>

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace
{

// Folds letter case of UTF-8 text by code point, as the programs' finds do:
// Unicode's simple case folding, with "İ" as "i"; a byte that is not part of
// well-formed UTF-8 stays. ASCII and two-byte Cyrillic without a look-up.
void fold(const unsigned char* s, std::size_t n, std::string& out)
{
    // Leaves room for the output to grow by half the input's bytes, as when a two-byte code point
    // folds to a three-byte one; the final resize trims to the bytes written.
    out.resize(n + n / 2);
    std::size_t o = 0;
    for (std::size_t i = 0; i < n;) {
        const unsigned b = s[i];
        if (b < 0x80) {
            out[o++] = char(b >= 'A' && b <= 'Z' ? b + 0x20 : b);
            ++i;
            continue;
        }
        // Only lead bytes C2–F4 start a sequence; C0, C1, F5 and up, and stray continuation bytes
        // get length 0 and are copied unchanged.
        const unsigned length = b >= 0xC2 && b <= 0xDF   ? 2
                                : b >= 0xE0 && b <= 0xEF ? 3
                                : b >= 0xF0 && b <= 0xF4 ? 4
                                                         : 0;
        // A sequence cut short by the end of the text is not read past n.
        bool wellFormed = length != 0 && i + length <= n;
        for (unsigned k = 1; wellFormed && k < length; ++k)
            wellFormed = (s[i + k] & 0xC0) == 0x80;
        if (!wellFormed) {
            out[o++] = char(b);
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07. For example, "Д" (D0
        // 94) gives 0x10 << 6 | 0x14 = 0x414, which becomes 0x434 ("д", D0 B4).
        char32_t u = b & (0x7Fu >> length);
        for (unsigned k = 1; k < length; ++k)
            u = (u << 6) | (s[i + k] & 0x3Fu);
        // Ѐ–Џ moves by 0x50 and А–Я by 0x20; lowercase Cyrillic 0x430–0x45F is already folded and
        // skips the Qt look-up.
        if (u >= 0x400 && u <= 0x40F)
            u += 0x50;
        else if (u >= 0x410 && u <= 0x42F)
            u += 0x20;
        else if (u == 0x130)
            u = U'i';
        else if (u >= 0x80 && !(u >= 0x430 && u <= 0x45F))
            u = QChar::toCaseFolded(u);
        i += length;
        // Re-encodes, because the folded code point may need a different byte count than the
        // original.
        if (u < 0x80) {
            out[o++] = char(u);
        } else if (u < 0x800) {
            out[o++] = char(0xC0 | (u >> 6));
            out[o++] = char(0x80 | (u & 0x3F));
        } else if (u < 0x10000) {
            out[o++] = char(0xE0 | (u >> 12));
            out[o++] = char(0x80 | ((u >> 6) & 0x3F));
            out[o++] = char(0x80 | (u & 0x3F));
        } else {
            out[o++] = char(0xF0 | (u >> 18));
            out[o++] = char(0x80 | ((u >> 12) & 0x3F));
            out[o++] = char(0x80 | ((u >> 6) & 0x3F));
            out[o++] = char(0x80 | (u & 0x3F));
        }
    }
    out.resize(o);
}

// folded_in(folded text, field...): the text is folded by the caller once.
void foldedIn(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    // Reused across calls, so folding each field keeps the buffer's capacity instead of
    // allocating.
    static std::string field;
    const auto* needle = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    // A NULL search text matches no row.
    if (!needle) {
        sqlite3_result_int(context, 0);
        return;
    }
    const std::string_view wanted(needle, std::size_t(sqlite3_value_bytes(argv[0])));
    // A text of ASCII without letters (a tax number) is found in a field as
    // stored: folding changes only letters' bytes.
    const bool caseless = std::none_of(wanted.begin(), wanted.end(), [](char c) {
        // A folded needle never holds A–Z, so only bytes of 0x80 and up or a–z mean the fields
        // must be folded before comparing.
        return (unsigned char)c >= 0x80 || (c >= 'a' && c <= 'z');
    });
    for (int a = 1; a < argc; ++a) {
        const unsigned char* text = sqlite3_value_text(argv[a]);
        // NULL fields are skipped; the remaining fields are tried in argument order and the first
        // hit ends the call.
        if (!text)
            continue;
        const std::size_t size = std::size_t(sqlite3_value_bytes(argv[a]));
        std::string_view hay(reinterpret_cast<const char*>(text), size);
        if (!caseless) {
            fold(text, size, field);
            hay = field;
        }
        if (hay.find(wanted) != std::string_view::npos) {
            sqlite3_result_int(context, 1);
            return;
        }
    }
    sqlite3_result_int(context, 0);
}

QByteArray folded(const QString& text)
{
    // Uses the same fold as foldedIn applies to fields, so both sides of the match are folded
    // alike.
    const QByteArray utf8 = text.toUtf8();
    std::string out;
    fold(reinterpret_cast<const unsigned char*>(utf8.constData()), std::size_t(utf8.size()), out);
    return QByteArray::fromStdString(out);
}

const QByteArray& searchedFieldList()
{
    // Built once, as "Number, Number_EKA, …, Mol", and spliced into the SQL text as folded_in's
    // field arguments.
    static const QByteArray list = [] {
        QByteArray text;
        for (const char* f : kSearchedFields)
            text += (text.isEmpty() ? "" : ", ") + QByteArray(f);
        return text;
    }();
    return list;
}

// A value as the counters take it: blanks trimmed; a blank one is no value,
// which matches nothing.
QByteArray counted(const QByteArray& value)
{
    QByteArray v = value;
    // Only spaces are trimmed, matching the SQL side's trim(x, ' ').
    while (v.startsWith(' '))
        v.remove(0, 1);
    while (v.endsWith(' '))
        v.chop(1);
    return v.isEmpty() ? QByteArray() : v;
}

QStringList pickList(const QString& folder, const char* file)
{
    RawFile db(folder, file);
    sqlite3_stmt* st = db.statement("SELECT model FROM models ORDER BY rowid");
    QStringList items;
    while (db.step(st))
        items << QString::fromUtf8(columnBytes(st, 0)).trimmed();
    sqlite3_reset(st);
    // Rows come in rowid order and are then sorted ignoring case.
    std::sort(items.begin(), items.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; });
    return items;
}

} // namespace

RawContracts::RawContracts(const QString& folder) : folder_(folder), kasi_(folder, "base_kasi.db")
{
    // The argument count -1 makes the function variadic; it exists on this connection only, so
    // statements on sets_ cannot call it.
    sqlite3_create_function_v2(kasi_.handle(), "folded_in", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               &foldedIn, nullptr, nullptr, nullptr);
}

RawSide::RawSide(const QString& folder, RawWriter w) : raw(folder), writer(w)
{
    // Only AnotherConnection opens a second connection, which is what byAnotherProgram reports.
    if (writer == RawWriter::AnotherConnection)
        other = std::make_unique<RawFile>(folder, "base_kasi.db");
}

bool RawSide::write(int number)
{
    // Writes through the second connection when there is one, otherwise through the twin's own
    // base_kasi.db connection.
    return writer == RawWriter::None || (other ? *other : raw.kasi()).writePhone(number);
}

qint64 RawContracts::findNext(const QString& text, qint64 after)
{
    // With after = 0, the search starts at the table's first positive rowid.
    static const QByteArray sql = "SELECT rowid FROM Kasi_all WHERE rowid > ?2 AND folded_in(?1, " +
                                  searchedFieldList() + ") ORDER BY rowid LIMIT 1";
    sqlite3_stmt* find = kasi_.statement(sql.constData());
    bindText(find, 1, folded(text));
    sqlite3_bind_int64(find, 2, after);
    const qint64 row = kasi_.step(find) ? sqlite3_column_int64(find, 0) : 0;
    sqlite3_reset(find);
    return row;
}

int RawContracts::count(const QString& text)
{
    static const QByteArray sql = "SELECT count(*) FROM Kasi_all WHERE folded_in(?1, " + searchedFieldList() + ")";
    sqlite3_stmt* st = kasi_.statement(sql.constData());
    bindText(st, 1, folded(text));
    // count(*) always yields one row, so the step's result needs no check.
    kasi_.step(st);
    const int n = sqlite3_column_int(st, 0);
    sqlite3_reset(st);
    return n;
}

qint64 RawContracts::keyLookup(qint64 number)
{
    sqlite3_stmt* find = kasi_.statement("SELECT rowid FROM Kasi_all WHERE rowid = ?");
    sqlite3_bind_int64(find, 1, number);
    const qint64 row = kasi_.step(find) ? sqlite3_column_int64(find, 0) : 0;
    sqlite3_reset(find);
    return row;
}

// One pass over the contracts gives the device's and the client's counts and
// the flag (its date check only where the tax number holds the client's);
// one over the dossier lines gives the repairs. Every stored validity end
// has the form dd.mm.yyyy.
ContractLinks RawContracts::links(sqlite3_stmt* row, int today)
{
    // Columns 0–2 are Number, Number_EKA and Dan_Number, as kShowByNumber selects them.
    const QByteArray number = counted(columnBytes(row, 0));
    const QByteArray device = counted(columnBytes(row, 1));
    const QByteArray client = counted(columnBytes(row, 2));
    ContractLinks links;
    // Each sum counts the rows where the comparison is true, and gives 0 when none match. The max
    // is 1 when any row naming the client has an end date before today. For example, "05.03.2024"
    // becomes 20240305, which is compared with ?4. With no matching row the max is NULL, which
    // reads as 0.
    sqlite3_stmt* pass = kasi_.statement(
        "SELECT sum(trim(Number_EKA, ' ') = ?1), sum(trim(Dan_Number, ' ') = ?2), "
        "max(CASE WHEN folded_in(?3, Dan_Number) THEN trim(End_Data, ' ') GLOB "
        "'[0-9][0-9].[0-9][0-9].[0-9][0-9][0-9][0-9]' AND CAST(substr(trim(End_Data, ' '), 7, 4) || "
        "substr(trim(End_Data, ' '), 4, 2) || substr(trim(End_Data, ' '), 1, 2) AS INTEGER) < ?4 END) "
        "FROM Kasi_all");
    bindText(pass, 1, device);
    bindText(pass, 2, client);
    // A blank client stays null; otherwise it is folded, because folded_in expects a folded first
    // argument.
    bindText(pass, 3, client.isNull() ? client : folded(QString::fromUtf8(client)));
    sqlite3_bind_int(pass, 4, today);
    kasi_.step(pass);
    links.devices = sqlite3_column_int(pass, 0);
    links.clients = sqlite3_column_int(pass, 1);
    links.expired = sqlite3_column_int(pass, 2) != 0;
    sqlite3_reset(pass);

    // sets.db is opened once, here, and kept for later displays.
    if (!sets_)
        sets_ = std::make_unique<RawFile>(folder_, "sets.db");
    sqlite3_stmt* repairs = sets_->statement("SELECT count(*) FROM dosie WHERE trim(dognmbr, ' ') = ?");
    bindText(repairs, 1, number);
    sets_->step(repairs);
    links.repairs = sqlite3_column_int(repairs, 0);
    sqlite3_reset(repairs);
    return links;
}

bool RawContracts::show(sqlite3_stmt* row, int today, QStringList& fields, ContractLinks& links)
{
    // When there is no row, fields and links keep their previous contents.
    const bool found = kasi_.step(row);
    if (found) {
        fields.clear();
        // Columns from 3 on are the ones the `*` expands to.
        for (int c = 3; c < sqlite3_column_count(row); ++c)
            fields << QString::fromUtf8(columnBytes(row, c));
        links = this->links(row, today);
    }
    sqlite3_reset(row);
    return found;
}

namespace
{
const char* const kShowByNumber = "SELECT Number, Number_EKA, Dan_Number, * FROM Kasi_all WHERE Number = ?";
}

bool RawContracts::show(int number, int today, QStringList& fields, ContractLinks& links)
{
    sqlite3_stmt* row = kasi_.statement(kShowByNumber);
    sqlite3_bind_int(row, 1, number);
    return show(row, today, fields, links);
}

QStringList RawContracts::fieldNames()
{
    // Column names are known once the statement is prepared, so no row is stepped.
    sqlite3_stmt* row = kasi_.statement(kShowByNumber);
    QStringList names;
    for (int c = 3; c < sqlite3_column_count(row); ++c)
        names << QString::fromUtf8(sqlite3_column_name(row, c));
    return names;
}

bool RawContracts::showLast(int today, QStringList& fields, ContractLinks& links)
{
    return show(kasi_.statement("SELECT Number, Number_EKA, Dan_Number, * FROM Kasi_all ORDER BY rowid DESC LIMIT 1"),
                today, fields, links);
}

bool rawStartUp(const QString& folder, int today, StartUpValues& values)
{
    values.directorates = pickList(folder, "dann.db");
    values.models = pickList(folder, "list.db");
    // The connections live only for this call.
    RawContracts contracts(folder);
    return contracts.showLast(today, values.contract, values.links);
}
