#include "dbfixture.h"

#include <algorithm>
#include <functional>
#include <map>

using Numbers = std::vector<qint64>;

namespace
{

Field f(const char* name)
{
    return field(QString::fromUtf8(name));
}

Pattern contains(const char* text)
{
    return Pattern::contains(QString::fromUtf8(text));
}

QVariant text(const char* s)
{
    return QString::fromUtf8(s);
}

} // namespace

// Contracts with awkward texts; the Numbers are chosen for the number likes.
class CriteriaTest : public DbFixture
{
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        db = open();
        const QVariant none;
        struct Row {
            int number;
            QVariant firm, model, taxNo, phone, mol, bulst;
            int phyn;
            QVariant address;
        };
        const Row rows[] = {
            {1, text("Слънце ЕООД"), text("КА-100"), text("12*34"), none, text(" "), text(""), 0,
             text("гр. Пловдив")},
            {2, text("ЗОРА ООД"), text("ka-200"), text("1234"), text("088123"), text("Иван"),
             text("123456789"), 1, none},
            {3, text("O'Brian & Co"), none, text("50% [off] #1?"), text("02"), none, text("9"), 0,
             text("ÉCOLE")},
            {5, text("ЀЏЎ Ґ"), text("КА-300"), none, text("5"), text("ПЕТЪР"), text("55"), 1,
             text("ул. Шипка")},
            {12, none, text("X"), text("2?3"), text(""), text("мария"), none, 0, text("")},
            {25, text(""), text("ЕК-01"), text("#"), text(" "), text("Ѝ"), text(" "), 0, text("[абв]")},
            {50, text("Петров и син"), text("МК-12"), text("x'y"), text("12"), text("Стоян"), text("abc"), 1,
             text("пловдив*")},
        };
        for (const Row& r : rows)
            sql(db,
                QStringLiteral(
                    "INSERT INTO Kasi_all (Number, Ime_Firma, Model, Dan_Number, Phone, mol, bulst, phyn, "
                    "Adres_Firma) VALUES (?,?,?,?,?,?,?,?,?)"),
                {r.number, r.firm, r.model, r.taxNo, r.phone, r.mol, r.bulst, r.phyn, r.address});
        set = table(db);
    }

    // The matching rows found by a walk of finds, each way, after checking
    // that the count agrees.
    Numbers found(const Criteria& c)
    {
        Numbers ahead, back;
        EXPECT_TRUE(set->findFirst(c));
        for (; !set->noMatch(); readOk(set->findNext(c)))
            ahead.push_back(set->value(QStringLiteral("Number")).toLongLong());
        EXPECT_TRUE(set->findLast(c));
        for (; !set->noMatch(); readOk(set->findPrevious(c)))
            back.push_back(set->value(QStringLiteral("Number")).toLongLong());
        std::reverse(back.begin(), back.end());
        EXPECT_EQ(ahead, back);
        EXPECT_EQ(set->count(c).value(), int(ahead.size()));
        return ahead;
    }

    qint64 current() const { return set->value(QStringLiteral("Number")).toLongLong(); }

    Database db;
    std::unique_ptr<Recordset> set;
};

TEST_P(CriteriaTest, EveryFormMatchesTheRowsItShould)
{
    const Pattern anything = Pattern::contains(QString());
    struct Case {
        const char* what;
        Criteria criteria;
        Numbers expected;
    };
    const Case cases[] = {
        // like: letters without regard to case, Cyrillic, Latin and Latin-1 alike
        {"cyrillic capitals", f("Ime_Firma").like(contains("слънце")), {1}},
        {"cyrillic small", f("Ime_Firma").like(contains("зора")), {2}},
        {"latin K is not cyrillic К", f("Model").like(contains("KA")), {2}},
        {"cyrillic К is not latin K", f("Model").like(contains("ка")), {1, 5}},
        {"Ѐ-Џ and Ґ", f("Ime_Firma").like(contains("ѐџў ґ")), {5}},
        {"latin-1", f("Adres_Firma").like(contains("école")), {3}},
        {"starts with", f("Ime_Firma").like(Pattern::startsWith(QStringLiteral("с"))), {1}},
        {"ends with", f("Ime_Firma").like(Pattern::endsWith(QStringLiteral("оод"))), {1, 2}},
        {"exactly", f("Ime_Firma").like(Pattern::exactly(QStringLiteral("зора оод"))), {2}},
        {"exactly empty", f("Ime_Firma").like(Pattern::exactly(QString())), {25}},
        {"pieces",
         f("Ime_Firma")
             .like(Pattern()
                       .anyRun()
                       .literal(QStringLiteral("ъ"))
                       .anyRun()
                       .literal(QStringLiteral("це"))
                       .anyRun()),
         {1}},
        {"first and last piece",
         f("Ime_Firma").like(Pattern().literal(QStringLiteral("п")).anyRun().literal(QStringLiteral("син"))),
         {50}},
        {"anchored pieces may not overlap",
         f("Phone").like(Pattern().literal(QStringLiteral("12")).anyRun().literal(QStringLiteral("2"))),
         {}},
        // the user's special characters are plain text
        {"asterisk", f("Dan_Number").like(contains("2*3")), {1}},
        {"question mark", f("Dan_Number").like(contains("2?3")), {12}},
        {"bracket", f("Dan_Number").like(contains("[off]")), {3}},
        {"number sign", f("Dan_Number").like(contains("#")), {3, 25}},
        {"apostrophe", f("Dan_Number").like(contains("'")), {50}},
        {"apostrophe in a name", f("Ime_Firma").like(contains("o'brian")), {3}},
        {"percent", f("Dan_Number").like(contains("%")), {3}},
        {"underscore", f("Dan_Number").like(contains("2_3")), {}},
        {"asterisk alone", f("Adres_Firma").like(contains("*")), {50}},
        {"bracket run", f("Adres_Firma").like(contains("[АБВ]")), {25}},
        // a field without a value never matches, not even negated
        {"any text", f("Phone").like(anything), {2, 3, 5, 12, 25, 50}},
        {"not like", !f("Phone").like(contains("0")), {5, 12, 25, 50}},
        {"is null", f("Phone").isNull(), {1}},
        {"is not null", !f("Phone").isNull(), {2, 3, 5, 12, 25, 50}},
        // equals on text ignores case only
        {"equals", f("Ime_Firma").equals(text("зора оод")), {2}},
        {"equals keeps blanks", f("Ime_Firma").equals(text("ЗОРА ООД ")), {}},
        {"not equals", f("Ime_Firma").notEquals(text("Зора ООД")), {1, 3, 5, 25, 50}},
        {"equals empty", f("Ime_Firma").equals(text("")), {25}},
        {"equals blank", f("mol").equals(text(" ")), {1}},
        {"equals has no patterns", f("Dan_Number").equals(text("12*34")), {1}},
        {"text field, number value", f("bulst").equals(9), {3}},
        {"text order", f("mol").less(text("М")), {1, 2}},
        // a number field: like on its decimal text, comparisons by value
        {"number like 5", f("Number").like(contains("5")), {5, 25, 50}},
        {"number like 2", f("Number").like(contains("2")), {2, 12, 25}},
        {"number starts with 1", f("Number").like(Pattern::startsWith(QStringLiteral("1"))), {1, 12}},
        {"number equals", f("Number").equals(12), {12}},
        {"number equals text", f("Number").equals(text("12")), {12}},
        {"number equals blanks", f("Number").equals(text(" 12 ")), {12}},
        {"number equals real", f("Number").equals(12.0), {12}},
        {"number equals fraction", f("Number").equals(text("1.5")), {}},
        {"number equals letters", f("Number").equals(text("abc")), {}},
        {"number equals injection", f("Number").equals(text("1 or Number>0")), {}},
        {"number not equals letters", !f("Number").equals(text("abc")), {}},
        {"number equals no value", f("Number").equals(QVariant()), {}},
        {"number greater", f("Number").greater(20), {25, 50}},
        {"number at most", f("Number").lessOrEqual(text("3")), {1, 2, 3}},
        {"number below fraction", f("Number").less(2.5), {1, 2}},
        {"number at least", f("Number").greaterOrEqual(50), {50}},
        {"number not equals", f("Number").notEquals(5), {1, 2, 3, 12, 25, 50}},
        {"yes", f("phyn").equals(true), {2, 5, 50}},
        {"no", f("phyn").equals(0), {1, 3, 12, 25}},
        // and, or, not
        {"and", f("Model").like(contains("ka")) && f("phyn").equals(1), {2}},
        {"or", f("Phone").isNull() || f("bulst").equals(text("ABC")), {1, 50}},
        {"not", !f("phyn").equals(true), {1, 3, 12, 25}},
        {"twelve-field style",
         f("Number").like(contains("12")) || f("Phone").like(contains("12")) ||
             f("Dan_Number").like(contains("12")),
         {1, 2, 12, 50}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(found(c.criteria), c.expected) << c.what;
}

TEST_P(CriteriaTest, FindsStartBesideTheCurrentRowAndNeverWrap)
{
    const Criteria ood = f("Ime_Firma").like(contains("оод"));
    EXPECT_TRUE(set->moveFirst());
    EXPECT_TRUE(set->findNext(ood)); // the current row itself is not considered
    EXPECT_FALSE(set->noMatch());
    EXPECT_EQ(current(), 2);
    EXPECT_TRUE(set->findNext(ood));
    EXPECT_TRUE(set->noMatch());
    EXPECT_EQ(current(), 2); // no match leaves the row
    EXPECT_TRUE(set->findPrevious(ood));
    EXPECT_EQ(current(), 1);
    EXPECT_TRUE(set->findPrevious(ood));
    EXPECT_TRUE(set->noMatch());
    EXPECT_EQ(current(), 1);

    EXPECT_TRUE(set->moveLast());
    EXPECT_TRUE(set->findPrevious(f("Number").equals(50)));
    EXPECT_TRUE(set->noMatch());
    EXPECT_EQ(current(), 50);
    EXPECT_TRUE(set->findFirst(f("Number").equals(50)));
    EXPECT_FALSE(set->noMatch());

    EXPECT_TRUE(set->moveLast());
    EXPECT_TRUE(set->moveNext()); // past the end: nothing after it
    EXPECT_TRUE(set->findNext(ood));
    EXPECT_TRUE(set->noMatch());
    EXPECT_TRUE(set->eof());
    EXPECT_TRUE(set->findPrevious(ood)); // from past the end: the last match
    EXPECT_EQ(current(), 2);
    EXPECT_TRUE(set->moveFirst());
    EXPECT_TRUE(set->movePrevious());
    EXPECT_TRUE(set->findNext(ood)); // from before the start: the first match
    EXPECT_EQ(current(), 1);
}

// A field the table lacks cannot be searched: a failure that names it, never
// "no match" or a count of 0.
TEST_P(CriteriaTest, AnUnknownFieldIsAFailureThatSaysWhich)
{
    const QString text = QStringLiteral("Полето Nosuch липсва в таблицата Kasi_all (%1).").arg(place());
    EXPECT_FALSE(set->findFirst(f("Ime_Firma").like(contains("оод")) || f("Nosuch").equals(1)));
    EXPECT_EQ(set->errorText(), text);
    EXPECT_TRUE(set->count(f("Nosuch").isNull()).failed());
    EXPECT_TRUE(set->values(f("Nosuch").isNull(), QStringLiteral("Number")).failed());
    EXPECT_EQ(set->errorText(), text);
    EXPECT_EQ(current(), 1);
}

TEST_P(CriteriaTest, FindsSeeTheSetsOwnChanges)
{
    EXPECT_EQ(found(f("Ime_Firma").like(contains("ооД"))), (Numbers{1, 2}));
    EXPECT_TRUE(set->findFirst(f("Number").equals(1)));
    EXPECT_TRUE(set->edit());
    set->setValue(QStringLiteral("Ime_Firma"), QStringLiteral("С")); // shorter: written over the old text
    ASSERT_TRUE(set->update());
    EXPECT_EQ(found(f("Ime_Firma").like(contains("ооД"))), (Numbers{2}));

    EXPECT_TRUE(set->findFirst(f("Number").equals(2)));
    EXPECT_TRUE(set->edit());
    set->setValue(QStringLiteral("Ime_Firma"),
                  QStringLiteral("Зора ООД и много, много други думи след името"));
    ASSERT_TRUE(set->update());
    EXPECT_EQ(found(f("Ime_Firma").like(contains("други"))), (Numbers{2}));
    EXPECT_EQ(found(f("Ime_Firma").like(contains("петров"))), (Numbers{50}));
    EXPECT_EQ(found(f("Ime_Firma").like(Pattern::exactly(QStringLiteral("с")))), (Numbers{1}));

    set->addNew();
    set->setValue(QStringLiteral("Ime_Firma"), QStringLiteral("Нова Петрова"));
    ASSERT_TRUE(set->update());
    EXPECT_TRUE(set->findFirst(f("Number").equals(5)));
    ASSERT_TRUE(set->remove());
    EXPECT_EQ(found(f("Ime_Firma").like(contains("петров"))), (Numbers{50, 51}));
    EXPECT_EQ(found(f("Ime_Firma").like(contains("ґ"))), (Numbers{}));
    // A field read for the first time after the changes lines up with the rows.
    EXPECT_EQ(found(f("mol").isNull()), (Numbers{3, 51}));

    auto second = table(db); // a second set on the same file shares what is read
    EXPECT_TRUE(second->findFirst(f("Number").equals(50)));
    EXPECT_TRUE(second->edit());
    second->setValue(QStringLiteral("mol"), QVariant());
    ASSERT_TRUE(second->update());
    EXPECT_EQ(found(f("mol").isNull()), (Numbers{3, 50, 51}));
}

// Several rows changed before the next find, some longer than their old
// texts, one of them removed or changed again meanwhile: each is found as
// stored, its neighbours too.
TEST_P(CriteriaTest, RowsThatGrowShrinkAndGoBetweenTwoFindsAreFoundAsStored)
{
    const Criteria firm = f("Ime_Firma").like(contains("дълг"));
    EXPECT_EQ(found(firm), (Numbers{}));
    // The rows are reached by their bookmarks, so no find comes between the writes.
    std::map<int, Recordset::Bookmark> marks;
    for (int number : {2, 3, 5, 12, 50}) {
        ASSERT_TRUE(set->findFirst(f("Number").equals(number)));
        marks[number] = set->bookmark();
    }
    const auto reach = [&](int number) { ASSERT_TRUE(set->setBookmark(marks[number]).value()); };
    const auto write = [&](int number, const QVariant& value) {
        reach(number);
        ASSERT_TRUE(set->edit());
        set->setValue(QStringLiteral("Ime_Firma"), value);
        ASSERT_TRUE(set->update());
    };
    write(2, text("Зора ООД, с име по-дълго от старото"));
    write(5, text("Дълга фирма"));
    write(5, text("Ѐ")); // back within its old length
    write(12, text("Дълга дванадесета"));
    write(50, text("Дълга"));
    write(50, text("Още по-дълга от първата промяна"));
    reach(3);
    ASSERT_TRUE(set->remove()); // a row before grown ones goes
    EXPECT_EQ(found(firm), (Numbers{2, 12, 50}));
    EXPECT_EQ(found(f("Ime_Firma").like(contains("ооД"))), (Numbers{1, 2}));
    EXPECT_EQ(found(f("Ime_Firma").like(Pattern::exactly(QStringLiteral("ѐ")))), (Numbers{5}));
    EXPECT_EQ(found(f("Ime_Firma").like(contains("първата"))), (Numbers{50}));
    EXPECT_EQ(found(f("Ime_Firma").isNull()), (Numbers{}));
    EXPECT_EQ(found(f("Ime_Firma").like(contains("brian"))), (Numbers{}));

    // Another program's (another workstation's) one statement over every row.
    OtherProgram theirs(folder());
    sql(theirs, QStringLiteral("UPDATE Kasi_all SET Ime_Firma = Ime_Firma || ' и добавени думи' WHERE Number < 50"));
    EXPECT_EQ(found(f("Ime_Firma").like(contains("добавени"))), (Numbers{1, 2, 5, 12, 25}));
    EXPECT_EQ(found(f("Ime_Firma").like(contains("ѐ и"))), (Numbers{5}));
    EXPECT_EQ(found(firm), (Numbers{2, 12, 50}));
}

TEST_P(CriteriaTest, FindsSeeOthersChangesAndDeletionsButNotTheirNewRows)
{
    const Criteria firm = f("Ime_Firma").like(contains("а"));
    EXPECT_EQ(found(firm), (Numbers{2}));
    OtherProgram theirs(folder());
    sql(theirs, QStringLiteral("UPDATE Kasi_all SET Ime_Firma = 'Арда' WHERE Number = 3"));
    sql(theirs, QStringLiteral("DELETE FROM Kasi_all WHERE Number = 2"));
    addContract(theirs, QStringLiteral("Чужда фирма"));
    EXPECT_EQ(found(firm), (Numbers{3}));
    EXPECT_EQ(set->count(f("Number").greater(0)).value(), 6);
}

TEST_P(CriteriaTest, FindsSeeStatementsAndRollbacksOnTheSameFile)
{
    const Criteria temporary = f("Ime_Firma").like(contains("временно"));
    EXPECT_EQ(found(temporary), (Numbers{}));
    sql(db, QStringLiteral("BEGIN"));
    sql(db, QStringLiteral("UPDATE Kasi_all SET Ime_Firma = 'Временно' WHERE Number = 1"));
    EXPECT_EQ(found(temporary), (Numbers{1}));
    sql(db, QStringLiteral("ROLLBACK"));
    EXPECT_EQ(found(temporary), (Numbers{}));

    sql(db, QStringLiteral("DELETE FROM Kasi_all")); // a whole-table delete reports no rows
    EXPECT_EQ(set->count(f("Number").greater(0)).value(), 0);
    EXPECT_TRUE(set->findFirst(f("Ime_Firma").like(contains(""))));
    EXPECT_TRUE(set->noMatch());
}

// A find by the key reads one row instead of searching; it must answer as
// the same comparison made over every row does, from every place and after
// others' and the set's own changes.
TEST_P(CriteriaTest, FindsByTheKeyAnswerAsASearchOfEveryRow)
{
    OtherProgram theirs(folder());
    sql(theirs, QStringLiteral("DELETE FROM Kasi_all WHERE Number = 3"));
    addContract(theirs, QStringLiteral("Чужда")); // 51: not the set's
    set->addNew();
    ASSERT_TRUE(set->update()); // 52: the set's own
    const QVariant values[] = {1,    2,   3,   5,           12,          50, 51, 52, 4, 0, -1,
                               text("5"), text(" 12 "), 5.0, 5.5, text("5.0"), text("abc"), QVariant(),
                               text("")};
    auto same = [this](const Criteria& byKey, const Criteria& bySearch) {
        EXPECT_EQ(set->count(byKey).value(), set->count(bySearch).value());
        EXPECT_EQ(set->values(byKey, QStringLiteral("Ime_Firma")).value(),
                  set->values(bySearch, QStringLiteral("Ime_Firma")).value());
        // From before the start, each row, and past the end; both ways.
        std::vector<std::function<void()>> places = {[this] {
                                                         readOk(set->moveFirst());
                                                         readOk(set->movePrevious());
                                                     },
                                                     [this] {
                                                         readOk(set->moveLast());
                                                         readOk(set->moveNext());
                                                     }};
        for (const qint64 n : {1, 2, 5, 12, 25, 50, 52})
            places.push_back([this, n] { ASSERT_TRUE(set->setBookmark(n).value()); });
        using Find = bool (Recordset::*)(const Criteria&);
        for (const Find find : {&Recordset::findFirst, &Recordset::findLast, &Recordset::findNext,
                                &Recordset::findPrevious})
            for (const auto& place : places) {
                place();
                readOk((set.get()->*find)(bySearch));
                const bool none = set->noMatch(), bof = set->bof(), eof = set->eof();
                const Recordset::Bookmark at = set->bookmark();
                place();
                readOk((set.get()->*find)(byKey));
                EXPECT_EQ(set->noMatch(), none);
                EXPECT_EQ(set->bof(), bof);
                EXPECT_EQ(set->eof(), eof);
                EXPECT_EQ(set->bookmark(), at);
            }
    };
    for (const QVariant& v : values) {
        SCOPED_TRACE(v.toString().toStdString() + " " + (v.isValid() ? v.typeName() : "none"));
        same(f("Number").equals(v), f("Number").greaterOrEqual(v) && f("Number").lessOrEqual(v));
        same(f("number").equals(v), !f("Number").notEquals(v)); // any letter case
    }
}

// A save that makes the file delete another row on its own (a REPLACE on a
// unique field, which only a file has) leaves no trace of that row in finds
// and counts.
class CriteriaFileTest : public CriteriaTest
{
};

TEST_P(CriteriaFileTest, ARowTheFileReplacesOnASaveIsGoneFromFinds)
{
    sql(db, QStringLiteral("CREATE TABLE codes (id INTEGER PRIMARY KEY, code TEXT UNIQUE ON CONFLICT REPLACE, "
                           "name TEXT)"));
    for (const char* code : {"A", "B", "C"})
        sql(db, QStringLiteral("INSERT INTO codes (code, name) VALUES (?, 'име')"), {QString::fromUtf8(code)});
    auto codes = table(db, QStringLiteral("codes"));
    const Criteria named = f("name").like(contains("им"));
    ASSERT_EQ(codes->count(named).value(), 3);
    ASSERT_TRUE(codes->edit());
    codes->setValue(QStringLiteral("code"), QStringLiteral("C")); // row 3 goes
    ASSERT_TRUE(codes->update()) << codes->errorText().toStdString();
    EXPECT_EQ(codes->count(named).value(), 2);
    readOk(codes->findLast(named));
    EXPECT_EQ(codes->bookmark(), 2);
}

// Firms whose names hold letters of other alphabets, numbered from 101,
// beside the contracts above.
class LetterCaseTest : public CriteriaTest
{
protected:
    void SetUp() override
    {
        CriteriaTest::SetUp();
        const char* const firms[] = {
            "ŠKODA AUTO",   // 101: Latin Extended-A
            "İstanbul Ltd", // 102: capital I with a dot
            "ǅamija",       // 103: a title-case digraph
            "ΟΔΟΣ",         // 104: Greek
            "ȺBC",          // 105: its small letter takes three bytes, the capital two
            "Straẞe",       // 106: capital sharp s
            "ＡＢＣ",       // 107: fullwidth
            "𐐀𐐁",           // 108: four bytes each (Deseret)
            "\u212Aelvin",  // 109: the Kelvin sign
            "ıstanbul",     // 110: a dotless small i, another letter than i
            "Ոսկի",         // 111: Armenian
        };
        int number = 101;
        for (const char* firm : firms)
            sql(db, QStringLiteral("INSERT INTO Kasi_all (Number, Ime_Firma) VALUES (?, ?)"),
                {number++, text(firm)});
        set = table(db);
    }
};

// Every letter with a case in Unicode is found in either case; "İ" is found
// by "i" and finds it.
TEST_P(LetterCaseTest, EveryLetterWithACaseIsFoundInEitherCase)
{
    struct Case {
        const char* what;
        Criteria criteria;
        Numbers expected;
    };
    const Case cases[] = {
        {"š finds Š", f("Ime_Firma").like(contains("škoda")), {101}},
        {"Š finds Š", f("Ime_Firma").like(contains("ŠKODA")), {101}},
        {"i finds İ", f("Ime_Firma").like(contains("istanbul")), {102}},
        {"İ finds İ", f("Ime_Firma").like(contains("İSTANBUL")), {102}},
        {"ı is not i", f("Ime_Firma").like(contains("ıstanbul")), {110}},
        {"ǆ finds ǅ", f("Ime_Firma").like(contains("ǆ")), {103}},
        {"Ǆ finds ǅ", f("Ime_Firma").like(contains("Ǆ")), {103}},
        {"final ς finds Σ", f("Ime_Firma").like(Pattern::endsWith(QStringLiteral("οδος"))), {104}},
        {"ⱥ finds Ⱥ", f("Ime_Firma").like(Pattern::exactly(QStringLiteral("ⱥbc"))), {105}},
        {"after a longer letter", f("Ime_Firma").like(Pattern::endsWith(QStringLiteral("bc"))), {105}},
        {"starts with ⱥ", f("Ime_Firma").like(Pattern::startsWith(QStringLiteral("ⱥ"))), {105}},
        {"pieces around ⱥ",
         f("Ime_Firma").like(Pattern().literal(QStringLiteral("ⱥ")).anyRun().literal(QStringLiteral("c"))),
         {105}},
        {"equals ⱥbc", f("Ime_Firma").equals(text("ⱥbc")), {105}},
        {"ß finds ẞ", f("Ime_Firma").like(contains("straße")), {106}},
        {"fullwidth", f("Ime_Firma").like(contains("ａｂｃ")), {107}},
        {"fullwidth is not ASCII", f("Ime_Firma").like(Pattern::exactly(QStringLiteral("abc"))), {}},
        {"Deseret", f("Ime_Firma").like(contains("𐐨𐐩")), {108}},
        {"k finds the Kelvin sign", f("Ime_Firma").like(contains("kelvin")), {109}},
        {"Armenian", f("Ime_Firma").like(contains("ՈՍԿԻ")), {111}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(found(c.criteria), c.expected) << c.what;

    // A saved text whose folded form outgrows the held one, and the finds after it.
    ASSERT_TRUE(set->findFirst(f("Number").equals(105)));
    ASSERT_TRUE(set->edit());
    set->setValue(QStringLiteral("Ime_Firma"), text("ȺȺȺȺȺȺ ȾE"));
    ASSERT_TRUE(set->update()) << set->errorText().toStdString();
    EXPECT_EQ(found(f("Ime_Firma").like(Pattern::exactly(QStringLiteral("ⱥⱥⱥⱥⱥⱥ ⱦe")))), Numbers{105});
    EXPECT_EQ(found(f("Ime_Firma").like(contains("bc"))), Numbers{});
    // The rows beside and after it are found as before.
    EXPECT_EQ(found(f("Ime_Firma").like(contains("ǆ")) || f("Ime_Firma").like(contains("straße")) ||
                    f("Ime_Firma").like(contains("kelvin")) || f("Ime_Firma").like(contains("ՈՍԿԻ"))),
              (Numbers{103, 106, 109, 111}));
}

FZ_ON_BOTH_ENGINES(CriteriaTest);
FZ_ON_BOTH_ENGINES(LetterCaseTest);

FZ_ON_FILES(CriteriaFileTest);
