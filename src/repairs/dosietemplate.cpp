/*
 * Builds the page design of the dossier template: a title line, the model and tax office fields,
 * and a framed block of device numbers and client data. Below these come a ruled table of 15
 * repair rows and a footer with the fiscalisation date. All positions and sizes are in the page's
 * own units, x from the left edge and y from the top, on a page 10845 wide and 15330 high. The
 * repair rows' fields are named by dosieRowField from the seven bases, which the dossier window
 * fills row by row and blanks between pages.
 */
#include "repairs/dosietemplate.h"

#include <QStringList>

namespace
{

const QString kArial = QStringLiteral("Arial");

const FontSpec kText{kArial, 9.75};
const FontSpec kFilled{kArial, 9.75, true, true};
const FontSpec kColumnHead{kArial, 8.25, true};
const FontSpec kRow{kArial, 8.25};

constexpr int kWidth = 10845;
// Frames keep clear of the page edge so that their outer half is not cut.
constexpr int kInner = 15;
// The right edge of frames and ruled lines, kInner in from the page width, matching the left edge
// at kInner.
constexpr int kOuterRight = kWidth - kInner;
constexpr Qt::Alignment kCentre = Qt::AlignHCenter | Qt::AlignTop;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignTop;

// The table starts at 2760, and its heading takes 480 down to the first row at 3240. Fifteen rows
// of 600 end the table at 3240 + 9000 = 12240, where the footer's first line starts.
constexpr int kTableTop = 2760;
constexpr int kFirstRowTop = 3240;
constexpr int kRowHeight = 600;
// Each row is split into two halves of 300: the date on the top half and the hour under it.
constexpr int kHalfRow = 300;
constexpr int kTableBottom = kFirstRowTop + kRowHeight * kDosieRows;

// Column edges of the repair rows.
constexpr int kRemontLeft = 1860;
// With kRemontLeft these edges split the table into columns 0 to 1860, 1860 to 7320, 7320 to 9000
// and 9000 to 10845, the last 1845 wide.
constexpr int kDataendLeft = 7320;
constexpr int kDataoutLeft = 9000;

// The title spans the full width; the model and tax office captions and fields share one line at
// 720.
void addHead(PageModel& page)
{
    page.addText(QStringLiteral("СЕРВИЗНО ДОСИЕ НА ЕЛЕКТРОНЕН КАСОВ АПАРАТ С ФИСКАЛНА ПАМЕТ "), 0, 240,
                 kWidth, 330, {kArial, 12, true}, kCentre);

    page.addText(QStringLiteral("Модел на ЕКАФП:"), 60, 720, 3000, 255, kText, kRight);
    page.addField(QStringLiteral("Model"), 3120, 720, 3420, 255, kFilled, Qt::AlignLeft | Qt::AlignTop,
                  QStringLiteral("Model"));
    page.addText(QStringLiteral("Данъчна служба:"), 6600, 720, 1740, 255, kText, kRight);
    page.addField(QStringLiteral("Dan_sl"), 8400, 720, 2385, 255, kFilled, Qt::AlignLeft | Qt::AlignTop,
                  QStringLiteral("Dan_sl"));

    // The block of the device and the client: four columns under one frame.
    constexpr int top = 1290, bottom = 2685, captionBottom = 1800;
    // The frame runs from 1290 to 2685, 1395 high. Rules at 2280, 4560 and 9000 split it into four
    // columns, and a line at 1800 sits under the captions.
    page.addFrame(kInner, top, kOuterRight - kInner, bottom - top);
    for (int x : {2280, 4560, 9000})
        page.addLine(x, top, x, bottom);
    page.addLine(kInner, captionBottom, kOuterRight, captionBottom);

    struct Column {
        const char* caption;
        const char* field;
        int left, width, fieldTop, fieldHeight;
    };
    // The column widths add up to the page width: 2280 + 2280 + 4440 + 1845 = 10845. The number
    // fields start at 2040 and are 615 high, and the client fields start at 1800 and are 855 high.
    // All of them end at 2655, 30 above the frame's bottom.
    const Column columns[] = {
        {"Индивидуален номер на ЕКАФП", "Number_EKA", 0, 2280, 2040, 615},
        {"Индивидуален номер на модула ФП", "Number_FP", 2280, 2280, 2040, 615},
        {"Данни за клиента:", "Ime_Firma", 4560, 4440, 1800, 855},
        {"Особеност", "Ime_Obekt", 9000, 1845, 1800, 855},
    };
    for (const Column& c : columns) {
        const QString field = QString::fromUtf8(c.field);
        // Captions are inset 60 on each side of their column, e.g. the first at 60 with width 2160
        // inside its 2280.
        page.addText(QString::fromUtf8(c.caption), c.left + 60, 1320, c.width - 120, 480, kText, kCentre);
        page.addField(field, c.left, c.fieldTop, c.width, c.fieldHeight, kFilled, kCentre, field);
    }
}

void addTable(PageModel& page)
{
    // The frame runs from kTableTop to kTableBottom, with vertical rules at the three column
    // edges. A horizontal rule sits at the top of each row; row 0's, at 3240, closes the heading.
    page.addFrame(kInner, kTableTop, kOuterRight - kInner, kTableBottom - kTableTop);
    for (int x : {kRemontLeft, kDataendLeft, kDataoutLeft})
        page.addLine(x, kTableTop, x, kTableBottom);
    for (int row = 0; row < kDosieRows; ++row) {
        const int y = kFirstRowTop + kRowHeight * row;
        page.addLine(kInner, y, kOuterRight, y);
    }

    // Headings start 15 below the table top and are 450 high, leaving 3240 − 2775 − 450 = 15 above
    // the first row's rule.
    const int headTop = kTableTop + 15;
    page.addText(QStringLiteral("Дата и час на приемане"), 0, headTop, kRemontLeft, 450, kColumnHead,
                 kCentre);
    // The repair heading is inset 60 on each side like the repair text, keeping clear of the rules
    // at 1860 and 7320.
    page.addText(
        QStringLiteral("ОПИСАНИЕ НА ИЗВЪРШЕНИТЕ РЕМОНТНИ ОПЕРАЦИИ, ПРЕПРОГРАМИРАНИЯ, ОПЕРАЦИИ ЗА ИЗПРОБВАНЕ"),
        kRemontLeft + 60, headTop, kDataendLeft - kRemontLeft - 120, 450, kColumnHead, kCentre);
    page.addText(QStringLiteral("Дата и час на край на ремонт"), kDataendLeft, headTop,
                 kDataoutLeft - kDataendLeft, 450, kColumnHead, kCentre);
    page.addText(QStringLiteral("Дата и час на издаване"), kDataoutLeft, headTop, kWidth - kDataoutLeft, 450,
                 kColumnHead, kCentre);

    // The two date columns are 1680 and 1845 wide.
    const int dataendWidth = kDataoutLeft - kDataendLeft;
    const int dataoutWidth = kWidth - kDataoutLeft;
    // Row r's fields start at 3240 + 600·r. For example, row 14 starts at 11640, with its hour
    // half at 11940, and ends at the table bottom 12240.
    for (int row = 0; row < kDosieRows; ++row) {
        const int top = kFirstRowTop + kRowHeight * row;
        page.addField(dosieRowField(QStringLiteral("datain1"), row), 0, top, kRemontLeft, kHalfRow, kRow,
                      kCentre);
        page.addField(dosieRowField(QStringLiteral("datain2"), row), 0, top + kHalfRow, kRemontLeft, kHalfRow,
                      kRow, kCentre);
        // Kept clear of the ruled line at its left.
        page.addField(dosieRowField(QStringLiteral("remont1"), row), kRemontLeft + 60, top,
                      kDataendLeft - kRemontLeft - 120, kRowHeight, kRow);
        page.addField(dosieRowField(QStringLiteral("dataend1"), row), kDataendLeft, top, dataendWidth,
                      kHalfRow, kRow, kCentre);
        page.addField(dosieRowField(QStringLiteral("dataend2"), row), kDataendLeft, top + kHalfRow,
                      dataendWidth, kHalfRow, kRow, kCentre);
        page.addField(dosieRowField(QStringLiteral("dataout1"), row), kDataoutLeft, top, dataoutWidth,
                      kHalfRow, kRow, kCentre);
        page.addField(dosieRowField(QStringLiteral("dataout2"), row), kDataoutLeft, top + kHalfRow,
                      dataoutWidth, kHalfRow, kRow, kCentre);
    }
}

// The footer sits below the table bottom at 12240: two captions on its first line, and the
// fiscalisation date field, which the print fills from the main window's Data_Fisk, on a second
// line at 12720.
void addFooter(PageModel& page)
{
    page.addText(QStringLiteral("Бон за настройка :"), 60, 12240, 4000, 255, kText);
    page.addText(QStringLiteral("Бон от/за/ фискализация :"), 5460, 12240, 4000, 255, kText);
    page.addText(QStringLiteral("Дата на фискализация :"), 5700, 12720, 2520, 255, kText, kRight);
    page.addField(QStringLiteral("Data_Fisk"), 8280, 12720, 2505, 255, kFilled, Qt::AlignLeft | Qt::AlignTop,
                  QStringLiteral(" "));
}

} // namespace

QString dosieRowField(const QString& base, int row)
{
    return QStringLiteral("%1(%2)").arg(base).arg(row);
}

const QStringList& dosieRowBases()
{
    // Built on the first call and returned by reference afterwards. The order is the columns from
    // left to right, with each column's two halves top then bottom.
    static const QStringList bases = {QStringLiteral("datain1"),  QStringLiteral("datain2"),
                                      QStringLiteral("remont1"),  QStringLiteral("dataend1"),
                                      QStringLiteral("dataend2"), QStringLiteral("dataout1"),
                                      QStringLiteral("dataout2")};
    return bases;
}

PageModel dosieDesign()
{
    // The parts are added head, table, footer; every call returns a fresh design by value.
    PageModel page(kWidth, 15330);
    addHead(page);
    addTable(page);
    addFooter(page);
    return page;
}
