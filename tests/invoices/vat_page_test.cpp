// The two-copy VAT-invoice page: its design (both copies alike, the watermark
// in the upper one) and its fill from a window and the firm's settings.
#include "vat_fixture.h"

#include "platform/print/pagepainter.h"

namespace
{

struct Page : VatInvoiceTest {
};
FZ_ON_BOTH_ENGINES(Page);

// The design test opens no window and no database, so it runs once and is not a parameterised
// test.
TEST(VatInvoicePage, LowerCopyRepeatsTheUpperOneAndOnlyTheUpperCarriesTheMark)
{
    const PageModel page = facturaDdsDesign();
    // The page size is in twips.
    EXPECT_EQ(page.widthTwips(), 10845);
    EXPECT_EQ(page.heightTwips(), 15330);

    int fields = 0;
    for (const PageItem& item : page.items()) {
        if (item.kind != PageItem::Kind::Field)
            continue;
        const qsizetype open = item.name.indexOf(u'(');
        const QString base = item.name.left(open);
        // Field names take the form base(element). Rows with a column base have nine elements for
        // each copy, 0–8 in the upper copy and 9–17 in the lower. Single fields have only element
        // 0 and element 1.
        const int element = item.name.mid(open + 1).chopped(1).toInt();
        static const QStringList columns = {"poz11", "ime11", "br11", "kol11", "edpr11", "st11"};
        const bool row = columns.contains(base);
        const int rows = row ? 9 : 1;
        if (element >= rows)
            continue; // checked from its upper twin
        ++fields;
        const PageItem* lower = page.item(QStringLiteral("%1(%2)").arg(base).arg(element + rows));
        ASSERT_NE(lower, nullptr) << item.name.toStdString();
        // Every lower twin lies 7440 twips below its upper field and otherwise matches it in
        // place, size and font.
        EXPECT_EQ(lower->top, item.top + 7440) << item.name.toStdString();
        EXPECT_EQ(std::tie(lower->left, lower->width, lower->height, lower->font.points, lower->font.bold,
                           lower->font.italic),
                  std::tie(item.left, item.width, item.height, item.font.points, item.font.bold, item.font.italic))
            << item.name.toStdString();
        EXPECT_EQ(lower->align, item.align);
    }
    // 34 fields in a copy, six of them columns of nine rows.
    EXPECT_EQ(fields, 28 + 6 * 9);

    const PageItem* row4 = page.item(facturaRowField("ime11", 0, 3));
    ASSERT_NE(row4, nullptr);
    // Rows are 240 twips apart. The fourth row of the upper copy is at 2040 + 720 = 2760, and the
    // fourth of the lower copy at 9480 + 720 = 10200, which is 7440 below.
    EXPECT_EQ(row4->top, 2040 + 3 * 240);
    EXPECT_EQ(page.item(facturaRowField("ime11", 1, 3))->top, 9480 + 3 * 240);

    // The mark is drawn first, under everything, and only once.
    int pictures = 0;
    for (const PageItem& item : page.items())
        pictures += item.kind == PageItem::Kind::Picture;
    EXPECT_EQ(pictures, 1);
    // The picture is the first item, so it is drawn before the fields and lies under them.
    const PageItem& mark = page.items().first();
    ASSERT_EQ(mark.kind, PageItem::Kind::Picture);
    EXPECT_EQ(std::tie(mark.left, mark.top, mark.width, mark.height), std::make_tuple(1680, 2640, 2970, 1320));
    // 2970 × 1320 twips is 198 × 88 points at 20 twips to the point, which matches the picture's
    // device-independent size.
    EXPECT_EQ(mark.picture.deviceIndependentSize().toSize(), QSize(198, 88));
    // Light grey on nothing: no dark pixel in the picture.
    const QImage pixels = mark.picture.convertToFormat(QImage::Format_ARGB32);
    int grey = 0;
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x) {
            const QColor c = pixels.pixelColor(x, y);
            if (c.alpha() > 0) {
                ++grey;
                // For each pixel that is not fully transparent, red × 255 / alpha must be at least
                // 180.
                EXPECT_GE(c.red() * 255 / std::max(c.alpha(), 1), 180);
            }
        }
    // More than 1000 visible pixels prove the mark is more than a blank picture.
    EXPECT_GT(grey, 1000);
}

TEST_P(Page, BothCopiesCarryTheWindowAndTheFirmAsShown)
{
    QWidget* w = openIssue();
    type(w, "firma1", "  Делта ЕООД");
    // A box that is all blanks prints as a single blank. The leading blanks of the firm box are
    // printed as typed.
    type(w, "dannbr1", "    ");
    type(w, "mol2", "Никой");
    type(w, "oso2", "Стефан Стефанов");
    type(w, "poz1(0)", "");
    type(w, "br1(0)", "");
    type(w, "kol1(0)", "");
    type(w, "poz1(3)", "4");
    type(w, "ime1(3)", "Ремонт");
    type(w, "br1(3)", "бр.");
    type(w, "kol1(3)", "2");
    type(w, "edpr1(3)", "15");
    // bi1 opens ticked. With narr1 ticked as well, broi1 and nar1 both print X.
    setChecked(w, "narr1(0)", true);
    click(w, "print");
    ASSERT_EQ(p.printer().pages().size(), 1);
    const CapturingPrinter::Page& page = p.printer().pages()[0];

    const std::pair<const char*, const char*> copyFields[] = {
        {"fnmb1", "1000000001"},
        {"data1", "12.12.2026 г."},
        {"data11", "12.12.2026 г."},
        {"town", "гр. София"},
        {"firma1", "  Делта ЕООД"},
        {"dannbr1", " "},
        {"start2", "Сервиз Бета ЕООД"},
        {"start3", "2020202020"},
        {"start4", "София, ул. Опълченска 8"},
        {"start5", "121212121"},
        {"start6", "Петър Бетов"},
        {"start7", "Банка  Банка Първа"},
        {"start8", "Б. с/ка  BG11AAAA  Код  AAAABGSF"},
        {"start9", "Банка  Банка Втора"},
        {"start10", "ДДС с/ка  BG22BBBB  Код  BBBBBGSF"},
        {"poluch1", "Иван Петров"},
        {"oso11", "Иван Петров"},
        {"oso21", "Стефан Стефанов"},
        {"sastav1", "Стефан Стефанов"},
        {"suma1", "30,00"},
        {"dds1", "6,00"},
        {"alll1", "36,00"},
        {"slov11", "тридесет и шест евро и нула цента."},
        {"broi1", "X"},
        {"nar1", "X"},
    };
    for (int copy : {0, 1})
        for (const auto& [name, value] : copyFields)
            EXPECT_EQ(page.field(facturaField(name, copy)), value) << name << " copy " << copy;

    // Line 4 of the window lands in row 4 of each copy; the rows above stay blank.
    for (int copy : {0, 1}) {
        const std::pair<const char*, const char*> row[] = {{"poz11", "4"},  {"ime11", "Ремонт"}, {"br11", "бр."},
                                                           {"kol11", "2"},  {"edpr11", "15,00"}, {"st11", "30,00"}};
        for (const auto& [name, value] : row) {
            EXPECT_EQ(page.field(facturaRowField(name, copy, 3)), value) << name << copy;
            for (int r : {0, 1, 2, 4, 8})
                EXPECT_EQ(page.field(facturaRowField(name, copy, r)), " ") << name << copy << r;
        }
    }
}

TEST_P(Page, EmptyFirmSettingsPrintTheirPrefixesAloneAndUntickedBoxesNothing)
{
    FiscoraState& s = p.state();
    // Every bank, town and firm-name setting is cleared. The prefixes of start7–start10 and town
    // print alone, and start2 prints empty.
    for (QString* text : {&s.firm.FirmBank, &s.firm.FirmBankAccount, &s.firm.FirmBankCode, &s.firm.VatBank,
                          &s.firm.VatAccount, &s.firm.VatBankCode, &s.firm.FirmTown, &s.firm.FirmNameDoc})
        text->clear();
    QWidget* w = openIssue();
    // With both boxes unticked, broi1 and nar1 print the empty text, not a blank.
    setChecked(w, "bi1(0)", false);
    click(w, "print");
    for (int copy : {0, 1}) {
        EXPECT_EQ(printed("start7", copy), "Банка  ");
        EXPECT_EQ(printed("start8", copy), "Б. с/ка    Код  ");
        EXPECT_EQ(printed("start9", copy), "Банка  ");
        EXPECT_EQ(printed("start10", copy), "ДДС с/ка    Код  ");
        EXPECT_EQ(printed("town", copy), "гр. ");
        EXPECT_EQ(printed("start2", copy), "");
        EXPECT_EQ(printed("broi1", copy), "");
        EXPECT_EQ(printed("nar1", copy), "");
    }
}

TEST_P(Page, LongNamesUseBothLinesOfTheirFields)
{
    p.state().firm.FirmNameDoc = "Сервизна фирма за касови апарати и фискални устройства Бета ЕООД";
    QWidget* w = openIssue();
    type(w, "firma1", "Търговско дружество с дълго наименование за проверка на пренасянето ООД");
    click(w, "print");
    ASSERT_EQ(p.printer().pages().size(), 1);
    const PageModel design = facturaDdsDesign();
    for (const char* name : {"start2", "firma1"})
        for (int copy : {0, 1}) {
            const PageItem* item = design.item(facturaField(name, copy));
            ASSERT_NE(item, nullptr);
            const QString shown = printed(name, copy);
            // The name must wrap to exactly two lines within the field's width and height. Joining
            // the lines with one blank gives back the whole text, so no word is lost.
            const QStringList lines = layoutLines(shown, item->font, item->width, item->height);
            EXPECT_EQ(lines.size(), 2) << name << copy;
            EXPECT_EQ(lines.join(' '), shown) << name << copy;
        }
}

TEST_P(Page, APreviewKeepsNothingOfTheInvoiceShownBefore)
{
    // Both values are SQL literals. The first invoice fills bulst, a line and both ticks; the
    // second leaves them unset.
    addInvoice("firma, bulst, ime1, broi1, nar1", "'Първа', '831', 'Стока', 1, 1");
    addInvoice("firma, broi1, nar1", "'Втора', 0, 0");
    QWidget* w = openRegister();
    ASSERT_NE(w, nullptr);
    click(w, "First");
    click(w, "Preview");
    PageModel* page = templates().find(kFacturaDds);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->field(facturaField("bulst1", 1)), "831");
    click(w, "Last");
    click(w, "Preview");
    // The second preview reuses the same page object. Each field the second invoice lacks must be
    // reset, not left over from the first.
    EXPECT_EQ(templates().find(kFacturaDds), page);
    for (int copy : {0, 1}) {
        EXPECT_EQ(page->field(facturaField("bulst1", copy)), " ");
        EXPECT_EQ(page->field(facturaRowField("ime11", copy, 0)), " ");
        EXPECT_EQ(page->field(facturaField("broi1", copy)), "");
        EXPECT_EQ(page->field(facturaField("firma1", copy)), "Втора");
    }
}

} // namespace
