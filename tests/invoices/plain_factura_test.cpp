// The plain-invoice page: its two copies as designed, and the one fill that
// the previews and prints of both plain-invoice windows share.
#include "support/harness.h"

#include "invoices/plain/factura.h"
#include "invoices/plain/plaininvoice.h"
#include "platform/print/templateregistry.h"

#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>

namespace
{

// Returns the first item whose name matches exactly, or nullptr. The callers that dereference the
// result without a check rely on that name being in the design.
const PageItem* itemNamed(const PageModel& page, const QString& name)
{
    for (const PageItem& item : page.items())
        if (item.name == name)
            return &item;
    return nullptr;
}

// Position and size in twips, grouped so that one EXPECT_EQ compares all four values. The
// defaulted == compares them member by member.
struct Rect {
    int left, top, width, height;
    bool operator==(const Rect&) const = default;
};
Rect rectOf(const PageItem& item)
{
    return {item.left, item.top, item.width, item.height};
}
// Lets gtest print a mismatched Rect readably, for example "120,7620 2655x375".
std::ostream& operator<<(std::ostream& out, const Rect& r)
{
    return out << r.left << "," << r.top << " " << r.width << "x" << r.height;
}

// The name of an element's twin in the lower copy.
QString lowerTwin(const QString& upper)
{
    // A name ending in "(0)" swaps that suffix for "(1)", so "Label1(0)" becomes "Label1(1)". Any
    // other name has its last character replaced by "2", so "fnmb1" becomes "fnmb2" and "br21"
    // becomes "br22".
    if (upper.endsWith(QLatin1String("(0)")))
        return upper.left(upper.size() - 3) + QStringLiteral("(1)");
    return upper.left(upper.size() - 1) + QStringLiteral("2");
}

// Walks the upper copy and expects each element's twin 7380 twips lower, with the same text, kind
// and font size. For example, an upper top of 240 becomes 7620. The exceptions table overrides
// only the rectangle.
TEST(PlainInvoicePage, LowerCopyRepeatsTheUpperOneLowerExceptForItsEightExceptions)
{
    const PageModel page = facturaDesign();
    EXPECT_EQ(page.widthTwips(), 10845);
    EXPECT_EQ(page.heightTwips(), 15330);

    // The twins whose rectangle is not the shifted upper one. exceptions.value falls back to the
    // shifted rectangle for any name that is not listed here.
    const QHash<QString, Rect> exceptions = {
        {"Label1(1)", {120, 7620, 2655, 375}},  {"town(1)", {7560, 7680, 2895, 315}},
        {"data2", {5880, 7680, 1635, 375}},     {"mol2", {840, 9120, 4575, 255}},
        {"start7(1)", {5460, 9360, 4815, 195}}, {"br22", {6120, 10320, 615, 255}},
        {"typpl2", {8460, 11700, 2055, 315}},   {"data12", {2640, 12060, 2355, 195}},
    };
    int upperCount = 0;
    for (const PageItem& item : page.items()) {
        // Label8 is the grey mark and has no twin. A top of 7380 or more means the element belongs
        // to the lower copy, which is reached through its upper twin instead.
        if (item.name == "Label8" || item.top >= 7380)
            continue;
        ++upperCount;
        const QString twinName = lowerTwin(item.name);
        const PageItem* twin = itemNamed(page, twinName);
        // A fatal assertion here ends the test before a missing twin would be dereferenced on the
        // next lines.
        ASSERT_NE(twin, nullptr) << item.name.toStdString();
        const Rect moved{item.left, item.top + 7380, item.width, item.height};
        EXPECT_EQ(rectOf(*twin), exceptions.value(twinName, moved)) << twinName.toStdString();
        EXPECT_EQ(twin->text, item.text) << twinName.toStdString();
        EXPECT_EQ(twin->kind, item.kind) << twinName.toStdString();
        EXPECT_EQ(twin->font.points, item.font.points) << twinName.toStdString();
    }
    // Every element of the upper copy has its twin, and nothing else is there.
    EXPECT_EQ(page.items().size(), 2 * upperCount + 1);
    // The upper unit of row 2 is the taller one.
    EXPECT_EQ(rectOf(*itemNamed(page, "br21")), (Rect{6120, 2940, 615, 315}));
}

// The mark is expected to be the page's first item and the only one carrying its text, so the
// lower copy has no such label.
TEST(PlainInvoicePage, GreyMarkLiesBeneathTheUpperCopyOnly)
{
    const PageModel page = facturaDesign();
    const PageItem& mark = page.items().first();
    EXPECT_EQ(mark.name, "Label8");
    EXPECT_EQ(mark.text, "ОРИГИНАЛ");
    EXPECT_EQ(rectOf(mark), (Rect{360, 2940, 5655, 975}));
    EXPECT_EQ(mark.font.points, 48);
    EXPECT_TRUE(mark.font.bold);
    EXPECT_FALSE(mark.font.italic);
    EXPECT_EQ(mark.color, QColor(192, 192, 192));
    int marks = 0;
    // The bool comparison adds 0 or 1, so this counts the items that carry the mark's text.
    for (const PageItem& item : page.items())
        marks += item.text == "ОРИГИНАЛ";
    EXPECT_EQ(marks, 1);
}

TEST(PlainInvoicePage, FixedTextsFontsAndRulesAsDesigned)
{
    const PageModel page = facturaDesign();
    // One row per sampled element from either copy. A points value of 0 marks a shape or a line,
    // whose font is not checked.
    struct Expected {
        const char* name;
        Rect at;
        double points;
        bool bold, italic;
        const char* text;
    };
    const Expected cases[] = {
        {"Label1(0)", {120, 240, 2535, 375}, 15.75, true, false, "ФАКТУРА №"},
        {"Label55(0)", {120, 1500, 1395, 195}, 9, true, false, "Код \"БУЛСТАТ\""},
        {"Label12(1)", {7500, 9900, 1515, 195}, 6.75, false, false, "ЕДИН. ЦЕНА"},
        {"Label16(0)", {7560, 3960, 1395, 315}, 9, true, false, "ВСИЧКО:"},
        {"Label18(0)", {7560, 4920, 195, 315}, 6.75, false, false, "№ "},
        {"Label15(1)", {120, 11460, 1095, 195}, 6, false, false, "СТОЙНОСТ ЛВ."},
        {"fnmb1", {3000, 300, 2235, 375}, 12, true, true, ""},
        {"alll2", {9000, 11340, 1455, 315}, 9, true, true, ""},
        {"start6(0)", {5460, 1740, 4755, 195}, 9, true, true, "start6"},
        {"start8(1)", {5460, 9600, 4995, 195}, 9, true, false, "start8"},
        {"town(0)", {7620, 300, 2835, 315}, 9.75, true, true, ""},
        {"data11", {2700, 4680, 2295, 195}, 8.25, true, true, ""},
        {"Shape1(1)", {60, 7620, 10455, 6975}, 0, false, false, ""},
        {"Line20(0)", {9000, 3900, 0, 360}, 0, false, false, ""},
        {"Line49(1)", {2100, 13860, 1080, 0}, 0, false, false, ""},
    };
    for (const Expected& e : cases) {
        const PageItem* item = itemNamed(page, e.name);
        ASSERT_NE(item, nullptr) << e.name;
        EXPECT_EQ(rectOf(*item), e.at) << e.name;
        EXPECT_EQ(item->text, QString::fromUtf8(e.text)) << e.name;
        // Fonts are compared only for text elements; shapes and lines skip this block.
        if (e.points > 0) {
            EXPECT_EQ(item->font.family, "Arial") << e.name;
            EXPECT_EQ(item->font.points, e.points) << e.name;
            EXPECT_EQ(item->font.bold, e.bold) << e.name;
            EXPECT_EQ(item->font.italic, e.italic) << e.name;
        }
    }
    // Masking with AlignHorizontal_Mask drops any vertical flags, so only the horizontal alignment
    // is compared.
    EXPECT_EQ(itemNamed(page, "edpr41")->align & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_EQ(itemNamed(page, "kol41")->align & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
}

// A plain-invoice window as the fill reads it: the two labels and 36 boxes.
struct SourceWindow {
    std::unique_ptr<QWidget> widget = std::make_unique<QWidget>();
    SourceWindow()
    {
        for (const char* label : {"fnmb", "data"})
            (new QLabel(widget.get()))->setObjectName(label);
        for (const QString& box : plainInvoiceBoxes())
            (new QLineEdit(widget.get()))->setObjectName(box);
    }
    void set(const QString& name, const QString& text)
    {
        if (auto* label = widget->findChild<QLabel*>(name))
            label->setText(text);
        else
            widget->findChild<QLineEdit*>(name)->setText(text);
    }
};

// Each test gets its own program and its own source window, so a fill never sees boxes set by
// another test.
struct PlainInvoiceFill : ::testing::Test {
    TestProgram p;
    SourceWindow w;
    // Looks the template up in the registry on every call, so the checks read the same page that
    // the fill wrote into.
    PageModel* page() { return p.state().templates().find(kFactura); }
    void fill(const QString& number)
    {
        // A fatal failure inside this helper returns only from fill itself, not from the calling
        // test, which goes on to its checks.
        ASSERT_TRUE(FillPlainInvoiceTemplate(p.state(), w.widget.get(), number, Currency::Leva));
    }
    // The field in both copies, or a note that they differ.
    QString both(const QString& upperName)
    {
        const QString upper = page()->field(upperName);
        const QString lower = page()->field(lowerTwin(upperName));
        // Collapses both copies into one value when they agree. For upper "15" and lower "" the
        // result is "upper '15', lower ''", so a disagreement shows in the failure message.
        return upper == lower ? upper : QStringLiteral("upper '%1', lower '%2'").arg(upper, lower);
    }
};

TEST_F(PlainInvoiceFill, WritesBothCopiesAsTheBoxesShowThem)
{
    w.set("data", "05.03.2004 г.");
    w.set("firma", "  Алфа ООД ");
    w.set("bulst", " ");
    w.set("ime1", "Абонамент");
    w.set("alll", "12,50 ");
    w.set("oso2", "Иван Петров");
    // These firm settings feed the start fields. FirmTaxNo "1234" appears as "№ от НДР  1234". The
    // empty account and code still leave their captions, giving "Б. с/ка    Код  ", and the empty
    // town leaves "гр. ".
    FirmSettings& firm = p.state().firm;
    firm.FirmNameDoc = "Бета ЕООД";
    firm.FirmTaxNo = "1234";
    firm.FirmAddress = "София, ул. Васил Левски 1";
    firm.FirmBulstat = "831";
    firm.FirmMol = "Петър Петров";
    firm.FirmBank = "Банка Запад";
    firm.FirmBankAccount = "";
    firm.FirmBankCode = "";
    firm.FirmTown = "";
    fill("15");

    const std::pair<const char*, const char*> expected[] = {
        {"fnmb1", "15"},
        {"data1", "05.03.2004 г."},
        {"data11", "05.03.2004 г."},
        {"firma1", "  Алфа ООД "}, // blanks kept
        {"bulst1", ""},            // a box of blanks prints empty
        {"ime11", "Абонамент"},
        {"ime21", ""},
        {"alll1", "12,50 "},
        {"oso21", "Иван Петров"},
        {"start2(0)", "Бета ЕООД"},
        {"start3(0)", "№ от НДР  1234"},
        {"start4(0)", "Адрес София, ул. Васил Левски 1"},
        {"start5(0)", "Код \"БУЛСТАТ\" 831"},
        {"start6(0)", "М.О.Л.  Петър Петров"},
        {"start7(0)", "Банка  Банка Запад"},
        {"start8(0)", "Б. с/ка    Код  "},
        {"town(0)", "гр. "},
    };
    // Every field is read through both(), so a value written to only one copy fails with the two
    // values shown.
    for (const auto& [name, text] : expected)
        EXPECT_EQ(both(name), QString::fromUtf8(text)) << name;
    // Filling stores nothing and shows nothing.
    EXPECT_FALSE(p.state().templates().isShown(kFactura));
}

// The first fill writes four lines and a firm, then opens the preview. The second fill comes from
// a fresh window whose rows 2 to 4 are empty and whose firm is blank. It must clear those fields
// while the preview stays shown.
TEST_F(PlainInvoiceFill, AFillOverAnOpenPreviewLeavesNothingOfTheEarlierInvoice)
{
    for (int row = 1; row <= 4; ++row)
        w.set(QStringLiteral("ime%1").arg(row), QStringLiteral("ред %1 на А").arg(row));
    w.set("firma", "Фирма А");
    fill("00000007");
    p.state().templates().preview(kFactura);

    SourceWindow b;
    b.set("ime1", "ред 1 на Б");
    b.set("firma", " ");
    ASSERT_TRUE(FillPlainInvoiceTemplate(p.state(), b.widget.get(), "00000008", Currency::Leva));
    EXPECT_TRUE(p.state().templates().isShown(kFactura));
    EXPECT_EQ(both("fnmb1"), "00000008");
    EXPECT_EQ(both("ime11"), "ред 1 на Б");
    for (const char* gone : {"ime21", "ime31", "ime41", "firma1"})
        EXPECT_EQ(both(gone), "") << gone;
}

} // namespace
