// Tedora's main window: start-up, the firm record, the firm settings, refresh,
// the window buttons, exit, the about box and Tedora's document date.
#include "support/tedoraharness.h"

#include "generator/servise.h"
#include "generator/tedoradates.h"
#include "platform/ui/windowregistry.h"
#include "reports/file/reportfile.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using tedora::Servise;

namespace
{

// The box order matches the column order of the SELECT in the save test. Both there and here,
// index i pairs a box with its column and its expected stored text.
const QStringList kBoxes = {"Ime_Firma", "Adres_Firma", "Adres_Obekt", "Dan_Number", "bulst", "Phone"};

// Sets the shipped firm row.
void setFirmRow(TedoraProgram& p, const QString& assignments)
{
    // The assignments are pasted in as SQL with no WHERE clause, so every row of serv gets them.
    p.sql("free.db", "UPDATE serv SET " + assignments);
}

// The ten settings Tedora sets, with the box each one comes from.
const QList<QPair<QString, QString>> kSettingBoxes = {
    {"FirmName", "Ime_Firma"},      {"FirmNameDoc", "Ime_Firma"},      {"ServicePhone", "Phone"},
    {"TechnicianPhone", "Phone"},   {"ServiceContactPhones", "Phone"}, {"ContractPhones", "Phone"},
    {"FirmAddress", "Adres_Firma"}, {"ServiceAddress", "Adres_Obekt"}, {"FirmTaxNo", "Dan_Number"},
    {"FirmBulstat", "bulst"},
};

// Several settings come from one box: the four phone settings all follow Phone, and FirmName and
// FirmNameDoc both follow Ime_Firma.
void expectSettingsFollowBoxes(TedoraProgram& p, QWidget* w)
{
    for (const auto& [setting, box] : kSettingBoxes)
        EXPECT_EQ(p.state().firm.value(setting), text(w, box)) << setting.toStdString();
}

} // namespace

class TedoraServise : public EngineTest
{
};
FZ_ON_BOTH_ENGINES(TedoraServise);

// A stored value shows exactly as stored, even with blanks around it. A value that is NULL, empty
// or blank-only shows as a single blank. Technician names from dann.db are trimmed, and blank-only
// names are dropped: " Иван ", "  ", "Петър" becomes {"Иван", "Петър"} with a count of 2.
TEST_P(TedoraServise, StartUpShowsTheFirmRecordAndSetsTheTenSettings)
{
    TedoraProgram p;
    setFirmRow(p, "Ime_Firma = ' Сервиз ООД ', Adres_Firma = 'София, ул. Лале 1', Adres_Obekt = '   ',"
                  "Dan_Number = NULL, bulst = '', Phone = '02 123'");
    p.sql("dann.db", "INSERT INTO serv (serv) VALUES (' Иван '), ('  '), ('Петър')");
    QWidget* w = p.open("Servise");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Настройка и запис на данните за сервизната фирма");
    EXPECT_EQ(text(w, "Ime_Firma"), " Сервиз ООД "); // a stored value shows unchanged
    EXPECT_EQ(text(w, "Adres_Firma"), "София, ул. Лале 1");
    EXPECT_EQ(text(w, "Adres_Obekt"), " "); // only blanks
    EXPECT_EQ(text(w, "Dan_Number"), " ");  // no value
    EXPECT_EQ(text(w, "bulst"), " ");       // empty text
    EXPECT_EQ(text(w, "Phone"), "02 123");
    expectSettingsFollowBoxes(p, w);
    EXPECT_EQ(p.state().firm.FirmNameDoc, " Сервиз ООД ");
    EXPECT_EQ(p.state().firm.FirmTaxNo, " ");
    // The settings Tedora never sets keep what they held.
    const FirmSettings untouched;
    // A default-built FirmSettings supplies the values these untouched members are expected to
    // keep.
    for (const char* member : {"CertNumbers", "InvoiceIssuer", "FirmTown", "FirmMol", "TddTown"})
        EXPECT_EQ(p.state().firm.value(member), untouched.value(member)) << member;
    EXPECT_EQ(p.state().TechnicianNames, QStringList({"Иван", "Петър"}));
    EXPECT_EQ(p.state().TechnicianCount, 2);
    ASSERT_NE(p.state().FirmRecordset, nullptr);
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

// Deleting the firm row stops the window from opening. The message text comes from the engine's
// description, so it names where the data lives.
TEST_P(TedoraServise, WithoutTheFirmRowItSaysWhereAndDoesNotOpen)
{
    TedoraProgram p;
    p.sql("free.db", "DELETE FROM serv");
    EXPECT_EQ(p.open("Servise"), nullptr);
    EXPECT_EQ(p.messages().shown(),
              QStringList{description(engine()).lacksRowText("free.db", "serv", "с данните за сервизната фирма")});
}

// A save trims every box and stores empty or blank-only text as a single blank, without any
// question. Afterwards each box shows exactly what was stored.
TEST_P(TedoraServise, SaveStoresTrimmedTextsAndBlanksWithoutAsking)
{
    TedoraProgram p;
    QWidget* w = p.open("Servise");
    setText(w, "Ime_Firma", "  Сервиз ООД ");
    setText(w, "Adres_Firma", "Варна, ул. Роза 2");
    setText(w, "Adres_Obekt", "");
    setText(w, "Dan_Number", "  1234567890  ");
    setText(w, "bulst", "    ");
    setText(w, "Phone", "052 600");
    click(w, "Update");
    EXPECT_TRUE(p.messages().shown().isEmpty());
    // A single row after the save shows that the save updated the firm row instead of adding a new
    // one.
    const auto rows =
        p.sql("free.db", "SELECT Ime_Firma, Adres_Firma, Adres_Obekt, Dan_Number, bulst, Phone FROM serv");
    ASSERT_EQ(rows.size(), 1);
    const QStringList stored = {"Сервиз ООД", "Варна, ул. Роза 2", " ", "1234567890", " ", "052 600"};
    for (int i = 0; i < kBoxes.size(); ++i) {
        EXPECT_EQ(rows[0][i].toString(), stored[i]) << kBoxes[i].toStdString();
        EXPECT_EQ(text(w, kBoxes[i]), stored[i]) << kBoxes[i].toStdString();
    }
    expectSettingsFollowBoxes(p, w);
    EXPECT_EQ(p.state().firm.FirmTaxNo, "1234567890");
}

// With two rows, the window shows the one with the higher id. The save changes only that row and
// keeps its Phone "111", because the Phone box showed it.
TEST_P(TedoraServise, WithSeveralRowsOnlyTheLastIsShownAndSaved)
{
    TedoraProgram p;
    setFirmRow(p, "Ime_Firma = 'Първа'");
    p.sql("free.db", "INSERT INTO serv (Ime_Firma, Phone) VALUES ('Втора', '111')");
    QWidget* w = p.open("Servise");
    EXPECT_EQ(text(w, "Ime_Firma"), "Втора");
    setText(w, "Ime_Firma", "Нова");
    click(w, "Update");
    const auto rows = p.sql("free.db", "SELECT Ime_Firma, Phone FROM serv ORDER BY id");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][0].toString(), "Първа");
    EXPECT_EQ(rows[1][0].toString(), "Нова");
    EXPECT_EQ(rows[1][1].toString(), "111");
}

// A save over the firm's row that another workstation changed since this
// window showed or stored it asks first; "Не" stores nothing and shows the
// row as stored now; a row removed meanwhile is told and not stored anew.
TEST_P(TedoraServise, ASaveOverAnotherWorkstationsChangeAsksFirst)
{
    // This is the question asked when the firm row differs from what this window last showed or
    // stored.
    const QString changed =
        "Записът е променен от друго работно място, след като е показан тук. Да се запише ли върху промените му?";
    TedoraProgram p;
    setFirmRow(p, "Ime_Firma = 'Първа', Phone = '111'");
    QWidget* w = p.open("Servise");
    ASSERT_NE(w, nullptr);
    auto stored = [&p] {
        const auto rows = p.sql("free.db", "SELECT Ime_Firma, Phone FROM serv");
        return rows.isEmpty() ? QString("<none>") : rows[0][0].toString() + "/" + rows[0][1].toString();
    };

    // Phone is changed outside the window. Answering "Не" must store nothing and reload the boxes
    // from the row, which then holds "Първа/222".
    setFirmRow(p, "Phone = '222'");
    setText(w, "Ime_Firma", "Втора");
    p.messages().answer(false);
    click(w, "Update");
    EXPECT_EQ(p.messages().shown(), QStringList{changed});
    EXPECT_EQ(stored(), "Първа/222");
    EXPECT_EQ(text(w, "Ime_Firma"), "Първа");
    EXPECT_EQ(text(w, "Phone"), "222");
    expectSettingsFollowBoxes(p, w);

    p.messages().clear();
    setText(w, "Ime_Firma", "Втора");
    // The window now compares with the row it just reloaded, so nothing is asked and the typed
    // name is stored with Phone still "222".
    click(w, "Update");
    EXPECT_TRUE(p.messages().shown().isEmpty());
    EXPECT_EQ(stored(), "Втора/222");

    // After its own save it compares with what it stored; "Да" stores the boxes.
    setFirmRow(p, "Phone = '333'");
    setText(w, "Ime_Firma", "Трета");
    p.messages().answer(true);
    click(w, "Update");
    EXPECT_EQ(p.messages().shown(), QStringList{changed});
    // Answering "Да" stores the boxes, so the outside change to Phone "333" is overwritten with
    // the box's "222".
    EXPECT_EQ(stored(), "Трета/222");

    p.messages().clear();
    // Once the row is removed, the save reports this and does not insert a new row. The typed text
    // stays in the box.
    p.sql("free.db", "DELETE FROM serv");
    setText(w, "Ime_Firma", "Изгубена");
    click(w, "Update");
    EXPECT_EQ(p.messages().shown(), QStringList{"Данните на сервизната фирма вече не съществуват " +
                                                description(engine()).whereName("free.db") + "."});
    EXPECT_EQ(stored(), "<none>");
    EXPECT_EQ(text(w, "Ime_Firma"), "Изгубена");
}

// What only a file has: its absence, its locks, SQLite's own SQL.
class TedoraServiseFiles : public EngineTest
{
};
FZ_ON_FILES(TedoraServiseFiles);

// A trigger rejects every update of serv, so the save fails. There is one message naming free.db,
// the typed text stays, and the FirmName setting keeps the stored value.
TEST_P(TedoraServiseFiles, ASaveThatFailsSaysSoAndKeepsTheTypedTexts)
{
    TedoraProgram p;
    setFirmRow(p, "Ime_Firma = 'Стара'");
    QWidget* w = p.open("Servise");
    p.sql("free.db",
          "CREATE TRIGGER no_change BEFORE UPDATE ON serv BEGIN SELECT RAISE(ABORT, 'read-only'); END");
    setText(w, "Ime_Firma", " Нова ");
    click(w, "Update");
    ASSERT_EQ(p.messages().shown().size(), 1);
    EXPECT_TRUE(p.messages().shown().first().contains("free.db"));
    EXPECT_EQ(text(w, "Ime_Firma"), " Нова ");
    EXPECT_EQ(p.state().firm.FirmName, "Стара");
    EXPECT_EQ(p.sql("free.db", "SELECT Ime_Firma FROM serv")[0][0].toString(), "Стара");
}

// Refresh copies the boxes into the settings as typed: no trim, and an empty box is not turned
// into a blank. It reloads the technicians from dann.db, but it neither reads serv again nor
// writes to it.
TEST_P(TedoraServiseFiles, RefreshTakesTypedTextsAndTechniciansWithoutStoringOrReading)
{
    TedoraProgram p;
    setFirmRow(p, "Ime_Firma = 'Стара', Phone = '111'");
    QWidget* w = p.open("Servise");
    EXPECT_EQ(p.state().TechnicianCount, 0);
    setText(w, "Ime_Firma", " Нова ");
    setText(w, "Phone", "");
    // The record is not read again: a change made meanwhile in the file is not shown.
    p.sql("free.db", "UPDATE serv SET Adres_Firma = 'Пловдив, ул. Ясен 3'");
    p.sql("dann.db", "INSERT INTO serv (serv) VALUES ('Георги')");
    click(w, "Refr");
    EXPECT_EQ(p.state().firm.FirmName, " Нова ");
    EXPECT_EQ(p.state().firm.ServicePhone, "");
    expectSettingsFollowBoxes(p, w);
    EXPECT_EQ(text(w, "Adres_Firma"), " ");
    EXPECT_EQ(p.state().TechnicianNames, QStringList({"Георги"}));
    EXPECT_EQ(p.sql("free.db", "SELECT Ime_Firma, Phone FROM serv")[0], QVector<QVariant>({"Стара", "111"}));
    EXPECT_TRUE(p.messages().shown().isEmpty());

    // An unreadable technician file is named and the earlier list kept.
    QFile::remove(p.folder() + "/dann.db");
    click(w, "Refr");
    ASSERT_EQ(p.messages().shown().size(), 1);
    EXPECT_TRUE(p.messages().shown().first().contains("dann.db"));
    EXPECT_EQ(p.state().TechnicianNames, QStringList({"Георги"}));
    EXPECT_EQ(p.state().TechnicianCount, 1);
}

// The report header takes the firm data from the settings. Typed text reaches it only after a
// refresh or a save.
TEST_P(TedoraServise, TheReportFileHeaderTakesTheFirmDataOnlyOnceRefreshedOrSaved)
{
    TedoraProgram p;
    setFirmRow(p, "Ime_Firma = 'Сервиз ООД', Adres_Firma = 'София, ул. Лале 1', Dan_Number = '1111111111',"
                  "bulst = '222222222', Phone = '02 123'");
    p.sql("free.db", "INSERT INTO tdd_spr (id1, data_log) VALUES ('01', '05.03.2004')");
    QWidget* main = p.open("Servise");
    // Each call goes through the period window and the records window and returns the file's first
    // line, which is the header. Its first 21 bytes are "00", the ten-digit tax number and the
    // nine-digit Bulstat.
    auto writeFile = [&p] {
        QWidget* period = p.open("maint1");
        setText(period, "spr1", "1.3.2004");
        setText(period, "spr2", "31.3.2004");
        click(period, "Spravka");
        settle();
        QWidget* records = p.state().windows().find("svidGen");
        EXPECT_NE(records, nullptr);
        if (records)
            click(records, "file_gen");
        QFile file(tddFilePath(p.folder()));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readLine();
    };
    // Typed but neither saved nor refreshed: the header keeps the stored data.
    setText(main, "Dan_Number", " 3333333333 ");
    setText(main, "Phone", "052 600");
    EXPECT_EQ(writeFile().mid(0, 21), "001111111111222222222");
    // Refreshed: the typed texts reach the header, and nothing is stored.
    click(main, "Refr");
    const QByteArray header = writeFile();
    EXPECT_EQ(header.mid(0, 21), "003333333333222222222");
    // The phone field starts at 151 and is padded to 15 characters.
    EXPECT_EQ(header.mid(151, 15), "052 600        ");
    EXPECT_EQ(p.sql("free.db", "SELECT Dan_Number FROM serv")[0][0].toString(), "1111111111");
}

// A second click on a button must raise the window the first click opened, not open another.
// Windows not registered in the registry are skipped.
TEST_P(TedoraServise, WindowButtonsOpenEachWindowOnceAndRaiseItAfterwards)
{
    TedoraProgram p;
    QWidget* w = p.open("Servise");
    const QList<QPair<QString, QString>> buttons = {
        {"For_us", "frmAbout"}, {"Nastr", "maint3"}, {"TDD", "svidMake"}, {"Spr_TDD", "maint1"}};
    for (const auto& [button, window] : buttons) {
        if (!p.state().windows().isRegistered(window))
            continue; // not built into this tree yet
        click(w, button);
        settle();
        WorkingWindow* first = p.state().windows().find(window);
        ASSERT_NE(first, nullptr) << window.toStdString();
        click(w, button);
        settle();
        EXPECT_EQ(p.state().windows().find(window), first) << window.toStdString();
        EXPECT_TRUE(p.state().windows().isOpen("Servise"));
    }
}

// Answering "Не" leaves every window open and every typed text in place. Closing with the close
// box asks the same question, and "Да" closes all windows without saving.
TEST_P(TedoraServise, ExitAsksAndOnYesClosesEveryWindow)
{
    TedoraProgram p;
    QWidget* w = p.open("Servise");
    p.open("frmAbout");
    p.open("maint3");
    setText(w, "Ime_Firma", "Незаписано");

    p.messages().answer(false);
    click(w, "Exits");
    settle();
    EXPECT_EQ(p.messages().shown(), QStringList({"Желаете ли изход от програмата."}));
    EXPECT_TRUE(p.state().windows().isOpen("Servise"));
    EXPECT_TRUE(p.state().windows().isOpen("frmAbout"));
    EXPECT_TRUE(p.state().windows().isOpen("maint3"));
    EXPECT_EQ(text(w, "Ime_Firma"), "Незаписано");

    // The close box asks the same question.
    p.messages().answer(true);
    w->close();
    settle();
    EXPECT_EQ(p.messages().shown().size(), 2);
    EXPECT_FALSE(p.state().windows().isOpen("frmAbout"));
    EXPECT_FALSE(p.state().windows().isOpen("maint3"));
    EXPECT_FALSE(p.state().windows().isOpen("Servise"));
    // Unsaved edits are dropped.
    EXPECT_EQ(p.sql("free.db", "SELECT Ime_Firma FROM serv")[0][0].toString(), " ");
}

TEST_P(TedoraServiseFiles, StartUpWithoutItsDataNamesWhatIsMissingAndOpensNothing)
{
    struct Case {
        const char* what;
        const char* file;
        const char* statement; // run on `file`; none: the file is removed
        const char* named;
    };
    // A null statement means the file itself is removed. Each case must show one message that
    // contains the file or table in named.
    const Case cases[] = {
        {"no free.db", "free.db", nullptr, "free.db"},
        {"no table serv", "free.db", "DROP TABLE serv", "serv"},
        {"no firm row", "free.db", "DELETE FROM serv", "serv"},
        {"no dann.db", "dann.db", nullptr, "dann.db"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TedoraProgram p;
        if (c.statement)
            p.sql(c.file, c.statement);
        else
            QFile::remove(p.folder() + "/" + c.file);
        EXPECT_EQ(p.open("Servise"), nullptr);
        ASSERT_EQ(p.messages().shown().size(), 1);
        EXPECT_TRUE(p.messages().shown().first().contains(c.named))
            << p.messages().shown().first().toStdString();
        EXPECT_FALSE(p.state().windows().isOpen("Servise"));
    }
}

TEST_P(TedoraServise, ButtonsCarryTheirTooltips)
{
    TedoraProgram p;
    QWidget* w = p.open("Servise");
    const QList<QPair<QString, QString>> tips = {
        {"TDD", "Попълване и запис на справки за ТДД"},
        {"Spr_TDD", "Подготовка и генериране на файл с периодична справка за ТДД"},
        {"Nastr", "Редактиране на списъци"},
        {"For_us", "За програмата"},
        {"Refr", "Обновяване на записите"},
        {"Update", "Запис на данните за сервизната фирма"},
        {"Exits", "Изход"},
    };
    for (const auto& [name, tip] : tips)
        EXPECT_EQ(controlWidget(w, name)->toolTip(), tip) << name.toStdString();
}

// The folder label shows which data folder is open. expectClosesOnlyBy checks that only the Exits
// button closes the box.
TEST_P(TedoraServise, AboutBoxShowsItsTextsAndClosesOnlyByItsButton)
{
    TedoraProgram p;
    p.open("Servise");
    QWidget* about = p.open("frmAbout");
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(text(about, "lblDescription"),
              "Безплатна програма за попълване и генериране на файл със справка за ТДД");
    EXPECT_EQ(text(about, "lblVersion"), "Версия 1.0.0");
    // Which data folder is open.
    EXPECT_EQ(text(about, "lblFolder"), "Папка с данните: " + QDir::toNativeSeparators(p.folder()));
    expectClosesOnlyBy(about, "Exits");
    EXPECT_FALSE(p.state().windows().isOpen("frmAbout"));
    EXPECT_TRUE(p.state().windows().isOpen("Servise"));
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

// On success, FormatDocDate returns 0 and writes "dd.MM.yyyy г.". On failure it returns 1, leaves
// the output empty and shows "Грешна дата.". Either way the output's earlier text ("стар текст")
// is gone.
TEST(TedoraDates, FormatDocDateEmptiesItsOutputFirst)
{
    struct Case {
        const char* date;
        int result;
        const char* output;
    };
    const Case cases[] = {
        {"5.3.2004", 0, "05.03.2004 г."},
        {"31.12.2004 г.", 0, "31.12.2004 г."}, // only the first 10 characters are read
        {"", 1, ""},
        {"   ", 1, ""},
        {"31.02.2004", 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        ScriptedMessages messages;
        QString output = "стар текст";
        EXPECT_EQ(tedora::FormatDocDate(messages, c.date, output), c.result);
        EXPECT_EQ(output, c.output);
        EXPECT_EQ(messages.shown(), c.result ? QStringList({"Грешна дата."}) : QStringList());
    }
    // One text for both still has its date read.
    ScriptedMessages messages;
    // Input and output are the same string here. The date is still read correctly even though the
    // output is emptied first: "1.2.2003" becomes "01.02.2003 г.".
    QString same = "1.2.2003";
    EXPECT_EQ(tedora::FormatDocDate(messages, same, same), 0);
    EXPECT_EQ(same, "01.02.2003 г.");
}
