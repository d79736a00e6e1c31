// Several windows on one file: each its own Database (or a second set on the
// same Database), one saving while another finds, counts and reads.
#include "dbfixture.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <functional>
#include <map>
#include <set>
#include <sstream>

using Numbers = std::vector<qint64>;

namespace
{

// Decodes the bytes as UTF-8, so the Cyrillic literals below reach the layer and the checks as the
// same text.
QString u(const char* s)
{
    return QString::fromUtf8(s);
}

// Case-insensitive substring test. An invalid QVariant, which is how a column with no value comes
// back, never contains anything, so a row without a firm fails both a like check and, further
// down, its negation.
bool has(const QVariant& v, const QString& text)
{
    return v.isValid() && v.toString().contains(text, Qt::CaseInsensitive);
}

// Case-insensitive whole-text equality, for example "ИВАН" against "иван" is true; a missing value
// never equals anything, not even the empty text.
bool is(const QVariant& v, const QString& text)
{
    return v.isValid() && v.toString().compare(text, Qt::CaseInsensitive) == 0;
}

// A contract as the file holds it now.
struct Row {
    // The three text columns the random steps write. The checks read an invalid QVariant as "no
    // value" and a valid empty string as the empty text, and keep the two apart.
    QVariant firm, model, phone;
};
using Rows = std::map<qint64, Row>;

// Reads every row through whichever connection it is given (a Database or an OtherProgram), keyed
// by Number. Because the map is ordered, every list built from it later comes out in ascending key
// order.
template <class File> Rows rowsOf(File& db)
{
    Rows rows;
    QString error;
    const auto read =
        db.query(QStringLiteral("SELECT Number, Ime_Firma, Model, Phone FROM Kasi_all"), &error);
    // EXPECT rather than ASSERT because the function returns a value; on an error it still hands
    // back whatever rows were read.
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    // Columns come back in SELECT order: 0 is the key, then firm, model and phone.
    for (const auto& r : read)
        rows[r[0].toLongLong()] = Row{r[1], r[2], r[3]};
    return rows;
}

// A criteria and what it means, told independently of the layer.
struct Check {
    // Label printed when the window's answer and the expected answer differ.
    const char* what;
    Criteria criteria;
    // The expected meaning, worked out in plain C++ over the key and the row as the file holds it.
    // It must agree with what the layer does with criteria for every row.
    std::function<bool(qint64, const Row&)> holds;
};

// Built afresh on each call. The cases cover Cyrillic case folding, no value against empty text,
// negation, wildcard runs, a literal underscore, like on the numeric key, and/or combinations, and
// a key compared with text.
std::vector<Check> checks()
{
    const Field firm = field(QStringLiteral("Ime_Firma")), model = field(QStringLiteral("Model")),
                phone = field(QStringLiteral("Phone")), number = field(QStringLiteral("Number"));
    // In each entry, the Criteria goes to the record set and the lambda gives the answer it must
    // match.
    return {
        {"firm like *ива*", firm.like(Pattern::contains(u("ива"))),
         [](qint64, const Row& r) { return has(r.firm, u("ива")); }},
        {"firm = иван", firm.equals(u("иван")), [](qint64, const Row& r) { return is(r.firm, u("иван")); }},
        {"firm is null", firm.isNull(), [](qint64, const Row& r) { return !r.firm.isValid(); }},
        {"not firm like *ива*", !firm.like(Pattern::contains(u("ива"))),
         [](qint64, const Row& r) { return r.firm.isValid() && !has(r.firm, u("ива")); }},
        {"firm like и*н", firm.like(Pattern().literal(u("И")).anyRun().literal(u("Н"))),
         [](qint64, const Row& r) {
             // The pattern's literal letters match in any case, so the text is lowered before the
             // start and end tests. "Ивайло" fails, because it ends in "о"; "иван" passes.
             const QString s = r.firm.toString().toLower();
             // isValid is needed because toString on a missing value gives an empty string, and a
             // missing firm must not match.
             return r.firm.isValid() && s.startsWith(u("и")) && s.endsWith(u("н")) && s.size() >= 2;
         }},
        {"firm like *_*", firm.like(Pattern::contains(QStringLiteral("_"))),
         [](qint64, const Row& r) { return has(r.firm, QStringLiteral("_")); }},
        {"Number like *1*", number.like(Pattern::contains(QStringLiteral("1"))),
         [](qint64 n, const Row&) { return QString::number(n).contains(QLatin1Char('1')); }},
        {"phone like *5* or model like *ѐк*",
         phone.like(Pattern::contains(QStringLiteral("5"))) || model.like(Pattern::contains(u("ѐк"))),
         [](qint64, const Row& r) { return has(r.phone, QStringLiteral("5")) || has(r.model, u("ѐк")); }},
        {"Number > 10 and phone has a value", number.greater(10) && !phone.isNull(),
         [](qint64 n, const Row& r) { return n > 10 && r.phone.isValid(); }},
        {"model = empty text", model.equals(QString()),
         [](qint64, const Row& r) { return r.model.isValid() && r.model.toString().isEmpty(); }},
        {"Number = 7", number.equals(7), [](qint64 n, const Row&) { return n == 7; }},
        {"Number = text 9", number.equals(QStringLiteral("9")), [](qint64 n, const Row&) { return n == 9; }},
    };
}

// Picks uniformly from a fixed pool. The pool includes no value, the empty text, case variants of
// one name and characters such as ' * ? [ ] # _ %, so patterns and equality meet them as stored
// data. It returns a reference into a static array, so the value stays valid after the call.
const QVariant& anyValue(QRandomGenerator& random)
{
    static const QVariant pool[] = {
        QVariant(),       QString(),        QStringLiteral(" "), u("Иван"),   u("ИВАН"), u("иван"),
        u("Ивайло"),      u("Петров"),      u("ivan"),           u("IVAN"),   u("Ѐко"),  u("ѐКО"),
        u("5"),           u("15"),          u("a'b*c?"),         u("[x]#_%"), u("Ива"),  u("ПЛОВДИВ 5"),
        u("иван иванов"), u("ИВАНОВ ИВАН"),
    };
    // bounded(n) yields 0 to n-1, so the index always stays inside the pool.
    return pool[random.bounded(int(std::size(pool)))];
}

// The columns random steps may write. Number changes only through the key-changing steps.
const char* const fields[] = {"Ime_Firma", "Model", "Phone"};

// A window: a record set and the rows it holds (those there when it opened
// and those it added itself).
struct Window {
    // Printed at the start of each disagreement so the failing window can be identified.
    const char* name;
    Database* db;
    // Each Window owns its set; windows one and one-b share the same Database.
    std::unique_ptr<Recordset> set{};
    // Highest key that was in the file when the set opened; rows added later by others are not the
    // set's.
    qint64 openMax = 0;
    // Keys the window itself added, or moved its row to, above openMax; these stay members.
    std::set<qint64> own{};
    // Bookmark kept by a "save" move for a later return; 0 means nothing saved, and the return
    // step is skipped then.
    Recordset::Bookmark saved = 0;

    // Example: with openMax 12 and own {15}, key 14 added by another program is not held, 15 is,
    // and 7 is held as long as it exists in the file.
    bool holds(qint64 n) const { return n <= openMax || own.count(n) > 0; }
};

} // namespace

// Helpers that compare a window's view with the file as another connection reads it.
class SharingTest : public DbFixture
{
protected:
    // The window's members among the file's rows.
    static Numbers members(const Window& w, const Rows& rows)
    {
        // Walks the ordered map, so the result is sorted ascending; binary_search, upper_bound and
        // lower_bound below rely on that.
        Numbers n;
        for (const auto& [number, row] : rows)
            if (w.holds(number))
                n.push_back(number);
        return n;
    }

    // The window's answers against the file as `reader` sees it now; the
    // first disagreement, or an empty text. Finds and moves leave the window
    // where it was; a current row that is gone is left alone, so moves from
    // it get tried.
    template <class File> static std::string disagreement(Window& w, File& reader)
    {
        // The file as reader sees it is the reference. In the rolled-back step, reader is the
        // window's own Database, so uncommitted changes count.
        const Rows rows = rowsOf(reader);
        const Numbers held = members(w, rows);
        std::ostringstream out;
        auto list = [&](const char* what, const Numbers& numbers) {
            out << ", " << what;
            for (qint64 n : numbers)
                out << ' ' << n;
        };
        // The set's count must equal the held rows that still exist in the file.
        if (w.set->recordCount().value() != int(held.size()))
            out << w.name << ": recordCount " << w.set->recordCount().value() << " not " << held.size() << "; ";
        // Position is recorded before any move so it can be restored at the end.
        const bool bof = w.set->bof(), eof = w.set->eof();
        const Recordset::Bookmark at = w.set->bookmark();
        // The window sits on a row that is no longer in the file (deleted or given a new key).
        // Only counts are checked, and the function returns without moving, so that later random
        // moves start from a vanished row.
        if (!bof && !eof && !std::binary_search(held.begin(), held.end(), at)) {
            for (const Check& c : checks()) {
                int expected = 0;
                for (qint64 n : held)
                    expected += c.holds(n, rows.at(n)) ? 1 : 0;
                if (w.set->count(c.criteria).value() != expected)
                    out << w.name << ": " << c.what << ": count " << w.set->count(c.criteria).value() << " not "
                        << expected << "; ";
            }
            return out.str();
        }

        // Full walks in both directions; the backward walk is reversed so both compare against the
        // ascending held list.
        EXPECT_TRUE(w.set->moveFirst());
        const Numbers ahead = forward(*w.set);
        EXPECT_TRUE(w.set->moveLast());
        Numbers back = backward(*w.set);
        std::reverse(back.begin(), back.end());
        if (ahead != held || back != held) {
            out << w.name << ": moves";
            list("forward", ahead);
            list("backward", back);
            list("expected", held);
            out << "; ";
        }
        // For each check, expected holds the matching held keys in ascending order.
        for (const Check& c : checks()) {
            Numbers expected;
            for (qint64 n : held)
                if (c.holds(n, rows.at(n)))
                    expected.push_back(n);
            // Each layer answer is checked: count, the firms of all matches in key order, and the
            // findFirst/findNext and findLast/findPrevious walks.
            const int counted = w.set->count(c.criteria).value();
            QVector<QVariant> firms;
            for (qint64 n : expected)
                firms.append(rows.at(n).firm);
            // values must return the firm of each match in key order, including invalid entries
            // for rows with no firm.
            if (w.set->values(c.criteria, QStringLiteral("Ime_Firma")).value() != firms)
                out << w.name << ": " << c.what << ": values differ; ";
            Numbers found;
            EXPECT_TRUE(w.set->findFirst(c.criteria));
            // The size cap stops a walk that never reaches noMatch, such as one cycling over the
            // same rows, after one more find than there are rows.
            for (; !w.set->noMatch() && found.size() <= rows.size(); readOk(w.set->findNext(c.criteria))) {
                const qint64 n = w.set->bookmark();
                found.push_back(n);
                // The found row reads as the file holds it.
                if (rows.count(n) && w.set->value(QStringLiteral("Ime_Firma")) != rows.at(n).firm)
                    out << w.name << ": " << c.what << ": row " << n << " reads a stale firm; ";
            }
            Numbers back;
            // Backward find from the last match, reversed so it compares with the same ascending
            // list.
            EXPECT_TRUE(w.set->findLast(c.criteria));
            for (; !w.set->noMatch() && back.size() <= rows.size(); readOk(w.set->findPrevious(c.criteria)))
                back.push_back(w.set->bookmark());
            std::reverse(back.begin(), back.end());
            if (counted != int(expected.size()) || found != expected || back != expected) {
                out << w.name << ": " << c.what << ": count " << counted << " expected " << expected.size();
                list("found", found);
                list("backwards", back);
                list("expected", expected);
                out << "; ";
            }
        }
        // Back to where it was. Both ends at once (an empty set) and one end
        // of a set that became empty cannot be told apart by the moves.
        if (!bof && !eof)
            EXPECT_TRUE(w.set->setBookmark(at).value());
        else if (bof) {
            EXPECT_TRUE(w.set->moveFirst());
            EXPECT_TRUE(w.set->movePrevious());
        } else {
            EXPECT_TRUE(w.set->moveLast());
            EXPECT_TRUE(w.set->moveNext());
        }
        // The return check is skipped when both ends are set or nothing is held, since those cases
        // look the same after the moves.
        if (!(bof && eof) && !held.empty() &&
            (w.set->bof() != bof || w.set->eof() != eof || (!bof && !eof && w.set->bookmark() != at)))
            out << w.name << ": cannot return to " << at << (bof ? " bof" : "") << (eof ? " eof" : "")
                << "; ";
        return out.str();
    }

    // Where a move from the window's place must land: a row, or 0 past an end.
    static qint64 expectedMove(const Window& w, const Rows& rows, int how)
    {
        const Numbers held = members(w, rows);
        if (held.empty())
            return 0;
        // Read even at bof or eof; it is only used in the branches that follow those checks.
        const qint64 at = w.set->bookmark();
        switch (how) {
        case 0:
            return held.front();
        case 1:
            return held.back();
        case 2: {
            if (w.set->eof())
                return 0;
            if (w.set->bof())
                return held.front();
            // From a vanished row the next row is found by key. Example: held {1,3,5} and current
            // 4 gives 5; current 5 gives end, so 0 and eof.
            const auto next = std::upper_bound(held.begin(), held.end(), at);
            return next == held.end() ? 0 : *next;
        }
        default: {
            if (w.set->bof())
                return 0;
            if (w.set->eof())
                return held.back();
            // Example: held {1,3,5} and current 4: lower_bound points at 5, so previous is 3;
            // current 1 gives begin, so 0 and bof.
            const auto next = std::lower_bound(held.begin(), held.end(), at);
            return next == held.begin() ? 0 : *std::prev(next);
        }
        }
    }
};

// A file deleted or made anew under the program: nothing of a server.
using FileSharingTest = SharingTest;

// Random saves by three windows of the program, by another program's
// statements, and by statements on the program's own connection; after
// each, every window's counts, finds (key lookups too) and moves agree with
// the file.
TEST_P(SharingTest, FindsAndCountsAgreeWithTheFileAfterEverySave)
{
    // Fixed seeds make a failing run repeat exactly; each seed starts with a new folder and new
    // files.
    for (const quint32 seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        QTemporaryDir folder;
        makeDatabaseFiles(folder.path());
        // "one" and "two" are two windows' Databases: the program shares one
        // connection per file among them; the others are other programs.
        Database one, two;
        // Both Databases must open the same file before any window is made.
        for (Database* db : {&one, &two})
            ASSERT_TRUE(db->open(folder.path(), QStringLiteral("base_kasi.db")));
        // writer makes the other program's changes; reader is the independent view every check
        // compares against.
        OtherProgram writer(folder.path()), reader(folder.path());
        // Twelve starting rows; i of 0, 3, 6 and 9 leave the firm without a value.
        for (int i = 0; i < 12; ++i)
            addContract(writer, i % 3 ? QVariant(u("Иван %1").arg(i)) : QVariant());

        Window windows[] = {{"one", &one}, {"two", &two}, {"one-b", &one}};
        for (Window& w : windows) {
            w.set = w.db->openTable(QStringLiteral("Kasi_all"));
            ASSERT_TRUE(w.set);
            // Marks the twelve starting rows as held from opening.
            w.openMax = 12;
        }

        QRandomGenerator random(seed);
        std::vector<std::string> log;
        // A uniformly random existing key, or 0 when the file is empty.
        auto anyRow = [&] {
            const Rows rows = rowsOf(reader);
            if (rows.empty())
                return qint64(0);
            auto it = rows.begin();
            std::advance(it, random.bounded(int(rows.size())));
            return it->first;
        };
        // Each step picks a window, a column, a value and one of twelve actions; afterwards every
        // window is checked.
        for (int step = 0; step < 250; ++step) {
            Window& w = windows[random.bounded(3)];
            const char* f = fields[random.bounded(3)];
            const QVariant& v = anyValue(random);
            std::ostringstream what;
            what << step << ' ' << w.name << ' ';
            switch (random.bounded(12)) {
            case 0: { // the window adds a row; its current row stays
                // The position is taken before the add, because adding must leave bof, eof and the
                // current row as they were.
                const bool onRow = w.set->hasCurrent().value();
                const Recordset::Bookmark before = w.set->bookmark();
                const bool bof = w.set->bof(), eof = w.set->eof();
                w.set->addNew();
                w.set->setValue(QString::fromUtf8(f), v);
                ASSERT_TRUE(w.set->update()) << w.set->errorText().toStdString();
                // The new key joins own, so holds keeps the added row a member even above openMax.
                w.own.insert(w.set->lastModified());
                what << "adds " << w.set->lastModified();
                ASSERT_EQ(w.set->bof(), bof) << what.str();
                ASSERT_EQ(w.set->eof(), eof) << what.str();
                if (onRow) {
                    ASSERT_EQ(w.set->bookmark(), before) << what.str();
                }
                break;
            }
            case 1: // the window changes its current row
                if (w.set->hasCurrent().value()) {
                    what << "edits " << w.set->bookmark() << ' ' << f << " = " << v.toString().toStdString();
                    EXPECT_TRUE(w.set->edit());
                    w.set->setValue(QString::fromUtf8(f), v);
                    ASSERT_TRUE(w.set->update()) << w.set->errorText().toStdString();
                }
                break;
            case 2: // the window deletes its current row and moves on
                if (w.set->hasCurrent().value()) {
                    what << "removes " << w.set->bookmark();
                    ASSERT_TRUE(w.set->remove()) << w.set->errorText().toStdString();
                    // After a remove the window moves on randomly in either direction, so both
                    // ways out of a deleted row get tried.
                    random.bounded(2) ? w.set->moveNext() : w.set->movePrevious();
                }
                break;
            case 3: { // the window moves
                // Codes 0 to 3 are moves checked against expectedMove; 4 remembers the current
                // row; 5 returns to the remembered one.
                const int how = random.bounded(6);
                what << "moves " << how << " from " << w.set->bookmark();
                if (how < 4) {
                    // Computed before the move, because it reads the current bookmark and bof/eof.
                    const qint64 expected = expectedMove(w, rowsOf(reader), how);
                    how == 0   ? w.set->moveFirst()
                    : how == 1 ? w.set->moveLast()
                    : how == 2 ? w.set->moveNext()
                               : w.set->movePrevious();
                    if (expected)
                        ASSERT_EQ(w.set->bookmark(), expected) << what.str();
                    else
                        ASSERT_TRUE(w.set->bof() || w.set->eof()) << what.str();
                } else if (how == 4 && w.set->hasCurrent().value())
                    w.saved = w.set->bookmark();
                else if (how == 5 && w.saved) {
                    // Returning must succeed exactly when the remembered key still exists, and
                    // then it must land on that row.
                    const bool there = rowsOf(reader).count(w.saved) > 0;
                    ASSERT_EQ(w.set->setBookmark(w.saved).value(), there) << what.str();
                    if (there) {
                        ASSERT_EQ(w.set->value(QStringLiteral("Number")).toLongLong(), w.saved);
                    }
                }
                break;
            }
            case 4:
                addContract(writer, v);
                what << "another program adds";
                break;
            case 5:
            case 6: {
                const qint64 n = anyRow();
                what << "another program sets " << n << ' ' << f << " = " << v.toString().toStdString();
                // The column name goes into the statement text; the value and key are bound as
                // parameters.
                sql(writer, QStringLiteral("UPDATE Kasi_all SET %1 = ? WHERE Number = ?").arg(u(f)), {v, n});
                break;
            }
            case 7: {
                const qint64 n = anyRow();
                what << "another program deletes " << n;
                sql(writer, QStringLiteral("DELETE FROM Kasi_all WHERE Number = ?"), {n});
                break;
            }
            case 8: { // a statement on the window's own connection
                const qint64 n = anyRow();
                if (random.bounded(2)) {
                    what << "own connection sets " << n << ' ' << f;
                    sql(*w.db, QStringLiteral("UPDATE Kasi_all SET %1 = ? WHERE Number = ?").arg(u(f)),
                        {v, n});
                } else {
                    // Number % 3 compared with 0, 1 or 2 changes about a third of the rows at
                    // once.
                    what << "own connection sets " << f << " of every third row";
                    sql(*w.db, QStringLiteral("UPDATE Kasi_all SET %1 = ? WHERE Number % 3 = ?").arg(u(f)),
                        {v, random.bounded(3)});
                }
                break;
            }
            // Inside the open transaction the window is checked against its own connection, so it
            // must show the uncommitted change and delete. After ROLLBACK, the check below
            // compares it with reader again.
            case 9: { // a change on the window's connection that is undone
                const qint64 n = anyRow();
                what << "own connection sets " << n << " and rolls back";
                sql(*w.db, QStringLiteral("BEGIN"));
                sql(*w.db, QStringLiteral("UPDATE Kasi_all SET Ime_Firma = ? WHERE Number = ?"),
                    {u("ивана"), n});
                sql(*w.db, QStringLiteral("DELETE FROM Kasi_all WHERE Number = ?"), {anyRow()});
                const std::string inside = disagreement(w, *w.db);
                ASSERT_EQ(inside, "") << what.str();
                sql(*w.db, QStringLiteral("ROLLBACK"));
                break;
            }
            case 10: // the window gives its current row a new key; it stays its row
                if (w.set->hasCurrent().value()) {
                    // One to three above the current highest key, so the new key collides with no
                    // row.
                    const qint64 key = rowsOf(reader).rbegin()->first + 1 + random.bounded(3);
                    what << "changes key " << w.set->bookmark() << " to " << key;
                    EXPECT_TRUE(w.set->edit());
                    w.set->setValue(QStringLiteral("Number"), QString::number(key));
                    ASSERT_TRUE(w.set->update()) << w.set->errorText().toStdString();
                    ASSERT_EQ(w.set->bookmark(), key) << what.str();
                    // A key at or below openMax is already held; only a higher one has to be added
                    // to own.
                    if (key > w.openMax)
                        w.own.insert(key);
                }
                break;
            case 11: { // a new key by a statement: the row is no longer the sets'
                // Neither writer nor reader adds the new key to own, so the moved row stays a
                // member only if it is at most openMax. Example: with max key 20 it becomes 21 and
                // leaves every window.
                const qint64 n = anyRow(), key = rowsOf(reader).rbegin()->first + 1;
                const QString change = QStringLiteral("UPDATE Kasi_all SET Number = ? WHERE Number = ?");
                if (random.bounded(2)) {
                    what << "another program changes key " << n << " to " << key;
                    sql(writer, change, {key, n});
                } else {
                    what << "own connection changes key " << n << " to " << key;
                    sql(*w.db, change, {key, n});
                }
                break;
            }
            }
            log.push_back(what.str());
            // After each step, every window must agree with reader; on failure the whole step log
            // is printed for reproduction.
            for (Window& each : windows) {
                const std::string wrong = disagreement(each, reader);
                if (!wrong.empty()) {
                    std::string steps;
                    for (const std::string& s : log)
                        steps += s + '\n';
                    FAIL() << wrong << "\nafter\n" << steps;
                }
            }
        }
    }
}

// One row changed step by step, by this window or another: no answer is
// ever the one from before the change.
TEST_P(SharingTest, EachChangeOfOneRowShowsAtOnceInBothWindows)
{
    // Two separate Databases, so one window writes while the other reads.
    Database mine = open(), theirs = open();
    addContract(mine, u("Слънце ЕООД"));
    addContract(mine, u("Друга"));
    auto set = table(mine), other = table(theirs);
    // sun matches any firm containing the word in any case; exact needs the whole text, also in
    // any case.
    const Criteria sun = field(QStringLiteral("Ime_Firma")).like(Pattern::contains(u("слънце")));
    const Criteria exact = field(QStringLiteral("Ime_Firma")).equals(u("СЛЪНЦЕ"));
    struct Step {
        bool byMe;
        QVariant firm;
        int like, equal;
    };
    // Each step writes the first row's firm; like and equal are the counts both windows must then
    // give. The second row never matches.
    const Step steps[] = {
        {true, u("Луна"), 0, 0},           // no longer matches
        {false, u("СЛЪНЦЕ"), 1, 1},        // now matches, in capitals
        {true, QVariant(), 0, 0},          // no value
        {false, u("слънце и луна"), 1, 0}, // a value again
        {false, QVariant(), 0, 0},         {true, u("слънце"), 1, 1},
        {true, u("Слънцето"), 1, 0},       {false, QString(), 0, 0}, // the empty text
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.firm.toString().toStdString() + (s.byMe ? " by me" : " by the other"));
        Recordset& writer = s.byMe ? *set : *other;
        EXPECT_TRUE(writer.moveFirst());
        EXPECT_TRUE(writer.edit());
        writer.setValue(QStringLiteral("Ime_Firma"), s.firm);
        ASSERT_TRUE(writer.update());
        // After every write both windows must give the new answer at once: counts, a backward find
        // from the last row, and the value re-read on the first row.
        for (Recordset* each : {set.get(), other.get()}) {
            EXPECT_EQ(each->count(sun).value(), s.like);
            EXPECT_EQ(each->count(exact).value(), s.equal);
            EXPECT_TRUE(each->moveLast());
            EXPECT_TRUE(each->findPrevious(sun));
            EXPECT_EQ(each->noMatch(), s.like == 0);
            EXPECT_TRUE(each->moveFirst());
            EXPECT_EQ(each->value(QStringLiteral("Ime_Firma")), s.firm);
        }
    }
    // A deleted row is neither found nor counted, by either window.
    EXPECT_TRUE(set->moveFirst());
    EXPECT_TRUE(set->edit());
    set->setValue(QStringLiteral("Ime_Firma"), u("Слънце"));
    ASSERT_TRUE(set->update());
    ASSERT_EQ(other->count(sun).value(), 1);
    ASSERT_TRUE(other->remove());
    for (Recordset* each : {set.get(), other.get()}) {
        EXPECT_EQ(each->count(sun).value(), 0);
        EXPECT_TRUE(each->findFirst(sun));
        EXPECT_TRUE(each->noMatch());
    }
}

// Row 3 is bookmarked; another program then adds F6 and deletes rows 2 and 4. Going next from 3
// lands on 5 and then eof, because F6 came after the set opened; going previous lands on 1.
TEST_P(SharingTest, BookmarksSurviveOthersInsertsAndDeletes)
{
    Database mine = open();
    OtherProgram theirs(folder());
    for (int i = 1; i <= 5; ++i)
        addContract(mine, QStringLiteral("F%1").arg(i));
    auto set = table(mine);
    // A new set starts on the first row, so two moveNext reach the third.
    EXPECT_TRUE(set->moveNext());
    EXPECT_TRUE(set->moveNext());
    const Recordset::Bookmark third = set->bookmark();
    addContract(theirs, QStringLiteral("F6"));
    sql(theirs, QStringLiteral("DELETE FROM Kasi_all WHERE Number IN (2, 4)"));
    EXPECT_TRUE(set->moveFirst());
    ASSERT_TRUE(set->setBookmark(third).value());
    EXPECT_EQ(set->value(QStringLiteral("Ime_Firma")).toString(), QStringLiteral("F3"));
    EXPECT_TRUE(set->moveNext());
    EXPECT_EQ(set->bookmark(), 5);
    EXPECT_TRUE(set->moveNext());
    EXPECT_TRUE(set->eof()); // F6 is not the set's
    ASSERT_TRUE(set->setBookmark(third).value());
    EXPECT_TRUE(set->movePrevious());
    EXPECT_EQ(set->bookmark(), 1);
}

// Removing the first row, then moving previous, reaches bof, and moving next gives key 2. Removing
// the last leaves eof without bof. Removing the only row sets both ends and leaves a count of 0.
TEST_P(SharingTest, RemovingAtEitherEndThenMoving)
{
    Database db = open();
    for (int i = 1; i <= 3; ++i)
        addContract(db, QStringLiteral("F%1").arg(i));
    auto set = table(db);
    ASSERT_TRUE(set->remove()); // the first row
    EXPECT_TRUE(set->movePrevious());
    EXPECT_TRUE(set->bof());
    EXPECT_TRUE(set->moveNext());
    EXPECT_EQ(set->bookmark(), 2);
    EXPECT_TRUE(set->moveLast());
    ASSERT_TRUE(set->remove()); // the last row
    EXPECT_TRUE(set->moveNext());
    EXPECT_TRUE(set->eof());
    EXPECT_FALSE(set->bof());
    EXPECT_TRUE(set->movePrevious());
    EXPECT_EQ(set->bookmark(), 2);
    ASSERT_TRUE(set->remove()); // the only row left
    EXPECT_TRUE(set->moveNext());
    EXPECT_TRUE(set->eof());
    EXPECT_TRUE(set->bof());
    EXPECT_EQ(set->recordCount().value(), 0);
}

// A row whose key the window changes stays its current row, and its old key
// leaves nothing behind in finds and counts.
TEST_P(SharingTest, ChangingTheKeyOfARowLeavesNoTraceOfTheOldKey)
{
    // Round one moves F1 from key 1 to 100, past the end; round two moves it from 100 to 50,
    // between 3 and 100. Both times the walk gives 2, 3 and the new key, and key 1 finds nothing.
    Database db = open();
    for (int i = 1; i <= 3; ++i)
        addContract(db, QStringLiteral("F%1").arg(i));
    auto set = table(db);
    const Criteria any = field(QStringLiteral("Ime_Firma")).like(Pattern::contains(QStringLiteral("f")));
    ASSERT_EQ(set->count(any).value(), 3);
    for (const qint64 key : {100, 50}) { // past the end, then between rows
        EXPECT_TRUE(set->findFirst(field(QStringLiteral("Ime_Firma")).equals(QStringLiteral("F1"))));
        EXPECT_TRUE(set->edit());
        set->setValue(QStringLiteral("Number"), key);
        ASSERT_TRUE(set->update()) << set->errorText().toStdString();
        EXPECT_EQ(set->value(QStringLiteral("Number")).toLongLong(), key);
        EXPECT_EQ(set->count(any).value(), 3);
        EXPECT_EQ(set->recordCount().value(), 3);
        EXPECT_TRUE(set->findFirst(field(QStringLiteral("Number")).equals(1)));
        EXPECT_TRUE(set->noMatch());
        EXPECT_TRUE(set->moveFirst());
        EXPECT_EQ(forward(*set), (Numbers{2, 3, key}));
    }
}

// Every save is whole or not at all, and a refusal is reported as such.
TEST_P(SharingTest, AWriteTheFileRefusesLeavesNothingAndIsReportedAsFailure)
{
    // setup runs on the window's own connection before the save. Each case must fail as a whole
    // and report the message at the end of the error.
    struct Case {
        const char* what;
        const char* setup; // on the window's connection
        enum { Edit, Add, Remove } action;
        const char* message;
    };
    // Some triggers write another row before aborting, so a partial write would show in row 2;
    // RAISE(IGNORE) skips the row with no SQL error, yet must still count as a failure; query_only
    // makes the connection refuse writes.
    const Case cases[] = {
        {"update trigger raises after writing elsewhere",
         "CREATE TRIGGER t AFTER UPDATE ON Kasi_all BEGIN "
         "UPDATE Kasi_all SET Phone = 'half' WHERE Number = 2; SELECT RAISE(ABORT, 'no'); END",
         Case::Edit, "Записът не е съхранен."},
        {"insert trigger raises",
         "CREATE TRIGGER t BEFORE INSERT ON Kasi_all BEGIN SELECT RAISE(FAIL, 'no'); END", Case::Add,
         "Записът не е съхранен."},
        {"insert trigger skips the row",
         "CREATE TRIGGER t BEFORE INSERT ON Kasi_all BEGIN SELECT RAISE(IGNORE); END", Case::Add,
         "Записът не е съхранен."},
        {"update trigger skips the row",
         "CREATE TRIGGER t BEFORE UPDATE ON Kasi_all BEGIN SELECT RAISE(IGNORE); END", Case::Edit,
         "Записът не е съхранен."},
        {"delete trigger raises after deleting elsewhere",
         "CREATE TRIGGER t BEFORE DELETE ON Kasi_all BEGIN "
         "DELETE FROM Kasi_all WHERE Number = 2; SELECT RAISE(ABORT, 'no'); END",
         Case::Remove, "Записът не е изтрит."},
        {"delete trigger skips the row",
         "CREATE TRIGGER t BEFORE DELETE ON Kasi_all BEGIN SELECT RAISE(IGNORE); END", Case::Remove,
         "Записът не е изтрит."},
        {"read-only edit", "PRAGMA query_only = 1", Case::Edit, "Записът не е съхранен."},
        {"read-only add", "PRAGMA query_only = 1", Case::Add, "Записът не е съхранен."},
        {"read-only remove", "PRAGMA query_only = 1", Case::Remove, "Записът не е изтрит."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        makeDatabaseFiles(folder.path());
        Database db, other;
        ASSERT_TRUE(db.open(folder.path(), QStringLiteral("base_kasi.db")));
        ASSERT_TRUE(other.open(folder.path(), QStringLiteral("base_kasi.db")));
        addContract(db, u("Първа"));
        addContract(db, u("Втора"));
        // The file's contents before the action, read through the other Database, for comparison
        // afterwards.
        const auto before = rowsOf(other);
        auto set = table(db);
        const Criteria first = field(QStringLiteral("Ime_Firma")).equals(u("първа"));
        ASSERT_EQ(set->count(first).value(), 1);
        sql(db, QString::fromUtf8(c.setup));

        bool ok = true;
        if (c.action == Case::Edit) {
            EXPECT_TRUE(set->edit());
            set->setValue(QStringLiteral("Ime_Firma"), u("Сменена"));
            ok = set->update();
        } else if (c.action == Case::Add) {
            set->addNew();
            set->setValue(QStringLiteral("Ime_Firma"), u("Първа"));
            ok = set->update();
            // A refused add must not leave a new row in the set: the count stays at the two rows.
            EXPECT_EQ(set->recordCount().value(), 2);
        } else {
            ok = set->remove();
        }
        EXPECT_FALSE(ok);
        // The error must name the file and end with the action's message.
        EXPECT_TRUE(set->errorText().contains(QStringLiteral("base_kasi.db")) &&
                    set->errorText().endsWith(u(c.message)))
            << set->errorText().toStdString();
        // Phone is compared too, because one trigger writes it in row 2 before aborting.
        const auto after = rowsOf(other);
        EXPECT_EQ(after.size(), before.size());
        for (const auto& [n, row] : before)
            EXPECT_TRUE(after.count(n) && after.at(n).firm == row.firm && after.at(n).phone == row.phone);
        // The window's own finds and moves must still show the two original rows unchanged.
        EXPECT_EQ(set->count(first).value(), 1);
        EXPECT_TRUE(set->moveFirst());
        EXPECT_EQ(forward(*set), (Numbers{1, 2}));
    }
}

// The file is removed while a set is open on it.
TEST_P(FileSharingTest, AFileDeletedWhileOpenRefusesSavesAndIsNotMadeAgain)
{
    Database db = open();
    addContract(db, u("Първа"));
    auto set = table(db);
    const QString path = QDir(folder()).filePath(QStringLiteral("base_kasi.db"));
    ASSERT_TRUE(QFile::remove(path));

    EXPECT_TRUE(set->edit());
    set->setValue(QStringLiteral("Ime_Firma"), u("Сменена"));
    EXPECT_FALSE(set->update());
    EXPECT_EQ(set->errorText(),
              u("Файлът base_kasi.db липсва или не може да бъде отворен. Записът не е съхранен."));
    // Drops the refused edit, so the next step starts an add rather than continuing the edit.
    set->cancelUpdate();
    set->addNew();
    EXPECT_FALSE(set->update());
    EXPECT_FALSE(set->remove());
    EXPECT_EQ(set->errorText(),
              u("Файлът base_kasi.db липсва или не може да бъде отворен. Записът не е изтрит."));
    // Finds and counts still answer from the open set, but no file of that name, nor any file
    // beginning with it, may appear again.
    EXPECT_EQ(set->count(field(QStringLiteral("Ime_Firma")).like(Pattern::contains(u("първа")))).value(), 1);
    EXPECT_EQ(QDir(folder()).entryList({QStringLiteral("base_kasi.db*")}, QDir::Files | QDir::Hidden),
              QStringList());

    // A new open reports the file as missing instead of creating an empty one.
    Database again;
    EXPECT_FALSE(again.open(folder(), QStringLiteral("base_kasi.db")));
    EXPECT_EQ(again.errorText().toStdString(), "Файлът base_kasi.db липсва или не може да бъде отворен.");
    EXPECT_FALSE(QFile::exists(path));
}

// The program shares its connection to a file; a file deleted and made
// anew meanwhile is the new file to the window that opens it next.
TEST_P(FileSharingTest, AFileMadeAnewWhileOpenIsTheNewFileToTheNextWindow)
{
    // The old set keeps answering from the file it opened, while the next Database opens the new,
    // empty file.
    Database db = open();
    addContract(db, u("Стара"));
    auto set = table(db);
    ASSERT_TRUE(QFile::remove(QDir(folder()).filePath(QStringLiteral("base_kasi.db"))));
    makeDatabaseFiles(folder());
    Database again = open();
    auto fresh = table(again);
    EXPECT_EQ(fresh->recordCount().value(), 0);
    addContract(again, u("Нова"));
    EXPECT_EQ(rowsOf(again).size(), 1u);
    EXPECT_EQ(set->count(field(QStringLiteral("Ime_Firma")).like(Pattern::contains(u("стара")))).value(), 1);
}

// Each window writes only the fields it changed: a save never undoes what
// another window saved in the same row meanwhile.
TEST_P(SharingTest, SavingKeepsWhatAnotherWindowSavedInTheSameRow)
{
    // Both windows edit the same row. other saves the phone first; set then saves only the firm.
    // Both values must survive and be seen by both windows.
    Database mine = open(), theirs = open();
    addContract(mine, u("Първа"));
    auto set = table(mine), other = table(theirs);
    EXPECT_TRUE(set->edit());
    EXPECT_TRUE(other->edit());
    other->setValue(QStringLiteral("Phone"), QStringLiteral("0888"));
    ASSERT_TRUE(other->update());
    set->setValue(QStringLiteral("Ime_Firma"), u("Сменена"));
    ASSERT_TRUE(set->update());
    for (Recordset* each : {set.get(), other.get()}) {
        EXPECT_EQ(each->value(QStringLiteral("Phone")).toString(), QStringLiteral("0888"));
        EXPECT_EQ(each->value(QStringLiteral("Ime_Firma")).toString(), u("Сменена"));
        EXPECT_EQ(each->count(field(QStringLiteral("Phone")).equals(QStringLiteral("0888")) &&
                              field(QStringLiteral("Ime_Firma")).like(Pattern::startsWith(u("смен"))))
                      .value(),
                  1);
    }
}

// Runs the suite both on files and on the server.
FZ_ON_BOTH_ENGINES(SharingTest);
// The tests that delete or remake the file run on files only.
FZ_ON_FILES(FileSharingTest);
