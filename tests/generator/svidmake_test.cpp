// Tedora's report entry window: the stored lines, cutting them back into the
// boxes, the input checks, appending and rewriting, deleting and moving.
#include "support/faults.h"
#include "support/tedoraharness.h"

#include "generator/reportlines.h"
#include "generator/svidmake.h"
#include "platform/ui/windowregistry.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFocusEvent>
#include <QLabel>

#include <gtest/gtest.h>

using tedora::svidMake;

namespace
{

// Every save asks this question first; the tests compare the whole list of shown messages, so an
// extra or missing question fails them.
const QString kQuestion = "Данните ще бъдат записани. Сигурни ли сте?";
// The entry window's own delete question; the tests expect it as the last message after a delete
// is confirmed.
const QString kDeleteQuestion = "Справката ще бъде изтрита. Сигурни ли сте?";

// The firm in the main window, two technicians and two device models; then
// the main window and, by its button, the entry window.
svidMake* openEntry(TedoraProgram& p)
{
    // Adres_Obekt has blanks around both halves of its comma. The opening test expects the town to
    // keep the blank before the comma and the address to lose its outer blanks.
    p.sql("free.db",
          "UPDATE serv SET Ime_Firma = 'Сервиз Бета ЕООД', Adres_Obekt = ' Пловдив , ул. Марица 12 ',"
          "Phone = '032 556677'");
    // The first technician has blanks around the name; the window is expected to show it trimmed
    // and as the preselected choice.
    p.sql("dann.db", "INSERT INTO serv (serv) VALUES (' Иван Колев '), ('Петър Димов')");
    // Inserted out of order and with blanks around the first model's certificate number and date.
    // The lists come back sorted, and the model lookup is expected to yield the trimmed "1234" and
    // "12.03.2020".
    p.sql("list.db", "INSERT INTO models (model, svid_nmb, svid_data) VALUES"
                     "('Тремол М20', ' 1234 ', ' 12.03.2020 '), ('Датекс МП-55', '0777', '01.02.2019')");
    // A null main window makes the helper return null, so each test stops at its ASSERT_NE instead
    // of clicking on nothing.
    WorkingWindow* main = p.open("Servise");
    if (!main)
        return nullptr;
    // The entry window is reached only through the main window's TDD button. settle lets queued
    // events run before the registry is searched.
    click(main, "TDD");
    settle();
    // findAs returns the window as svidMake so the tests can read recordMode.
    return p.state().windows().findAs<svidMake>("svidMake");
}

// A complete report of a contract conclusion, with blanks around the texts.
void fillReport(QWidget* w)
{
    // Values chosen to exercise the rewriting on save. Blanks around dan_nmb and firma are
    // trimmed, egene stays empty because only one of the two numbers may be filled, and sv_data
    // "12.3.2020" becomes 12.03.2020. nmb_fp "123" becomes 00000123 and s_data "5.3.26" becomes
    // 05.03.2026.
    const QList<QPair<QString, QString>> boxes = {
        {"dan_nmb", " 1234567890 "}, {"egene", ""},
        {"bulst", "123456789"},      {"firma", "  Фирма Алфа ООД "},
        {"f_town", "София"},         {"f_addres", "ул. Шипка 3"},
        {"mol1", "Иван Петров"},     {"obekt", "Магазин 1"},
        {"ob_town", "Варна"},        {"ob_adres", "ул. Раковски 10"},
        {"ob_phone", "052 112233"},  {"f_tdd", "ТДД Варна"},
        {"model", "Тремол М20"},     {"cru", ""},
        {"kolonki", "2 колонки"},    {"sv_nmb", "1234"},
        {"sv_data", "12.3.2020"},    {"nmb_eka", "ZK123456"},
        {"nmb_fp", "123"},           {"s_data", "5.3.26"},
    };
    for (const auto& [name, value] : boxes)
        setText(w, name, value);
    // Option2 marks a contract conclusion, so the event date goes into the second ten-character
    // slot of line eleven.
    setChecked(w, "Option2", true);
}

// Ordered by key, so index 0 is the oldest row. Columns 0 to 10 are lines one to eleven and column
// 11 is data_log.
QVector<QVector<QVariant>> rows(TedoraProgram& p)
{
    return p.sql("free.db", "SELECT id1, id2, id3, id4, id5, id6, id7, id8, id9, id10, id11, data_log "
                            "FROM tdd_spr ORDER BY tdd_id");
}

// Appends a row of hand-made lines: `tag` as the client's firm name.
void addRow(TedoraProgram& p, const QString& tag, const QString& line11 = "11" + blanks(31))
{
    // Only lines one, two and eleven and data_log are written, so the other lines are NULL. The
    // default line eleven, "11" plus 31 blanks, has no date in any slot and a blank reason. The
    // two-argument arg substitutes both placeholders in one pass.
    p.sql("free.db", QString("INSERT INTO tdd_spr (id1, id2, id11, data_log) VALUES ('01', '02%1', '%2', '')")
                         .arg(pad(tag, 50), line11));
}

// A synthetic focus-out with the Tab reason stands for leaving the box by keyboard. The Popup
// reason used later must not trigger the certificate lookup.
void leaveBox(QWidget* w, const QString& name)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(controlWidget(w, name), &out);
}

} // namespace

class TedoraSvidMake : public EngineTest
{
};
// Each TEST_P of this fixture runs once for every parameter the macro registers.
FZ_ON_BOTH_ENGINES(TedoraSvidMake);

TEST_P(TedoraSvidMake, OpensOnANewReportWithTheFirmsDataAndTheLists)
{
    TedoraProgram p;
    // A stored row exists, so the test shows the window opens on a blank new report and not on
    // that row.
    addRow(p, "Стара");
    svidMake* w = openEntry(p);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Попълване и записване на справка за ТДД");
    EXPECT_EQ(w->recordMode(), svidMake::New);
    EXPECT_EQ(text(w, "firma"), ""); // not the stored report
    EXPECT_EQ(text(w, "s_name"), "Сервиз Бета ЕООД");
    EXPECT_EQ(text(w, "s_town"), "Пловдив "); // the blank before the comma stays
    EXPECT_EQ(text(w, "s_adres"), "ул. Марица 12");
    EXPECT_EQ(text(w, "s_phone"), "032 556677");
    EXPECT_EQ(text(w, "s_tehn"), "Иван Колев");
    EXPECT_EQ(text(w, "s_reason"), " ");
    // The default event date is the harness's current date, 12.12.2026.
    EXPECT_EQ(text(w, "s_data"), "12.12.2026");
    EXPECT_EQ(text(w, "model"), "");
    // A new report starts as a certificate issue.
    EXPECT_TRUE(checked(w, "Option1"));

    auto items = [](QComboBox* c) {
        QStringList list;
        for (int i = 0; i < c->count(); ++i)
            list << c->itemText(i);
        return list;
    };
    // Both lists are expected sorted alphabetically whatever the insert order: "Датекс МП-55" was
    // inserted second but comes first.
    EXPECT_EQ(items(control<QComboBox>(w, "model")), QStringList({"Датекс МП-55", "Тремол М20"}));
    EXPECT_EQ(items(control<QComboBox>(w, "s_tehn")), QStringList({"Иван Колев", "Петър Димов"}));

    // The button of an open window only brings it forward.
    setText(w, "firma", "Въведено");
    // A second click on TDD with the window open must not reload it, so the typed firm name
    // survives.
    click(p.state().windows().find("Servise"), "TDD");
    EXPECT_EQ(text(w, "firma"), "Въведено");
}

TEST_P(TedoraSvidMake, ButtonsBoxesAndLegendAreReachableAndReadable)
{
    TedoraProgram p;
    svidMake* w = openEntry(p);
    ASSERT_NE(w, nullptr);
    const QPair<const char*, const char*> tips[] = {
        {"First", "Първа Справка"},
        {"Prev", "Предишна Справка"},
        {"Update", "Запис на текущата Справка за ТДД"},
        {"Next", "Следваща Справка"},
        {"Last", "Последна Справка"},
        {"AddNew", "Добавяне на нова справка за ТДД"},
        {"deleter", "Изтриване на текущата Справка"},
        {"Exits", "Изход"},
        {"model", "Търсене по начални букви със стрелките нагоре и надолу"},
    };
    for (const auto& [name, tip] : tips)
        EXPECT_EQ(controlWidget(w, name)->toolTip(), QString(tip)) << name;

    // No label lies over a box: the mouse reaches every box up to its
    // corners, the arrow of a pick list included.
    for (QWidget* box : w->findChildren<QWidget*>()) {
        // Only line edits and pick lists are checked for coverage.
        if (!qobject_cast<QLineEdit*>(box) && !qobject_cast<QComboBox*>(box))
            continue;
        // A QComboBox's inner line edit has the combo as parent, not the window, so it is skipped
        // here and reached through its combo.
        if (box->parentWidget() != w)
            continue; // a pick list's own line edit
        // Inset by three pixels so border pixels shared with neighbours are not tested.
        const QRect r = box->geometry().adjusted(3, 3, -3, -3);
        for (const QPoint& corner : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()}) {
            QWidget* hit = w->childAt(corner);
            // childAt can return a child of the box, such as a combo's inner edit, so any
            // descendant counts as a hit.
            EXPECT_TRUE(hit == box || box->isAncestorOf(hit))
                << box->objectName().toStdString() << " is covered by "
                << (hit ? hit->metaObject()->className() : "nothing");
        }
    }

    // The legend shows each reason on a line of its own.
    auto* legend = control<QLabel>(w, "Legend");
    ASSERT_NE(legend, nullptr);
    EXPECT_EQ(legend->text(), "1-кражба на ФУ   2-загубване на ФУ 3-унищожаване на ФУ 0-друга");
    // The legend text has three blanks after the first item and one after the others. The expected
    // lines show the split falls before each number-dash item, whatever the blanks between.
    const QStringList lines = tedora::reasonLegendLines(legend->text());
    EXPECT_EQ(lines, QStringList({"1-кражба на ФУ", "2-загубване на ФУ", "3-унищожаване на ФУ", "0-друга"}));
    const QFontMetrics metrics(legend->font());
    const QRect room = legend->contentsRect();
    // All four lines must fit the label's height, and each line its width.
    EXPECT_LE(lines.size() * metrics.lineSpacing(), room.height());
    for (const QString& line : lines)
        EXPECT_LE(metrics.horizontalAdvance(line), room.width()) << line.toStdString();
}

TEST_P(TedoraSvidMake, EmptyListsGiveABlankModelAndNoTechnician)
{
    TedoraProgram p;
    WorkingWindow* main = p.open("Servise");
    ASSERT_NE(main, nullptr);
    click(main, "TDD");
    QWidget* w = p.state().windows().find("svidMake");
    ASSERT_NE(w, nullptr);
    // With an empty model list the model box holds a single blank, while the technician box stays
    // empty.
    EXPECT_EQ(text(w, "model"), " ");
    EXPECT_EQ(text(w, "s_tehn"), "");
    EXPECT_EQ(text(w, "s_name"), " "); // the firm row ships with blanks
}

TEST_P(TedoraSvidMake, StoresTheElevenFinishedLinesAndShowsThemAsStored)
{
    TedoraProgram p;
    svidMake* w = openEntry(p);
    ASSERT_NE(w, nullptr);
    fillReport(w);
    save(p, w);
    EXPECT_EQ(p.messages().shown(), QStringList({kQuestion}));

    const auto stored = rows(p);
    ASSERT_EQ(stored.size(), 1);
    const QStringList expected = {
        "01" + pad("1234567890", 10) + blanks(10) + "123456789",
        "02" + pad("Фирма Алфа ООД", 50) + pad("София", 25) + pad("ул. Шипка 3", 50) + pad("Иван Петров", 50),
        "03" + pad("Магазин 1", 50) + pad("Варна", 25) + pad("ул. Раковски 10", 50) + pad("052 112233", 15),
        "04" + pad("ТДД Варна", 25),
        "05" + pad("Тремол М20", 30) + blanks(30),
        "06" + pad("2 колонки", 240),
        "07" + pad("1234", 6) + "12.03.2020",
        "08" + pad("ZK123456", 8) + "00000123",
        "09" + pad("Сервиз Бета ЕООД", 50) + pad("Пловдив", 25) + pad("ул. Марица 12", 50) +
            pad("032 556677", 15),
        "10" + pad("Иван Колев", 50),
        "11" + blanks(10) + "05.03.2026" + blanks(10) + " ",
    };
    // Compares line by line so a failure names the line.
    for (int i = 0; i < tedora::kReportLineCount; ++i)
        EXPECT_EQ(stored[0][i].toString(), expected[i]) << "line " << i + 1;
    // data_log keeps the event date apart from line eleven.
    EXPECT_EQ(stored[0][11].toString(), "05.03.2026");

    // Shown as stored: blanks up to each width, the zeros of the memory number.
    EXPECT_EQ(w->recordMode(), svidMake::Stored);
    // Shown back as stored, with each field padded to its width.
    EXPECT_EQ(text(w, "firma"), pad("Фирма Алфа ООД", 50));
    EXPECT_EQ(text(w, "egene"), blanks(10));
    EXPECT_EQ(text(w, "nmb_fp"), "00000123");
    EXPECT_EQ(text(w, "s_town"), pad("Пловдив", 25));
    EXPECT_EQ(text(w, "s_tehn"), pad("Иван Колев", 50));
    EXPECT_EQ(text(w, "s_data"), "05.03.2026");
    EXPECT_EQ(text(w, "s_reason"), " ");
    EXPECT_TRUE(checked(w, "Option2"));
}

TEST_P(TedoraSvidMake, LongTextsAreCutSoEveryLineKeepsItsLength)
{
    TedoraProgram p;
    svidMake* w = openEntry(p);
    ASSERT_NE(w, nullptr);
    fillReport(w);
    const QString longText = QString(300, u'Я');
    for (const char* box :
         {"bulst",    "firma",  "f_town",  "f_addres", "mol1",    "obekt",   "ob_town", "ob_adres",
          "ob_phone", "f_tdd",  "model",   "cru",      "kolonki", "sv_nmb",  "nmb_eka", "nmb_fp",
          "s_name",   "s_town", "s_adres", "s_phone",  "s_tehn",  "s_reason"})
        setText(w, box, longText);
    // Twelve digits are cut to the ten of the tax-number field.
    setText(w, "dan_nmb", "123456789012");
    save(p, w);

    const auto stored = rows(p);
    ASSERT_EQ(stored.size(), 1);
    for (int line = 1; line <= tedora::kReportLineCount; ++line) {
        EXPECT_EQ(stored[0][line - 1].toString().size(), tedora::reportLineLength(line)) << "line " << line;
        EXPECT_TRUE(stored[0][line - 1].toString().startsWith(QString("%1").arg(line, 2, 10, QChar('0'))));
    }
    EXPECT_EQ(stored[0][11].toString().size(), 10);
    // The empty egene still takes its ten blanks, so line one keeps its layout.
    EXPECT_TRUE(stored[0][0].toString().startsWith("011234567890" + blanks(10)));
    EXPECT_EQ(text(w, "dan_nmb"), "1234567890");
    EXPECT_EQ(text(w, "firma"), QString(50, u'Я'));
}

TEST_P(TedoraSvidMake, LineElevenHoldsTheDateInTheEventsSlotAndTheReason)
{
    struct Case {
        const char* option;
        const char* reason;
        int slot; // 0, 1, 2
        const char* last;
    };
    // For a termination the reason is trimmed and kept only when it is a single digit from 1 to 3;
    // anything else, an empty box included, is stored as "0". Other events store a blank, whatever
    // was typed.
    const Case cases[] = {
        {"Option3", "2", 2, "2"},
        {"Option3", "1", 2, "1"},
        {"Option3", "3", 2, "3"},
        // Typed into the box's opening blank, before or after it.
        {"Option3", " 2", 2, "2"},
        {"Option3", "2 ", 2, "2"},
        {"Option3", " 3 ", 2, "3"},
        {"Option3", "5", 2, "0"},
        {"Option3", "12", 2, "0"},
        {"Option3", " 1 2", 2, "0"},
        {"Option3", "", 2, "0"},
        {"Option3", " ", 2, "0"},
        {"Option1", "2", 0, " "},
        {"Option2", "1", 1, " "},
    };
    TedoraProgram p;
    svidMake* w = openEntry(p);
    ASSERT_NE(w, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " reason '" + c.reason + "'");
        // AddNew before each case makes every save append, so the row count at the end equals the
        // number of cases.
        click(w, "AddNew");
        fillReport(w);
        setChecked(w, c.option, true);
        setText(w, "s_reason", c.reason);
        save(p, w);
        const auto stored = rows(p);
        ASSERT_FALSE(stored.isEmpty());
        // Example for slot 2: "11" plus 30 blanks plus the reason, with ten characters from index
        // 22 replaced by the date.
        QString expected = "11" + blanks(30) + c.last;
        expected.replace(2 + 10 * c.slot, 10, "05.03.2026");
        EXPECT_EQ(stored.last()[10].toString(), expected);
        EXPECT_EQ(stored.last()[11].toString(), "05.03.2026");
        // Shown back: the option of the slot and the reason character.
        EXPECT_TRUE(checked(w, c.option));
        // The reason box shows the stored character, not what was typed.
        EXPECT_EQ(text(w, "s_reason"), c.last);
    }
    EXPECT_EQ(rows(p).size(), int(std::size(cases)));
}

TEST_P(TedoraSvidMake, FirstSaveAppendsLaterSavesRewriteUntilAddNew)
{
    TedoraProgram p;
    addRow(p, "Стара");
    svidMake* w = openEntry(p);
    ASSERT_NE(w, nullptr);
    fillReport(w);
    save(p, w);
    // Two rows: the hand-made row and the newly appended report.
    ASSERT_EQ(rows(p).size(), 2);

    setText(w, "firma", "Поправена");
    // The window now holds the stored report, so this save rewrites it instead of appending.
    save(p, w);
    auto stored = rows(p);
    ASSERT_EQ(stored.size(), 2);
    EXPECT_TRUE(stored[0][1].toString().startsWith("02Стара")); // the older row is untouched
    EXPECT_TRUE(stored[1][1].toString().startsWith("02Поправена "));

    // AddNew returns the window to New, so the next save appends a third row.
    click(w, "AddNew");
    EXPECT_EQ(w->recordMode(), svidMake::New);
    EXPECT_EQ(text(w, "firma"), "");
    fillReport(w);
    save(p, w);
    stored = rows(p);
    ASSERT_EQ(stored.size(), 3);
    EXPECT_TRUE(stored[2][1].toString().startsWith("02Фирма Алфа ООД "));

    // A stored report reached by moving is rewritten in place.
    click(w, "Last");
    click(w, "Prev");
    setText(w, "f_tdd", "ТДД Русе");
    save(p, w);
    stored = rows(p);
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored[1][3].toString(), "04" + pad("ТДД Русе", 25));
    EXPECT_TRUE(stored[1][1].toString().startsWith("02Поправена "));
    EXPECT_EQ(stored[2][3].toString(), "04" + pad("ТДД Варна", 25));
}

// What only a file has: its absence, its locks, SQLite's own SQL.
class TedoraSvidMakeFiles : public EngineTest
{
};
FZ_ON_FILES(TedoraSvidMakeFiles);

// The file is taken right after a new report is stored: the save reads
// nothing after the store, so it says nothing more, and the next save
// rewrites that report, neither the one before it nor a copy.
TEST_P(TedoraSvidMakeFiles, ASaveWhoseFileIsTakenRightAfterTheStoreRewritesTheNewReportNext)
{
    LockAfterCommit other; // before the program opens its files
    ASSERT_TRUE(other.registered());
    TedoraProgram p;
    addRow(p, "Стара");
    svidMake* w = openEntry(p);
    ASSERT_NE(w, nullptr);
    fillReport(w);
    // Arms the other connection on free.db with the statement it runs once the program's store
    // commits.
    other.arm(QDir(p.folder()).filePath("free.db"), "DELETE FROM tdd_spr");
    p.messages().clear();
    save(p, w);
    // held() confirms the other side took the file during this save; release lets the next save
    // write.
    ASSERT_TRUE(other.held());
    other.release();
    EXPECT_EQ(p.messages().shown(), QStringList{kQuestion});
    // The new report was stored before the file was taken, and no further message was shown.
    ASSERT_EQ(rows(p).size(), 2);

    setText(w, "firma", "Поправена");
    p.messages().clear();
    // The second save rewrites the report just appended: still two rows, the older one untouched.
    save(p, w);
    EXPECT_EQ(p.messages().shown(), QStringList{kQuestion});
    const auto stored = rows(p);
    ASSERT_EQ(stored.size(), 2);
    EXPECT_TRUE(stored[0][1].toString().startsWith("02Стара"));
    EXPECT_TRUE(stored[1][1].toString().startsWith("02Поправена "));
}

TEST_P(TedoraSvidMake, ANoOrAFailedCheckStoresNothing)
{
    TedoraProgram p;
    svidMake* w = openEntry(p);
    ASSERT_NE(w, nullptr);
    fillReport(w);
    // The false argument goes with answering No to the save question, so nothing is stored and the
    // window stays New.
    save(p, w, false);
    EXPECT_TRUE(rows(p).isEmpty());
    EXPECT_EQ(w->recordMode(), svidMake::New);
    // The dates stay rewritten.
    EXPECT_EQ(text(w, "sv_data"), "12.03.2020");
    EXPECT_EQ(text(w, "s_data"), "05.03.2026");

    // A box holding only a blank counts as empty.
    setText(w, "bulst", " ");
    click(w, "Update");
    EXPECT_EQ(p.messages().shown().last(), "Въведете Булстат.");
    EXPECT_TRUE(rows(p).isEmpty());
}

TEST_P(TedoraSvidMake, ChecksRunInOrderEachWithItsMessageAndFocus)
{
    TedoraProgram p;
    svidMake* w = openEntry(p);
    ASSERT_NE(w, nullptr);
    // Blanking the service boxes makes their checks fail later in the sequence, after the client's
    // boxes are filled.
    for (const char* box : {"s_name", "s_town", "s_adres", "s_tehn"})
        setText(w, box, "  ");
    // Both the tax number and the personal number filled: the first check rejects that and focuses
    // dan_nmb.
    setText(w, "dan_nmb", "123");
    setText(w, "egene", "8001011234");
    click(w, "Update");
    EXPECT_EQ(p.messages().shown(), QStringList({"Въведете само Данъчен номер или само ЕГН."}));
    EXPECT_EQ(focusedBox(w), "dan_nmb");
    setText(w, "dan_nmb", "");
    setText(w, "egene", "");

    // Each step: the message and focus of the update, then what the box gets.
    struct Step {
        const char* message;
        const char* focus;
        const char* box;
        const char* value;
    };
    const Step steps[] = {
        {"Въведете Данъчен номер или ЕГН.", "dan_nmb", "dan_nmb", "123"},
        {"Въведете Булстат.", "bulst", "bulst", "1"},
        {"Въведете име на Фирма.", "firma", "firma", "Ф"},
        {"Въведете населено място на Фирмата.", "f_town", "f_town", "Г"},
        {"Въведете адрес на Фирмата.", "f_addres", "f_addres", "А"},
        {"Въведете Управител на Фирмата.", "mol1", "mol1", "У"},
        {"Въведете име на обекта.", "obekt", "obekt", "О"},
        {"Въведете населено място на обекта.", "ob_town", "ob_town", "Г"},
        {"Въведете адрес на обекта.", "ob_adres", "ob_adres", "А"},
        {"Въведете ТДД по месторегистрация на Фирмата.", "f_tdd", "f_tdd", "Т"},
        {"Въведете модел на Фискалното Устройство.", "model", "model", "Непознат"},
        {"Въведете номер на свидетелството от ДАМТН.", "sv_nmb", "sv_nmb", "12"},
        {"Въведете дата на свидетелството от ДАМТН.", "sv_data", "sv_data", "1-2-2021"},
        {"Въведете номер на Фискалното Устройство.", "nmb_eka", "nmb_eka", "Е"},
        {"Въведете номер на Фискалната памет.", "nmb_fp", "nmb_fp", "9"},
        {"Въведете име на сервизната фирма.", "s_name", "s_name", "С"},
        {"Въведете населено място на сервизната фирма.", "s_town", "s_town", "Г"},
        {"Въведете адрес на сервизната фирма.", "s_adres", "s_adres", "А"},
        {"Изберете сервизен техник.", "s_tehn", "s_tehn", "Петър Димов"},
    };
    // Each click must show exactly one message and focus one box. Filling that box lets the next
    // click reach the next check.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.message);
        p.messages().clear();
        click(w, "Update");
        // sv_data is still empty when its check is reached, so the date reader reports it as
        // unreadable before the check's own message. No earlier step shows that date message.
        if (QString(s.focus) == "sv_data") // the certificate date was not readable first
            EXPECT_EQ(p.messages().shown(), QStringList({"Грешна дата.", s.message}));
        else
            EXPECT_EQ(p.messages().shown(), QStringList({s.message}));
        EXPECT_EQ(focusedBox(w), s.focus);
        setText(w, s.box, s.value);
    }
    p.messages().clear();
    save(p, w);
    EXPECT_EQ(p.messages().shown(), QStringList({kQuestion}));
    ASSERT_EQ(rows(p).size(), 1);
    // The certificate number is padded to six, and "1-2-2021" with dashes is read as 01.02.2021.
    EXPECT_EQ(rows(p)[0][6].toString(), "07" + pad("12", 6) + "01.02.2021");
}

TEST_P(TedoraSvidMake, AnUnreadableEventDateIsStoredAsToday)
{
    // The empty, out-of-range and non-date texts all fall back to the harness date.
    for (const char* date : {"", "32.13.2026", "вчера"}) {
        SCOPED_TRACE(date);
        TedoraProgram p;
        svidMake* w = openEntry(p);
        ASSERT_NE(w, nullptr);
        fillReport(w);
        setText(w, "s_data", date);
        save(p, w);
        EXPECT_EQ(p.messages().shown(), QStringList({"Грешна дата.", kQuestion}));
        ASSERT_EQ(rows(p).size(), 1);
        EXPECT_EQ(rows(p)[0][11].toString(), "12.12.2026");
        // fillReport chose Option2, so the substituted date sits in the second slot and a blank
        // reason ends the line.
        EXPECT_EQ(rows(p)[0][10].toString(), "11" + blanks(10) + "12.12.2026" + blanks(11));
    }
}

TEST_P(TedoraSvidMake, AStoredReportShowsItsOwnServiceBlockANewOneTheMainWindows)
{
    TedoraProgram p;
    svidMake* w = openEntry(p);
    ASSERT_NE(w, nullptr);
    fillReport(w);
    setText(w, "s_tehn", "Петър Димов");
    save(p, w);

    QWidget* main = p.state().windows().find("Servise");
    // Typed into the main window without saving; a new report still picks these values up.
    setText(main, "Ime_Firma", "Нова Фирма"); // typed, not saved
    setText(main, "Adres_Obekt", "Русе");
    click(w, "First");
    // A stored report shows the service block it was saved with, padded, not the main window's
    // current boxes.
    EXPECT_EQ(text(w, "s_name"), pad("Сервиз Бета ЕООД", 50));
    EXPECT_EQ(text(w, "s_adres"), pad("ул. Марица 12", 50));
    EXPECT_EQ(text(w, "s_tehn"), pad("Петър Димов", 50));

    click(w, "AddNew");
    EXPECT_EQ(text(w, "s_name"), "Нова Фирма");
    // "Русе" has no comma, so the town is empty and the whole text becomes the address.
    EXPECT_EQ(text(w, "s_town"), ""); // no comma
    EXPECT_EQ(text(w, "s_adres"), "Русе");
    EXPECT_EQ(text(w, "s_tehn"), "Иван Колев");
    // The reason box is empty after AddNew, unlike the single blank shown when the window opens.
    EXPECT_EQ(text(w, "s_reason"), "");
}

TEST_P(TedoraSvidMake, CuttingLineElevenTakesTheLastFilledSlot)
{
    struct Case {
        QString line11;
        const char* date;
        const char* option;
        const char* reason;
    };
    // The last slot holding a date decides the event: with dates in the first two slots the second
    // wins. With no date, the harness date and Option1 are shown. The short "11" line gives an
    // empty reason.
    const Case cases[] = {
        {"11" + blanks(20) + "03.04.2025" + "3", "03.04.2025", "Option3", "3"},
        {"11" + QString("01.01.2024") + "02.02.2024" + blanks(10) + " ", "02.02.2024", "Option2", " "},
        {"11" + blanks(31), "12.12.2026", "Option1", " "},
        {"11", "12.12.2026", "Option1", ""}, // a short line shows what it holds
    };
    TedoraProgram p;
    for (const Case& c : cases)
        addRow(p, "Р", c.line11);
    svidMake* w = openEntry(p);
    ASSERT_NE(w, nullptr);
    // The rows were added in case order, so First then Next walks the cases in that order.
    click(w, "First");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line11.toStdString());
        EXPECT_EQ(text(w, "s_data"), c.date);
        EXPECT_TRUE(checked(w, c.option));
        EXPECT_EQ(text(w, "s_reason"), c.reason);
        EXPECT_EQ(text(w, "firma"), pad("Р", 50));
        click(w, "Next");
    }
}

TEST_P(TedoraSvidMake, MovingStepsThroughTheRowsAndReplacesTypedChanges)
{
    TedoraProgram p;
    for (const char* tag : {"А", "Б", "В"})
        addRow(p, tag);
    svidMake* w = openEntry(p);
    ASSERT_NE(w, nullptr);
    auto shown = [w] { return text(w, "firma").trimmed(); };

    // Opening shows a new report, but the first row is current, so Next goes to the second row.
    click(w, "Next"); // from the first row, current since opening
    EXPECT_EQ(shown(), "Б");
    EXPECT_EQ(w->recordMode(), svidMake::Stored);
    click(w, "Last");
    setText(w, "firma", "Въведено");
    // Next on the last row stays there and reloads it, dropping the typed text.
    click(w, "Next");
    EXPECT_EQ(shown(), "В");
    click(w, "First");
    // Prev on the first row stays on it.
    click(w, "Prev");
    EXPECT_EQ(shown(), "А");

    // After AddNew, moves start from the row that was current.
    click(w, "Next");
    // AddNew keeps the current row, Б, so the next Next reaches В.
    click(w, "AddNew");
    EXPECT_EQ(shown(), "");
    click(w, "Next");
    EXPECT_EQ(shown(), "В");
}

TEST_P(TedoraSvidMake, PrevRightAfterOpeningShowsTheFirstRow)
{
    TedoraProgram p;
    addRow(p, "А");
    addRow(p, "Б");
    svidMake* w = openEntry(p);
    ASSERT_NE(w, nullptr);
    // The first row is current from opening, and Prev there shows it.
    click(w, "Prev");
    EXPECT_EQ(text(w, "firma").trimmed(), "А");
}

TEST_P(TedoraSvidMake, OnAnEmptyTableEveryMoveKeepsANewReport)
{
    TedoraProgram p;
    svidMake* w = openEntry(p);
    ASSERT_NE(w, nullptr);
    // With no rows every move clears the boxes and reloads the service block from the main window.
    for (const char* button : {"First", "Prev", "Next", "Last"}) {
        SCOPED_TRACE(button);
        setText(w, "firma", "Въведено");
        setText(w, "s_name", "Друг сервиз");
        click(w, button);
        EXPECT_EQ(w->recordMode(), svidMake::New);
        EXPECT_EQ(text(w, "firma"), "");
        EXPECT_EQ(text(w, "s_name"), "Сервиз Бета ЕООД");
    }
    // Still new: the next save appends.
    fillReport(w);
    save(p, w);
    // The window stayed New, so the save appends the table's first row.
    EXPECT_EQ(rows(p).size(), 1);
}

TEST_P(TedoraSvidMake, DeleteShowsTheNextRowOrTheOneBeforeTheLast)
{
    TedoraProgram p;
    for (const char* tag : {"А", "Б", "В", "Г"})
        addRow(p, tag);
    svidMake* w = openEntry(p);
    ASSERT_NE(w, nullptr);
    auto shown = [w] { return text(w, "firma").trimmed(); };
    auto left = [&p] {
        QStringList tags;
        for (const auto& row : rows(p))
            tags << row[1].toString().mid(2).trimmed();
        return tags;
    };

    click(w, "Next");
    p.messages().answer(true);
    // Deleting the second row shows the one that followed it, В.
    click(w, "deleter");
    EXPECT_EQ(p.messages().shown().last(), kDeleteQuestion);
    EXPECT_EQ(left(), QStringList({"А", "В", "Г"}));
    EXPECT_EQ(shown(), "В");

    click(w, "Last");
    p.messages().answer(true);
    // Deleting the last row shows the new last row, still in Stored mode.
    click(w, "deleter");
    EXPECT_EQ(left(), QStringList({"А", "В"}));
    EXPECT_EQ(shown(), "В");
    EXPECT_EQ(w->recordMode(), svidMake::Stored);

    // No: the row is shown again over what was typed.
    setText(w, "firma", "Въведено");
    p.messages().answer(false);
    // A No reloads the stored row over the typed text and deletes nothing.
    click(w, "deleter");
    EXPECT_EQ(left(), QStringList({"А", "В"}));
    EXPECT_EQ(shown(), "В");
}

TEST_P(TedoraSvidMake, DeletingTheOnlyRowLeavesANewReport)
{
    TedoraProgram p;
    svidMake* w = openEntry(p);
    ASSERT_NE(w, nullptr);
    fillReport(w);
    save(p, w);
    p.messages().answer(true);
    click(w, "deleter");
    EXPECT_TRUE(rows(p).isEmpty());
    EXPECT_EQ(w->recordMode(), svidMake::New);
    EXPECT_EQ(text(w, "firma"), "");
    EXPECT_EQ(text(w, "s_name"), "Сервиз Бета ЕООД");

    // In new mode it neither asks nor changes anything (an unexpected
    // question would fail the test).
    addRow(p, "А");
    setText(w, "firma", "Въведено");
    click(w, "deleter");
    EXPECT_EQ(text(w, "firma"), "Въведено");
    EXPECT_EQ(rows(p).size(), 1);
}

// The records window deletes the report this window shows.
TEST_P(TedoraSvidMake, AReportDeletedElsewhereIsNeitherSavedAnewNorDeletedAgain)
{
    TedoraProgram p;
    for (const char* tag : {"А", "Б", "В"})
        addRow(p, tag);
    svidMake* w = openEntry(p);
    ASSERT_NE(w, nullptr);
    auto tags = [&p] {
        QStringList t;
        for (const auto& row : rows(p))
            t << row[1].toString().mid(2, 50).trimmed();
        return t;
    };

    // Update: says the report is gone and stores nothing; the boxes keep what was typed.
    click(w, "First");
    // Removes the shown row from behind the window, picked by its firm-name prefix.
    p.sql("free.db", "DELETE FROM tdd_spr WHERE id2 LIKE '02А%'");
    fillReport(w);
    setText(w, "firma", "Написано");
    // The hand-made row had no service block to show.
    for (const auto& [box, value] : {std::pair{"s_name", "Сервиз"},
                                     {"s_town", "Пловдив"},
                                     {"s_adres", "ул. Марица 12"},
                                     {"s_tehn", "Петър Димов"}})
        setText(w, box, value);
    p.messages().clear();
    save(p, w);
    // The message names where the table lives, as the engine under test describes it.
    EXPECT_EQ(p.messages().shown(), (QStringList{kQuestion, "Справката вече не съществува " +
                                                                description(engine()).whereName("free.db") + "."}));
    EXPECT_EQ(tags(), QStringList({"Б", "В"}));
    EXPECT_EQ(text(w, "firma"), "Написано");

    // deleter: says so, asks nothing and starts a new report; and the same
    // when the deleted report was the table's only one.
    for (const char* button : {"First", "Last"}) {
        SCOPED_TRACE(button);
        click(w, button);
        p.sql("free.db", QString("DELETE FROM tdd_spr WHERE tdd_id = (SELECT %1(tdd_id) FROM tdd_spr)")
                             .arg(QString(button) == "First" ? "min" : "max"));
        p.messages().clear();
        click(w, "deleter");
        EXPECT_EQ(p.messages().shown(), QStringList({"Справката вече е изтрита."}));
        EXPECT_EQ(w->recordMode(), svidMake::New);
        EXPECT_EQ(text(w, "firma"), "");
        EXPECT_EQ(text(w, "s_name"), "Сервиз Бета ЕООД");
    }
    EXPECT_TRUE(rows(p).isEmpty());
}

// A save over a stored report that another workstation changed since it was
// shown asks first; "Не" stores nothing and shows the report as stored now.
TEST_P(TedoraSvidMake, ASaveOverAnotherWorkstationsChangeAsksFirst)
{
    const QString changed = "Записът е променен от друго работно място, след като е показан тук. Да се "
                            "запише ли върху промените му?";
    TedoraProgram p;
    addRow(p, "А");
    svidMake* w = openEntry(p);
    ASSERT_NE(w, nullptr);
    fillReport(w);
    // The first save appends, and the window then compares later saves with what it stored.
    save(p, w);
    auto firm = [&p] { return rows(p).last()[1].toString().mid(2, 50).trimmed(); };
    auto otherSets = [&p](const QString& tag) {
        // The firm's name only: the rest of the line stays as stored.
        p.sql("free.db", "UPDATE tdd_spr SET id2 = '02" + pad(tag, 50) +
                             "' || substr(id2, 53) WHERE tdd_id = (SELECT max(tdd_id) FROM tdd_spr)");
    };

    // Right after its first save the window compares with what it stored.
    otherSets("Друго място");
    setText(w, "firma", "Ново");
    p.messages().clear();
    // Answers are used in order: yes to the save question, then No to the overwrite question.
    p.messages().answer(true);
    p.messages().answer(false);
    click(w, "Update");
    EXPECT_EQ(p.messages().shown(), (QStringList{kQuestion, changed}));
    EXPECT_EQ(firm(), "Друго място");
    // A No reloads the row as another workstation stored it, discarding the typed name.
    EXPECT_EQ(text(w, "firma").trimmed(), "Друго място");

    p.messages().clear();
    setText(w, "firma", "Ново");
    // After the reload the window's copy matches the table, so only the save question is shown.
    save(p, w);
    EXPECT_EQ(p.messages().shown(), QStringList{kQuestion});
    EXPECT_EQ(firm(), "Ново");

    // Reached by a move, and "Да" stores the boxes.
    click(w, "First");
    click(w, "Last");
    otherSets("Пак друго");
    setText(w, "firma", "Последно");
    p.messages().clear();
    p.messages().answer(true);
    p.messages().answer(true);
    click(w, "Update");
    EXPECT_EQ(p.messages().shown(), (QStringList{kQuestion, changed}));
    EXPECT_EQ(firm(), "Последно");
    // Overwriting rewrites in place, with no copy appended.
    EXPECT_EQ(rows(p).size(), 2);
}

TEST_P(TedoraSvidMake, LeavingTheModelBoxLooksUpItsCertificate)
{
    TedoraProgram p;
    // The doubled quote is SQL escaping, so the stored model is "Марка 'А'".
    p.sql("list.db",
          "INSERT INTO models (model, svid_nmb, svid_data) VALUES ('Марка ''А''', '55', '02.02.2002')");
    svidMake* w = openEntry(p);
    ASSERT_NE(w, nullptr);
    struct Case {
        const char* model;
        const char* number;
        const char* date;
    };
    // An unknown or empty model clears both certificate boxes. A model padded with blanks, as a
    // stored report shows it, is still found.
    const Case cases[] = {
        {"Тремол М20", "1234", "12.03.2020"}, // trimmed from the list
        {"Непознат", "", ""},
        {"Марка 'А'", "55", "02.02.2002"},
        {"Тремол М20      ", "1234", "12.03.2020"}, // as a stored report shows it
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        setText(w, "sv_nmb", "x");
        setText(w, "sv_data", "x");
        setText(w, "model", c.model);
        leaveBox(w, "model");
        EXPECT_EQ(text(w, "sv_nmb"), c.number);
        EXPECT_EQ(text(w, "sv_data"), c.date);
    }
    // Opening the list is not leaving the box.
    setText(w, "sv_nmb", "x");
    // A focus-out for opening the popup list must not look the model up or show anything.
    QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(controlWidget(w, "model"), &popup);
    EXPECT_EQ(text(w, "sv_nmb"), "x");
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

TEST_P(TedoraSvidMake, UpdateStraightFromTheModelBoxLooksTheModelUpFirst)
{
    TedoraProgram p;
    svidMake* w = openEntry(p);
    ASSERT_NE(w, nullptr);
    fillReport(w);
    w->activateWindow();
    QApplication::setActiveWindow(w);
    settle();
    auto* model = control<QComboBox>(w, "model");
    model->setFocus(Qt::MouseFocusReason);
    settle();
    // Offscreen platforms may refuse focus, and then the lookup on leaving the box cannot be
    // exercised.
    if (!model->hasFocus())
        GTEST_SKIP() << "the platform gives no focus";
    setText(w, "model", "Непознат");
    // The button takes the focus as the mouse presses it.
    control<QWidget>(w, "Update")->setFocus(Qt::MouseFocusReason);
    click(w, "Update");
    EXPECT_EQ(p.messages().shown(), QStringList({"Въведете номер на свидетелството от ДАМТН."}));
    EXPECT_TRUE(rows(p).isEmpty());
}

TEST_P(TedoraSvidMake, ExitClosesAndReopeningLoadsAfresh)
{
    TedoraProgram p;
    svidMake* w = openEntry(p);
    ASSERT_NE(w, nullptr);
    fillReport(w);
    save(p, w);
    click(w, "Exits");
    settle();
    EXPECT_FALSE(p.state().windows().isOpen("svidMake"));

    // Added while the window is shut; reopening must reload the list and show this model first in
    // sort order.
    p.sql("list.db", "INSERT INTO models (model) VALUES ('Аааа')");
    click(p.state().windows().find("Servise"), "TDD");
    auto* again = p.state().windows().findAs<svidMake>("svidMake");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->recordMode(), svidMake::New);
    EXPECT_EQ(control<QComboBox>(again, "model")->itemText(0), "Аааа");
    fillReport(again);
    save(p, again);
    // The reopened window starts New, so its save appends a second row.
    EXPECT_EQ(rows(p).size(), 2);
}

TEST_P(TedoraSvidMake, AMissingReportTableIsNamedAndTheWindowStaysShut)
{
    TedoraProgram p;
    WorkingWindow* main = p.open("Servise");
    ASSERT_NE(main, nullptr);
    // With the table gone, TDD shows one message naming it and opens no window.
    p.sql("free.db", "DROP TABLE tdd_spr");
    click(main, "TDD");
    EXPECT_FALSE(p.state().windows().isOpen("svidMake"));
    ASSERT_EQ(p.messages().shown().size(), 1);
    EXPECT_TRUE(p.messages().shown().first().contains("tdd_spr"));
}
