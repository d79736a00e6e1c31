/*
 * Builds the SprTDD page design and fills it from the Spravka table for printing or preview.
 * sprTDDDesign lays out a heading, then one block per member from 0 to kSprTDDRows. Each block
 * holds one field per kArrays entry, named by sprTDDRowField, and member 0 carries the column
 * headings. FillFiscalisedReport checks the saved period and reads Spravka once into ReportRows.
 * For each listed contract number it then takes a page from the template registry, fills the next
 * member through PageFields, and gives the page out when its rows are used up or the list ends.
 * PageFields caches one page's field items and must be detached after each give-out.
 */
#include "reports/sprtdd.h"

#include "common/procedures.h"
#include "platform/db/recordset.h"
#include "platform/print/pagepainter.h"
#include "platform/print/printer.h"
#include "platform/print/templateregistry.h"
#include "platform/ui/messages.h"
#include "register/fiscorastate.h"
#include "reports/fiscalisedlist.h"

#include <QHash>

namespace
{

const QString kArial = QStringLiteral("Arial");
const FontSpec kHeading{kArial, 9.75, true};
const FontSpec kFirm{kArial, 9};
const FontSpec kCell{kArial, 9.75};
const FontSpec kNumberFont{kArial, 12, true};
constexpr Qt::Alignment kCentre = Qt::AlignHCenter | Qt::AlignTop;
constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignTop;

constexpr int kPageWidth = 10845;
constexpr int kPageHeight = 15330;
constexpr int kHeadWidth = 8235;
constexpr int kLineHeight = 255;

// The heading block and the 17 device blocks: member 0 at the top.
constexpr int kFirstBlockTop = 1710;
// Each block's top is kFirstBlockTop + kBlockStep * member; the step is 15 shorter than
// kBlockHeight, so consecutive frames overlap by 15 units.
constexpr int kBlockStep = 720;
constexpr int kBlockLeft = 60;
constexpr int kBlockWidth = 10635;
constexpr int kBlockHeight = 735;
constexpr int kNumberRule = 600;
constexpr int kRuleRight = 10680;

// A row array: its place in the block, its heading and the Spravka field it shows.
struct RowArray {
    const char* base;
    int line; // 0 for the number column
    int left;
    int width;
    const char* heading;
    const char* field; // nullptr for the number
};

// Entry 0 must stay the number column: ReportRows reads fields from entry 1 on, and the fill maps
// entry a to read column a - 1.
const RowArray kArrays[] = {
    {"Nmb1", 0, 60, 555, "№", nullptr},
    {"Data_Fisk1", 1, 660, 2175, "Дата на фискализация", "Data_Fisk"},
    {"Model1", 1, 2880, 1695, "Тип на Апарата", "Model"},
    {"Number_EKA1", 1, 4620, 1815, "Номер на Апарата", "Number_EKA"},
    {"Number_FP1", 1, 6480, 1935, "Номер на ФП", "Number_FP"},
    {"Dan_sl1", 1, 8460, 2235, "Данъчна служба", "Dan_Sl"},
    {"Ime_Obekt1", 2, 660, 2835, "Име на Обекта", "Ime_Obekt"},
    {"Adres_Obekt1", 2, 3540, 7155, "Адрес на Обекта", "Adres_Obekt"},
    {"Ime_Firma1", 3, 660, 4755, "Име на Фирмата", "Ime_Firma"},
    {"Adres_Firma1", 3, 5460, 3495, "Адрес на Фирмата", "Adres_Firma"},
    {"Dan_Number1", 3, 9000, 1695, "Данъчен номер", "Dan_Number"},
};
constexpr int kArrayCount = int(std::size(kArrays));

void addBlock(PageModel& page, int member)
{
    const int top = kFirstBlockTop + kBlockStep * member;
    page.addFrame(kBlockLeft, top, kBlockWidth, kBlockHeight);
    page.addLine(kNumberRule, top, kNumberRule, top + kBlockHeight);
    page.addLine(kNumberRule, top + 240, kRuleRight, top + 240);
    page.addLine(kNumberRule, top + 480, kRuleRight, top + 480);
    for (int x : {2820, 4560, 6420, 8400})
        page.addLine(x, top, x, top + 240);
    page.addLine(3480, top + 240, 3480, top + 480);
    for (int x : {5400, 8940})
        page.addLine(x, top + 480, x, top + kBlockHeight);

    for (const RowArray& a : kArrays) {
        const QString name = sprTDDRowField(QString::fromUtf8(a.base), member);
        // Only member 0 gets text, the column headings; the device rows start empty.
        const QString text = member == 0 ? QString::fromUtf8(a.heading) : QString();
        // The number field starts 180 below the block top and is 375 high, so it crosses the first
        // rule; it uses the larger bold font.
        if (a.line == 0)
            page.addField(name, a.left, top + 180, a.width, 375, kNumberFont, kCentre, text);
        else
            page.addField(name, a.left, top + 240 * (a.line - 1), a.width, kLineHeight, kCell, kCentre, text);
    }
}

// The fields of the open page by name, looked up once a page.
class PageFields
{
public:
    // Rebuilds the index only when a different page is attached, so calling it on every loop pass
    // for the same page costs nothing. Keys are lower-cased so lookups ignore case; with duplicate
    // names the last item inserted wins.
    void attach(PageModel* page)
    {
        if (page == page_)
            return;
        page_ = page;
        byName_.clear();
        for (PageItem& item : page->items())
            if (item.kind == PageItem::Kind::Field)
                byName_.insert(item.name.toLower(), &item);
    }
    // After a page is given out: a printed page is gone, and a later fill
    // starts from a new one.
    void detach()
    {
        page_ = nullptr;
        byName_.clear();
    }
    void set(const QString& name, const QString& text)
    {
        // Names that are not on the page are ignored, since value() gives nullptr for a missing
        // key.
        if (PageItem* item = byName_.value(name.toLower()))
            item->text = text;
    }
    // The list position in the number column: in the design's font when it
    // fits, otherwise smaller, so that a long list never loses a digit.
    void setNumber(const QString& name, const QString& text)
    {
        PageItem* item = byName_.value(name.toLower());
        if (!item)
            return;
        item->text = text;
        // Starts from the design font each time, so the size depends only on this text.
        item->font = kNumberFont;
        // Steps down by 0.75 points while layoutLines does not return the text as a single line,
        // stopping at 6 points even if it still does not fit; from 12, at most eight steps reach
        // 6.
        while (item->font.points > 6 &&
               layoutLines(text, item->font, item->width, item->height) != QStringList{text})
            item->font.points -= 0.75;
    }

private:
    PageModel* page_ = nullptr;
    QHash<QString, PageItem*> byName_;
};

// The rows of Spravka read in one pass, found by contract number (the first
// row of a number).
struct ReportRows {
    // Contract number to index in rows.
    QHash<int, int> rowOf;
    QVector<QVariantList> rows; // the fields of kArrays from its second member, then Number

    bool read(Recordset& spravka, QString* error)
    {
        QStringList fields;
        for (int a = 1; a < kArrayCount; ++a)
            fields << QString::fromUtf8(kArrays[a].field);
        fields << QStringLiteral("Number");
        if (!spravka.readRows(fields, rows)) {
            *error = spravka.errorText();
            return false;
        }
        rowOf.reserve(rows.size());
        // Walks backwards so that, for a duplicated number, the earliest row is inserted last and
        // wins; rows with a null Number are not indexed.
        for (int r = int(rows.size()) - 1; r >= 0; --r)
            if (!rows[r].last().isNull())
                rowOf.insert(rows[r].last().toInt(), r);
        return true;
    }
};

} // namespace

const QStringList& sprTDDRowBases()
{
    // Built once on first use, in kArrays order.
    static const QStringList bases = [] {
        QStringList list;
        for (const RowArray& a : kArrays)
            list << QString::fromUtf8(a.base);
        return list;
    }();
    return bases;
}

QString sprTDDRowField(const QString& base, int member)
{
    return QStringLiteral("%1(%2)").arg(base).arg(member);
}

PageModel sprTDDDesign()
{
    PageModel page(kPageWidth, kPageHeight);
    page.addField(QStringLiteral("start2"), 0, 0, kHeadWidth, kLineHeight, kHeading, kCentre,
                  QStringLiteral("На вниманието на ТДД - "));
    page.addText(QStringLiteral("Справка за Фискализираните Касови Апарати за периода "), 0, 240, kHeadWidth,
                 kLineHeight, kHeading, kCentre)
        .name = QStringLiteral("Label2");
    page.addText(QStringLiteral("от"), 2040, 510, 300, kLineHeight, kHeading).name = QStringLiteral("Label3");
    page.addField(QStringLiteral("spr11"), 2340, 510, 1755, kLineHeight, kHeading, kLeft);
    page.addText(QStringLiteral("до"), 4080, 510, 300, kLineHeight, kHeading).name = QStringLiteral("Label4");
    page.addField(QStringLiteral("spr12"), 4380, 510, 1815, kLineHeight, kHeading, kLeft);
    page.addField(QStringLiteral("start3"), kBlockLeft, 780, kHeadWidth, 885, kFirm, kLeft);
    // The loop includes kSprTDDRows, so 18 blocks are drawn: member 0 for the headings and 1 to 17
    // for devices.
    for (int member = 0; member <= kSprTDDRows; ++member)
        addBlock(page, member);
    return page;
}

void registerFiscalisedReport(FiscoraState& state)
{
    state.templates().registerTemplate(kSprTDD, sprTDDDesign);
}

void FillFiscalisedReport(FiscoraState& state, const QVariant& savedStart, const QVariant& savedEnd,
                          Recordset& spravka, ReportOutput output)
{
    TemplateRegistry& templates = state.templates();
    Messages& messages = state.messages();
    // A period date without a value cannot be read either.
    QString start, end;
    // A non-zero result means the date could not be formatted; the template is closed and nothing
    // is filled.
    if (FormatDocDate(messages, savedStart.toString(), start) != 0 ||
        FormatDocDate(messages, savedEnd.toString(), end) != 0) {
        templates.close(kSprTDD);
        return;
    }
    // The smaller of the stated count and the list size, so the index i - 1 stays inside
    // FiscalisedNumbers.
    const int count = std::min(state.FiscalisedCount, int(state.FiscalisedNumbers.size()));
    if (count <= 0) {
        // Nothing to give out; an open preview still takes the saved period.
        if (PageModel* open = templates.find(kSprTDD)) {
            open->setField(QStringLiteral("spr11"), start);
            open->setField(QStringLiteral("spr12"), end);
        }
        return;
    }
    ReportRows rows;
    QString error;
    // A failed read stops the report before any page or print job has been started.
    if (!rows.read(spravka, &error)) {
        messages.inform(error);
        return;
    }

    const FirmSettings& firm = state.firm;
    const QString tdd = QStringLiteral("На вниманието на ТДД - ") + firm.TddTown;
    const QString firmLines = QStringLiteral("    от ") + firm.FirmNameDoc + QStringLiteral(" , ") +
                              firm.FirmAddress + QStringLiteral(".  Данъчен номер : ") + firm.FirmTaxNo +
                              QStringLiteral(". Адрес на сервиза : ") + firm.ServiceAddress +
                              QStringLiteral(", тел.:") + firm.ServicePhone +
                              QStringLiteral(". Удостоверения ") + firm.CertNumbers + QStringLiteral(".");

    const bool print = output == ReportOutput::Print;
    Printer& printer = templates.printer();
    // One job is opened for all pages and ended after the loop, so every page goes out in the same
    // print job.
    if (print)
        printer.startDocument(kSprTDD);
    PageFields fields;
    // Gives out the filled page: printed (which closes the template) or shown.
    auto giveOut = [&](bool wait) {
        fields.set(QStringLiteral("start2"), tdd);
        fields.set(QStringLiteral("start3"), firmLines);
        fields.set(QStringLiteral("spr11"), start);
        fields.set(QStringLiteral("spr12"), end);
        fields.detach();
        if (!print) {
            if (wait)
                templates.previewPageAndWait(kSprTDD, messages);
            else
                templates.preview(kSprTDD);
            return true;
        }
        if (templates.print(kSprTDD, &error))
            return true;
        // A failed print with an empty error text shows no message.
        if (!error.isEmpty())
            messages.inform(error);
        return false;
    };

    int row = 0;
    bool ok = true;
    // i is the list position shown in the number column; row counts the members filled on the
    // current page. With 20 entries all found, positions 1 to 17 fill a page that goes out, and 18
    // to 20 fill members 1 to 3 of the next, given out after the loop.
    for (int i = 1; i <= count && ok; ++i) {
        // An entry whose row is gone is left out; the numbers stay list positions.
        const int at = rows.rowOf.value(state.FiscalisedNumbers[i - 1], -1);
        if (at < 0)
            continue;
        PageModel* page = templates.fill(kSprTDD);
        // Filling stops here; a partly filled page is still given out below.
        if (!page)
            break;
        fields.attach(page);
        ++row;
        // On each new page every member row is cleared, so members past the last one filled stay
        // blank.
        if (row == 1)
            for (int member = 1; member <= kSprTDDRows; ++member)
                for (const RowArray& a : kArrays)
                    fields.set(sprTDDRowField(QString::fromUtf8(a.base), member), QString());
        fields.setNumber(sprTDDRowField(QStringLiteral("Nmb1"), row), QString::number(i));
        // Field a of the block takes column a - 1 of the row, since ReportRows read the fields
        // from kArrays[1] onward.
        for (int a = 1; a < kArrayCount; ++a)
            fields.set(sprTDDRowField(QString::fromUtf8(kArrays[a].base), row),
                       rows.rows[at][a - 1].toString());
        if (row == kSprTDDRows) {
            row = 0;
            ok = giveOut(true);
        }
    }
    if (ok && row > 0)
        ok = giveOut(false);
    // When printing, the document is always ended; its error is shown only when the pages went out
    // without failure.
    if (print && !printer.endDocument(&error) && ok)
        messages.inform(error);
}
