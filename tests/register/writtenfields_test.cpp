// Every window that writes a table names a field missing from it when it
// opens, and its save then stores nothing in that table.
#include "support/harness.h"

#include "platform/ui/windowregistry.h"

#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <functional>

namespace
{

// One window that writes a table. It holds the database file, the table, the column dropped from
// that table, an optional set-up (null when the window needs no contract) and the user action that
// saves.
struct WrittenCase {
    const char* window;
    const char* file;
    const char* table;
    const char* dropped;
    std::function<void(TestProgram&)> prepare; // rows and windows the window needs
    std::function<void(QWidget*)> save;        // what the user does to store
};

// The expected warning names the table, the file as description(engine) renders it for the running
// engine, and the dropped field, so the text differs between engines.
QString missingText(const WrittenCase& c, Engine engine)
{
    const QString file = QString::fromLatin1(c.file);
    return QStringLiteral("Таблицата %1 %2 няма поле %3. Данните няма да бъдат записани.")
        .arg(QString::fromLatin1(c.table), description(engine).ofName(file),
             QString::fromLatin1(c.dropped));
}

// Every row of the table as text, to see that a save changed nothing.
QString tableText(TestProgram& p, const WrittenCase& c)
{
    // Serialises every row with '|' after each value and a newline after each row. Null is written
    // "<null>", so a null field and an empty string compare as different.
    QString text;
    for (const QVector<QVariant>& row : p.sql(c.file, QStringLiteral("SELECT * FROM %1").arg(c.table))) {
        for (const QVariant& v : row)
            text += (v.isNull() ? QStringLiteral("<null>") : v.toString()) + QLatin1Char('|');
        text += QLatin1Char('\n');
    }
    return text;
}

void mainWindowOnContract(TestProgram& p)
{
    // Contract 17 is inserted before the main window opens, so that window shows it; several
    // windows below read their client from it.
    p.sql("base_kasi.db", "INSERT INTO Kasi_all (Number, Dan_Number, bulst, Ime_Firma, Adres_Firma, mol, Number_FP) "
                          "VALUES (17, '1234567890', '831234567', 'Алфа ООД', 'София', 'Иван Петров', '02123456')");
    ASSERT_NE(p.open("Servise"), nullptr);
}

void plainText(QWidget* w, const char* name, const char* text)
{
    control<QPlainTextEdit>(w, QString::fromLatin1(name))->setPlainText(QString::fromUtf8(text));
}

void withPeriod(QWidget* w, const char* from, const char* to)
{
    // The whole of 2026, which covers the Data_Fisk of 05.03.2026 and End_Data of 05.06.2026 set
    // before each case.
    setText(w, QString::fromLatin1(from), "01.01.2026");
    setText(w, QString::fromLatin1(to), "31.12.2026");
}

void vatInvoiceLine(QWidget* w)
{
    // Fills the first invoice row (index 0) with a position, quantity and unit price, so the print
    // has a line to store.
    setText(w, "poz1(0)", "1");
    setText(w, "kol1(0)", "1");
    setText(w, "edpr1(0)", "2");
}

// maint and maint2 appear more than once, one case per table they write; edit_firm, and the Path
// cases of maint and maint2, need no contract, so prepare is null for them.
const WrittenCase kCases[] = {
    {"factdds_make", "maint.db", "facturi", "firma", mainWindowOnContract,
     [](QWidget* w) {
         vatInvoiceLine(w);
         click(w, "print");
     }},
    {"factdds_look", "maint.db", "facturi", "poluch",
     [](TestProgram& p) {
         mainWindowOnContract(p);
         p.sql("maint.db", "INSERT INTO facturi (firma, poz1, kol1, edpr1) VALUES ('Алфа', '1', '1', '2,00')");
     },
     [](QWidget* w) {
         setText(w, "firma1", "Бета");
         click(w, "print");
     }},
    {"fact_make", "base_kasi.db", "facturi", "dnumb", mainWindowOnContract,
     [](QWidget* w) {
         setText(w, "alll", "10");
         click(w, "print");
     }},
    {"fact_look", "base_kasi.db", "facturi", "mol",
     [](TestProgram& p) {
         mainWindowOnContract(p);
         p.sql("base_kasi.db", "INSERT INTO facturi (firma, alll) VALUES ('Алфа', '10,00')");
     },
     [](QWidget* w) {
         setText(w, "firma", "Бета");
         setText(w, "alll", "10");
         click(w, "print");
     }},
    {"svidMake", "term.db", "tdd_spr", "nmb_dog", mainWindowOnContract, [](QWidget* w) { click(w, "Update"); }},
    {"svidLook", "term.db", "tdd_spr", "egn",
     [](TestProgram& p) {
         mainWindowOnContract(p);
         p.sql("term.db", "INSERT INTO tdd_spr (nmb_dog, name_f) VALUES ('17', 'Алфа')");
     },
     [](QWidget* w) { click(w, "Update"); }},
    {"svidTdd", "term.db", "tdd_spr", "name_f",
     [](TestProgram& p) {
         // svidTdd opens without the main window; ReportRecordIds and ReportRecordCount select the
         // single tdd_spr row with tdd_id 1.
         p.sql("term.db", "INSERT INTO tdd_spr (tdd_id, nmb_dog, name_f) VALUES (1, '17', 'Алфа')");
         p.state().ReportRecordIds = {1};
         p.state().ReportRecordCount = 1;
     },
     [](QWidget* w) { click(w, "Update"); }},
    {"Progr", "sets.db", "dosie", "remont", mainWindowOnContract,
     [](QWidget* w) {
         plainText(w, "remont1", "Препрограмиране");
         click(w, "Update");
     }},
    {"Serv_look", "sets.db", "dosie", "servnmbr",
     [](TestProgram& p) {
         mainWindowOnContract(p);
         p.sql("base_kasi.db", "INSERT INTO Serv_Tbl (nbr_fp, firma) VALUES ('02123456', 'Алфа')");
     },
     [](QWidget* w) {
         plainText(w, "remont1", "Смяна на принтер");
         click(w, "Update");
     }},
    {"edit_firm", "sets.db", "FirmSettings", "FirmTown", nullptr,
     [](QWidget* w) {
         setText(w, "FirmName", "Бета");
         click(w, "Update");
     }},
    {"maint", "sets.db", "Path", "spr2", nullptr,
     [](QWidget* w) {
         withPeriod(w, "spr1", "spr2");
         click(w, "savepath");
     }},
    {"maint", "sets.db", "Expired", "Model", mainWindowOnContract,
     [](QWidget* w) {
         withPeriod(w, "exp1", "exp2");
         click(w, "Expired");
     }},
    {"maint", "sets.db", "Spravka", "Number_FP", mainWindowOnContract,
     [](QWidget* w) {
         withPeriod(w, "spr1", "spr2");
         click(w, "FiskBuild");
     }},
    {"maint2", "sets.db", "Path", "exp1", nullptr,
     [](QWidget* w) {
         withPeriod(w, "exp1", "exp2");
         click(w, "Expired");
     }},
    {"maint2", "sets.db", "Expired", "bulst", mainWindowOnContract,
     [](QWidget* w) {
         withPeriod(w, "exp1", "exp2");
         click(w, "Expired");
     }},
};

class WrittenFieldsOnSave : public EngineTest
{
};
FZ_ON_BOTH_ENGINES(WrittenFieldsOnSave);

TEST_P(WrittenFieldsOnSave, AFieldMissingFromAWrittenTableIsNamedAtOpeningAndTheSaveStoresNothing)
{
    for (const WrittenCase& c : kCases) {
        SCOPED_TRACE(QStringLiteral("%1 %2.%3").arg(c.window, c.table, c.dropped).toStdString());
        TestProgram p;
        // A contract that the lists would take, fiscalised and ending in the period.
        if (c.prepare)
            c.prepare(p);
        // An ASSERT failing inside prepare only returns from the helper, so the test checks for a
        // fatal failure here and stops.
        if (::testing::Test::HasFatalFailure())
            return;
        // This runs after prepare and updates every Kasi_all row, so the contract it inserted is
        // fiscalised and ends inside the period.
        p.sql("base_kasi.db", "UPDATE Kasi_all SET Data_Fisk = '05.03.2026', End_Data = '05.06.2026'");
        // The column is dropped after prepare, so the rows prepare inserted could still use it.
        p.sql(c.file, QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(c.table, c.dropped));
        // The snapshot is taken before the window opens, so any write made at opening or at saving
        // shows up as a difference.
        const QString before = tableText(p, c);
        p.messages().clear();

        QWidget* w = p.open(QString::fromLatin1(c.window));
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(p.messages().shown().contains(missingText(c, engine())))
            << p.messages().shown().join('\n').toStdString();

        p.messages().clear();
        // The save must repeat the same warning and leave the table exactly as in the snapshot.
        c.save(w);
        EXPECT_TRUE(p.messages().shown().contains(missingText(c, engine())))
            << p.messages().shown().join('\n').toStdString();
        EXPECT_EQ(tableText(p, c), before);
    }
}

} // namespace

namespace
{

// A table a window writes that cannot be read when it opens is a failed
// read like any other: the window does not open, and one message names the
// file. A panel still opens (its blank forms need no file); its save makes
// the check again and stores nothing in that table.
TEST_P(WrittenFieldsOnSave, ATableThatCannotBeReadAtOpeningIsNamedOnce)
{
    const struct {
        const char* window;
        const char* file;
        const char* table;
    } windows[] = {{"Progr", "sets.db", "dosie"}, {"svidMake", "term.db", "tdd_spr"}};
    for (const auto& c : windows) {
        SCOPED_TRACE(c.window);
        TestProgram p;
        ASSERT_NO_FATAL_FAILURE(mainWindowOnContract(p));
        // Dropping the whole table, unlike a single column, stops the window from opening.
        p.sql(c.file, QStringLiteral("DROP TABLE %1").arg(c.table));
        p.messages().clear();
        EXPECT_EQ(p.open(QString::fromLatin1(c.window)), nullptr);
        ASSERT_EQ(p.messages().shown().size(), 1) << p.messages().shown().join('\n').toStdString();
        // The one message must contain the file's name as given by p.dataName.
        EXPECT_TRUE(p.messages().shown()[0].contains(p.dataName(QString::fromLatin1(c.file))))
            << p.messages().shown()[0].toStdString();
    }

    TestProgram p;
    ASSERT_NO_FATAL_FAILURE(mainWindowOnContract(p));
    p.sql("sets.db", "DROP TABLE Expired");
    // maint2 still opens without its Expired table and gives one message naming sets.db.
    QWidget* panel = p.open("maint2");
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(p.messages().shown().size(), 1) << p.messages().shown().join('\n').toStdString();
    const QString told = p.messages().shown()[0];
    EXPECT_TRUE(told.contains(p.dataName("sets.db"))) << told.toStdString();
    p.messages().clear();
    withPeriod(panel, "exp1", "exp2");
    click(panel, "Expired");
    // The save repeats exactly the message shown at opening, and no Expir window is opened.
    EXPECT_EQ(p.messages().shown(), QStringList{told});
    EXPECT_EQ(p.state().windows().find("Expir"), nullptr);
}

} // namespace
