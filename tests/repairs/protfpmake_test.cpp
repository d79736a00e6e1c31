// The fiscal-memory dismantling protocol: the window filled from the
// contract, the total in words, the fill of its page and the page's design.
#include "support/harness.h"
#include "support/pagefaults.h"

#include "platform/print/pagepainter.h"
#include "platform/print/templateregistry.h"
#include "platform/ui/windowregistry.h"
#include "repairs/protfpmake.h"
#include "repairs/protfptemplate.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// The message the window shows for a date it cannot read.
const QString kWrongDate = QStringLiteral("Грешна дата.");
const QString kWrongFigure = QStringLiteral("Грешнa цифра."); // Latin "a"

// The main window on one contract; the firm's lines and three technicians, two of them counted.
struct ProtFp : EngineTest {
    TestProgram p;
    QWidget* main = nullptr;

    // The contract goes in before the main window opens, so its load shows it. The firm data and
    // technicians are set afterwards.
    void SetUp() override
    {
        addContract("'06.03.2024', 'Датекс DP-50', 'DT123456', '02123456', '1234567890', '831234567',"
                    " 'Алфа ООД', 'София, ул. Витоша 12', 'Магазин', 'Перник, ул. Кракра 4', 'Иван Петров'");
        main = p.open("Servise");
        ASSERT_NE(main, nullptr);
        // After the main window's load, which reads the firm's data from its files.
        FiscoraState& s = p.state();
        s.firm.FirmNameDoc = "Сервиз Бета ЕООД";
        s.firm.ServiceAddress = "гр. София, ул. Опълченска 8";
        s.firm.TechnicianPhone = "0899 111 222";
        s.firm.FirmTown = "София";
        s.TechnicianNames = {"Георги Колев", "Мария Илиева", "Стоян Драганов"};
        // Only the first two of the three names count, as the opening test's pick list shows.
        s.TechnicianCount = 2;
        p.messages().clear();
    }

    // Inserts one contract. values is an SQL list of eleven quoted literals, in the column order
    // of the statement.
    void addContract(const char* values)
    {
        p.sql(
            "base_kasi.db",
            QStringLiteral("INSERT INTO Kasi_all (Data_Fisk, Model, Number_EKA, Number_FP, Dan_Number, bulst,"
                           " Ime_Firma, Adres_Firma, Ime_Obekt, Adres_Obekt, mol) VALUES (%1)")
                .arg(QString::fromUtf8(values)));
    }

    // Opens protFpMake through the program rather than the button. EXPECT lets the caller go on,
    // so the result may be null.
    QWidget* openWindow()
    {
        QWidget* w = p.open("protFpMake");
        EXPECT_NE(w, nullptr);
        return w;
    }

    TemplateRegistry& templates() { return p.state().templates(); }
    // Reads a field of the open protocol template, which Preview fills.
    QString field(const char* name) { return templates().find(kProtfp)->field(QString::fromUtf8(name)); }
};
FZ_ON_BOTH_ENGINES(ProtFp);

// The item texts of the named combo box, in list order.
QStringList listOf(QWidget* w, const char* name)
{
    QStringList items;
    auto* c = control<QComboBox>(w, name);
    for (int i = 0; i < c->count(); ++i)
        items << c->itemText(i);
    return items;
}

// Sends a Return key press, without a release, straight to the named line edit.
void pressEnter(QWidget* w, const char* name)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(control<QLineEdit>(w, name), &press);
}

// A control or field name with the text expected in it.
struct Expected {
    const char* name;
    const char* text;
};

} // namespace

// ---------------------------------------------------------------- opening

TEST_P(ProtFp, OpensWithTheContractShownAndTodaysDate)
{
    // Opened by the main window's button.
    click(main, "protfp");
    QWidget* w = p.state().windows().find("protFpMake");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Попълване и издаване на Протокол за демонтаж на Фискална памет");
    EXPECT_EQ(text(w, "Title"), "ПРОТОКОЛ ЗА ДЕМОНТАЖ НА ФИСКАЛНА ПАМЕТ");

    // obekt joins the site's name and address with ", ", and firma does the same for the firm.
    // data1 is the contract's fiscalisation date with " г." appended, and data2 is today. povreda
    // starts on the first reason.
    const Expected boxes[] = {
        {"obekt", "Магазин, Перник, ул. Кракра 4"},
        {"mol1", "Иван Петров"},
        {"mol2", ""},
        {"egn", ""},
        {"s_tehn", "Георги Колев"},
        {"firma", "Алфа ООД, София, ул. Витоша 12"},
        {"dan_nbr", "1234567890"},
        {"bulst", "831234567"},
        {"model", "Датекс DP-50"},
        {"proizvod", ""},
        {"nmb_eka", "DT123456"},
        {"nmb_fp", "02123456"},
        {"povreda", "Смяна на собственост"},
        {"data1", "06.03.2024 г."},
        {"data2", "12.12.2026 г."},
        {"oborot1", ""},
        {"oborot2", ""},
        {"oborota", ""},
        {"oborotb", ""},
        {"oborotc", ""},
    };
    for (const Expected& e : boxes)
        EXPECT_EQ(text(w, e.name), QString::fromUtf8(e.text)) << e.name;

    // Only the first TechnicianCount names are offered.
    EXPECT_EQ(listOf(w, "s_tehn"), QStringList({"Георги Колев", "Мария Илиева"}));
    // The pick list is the reasons() list, in its order.
    EXPECT_EQ(listOf(w, "povreda"), protFpMake::reasons());
    EXPECT_EQ(protFpMake::reasons(),
              QStringList({"Смяна на собственост", "Препълнена Фискална памет", "Повредена Фискална памет",
                           "Бракуване на Фискалното устройство", "Грешен номер на Фискалната памет",
                           "Грешна дата във Фискалната памет"}));
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

TEST_P(ProtFp, OpeningTakesTheMainWindowAsShownIncludingBlanksAndBadDates)
{
    struct Case {
        const char* what;
        const char* fiscalised; // typed into the main window's Data_Fisk
        const char* site;       // typed into Ime_Obekt and Adres_Obekt
        const char* data1;
        QStringList messages;
    };
    // A blank-only date leaves data1 empty without a message. An impossible date gives a single
    // blank and kWrongDate. A site typed as a single blank makes obekt " ,  ".
    const Case cases[] = {
        {"no fiscalisation date", "   ", "Кафе", "", {}},
        {"unreadable fiscalisation date", "31.02.2024", "Кафе", " ", {kWrongDate}},
        // The main window shows an empty field as a single blank.
        {"no site", "1.2.24", " ", "01.02.2024 г.", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Typed into the main window and not saved: the new window reads what the main window
        // shows.
        setText(main, "Data_Fisk", c.fiscalised);
        setText(main, "Ime_Obekt", c.site);
        setText(main, "Adres_Obekt", c.site);
        p.messages().clear();
        QWidget* w = openWindow();
        EXPECT_EQ(text(w, "data1"), c.data1);
        EXPECT_EQ(text(w, "obekt"), QString::fromUtf8(c.site) + ", " + QString::fromUtf8(c.site));
        EXPECT_EQ(p.messages().shown(), c.messages);
        click(w, "Exits");
        settle();
        EXPECT_FALSE(p.state().windows().isOpen("protFpMake"));
    }
}

TEST_P(ProtFp, AnOpenWindowIsOnlyRaisedAndReadsTheContractAgainWhenReopened)
{
    QWidget* w = openWindow();
    setText(w, "egn", "7001011234");
    // Changed in the main window while this window is open.
    setText(main, "Number_FP", "99999999");

    // A second opening returns the same window, keeping the typed egn and the old FP number.
    EXPECT_EQ(openWindow(), w);
    EXPECT_EQ(text(w, "nmb_fp"), "02123456");
    EXPECT_EQ(text(w, "egn"), "7001011234");

    click(w, "Exits");
    settle();
    // After Exits, a new window reads the main window again: the new FP number and an empty egn.
    QWidget* again = openWindow();
    EXPECT_EQ(text(again, "nmb_fp"), "99999999");
    EXPECT_EQ(text(again, "egn"), "");
}

TEST_P(ProtFp, AnEmptyTechnicianListLeavesThePickListEmpty)
{
    // With no names and a count of zero, the pick list and its text stay empty.
    p.state().TechnicianNames.clear();
    p.state().TechnicianCount = 0;
    QWidget* w = openWindow();
    EXPECT_EQ(text(w, "s_tehn"), "");
    EXPECT_TRUE(listOf(w, "s_tehn").isEmpty());
}

// ---------------------------------------------------------------- total turnover

TEST_P(ProtFp, EnterInTheTotalWritesItInFiguresAndWords)
{
    struct Case {
        const char* typed;
        const char* after;
        QStringList messages;
    };
    // The figures take a comma and two decimals, and the words follow in parentheses ending ".)".
    // Rounding is decided from the typed digits, so ...4999 stays 1,00 while 1.005 becomes 1,01.
    // Zero, negatives, text with a unit and an empty box are refused and left as typed. Thirteen
    // leva digits still get figures, but the words become a single blank with "Голяма сума.".
    const Case cases[] = {
        {" 1234.5 ", "1234,50 лв. (хиляда двеста тридесет и четири лева и петдесет стотинки.)", {}},
        {"7,05", "7,05 лв. (седем лева и пет стотинки.)", {}},
        // Rounded once from the typed digits, with either separator.
        {"1,0049999999999999", "1,00 лв. (един лев и нула стотинки.)", {}},
        {"1.005", "1,01 лв. (един лев и една стотинка.)", {}},
        {"0", "0", {kWrongFigure}},
        {"-12", "-12", {kWrongFigure}},
        {"12 лв.", "12 лв.", {kWrongFigure}},
        {"", "", {kWrongFigure}},
        // Thirteen digits of leva: too large for words.
        {"1234567890123,45", "1234567890123,45 лв. ( )", {QStringLiteral("Голяма сума.")}},
    };
    QWidget* w = openWindow();
    // A protocol dated in 2025, so in leva.
    setText(w, "data2", "31.12.2025");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        setText(w, "oborot1", c.typed);
        p.messages().clear();
        pressEnter(w, "oborot1");
        EXPECT_EQ(text(w, "oborot1"), QString::fromUtf8(c.after));
        EXPECT_EQ(p.messages().shown(), c.messages);
    }

    // A second Enter finds the words and refuses, leaving the text.
    setText(w, "oborot1", "10");
    pressEnter(w, "oborot1");
    const QString done = text(w, "oborot1");
    EXPECT_TRUE(done.startsWith("10,00 лв. (")) << done.toStdString();
    p.messages().clear();
    pressEnter(w, "oborot1");
    EXPECT_EQ(text(w, "oborot1"), done);
    EXPECT_EQ(p.messages().shown(), QStringList{kWrongFigure});

    // The other amount boxes are not formatted.
    setText(w, "oborota", "12.5");
    pressEnter(w, "oborota");
    EXPECT_EQ(text(w, "oborota"), "12.5");
}

// The protocol's date "до" decides its currency: before 01.01.2026 leva, from
// it on euro; a blank date is today's. The second Enter refuses either.
TEST_P(ProtFp, TheTurnoverIsInTheCurrencyOfTheProtocolsDate)
{
    const struct {
        QDate today;
        const char* data2;
        const char* turnover;
    } cases[] = {
        {QDate(2026, 12, 12), "31.12.2025", "121,02 лв. (сто двадесет и един лева и две стотинки.)"},
        {QDate(2025, 12, 31), "01.01.2026", "121,02 EUR (сто двадесет и едно евро и два цента.)"},
        {QDate(2025, 12, 31), " ", "121,02 лв. (сто двадесет и един лева и две стотинки.)"},
        {QDate(2026, 1, 1), " ", "121,02 EUR (сто двадесет и едно евро и два цента.)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.data2) + " " + c.today.toString().toStdString());
        // The clock is set before opening, because a blank data2 takes the day the test runs the
        // window on.
        p.clock().setToday(c.today);
        QWidget* w = openWindow();
        setText(w, "data2", c.data2);
        setText(w, "oborot1", "121.02");
        pressEnter(w, "oborot1");
        EXPECT_EQ(text(w, "oborot1"), QString::fromUtf8(c.turnover));
        EXPECT_TRUE(p.messages().shown().isEmpty());

        // A second Enter meets the words, refuses with kWrongFigure and keeps the text.
        pressEnter(w, "oborot1");
        EXPECT_EQ(text(w, "oborot1"), QString::fromUtf8(c.turnover));
        EXPECT_EQ(p.messages().shown(), QStringList{kWrongFigure});
        p.messages().clear();

        // Pages from the previous case are dropped, so exactly one page is expected.
        p.printer().clear();
        click(w, "Prints");
        ASSERT_EQ(p.printer().pages().size(), 1);
        EXPECT_EQ(p.printer().pages()[0].field("oborot1"), QString::fromUtf8(c.turnover));
        EXPECT_TRUE(p.messages().shown().isEmpty());
        // Closing directly makes the next case open a fresh window under its own date.
        w->close();
        settle();
    }
}

TEST_P(ProtFp, ATurnoverSpelledForAnotherDateIsNotPrinted)
{
    QWidget* w = openWindow();
    // A date that does not read decides no currency: the total stays as typed.
    setText(w, "data2", "32.12.2025");
    setText(w, "oborot1", "10");
    pressEnter(w, "oborot1");
    EXPECT_EQ(text(w, "oborot1"), "10");
    // The date error is shown and the total stays "10".
    EXPECT_EQ(p.messages().shown(), QStringList{kWrongDate});

    // Spelled in euro, then the date moved back into 2025: nothing is shown
    // or printed until the turnover is entered again.
    setText(w, "data2", "02.01.2026");
    pressEnter(w, "oborot1");
    const QString euro = "10,00 EUR (десет евро и нула цента.)";
    ASSERT_EQ(text(w, "oborot1"), euro);
    // The total is in euro, and the date now falls in 2025.
    setText(w, "data2", "31.12.2025");
    // Both buttons refuse with the same message naming the date, open no template, print nothing
    // and keep the euro text.
    for (const char* button : {"Preview", "Prints"}) {
        p.messages().clear();
        click(w, button);
        EXPECT_EQ(p.messages().shown(),
                  QStringList{"Общият оборот е изписан в евро, а протоколът с дата 31.12.2025 г. е в лева. "
                              "Въведете оборота отново и натиснете Enter."});
        EXPECT_FALSE(templates().isOpen(kProtfp));
        EXPECT_TRUE(p.printer().pages().isEmpty());
        EXPECT_EQ(text(w, "oborot1"), euro);
    }

    // Entered again: in leva.
    setText(w, "oborot1", "10");
    pressEnter(w, "oborot1");
    EXPECT_EQ(text(w, "oborot1"), "10,00 лв. (десет лева и нула стотинки.)");
    // A turnover typed by hand is printed as typed, whatever it says.
    setText(w, "data2", " ");
    setText(w, "oborot1", "10,00 лв. (десет лева)");
    p.messages().clear();
    click(w, "Prints");
    ASSERT_EQ(p.printer().pages().size(), 1);
    EXPECT_EQ(p.printer().pages()[0].field("oborot1"), "10,00 лв. (десет лева)");
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

// ---------------------------------------------------------------- fill, preview, print

TEST_P(ProtFp, PreviewThenPrintPrintsThePageAsRefilledAndClosesThePreview)
{
    QWidget* w = openWindow();
    setText(w, "mol2", "гр. Перник, тел. 076 123");
    setText(w, "egn", "7001011234");
    setText(w, "proizvod", "Производител АД, Г. Колев");
    setText(w, "s_tehn", "Петър Нов"); // typed, not in the list
    setText(w, "povreda", "Изгоряла платка");
    setText(w, "data1", "6/3/24    и нещо"); // the first 10 characters are read
    setText(w, "oborot1", "1500 лв.");
    setText(w, "oborot2", "хиляда и петстотин лева");
    setText(w, "oborota", "100");
    setText(w, "oborotb", "1200,00");
    setText(w, "oborotc", " 200 ");

    click(w, "Preview");
    ASSERT_TRUE(templates().isShown(kProtfp));
    // The preview window carries the protocol's caption.
    EXPECT_EQ(templates().previewWindow(kProtfp)->windowTitle(), kProtfpCaption);
    EXPECT_EQ(field("povreda"), "Изгоряла платка");

    // A change after the preview reaches the print.
    setText(w, "povreda", "Препълнена Фискална памет");
    click(w, "Prints");
    // Printing closes both the template and its preview.
    EXPECT_FALSE(templates().isOpen(kProtfp));
    EXPECT_EQ(templates().previewWindow(kProtfp), nullptr);
    ASSERT_EQ(p.printer().pages().size(), 1);
    const auto& page = p.printer().pages().first();
    // The document name is compared without regard to case.
    EXPECT_EQ(page.document.toLower(), kProtfp);

    // data1's first ten characters "6/3/24    " read as 06.03.2024 and print with " г.". oborot1
    // was never entered, so it prints as typed. start2 joins the firm's document name and service
    // address, start3 the technician as typed and the phone, and start4 the firm's town.
    const Expected fields[] = {
        {"obekt", "Магазин, Перник, ул. Кракра 4"},
        {"mol1", "Иван Петров"},
        {"mol2", "гр. Перник, тел. 076 123"},
        {"egn", "7001011234"},
        {"firma", "Алфа ООД, София, ул. Витоша 12"},
        {"dan_nbr", "1234567890"},
        {"bulst", "831234567"},
        {"model", "Датекс DP-50"},
        {"proizvod", "Производител АД, Г. Колев"},
        {"nmb_eka", "DT123456"},
        {"nmb_fp", "02123456"},
        {"povreda", "Препълнена Фискална памет"},
        {"data1", "06.03.2024 г."},
        {"data2", "12.12.2026 г."},
        {"oborot1", "1500 лв."},
        {"oborot2", "хиляда и петстотин лева"},
        {"oborota", "100"},
        {"oborotb", "1200,00"},
        {"oborotc", " 200 "},
        {"start2", "Сервизна Фирма : Сервиз Бета ЕООД, гр. София, ул. Опълченска 8"},
        {"start3", "Петър Нов, тел.: 0899 111 222"},
        {"start4", "2.                         представител на Сервизна фирма гр. София"},
    };
    for (const Expected& e : fields)
        EXPECT_EQ(page.field(e.name), QString::fromUtf8(e.text)) << e.name;

    // The boxes keep the text as typed.
    EXPECT_EQ(text(w, "data1"), "6/3/24    и нещо");
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

TEST_P(ProtFp, AnUnreadableDateStopsTheFillAndClosesAnOpenPreview)
{
    struct Case {
        const char* data1;
        const char* data2;
        const char* button;
        bool previewOpen;
    };
    // Each case has an unreadable date in one of the two boxes, under either button, with and
    // without a preview open.
    const Case cases[] = {
        {"31.02.2024", "12.12.2026", "Preview", false},
        {"01.01.2024", "12/13/2026", "Prints", false},
        {"01.01.2024", "вчера", "Preview", true},
        {"сега", "12.12.2026", "Prints", true},
    };
    QWidget* w = openWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.data1) + " / " + c.data2 + " / " + c.button);
        // Valid dates first, so that the preview, when wanted, can open.
        setText(w, "data1", "05.05.2025");
        setText(w, "data2", "06.05.2025");
        if (c.previewOpen) {
            click(w, "Preview");
            ASSERT_TRUE(templates().isShown(kProtfp));
        }
        setText(w, "data1", c.data1);
        setText(w, "data2", c.data2);
        p.messages().clear();
        click(w, c.button);
        EXPECT_EQ(p.messages().shown(), QStringList{kWrongDate});
        // The error closes an open preview and leaves no template behind.
        EXPECT_FALSE(templates().isOpen(kProtfp));
        EXPECT_EQ(templates().previewWindow(kProtfp), nullptr);
        EXPECT_TRUE(p.printer().pages().isEmpty());
        // The window keeps the boxes for correction.
        EXPECT_EQ(text(w, "data1"), c.data1);
        EXPECT_EQ(text(w, "data2"), c.data2);
    }
}

TEST_P(ProtFp, ABlankDateLeavesTheFieldAsItStands)
{
    // The main window's blank fiscalisation date gives an empty data1.
    setText(main, "Data_Fisk", " ");
    QWidget* w = openWindow();
    ASSERT_EQ(text(w, "data1"), "");

    // A fresh template keeps its empty field.
    click(w, "Preview");
    EXPECT_EQ(field("data1"), "");

    // An open preview keeps the earlier date.
    setText(w, "data1", "01.02.2025");
    click(w, "Preview");
    EXPECT_EQ(field("data1"), "01.02.2025 г.");
    setText(w, "data1", "   ");
    setText(w, "data2", "");
    setText(w, "egn", "123");
    click(w, "Preview");
    EXPECT_EQ(field("data1"), "01.02.2025 г.");
    EXPECT_EQ(field("data2"), "12.12.2026 г.");
    // Blank dates leave the open template's fields alone, while a non-date box such as egn is
    // still written.
    EXPECT_EQ(field("egn"), "123");

    click(w, "Prints");
    ASSERT_EQ(p.printer().pages().size(), 1);
    EXPECT_EQ(p.printer().pages().first().field("data1"), "01.02.2025 г.");

    // After the print a new template starts empty again.
    click(w, "Preview");
    EXPECT_EQ(field("data1"), "");
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

// ---------------------------------------------------------------- the page

// Every turnover, from the smallest to the largest the words allow, shown
// whole in both currencies: what the first line cannot hold goes on in the
// second, ahead of what the user wrote there.
struct ProtFpTurnoverPage : ProtFp {
};
// Runs on the file engine only.
FZ_ON_FILES(ProtFpTurnoverPage);

TEST_P(ProtFpTurnoverPage, TheTurnoverShowsWholeOnItsTwoLines)
{
    // The last day in leva and the first in euro, so both currency words are laid out.
    for (const QDate& day : {QDate(2025, 12, 31), QDate(2026, 1, 1)}) {
        p.clock().setToday(day);
        QWidget* w = openWindow();
        ASSERT_NE(w, nullptr);
        for (const char* amount : pagefaults::kAmounts) {
            SCOPED_TRACE(QStringLiteral("%1 on %2").arg(amount, day.toString("dd.MM.yyyy")).toStdString());
            setText(w, "oborot1", amount);
            pressEnter(w, "oborot1");
            const QString turnover = text(w, "oborot1");
            // The spelled total must carry today's currency sign after a blank and before " (",
            // and end with ".)".
            ASSERT_TRUE(turnover.contains(u' ' + currencySign(currencyOn(day)) + " (") &&
                        turnover.endsWith(".)"))
                << turnover.toStdString();
            click(w, "Preview");
            const PageModel* page = templates().find(kProtfp);
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->field("oborot1"), turnover);
            // pagefaults::of lists what the page shows wrongly; an empty list means the total fits
            // whole.
            EXPECT_EQ(pagefaults::of(*page), QStringList()) << pagefaults::of(*page).join('\n').toStdString();
        }
        // The last amount stays in oborot1 while oborot2 gets text of its own, and the page must
        // still show no faults.
        setText(w, "oborot2", "в т.ч. по дневни отчети");
        click(w, "Preview");
        EXPECT_EQ(pagefaults::of(*templates().find(kProtfp)), QStringList());
        w->close();
        settle();
    }
    // Any message shown across both days fails the test, listed joined by "|".
    EXPECT_TRUE(p.messages().shown().isEmpty()) << p.messages().shown().join('|').toStdString();
}

TEST(ProtFpDesign, FieldsFontsAndRulesOfThePage)
{
    const PageModel page = protfpDesign();
    EXPECT_LT(page.widthTwips(), page.heightTwips()); // portrait

    // The line of a rule under an item: horizontal, just below its top, and
    // reaching under its start.
    auto ruledUnder = [&](const PageItem& item) {
        for (const PageItem& line : page.items()) {
            if (line.kind != PageItem::Kind::Line || line.height != 0)
                continue;
            const int below = line.top - item.top;
            if (below > 150 && below < 300 && line.left <= item.left + 30 &&
                line.left + line.width >= item.left + item.width - 30)
                return true;
        }
        return false;
    };

    // These contract fields use 8.25 points; the rest use 9.75.
    const QStringList small = {"obekt", "mol1", "mol2", "firma", "proizvod", "oborot1", "oborot2"};
    // Each contract field is empty at design time, bold and ruled under.
    for (const QString& name : protfpContractFields()) {
        SCOPED_TRACE(name.toStdString());
        const PageItem* item = page.item(name);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text, "");
        EXPECT_TRUE(item->font.bold);
        EXPECT_DOUBLE_EQ(item->font.points, small.contains(name) ? 8.25 : 9.75);
        EXPECT_TRUE(ruledUnder(*item));
    }
    // The three start fields hold sample text, are not bold and use 9.75 points. start2 and start3
    // must have no rule, while start4 is not checked for one.
    for (const char* name : {"start2", "start3", "start4"}) {
        SCOPED_TRACE(name);
        const PageItem* item = page.item(name);
        ASSERT_NE(item, nullptr);
        EXPECT_FALSE(item->text.trimmed().isEmpty()); // a sample at design time
        EXPECT_FALSE(item->font.bold);
        EXPECT_DOUBLE_EQ(item->font.points, 9.75);
        if (QLatin1String(name) != QLatin1String("start4")) {
            EXPECT_FALSE(ruledUnder(*item));
        }
    }
}

TEST(ProtFpDesign, FixedTextsStayOnTheirOneLineWithinThePage)
{
    const PageModel page = protfpDesign();
    QStringList texts;
    for (const PageItem& item : page.items()) {
        // Every item must lie within the page's width and height.
        EXPECT_GE(item.left, 0);
        EXPECT_LE(item.left + item.width, page.widthTwips())
            << item.text.toStdString() << item.name.toStdString();
        EXPECT_LE(item.top + item.height, page.heightTwips())
            << item.text.toStdString() << item.name.toStdString();
        if (item.kind == PageItem::Kind::Text) {
            texts << item.text;
            // layoutLines must fit each fixed text on a single line of its own box.
            EXPECT_EQ(layoutLines(item.text, item.font, item.width, item.height).size(), 1)
                << item.text.toStdString();
        }
    }
    // The texts with blanks for handwriting, byte for byte.
    const QString b = " ";
    for (const QString& t : QStringList{
             "ПРОТОКОЛ",
             "За демонтаж на Фискална Памет №" + b.repeated(18) + "/" + b.repeated(23) + "200" +
                 b.repeated(4) + "г.",
             "Днес" + b.repeated(30) + "200" + b.repeated(3) + "г. в",
             QString("Към датата на протокола,  видно от дневника за дневния оборот, общата сума за периода"),
             QString("в това число без   ДДС (А)"),
             QString("тримата представители и един за ДАМТН  - София."),
             "1." + b.repeated(25) + "представител на Териториална Данъчна Дирекция,код" + b.repeated(10) +
                 "гр.",
             "3." + b.repeated(25) + "собственик на ЕКАФП",
             "=" + QString("=").repeated(12) +
                 " попълва се от представител на фирмата производител / вносител и се връща в ТДД " +
                 QString("=").repeated(16),
             "Към протокол за демонтаж №" + b.repeated(21) + "/" + b.repeated(32) + "на",
             QString("При разчитане на фискалната памет от  :"),
         })
        EXPECT_TRUE(texts.contains(t)) << t.toStdString();
    // This text is expected twice on the page.
    EXPECT_EQ(texts.count("в това число без   ДДС (А)"), 2);
}

// Every item of the page, one a line: where it stands and what it says.
static QString modelText(const PageModel& page)
{
    // One line per item: the kind as an integer, then left, top, width, height, name and text. The
    // two-argument arg fills %6 with the name and %7 with the text.
    QString out;
    for (const PageItem& i : page.items())
        out += QStringLiteral("%1 %2 %3 %4 %5 %6 %7\n")
                   .arg(int(i.kind))
                   .arg(i.left)
                   .arg(i.top)
                   .arg(i.width)
                   .arg(i.height)
                   .arg(i.name, i.text);
    return out;
}

// The test runs itself again in a child process that sees other fonts only
// (no metric-compatible Arial), and compares the child's page with its own.
TEST(ProtFpDesign, ThePositionsAreFixedWhateverFontsAreInstalled)
{
    const char* const dumpVariable = "FZ_PROTFP_DUMP";
    // When the variable is set, this run is the child: it writes its page dump to the named file
    // and returns.
    if (qEnvironmentVariableIsSet(dumpVariable)) {
        QFile out(qEnvironmentVariable(dumpVariable));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(modelText(protfpDesign()).toUtf8());
        return;
    }
    // The temporary directory holds the font configuration, fontconfig's cache and the child's
    // dump.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile conf(dir.filePath(QStringLiteral("fonts.conf")));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    // A fontconfig file that lists only the DejaVu directory, with its cache kept in the temporary
    // directory.
    conf.write(
        QStringLiteral("<?xml version=\"1.0\"?>\n<fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir>"
                       "<cachedir>%1</cachedir></fontconfig>\n")
            .arg(dir.path())
            .toUtf8());
    conf.close();

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // FONTCONFIG_FILE makes the child's fontconfig read this file in place of the system
    // configuration.
    env.insert(QStringLiteral("FONTCONFIG_FILE"), conf.fileName());
    env.insert(QString::fromLatin1(dumpVariable), dir.filePath(QStringLiteral("page.txt")));
    child.setProcessEnvironment(env);
    // Runs this same test executable again, filtered to this one test.
    child.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=ProtFpDesign.ThePositionsAreFixedWhateverFontsAreInstalled")});
    ASSERT_TRUE(child.waitForFinished(60000));
    // On failure, the child's standard output is shown.
    ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();

    QFile dump(dir.filePath(QStringLiteral("page.txt")));
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    // Both dumps end in a newline, so each split gives an empty last element and the sizes still
    // match.
    const QStringList there = QString::fromUtf8(dump.readAll()).split(u'\n');
    const QStringList here = modelText(protfpDesign()).split(u'\n');
    ASSERT_EQ(there.size(), here.size());
    // The first item that differs between the two pages stops the test and is reported by its
    // index.
    for (qsizetype i = 0; i < here.size(); ++i)
        ASSERT_EQ(there[i].toStdString(), here[i].toStdString()) << "item " << i;
}
