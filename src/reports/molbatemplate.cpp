/*
 * Builds the page of the Molba print template from fixed texts, rules, small captions and named
 * fields. molbaDesign makes a kWidth by kHeight page and has six section helpers add to it in page
 * order: the addressee and heading, the applicant, the request and trading site, the device, the
 * service firm and contract, and the signature. The helpers share only the page and the constants
 * below. Each places its items at fixed coordinates, so moving one block means moving the tops of
 * the blocks beneath it. Only addDevice and addService add fields; the rest is printed text with
 * lines left for handwriting.
 */
#include "reports/molbatemplate.h"

namespace
{

// Every font on the page uses this face, so the face is changed here once.
const QString kArial = QStringLiteral("Arial");
// Body text is 9.75 points. The other specs add flags after the size, and kDevice is the only one
// above 10 points, which gives its fields a taller box in field().
const FontSpec kText{kArial, 9.75};
const FontSpec kCaption{kArial, 6.75}; // the small captions in parentheses under the lines
const FontSpec kFirm{kArial, 9.75, true, true, true};
const FontSpec kDevice{kArial, 12, true, true};
const FontSpec kContract{kArial, 9.75, true, true};

// Text starts at kLeft and most rules end at kRight, 120 short of kWidth, so both side margins are
// 120. kRow is the height of a one-line box.
constexpr int kWidth = 10845;
constexpr int kHeight = 15330;
constexpr int kLeft = 120;
constexpr int kRight = 10725;
constexpr int kRow = 255;
constexpr Qt::Alignment kTopLeft = Qt::AlignLeft | Qt::AlignTop;
constexpr Qt::Alignment kCentre = Qt::AlignHCenter | Qt::AlignTop;

// A one-line label in the body font unless a height is given, as for the three-row declaration in
// addService.
void text(PageModel& page, const QString& t, int left, int top, int width, int height = kRow)
{
    page.addText(t, left, top, width, height, kText);
}

// A text that ends in a blank ruled with "_" for hand entry: the rule is cut
// at the box's edge rather than wrapping its words away.
void handEntry(PageModel& page, const QString& t, int left, int top, int width)
{
    // addText returns the item it added, and its wrap flag is changed in place.
    page.addText(t, left, top, width, kRow, kText).wrap = false;
}

void rule(PageModel& page, int left, int right, int y)
{
    // Always horizontal at height y. Labels sit at some top t with their rule at t + 240, near the
    // bottom of the kRow box; for example, "ТДД" at 240 has its rule at 480.
    page.addLine(left, y, right, y, 10);
}

// A small caption centred under a line running from `left` to `right`.
void caption(PageModel& page, const QString& t, int left, int right, int top)
{
    // Captions are 195 high and start about 30 below their rule; for example, the rule at 3480 has
    // its caption at 3510.
    page.addText(t, left, top, right - left, 195, kCaption, kCentre);
}

void field(PageModel& page, const char* name, int left, int top, int width, const FontSpec& font)
{
    const QString n = QString::fromLatin1(name);
    // The box is 300 high for a font above 10 points, which applies only to kDevice at 12, and
    // kRow (255) for kFirm and kContract at 9.75. The name is also passed as addField's last
    // argument.
    page.addField(n, left, top, width, font.points > 10 ? 300 : kRow, font, kTopLeft, n);
}

void addAddressee(PageModel& page)
{
    // The note runs along the top left, and the addressee column starts at x = 5880 on the right.
    text(page, QStringLiteral("Попълва се от данъчнозадълженото лице"), kLeft, 0, 5400);
    const int x = 5880;
    text(page, QStringLiteral("ДО"), x, 0, 600);
    text(page, QStringLiteral("ТДД"), x, 240, 720);
    // Each rule begins where its label's box ends: "ТДД" is 720 wide at 5880, so its line runs
    // from 6600 to kRight.
    rule(page, x + 720, kRight, 480);
    text(page, QStringLiteral("Данъчно подразделение"), x, 600, 2400);
    rule(page, x + 2400, kRight, 840);
    text(page, QStringLiteral("гр.(с.)"), x, 960, 720);
    rule(page, x + 720, kRight, 1200);
    // Up to the page's edge: the entry line ends in "г.", which must show.
    handEntry(page, QStringLiteral("Входящ №_____________/______________________г."), x, 1320, kWidth - x);
    handEntry(page, QStringLiteral("Приел молбата_________________________________"), x, 1680, kRight - x);
    caption(page, QStringLiteral("(подпис / име)"), x + 1500, kRight, 1980);

    // The title spans the whole page width, from 0 to kWidth rather than between the margins, in
    // an 18-point font in a box 480 high.
    page.addText(QStringLiteral("М О Л Б А"), 0, 2580, kWidth, 480, {kArial, 18, true}, kCentre);
}

void addApplicant(PageModel& page)
{
    text(page, QStringLiteral("от"), kLeft, 3240, 360);
    rule(page, 480, kRight, 3480);
    caption(page, QStringLiteral("(собствено,бащино,фамилно име)"), 480, kRight, 3510);

    text(page, QStringLiteral("ЕГН:"), kLeft, 3900, 600);
    // This rule ends at 3600, 120 before the next label at 3720. The same 120 gap separates
    // side-by-side pairs elsewhere on the page.
    rule(page, 720, 3600, 4140);
    text(page, QStringLiteral("в качеството си на"), 3720, 3900, 2040);
    rule(page, 5760, kRight, 4140);
    caption(page, QStringLiteral("(представляващ собственик или упълномощено лице)"), 5760, kRight, 4170);

    text(page, QStringLiteral("на"), kLeft, 4200, 360);
    rule(page, 480, kRight, 4440);
    caption(page, QStringLiteral("(наименование на данъчнозадълженото лице)"), 480, kRight, 4470);

    // Each row is a full-width hand-entry line, with tops 360 apart. The address row at 5880,
    // added after the loop, falls between the rows at 5520 and 6180.
    const struct {
        const char* text;
        int top;
    } lines[] = {
        {"Номер от НДР_______________________________________  БУЛСТАТ_________________________________", 4800},
        {"Регистарция по ДДС: 1 - Да; 2 - Не", 5160},
        {"Населено място:______________________________________Община:_________________________________________",
         5520},
        {"Телефон:_____________________Телекс:________________Факс:_________________e-mail:______________________",
         6180},
    };
    // The row texts are plain char arrays, so they are converted from UTF-8 here, whereas the
    // literals elsewhere use QStringLiteral.
    for (const auto& l : lines)
        handEntry(page, QString::fromUtf8(l.text), kLeft, l.top, kRight - kLeft);
    text(page, QStringLiteral("Адрес на управление: ул.,№"), kLeft, 5880, 2880);
    rule(page, 3000, kRight, 6120);
    text(page, QStringLiteral("Данъчно подразделение по месторегистрация:"), kLeft, 6480, 4440);
    rule(page, 4560, kRight, 6720);
    caption(page, QStringLiteral("(наименование на данъчното подразделение)"), 4560, kRight, 6780);
}

void addRequest(PageModel& page)
{
    text(page,
         QStringLiteral("Моля да ми бъде издадено/преиздадено свидетелство за регистрация на фискално "
                        "устройство поради"),
         kLeft, 7080, kRight - kLeft);
    rule(page, kLeft, kRight, 7620);
    caption(page,
            QStringLiteral("(пускане в действие или промяна на данни в свидетелството за регистрация на "
                           "фискалното устройство)"),
            kLeft, kRight, 7680);

    text(page, QStringLiteral("в"), kLeft, 7920, 240);
    rule(page, 360, kRight, 8160);
    caption(page, QStringLiteral("(наименование на търговския обект)"), 360, kRight, 8190);
    text(page, QStringLiteral("Вид търговски обект:"), kLeft, 8400, 2160);
    rule(page, 2280, kRight, 8640);
    caption(page,
            QStringLiteral("(хранителни/нехранителни стоки,заведение за общ.хранене,услуги-сервиз,ателие,аптека "
                           "и други или бензино(газо)станция)"),
            kLeft, kRight, 8670);
    text(page, QStringLiteral("Преобладаваща дейност:"), kLeft, 9000, 2400);
    rule(page, 2520, kRight, 9240);
    text(page, QStringLiteral("Населено място:"), kLeft, 9330, 1680);
    // The left half's rules end at 5880 and the right-hand labels start at 6000, matching the
    // column of the addressee block.
    rule(page, 1800, 5880, 9570);
    text(page, QStringLiteral("Община:"), 6000, 9330, 840);
    rule(page, 6840, kRight, 9570);
    text(page, QStringLiteral("Адрес на обекта: ул.,№"), kLeft, 9645, 2400);
    rule(page, 2520, kRight, 9885);
    text(page, QStringLiteral("Телефон:"), kLeft, 9960, 960);
    rule(page, 1080, 5880, 10200);
    text(page, QStringLiteral("Факс:"), 6000, 9960, 600);
    rule(page, 6600, kRight, 10200);
}

void addDevice(PageModel& page)
{
    // All three device fields share this top.
    const int top = 10320;
    field(page, "Model", 600, top, 3615, kDevice);
    field(page, "Number_EKA", 4920, top, 2295, kDevice);
    field(page, "Number_FP", 7560, top, 2775, kDevice);
    // Above the captions, which start at 10560.
    rule(page, 600, 600 + 3615, 10545);
    rule(page, 4920, 4920 + 2295, 10545);
    rule(page, 7560, 7560 + 2775, 10545);
    caption(page, QStringLiteral("(модел на фиск.у-во,за ЕСФП-с центр.рег.у-во-модел)"), 240, 4575, 10560);
    caption(page, QStringLiteral("(инд.№ фискално устройство)"), 4680, 7455, 10560);
    caption(page, QStringLiteral("(инд.№ ФП)"), 7560, 10335, 10560);
}

void addService(PageModel& page)
{
    text(page, QStringLiteral("Въведена в експлоатация от сервизна фирма:"), kLeft, 10800, 4320);
    // The field begins right after its label (120 + 4320 = 4440) and ends at 10815, past kRight
    // but still inside kWidth.
    field(page, "start2", 4440, 10800, 6375, kFirm);
    caption(page, QStringLiteral("(наименование,адрес,телефон на сервизната фирма)"), 4440, kRight, 11070);

    // The technician's two fields sit side by side and share a single caption across the full
    // width.
    field(page, "Tehnik", 120, 11280, 5235, kFirm);
    field(page, "start3", 5400, 11280, 4635, kFirm);
    caption(page, QStringLiteral("(собствено и фамилно име, ЕГН на сервизния техник)"), kLeft, kRight, 11520);

    text(page, QStringLiteral("Договор №"), kLeft, 11880, 1680);
    // The contract number and date sit either side of the "/" and are followed by End_Data after
    // "Важи до", all in kContract.
    field(page, "Number", 1800, 11880, 1335, kContract);
    text(page, QStringLiteral("/"), 3180, 11880, 180);
    field(page, "Data", 3360, 11880, 1935, kContract);
    text(page, QStringLiteral("Важи до"), 5760, 11880, 1140);
    field(page, "End_Data", 6960, 11880, 2175, kContract);

    text(page,
         QStringLiteral("Към настоящия момент фискалното устройство е / не е регистрирано в ДП към ТДД"),
         kLeft, 12360, kRight - kLeft);
    // The declaration is three rows high (765), ending at 13485 and leaving space above the
    // signature block at 14280.
    text(page,
         QStringLiteral("      Декларирам че посочената в този формуляр информация е вярна и точна. Известно "
                        "ми е, че за неверни данни нося отговорност по НК."),
         kLeft, 12720, kRight - kLeft, 3 * kRow);
}

void addSignature(PageModel& page)
{
    text(page, QStringLiteral("Дата:"), kLeft, 14280, 720);
    rule(page, 840, 3600, 14520);
    text(page, QStringLiteral("Подпис:"), 5880, 14280, 960);
    rule(page, 6840, kRight, 14520);
    caption(page, QStringLiteral("(печат на данъчнозадълженото лице)"), 6840, kRight, 14550);
    text(page, QStringLiteral("Гр."), kLeft, 14760, 480);
    // The last rule lies at 15000, inside the page height of 15330.
    rule(page, 600, 3600, 15000);
}

} // namespace

// Each call returns a new page. reportsregistration registers this function as the design of
// kMolba.
PageModel molbaDesign()
{
    PageModel page(kWidth, kHeight);
    addAddressee(page);
    addApplicant(page);
    addRequest(page);
    addDevice(page);
    addService(page);
    addSignature(page);
    return page;
}
