// The report-record entry window: its load from a contract window, the checks
// and their order, the date rules, and the record it stores in tdd_spr.
#include "support/harness.h"

#include "common/procedures.h"
#include "common/programstate.h"
#include "platform/print/templateregistry.h"
#include "platform/ui/windowregistry.h"

#include <QApplication>
#include <QHash>

#include <algorithm>

#include <gtest/gtest.h>

namespace
{

// A contract window as the entry window reads it: the contract controls of
// the main window under their names, showing whatever a test puts in them.
class ContractStandIn : public WorkingWindow
{
public:
    // The contract number is the only QLabel here, so openSource can tell it apart with
    // findChild<QLabel*> and set it directly, while every other name goes through the harness's
    // setText.
    ContractStandIn(WindowRegistry& registry, const QString& name) : WorkingWindow(registry, name)
    {
        (new QLabel(this))->setObjectName("Number");
        for (const char* box : {"data", "end_data", "phone", "Number_EKA", "Number_FP", "Dan_Number",
                                "Ime_Firma", "Adres_Firma", "Ime_Obekt", "Adres_Obekt", "mol", "bulst"})
            (new QLineEdit(this))->setObjectName(box);
        // Both lists are editable so a test can show any text in them, including a model or
        // directorate that no list row names.
        for (const char* list : {"model", "Dan_sl"}) {
            auto* c = new QComboBox(this);
            c->setEditable(true);
            c->setObjectName(list);
        }
        (new QCheckBox(this))->setObjectName("phyn");
    }
};

// A browser that opens whenever asked, so the entry window's checker can be
// seen to open it.
class BrowserStandIn : public WorkingWindow
{
public:
    using WorkingWindow::WorkingWindow;
};

// The baseline contract, shaped to exercise the load rules: the tax number carries spaces to be
// trimmed, the BULSTAT has a leading "BG" that the load drops, and both addresses hold a town
// before a comma (the object's with two spaces after it) that the load splits into town and
// address.
const QHash<QString, QString> kContract = {
    {"Number", "17"},
    {"data", "05.03.2024 г."},
    {"end_data", "04.03.2027 г."},
    {"Ime_Obekt", "Магазин Север"},
    {"Ime_Firma", "Фирма ООД"},
    {"Dan_Number", " 1234567890 "},
    {"bulst", "BG123456789"},
    {"model", "Датекс"},
    {"Number_EKA", "DT123456"},
    {"Number_FP", "12345"},
    {"Adres_Firma", "София, ул. Първа 1"},
    {"mol", "Иван Иванов"},
    {"Adres_Obekt", "Пловдив,  бул. Втори 2"},
    {"phone", "032 123456"},
    {"Dan_sl", "София"},
};

// The lists, the technicians and the firm the window reads besides the contract.
void addLists(TestProgram& p)
{
    // The certificate number is padded with spaces on purpose: the window shows it trimmed as
    // "0123" and stores it padded to six as "0123  ".
    p.sql("list.db",
          "INSERT INTO models (model, svid_nmb, svid_data) VALUES ('Датекс', ' 0123 ', '01.02.2003')");
    // In dann.db the models table maps a directorate name to its address, and serv lists the
    // technicians; the first technician becomes the default pick.
    p.sql("dann.db", "INSERT INTO models (model, svid_nmb) VALUES ('София', 'ул. Данъчна 1')");
    p.sql("dann.db", "INSERT INTO serv (serv) VALUES ('Петър Петров'), ('Иван Стоянов')");
    // Reloaded after the inserts so the program state holds both technicians; the empty-list test
    // deletes them and reloads again.
    ASSERT_TRUE(LoadTechnicians(p.state()));
    // The service address is one string that the window splits at the comma into s_town and
    // s_adres.
    p.state().firm.FirmNameDoc = "Сервиз ЕООД";
    p.state().firm.ServicePhone = "02 999";
    p.state().firm.ServiceAddress = "Варна, ул. Морска 3";
}

// Opens a stand-in contract window under `name` showing the contract with the
// given changes.
QWidget* openSource(TestProgram& p, const QString& name, const QHash<QString, QString>& changes = {},
                    bool phyn = true)
{
    WindowRegistry& windows = p.state().windows();
    // The factory captures the registry by reference and the name by value; the registry lives in
    // p's state, so the reference outlives every opening in a test.
    windows.registerWindow(name, [&windows, name] { return new ContractStandIn(windows, name); });
    QWidget* w = p.open(name);
    QHash<QString, QString> texts = kContract;
    // Keys in changes replace the baseline values, and keys absent from changes keep them.
    texts.insert(changes);
    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        if (auto* label = w->findChild<QLabel*>(it.key()))
            label->setText(it.value());
        else
            setText(w, it.key(), it.value());
    }
    // With phyn cleared the object's phone is not carried into ob_phone.
    control<QCheckBox>(w, "phyn")->setChecked(phyn);
    return w;
}

// "svidMake" reads the window registered as "Servise"; the other instance, "svidExpir", reads
// "Expir".
QWidget* openEntry(TestProgram& p, const QString& name = "svidMake")
{
    QWidget* w = p.open(name);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions that
    // return void.
    EXPECT_NE(w, nullptr);
    return w;
}

// The entry window of the main window showing the contract with the given
// changes, over the filled lists.
QWidget* openForContract(TestProgram& p, const QHash<QString, QString>& changes = {})
{
    // Order matters: the entry window reads the lists, the firm and the contract window when it
    // opens, so all three must exist first.
    addLists(p);
    openSource(p, "Servise", changes);
    return openEntry(p);
}

// Ordered by tdd_id, so rows[0] is the record stored first, whichever record was rewritten last.
QVector<QVector<QVariant>> records(TestProgram& p, const QString& columns = "*")
{
    return p.sql("term.db", "SELECT " + columns + " FROM tdd_spr ORDER BY tdd_id");
}

QString stored(TestProgram& p, const QString& column)
{
    // Reads the newest record only; "<no record>" makes a comparison fail visibly instead of
    // indexing an empty result.
    const auto rows = p.sql("term.db", "SELECT " + column + " FROM tdd_spr ORDER BY tdd_id DESC LIMIT 1");
    return rows.isEmpty() ? QString("<no record>") : rows[0][0].toString();
}

// Counts exact matches only, so " Номер ЕКАФП :" with its leading space and "Номер ЕКАФП :" are
// counted apart, which is how the two instances' captions are told apart.
int captionsReading(QWidget* w, const QString& caption)
{
    const QList<QLabel*> labels = w->findChildren<QLabel*>();
    return int(std::count_if(labels.begin(), labels.end(), [&](QLabel* l) { return l->text() == caption; }));
}

} // namespace

class SvidMake : public EngineTest
{
};
FZ_ON_BOTH_ENGINES(SvidMake);

TEST_P(SvidMake, LoadFillsTheBoxesFromTheContractTheListsAndTheFirm)
{
    TestProgram p;
    QWidget* w = openForContract(p);
    // s_data shows the program's current date; egene, cru, kolonki and s_reason start empty.
    const QHash<QString, QString> expected = {
        {"dog_nmb", "17"},
        {"data_start", "05.03.2024 г."},
        {"data_end", "04.03.2027 г."},
        {"obekt", "Магазин Север"},
        {"firma", "Фирма ООД"},
        {"dan_nmb", "1234567890"},
        {"egene", ""},
        {"bulst", "123456789"},
        {"model", "Датекс"},
        {"sv_nmb", "0123"},
        {"sv_data", "01.02.2003"},
        {"nmb_eka", "DT123456"},
        {"nmb_fp", "12345"},
        {"f_town", "София"},
        {"f_addres", "ул. Първа 1"},
        {"mol1", "Иван Иванов"},
        {"ob_town", "Пловдив"},
        {"ob_adres", "бул. Втори 2"},
        {"ob_phone", "032 123456"},
        {"f_tdd", "София"},
        {"tdd_adres", "ул. Данъчна 1"},
        {"cru", ""},
        {"kolonki", ""},
        {"s_name", "Сервиз ЕООД"},
        {"s_phone", "02 999"},
        {"s_town", "Варна"},
        {"s_adres", "ул. Морска 3"},
        {"s_tehn", "Петър Петров"},
        {"s_data", "12.12.2026"},
        {"s_reason", ""},
    };
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_EQ(text(w, it.key()), it.value()) << it.key().toStdString();

    auto* tehn = control<QComboBox>(w, "s_tehn");
    ASSERT_EQ(tehn->count(), 2);
    EXPECT_EQ(tehn->itemText(1), "Иван Стоянов");
    EXPECT_TRUE(tehn->isEditable());
    auto* reason = control<QComboBox>(w, "s_reason");
    EXPECT_FALSE(reason->isEditable());
    // The four reasons are fixed and each starts with its code; none is selected on load, so a
    // save without a choice stores code 0.
    ASSERT_EQ(reason->count(), 4);
    EXPECT_EQ(reason->itemText(0), "1 - Кражба на ФУ");
    EXPECT_EQ(reason->itemText(3), "0 - Друга");
    EXPECT_EQ(reason->currentIndex(), -1);
    // The entry instance starts with the first event chosen and the contract number read-only.
    EXPECT_TRUE(checked(w, "Option1"));
    EXPECT_TRUE(control<QLineEdit>(w, "dog_nmb")->isReadOnly());
    EXPECT_EQ(w->windowTitle(), "Попълване и записване на справка за ТДД");
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

TEST_P(SvidMake, LoadRules)
{
    struct Case {
        const char* what;
        QHash<QString, QString> contract;
        bool phyn;
        QHash<QString, QString> boxes;
    };
    // Example: " 0001234567890 " trims to 13 characters, so it is treated as a personal number;
    // dan_nmb stays empty and egene gets the last ten, "1234567890". An unknown directorate leaves
    // tdd_adres as a single space, not an empty box.
    const Case cases[] = {
        {"13 characters are a personal number",
         {{"Dan_Number", " 0001234567890 "}},
         true,
         {{"dan_nmb", ""}, {"egene", "1234567890"}}},
        {"short BULSTAT kept whole", {{"bulst", " 12345 "}}, true, {{"bulst", "12345"}}},
        {"address without comma",
         {{"Adres_Firma", "  ул. Без Град 5 "}},
         true,
         {{"f_town", ""}, {"f_addres", "ул. Без Град 5"}}},
        {"phone only when ticked", {}, false, {{"ob_phone", ""}}},
        {"model not in the list", {{"model", "Тремол"}}, true, {{"sv_nmb", ""}, {"sv_data", ""}}},
        {"directorate not in the list", {{"Dan_sl", "Варна"}}, true, {{"tdd_adres", " "}}},
        {"names with a quote are taken literally",
         {{"model", "Д'Ор"}, {"Dan_sl", "Св.'Н'"}},
         true,
         {{"sv_nmb", "77"}, {"tdd_adres", "ул. Кавичка 2"}}},
    };
    // Each case gets its own TestProgram, so no contract, list row or record carries over between
    // cases.
    for (const Case& c : cases) {
        TestProgram p;
        addLists(p);
        // The doubled quotes are SQL escapes, so the stored names are Д'Ор and Св.'Н'; the window
        // must look them up literally to find these rows.
        p.sql("list.db",
              "INSERT INTO models (model, svid_nmb, svid_data) VALUES ('Д''Ор', '77', '02.02.2002')");
        p.sql("dann.db", "INSERT INTO models (model, svid_nmb) VALUES ('Св.''Н''', 'ул. Кавичка 2')");
        openSource(p, "Servise", c.contract, c.phyn);
        QWidget* w = openEntry(p);
        for (auto it = c.boxes.cbegin(); it != c.boxes.cend(); ++it)
            EXPECT_EQ(text(w, it.key()), it.value()) << c.what << ": " << it.key().toStdString();
        EXPECT_TRUE(p.messages().shown().isEmpty()) << c.what;
    }
}

TEST_P(SvidMake, EmptyTechnicianListGivesAnEmptyPickList)
{
    TestProgram p;
    addLists(p);
    p.sql("dann.db", "DELETE FROM serv");
    ASSERT_TRUE(LoadTechnicians(p.state()));
    openSource(p, "Servise");
    QWidget* w = openEntry(p);
    // An empty technician list leaves the pick list empty, so the technician check is the one that
    // stops the save.
    EXPECT_EQ(control<QComboBox>(w, "s_tehn")->count(), 0);
    EXPECT_EQ(text(w, "s_tehn"), "");
    click(w, "Update");
    EXPECT_EQ(p.messages().shown(), QStringList{"Изберете сервизен техник."});
    EXPECT_EQ(focusedBox(w), "s_tehn");
    EXPECT_TRUE(records(p).isEmpty());
}

TEST_P(SvidMake, ChecksRunInOrderEachWithItsMessageAndFocus)
{
    TestProgram p;
    QWidget* w = openForContract(p);
    // Boxes filled with spaces count as blank, so every required check fails in turn as the steps
    // fill them one by one.
    const QStringList required = {"bulst",   "firma",    "f_town", "f_addres",  "mol1",   "obekt",
                                  "ob_town", "ob_adres", "f_tdd",  "tdd_adres", "model",  "sv_nmb",
                                  "sv_data", "nmb_eka",  "nmb_fp", "s_name",    "s_town", "s_adres"};
    for (const QString& box : required)
        setText(w, box, "   ");
    // A single space leaves the technician blank too, so the technician check is the last one to
    // fail.
    setText(w, "s_tehn", " ");
    // Both numbers filled is refused before any blank check; then a blank tax number with an empty
    // personal number fails the next check.
    setText(w, "dan_nmb", "123");
    setText(w, "egene", "9999999999");
    click(w, "Update");
    EXPECT_EQ(p.messages().shown(), QStringList{"Въведете само Данъчен номер или само ЕГН."});
    EXPECT_EQ(focusedBox(w), "dan_nmb");
    setText(w, "dan_nmb", " ");
    setText(w, "egene", "");

    // Each step: what the user fills after the previous message, then the
    // message (after any date message) and the box that gets the focus.
    struct Step {
        const char* fill;
        const char* value;
        QStringList messages;
        const char* focus;
    };
    // The certificate date is first checked as a date: while it is blank or impossible (31
    // February) the click shows "Грешна дата." and then the required message for the same box.
    // "1/2/03" is accepted, and the check moves on to nmb_eka.
    const Step steps[] = {
        {nullptr, nullptr, {"Въведете Данъчен номер или ЕГН."}, "dan_nmb"},
        {"egene", "9999999999", {"Въведете Булстат."}, "bulst"},
        {"bulst", "1", {"Въведете име на Фирма."}, "firma"},
        {"firma", "Ф", {"Въведете населено място на Фирмата."}, "f_town"},
        {"f_town", "Г", {"Въведете адрес на Фирмата."}, "f_addres"},
        {"f_addres", "А", {"Въведете Управител на Фирмата."}, "mol1"},
        {"mol1", "М", {"Въведете име на обекта."}, "obekt"},
        {"obekt", "О", {"Въведете населено място на обекта."}, "ob_town"},
        {"ob_town", "Г", {"Въведете адрес на обекта."}, "ob_adres"},
        {"ob_adres", "А", {"Въведете ТДД по месторегистрация на Фирмата."}, "f_tdd"},
        {"f_tdd", "Т", {"Въведете адрес на ТДД по месторегистрация на Фирмата."}, "tdd_adres"},
        {"tdd_adres", "А", {"Въведете модел на Фискалното Устройство."}, "model"},
        {"model", "М", {"Въведете номер на свидетелството от ДАМТН."}, "sv_nmb"},
        {"sv_nmb", "5", {"Грешна дата.", "Въведете дата на свидетелството от ДАМТН."}, "sv_data"},
        {"sv_data", "31.02.2003", {"Грешна дата.", "Въведете дата на свидетелството от ДАМТН."}, "sv_data"},
        {"sv_data", "1/2/03", {"Въведете номер на Фискалното Устройство."}, "nmb_eka"},
        {"nmb_eka", "Е", {"Въведете номер на Фискалната памет."}, "nmb_fp"},
        {"nmb_fp", "1", {"Въведете име на сервизната фирма."}, "s_name"},
        {"s_name", "С", {"Въведете населено място на сервизната фирма."}, "s_town"},
        {"s_town", "Г", {"Въведете адрес на сервизната фирма."}, "s_adres"},
        {"s_adres", "А", {"Изберете сервизен техник."}, "s_tehn"},
    };
    for (const Step& s : steps) {
        if (s.fill)
            setText(w, s.fill, QString::fromUtf8(s.value));
        // Messages are cleared before each click so each step compares only what that click
        // showed.
        p.messages().clear();
        click(w, "Update");
        EXPECT_EQ(p.messages().shown(), s.messages) << "after filling " << (s.fill ? s.fill : "nothing");
        EXPECT_EQ(focusedBox(w), s.focus) << "after filling " << (s.fill ? s.fill : "nothing");
    }
    // A passed certificate date is rewritten at once, even though a later check stopped.
    EXPECT_EQ(text(w, "sv_data"), "01.02.2003");
    EXPECT_TRUE(records(p).isEmpty());

    // The exempt boxes may stay blank: the question follows.
    setText(w, "s_tehn", "Т");
    // cru, kolonki and both phones are exempt; blank, they do not stop the checks, so the
    // confirmation question is reached.
    for (const char* box : {"ob_phone", "cru", "kolonki", "s_phone"})
        setText(w, box, "");
    p.messages().clear();
    // With false the question is answered no, so nothing is stored.
    save(p, w, false);
    EXPECT_EQ(p.messages().shown().last(), "Данните ще бъдат записани. Сигурни ли сте?");
}

TEST_P(SvidMake, DatesAreRewrittenBeforeTheQuestionAndKeptOnNo)
{
    TestProgram p;
    // Three dates are unreadable: the blank start date, the end date with month 13, and s_data
    // "вчера"; each one adds its own "Грешна дата." before the question.
    QWidget* w = openForContract(p, {{"data", " "}, {"end_data", "31.13.2026 г."}});
    setText(w, "sv_data", "1.2.03");
    setText(w, "s_data", "вчера");
    save(p, w, false);
    EXPECT_EQ(p.messages().shown(), (QStringList{"Грешна дата.", "Грешна дата.", "Грешна дата.",
                                                 "Данните ще бъдат записани. Сигурни ли сте?"}));
    // The rewriting happens before the question, so answering no keeps the rewritten boxes: the
    // readable certificate date takes the stored form, the unreadable contract dates are emptied
    // and the unreadable s_data becomes the current date.
    EXPECT_EQ(text(w, "sv_data"), "01.02.2003");
    EXPECT_EQ(text(w, "data_start"), "");
    EXPECT_EQ(text(w, "data_end"), "");
    EXPECT_EQ(text(w, "s_data"), "12.12.2026"); // today in place of the unreadable date
    EXPECT_TRUE(records(p).isEmpty());

    // Readable dates take the stored form.
    setText(w, "data_start", "5-3-24");
    setText(w, "s_data", "1.12.2026 г.");
    p.messages().clear();
    // An unreadable date only warns and does not stop the save: the emptied end date shows "Грешна
    // дата." again, and the record stores it as ten blanks.
    save(p, w);
    // The end date, emptied by the first click, is unreadable once more.
    EXPECT_EQ(p.messages().shown(),
              (QStringList{"Грешна дата.", "Данните ще бъдат записани. Сигурни ли сте?"}));
    // "5-3-24" becomes "05.03.2024", and "1.12.2026 г." loses its suffix.
    EXPECT_EQ(text(w, "data_start"), "05.03.2024");
    EXPECT_EQ(text(w, "s_data"), "01.12.2026");
    EXPECT_EQ(stored(p, "data_start"), "05.03.2024");
    EXPECT_EQ(stored(p, "data_end"), blanks(10));
    EXPECT_EQ(stored(p, "data_log"), "01.12.2026");
}

TEST_P(SvidMake, StoresEveryFieldPaddedToItsWidthAndShowsTheStoredValues)
{
    TestProgram p;
    // The spaces around the number are trimmed in the stored nmb_dog, while the box keeps them.
    QWidget* w = openForContract(p, {{"Number", " 17 "}, {"mol", " Иван Иванов "}, {"Number_FP", "123"}});
    const QString longName = QString(60, u'Ф');
    const QString pumps = QString(300, u'К');
    setText(w, "firma", longName);
    setText(w, "kolonki", pumps);
    setText(w, "ob_phone", "  ");
    setText(w, "s_reason", "2 - Загубване на ФУ"); // ignored: the event is not a termination
    save(p, w);
    EXPECT_EQ(p.messages().shown().size(), 1); // the question only

    // Each text field is cut or right-padded to a fixed width: names, addresses and the technician
    // to 50, towns and the directorate to 25, the model and cru to 30, phones to 15, the pumps
    // text to 240. nmb_fp is zero-padded to eight, so "123" becomes "00000123". Each group starts
    // with a two-digit marker from "01" to "12".
    const QHash<QString, QString> fields = {
        {"id1", "01"},
        {"dan_nmb", "1234567890"},
        {"egn", blanks(10)},
        {"bulst", "123456789"},
        {"id2", "02"},
        {"name_f", longName.left(50)},
        {"town_f", "София" + blanks(20)},
        {"adres_f", "ул. Първа 1" + blanks(39)},
        {"uprav", "Иван Иванов" + blanks(39)},
        {"id3", "03"},
        {"obekt", "Магазин Север" + blanks(37)},
        {"town_o", "Пловдив" + blanks(18)},
        {"adres_o", "бул. Втори 2" + blanks(38)},
        {"tel_o", blanks(15)},
        {"id4", "04"},
        {"tdd_f", "София" + blanks(20)},
        {"id5", "05"},
        {"model", "Датекс" + blanks(24)},
        {"cru", blanks(30)},
        {"id6", "06"},
        {"benz", pumps.left(240)},
        {"id7", "07"},
        {"nmb_sv", "0123  "},
        {"data_sv", "01.02.2003"},
        {"id8", "08"},
        {"nmb_fu", "DT123456"},
        {"nmb_fp", "00000123"},
        {"id9", "09"},
        {"name_s", "Сервиз ЕООД" + blanks(39)},
        {"town_s", "Варна" + blanks(20)},
        {"adres_s", "ул. Морска 3" + blanks(38)},
        {"tel_s", "02 999" + blanks(9)},
        {"id10", "10"},
        {"tehn", "Петър Петров" + blanks(38)},
        {"id11", "11"},
        {"data_svid", "12.12.2026"},
        {"data_dog", blanks(10)},
        {"data_prekr", blanks(10)},
        {"prekr_p", "0"},
        {"id12", "12"},
        {"nmb_dog", "17"},
        {"data_start", "05.03.2024"},
        {"data_end", "04.03.2027"},
        {"data_log", "12.12.2026"},
        {"tx1", "ул. Данъчна 1" + blanks(37)},
    };
    // Each field is checked on its own, and the column is named when one differs.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        EXPECT_EQ(stored(p, it.key()), it.value()) << it.key().toStdString();

    // Boxes now show what was stored...
    const QHash<QString, QString> shownStored = {
        {"dan_nmb", "dan_nmb"}, {"egene", "egn"},        {"bulst", "bulst"},    {"firma", "name_f"},
        {"f_town", "town_f"},   {"f_addres", "adres_f"}, {"mol1", "uprav"},     {"obekt", "obekt"},
        {"ob_town", "town_o"},  {"ob_adres", "adres_o"}, {"ob_phone", "tel_o"}, {"f_tdd", "tdd_f"},
        {"model", "model"},     {"cru", "cru"},          {"kolonki", "benz"},   {"sv_nmb", "nmb_sv"},
        {"sv_data", "data_sv"}, {"nmb_eka", "nmb_fu"},   {"nmb_fp", "nmb_fp"},  {"s_name", "name_s"},
        {"s_town", "town_s"},   {"s_adres", "adres_s"},  {"s_phone", "tel_s"},  {"tdd_adres", "tx1"},
    };
    // After a successful save each of these boxes shows exactly what its column holds, padding
    // included.
    for (auto it = shownStored.cbegin(); it != shownStored.cend(); ++it)
        EXPECT_EQ(text(w, it.key()), stored(p, it.value())) << it.key().toStdString();
    EXPECT_EQ(text(w, "nmb_fp"), "00000123");
    // ...except these, left as they were.
    EXPECT_EQ(text(w, "dog_nmb"), " 17 ");
    EXPECT_EQ(text(w, "s_tehn"), "Петър Петров");
    EXPECT_EQ(text(w, "s_reason"), "2 - Загубване на ФУ");
    EXPECT_EQ(text(w, "s_data"), "12.12.2026");
}

TEST_P(SvidMake, TheEventDecidesTheDateFieldAndTheReason)
{
    TestProgram p;
    QWidget* w = openForContract(p);
    struct Case {
        const char* option;
        const char* reason; // nullptr: none chosen
        const char* svid;
        const char* dog;
        const char* prekr;
        // The event picks which of the three date columns gets s_data. Only a termination
        // (Option3) stores the reason's leading code: "2 - ..." stores "2". A chosen reason under
        // Option1 or Option2, "0 - Друга", or no reason at all stores "0".
        const char* code;
    } cases[] = {
        {"Option2", "3 - Унищожаване на ФУ", "", "12.12.2026", "", "0"},
        {"Option3", "2 - Загубване на ФУ", "", "", "12.12.2026", "2"},
        {"Option3", "0 - Друга", "", "", "12.12.2026", "0"},
        {"Option3", nullptr, "", "", "12.12.2026", "0"},
        {"Option1", "1 - Кражба на ФУ", "12.12.2026", "", "", "0"},
    };
    // All cases share one opening, so each save rewrites the same record, and the event set by one
    // case is replaced by the next.
    for (const Case& c : cases) {
        setChecked(w, c.option, true);
        if (c.reason)
            setText(w, "s_reason", c.reason);
        else
            control<QComboBox>(w, "s_reason")->setCurrentIndex(-1);
        p.messages().clear();
        save(p, w);
        const QString what = QString("%1 %2").arg(c.option, c.reason ? c.reason : "no reason");
        EXPECT_EQ(stored(p, "data_svid"), PadRight(10, c.svid)) << what.toStdString();
        EXPECT_EQ(stored(p, "data_dog"), PadRight(10, c.dog)) << what.toStdString();
        EXPECT_EQ(stored(p, "data_prekr"), PadRight(10, c.prekr)) << what.toStdString();
        EXPECT_EQ(stored(p, "prekr_p"), c.code) << what.toStdString();
        EXPECT_EQ(stored(p, "data_log"), "12.12.2026");
        // The events are one group.
        EXPECT_EQ(int(checked(w, "Option1")) + checked(w, "Option2") + checked(w, "Option3"), 1);
    }
    EXPECT_EQ(records(p).size(), 1); // every later save of an opening rewrites its record
}

TEST_P(SvidMake, EachOpeningStoresOneRecordAndRewritesOnlyThatOne)
{
    TestProgram p;
    addLists(p);
    openSource(p, "Servise");
    openSource(p, "Expir", {{"Number", "40"}, {"Ime_Firma", "Изтекла АД"}});
    QWidget* make = openEntry(p, "svidMake");
    QWidget* expir = openEntry(p, "svidExpir");

    // The second instance reads its own source and starts with a termination.
    EXPECT_EQ(text(expir, "dog_nmb"), "40");
    EXPECT_EQ(text(expir, "firma"), "Изтекла АД");
    EXPECT_EQ(text(make, "firma"), "Фирма ООД");
    // The "svidExpir" instance opens already set to termination with reason "0 - Друга", and its
    // caption differs by a leading space.
    EXPECT_TRUE(checked(expir, "Option3"));
    EXPECT_EQ(text(expir, "s_reason"), "0 - Друга");
    EXPECT_EQ(captionsReading(expir, " Номер ЕКАФП :"), 1);
    EXPECT_EQ(captionsReading(make, "Номер ЕКАФП :"), 1);

    save(p, make);
    save(p, expir);
    setText(make, "firma", "Поправена");
    // make's record is the first row, not the newest, yet the rewrite finds it; a save that simply
    // took the last row would have changed the Expir record.
    save(p, make); // rewrites its own record, though the other one is the table's last
    auto rows = records(p, "nmb_dog, trim(name_f), trim(data_prekr)");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][0].toString(), "17");
    EXPECT_EQ(rows[0][1].toString(), "Поправена");
    EXPECT_EQ(rows[1][0].toString(), "40");
    EXPECT_EQ(rows[1][1].toString(), "Изтекла АД");
    EXPECT_EQ(rows[1][2].toString(), "12.12.2026");

    // Its record deleted meanwhile: the save says so and stores nothing, not
    // even anew; the boxes keep what was typed.
    p.sql("term.db", "DELETE FROM tdd_spr WHERE nmb_dog = '17'");
    setText(make, "firma", "Изгубена");
    p.messages().clear();
    save(p, make);
    EXPECT_EQ(p.messages().shown(),
              (QStringList{"Данните ще бъдат записани. Сигурни ли сте?",
                           "Справката вече не съществува " + description(engine()).whereName("term.db") + "."}));
    EXPECT_EQ(text(make, "firma"), "Изгубена");
    rows = records(p, "nmb_dog, trim(name_f)");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][1].toString(), "Изтекла АД");

    // A new opening starts a new record; opening an open window keeps its boxes.
    setText(expir, "firma", "Незаписана");
    // Opening a window that is already open returns the same widget without reloading, so unsaved
    // text survives.
    EXPECT_EQ(p.open("svidExpir"), expir);
    EXPECT_EQ(text(expir, "firma"), "Незаписана");
    expir->close();
    // Once the window is gone, the next opening builds a fresh one that reloads from the contract
    // and stores a new record instead of rewriting the old.
    settle();
    expir = openEntry(p, "svidExpir");
    EXPECT_EQ(text(expir, "firma"), "Изтекла АД");
    save(p, expir);
    EXPECT_EQ(records(p).size(), 2);
}

// A later save over the record that another workstation changed since this
// window stored it asks first; "Не" stores nothing and shows it as stored now.
TEST_P(SvidMake, ASaveOverAnotherWorkstationsChangeAsksFirst)
{
    const QString sure = "Данните ще бъдат записани. Сигурни ли сте?";
    const QString changed = "Записът е променен от друго работно място, след като е показан тук. Да се "
                            "запише ли върху промените му?";
    TestProgram p;
    QWidget* w = openForContract(p);
    save(p, w);
    auto otherSets = [&p](const QString& name) {
        // With no WHERE clause every row changes; only one record exists here. Setting prekr_p to
        // "2" shows that a reload rereads the reason too.
        p.sql("term.db", "UPDATE tdd_spr SET uprav = '" + name + "', prekr_p = '2'");
    };

    otherSets("От друго място");
    setText(w, "mol1", "Нов");
    p.messages().clear();
    // Answers are used in the order the questions come: yes to the confirmation, then no to the
    // overwrite question.
    p.messages().answer(true);
    p.messages().answer(false);
    click(w, "Update");
    EXPECT_EQ(p.messages().shown(), (QStringList{sure, changed}));
    EXPECT_EQ(stored(p, "trim(uprav)"), "От друго място");
    // Answering no reloads the boxes from the stored record: mol1 shows the other workstation's
    // name and s_reason shows the reason whose code is 2.
    EXPECT_EQ(text(w, "mol1").trimmed(), "От друго място");
    EXPECT_EQ(text(w, "s_reason"), "2 - Загубване на ФУ");
    EXPECT_EQ(text(w, "firma").trimmed(), "Фирма ООД");

    // Shown afresh, it stores without the question.
    p.messages().clear();
    setText(w, "mol1", "Нов");
    // After the reload the window counts the record as seen, so this save asks only the usual
    // question.
    save(p, w);
    EXPECT_EQ(p.messages().shown(), QStringList{sure});
    EXPECT_EQ(stored(p, "trim(uprav)"), "Нов");

    // "Да" stores the boxes over the other change.
    otherSets("Пак друг");
    setText(w, "mol1", "Последен");
    p.messages().clear();
    p.messages().answer(true);
    p.messages().answer(true);
    click(w, "Update");
    EXPECT_EQ(p.messages().shown(), (QStringList{sure, changed}));
    EXPECT_EQ(stored(p, "trim(uprav)"), "Последен");
    EXPECT_EQ(records(p).size(), 1);
}

// What only a file has: its absence, its locks, SQLite's own SQL.
class SvidMakeFiles : public EngineTest
{
};
FZ_ON_FILES(SvidMakeFiles);

TEST_P(SvidMakeFiles, AFailedSaveLeavesNoHalfWrittenRecord)
{
    TestProgram p;
    QWidget* w = openForContract(p);
    // The file refuses filled records, as a full disk or a broken file would.
    p.sql("term.db", "CREATE TRIGGER refuse_insert BEFORE INSERT ON tdd_spr WHEN NEW.id1 IS NOT NULL "
                     "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    p.sql("term.db", "CREATE TRIGGER refuse_update BEFORE UPDATE ON tdd_spr WHEN NEW.id1 IS NOT NULL "
                     "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    save(p, w);
    // Two messages: the confirmation, then a failure message that names term.db.
    ASSERT_EQ(p.messages().shown().size(), 2);
    EXPECT_TRUE(p.messages().shown().last().contains("term.db"));
    EXPECT_TRUE(records(p).isEmpty());
    EXPECT_EQ(text(w, "nmb_fp"), "12345"); // nothing was stored, so the boxes stay

    p.sql("term.db", "DROP TRIGGER refuse_insert");
    p.sql("term.db", "DROP TRIGGER refuse_update");
    save(p, w);
    // The second save rewrites the record the first one stored, so one record remains, and nmb_fp
    // now shows its stored zero-padded form.
    save(p, w);
    EXPECT_EQ(records(p).size(), 1);
    EXPECT_EQ(text(w, "nmb_fp"), "00012345");
}

TEST_P(SvidMake, CheckerOpensTheBrowserOnlyWhenTheContractHasRecords)
{
    TestProgram p;
    addLists(p);
    QWidget* source = openSource(p, "Servise");
    openSource(p, "Expir", {{"Number", "40"}});
    WindowRegistry& windows = p.state().windows();
    for (const char* browser : {"svidLook", "svidLook2"}) {
        const QString name = QString::fromLatin1(browser);
        windows.registerWindow(name, [&windows, name] { return new BrowserStandIn(windows, name); });
    }
    QWidget* w = openEntry(p);

    click(w, "checker"); // no records at all
    EXPECT_FALSE(windows.isOpen("svidLook"));
    // "170" starts with "17" but does not open the browser, so the checker needs the whole number
    // to match, not a prefix.
    p.sql("term.db", "INSERT INTO tdd_spr (nmb_dog) VALUES ('170'), ('40')");
    click(w, "checker"); // records of other contracts only
    settle();
    EXPECT_FALSE(windows.isOpen("svidLook"));
    // With no matching record the entry window stays open.
    EXPECT_EQ(windows.find("svidMake"), w);

    // The source's number at the moment of the click counts, not dog_nmb.
    p.sql("term.db", "INSERT INTO tdd_spr (nmb_dog) VALUES ('18')");
    // The label is read again at click time and trimmed, so " 18 " matches the record "18"
    // although dog_nmb still shows 17.
    control<QLabel>(source, "Number")->setText(" 18 ");
    click(w, "checker");
    settle();
    EXPECT_TRUE(windows.isOpen("svidLook"));
    // Opening the browser closes the entry window.
    EXPECT_FALSE(windows.isOpen("svidMake"));
    // The checker only reads tdd_spr; it adds no record.
    EXPECT_TRUE(records(p, "nmb_dog").size() == 3);

    QWidget* expir = openEntry(p, "svidExpir");
    click(expir, "checker");
    settle();
    EXPECT_TRUE(windows.isOpen("svidLook2"));
    EXPECT_FALSE(windows.isOpen("svidExpir"));
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

TEST_P(SvidMake, ExitsClosesWithoutSavingOrAsking)
{
    TestProgram p;
    QWidget* w = openForContract(p);
    // Exits closes the window without the checks or the question, and nothing is stored.
    click(w, "Exits");
    settle();
    EXPECT_FALSE(p.state().windows().isOpen("svidMake"));
    EXPECT_TRUE(p.messages().shown().isEmpty());
    EXPECT_TRUE(records(p).isEmpty());
}

TEST_P(SvidMake, TheMainWindowsButtonOpensItForTheContractShown)
{
    TestProgram p;
    addLists(p);
    p.sql("base_kasi.db",
          "INSERT INTO Kasi_all (Data, End_Data, Model, Number_EKA, Number_FP, Dan_Sl, Dan_Number, "
          "Ime_Firma, Adres_Firma, Ime_Obekt, Adres_Obekt, Phone, phyn, mol, bulst) VALUES "
          "('01.01.2026', '31.12.2026', 'Датекс', 'DT1', '77', 'София', '123456789', 'Фирма АД', "
          "'Русе, ул. Дунав 1', 'Кафе', 'Русе, пл. Свобода 2', '082 1', 1, 'Мария', '123456789')");
    p.sql("sets.db", "INSERT INTO FirmSettings (FirmNameDoc, ServicePhone, ServiceAddress) "
                     "VALUES ('Сервиз ЕООД', '02 999', 'Варна, ул. Морска 3')");
    QWidget* main = p.open("Servise");
    ASSERT_NE(main, nullptr);
    click(main, "TDD");
    settle();
    QWidget* w = p.state().windows().find("svidMake");
    ASSERT_NE(w, nullptr);
    // The number shown for this single contract is "1"; the model's certificate number comes from
    // list.db and the service firm from sets.db.
    EXPECT_EQ(text(w, "dog_nmb"), "1");
    EXPECT_EQ(text(w, "data_start"), "01.01.2026 г.");
    EXPECT_EQ(text(w, "f_town"), "Русе");
    EXPECT_EQ(text(w, "ob_phone"), "082 1");
    EXPECT_EQ(text(w, "sv_nmb"), "0123");
    EXPECT_EQ(text(w, "s_name"), "Сервиз ЕООД");
    save(p, w);
    EXPECT_EQ(stored(p, "nmb_dog"), "1");
    // The stored FP number is zero-padded to eight, so "77" becomes "00000077".
    EXPECT_EQ(stored(p, "nmb_fp"), "00000077");
}

TEST_P(SvidMake, CertificateButtonsUseTheBoxesAsShownWithoutSaving)
{
    TestProgram p;
    QWidget* w = openForContract(p);
    setText(w, "nmb_eka", "DT999");
    // Preview and Prints read the boxes as they are, including the unsaved DT999, and neither
    // stores a record.
    click(w, "Preview");
    EXPECT_TRUE(p.state().templates().isShown("Svidetelstvo"));
    click(w, "Prints");
    ASSERT_EQ(p.printer().pages().size(), 1);
    EXPECT_TRUE(p.printer().pages()[0].field("start12").contains("DT999"));
    EXPECT_TRUE(records(p).isEmpty());
}
