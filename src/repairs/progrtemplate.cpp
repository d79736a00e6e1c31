/*
 * Builds the Prot_progr page as a value: the same protocol laid out twice, each copy in its own
 * half of the page. addCopy places every caption and field relative to a copy's top edge and adds
 * a suffix to each field name, empty for the upper copy and "1" for the lower. The opening
 * sentence of each copy is named through protProgrStartField, so Progr::Prints_Click can fill both
 * copies by name.
 */
#include "repairs/progrtemplate.h"

namespace
{

const QString kArial = QStringLiteral("Arial");

const FontSpec kText{kArial, 9.75};
const FontSpec kHeading{kArial, 12, true};
const FontSpec kFilled{kArial, 9.75, false, true};
const FontSpec kFilledLarge{kArial, 12, true, true};

constexpr int kWidth = 10845;
// The page is 2 × 7665 = 15330 high; the lower copy starts at 7665, and the lowest text of a copy
// ends at 6690 + 255 = 6945, so the copies do not overlap.
constexpr int kHalf = 7665; // each copy keeps to its half of the page
constexpr Qt::Alignment kLeftTop = Qt::AlignLeft | Qt::AlignTop;
constexpr Qt::Alignment kCentre = Qt::AlignHCenter | Qt::AlignTop;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignTop;

// One copy of the protocol; `top` is the copy's top edge, `suffix` follows
// every field name of the copy.
void addCopy(PageModel& page, int copy, int top, const QString& suffix)
{
    // Every field and text position is an offset from the copy's top, so the same numbers serve
    // both copies.
    auto field = [&](const char* base, int left, int y, int width, int height, const FontSpec& font) {
        const QString name = QString::fromLatin1(base) + suffix;
        page.addField(name, left, top + y, width, height, font, kLeftTop, name);
    };
    auto text = [&](const QString& t, int left, int y, int width, int height, const FontSpec& font = kText,
                    Qt::Alignment align = kLeftTop) {
        page.addText(t, left, top + y, width, height, font, align);
    };

    text(QStringLiteral("Протокол за препрограмиране на ЕКАФП"), 0, 240, kWidth, 450, {kArial, 18, true},
         kCentre);

    // Two lines high, so that a long firm name wraps instead of cutting the
    // end of the sentence off.
    page.addField(protProgrStartField(copy), 60, top + 900, kWidth - 120, 510, kText, kLeftTop,
                  QStringLiteral("Днес 01.01.2001 г. в 10:00 часа в сервиза на Сервиз ООД е препрограмиран "
                                 "касов апарат "));

    // One line at 1440: Model runs from 60 to 2700, the right-aligned caption to 5100, Number_KA
    // from 5160 to 6900, the next caption to 9180, and Number_FP from 9240 to the page width
    // 10845, which makes it 1605 wide.
    field("Model", 60, 1440, 2640, 255, kFilled);
    text(QStringLiteral("с индивидуален номер :"), 2700, 1440, 2400, 255, kText, kRight);
    field("Number_KA", 5160, 1440, 1740, 255, kFilled);
    text(QStringLiteral("и номер на модула ФП"), 6900, 1440, 2280, 255, kText, kRight);
    field("Number_FP", 9240, 1440, kWidth - 9240, 255, kFilled);

    text(QStringLiteral("собственост на :"), 60, 1800, 1620, 255);
    // Ime_Firma is 510 high, two lines, while Dan_Number beside it is a single line of 255.
    field("Ime_Firma", 1740, 1800, 5880, 510, kFilled);
    text(QStringLiteral("Д№"), 7680, 1800, 420, 255, kText, kRight);
    field("Dan_Number", 8160, 1800, kWidth - 8160, 255, kFilled);

    text(QStringLiteral("Промени в обстоятелствата налагащи препрограмирането :"), 60, 2460, kWidth - 120,
         330, kHeading);
    field("Promeni", 360, 2820, kWidth - 420, 1440, kFilledLarge);

    text(QStringLiteral("Състояние на пломбата на апарата при приемане :"), 60, 4380, 4680, 255);
    field("Plomba", 4800, 4380, kWidth - 4800, 255, kFilled);

    text(QStringLiteral("Отчетен оборот по апарата до момента на препрограмирането :"), 60, 4800,
         kWidth - 120, 330, kHeading);
    field("Oborot", 360, 5160, kWidth - 420, 600, kFilledLarge);

    text(QStringLiteral("Извършил : _________________"), 600, 6420, 4200, 255);
    text(QStringLiteral("/сервизен специалист/"), 1560, 6690, 3000, 255);
    text(QStringLiteral("Заявил : ___________________"), 6300, 6420, 4200, 255);
    text(QStringLiteral("/собственик,представител/"), 7140, 6690, 3200, 255);
}

} // namespace

QString protProgrStartField(int copy)
{
    // Copy 0 gives "start2(0)" and copy 1 gives "start2(1)".
    return QStringLiteral("start2(%1)").arg(copy);
}

PageModel protProgrDesign()
{
    // Copy 0 gets no suffix and copy 1 gets the "1" that Progr::Prints_Click appends when it fills
    // the page.
    PageModel page(kWidth, 2 * kHalf);
    addCopy(page, 0, 0, QString());
    addCopy(page, 1, kHalf, QStringLiteral("1"));
    return page;
}
