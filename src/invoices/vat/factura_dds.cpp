/*
 * Builds and drives the "Factura_dds" print page. facturaDdsDesign lays out one page holding two
 * identical invoice copies, with the upper copy over the grey ОРИГИНАЛ mark.
 * FillVatInvoiceTemplate then writes a VatInvoiceWindow's boxes and the firm settings into both
 * copies of the page that the template registry opens. Every field name is produced by
 * facturaField or facturaRowField from the tables below, so the names the design creates and the
 * names the fill sets always match. printVatInvoiceTemplate and previewVatInvoiceTemplate then act
 * on the page the registry holds under kFacturaDds.
 */
#include "invoices/vat/factura_dds.h"

#include "common/procedures.h"
#include "invoices/vat/invoicemoney.h"
#include "invoices/vat/invoicerecord.h"
#include "invoices/vat/vatinvoicewindow.h"
#include "platform/print/pagepainter.h"
#include "platform/print/templateregistry.h"
#include "platform/ui/messages.h"
#include "register/fiscorastate.h"

#include <QPainter>
#include <QWidget>

namespace
{

// The page size is in the layout's units, where kThin = 15 is one pixel. The two copy frames, 6855
// high each, fit in the 15330 height: the lower frame runs from 7440 + 60 = 7500 to 7500 + 6855 =
// 14355.
constexpr int kWidth = 10845;
constexpr int kHeight = 15330;
// The lower copy repeats the upper one this much lower.
constexpr int kCopyOffset = 7440;
// Full-width rules start on the frame's left edge at 60 and stop at 10500, just inside the frame's
// right edge at 60 + 10455 = 10515.
constexpr int kLeft = 60;
constexpr int kRight = 10500;
constexpr int kThin = 15;  // 1 pixel
constexpr int kThick = 30; // 2 pixels

const QString kArial = QStringLiteral("Arial");

FontSpec font(double points, bool bold = false, bool italic = false)
{
    return FontSpec{kArial, points, bold, italic};
}

// A one-line box tall enough for its font.
int lineHeight(double points)
{
    // The thresholds are checked from the largest down. For example, 12 pt gets 375, 9.75 gets
    // 255, 8.25 gets 240, and 6.75 or 6 gets 195.
    return points >= 12 ? 375 : points >= 9 ? 255 : points >= 8 ? 240 : 195;
}

constexpr Qt::Alignment kLeftTop = Qt::AlignLeft | Qt::AlignTop;
constexpr Qt::Alignment kCentre = Qt::AlignHCenter | Qt::AlignTop;
constexpr Qt::Alignment kRightTop = Qt::AlignRight | Qt::AlignTop;

// A fixed caption of one copy. Its top is measured from the copy's top, addCopy adds the copy's
// offset, and its height comes from lineHeight.
struct Text {
    const char* text;
    int left, top, width;
    double points;
    bool bold;
    Qt::Alignment align;
    const char* name = nullptr; // a text that a fill rewrites
};

// These captions are drawn once per copy. Only the "valuta" entry has a name, which lets the fill
// replace "стойност лв." with the caption for the window's currency.
const Text kTexts[] = {
    {"ДАНЪЧНА  ФАКТУРА №", 120, 120, 3855, 12, true, kLeftTop},
    {"Дата", 5460, 120, 615, 9.75, false, kLeftTop},
    {"Получател :", 120, 420, 1095, 9, false, kLeftTop},
    {"Изпълнител :", 5460, 420, 1395, 9, false, kLeftTop},
    {"Адрес :", 120, 840, 1020, 9, false, kLeftTop},
    {"Дан.№ :", 120, 1080, 1020, 9, false, kLeftTop},
    {"БУЛСТАТ :", 120, 1320, 1020, 9, false, kLeftTop},
    {"М.О.Л. :", 120, 1560, 1020, 9, false, kLeftTop},
    {"Адрес :", 5460, 840, 1200, 9, false, kLeftTop},
    {"Дан.№ :", 5460, 1080, 1200, 9, false, kLeftTop},
    {"БУЛСТАТ :", 5460, 1320, 1200, 9, false, kLeftTop},
    {"М.О.Л. :", 5460, 1560, 1200, 9, false, kLeftTop},
    {"№", 60, 1800, 255, 8.25, true, kCentre},
    {"Наименование на Стоката / Услугата", 300, 1800, 5835, 8.25, true, kCentre},
    {"Мярка", 6120, 1800, 615, 8.25, true, kCentre},
    {"Колич.", 6720, 1800, 795, 8.25, true, kCentre},
    {"Един. цена", 7500, 1800, 1335, 8.25, true, kCentre},
    {"Стойност", 8880, 1800, 1515, 8.25, true, kCentre},
    {"СЛОВОМ", 120, 4200, 1035, 9, false, kLeftTop},
    {"стойност лв.", 120, 4380, 1095, 6, false, kLeftTop, "valuta"},
    {"Сума :", 7560, 4260, 1155, 9, false, kRightTop},
    {"ДДС 20% :", 7560, 4620, 1155, 9, false, kRightTop},
    {"ВСИЧКО :", 7560, 4980, 1155, 9, true, kRightTop},
    {"начин на плащане", 120, 5280, 1875, 9, false, kLeftTop},
    {"в брой", 2400, 5340, 915, 8.25, false, kCentre},
    {"с пл.. нареждане", 3660, 5340, 1695, 8.25, false, kCentre},
    {"Стоката (услугата) получена на:", 120, 5520, 2895, 9, false, kLeftTop},
    {"От:", 120, 5760, 495, 9, false, kLeftTop},
    {"Пълномощно", 120, 6000, 1335, 9, false, kLeftTop},
    {"л.карта", 120, 6240, 1935, 9, false, kLeftTop},
    {"Отг.за Стоп. Опер.:", 120, 6480, 1755, 9, false, kLeftTop},
    {"Отг.за Стоп. Опер.:", 5460, 6480, 2355, 9, false, kLeftTop},
    {"Съставил:", 5460, 6240, 1035, 9, false, kLeftTop},
    {"(име, фамилия, подпис)", 2340, 6720, 2835, 6.75, false, kCentre},
    {"(име, фамилия, подпис)", 7440, 6720, 2835, 6.75, false, kCentre},
};

// A named field of one copy with its own box height. facturaField appends the copy index to the
// name, so "town" becomes "town(1)" in the lower copy.
struct Field {
    const char* name;
    int left, top, width, height;
    double points;
    bool bold, italic;
    Qt::Alignment align;
};

// The start fields are not numbered in row order: start4 (address) sits at 840 beside "Адрес :",
// and start3 (tax number) sits at 1080 beside "Дан.№ :".
const Field kFields[] = {
    {"fnmb1", 3120, 120, 2115, 375, 12, true, true, kRightTop},
    {"data1", 5880, 120, 1455, 375, 9.75, true, true, kCentre},
    {"town", 7620, 120, 2775, 375, 12, true, true, kCentre},
    {"firma1", 1140, 420, 4275, 435, 9, true, true, kLeftTop},
    {"adress1", 1140, 840, 4275, 255, 8.25, true, true, kLeftTop},
    {"dannbr1", 1140, 1080, 4275, 255, 9, true, true, kLeftTop},
    {"bulst1", 1140, 1320, 4275, 255, 9, true, true, kLeftTop},
    {"mol1", 1140, 1560, 4275, 255, 9, true, true, kLeftTop},
    {"start2", 6660, 420, 3675, 435, 9.75, true, true, kLeftTop},
    {"start4", 6660, 840, 3555, 195, 9, false, false, kLeftTop},
    {"start3", 6660, 1080, 3795, 195, 9, false, false, kLeftTop},
    {"start5", 6660, 1320, 3495, 195, 9, false, false, kLeftTop},
    {"start6", 6660, 1560, 3555, 195, 9, true, true, kLeftTop},
    {"slov11", 1080, 4200, 6435, 1095, 8.25, true, false, kLeftTop},
    {"suma1", 8880, 4260, 1575, 315, 9, false, false, kRightTop},
    {"dds1", 8880, 4620, 1575, 315, 9, false, false, kRightTop},
    {"alll1", 8880, 4980, 1575, 315, 9, true, false, kRightTop},
    {"start7", 5460, 5280, 4875, 195, 9, false, false, kLeftTop},
    {"data11", 2940, 5520, 2295, 255, 9, true, true, kLeftTop},
    {"start8", 5460, 5520, 4995, 195, 9, false, false, kLeftTop},
    {"poluch1", 480, 5760, 4875, 255, 9, true, true, kLeftTop},
    {"start9", 5460, 5760, 4995, 255, 9, false, false, kLeftTop},
    {"start10", 5460, 6000, 4995, 255, 9, false, false, kLeftTop},
    {"sastav1", 6420, 6240, 4035, 255, 9, true, true, kLeftTop},
    {"oso11", 1800, 6480, 3555, 315, 9, true, true, kLeftTop},
    {"oso21", 7140, 6480, 3315, 315, 9, true, true, kLeftTop},
};

// The item-table columns: field, left, width, alignment.
struct Column {
    // Each column yields InvoiceLines fields per copy. The page fields of the lower copy continue
    // the numbering, while the window box index stays the row.
    const char* name;
    const char* box; // the window's control array it is filled from
    int left, width;
    Qt::Alignment align;
};
const Column kColumns[] = {
    {"poz11", "poz1", 60, 255, kCentre},     {"ime11", "ime1", 360, 5775, kLeftTop},
    {"br11", "br1", 6120, 615, kCentre},     {"kol11", "kol1", 6720, 795, kCentre},
    {"edpr11", "edpr1", 7500, 1275, kRightTop}, {"st11", "st1", 8820, 1635, kRightTop},
};

// Row 0 starts at 2040, under the thick header rule. Row 8 ends at 3960 + 240 = 4200, where the
// column lines stop and "СЛОВОМ" begins.
int rowTop(int row)
{
    return 2040 + 240 * row;
}

// Lines of one copy: horizontal (y, from, to) and vertical (x, from, to).
struct Rule {
    int at, from, to;
    int pen;
};
// Some y values carry several pieces. For example, the rules at 5760 and 6240 are broken between
// 8280 and 8700.
const Rule kHorizontal[] = {
    {420, kLeft, kRight, kThin},
    {840, kLeft, kRight, kThin},
    {1080, kLeft, kRight, kThin},
    {1320, kLeft, kRight, kThin},
    {1560, kLeft, kRight, kThin},
    {1800, kLeft, kRight, kThick},
    {2040, kLeft, kRight, kThick},
    {4560, 7500, kRight, kThin},
    {4920, 7500, kRight, kThin},
    {5280, kLeft, kRight, kThick},
    {5760, 2820, 5400, kThin},
    {6000, 360, 5400, kThin},
    {6240, 1200, 5400, kThin},
    {6480, 780, 5400, kThin},
    {6720, 1680, 5400, kThin},
    {5520, 6060, kRight, kThin},
    {5760, 6060, 8280, kThin},
    {5760, 8700, kRight, kThin},
    {6000, 6060, kRight, kThin},
    {6240, 6240, 8280, kThin},
    {6240, 8700, kRight, kThin},
    {6480, 6360, kRight, kThin},
    {6720, 7080, kRight, kThin},
};
// The thick line at 5400 splits recipient from supplier above the table and again from 5280 to
// 6900. The lines at 7500 and 8820 run on through the totals down to 5280.
const Rule kVertical[] = {
    {7500, 60, 420, kThin},    {5400, 60, 1800, kThick}, {300, 1800, 4200, kThin},
    {6120, 1800, 4200, kThin}, {6720, 1800, 4200, kThin}, {7500, 1800, 5280, kThin},
    {8820, 1800, 5280, kThin}, {5400, 5280, 6900, kThick},
};

// Draws copy 0 or copy 1 shifted down by copy × 7440. The parts are added in this order: frame,
// rules, item-row rules, captions, named fields, item cells and payment boxes.
void addCopy(PageModel& page, int copy)
{
    const int dy = copy * kCopyOffset;
    page.addFrame(60, 60 + dy, 10455, 6855, kThick);
    for (const Rule& r : kHorizontal)
        page.addLine(r.from, r.at + dy, r.to, r.at + dy, r.pen);
    // These are the rules under item rows 1..9, at y 2280..4200; the last one closes the table.
    // The rule at row 0's top (2040) is already the thick one in kHorizontal.
    for (int row = 1; row <= InvoiceLines; ++row)
        page.addLine(kLeft, rowTop(row) + dy, kRight, rowTop(row) + dy, kThin);
    for (const Rule& r : kVertical)
        page.addLine(r.at, r.from + dy, r.at, r.to + dy, r.pen);

    for (const Text& t : kTexts) {
        PageItem& text = page.addText(QString::fromUtf8(t.text), t.left, t.top + dy, t.width,
                                      lineHeight(t.points), font(t.points, t.bold), t.align);
        // Only a named caption gets a field name, so the fill can find and rewrite it; all other
        // captions stay fixed.
        if (t.name)
            text.name = facturaField(QString::fromLatin1(t.name), copy);
    }
    for (const Field& f : kFields)
        page.addField(facturaField(QString::fromLatin1(f.name), copy), f.left, f.top + dy, f.width, f.height,
                      font(f.points, f.bold, f.italic), f.align);
    // One cell per column and row, 255 high in 8.25 pt. Because it is placed by rowTop, each cell
    // sits between two row rules.
    for (const Column& c : kColumns)
        for (int row = 0; row < InvoiceLines; ++row)
            page.addField(facturaRowField(QString::fromLatin1(c.name), copy, row), c.left, rowTop(row) + dy,
                          c.width, 255, font(8.25), c.align);

    // The payment boxes show their box only; the mark goes inside.
    const std::pair<const char*, int> checks[] = {{"broi1", 2100}, {"nar1", 3360}};
    // Each payment box is a 195 × 195 frame with a field of the same size on it. The fill sets
    // that field to kFacturaTick or leaves it empty.
    for (const auto& [name, left] : checks) {
        page.addFrame(left, 5340 + dy, 195, 195, kThin);
        page.addField(facturaField(QString::fromLatin1(name), copy), left, 5340 + dy, 195, 195, font(8.25, true),
                      Qt::AlignCenter);
    }
}

// A field of the page takes a box's text, or a single blank when it is blank.
void setFromBox(PageModel& page, const QString& field, const QString& text)
{
    page.setField(field, isBlankText(text) ? QStringLiteral(" ") : text);
}

} // namespace

QImage originalMark()
{
    // Built on the first call and kept in a function-local static, so every design reuses the same
    // image.
    static const QImage mark = [] {
        // Drawn four times finer than its size, so it prints sharp.
        constexpr int scale = 4;
        // The image is 792 × 352 pixels. With the device pixel ratio of 4 set below, it counts as
        // 198 × 88, and the 120-pixel font counts as 30.
        QImage image(198 * scale, 88 * scale, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        QFont f = pageFont(FontSpec{kArial, 10, true});
        f.setPixelSize(30 * scale);
        painter.setFont(f);
        painter.setPen(QColor(205, 205, 205));
        // The painter turns about the image centre, so text centred in a box around the origin
        // stays centred after the turn. The negative angle raises the text's right end.
        painter.translate(image.width() / 2.0, image.height() / 2.0);
        painter.rotate(-18);
        const QRectF box(-image.width() / 2.0, -image.height() / 2.0, image.width(), image.height());
        painter.drawText(box, Qt::AlignCenter, QStringLiteral("ОРИГИНАЛ"));
        painter.end();
        image.setDevicePixelRatio(scale);
        return image;
    }();
    return mark;
}

QString vatValueCaption(Currency currency)
{
    return QStringLiteral("стойност ") + currencySign(currency);
}

QString facturaField(const QString& name, int copy)
{
    return invoiceElement(name, copy);
}

QString facturaRowField(const QString& name, int copy, int row)
{
    // Both copies share one array per column. For example, copy 1, row 0 is element 9.
    return invoiceElement(name, copy * InvoiceLines + row);
}

PageModel facturaDdsDesign()
{
    PageModel page(kWidth, kHeight);
    // First, so that every text and line of the upper copy lies over it.
    page.addPicture(originalMark(), 1680, 2640, 2970, 1320);
    // The upper copy is drawn at offset 0 and the lower at 7440. The mark added above lies inside
    // the upper copy's item table, at x 1680..4650 and y 2640..3960.
    addCopy(page, 0);
    addCopy(page, 1);
    return page;
}

PageModel* FillVatInvoiceTemplate(FiscoraState& state, const VatInvoiceWindow& window, const QString& numberText)
{
    // The registry fills the page it holds, opening it when needed. It returns nullptr only when
    // it does not know kFacturaDds.
    PageModel* page = state.templates().fill(kFacturaDds);
    if (!page)
        return nullptr;
    const FirmSettings& firm = state.firm;
    // The single date box feeds both the header date data1 and the received-on date data11.
    const QString date = window.boxText(QStringLiteral("data"));
    const QString caption = vatValueCaption(window.invoiceCurrency());
    // k is the copy index, so every value goes to both "…(0)" and "…(1)".
    for (int k = 0; k < 2; ++k) {
        // set writes a value as it is, even when empty. fromBox goes through setFromBox, so a
        // blank box prints a single space.
        auto set = [&](const char* name, const QString& text) {
            page->setField(facturaField(QString::fromLatin1(name), k), text);
        };
        auto fromBox = [&](const char* name, const char* box) {
            setFromBox(*page, facturaField(QString::fromLatin1(name), k),
                       window.boxText(QString::fromLatin1(box)));
        };
        // Both copies get the caption for window.invoiceCurrency(), which replaces the design's
        // "стойност лв.".
        page->setFixedText(facturaField(QStringLiteral("valuta"), k), caption);
        set("fnmb1", numberText);
        set("data1", date);
        set("data11", date);
        // The recipient boxes have the same names as the page fields they fill.
        fromBox("firma1", "firma1");
        fromBox("dannbr1", "dannbr1");
        fromBox("adress1", "adress1");
        fromBox("bulst1", "bulst1");
        fromBox("mol1", "mol1");
        set("start2", firm.FirmNameDoc);
        set("start3", firm.FirmTaxNo);
        set("start4", firm.FirmAddress);
        set("start5", firm.FirmBulstat);
        set("start6", firm.FirmMol);
        set("start7", QStringLiteral("Банка  ") + firm.FirmBank);
        set("start8", QStringLiteral("Б. с/ка  ") + firm.FirmBankAccount + QStringLiteral("  Код  ") +
                          firm.FirmBankCode);
        set("start9", QStringLiteral("Банка  ") + firm.VatBank);
        set("start10",
            QStringLiteral("ДДС с/ка  ") + firm.VatAccount + QStringLiteral("  Код  ") + firm.VatBankCode);
        fromBox("poluch1", "poluch1");
        fromBox("oso11", "oso1");
        fromBox("oso21", "oso2");
        // The one who drew it up is the supplier's person of the operation, not mol2.
        fromBox("sastav1", "oso2");
        // The totals come from labels Label22..24; invoiceTextFields stores these as neto, dds and
        // alll.
        fromBox("suma1", "Label22");
        fromBox("dds1", "Label23");
        fromBox("alll1", "Label24");
        set("broi1", window.cashTicked() ? kFacturaTick : QString());
        set("nar1", window.orderTicked() ? kFacturaTick : QString());
        fromBox("slov11", "slov1");
        set("town", QStringLiteral("гр. ") + firm.FirmTown);
    }
    // Copy k, row r is element k × 9 + r of the page column and element r of the window box. For
    // example, row 4 of the lower copy sets "ime11(13)" from "ime1(4)".
    for (int row = 0; row < InvoiceLines; ++row)
        for (int k = 0; k < 2; ++k)
            for (const Column& c : kColumns)
                setFromBox(*page, facturaRowField(QString::fromLatin1(c.name), k, row),
                           window.boxText(invoiceElement(QString::fromLatin1(c.box), row)));
    return page;
}

bool printVatInvoiceTemplate(FiscoraState& state)
{
    QString error;
    // With KeepOpen, a page that failed to print stays open. error receives the registry's reason
    // when it gives one.
    if (state.templates().print(kFacturaDds, &error, TemplateRegistry::OnFailure::KeepOpen))
        return true;
    // When the reason is empty, a generic "not printed" text is shown instead, so a failure is
    // always reported once.
    state.messages().inform(error.isEmpty() ? QStringLiteral("Фактурата не е отпечатана.") : error);
    return false;
}

void previewVatInvoiceTemplate(FiscoraState& state)
{
    state.templates().preview(kFacturaDds);
    // The title is set after the preview opens, on whatever window the registry holds for the
    // template. If there is none, nothing is renamed.
    if (QWidget* window = state.templates().previewWindow(kFacturaDds))
        window->setWindowTitle(kFacturaDdsCaption);
}
