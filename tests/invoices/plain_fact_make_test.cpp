// The plain-invoice issue window: what it opens with, the total's Enter rule,
// and its prints, which store the invoice and print it on the two-copy page.
#include "vat_fixture.h"

#include "support/engine.h"
#include "support/harness.h"

#include "invoices/plain/factura.h"
#include "platform/print/templateregistry.h"
#include "platform/ui/windowregistry.h"

#include <QFile>
#include <QLabel>

#include <gtest/gtest.h>

namespace
{

// The contract the main window shows: its BULSTAT is empty.
const char* const kContract =
    "INSERT INTO Kasi_all (Number, Data, Dan_Number, bulst, Ime_Firma, Adres_Firma, mol) VALUES"
    " (17, '05.03.2004', '1234567890', ' ', ' Алфа ООД ', 'София, ул. Граф Игнатиев 15', 'Иван Петров')";

// Column order matters: tests index rows by position (13 is ime2, 14 alll, 16 slov1), and the
// Preview/print test maps each index back to a name by splitting this string on ", ", so the 22
// names must line up with its 22 expected values.
const char* const kInvoiceColumns =
    "fnmb, data, firma, dannbr, adress, bulst, mol, poz1, ime1, br1, kol1, edpr1, st1, ime2, alll, typpl,"
    " slov1, slov2, poluch, oso1, oso2, dnumb";

// A Printer that fails every page with one fixed message, so the failure test can check that the
// message reaches the user while the stored invoice stays.
class FailingPrinter : public Printer
{
public:
    // Writes through error without checking it, so any caller must pass a string to receive the
    // message.
    bool printPage(const QString&, const PageModel&, QString* error) override
    {
        *error = "Грешка при печат на принтера \"Офис\".";
        return false;
    }
};

// One TestProgram per test; main and w stay null until start() opens them, so each test using them
// calls start() first.
struct FactMakeTest : EngineTest {
    TestProgram p;
    QWidget* main = nullptr;
    QWidget* w = nullptr;

    // The main window on the contract, the window open on a table whose last
    // invoice has number `last` (none when 0).
    void start(qint64 last = 41)
    {
        // The contract row goes in before the main window opens, so that window shows it and the
        // issue window copies it.
        p.sql("base_kasi.db", kContract);
        // With last 41 the table holds invoice 41 and the window foresees 42; with 0 the table
        // stays empty and it foresees 1.
        if (last > 0)
            p.sql("base_kasi.db",
                  QStringLiteral("INSERT INTO facturi (fnmb, firma) VALUES (%1, 'Стара')").arg(last));
        // A fixed day makes the window's date read "05.03.2004 г." and the stored rows
        // "05.03.2004".
        p.clock().setToday(QDate(2004, 3, 5));
        main = p.open("Servise");
        ASSERT_NE(main, nullptr);
        // Set after the main window has read the firm's settings.
        p.state().firm.InvoiceIssuer = "Петър Петров";
        p.state().firm.FirmNameDoc = "Сервиз Бета ЕООД";
        // Opened only after the firm fields change, which is why oso2 starts as InvoiceIssuer's
        // value in the first test.
        w = p.open("fact_make");
        ASSERT_NE(w, nullptr);
        // Drops messages shown while opening, so each test sees only those its own steps cause.
        p.messages().clear();
    }

    // Focus is set before Enter because the tests check that the total box still holds focus after
    // the rule has run, on success and failure alike.
    void enterTotal(const QString& total)
    {
        setText(w, "alll", total);
        control<QLineEdit>(w, "alll")->setFocus();
        emit control<QLineEdit>(w, "alll")->returnPressed();
    }

    // Rows in number order: the row start() inserted is index 0, so the window's own invoice is
    // index 1.
    QVector<QVector<QVariant>> invoices()
    {
        return p.sql("base_kasi.db",
                     QStringLiteral("SELECT %1 FROM facturi ORDER BY fnmb").arg(kInvoiceColumns));
    }
    // The [0][0] index assumes the row exists, so callers use it only once a print has stored row
    // 1.
    QVariant stored(int row, const char* column)
    {
        return p.sql("base_kasi.db", QStringLiteral("SELECT %1 FROM facturi ORDER BY fnmb LIMIT 1 OFFSET %2")
                                         .arg(column)
                                         .arg(row))[0][0];
    }
    // at() asserts when page is past the pages the printer holds, so callers check the page count
    // first.
    QString printed(const char* field, int page = 0) { return p.printer().pages().at(page).field(field); }
};

// Runs every FactMakeTest case once for each engine the macro names.
FZ_ON_BOTH_ENGINES(FactMakeTest);

TEST_P(FactMakeTest, OpensOnTheNextNumberTodayAndTheShownClient)
{
    start(41);
    EXPECT_EQ(w->windowTitle(), "Попълване и издаване на Фактура");
    // The number is the last one plus one, zero-padded to eight digits: 41 becomes "00000042";
    // client fields are copied from the contract exactly as stored, spaces included, so bulst
    // shows " ".
    const std::pair<const char*, const char*> expected[] = {
        {"fnmb", "00000042"},
        {"data", "05.03.2004 г."},
        {"firma", " Алфа ООД "},
        {"dannbr", "1234567890"},
        {"bulst", " "},
        {"adress", "София, ул. Граф Игнатиев 15"},
        {"mol", "Иван Петров"},
        {"oso2", "Петър Петров"},
        {"poz1", "1"},
        {"br1", "бр."},
        {"kol1", "1"},
        {"typpl", "в брой"},
        {"poluch", ""},
        {"oso1", ""},
        {"ime1", ""},
        {"poz2", ""},
        {"alll", ""},
        {"slov1", ""},
    };
    // Streams the box name so a failure says which box differed.
    for (const auto& [name, value] : expected)
        EXPECT_EQ(text(w, name), QString::fromUtf8(value)) << name;
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

TEST_P(FactMakeTest, NumberOfAnEmptyOrALongTable)
{
    start(0);
    // An empty table starts at 1, padded to "00000001".
    EXPECT_EQ(text(w, "fnmb"), "00000001");
    w->close();
    // Lets the close finish before the row is added and the window reopened.
    settle();
    p.sql("base_kasi.db", "INSERT INTO facturi (fnmb) VALUES (123456789)");
    w = p.open("fact_make");
    // Nine digits already exceed the padding, so 123456789 + 1 shows unpadded as "123456790".
    EXPECT_EQ(text(w, "fnmb"), "123456790");
}

TEST_P(FactMakeTest, EnterInTheTotalFormatsAndSpellsIt)
{
    start();
    // On a refused total the box keeps what was typed and slov1 keeps its old words; only the
    // too-large total is still formatted, with its words blanked to one space and "Голяма сума."
    // shown.
    const struct {
        const char* typed;
        const char* alll;  // after Enter
        const char* slov1; // after Enter; the words typed before are "стари думи"
        const char* message;
    } cases[] = {
        {"12.5", "12,50 ", "дванадесет лева и петдесет стотинки.", nullptr},
        {" 12,5 ", "12,50 ", "дванадесет лева и петдесет стотинки.", nullptr},
        // Rounded once from the typed digits: just below a half stotinka down,
        // at a half up, with either separator.
        {"1,0049999999999999", "1,00 ", "един лев и нула стотинки.", nullptr},
        {"1.00499999999999999999", "1,00 ", "един лев и нула стотинки.", nullptr},
        {"1,005", "1,01 ", "един лев и една стотинка.", nullptr},
        {"2.675", "2,68 ", "два лева и шестдесет и осем стотинки.", nullptr},
        {"", "", "стари думи", "Грешнa цифра."},
        {"сто", "сто", "стари думи", "Грешнa цифра."},
        {"0", "0", "стари думи", "Грешнa цифра."},
        {"-5", "-5", "стари думи", "Грешнa цифра."},
        // Shows as 0,00: no amount either.
        {"0,001", "0,001", "стари думи", "Грешнa цифра."},
        {"1234567890123", "1234567890123,00 ", " ", "Голяма сума."},
    };
    // Both separators are accepted and outer spaces trimmed; every accepted total shows a comma,
    // two decimals and a trailing space, as "12,50 ".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        p.messages().clear();
        // Words set before each Enter reveal whether the rule rewrote them.
        setText(w, "slov1", "стари думи");
        enterTotal(QString::fromUtf8(c.typed));
        EXPECT_EQ(text(w, "alll"), QString::fromUtf8(c.alll));
        EXPECT_EQ(text(w, "slov1"), QString::fromUtf8(c.slov1));
        EXPECT_EQ(p.messages().shown(),
                  c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
        EXPECT_TRUE(control<QLineEdit>(w, "alll")->hasFocus());
    }
    // Only the row from start() exists, so Enter neither stores nor numbers an invoice.
    EXPECT_TRUE(invoices().size() == 1); // Enter stores nothing
}

TEST_P(FactMakeTest, PreviewThenPrintStoresTheInvoiceAndCopiesTheRecipientBack)
{
    start(41);
    // A gap in the numbering: the page carries what the database assigned.
    setLastKey(p, "base_kasi.db", "facturi", 50);
    setText(w, "firma", "Алфа Нова ООД");
    setText(w, "ime1", "Абонамент");
    setText(w, "edpr1", "12,50");
    setText(w, "st1", "12,50");
    setText(w, "poluch", " Мария ");
    enterTotal("12.5");
    // The main window went to another contract meanwhile.
    main->findChild<QLabel*>("Number")->setText("23");

    // The main window's label was changed to 23 before Preview; the stored dnumb below is "23", so
    // the contract link comes from the main window at print time, not at opening.
    click(w, "Preview");
    // Before any print the preview uses the foreseen number and stores nothing.
    EXPECT_EQ(p.state().templates().find(kFactura)->field("fnmb1"), "00000042");
    EXPECT_TRUE(invoices().size() == 1);

    click(w, "print");
    const auto rows = invoices();
    ASSERT_EQ(rows.size(), 2);
    // Number 51 comes from the database after the gap; the date is stored without " г."; bulst " "
    // and every empty box are stored as null; poluch keeps its spaces; oso2 is the issuer; dnumb
    // is the label's current 23.
    const QVariant expected[] = {51,
                                 "05.03.2004",
                                 "Алфа Нова ООД",
                                 "1234567890",
                                 "София, ул. Граф Игнатиев 15",
                                 QVariant(),
                                 "Иван Петров",
                                 "1",
                                 "Абонамент",
                                 "бр.",
                                 "1",
                                 "12,50",
                                 "12,50",
                                 QVariant(),
                                 "12,50 ",
                                 "в брой",
                                 "дванадесет лева и петдесет стотинки.",
                                 QVariant(),
                                 " Мария ",
                                 QVariant(),
                                 "Петър Петров",
                                 "23"};
    // Loops over the stored row's width, so a column missing from the result fails the size-based
    // loop rather than indexing past it.
    for (int i = 0; i < rows[1].size(); ++i)
        EXPECT_EQ(rows[1][i], expected[i]) << QString(kInvoiceColumns).split(", ")[i].toStdString();

    // One page, the stored number without zeros; the window keeps its foreseen number.
    ASSERT_EQ(p.printer().pages().size(), 1);
    // Both copies sit on one page, so fnmb1 and fnmb2 each carry the stored number.
    EXPECT_EQ(p.printer().pages()[0].document, "Factura");
    for (const char* field : {"fnmb1", "fnmb2"})
        EXPECT_EQ(printed(field), "51") << field;
    EXPECT_EQ(printed("firma2"), "Алфа Нова ООД");
    EXPECT_EQ(printed("poluch1"), " Мария ");
    EXPECT_EQ(printed("data12"), "05.03.2004 г.");
    // The window's " " BULSTAT prints as an empty field.
    EXPECT_EQ(printed("bulst1"), "");
    EXPECT_EQ(text(w, "fnmb"), "00000042");
    // The template is closed again after printing.
    EXPECT_FALSE(p.state().templates().isOpen(kFactura));
    EXPECT_TRUE(p.messages().shown().isEmpty());
    // Once stored, a preview shows the invoice's own number, as its print does.
    click(w, "Preview");
    EXPECT_EQ(p.state().templates().find(kFactura)->field("fnmb1"), "51");

    // The recipient shows in the main window until it shows its stored contract again.
    EXPECT_EQ(text(main, "Ime_Firma"), "Алфа Нова ООД");
    EXPECT_EQ(text(main, "bulst"), " ");
    // Bringing the main window forward makes it reread its contract, so the typed recipient goes
    // away; the Kasi_all row itself was never changed.
    p.state().windows().bringForward(qobject_cast<WorkingWindow*>(main));
    settle();
    EXPECT_EQ(text(main, "Ime_Firma"), " Алфа ООД ");
    EXPECT_EQ(p.sql("base_kasi.db", "SELECT Ime_Firma FROM Kasi_all")[0][0], " Алфа ООД ");
}

TEST_P(FactMakeTest, LaterPrintsRewriteTheRowOfThisOpeningByItsKey)
{
    start(41);
    setText(w, "ime2", "Ролки");
    enterTotal("10");
    click(w, "print");
    // Another invoice stored meanwhile is not this opening's row.
    p.sql("base_kasi.db", "INSERT INTO facturi (firma) VALUES ('Друга')");

    // A box holding only spaces counts as empty, so its stored field becomes null.
    setText(w, "ime2", "  ");
    // Set without Enter: the print applies the total rule, giving "20,00 " and the spelled words.
    setText(w, "alll", "20");
    click(w, "print");
    const auto rows = invoices();
    // Rows are 41, 42 and 43 ("Друга"): the second print updated 42 by its key instead of adding a
    // row.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[1][0], 42);
    EXPECT_EQ(rows[1][13], QVariant()) << "a box emptied clears its field";
    EXPECT_EQ(rows[1][14], "20,00 ");
    EXPECT_EQ(rows[1][16], "двадесет лева и нула стотинки.");
    EXPECT_EQ(rows[2][2], "Друга");
    EXPECT_EQ(rows[2][13], QVariant());
    ASSERT_EQ(p.printer().pages().size(), 2);
    EXPECT_EQ(printed("fnmb1", 1), "42");
    EXPECT_EQ(printed("ime21", 1), "");

    // A new opening is a new invoice.
    w->close();
    settle();
    w = p.open("fact_make");
    // A fresh opening foresees 44 because 43 now exists.
    EXPECT_EQ(text(w, "fnmb"), "00000044");
    enterTotal("5");
    click(w, "print");
    EXPECT_EQ(invoices().size(), 4);
}

// A later print over an invoice another workstation changed asks first:
// "Не" stores and prints nothing and shows the invoice as stored; "Да"
// stores the window and prints it.
TEST_P(FactMakeTest, LaterPrintOverAnotherWorkstationsChangeAsksFirst)
{
    const QString changed =
        "Записът е променен от друго работно място, след като е показан тук. Да се запише ли върху промените му?";
    start(41);
    enterTotal("10");
    click(w, "print");
    // Stands for another workstation changing invoice 42 after this window stored it.
    p.sql("base_kasi.db", "UPDATE facturi SET firma = 'Чужда', ime2 = 'Друго', data = '01.03.2004' WHERE fnmb = 42");
    setText(w, "ime2", "Ролки");
    p.messages().clear();
    // Answers "Не" to the question the next print asks.
    p.messages().answer(false);
    click(w, "print");
    EXPECT_EQ(p.messages().shown(), QStringList{changed});
    EXPECT_EQ(stored(1, "firma"), "Чужда");
    EXPECT_EQ(stored(1, "ime2"), "Друго");
    EXPECT_EQ(p.printer().pages().size(), 1);
    // After "Не" the window reloads the stored invoice, the date shown with its " г." suffix,
    // while the number box keeps its padded form.
    EXPECT_EQ(text(w, "firma"), "Чужда");
    EXPECT_EQ(text(w, "ime2"), "Друго");
    EXPECT_EQ(text(w, "data"), "01.03.2004 г.");
    EXPECT_EQ(text(w, "fnmb"), "00000042");

    p.messages().clear();
    p.sql("base_kasi.db", "UPDATE facturi SET firma = 'Трета' WHERE fnmb = 42");
    setText(w, "ime2", "Ролки");
    // Answers "Да" this time; the question still comes because the row changed again.
    p.messages().answer(true);
    click(w, "print");
    EXPECT_EQ(p.messages().shown(), QStringList{changed});
    // The boxes as shown: "Чужда" came into the window with the "Не".
    EXPECT_EQ(stored(1, "firma"), "Чужда");
    EXPECT_EQ(stored(1, "ime2"), "Ролки");
    // The stored date becomes the day of this print, replacing the other workstation's date.
    EXPECT_EQ(stored(1, "data"), "05.03.2004");
    ASSERT_EQ(p.printer().pages().size(), 2);
    EXPECT_EQ(printed("ime21", 1), "Ролки");
    EXPECT_EQ(printed("fnmb1", 1), "42");
}

// A window opened before midnight and printed after: the label, the row and
// the page all carry the day of each print.
TEST_P(FactMakeTest, EveryPrintCarriesTheDayOfThePrintOnTheLabelThePageAndTheRow)
{
    start(41);
    enterTotal("10");
    for (const QDate& day : {QDate(2026, 3, 6), QDate(2026, 3, 8)}) {
        SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
        // Each pass moves the clock before printing, standing for a print after midnight.
        p.clock().setToday(day);
        p.printer().clear();
        click(w, "print");
        const QString date = day.toString("dd.MM.yyyy");
        // The same row is rewritten with each print's day, not the opening's day.
        EXPECT_EQ(stored(1, "data"), date);
        EXPECT_EQ(text(w, "data"), date + " г.");
        ASSERT_EQ(p.printer().pages().size(), 1);
        for (const char* field : {"data1", "data11", "data2", "data12"})
            EXPECT_EQ(printed(field), date + " г.") << field;
    }
    // Two prints from one opening still leave one invoice besides the start row.
    EXPECT_EQ(invoices().size(), 2);
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

TEST_P(FactMakeTest, PrintRunsTheTotalRuleFirstAndRefusesATotalThatDoesNotRead)
{
    start();
    enterTotal("100");
    // Changed without Enter, so the print itself must run the total rule, as the stored and
    // printed values show.
    setText(w, "alll", "200");
    click(w, "print");
    ASSERT_EQ(invoices().size(), 2);
    EXPECT_EQ(stored(1, "alll"), "200,00 ");
    EXPECT_EQ(stored(1, "slov1"), "двеста лева и нула стотинки.");
    EXPECT_EQ(printed("alll1"), "200,00 ");
    EXPECT_EQ(printed("slov12"), "двеста лева и нула стотинки.");

    // "0,00" reads as zero and is refused like an empty box; fourteen nines exceed the largest
    // amount.
    const std::pair<const char*, const char*> refused[] = {
        {"", "Грешнa цифра."}, {"0,00", "Грешнa цифра."}, {"99999999999999", "Голяма сума."}};
    for (const auto& [total, message] : refused) {
        SCOPED_TRACE(total);
        p.messages().clear();
        setText(w, "alll", QString::fromUtf8(total));
        // A changed description shows whether anything was written despite the refusal.
        setText(w, "ime1", "не се записва");
        click(w, "print");
        EXPECT_EQ(p.messages().shown(), QStringList{QString::fromUtf8(message)});
        EXPECT_EQ(stored(1, "ime1"), QVariant());
        // The page count stays at the one from the first print, so a refused total prints nothing.
        EXPECT_EQ(p.printer().pages().size(), 1);
    }
}

TEST_P(FactMakeTest, FailuresAreToldAndNothingPrintsWithoutAStoredInvoice)
{
    start();
    // The database refuses the new row.
    refuse(p, "base_kasi.db", "facturi", "INSERT");
    enterTotal("10");
    p.messages().clear();
    click(w, "print");
    ASSERT_EQ(p.messages().shown().size(), 1);
    // The message names the database as the program names it, through dataName.
    EXPECT_TRUE(p.messages().shown()[0].contains(p.dataName("base_kasi.db")));
    EXPECT_EQ(invoices().size(), 1);
    EXPECT_TRUE(p.printer().pages().isEmpty());

    // The printer fails: the invoice stays stored.
    allow(p, "base_kasi.db", "facturi");
    // Lives on the stack for the rest of the test, and the real printer is put back before later
    // prints.
    FailingPrinter failing;
    p.state().templates().setPrinter(failing);
    p.messages().clear();
    click(w, "print");
    EXPECT_EQ(p.messages().shown(), QStringList{"Грешка при печат на принтера \"Офис\"."});
    EXPECT_EQ(invoices().size(), 2);
    // The template is closed even when printing failed.
    EXPECT_FALSE(p.state().templates().isOpen(kFactura));
    p.state().templates().setPrinter(p.printer());

    // Another program removed the invoice: a later print says so, stores
    // nothing (not a new invoice either) and prints nothing.
    p.sql("base_kasi.db", "DELETE FROM facturi WHERE fnmb = 42");
    p.messages().clear();
    click(w, "print");
    EXPECT_EQ(p.messages().shown(),
              QStringList{"Издадената фактура не е намерена " + description(engine()).whereName("base_kasi.db") +
                          "; тя не е записана отново."});
    // Only the start row remains: the print neither restored 42 nor added a new one.
    EXPECT_EQ(invoices().size(), 1);
    EXPECT_TRUE(p.printer().pages().isEmpty());
}

// No fixture steps: tests here build their own program without opening the main window.
class FactMake : public EngineTest
{
};
FZ_ON_BOTH_ENGINES(FactMake);

TEST_P(FactMake, WithoutAMainWindowTheRecipientIsTypedAndNoContractIsLinked)
{
    TestProgram p;
    QWidget* w = p.open("fact_make");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(text(w, "firma"), "");
    setText(w, "firma", "Алфа");
    setText(w, "alll", "1");
    click(w, "print");
    // Without a main window the recipient is what was typed and dnumb stays null.
    EXPECT_EQ(p.sql("base_kasi.db", "SELECT firma, dnumb FROM facturi")[0],
              (QVector<QVariant>{"Алфа", QVariant()}));
    EXPECT_EQ(p.printer().pages().size(), 1);
}

// Runs only in the setups FZ_ON_FILES names, where removing the database file is possible.
class FactMakeFiles : public EngineTest
{
};
FZ_ON_FILES(FactMakeFiles);

TEST_P(FactMakeFiles, MissingDatabaseFileIsToldAndEitherWindowStaysClosed)
{
    // Each window gets a fresh TestProgram, so each pass starts with its own database file.
    for (const char* window : {"fact_make", "fact_look"}) {
        SCOPED_TRACE(window);
        TestProgram p;
        ASSERT_TRUE(QFile::remove(p.folder() + "/base_kasi.db"));
        // open returns null, so the window stays closed, and exactly one message names the missing
        // file.
        EXPECT_EQ(p.open(window), nullptr);
        ASSERT_EQ(p.messages().shown().size(), 1);
        EXPECT_TRUE(p.messages().shown()[0].contains("base_kasi.db"));
    }
}

} // namespace
