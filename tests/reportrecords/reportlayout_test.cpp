// The fixed-width layout of a report record: every reader and writer of
// tdd_spr walks this one table, so its order, widths and fillings are pinned
// here field by field, and against the columns of term.db.
#include "support/harness.h"

#include "common/reportlayout.h"

#include <QSet>

#include <gtest/gtest.h>

namespace
{

using Fill = ReportRecordField::Fill;

// One row of the layout as this test expects it, compared member by member with the
// ReportRecordField at the same index of reportRecordLayout().
struct Expected {
    // Group number; each group's Constant field must produce it as two digits, and the two
    // trailing rows, data_log and tx1, carry 0.
    int group;
    const char* field;
    // Width in characters the stored value takes; the third test shows values padded or cut to it.
    int width;
    // How a value reaches its width, as the third test shows: Blanks trims and pads with spaces,
    // Zeros pads on the left with zeros, Trimmed trims and cuts without padding, Constant ignores
    // the box.
    Fill fill;
    const char* box;       // "" for the group codes
    const char* option;    // the event the field belongs to, or ""
    const char* otherwise; // stored in its place when that event is not chosen
};

// In the order the stores write them.
const Expected kLayout[] = {
    {1, "id1", 2, Fill::Constant, "", "", ""},
    {1, "dan_nmb", 10, Fill::Blanks, "dan_nmb", "", ""},
    {1, "egn", 10, Fill::Blanks, "egene", "", ""},
    {1, "bulst", 9, Fill::Blanks, "bulst", "", ""},
    {2, "id2", 2, Fill::Constant, "", "", ""},
    {2, "name_f", 50, Fill::Blanks, "firma", "", ""},
    {2, "town_f", 25, Fill::Blanks, "f_town", "", ""},
    {2, "adres_f", 50, Fill::Blanks, "f_addres", "", ""},
    {2, "uprav", 50, Fill::Blanks, "mol1", "", ""},
    {3, "id3", 2, Fill::Constant, "", "", ""},
    {3, "obekt", 50, Fill::Blanks, "obekt", "", ""},
    {3, "town_o", 25, Fill::Blanks, "ob_town", "", ""},
    {3, "adres_o", 50, Fill::Blanks, "ob_adres", "", ""},
    {3, "tel_o", 15, Fill::Blanks, "ob_phone", "", ""},
    {4, "id4", 2, Fill::Constant, "", "", ""},
    {4, "tdd_f", 25, Fill::Blanks, "f_tdd", "", ""},
    {5, "id5", 2, Fill::Constant, "", "", ""},
    {5, "model", 30, Fill::Blanks, "model", "", ""},
    {5, "cru", 30, Fill::Blanks, "cru", "", ""},
    {6, "id6", 2, Fill::Constant, "", "", ""},
    {6, "benz", 240, Fill::Blanks, "kolonki", "", ""},
    {7, "id7", 2, Fill::Constant, "", "", ""},
    {7, "nmb_sv", 6, Fill::Blanks, "sv_nmb", "", ""},
    {7, "data_sv", 10, Fill::Blanks, "sv_data", "", ""},
    {8, "id8", 2, Fill::Constant, "", "", ""},
    {8, "nmb_fu", 8, Fill::Blanks, "nmb_eka", "", ""},
    {8, "nmb_fp", 8, Fill::Zeros, "nmb_fp", "", ""},
    {9, "id9", 2, Fill::Constant, "", "", ""},
    {9, "name_s", 50, Fill::Blanks, "s_name", "", ""},
    {9, "town_s", 25, Fill::Blanks, "s_town", "", ""},
    {9, "adres_s", 50, Fill::Blanks, "s_adres", "", ""},
    {9, "tel_s", 15, Fill::Blanks, "s_phone", "", ""},
    {10, "id10", 2, Fill::Constant, "", "", ""},
    {10, "tehn", 50, Fill::Blanks, "s_tehn", "", ""},
    {11, "id11", 2, Fill::Constant, "", "", ""},
    {11, "data_svid", 10, Fill::Blanks, "s_data", "Option1", ""},
    {11, "data_dog", 10, Fill::Blanks, "s_data", "Option2", ""},
    {11, "data_prekr", 10, Fill::Blanks, "s_data", "Option3", ""},
    {11, "prekr_p", 1, Fill::Zeros, "s_reason", "Option3", "0"},
    {12, "id12", 2, Fill::Constant, "", "", ""},
    {12, "nmb_dog", 10, Fill::Trimmed, "dog_nmb", "", ""},
    {12, "data_start", 10, Fill::Blanks, "data_start", "", ""},
    {12, "data_end", 10, Fill::Blanks, "data_end", "", ""},
    {0, "data_log", 10, Fill::Blanks, "s_data", "", ""},
    {0, "tx1", 50, Fill::Blanks, "tdd_adres", "", ""},
};

} // namespace

// Walks the table and the expected rows side by side, so a field inserted, dropped or moved shifts
// every later row and fails at once.
TEST(ReportLayout, DeclaresEveryFieldInOrderWithItsWidthFillingAndBox)
{
    const QVector<ReportRecordField>& layout = reportRecordLayout();
    // Fatal, so the loop below never indexes past the end of kLayout.
    ASSERT_EQ(layout.size(), int(std::size(kLayout)));
    for (int i = 0; i < layout.size(); ++i) {
        const ReportRecordField& f = layout[i];
        const Expected& e = kLayout[i];
        // Each failure is labelled with the index and the expected field name, which locates a
        // shifted row quickly.
        const std::string at = std::to_string(i) + " " + e.field;
        EXPECT_EQ(f.group, e.group) << at;
        EXPECT_EQ(f.field, e.field) << at;
        EXPECT_EQ(f.width, e.width) << at;
        EXPECT_EQ(f.fill, e.fill) << at;
        EXPECT_EQ(f.box, e.box) << at;
        EXPECT_EQ(f.option, e.option) << at;
        EXPECT_EQ(f.otherwise, e.otherwise) << at;
        // A Constant field ignores its input: for group 4 reportFieldValue returns "04" whatever
        // text is passed.
        if (e.fill == Fill::Constant) {
            EXPECT_EQ(reportFieldValue(f, "whatever"), QString::asprintf("%02d", e.group)) << at;
        }
    }
}

// Column names are lowered on both sides, so case differences between the table and the layout do
// not matter; any column without a field, or field without a column, breaks the set equality.
TEST(ReportLayout, CoversEveryColumnOfTheTableButItsKey)
{
    TestProgram p;
    QSet<QString> columns;
    for (const auto& row : p.sql("term.db", "SELECT name FROM pragma_table_info('tdd_spr')"))
        columns.insert(row[0].toString().toLower());
    QSet<QString> written;
    for (const ReportRecordField& f : reportRecordLayout())
        written.insert(f.field.toLower());
    // tdd_id is the table's key and no layout field writes it, so it is added by hand for the sets
    // to match.
    written.insert("tdd_id");
    EXPECT_EQ(columns, written);
}

// Each case feeds a box text through the named field's fill and compares the exact stored string.
TEST(ReportLayout, FillsCutsAndTrimsAsItsFieldSays)
{
    // Looks a field up by name; when none matches it records a non-fatal failure and returns a
    // default field, so the remaining cases still run.
    auto fieldOf = [](const char* name) {
        for (const ReportRecordField& f : reportRecordLayout())
            if (f.field == QLatin1String(name))
                return f;
        ADD_FAILURE() << "no field " << name;
        return ReportRecordField{};
    };
    // Worked cases: uprav trims " Иван Иванов " to 11 characters and pads 39 blanks up to 50;
    // nmb_fp turns "123" into five zeros plus 123, a lone blank into eight zeros, and cuts ten
    // digits to their first eight; prekr_p, one wide, keeps only its first character after
    // trimming and stores "0" for an empty box; nmb_dog trims " 17 " to "17" and leaves blanks as
    // "" with no padding.
    const struct {
        const char* field;
        QString box;
        QString stored;
    } cases[] = {
        {"dan_nmb", "1234567890", "1234567890"},
        {"uprav", " Иван Иванов ", "Иван Иванов" + QString(39, ' ')},
        {"name_f", QString(60, u'Ф'), QString(50, u'Ф')},
        {"benz", QString(300, u'К'), QString(240, u'К')},
        {"tel_o", "  ", QString(15, ' ')},
        {"data_end", "", QString(10, ' ')},
        {"nmb_fp", "123", "00000123"},
        {"nmb_fp", " ", "00000000"},
        {"nmb_fp", "1234567890", "12345678"},
        {"prekr_p", "2 - Загубване на ФУ", "2"},
        {"prekr_p", "  3", "3"},
        {"prekr_p", "", "0"},
        {"nmb_dog", " 17 ", "17"},
        {"nmb_dog", "123456789012", "1234567890"},
        {"nmb_dog", "   ", ""},
    };
    // The failure message names the field and shows the box text in quotes, so leading or trailing
    // blanks stay visible.
    for (const auto& c : cases)
        EXPECT_EQ(reportFieldValue(fieldOf(c.field), c.box), c.stored)
            << c.field << " '" << c.box.toStdString() << "'";
}
