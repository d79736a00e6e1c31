// The main window's prints: the contract, the notification and the dossier
// cover, and the page designs they fill.
#include "support/harness.h"

#include "platform/print/pagepainter.h"
#include "platform/print/templateregistry.h"
#include "register/dogovor.h"
#include "register/iskane.h"
#include "repairs/dosietemplate.h"

#include <QFontMetricsF>
#include <QLineF>
#include <QRect>
#include <QRectF>

#include <algorithm>
#include <iterator>

#include <gtest/gtest.h>

namespace
{

// A window with one stored contract, the firm's lines set.
struct Printing : EngineTest {
    TestProgram p;
    QWidget* w = nullptr;

    // SetUp stores the one contract before the window opens, so the window opens on it. The firm's
    // lines are set only after opening, yet the contract print shows them, so the print reads them
    // when the button is clicked. Messages from opening are cleared, so each test sees only its
    // own.
    void SetUp() override
    {
        // The blanks around ' Алфа ООД ' and around the comma of ' Перник ,  ул. Кракра 4 ' are
        // kept on purpose: the tests tell printed-as-stored from trimmed by them. The firm's
        // address has two commas, so splitting at the first one can be seen. phyn 1 ticks the
        // phone.
        p.sql("base_kasi.db",
              "INSERT INTO Kasi_all (Data, End_Data, Data_Fisk, Variantt, Model, Number_EKA, Number_FP,"
              " Dan_Sl, Dan_Number, bulst, Ime_Firma, Adres_Firma, Ime_Obekt, Adres_Obekt, Phone, phyn,"
              " mol) VALUES ('05.03.2024', '04.03.2027', '06.03.2024', '2(Втори)', 'Датекс DP-50',"
              " 'DT123456', '02123456', 'София-Люлин', '1234567890', '831234567', ' Алфа ООД ',"
              " 'София, ул. Витоша 12, ет. 3', 'Магазин за храни', ' Перник ,  ул. Кракра 4 ',"
              " '0888 123 456', 1, 'Иван Петров')");
        w = p.open("Servise");
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs with a null
        // window.
        ASSERT_NE(w, nullptr);
        FirmSettings& firm = p.state().firm;
        firm.FirmName = "Сервиз Бета ЕООД";
        firm.ServiceHead = "Петър Стоянов";
        firm.CertNumbers = "№ 101/2003 и № 102/2004";
        firm.ServiceAddress = "гр. София, ул. Опълченска 8";
        firm.ContractPhones = "02 987 65 43";
        p.messages().clear();
    }

    // Expects exactly one captured page. It returns the last page, or an empty static page when
    // nothing was printed, so callers can still read fields without a crash. EXPECT is used here
    // because ASSERT cannot stand in a function that returns a value.
    const CapturingPrinter::Page& onlyPage()
    {
        // Static, so the returned reference stays valid after the call.
        static const CapturingPrinter::Page none;
        EXPECT_EQ(p.printer().pages().size(), 1);
        return p.printer().pages().isEmpty() ? none : p.printer().pages().last();
    }
    // True while the template registry still holds a fill of that design; each print is expected
    // to leave it closed.
    bool isOpen(const char* name) { return p.state().templates().isOpen(name); }
};
FZ_ON_BOTH_ENGINES(Printing);

struct FieldText {
    const char* field;
    const char* text;
};

// Each mismatch is tagged with its field's name. The expected texts are UTF-8 literals, so they
// are converted before comparing.
void expectFields(const CapturingPrinter::Page& page, std::initializer_list<FieldText> expected)
{
    for (const FieldText& f : expected)
        EXPECT_EQ(page.field(f.field), QString::fromUtf8(f.text)) << f.field;
}

} // namespace

// start2 shows how the firm's head and the rest are joined: "Петър Стоянов , наричан". Data and
// Data1 both get the contract date with " г." added. Ime_Firma and Adres_Obekt keep their stored
// blanks.
TEST_P(Printing, ContractPrintsTheContractAsShownWithTheFirmsLines)
{
    // Unsaved typing is printed as typed, blanks and all.
    setText(w, "Ime_Obekt", "  Кафе \"Луна\" ");
    setText(w, "Variantt", "3(Трети)");
    click(w, "Print_Dogovor");

    const auto& page = onlyPage();
    EXPECT_EQ(page.document, "Dogovor");
    expectFields(
        page,
        {
            {"start2", "     1. Сервиз Бета ЕООД, представляван от Петър Стоянов , наричан за краткост "
                       "по-долу СЕРВИЗ и:"},
            {"start3", "Сервиз Бета ЕООД Е УПЪЛНОМОЩЕН ОТ ДАМТН ДА ПОДДЪРЖА ЕЛЕКТРОННИ КАСОВИ АПАРАТИ С"},
            {"start33", "ФИСКАЛНА ПАМЕТ С УДОСТОВЕРЕНИЯ № 101/2003 и № 102/2004"},
            {"start4", "ЗА КОНТАКТИ : гр. София, ул. Опълченска 8, тел.: 02 987 65 43"},
            {"Number", "1"},
            {"Data", "05.03.2024 г."},
            {"Data1", "05.03.2024 г."},
            {"Ime_Firma", " Алфа ООД "},
            {"Adres_Firma", "София, ул. Витоша 12, ет. 3"},
            {"Phone", "0888 123 456"},
            {"Model", "Датекс DP-50"},
            {"Number_EKA", "DT123456"},
            {"Adres_Obekt", " Перник ,  ул. Кракра 4 "},
            {"Ime_Obekt", "  Кафе \"Луна\" "},
            {"End_Data", "04.03.2027 г."},
            {"Variantt", "3(Трети)"},
        });
    EXPECT_TRUE(p.messages().shown().isEmpty());
    // A finished print leaves no fill of the contract design behind.
    EXPECT_FALSE(isOpen("Dogovor"));
    // The window is left as it was.
    EXPECT_EQ(text(w, "Ime_Obekt"), "  Кафе \"Луна\" ");
}

TEST_P(Printing, ContractDateAndPhoneCases)
{
    struct Case {
        const char* name;
        const char* date;
        const char* endDate;
        bool phoneTicked;
        const char* printedDate;
        const char* printedEnd;
        const char* printedPhone;
    };
    // Traced per case: "5/3/24" prints as "05.03.2024 г."; a blank date prints as an empty string;
    // an unticked phone empties Phone while the number stays in the window; a blank end date " "
    // prints unchanged.
    const Case cases[] = {
        {"date typed short", "5/3/24", "04.03.2027 г.", true, "05.03.2024 г.", "04.03.2027 г.",
         "0888 123 456"},
        {"blank date", "   ", "04.03.2027 г.", true, "", "04.03.2027 г.", "0888 123 456"},
        {"phone not ticked", "05.03.2024 г.", "04.03.2027 г.", false, "05.03.2024 г.", "04.03.2027 г.", ""},
        {"blank end date", "05.03.2024 г.", " ", true, "05.03.2024 г.", " ", "0888 123 456"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case, so onlyPage sees only this case's page.
        p.printer().clear();
        setText(w, "data", c.date);
        setText(w, "end_data", c.endDate);
        setChecked(w, "phyn", c.phoneTicked);
        click(w, "Print_Dogovor");
        const auto& page = onlyPage();
        expectFields(page, {{"Data", c.printedDate},
                            {"Data1", c.printedDate},
                            {"End_Data", c.printedEnd},
                            {"Phone", c.printedPhone},
                            {"Number_EKA", "DT123456"}});
        EXPECT_TRUE(p.messages().shown().isEmpty());
        EXPECT_FALSE(isOpen("Dogovor"));
    }
}

TEST_P(Printing, UnreadableContractDateStopsThePrint)
{
    // 31 February is no real date. The print stops with "Грешна дата.", prints no page and leaves
    // no open fill. The box keeps what was typed.
    setText(w, "data", "31.02.2024");
    click(w, "Print_Dogovor");
    EXPECT_EQ(p.messages().shown(), QStringList{"Грешна дата."});
    EXPECT_TRUE(p.printer().pages().isEmpty());
    EXPECT_FALSE(isOpen("Dogovor"));
    EXPECT_EQ(text(w, "data"), "31.02.2024");

    // The next print starts from the design, not from the stopped fill.
    setText(w, "data", " ");
    setChecked(w, "phyn", false);
    click(w, "Print_Dogovor");
    EXPECT_EQ(onlyPage().field("Phone"), "");
    EXPECT_EQ(onlyPage().field("Data"), "");
}

TEST_P(Printing, EveryContractAndNotificationStartsFromTheDesign)
{
    // Even a template left open by someone else: fields this print leaves
    // alone print empty.
    p.state().templates().fill("Dogovor")->setField("Phone", "стар");
    p.state().templates().fill("Iskane")->setField("Label3", "стар");
    setChecked(w, "phyn", false);
    click(w, "Print_Dogovor");
    click(w, "Iskane1");
    // Pages come in click order: the contract at 0, the notification at 1.
    ASSERT_EQ(p.printer().pages().size(), 2);
    EXPECT_EQ(p.printer().pages()[0].field("Phone"), "");
    EXPECT_EQ(p.printer().pages()[1].field("Label3"), "");
}

TEST_P(Printing, NotificationPrintsClientDeviceAndSplitAddresses)
{
    // No date is read for the notification: a bad one does not stop it.
    setText(w, "data", "не е дата");
    // The notification reads no date, so even text that is not a date lets it print.
    click(w, "Iskane1");

    const auto& page = onlyPage();
    EXPECT_EQ(page.document, "Iskane");
    // Both addresses split at the first comma only. For "София, ул. Витоша 12, ет. 3" the town is
    // "София" and the rest is "ул. Витоша 12, ет. 3". For " Перник ,  ул. Кракра 4 " the town
    // keeps its blank before the comma but not its leading one, and the street is trimmed.
    expectFields(page, {
                           {"Label1", "Иван Петров"},
                           {"Label3", ""},
                           {"Label4", " Алфа ООД "},
                           {"Label12", "1234567890"},
                           {"Label19", "831234567"},
                           {"Label20", "ул. Витоша 12, ет. 3"}, // only the first comma splits
                           {"Label22", "София"},
                           {"Label41", "София-Люлин"},
                           {"Label35", "0888 123 456"},
                           {"Model", "Датекс DP-50"},
                           {"Number_EKA", "DT123456"},
                           {"Number_FP", "02123456"},
                           {"Label37", "Магазин за храни"},
                           {"Label42", "ул. Кракра 4"}, // the street without its leading blanks
                           {"Label40", "Перник "},      // the town as written before the comma
                       });
    EXPECT_TRUE(p.messages().shown().isEmpty());
    EXPECT_FALSE(isOpen("Iskane"));
}

TEST_P(Printing, NotificationAddressWithoutCommaAndPhoneNotTicked)
{
    // With no comma, the whole trimmed address becomes the street and the town is empty. A blank
    // object address empties both of its fields, and an unticked phone empties Label35.
    setText(w, "Adres_Firma", "  бул. Христо Ботев 3  ");
    setText(w, "Adres_Obekt", " ");
    setChecked(w, "phyn", false);
    click(w, "Iskane1");
    expectFields(onlyPage(), {{"Label20", "бул. Христо Ботев 3"},
                              {"Label22", ""},
                              {"Label42", ""},
                              {"Label40", ""},
                              {"Label35", ""}});
}

TEST_P(Printing, DossierCoverPrintsTheHeadOnAnEmptySheet)
{
    // The fiscal memory number prints as typed, blanks and all.
    setText(w, "Number_FP", " 0212 ");
    click(w, "Print_Dosie");

    const auto& page = onlyPage();
    EXPECT_EQ(page.document, "Dosie");
    expectFields(page, {
                           {"Model", "Датекс DP-50"},
                           {"Dan_sl", "София-Люлин"},
                           {"Number_EKA", "DT123456"},
                           {"Number_FP", " 0212 "},
                           {"Ime_Firma", " Алфа ООД "},
                           {"Ime_Obekt", "Магазин за храни"},
                           {"Data_Fisk", "06.03.2024 г."},
                       });
    // Every row cell of every row base must print empty on the cover.
    for (const QString& base : dosieRowBases())
        for (int row = 0; row < kDosieRows; ++row)
            EXPECT_EQ(page.field(dosieRowField(base, row)), "") << base.toStdString() << row;
    EXPECT_FALSE(isOpen("Dosie"));

    // A blank fiscalisation date prints as a blank.
    p.printer().clear();
    setText(w, "Data_Fisk", "  ");
    click(w, "Print_Dosie");
    // A blank fiscalisation date prints " ", the same as the design's own value for this field.
    EXPECT_EQ(onlyPage().field("Data_Fisk"), " ");
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

TEST_P(Printing, DossierCoverPrintsAnOpenPreviewsRowsAndClosesIt)
{
    TemplateRegistry& templates = p.state().templates();
    // The open preview's head fields are overwritten from the window, here "друг модел" and the
    // old date. Its row cells carry into the print, and the preview is closed and hidden
    // afterwards.
    PageModel* preview = templates.fill("Dosie");
    preview->setField("Model", "друг модел");
    preview->setField("Data_Fisk", "01.01.2001 г.");
    preview->setField(dosieRowField("remont1", 0), "Смяна на печатащата глава");
    preview->setField(dosieRowField("dataout2", 14), "16:30");
    templates.preview("Dosie");
    ASSERT_TRUE(templates.isShown("Dosie"));

    setText(w, "Data_Fisk", " ");
    click(w, "Print_Dosie");
    expectFields(onlyPage(), {{"Model", "Датекс DP-50"},
                              {"Data_Fisk", " "},
                              {"remont1(0)", "Смяна на печатащата глава"},
                              {"dataout2(14)", "16:30"}});
    EXPECT_FALSE(templates.isOpen("Dosie"));
    EXPECT_FALSE(templates.isShown("Dosie"));
}

TEST_P(Printing, UnreadableFiscalisationDateStopsTheCoverAndClosesThePreview)
{
    TemplateRegistry& templates = p.state().templates();
    templates.fill("Dosie")->setField(dosieRowField("remont1", 0), "ред");
    templates.preview("Dosie");

    // 32.13.2024 is no date. The cover is not printed, and the preview with its row text "ред" is
    // still closed and hidden.
    setText(w, "Data_Fisk", "32.13.2024");
    click(w, "Print_Dosie");
    EXPECT_EQ(p.messages().shown(), QStringList{"Грешна дата."});
    EXPECT_TRUE(p.printer().pages().isEmpty());
    EXPECT_FALSE(templates.isOpen("Dosie"));
    EXPECT_FALSE(templates.isShown("Dosie"));
}

// The designs: the field names other windows fill, at their places, and no
// fixed text cut off by its box.
TEST(PrintDesigns, FieldsStandWhereTheFormsPutThem)
{
    // The boxes are in twips, the same unit as the page's widthTwips and heightTwips, and the font
    // size is in points.
    struct Expected {
        const char* field;
        QRect box;
        double points;
    };
    const Expected dogovor[] = {
        {"Number", {4440, 1260, 975, 255}, 9.75},       {"Data", {5640, 1260, 1455, 255}, 9.75},
        {"Data1", {3720, 1500, 1335, 255}, 9.75},       {"start2", {60, 1740, 10515, 555}, 9.75},
        {"Ime_Firma", {600, 2220, 6855, 555}, 9.75},    {"Adres_Firma", {1080, 2700, 4695, 555}, 9.75},
        {"Phone", {6120, 2700, 1095, 255}, 9.75},       {"start3", {300, 3240, 10095, 255}, 8.25},
        {"start33", {300, 3480, 10095, 255}, 8.25},     {"start4", {1140, 3660, 8355, 255}, 8.25},
        {"Model", {3720, 4440, 2895, 255}, 9.75},       {"Number_EKA", {8400, 4440, 1815, 255}, 9.75},
        {"Adres_Obekt", {1980, 4680, 4035, 495}, 9.75}, {"Ime_Obekt", {7440, 4680, 3135, 555}, 9.75},
        {"End_Data", {5340, 5160, 1695, 255}, 9.75},    {"Variantt", {6300, 11280, 1455, 255}, 9.75},
    };
    const Expected iskane[] = {
        {"Label1", {1860, 4140, 8895, 255}, 11.25},     {"Label3", {840, 4620, 3555, 255}, 11.25},
        {"Label4", {180, 5040, 10635, 255}, 11.25},     {"Label12", {1860, 5520, 3795, 255}, 11.25},
        {"Label19", {6960, 5520, 3855, 255}, 11.25},    {"Label20", {2760, 6000, 7995, 255}, 11.25},
        {"Label22", {1800, 6480, 3795, 255}, 11.25},    {"Label41", {6600, 6480, 4155, 255}, 11.25},
        {"Label35", {960, 6900, 2235, 255}, 11.25},     {"Model", {2100, 7320, 3555, 255}, 11.25},
        {"Number_EKA", {6420, 7320, 1635, 255}, 11.25}, {"Number_FP", {9300, 7320, 1515, 255}, 11.25},
        {"Label37", {300, 7800, 10395, 255}, 11.25},    {"Label42", {2580, 8280, 8175, 255}, 11.25},
        {"Label40", {1680, 8760, 3915, 255}, 11.25},
    };
    struct Design {
        const char* name;
        PageModel page;
        QSize size;
        const Expected* fields;
        int count;
    };
    const Design designs[] = {
        {"Dogovor", dogovorDesign(), {10725, 15330}, dogovor, int(std::size(dogovor))},
        {"Iskane", iskaneDesign(), {10845, 15330}, iskane, int(std::size(iskane))},
    };
    // For each design: the page size, and each field's box, font size and empty text.
    for (const Design& d : designs) {
        SCOPED_TRACE(d.name);
        EXPECT_EQ(QSize(d.page.widthTwips(), d.page.heightTwips()), d.size);
        QStringList names;
        for (int i = 0; i < d.count; ++i) {
            const Expected& e = d.fields[i];
            names << e.field;
            const PageItem* item = d.page.item(e.field);
            ASSERT_NE(item, nullptr) << e.field;
            EXPECT_EQ(QRect(item->left, item->top, item->width, item->height), e.box) << e.field;
            EXPECT_EQ(item->font.points, e.points) << e.field;
            EXPECT_EQ(item->text, "") << e.field; // never filled: prints empty
        }
        // Nothing more to fill than the forms fill.
        EXPECT_EQ(d.page.fieldNames().size(), names.size());
    }
    // The firm's lines of the contract are upright; the contract's own are bold italic.
    const PageModel page = dogovorDesign();
    EXPECT_FALSE(page.item("start2")->font.bold || page.item("start2")->font.italic);
    EXPECT_TRUE(page.item("start4")->font.bold && !page.item("start4")->font.italic);
    EXPECT_TRUE(page.item("Variantt")->font.bold && page.item("Variantt")->font.italic);
}

TEST(PrintDesigns, DossierSheetHeadAndRows)
{
    // A fresh sheet shows each head field's own name as its text. Data_Fisk alone is " ".
    const PageModel page = dosieDesign();
    EXPECT_EQ(QSize(page.widthTwips(), page.heightTwips()), QSize(10845, 15330));
    // A fresh sheet names its head fields and has empty rows.
    for (const char* head : {"Model", "Dan_sl", "Number_EKA", "Number_FP", "Ime_Firma", "Ime_Obekt"})
        EXPECT_EQ(page.field(head), head);
    EXPECT_EQ(page.field("Data_Fisk"), " ");
    // There are seven head fields and seven cells per row. Because dataout2(14) exists and
    // datain1(15) does not, there are 15 rows, so 7 + 105 = 112 fields.
    EXPECT_EQ(page.fieldNames().size(), 7 + 7 * kDosieRows);

    struct Cell {
        const char* base;
        int left, dy;
    };
    // Rows start at 3240 twips and repeat every 600. In each cell the second line, the hour, sits
    // 300 below the first. For example, dataout2 in row 7 has top 3240 + 4200 + 300 = 7740. Left
    // edges may be off by up to 60.
    const Cell cells[] = {{"datain1", 0, 0},      {"datain2", 0, 300},     {"remont1", 1860, 0},
                          {"dataend1", 7320, 0},  {"dataend2", 7320, 300}, {"dataout1", 9000, 0},
                          {"dataout2", 9000, 300}};
    for (int row : {0, 7, kDosieRows - 1}) {
        for (const Cell& c : cells) {
            const PageItem* item = page.item(dosieRowField(c.base, row));
            ASSERT_NE(item, nullptr) << c.base << row;
            EXPECT_NEAR(item->left, c.left, 60) << c.base << row;
            EXPECT_EQ(item->top, 3240 + 600 * row + c.dy) << c.base << row;
            EXPECT_EQ(item->text, "");
        }
        // The repair text is as tall as a date and an hour together.
        EXPECT_EQ(page.item(dosieRowField("remont1", row))->height, 600);
    }
    // Row fields are named base(row), and there is no row after the last.
    EXPECT_EQ(page.item("datain1(15)"), nullptr);
    const PageItem* fisk = page.item("Data_Fisk");
    EXPECT_EQ(QPoint(fisk->left, fisk->top), QPoint(8280, 12720));
}

TEST(PrintDesigns, EveryFixedTextFitsItsBoxAndThePage)
{
    const std::pair<const char*, PageModel> designs[] = {
        {"Dogovor", dogovorDesign()}, {"Iskane", iskaneDesign()}, {"Dosie", dosieDesign()}};
    for (const auto& [name, page] : designs) {
        for (const PageItem& item : page.items()) {
            // min and max keep the bounds check right for items whose width or height is negative.
            const int x1 = std::min(item.left, item.left + item.width);
            const int x2 = std::max(item.left, item.left + item.width);
            const int y1 = std::min(item.top, item.top + item.height);
            const int y2 = std::max(item.top, item.top + item.height);
            EXPECT_TRUE(x1 >= 0 && y1 >= 0 && x2 <= page.widthTwips() && y2 <= page.heightTwips())
                << name << " " << item.text.toStdString() << item.name.toStdString();
            if (item.kind != PageItem::Kind::Text)
                continue;
            // What the painter draws of the text is the whole text; only a
            // blank for hand entry may run out at the page's edge.
            const QString drawn =
                layoutLines(item.text, item.font, item.width, item.height).join(' ').simplified();
            const QString whole = item.text.simplified();
            // A text ending in '_' may be cut, but only inside its trailing underscores: the drawn
            // part must also end in '_' and be a prefix of the whole.
            if (whole.endsWith('_') && drawn.endsWith('_') && whole.startsWith(drawn))
                continue;
            EXPECT_EQ(drawn, whole) << name;
        }
    }
}

// The ink of each line of a fixed text where the painter places it: from
// the cap height above the base line to the descent below it.
namespace
{
// Each placed line's ink runs from its base line minus the cap height down to the base line plus
// the descent, over its advance. Space above the capitals is left out.
QVector<QRectF> inkOf(const LaidOutPage& laidOut, qsizetype index, const PageItem& item)
{
    QVector<QRectF> ink;
    const QFontMetricsF fm(pageFont(item.font));
    for (const LaidOutPage::PlacedLine& line : laidOut.placedLines(index))
        ink.append(QRectF(line.origin.x(), line.origin.y() - fm.capHeight(), line.advance,
                          fm.capHeight() + fm.descent()));
    return ink;
}
} // namespace

TEST(PrintDesigns, NoRuledLineRunsThroughAFixedText)
{
    const std::pair<const char*, PageModel> designs[] = {
        {"Dogovor", dogovorDesign()}, {"Iskane", iskaneDesign()}, {"Dosie", dosieDesign()}};
    for (const auto& [name, page] : designs) {
        QVector<QLineF> rules;
        for (const PageItem& item : page.items()) {
            const QRectF r(item.left, item.top, item.width, item.height);
            // A Line item is taken as the segment from its box's top-left to its bottom-right. A
            // Frame gives four edges.
            if (item.kind == PageItem::Kind::Line)
                rules.append(QLineF(r.topLeft(), r.bottomRight()));
            else if (item.kind == PageItem::Kind::Frame)
                rules << QLineF(r.topLeft(), r.topRight()) << QLineF(r.bottomLeft(), r.bottomRight())
                      << QLineF(r.topLeft(), r.bottomLeft()) << QLineF(r.topRight(), r.bottomRight());
        }
        const LaidOutPage laidOut(page);
        for (qsizetype i = 0; i < page.items().size(); ++i) {
            const PageItem& item = page.items()[i];
            if (item.kind != PageItem::Kind::Text)
                continue;
            for (const QRectF& ink : inkOf(laidOut, i, item)) {
                for (const QLineF& rule : rules) {
                    // normalized() makes the span valid for rules drawn left or up. For a slanted
                    // line the span is its whole bounding box, which tests more strictly.
                    const QRectF span = QRectF(rule.p1(), rule.p2()).normalized();
                    // The strict comparisons let a rule touch an ink edge exactly without counting
                    // as a crossing.
                    const bool crosses = span.left() < ink.right() && span.right() > ink.left() &&
                                         span.top() < ink.bottom() && span.bottom() > ink.top();
                    EXPECT_FALSE(crosses) << name << " " << item.text.toStdString();
                }
            }
        }
    }
}
