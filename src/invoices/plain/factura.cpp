/*
 * Builds the printed plain invoice as two copies, upper and lower, on one page, fills it from an
 * invoice window and the firm settings, and prints it. facturaDesign lays out the page from
 * tables: one table of upper-copy elements, the item columns, the ruled lines and the lower-copy
 * exceptions. addCopy repeats that layout 7380 lower for the second copy. Fixed texts and firm
 * fields are named by facturaPairName ("Label1(0)"), and window fields by sourceField ("firma1").
 * FillPlainInvoiceTemplate later finds items by these same names in the page that the template
 * registry hands out for kFactura, and printFactura prints that page.
 */
#include "invoices/plain/factura.h"

#include "common/procedures.h"
#include "invoices/plain/plaininvoice.h"
#include "platform/print/templateregistry.h"
#include "platform/ui/windowsetup.h"
#include "platform/ui/messages.h"
#include "register/fiscorastate.h"

#include <QHash>
#include <QWidget>

namespace
{

// Same units as every coordinate below: the lower frame ends at 240 + 7380 + 6975 = 14595, inside
// this height.
constexpr int kPageWidth = 10845;
constexpr int kPageHeight = 15330;
// The lower copy lies this much lower than the upper one.
constexpr int kCopyOffset = 7380;

// Every alignment includes AlignTop, so each text hangs from the top of its box whatever its
// height.
constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignTop;
constexpr Qt::Alignment kCentre = Qt::AlignHCenter | Qt::AlignTop;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignTop;

// The kind decides two things: the item's name, through sourceField for Source and facturaPairName
// for the others, and whether addElement adds a text or a field.
enum class Kind {
    Fixed,  // a fixed text, a pair: "Label1(0)"
    Source, // a field showing a window's box or label: "firma1", "firma2"
    Pair    // a field written from the firm's settings: "start2(0)"
};

// fontOf makes Bold and BoldItalic bold; only BoldItalic is also italic.
enum Style { Regular, Bold, BoldItalic };

// Coordinates are for the upper copy. addElement shifts them by kCopyOffset for the lower copy
// unless lowerCopyExceptions names the element.
struct Element {
    Kind kind;
    const char* name; // a Source names the box ("firma"), or "data1" for the receipt date
    int left, top, width, height;
    double points;
    Style style;
    Qt::Alignment align;
    const char* text = "";             // fixed texts
    const char* continuedIn = nullptr; // the source whose field takes what does not fit
};

// The words of the total, right of "СЛОВОМ". The euro's "СТОЙНОСТ EUR" under
// it is wider than "СТОЙНОСТ ЛВ." and would reach into their second line, so
// in euro they begin clear of it; their right edge stays.
constexpr int kWordsLeft = 1020;
// Euro words start 120 further right, so with the right edge fixed at 7515 their width drops from
// 6495 to 6375.
constexpr int kEuroWordsLeft = 1140;
constexpr int kWordsRight = 7515;

// The upper copy, ordered by top and then left. The mark "ОРИГИНАЛ" is apart:
// it lies beneath everything else.
const Element kUpperCopy[] = {
    {Kind::Fixed, "Label1", 120, 240, 2535, 375, 15.75, Bold, kCentre, "ФАКТУРА №"},
    {Kind::Source, "fnmb", 3000, 300, 2235, 375, 12, BoldItalic, kRight},
    {Kind::Fixed, "Label4", 5460, 300, 615, 255, 9.75, Bold, kLeft, "Дата"},
    {Kind::Source, "data", 5940, 300, 1575, 375, 9.75, BoldItalic, kCentre},
    {Kind::Pair, "town", 7620, 300, 2835, 315, 9.75, BoldItalic, kCentre},
    {Kind::Fixed, "Label5", 120, 600, 1155, 255, 9, Bold, kLeft, "ПОЛУЧАТЕЛ"},
    {Kind::Source, "firma", 1320, 600, 4095, 435, 8.25, BoldItalic, kLeft},
    {Kind::Fixed, "Label6", 5460, 600, 1395, 255, 9, Bold, kLeft, "ИЗПЪЛНИТЕЛ"},
    {Kind::Pair, "start2", 6960, 600, 3375, 255, 9, BoldItalic, kLeft},
    {Kind::Fixed, "Label53", 120, 1020, 915, 195, 9, Bold, kLeft, "№ от НДР"},
    {Kind::Source, "dannbr", 1020, 1020, 4395, 255, 9, BoldItalic, kLeft},
    {Kind::Pair, "start3", 5460, 1020, 4995, 195, 9, BoldItalic, kLeft},
    {Kind::Fixed, "Label54", 120, 1260, 675, 195, 9, Bold, kLeft, "Адрес"},
    {Kind::Source, "adress", 720, 1260, 4695, 255, 8.25, BoldItalic, kLeft},
    {Kind::Pair, "start4", 5460, 1260, 4755, 195, 9, BoldItalic, kLeft},
    {Kind::Fixed, "Label55", 120, 1500, 1395, 195, 9, Bold, kLeft, "Код \"БУЛСТАТ\""},
    {Kind::Source, "bulst", 1680, 1500, 3735, 255, 9, BoldItalic, kLeft},
    {Kind::Pair, "start5", 5460, 1500, 4695, 195, 9, BoldItalic, kLeft},
    {Kind::Fixed, "Label56", 120, 1740, 615, 195, 9, Bold, kLeft, "М.О.Л."},
    {Kind::Source, "mol", 780, 1740, 4635, 255, 9, BoldItalic, kLeft},
    {Kind::Pair, "start6", 5460, 1740, 4755, 195, 9, BoldItalic, kLeft},
    {Kind::Fixed, "Label57", 120, 1980, 615, 195, 9, Bold, kLeft, "Банка"},
    {Kind::Pair, "start7", 5460, 1980, 4875, 195, 9, Bold, kLeft},
    {Kind::Fixed, "Label58", 120, 2220, 675, 195, 9, Bold, kLeft, "Б. с/ка"},
    {Kind::Fixed, "Label59", 3240, 2220, 435, 195, 9, Bold, kLeft, "Код"},
    {Kind::Pair, "start8", 5460, 2220, 4995, 195, 9, Bold, kLeft},
    {Kind::Fixed, "Label7", 60, 2520, 255, 195, 6.75, Regular, kCentre, "№"},
    {Kind::Fixed, "Label9", 300, 2520, 5835, 195, 6.75, Regular, kCentre,
     "НАИМЕНОВАНИЕ НА СТОКАТА / УСЛУГАТА"},
    {Kind::Fixed, "Label10", 6120, 2520, 615, 195, 6.75, Regular, kCentre, "МЯРКА"},
    {Kind::Fixed, "Label11", 6720, 2520, 795, 195, 6.75, Regular, kCentre, "КОЛИЧ."},
    {Kind::Fixed, "Label12", 7500, 2520, 1515, 195, 6.75, Regular, kCentre, "ЕДИН. ЦЕНА"},
    {Kind::Fixed, "Label13", 9000, 2520, 1515, 195, 6.75, Regular, kCentre, "СТОЙНОСТ"},
    // Item rows 1 to 4 follow from kItemColumns.
    {Kind::Fixed, "Label14", 120, 3900, 1035, 195, 9, Bold, kLeft, "СЛОВОМ"},
    {Kind::Source, "slov1", kWordsLeft, 3900, kWordsRight - kWordsLeft, 375, 8.25, BoldItalic, kLeft, "",
     "slov2"},
    {Kind::Fixed, "Label16", 7560, 3960, 1395, 315, 9, Bold, kLeft, "ВСИЧКО:"},
    {Kind::Source, "alll", 9000, 3960, 1455, 315, 9, BoldItalic, kRight},
    {Kind::Fixed, "Label15", 120, 4080, 1095, 195, 6, Regular, kLeft, "СТОЙНОСТ ЛВ."},
    {Kind::Source, "slov2", 60, 4260, 7455, 375, 8.25, BoldItalic, kLeft},
    {Kind::Fixed, "Label17", 7560, 4260, 915, 375, 6.75, Regular, kLeft, "НАЧИН НА ПЛАЩАНЕ"},
    {Kind::Source, "typpl", 8520, 4320, 1935, 315, 8.25, BoldItalic, kCentre},
    {Kind::Fixed, "Label32", 120, 4680, 2895, 315, 8.25, Regular, kLeft, "Стоката (услугата) получена на:"},
    {Kind::Source, "data1", 2700, 4680, 2295, 195, 8.25, BoldItalic, kLeft},
    {Kind::Fixed, "Label19", 7740, 4680, 1095, 195, 6.75, Regular, kCentre, "ДЕБИТ"},
    {Kind::Fixed, "Label20", 8820, 4680, 1095, 195, 6.75, Regular, kCentre, "КРЕДИТ"},
    {Kind::Fixed, "Label28", 5580, 4740, 1395, 255, 6.75, Regular, kCentre, "(ПЕЧАТ)"},
    {Kind::Fixed, "Label18", 7560, 4920, 195, 315, 6.75, Regular, kCentre, "№ "},
    {Kind::Source, "poluch", 420, 4980, 4575, 255, 9, BoldItalic, kLeft},
    {Kind::Fixed, "Label22", 7740, 4980, 555, 255, 6.75, Regular, kCentre, "с/ка"},
    {Kind::Fixed, "Label23", 8280, 4980, 555, 255, 6.75, Regular, kCentre, "ан.с/ка"},
    {Kind::Fixed, "Label24", 8820, 4980, 555, 255, 6.75, Regular, kCentre, "с/ка"},
    {Kind::Fixed, "Label25", 9360, 4980, 555, 255, 6.75, Regular, kCentre, "ан.с/ка"},
    {Kind::Fixed, "Label21", 9900, 4980, 615, 255, 6.75, Regular, kCentre, "СУМА"},
    {Kind::Fixed, "Label33", 120, 5040, 495, 315, 8.25, Regular, kLeft, "От:"},
    {Kind::Fixed, "Label29", 5100, 5160, 1035, 255, 8.25, Regular, kLeft, "Съставил:"},
    {Kind::Fixed, "Label35", 2460, 5340, 1635, 375, 8.25, Regular, kLeft, "Док.за самоличност-вид"},
    {Kind::Fixed, "Label34", 120, 5520, 615, 255, 8.25, Regular, kLeft, "ЕГН"},
    {Kind::Fixed, "Label39", 3480, 5760, 435, 375, 8.25, Regular, kLeft, "Изд. от:"},
    {Kind::Fixed, "Label36", 120, 5940, 315, 255, 8.25, Regular, kLeft, "№"},
    {Kind::Fixed, "Label37", 1680, 5940, 255, 255, 8.25, Regular, kLeft, "/"},
    {Kind::Fixed, "Label38", 3240, 5940, 255, 255, 8.25, Regular, kLeft, "г."},
    {Kind::Fixed, "Label30", 5100, 6000, 1035, 255, 8.25, Regular, kLeft, "Проверил:"},
    {Kind::Fixed, "Label40", 120, 6300, 1335, 315, 8.25, Regular, kLeft, "Пълномощно №"},
    {Kind::Fixed, "Label41", 2040, 6300, 255, 375, 8.25, Regular, kLeft, "/"},
    {Kind::Fixed, "Label42", 3240, 6300, 255, 315, 8.25, Regular, kLeft, "г."},
    {Kind::Fixed, "Label43", 3480, 6300, 1215, 315, 8.25, Bold, kLeft, "ПОДПИС:"},
    {Kind::Fixed, "Label44", 120, 6600, 2535, 255, 8.25, Regular, kLeft, "Отг.за Стоп. Опер.:"},
    {Kind::Fixed, "Label31", 5100, 6600, 2355, 255, 8.25, Regular, kLeft, "Отг.за Стоп. Опер.:"},
    {Kind::Fixed, "Label26", 7560, 6780, 1215, 195, 6.75, Regular, kLeft, "Статия №, дата"},
    {Kind::Source, "oso1", 120, 6840, 4875, 315, 9, BoldItalic, kLeft},
    {Kind::Source, "oso2", 5100, 6840, 2355, 315, 9, BoldItalic, kLeft},
    {Kind::Fixed, "Label27", 7560, 7020, 1275, 195, 6.75, Regular, kLeft, "Счетоводител:"},
};

// The columns of an item row: box name stem, left, width, alignment.
struct ItemColumn {
    // The stem plus the row number names the box, e.g. "edpr" and row 3 give "edpr3".
    const char* stem;
    int left, width;
    Qt::Alignment align;
};
// Each row has one box per column, under the headings Label7 to Label13.
const ItemColumn kItemColumns[] = {
    {"poz", 60, 255, kCentre},   {"ime", 360, 5775, kLeft},    {"br", 6120, 615, kCentre},
    {"kol", 6720, 795, kCentre}, {"edpr", 7500, 1395, kRight}, {"st", 9000, 1455, kRight},
};
// The four rows start at 2700, 2940, 3180 and 3420, the same heights as the rules Line13 to
// Line16.
constexpr int kFirstItemTop = 2700;
constexpr int kItemPitch = 240;
// Boxes are 15 taller than the pitch, so each overlaps the top of the row below.
constexpr int kItemHeight = 255;

// Where the lower copy does not simply repeat the upper one 7380 lower.
struct Place {
    // A replacement rectangle in page coordinates, already including the lower copy's offset.
    int left, top, width, height;
};
// The keys are lower-copy item names as addElement forms them: "data2" for a Source, "Label1(1)"
// for the other kinds.
const QHash<QString, Place>& lowerCopyExceptions()
{
    // A function-local static, built once on the first call and shared by every later design.
    static const QHash<QString, Place> places = {
        {QStringLiteral("Label1(1)"), {120, 7620, 2655, 375}},
        {QStringLiteral("town(1)"), {7560, 7680, 2895, 315}},
        {QStringLiteral("data2"), {5880, 7680, 1635, 375}},
        {QStringLiteral("mol2"), {840, 9120, 4575, 255}},
        {QStringLiteral("start7(1)"), {5460, 9360, 4815, 195}},
        {QStringLiteral("br22"), {6120, 10320, 615, 255}},
        {QStringLiteral("typpl2"), {8460, 11700, 2055, 315}},
        {QStringLiteral("data12"), {2640, 12060, 2355, 195}},
    };
    // For example, data in the lower copy would sit at 5940, 7680 with width 1575, but is placed
    // at 5880 with width 1635 instead.
    return places;
}

// Both ends are given for the upper copy; addCopy adds the copy's offset to y1 and y2.
struct Rule {
    const char* name;
    int x1, y1, x2, y2;
};
const Rule kRules[] = {
    {"Line1", 60, 600, 10500, 600},
    {"Line35", 60, 1020, 10500, 1020},
    {"Line36", 60, 1260, 10500, 1260},
    {"Line37", 60, 1500, 10500, 1500},
    {"Line38", 60, 1740, 10500, 1740},
    {"Line39", 60, 1980, 10500, 1980},
    {"Line40", 60, 2220, 10500, 2220},
    {"Line4", 60, 2460, 10500, 2460},
    {"Line13", 60, 2700, 10500, 2700},
    {"Line14", 60, 2940, 10500, 2940},
    {"Line15", 60, 3180, 10500, 3180},
    {"Line16", 60, 3420, 10500, 3420},
    {"Line17", 60, 3660, 10500, 3660},
    {"Line18", 60, 3900, 10500, 3900},
    {"Line19", 60, 4260, 10500, 4260},
    {"Line5", 60, 4620, 10500, 4620},
    {"Line41", 2640, 4860, 4980, 4860},
    {"Line32", 7740, 4860, 9900, 4860},
    {"Line42", 420, 5220, 4980, 5220},
    {"Line24", 5040, 5460, 7500, 5460},
    {"Line28", 7500, 5460, 10500, 5460},
    {"Line43", 420, 5700, 2400, 5700},
    {"Line44", 3840, 5700, 4980, 5700},
    {"Line45", 360, 6120, 1620, 6120},
    {"Line46", 1740, 6120, 3180, 6120},
    {"Line47", 3720, 6120, 4980, 6120},
    {"Line25", 5040, 6300, 7500, 6300},
    {"Line48", 1380, 6480, 1980, 6480},
    {"Line49", 2100, 6480, 3180, 6480},
    {"Line27", 7500, 6720, 10500, 6720},
    {"Line26", 7500, 6960, 10500, 6960},
    // Vertical.
    {"Line7", 300, 2460, 300, 3900},
    {"Line22", 5040, 4620, 5040, 7200},
    {"Line2", 5400, 240, 5400, 720},
    {"Line6", 5400, 720, 5400, 2460},
    {"Line12", 6120, 2460, 6120, 3900},
    {"Line11", 6720, 2460, 6720, 3900},
    {"Line3", 7500, 240, 7500, 600},
    {"Line10", 7500, 2460, 7500, 3900},
    {"Line21", 7500, 3900, 7500, 4620},
    {"Line23", 7500, 4620, 7500, 7200},
    {"Line29", 7740, 4620, 7740, 6720},
    {"Line33", 8280, 4860, 8280, 6720},
    {"Line31", 8820, 4620, 8820, 6720},
    {"Line9", 9000, 2460, 9000, 3900},
    {"Line20", 9000, 3900, 9000, 4260},
    {"Line34", 9360, 4860, 9360, 6720},
    {"Line30", 9900, 4620, 9900, 6720},
};

// Every element uses Arial; only the size and the weight differ.
FontSpec fontOf(double points, Style style)
{
    return FontSpec{QStringLiteral("Arial"), points, style != Regular, style == BoldItalic};
}

// Copy 0 gives "firma1" and copy 1 gives "firma2"; the item box "br2" becomes "br22" in the lower
// copy, which is how the exception table finds it.
QString sourceField(const QString& source, int copy)
{
    return source + QString::number(copy + 1);
}

// Positions an element for one copy and adds it to the page under its copy-specific name.
void addElement(PageModel& page, const Element& e, int copy)
{
    const QString base = QString::fromLatin1(e.name);
    // Fixed and Pair names use the "(copy)" form, while Source names get the copy number as a
    // suffix.
    const QString name = e.kind == Kind::Source ? sourceField(base, copy) : facturaPairName(base, copy);
    Place at{e.left, e.top + copy * kCopyOffset, e.width, e.height};
    // Only the lower copy looks up exceptions; value() returns the shifted place when the name is
    // not listed.
    if (copy == 1)
        at = lowerCopyExceptions().value(name, at);
    const FontSpec font = fontOf(e.points, e.style);
    // A field's last argument is its placeholder text. Only the "start" fields show their base
    // name, so "town" starts empty.
    PageItem& item =
        e.kind == Kind::Fixed
            ? page.addText(QString::fromUtf8(e.text), at.left, at.top, at.width, at.height, font, e.align)
            // The firm fields hold their names until a fill writes them.
            : page.addField(name, at.left, at.top, at.width, at.height, font, e.align,
                            e.kind == Kind::Pair && base.startsWith(QLatin1String("start")) ? base
                                                                                            : QString());
    // addText gets no name, so the name is set on the returned item for every kind.
    item.name = name;
    // The continuation stays in the same copy: "slov11" continues into "slov21", and "slov12" into
    // "slov22".
    if (e.continuedIn)
        item.continuedIn = sourceField(QString::fromLatin1(e.continuedIn), copy);
}

// Draws one copy's frame and rules, then its elements in table order. This makes later items print
// over earlier ones.
void addCopy(PageModel& page, int copy)
{
    // 0 for the upper copy, 7380 for the lower.
    const int dy = copy * kCopyOffset;
    // The frame spans 60 to 10515 across and 240 to 7215 down in the upper copy.
    page.addFrame(60, 240 + dy, 10455, 6975).name = facturaPairName(QStringLiteral("Shape1"), copy);
    for (const Rule& r : kRules)
        page.addLine(r.x1, r.y1 + dy, r.x2, r.y2 + dy).name =
            facturaPairName(QString::fromLatin1(r.name), copy);

    // The Label13 check places the item rows directly after the last column heading in drawing
    // order.
    for (const Element& e : kUpperCopy) {
        addElement(page, e, copy);
        // The item rows come right after the column headings.
        if (qstrcmp(e.name, "Label13") != 0)
            continue;
        // The rows are fixed at four; the page has no room or rules for more.
        for (int row = 1; row <= 4; ++row) {
            const int top = kFirstItemTop + (row - 1) * kItemPitch;
            for (const ItemColumn& c : kItemColumns) {
                // The unit of row 2 is taller in the upper copy only.
                const bool tallUnit = row == 2 && qstrcmp(c.stem, "br") == 0;
                // The Element keeps a pointer into box, which stays valid only for this call;
                // addElement copies it into a QString at once.
                const QByteArray box = QByteArray(c.stem) + QByteArray::number(row);
                addElement(page,
                           Element{Kind::Source, box.constData(), c.left, top, c.width,
                                   tallUnit ? 315 : kItemHeight, 8.25, BoldItalic, c.align},
                           copy);
            }
        }
    }
}

// The firm block as the settings give it, untrimmed.
struct FirmLine {
    // A firm field's name without the copy suffix, and the full text to write into it.
    const char* field;
    QString text;
};

} // namespace

// For example, "start2" with copy 1 gives "start2(1)". Design and fill both use this one form.
QString facturaPairName(const QString& base, int copy)
{
    return QStringLiteral("%1(%2)").arg(base).arg(copy);
}

// Builds the empty two-copy page; nothing in it depends on the invoice or the firm.
PageModel facturaDesign()
{
    PageModel page(kPageWidth, kPageHeight);
    // The mark is drawn first so that everything else prints over it.
    PageItem& mark = page.addText(QStringLiteral("ОРИГИНАЛ"), 360, 2940, 5655, 975, fontOf(48, Bold), kLeft);
    // The mark is added once, inside the upper copy's item area only.
    mark.name = QStringLiteral("Label8");
    mark.color = QColor(192, 192, 192);
    addCopy(page, 0);
    addCopy(page, 1);
    return page;
}

// Forms the caption that replaces Label15's design text "СТОЙНОСТ ЛВ." on each fill.
QString plainValueCaption(Currency currency)
{
    return QStringLiteral("СТОЙНОСТ ") + currencySign(currency).toUpper();
}

// Writes one invoice into both copies of the registry's page. Returns false without a message when
// the registry gives no page.
bool FillPlainInvoiceTemplate(FiscoraState& state, const QWidget* window, const QString& numberText,
                              Currency currency)
{
    PageModel* page = state.templates().fill(kFactura);
    if (!page)
        return false;
    // The window's date box fills both the issue date and the receipt date ("data1") on the page.
    const QString date = controlText(window, QStringLiteral("data"));
    for (int copy = 0; copy < 2; ++copy) {
        page->setFixedText(facturaPairName(QStringLiteral("Label15"), copy), plainValueCaption(currency));
        // Both currencies set left explicitly, so the position any earlier fill gave the words is
        // always replaced. A missing item is skipped.
        if (PageItem* words = page->item(sourceField(QStringLiteral("slov1"), copy))) {
            words->left = currency == Currency::Euro ? kEuroWordsLeft : kWordsLeft;
            words->width = kWordsRight - words->left;
        }
        page->setField(sourceField(QStringLiteral("fnmb"), copy), numberText);
        page->setField(sourceField(QStringLiteral("data"), copy), date);
        page->setField(sourceField(QStringLiteral("data1"), copy), date);
        // Each listed window box goes to the same-named field of this copy, and a blank box gives
        // an empty field.
        for (const QString& box : plainInvoiceBoxes()) {
            const QString text = controlText(window, box);
            page->setField(sourceField(box, copy), isBlankText(text) ? QString() : text);
        }
    }

    // Texts are joined untrimmed, so an empty setting still leaves its caption, e.g. "Банка  "
    // with nothing after it.
    const FirmSettings& firm = state.firm;
    const FirmLine firmBlock[] = {
        {"start2", firm.FirmNameDoc},
        {"start3", QStringLiteral("№ от НДР  ") + firm.FirmTaxNo},
        {"start4", QStringLiteral("Адрес ") + firm.FirmAddress},
        {"start5", QStringLiteral("Код \"БУЛСТАТ\" ") + firm.FirmBulstat},
        {"start6", QStringLiteral("М.О.Л.  ") + firm.FirmMol},
        {"start7", QStringLiteral("Банка  ") + firm.FirmBank},
        {"start8",
         QStringLiteral("Б. с/ка  ") + firm.FirmBankAccount + QStringLiteral("  Код  ") + firm.FirmBankCode},
        {"town", QStringLiteral("гр. ") + firm.FirmTown},
    };
    // The firm block is the same in both copies, so each line is written twice.
    for (const FirmLine& line : firmBlock)
        for (int copy = 0; copy < 2; ++copy)
            page->setField(facturaPairName(QString::fromLatin1(line.field), copy), line.text);
    return true;
}

// Prints the page last filled for kFactura. Returns false after telling the user, using the
// registry's error text or a general one when that text is empty.
bool printFactura(FiscoraState& state)
{
    QString error;
    if (state.templates().print(kFactura, &error))
        return true;
    state.messages().inform(error.isEmpty() ? QStringLiteral("Фактурата не е отпечатана.") : error);
    return false;
}
