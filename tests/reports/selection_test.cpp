// Spravka on the tax-directorate panel: the selection of the report period's
// records, the file without records, the records window that corrects and
// deletes the selected records and writes FISKAL.SER with them.
#include "support/harness.h"

#include "common/procedures.h"
#include "platform/ui/windowregistry.h"
#include "reports/file/reportfile.h"
#include "reports/svidtdd.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <gtest/gtest.h>

namespace
{

// The file's lines without their CR LF, as bytes.
QList<QByteArray> fileLines(const QString& folder)
{
    // Reads the file at the path the program itself writes to, so each test checks exactly what
    // the code under test left on disk.
    QFile file(tddFilePath(folder));
    // A missing file becomes the single line "<missing>", so a comparison against expected lines
    // fails with a readable difference; tests that expect no file check QFile::exists instead.
    if (!file.open(QIODevice::ReadOnly))
        return {"<missing>"};
    const QByteArray bytes = file.readAll();
    // Every line, the last one included, must end in CR LF; splitting on LF then leaves an empty
    // piece after the final LF, which removeLast drops.
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    QList<QByteArray> lines = bytes.split('\n');
    lines.removeLast();
    // Each line loses its last byte, the CR left by the split; for example "99\r\n" splits into
    // "99\r" and "", giving {"99"}.
    for (QByteArray& line : lines)
        line.chop(1);
    return lines;
}

// SetUp opens the panel once per test; every helper below drives that panel or reads the records
// window it opens.
class Selection : public EngineTest
{
protected:
    void SetUp() override
    {
        // These values fill the header line: the tax number is exactly 10 characters and the
        // bulstat 9, while the name, address and phone are padded to 50, 80 and 15, as the
        // hand-built header in AWorkedFileHasEveryByteInPlace spells out.
        FirmSettings& firm = p.state().firm;
        firm.FirmTaxNo = "1234567890";
        firm.FirmBulstat = "121212121";
        firm.FirmNameDoc = "Serviz OOD";
        firm.FirmAddress = "Sofia, ul. Shipka 12";
        firm.ServicePhone = "02 9876543";
        // The test stops here if the panel fails to open, because select() writes into its fields.
        panel = p.open("maint");
        ASSERT_NE(panel, nullptr);
    }

    // A record as the report-record windows store it, told apart by its firm
    // name and logged on `date`.
    void addRecord(const QString& firm, const QString& date, const QHash<QString, QString>& changes = {})
    {
        // Each field already has its full width, and these widths add up to the file's line
        // widths: line "02" is 2 + 50 + 25 + 50 + 50 = 177 and line "03" is 2 + 50 + 25 + 50 + 15
        // = 142; each idN holds its line's two-digit number.
        QHash<QString, QString> r = {
            {"id1", "01"},          {"dan_nmb", pad("1234567890", 10)}, {"egn", blanks(10)},
            {"bulst", "123456789"}, {"id2", "02"},                       {"name_f", pad(firm, 50)},
            {"town_f", pad("София", 25)}, {"adres_f", pad("ул. Първа 1", 50)}, {"uprav", pad("Иван Иванов", 50)},
            {"id3", "03"},          {"obekt", pad("Магазин", 50)},       {"town_o", pad("Пловдив", 25)},
            {"adres_o", pad("бул. Втори 2", 50)}, {"tel_o", pad("032 123456", 15)}, {"id4", "04"},
            {"tdd_f", pad("София", 25)}, {"id5", "05"},                  {"model", pad("Датекс", 30)},
            {"cru", blanks(30)},    {"id6", "06"},                       {"benz", blanks(240)},
            {"id7", "07"},          {"nmb_sv", pad("0123", 6)},          {"data_sv", "01.02.2003"},
            {"id8", "08"},          {"nmb_fu", "DT123456"},              {"nmb_fp", "00012345"},
            {"id9", "09"},          {"name_s", pad("Сервиз ЕООД", 50)},  {"town_s", pad("Варна", 25)},
            {"adres_s", pad("ул. Морска 3", 50)}, {"tel_s", pad("02 999", 15)}, {"id10", "10"},
            {"tehn", pad("Петър Петров", 50)}, {"id11", "11"},          {"data_svid", pad(date, 10)},
            {"data_dog", blanks(10)}, {"data_prekr", blanks(10)},        {"prekr_p", "0"},
            {"id12", "12"},         {"nmb_dog", "17"},                   {"data_start", "05.03.2004"},
            {"data_end", "04.03.2007"}, {"data_log", pad(date, 10)},     {"tx1", pad("ул. Данъчна 1", 50)},
        };
        // Given keys overwrite the defaults, so a test names only the columns it changes; tdd_id
        // is not set, and the tests expect keys 1, 2, 3 in insertion order.
        r.insert(changes);
        QStringList columns, values;
        // QHash order is arbitrary, but columns and values are appended in the same pass, so each
        // value stays paired with its column.
        for (auto it = r.cbegin(); it != r.cend(); ++it) {
            columns << it.key();
            values << quoted(it.value());
        }
        p.sql("term.db", "INSERT INTO tdd_spr (" + columns.join(",") + ") VALUES (" + values.join(",") + ")");
    }

    // Fills the period fields and presses Spravka as a user would, so the panel parses the texts
    // itself; "1.3.2004" and "31.03.2004 г." come back as 01.03.2004 and 31.03.2004 in the window
    // title.
    void select(const QString& from, const QString& to)
    {
        setText(panel, "spr1", from);
        setText(panel, "spr2", to);
        click(panel, "Spravka");
    }

    // Returns null when the records window is not open; tests use this to see that an empty
    // selection closes the window or never opens it.
    svidTdd* records() { return p.state().windows().findAs<svidTdd>("svidTdd"); }

    // The firm names of the file's records, in file order (from line "02").
    QStringList firmsInFile()
    {
        // Line "02" starts with the 50-character firm name; the test names are ASCII, so
        // fromLatin1 reads them back byte for byte and trimmed() removes the padding.
        QStringList firms;
        for (const QByteArray& line : fileLines(p.folder()))
            if (line.startsWith("02"))
                firms << QString::fromLatin1(line.mid(2, 50)).trimmed();
        return firms;
    }

    QString fileMessage() const { return "Справката за ТДД е във файла " + QDir(p.folder()).absolutePath() + "/FISKAL.SER"; }

    TestProgram p;
    QWidget* panel = nullptr;
};
FZ_ON_BOTH_ENGINES(Selection);

// On files only: these set up their case with a file's own means (a removed
// file, a lock, SQLite's own SQL).
class SelectionFiles : public Selection
{
};
FZ_ON_FILES(SelectionFiles);

// The rows get keys 1 to 12; only keys 1–4 and 8–10 fall in March, since "blank", "text" and
// "badday" (31 February) hold no date, and "after" and "before" lie outside.
TEST_P(SelectionFiles, SelectsThePeriodsRecordsAndWritesThemByLogDate)
{
    const struct {
        const char* firm;
        const char* date;
    } rows[] = {
        {"E", "05.03.2004"}, {"D", "04.03.2004"}, {"A", "01.03.2004"}, // the first day
        {"Z", "31.03.2004"},                                           // the last day
        {"blank", ""},       {"after", "01.04.2004"}, {"before", "29.02.2004"},
        {"F1", "10.03.2004"}, {"F2", "10.03.2004"}, {"F3", "10.03.2004"},
        {"text", "no date"},  {"badday", "31.02.2004"},
    };
    for (const auto& r : rows)
        addRecord(r.firm, r.date);

    // Both ends are inclusive: A on the first day and Z on the last are selected.
    select("1.3.2004", "31.03.2004 г.");
    EXPECT_EQ(text(panel, "sprcount1"), "Брой записи : 7");
    EXPECT_EQ(p.state().ReportRecordIds, (QVector<int>{1, 2, 3, 4, 8, 9, 10}));
    EXPECT_EQ(p.state().ReportRecordCount, 7);
    ASSERT_NE(records(), nullptr);
    EXPECT_TRUE(p.state().windows().isOpen("maint"));
    // Before the file is written, the selection is still in table order, so the window shows key
    // 1, firm E.
    EXPECT_EQ(text(records(), "firma").trimmed(), "E") << "the first of the selection in table order";
    EXPECT_EQ(records()->windowTitle(), "Брой записи за периода от 01.03.2004 до 31.03.2004 : 7");
    EXPECT_TRUE(p.messages().shown().isEmpty());

    click(records(), "file_gen");
    EXPECT_EQ(p.messages().shown(), QStringList{fileMessage()});
    const QList<QByteArray> lines = fileLines(p.folder());
    ASSERT_EQ(lines.size(), 2 + 7 * 11);
    // Header positions 197–220 hold the from-date, the to-date and the record count padded to four
    // digits with zeros: 7 becomes 0007.
    EXPECT_EQ(lines.first().mid(196), "01.03.200431.03.20040007");
    EXPECT_EQ(lines.last(), "99");
    // Records go by log date: A 01.03, D 04.03, E 05.03, then F1–F3 (all 10.03) by key, then Z
    // 31.03.
    EXPECT_EQ(firmsInFile(), (QStringList{"A", "D", "E", "F1", "F2", "F3", "Z"}));
    // The selection is now in that order and the record shown stays the
    // one a save or delete acts on.
    EXPECT_EQ(p.state().ReportRecordIds, (QVector<int>{3, 2, 1, 8, 9, 10, 4}));
    // E moved from first to third place in {3, 2, 1, …}, and the window follows it; position
    // counts from 1.
    EXPECT_EQ(records()->position(), 3);
    EXPECT_EQ(text(records(), "firma").trimmed(), "E");
    click(records(), "First");
    EXPECT_EQ(text(records(), "firma").trimmed(), "A");
}

TEST_P(Selection, AWorkedFileHasEveryByteInPlace)
{
    // The changes cover the edge cases: the egn "  " becomes blanks, nmb_fp "1234" is zero-filled
    // to "00001234", and "№" is written as "N".
    addRecord("Ая №1", "05.03.2004",
              {{"egn", "  "}, {"nmb_fp", "1234"}, {"cru", "ЦРУ"}, {"benz", "Колонка 1"}, {"prekr_p", "0"}});
    select("01.03.2004", "31.03.2004");
    ASSERT_NE(records(), nullptr);
    click(records(), "file_gen");

    // Built by hand from the layout; MIK: "А" 0xC0 -> 0x80, "я" 0xFF -> 0xBF,
    // "№" -> "N", the other Cyrillic letters lowered by 0x40 alike.
    auto mik = [](const QString& s) { return ToMikText(s); };
    // One record gives 1 + 11 + 1 lines, and the header count is 0001.
    const QList<QByteArray> expected = {
        "00" + QByteArray("1234567890") + "121212121" + QByteArray("Serviz OOD").leftJustified(50, ' ') +
            QByteArray("Sofia, ul. Shipka 12").leftJustified(80, ' ') + "02 9876543     " + QByteArray(30, ' ') +
            "01.03.2004" + "31.03.2004" + "0001",
        "01" + QByteArray("1234567890") + QByteArray(10, ' ') + "123456789",
        "02" + QByteArray("\x80\xBF N1").leftJustified(50, ' ') + mik(pad("София", 25)) +
            mik(pad("ул. Първа 1", 50)) + mik(pad("Иван Иванов", 50)),
        "03" + mik(pad("Магазин", 50)) + mik(pad("Пловдив", 25)) + mik(pad("бул. Втори 2", 50)) +
            "032 123456     ",
        "04" + mik(pad("София", 25)),
        "05" + mik(pad("Датекс", 30)) + mik(pad("ЦРУ", 30)),
        "06" + mik(pad("Колонка 1", 240)),
        "07" + QByteArray("0123  ") + "01.02.2003",
        "08" + QByteArray("DT123456") + "00001234",
        "09" + mik(pad("Сервиз ЕООД", 50)) + mik(pad("Варна", 25)) + mik(pad("ул. Морска 3", 50)) +
            "02 999         ",
        "10" + mik(pad("Петър Петров", 50)),
        "11" + QByteArray("05.03.2004") + QByteArray(20, ' ') + "0",
        "99",
    };
    EXPECT_EQ(fileLines(p.folder()), expected);
    EXPECT_EQ(mik("Ая №1"), QByteArray("\x80\xBF N1"));
    EXPECT_EQ(mik("София").at(0), char(0x91));
}

TEST_P(Selection, APeriodWithoutRecordsWritesTheTwoLinesEveryTime)
{
    addRecord("A", "05.03.2004");
    // The 1000-byte earlier file must be replaced whole; anything left of it would change the line
    // count.
    QFile earlier(tddFilePath(p.folder()));
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write(QByteArray(1000, 'x'));
    earlier.close();

    // The second run repeats the same selection, so an earlier run must not stop the file from
    // being rewritten or the message from being shown again.
    for (int run = 0; run < 2; ++run) {
        p.messages().clear();
        // A period whose start lies after its end holds nothing.
        select("31.03.2004", "01.03.2004");
        EXPECT_EQ(text(panel, "sprcount1"), "Няма записи в периода.");
        EXPECT_EQ(p.messages().shown(), QStringList{fileMessage()});
        const QList<QByteArray> lines = fileLines(p.folder());
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[0].size(), 220);
        // The header keeps the reversed dates as entered, with count 0000, and is still 220
        // characters long.
        EXPECT_TRUE(lines[0].endsWith("31.03.200401.03.20040000"));
        EXPECT_EQ(lines[1], "99");
        EXPECT_EQ(records(), nullptr);
    }
}

TEST_P(SelectionFiles, NoPeriodOrNoRecordsStopsWithoutAFile)
{
    // An empty table: the periods are saved and nothing else happens.
    setText(panel, "sprcount1", "Брой записи : 3");
    select("01.03.2004", "31.03.2004");
    EXPECT_EQ(text(panel, "sprcount1"), "Брой записи : 3");
    EXPECT_FALSE(QFile::exists(tddFilePath(p.folder())));
    // The period is still saved in sets.db even though nothing else happens.
    EXPECT_EQ(p.sql("sets.db", "SELECT spr1 FROM Path").value(0).value(0).toString(), "01.03.2004");

    // A blank or unreadable report period: no result, so no count either.
    addRecord("A", "05.03.2004");
    // Preset to 5 so the test can see the count reset to 0.
    p.state().ReportRecordCount = 5;
    // Messages are cleared on each pass, so the check after the loop covers only the unreadable
    // date.
    for (const char* from : {"", "32.01.2004"}) {
        p.messages().clear();
        select(from, "31.03.2004");
        EXPECT_EQ(text(panel, "sprcount1"), "");
        EXPECT_EQ(p.state().ReportRecordCount, 0);
        EXPECT_EQ(records(), nullptr);
        EXPECT_FALSE(QFile::exists(tddFilePath(p.folder())));
        // The label is refilled so the next pass has to clear it again.
        setText(panel, "sprcount1", "old");
    }
    EXPECT_EQ(p.messages().shown(), QStringList{"Грешна дата."});

    // A missing term.db is named; nothing is selected.
    ASSERT_TRUE(QFile::remove(p.folder() + "/term.db"));
    p.messages().clear();
    select("01.03.2004", "31.03.2004");
    ASSERT_EQ(p.messages().shown().size(), 1);
    EXPECT_TRUE(p.messages().shown().first().contains("term.db"));
    EXPECT_EQ(records(), nullptr);
    EXPECT_FALSE(QFile::exists(tddFilePath(p.folder())));
}

TEST_P(Selection, RecordsWindowMovesCorrectsAndDeletes)
{
    addRecord("A", "03.03.2004");
    addRecord("B", "01.03.2004");
    addRecord("C", "02.03.2004");
    select("01.03.2004", "31.03.2004");
    svidTdd* w = records();
    ASSERT_NE(w, nullptr);
    auto shown = [&] { return text(w, "firma").trimmed(); };

    // Prev on the first record stays on it: A, key 1.
    click(w, "Prev");
    EXPECT_EQ(shown(), "A");
    click(w, "Last");
    EXPECT_EQ(shown(), "C");
    // The unsaved edit is dropped by Next at the last record, which reloads C from the table.
    setText(w, "firma", "unsaved");
    click(w, "Next");
    EXPECT_EQ(shown(), "C") << "a move shows the stored record again";
    click(w, "Prev");
    EXPECT_EQ(shown(), "B");

    // A correction keeps the field's width and stays in the selection, also
    // with a date outside the period.
    setText(w, "mol1", "  Нов Управител ");
    setText(w, "s_data", "15.04.2004");
    // The preset answer confirms the save question, which is shown exactly once.
    p.messages().answer(true);
    click(w, "Update");
    EXPECT_EQ(p.messages().shown(), QStringList{"Данните ще бъдат записани. Сигурни ли сте?"});
    const auto stored = p.sql("term.db", "SELECT uprav, data_log FROM tdd_spr WHERE tdd_id = 2");
    EXPECT_EQ(stored.value(0).value(0).toString(), pad("Нов Управител", 50));
    EXPECT_EQ(stored.value(0).value(1).toString(), "15.04.2004");

    // No keeps the record; Yes deletes it and shows the one that followed.
    p.messages().clear();
    // Refusing leaves all three rows in place.
    p.messages().answer(false);
    click(w, "deleter");
    EXPECT_EQ(p.sql("term.db", "SELECT count(*) FROM tdd_spr").value(0).value(0).toInt(), 3);
    p.messages().answer(true);
    // First shows A (key 1); deleting it moves to B and shrinks the selection to {2, 3}.
    click(w, "First");
    click(w, "deleter");
    EXPECT_EQ(p.messages().shown(), QStringList(2, "Записът ще бъде изтрит. Сигурни ли сте?"));
    EXPECT_EQ(p.sql("term.db", "SELECT count(*) FROM tdd_spr WHERE tdd_id = 1").value(0).value(0).toInt(), 0);
    EXPECT_EQ(shown(), "B");
    EXPECT_EQ(p.state().ReportRecordIds, (QVector<int>{2, 3}));
    EXPECT_EQ(p.state().ReportRecordCount, 2);
    EXPECT_EQ(w->windowTitle(), "Брой записи за периода от 01.03.2004 до 31.03.2004 : 2");

    p.messages().clear();
    click(w, "file_gen");
    EXPECT_EQ(p.messages().shown(), QStringList{fileMessage()});
    // C (02.03) now comes before B, whose log date was corrected to 15.04.
    EXPECT_EQ(firmsInFile(), (QStringList{"C", "B"}));
    EXPECT_EQ(fileLines(p.folder()).first().mid(216), "0002");

    // Deleting the last record closes the window without a file.
    QFile::remove(tddFilePath(p.folder()));
    for (int i = 0; i < 2; ++i) {
        p.messages().answer(true);
        click(records(), "deleter");
    }
    // The window's closing is checked only after settle() has run.
    settle();
    EXPECT_EQ(records(), nullptr);
    EXPECT_EQ(p.state().ReportRecordCount, 0);
    EXPECT_EQ(p.sql("term.db", "SELECT count(*) FROM tdd_spr").value(0).value(0).toInt(), 0);
    EXPECT_FALSE(QFile::exists(tddFilePath(p.folder())));
}

TEST_P(Selection, ARecordDeletedElsewhereLeavesTheFileAndANewSelectionReachesAnOpenWindow)
{
    addRecord("A", "01.03.2004");
    addRecord("B", "02.03.2004");
    select("01.03.2004", "31.03.2004");
    ASSERT_NE(records(), nullptr);
    // The row is deleted behind the window's back; file_gen reads the table at the click, so only
    // B is written and the count is 0001.
    p.sql("term.db", "DELETE FROM tdd_spr WHERE tdd_id = 1");
    click(records(), "file_gen");
    EXPECT_EQ(firmsInFile(), QStringList{"B"});
    EXPECT_EQ(fileLines(p.folder()).first().mid(216), "0001");

    addRecord("C", "05.04.2004");
    svidTdd* open = records();
    // The open window takes the new selection instead of a second window opening.
    select("01.04.2004", "30.04.2004");
    EXPECT_EQ(records(), open);
    EXPECT_EQ(text(open, "firma").trimmed(), "C");
    EXPECT_EQ(open->windowTitle(), "Брой записи за периода от 01.04.2004 до 30.04.2004 : 1");

    // A selection that finds nothing leaves the window nothing to write.
    select("01.05.2004", "31.05.2004");
    settle();
    EXPECT_EQ(records(), nullptr);
}

TEST_P(Selection, MoreRecordsThanTheHeaderCountsAreRefused)
{
    addRecord("A", "01.03.2004");
    // The recursive query adds R1 to R9999 on 02.03; with A that makes 10000, one more than the
    // header's four digits can count.
    p.sql("term.db", "INSERT INTO tdd_spr (name_f, data_log) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                     "SELECT i + 1 FROM n WHERE i < 9999) SELECT 'R' || i, '02.03.2004' FROM n");
    QFile earlier(tddFilePath(p.folder()));
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier\r\n");
    earlier.close();

    select("01.03.2004", "31.03.2004");
    EXPECT_EQ(text(panel, "sprcount1"), "Брой записи : 10000");
    ASSERT_NE(records(), nullptr);
    p.messages().clear();
    click(records(), "file_gen");
    ASSERT_EQ(p.messages().shown().size(), 1);
    EXPECT_TRUE(p.messages().shown().first().startsWith("Справката съдържа 10000 записа, а файлът за ТДД побира "
                                                        "най-много 9999."))
        << p.messages().shown().first().toStdString();
    // The refused write leaves the earlier file untouched.
    EXPECT_EQ(fileLines(p.folder()), QList<QByteArray>{"earlier"});

    // One fewer fits.
    p.messages().clear();
    p.messages().answer(true);
    // Deleting the shown record leaves 9999, which fits: 2 + 9999 × 11 lines.
    click(records(), "deleter");
    click(records(), "file_gen");
    EXPECT_EQ(p.messages().shown().last(), fileMessage());
    const QList<QByteArray> lines = fileLines(p.folder());
    EXPECT_EQ(lines.size(), 2 + 9999 * 11);
    EXPECT_EQ(lines.first().mid(216), "9999");
}

} // namespace
