/*
 * Builds the single page of the fiscal-memory dismantling protocol as a PageModel of fixed texts,
 * rules, small notes and named fields, and supplies the three service-firm sentences that both the
 * design and every fill use. protfpDesign places each item at an absolute position through a few
 * lambdas that share the one page and fix the heights and fonts. The upper half holds the fields
 * named by protfpContractFields plus the firm lines start2, start3 and start4. The lower half has
 * only texts and rules, left for the maker or importer to write by hand. The firm lines carry
 * sample sentences that show on an unfilled page.
 */
#include "repairs/protfptemplate.h"

namespace
{

// One family for every font, so that lines of the same size share their base line.
const QString kArial = QStringLiteral("Arial");

// The title and the values written into fields are bold, fixed texts are regular at 9.75 pt, and
// notes are 6.75 pt.
const FontSpec kTitle{kArial, 18, true};
const FontSpec kText{kArial, 9.75};
const FontSpec kNote{kArial, 6.75};
const FontSpec kSeparator{kArial, 9, true};
const FontSpec kFilled{kArial, 9.75, true};
const FontSpec kFilledSmall{kArial, 8.25, true};

// The page in twips, the unit of every position below; the usable width runs from 60 to kWidth -
// 60.
constexpr int kWidth = 10845;
constexpr int kHeight = 15330;
constexpr int kLineHeight = 255; // a line of 9.75 pt
// A note starts 15 twips under its rule and is shorter than a text line. For example, the rule at
// 1675 puts its note at 1690, ending at 1855, before the next caption at 1885.
constexpr int kNoteHeight = 165;
constexpr Qt::Alignment kLeftTop = Qt::AlignLeft | Qt::AlignTop;

// Runs of blanks leave the gaps in fixed texts where handwriting goes; the rules under those gaps
// are drawn separately.
QString blanks(int n)
{
    return QString(n, QLatin1Char(' '));
}

// The signature gap after "2." has the same 25 blanks as the fixed "1." and "3." lines, so the
// filled start4 line lines up with them.
const QString kServiceSignaturePrefix = QStringLiteral("2.") + blanks(25);

} // namespace

// The design passes descriptive captions here as the sample for start2, and fills pass the real
// firm name and address.
QString protfpFirmLine(const QString& firmNameDoc, const QString& serviceAddress)
{
    return QStringLiteral("Сервизна Фирма : ") + firmNameDoc + QStringLiteral(", ") + serviceAddress;
}

QString protfpTechnicianLine(const QString& technician, const QString& technicianPhone)
{
    return technician + QStringLiteral(", тел.: ") + technicianPhone;
}

// The "2." line is a field rather than fixed text, so that each fill can write in the town.
QString protfpServiceSignatureLine(const QString& firmTown)
{
    return kServiceSignaturePrefix + QStringLiteral("представител на Сервизна фирма гр. ") + firmTown;
}

// Built once on first call and returned by reference, so callers may keep the list. The names
// match the fields protfpDesign adds, in page order. start2, start3 and start4 are not listed
// because every fill writes them separately.
const QStringList& protfpContractFields()
{
    static const QStringList names = {
        QStringLiteral("obekt"),   QStringLiteral("mol1"),    QStringLiteral("mol2"),
        QStringLiteral("egn"),     QStringLiteral("firma"),   QStringLiteral("dan_nbr"),
        QStringLiteral("bulst"),   QStringLiteral("model"),   QStringLiteral("proizvod"),
        QStringLiteral("nmb_eka"), QStringLiteral("nmb_fp"),  QStringLiteral("povreda"),
        QStringLiteral("data1"),   QStringLiteral("data2"),   QStringLiteral("oborot1"),
        QStringLiteral("oborot2"), QStringLiteral("oborota"), QStringLiteral("oborotb"),
        QStringLiteral("oborotc")};
    return names;
}

// Every position is fixed, in twips: each fixed text's box is a little wider
// than the text, each run of blanks written on by hand has its rule, and each
// field stands on its rule.
PageModel protfpDesign()
{
    PageModel page(kWidth, kHeight);
    // Every fixed text gets one line's height and, by default, regular type, so only its text and
    // box vary.
    auto text = [&](const QString& t, int left, int top, int width, const FontSpec& font = kText) {
        page.addText(t, left, top, width, kLineHeight, font);
    };
    // The VAT captions end where their values begin.
    auto textRight = [&](const QString& t, int left, int top, int width) {
        page.addText(t, left, top, width, kLineHeight, kText, Qt::AlignRight | Qt::AlignTop);
    };
    // The small explanation centred under a rule.
    auto note = [&](const QString& t, int left, int top, int width) {
        page.addText(t, left, top, width, kNoteHeight, kNote, Qt::AlignHCenter | Qt::AlignTop);
    };
    // Rules are horizontal only, from x1 to x2 at height y.
    auto rule = [&](int x1, int x2, int y) { page.addLine(x1, y, x2, y); };
    // The smaller bold type stands 25 twips lower, so its base line meets the fixed texts'.
    auto field = [&](const char* name, int left, int top, int width,
                     const FontSpec& font = kFilled) -> PageItem& {
        // A field in the smaller type is 230 high and is placed 25 lower than its caption, so both
        // end on the same line. For example, obekt at 1470 + 230 and its caption at 1445 + 255
        // both end at 1700.
        const int height = font.points < kFilled.points ? kLineHeight - 25 : kLineHeight;
        // Returns the added item so a caller can set more on it, as oborot1 does with continuedIn.
        return page.addField(QString::fromLatin1(name), left, top, width, height, font);
    };
    // The service firm's lines across the page, written over by every fill.
    auto firmLine = [&](const char* name, int top, const QString& sample) {
        // A firm line spans the whole usable width in regular type. Its sample shows until a fill
        // writes the real sentence over it.
        page.addField(QString::fromLatin1(name), 60, top, kWidth - 120, kLineHeight, kText, kLeftTop, sample);
    };

    // The heading.
    page.addText(QStringLiteral("ПРОТОКОЛ"), 4418, 120, 2039, 450, kTitle);
    // These three rules at 830 lie under the blanks of the heading line at 600 (600 + 230), where
    // the protocol's number and date are written by hand.
    rule(5622, 6557, 830);
    rule(6651, 7857, 830);
    rule(8222, 8399, 830);
    // After "200" the printed year leaves four blanks, with the short rule at 8222–8399 under
    // them.
    text(QStringLiteral("За демонтаж на Фискална Памет №") + blanks(18) + QStringLiteral("/") + blanks(23) +
             QStringLiteral("200") + blanks(4) + QStringLiteral("г."),
         2324, 600, 6226);
    rule(3879, 5464, 1145);
    rule(5830, 5952, 1145);
    text(QStringLiteral("Днес") + blanks(30) + QStringLiteral("200") + blanks(3) + QStringLiteral("г. в"),
         3413, 915, 2848);
    // The time gap of the "Днес" line gets its own rule and a note naming what goes there.
    rule(6291, 7491, 1145);
    note(QStringLiteral("/час,минути/"), 6291, 1160, 1200);

    // The site, its owner and the owner's firm.
    text(QStringLiteral("Търговски обект"), 60, 1445, 1506);
    // The site's field uses the smaller type, so it sits 25 under its caption at 1445.
    field("obekt", 1596, 1470, 9189, kFilledSmall);
    rule(1596, 10785, 1675);
    note(QStringLiteral("/наименование, адрес, телефон на търговския обект/"), 60, 1690, 10725);
    text(QStringLiteral("Собственост на "), 60, 1885, 1513);
    field("mol1", 1603, 1910, 9182, kFilledSmall);
    rule(1603, 10785, 2115);
    // The owner's data go on in a second line without a caption; the note at 2445 explains both
    // mol1 and mol2.
    field("mol2", 60, 2225, 7080, kFilledSmall);
    rule(60, 7140, 2430);
    text(QStringLiteral("ЕГН"), 7260, 2200, 407);
    // The personal number uses the full-size type, so it shares its caption's top.
    field("egn", 7697, 2200, 3088);
    rule(7697, 10785, 2430);
    note(QStringLiteral("/име, адрес, телефон на данъчнозадълженото лице/"), 60, 2445, 10725);
    text(QStringLiteral("Фирма:"), 60, 2640, 693);
    field("firma", 783, 2665, 10002, kFilledSmall);
    rule(783, 10785, 2870);
    note(QStringLiteral("/юридическо наименование, адрес, телефон/"), 60, 2885, 10725);
    text(QStringLiteral("Данъчен номер от НДР"), 60, 3080, 2144);
    field("dan_nbr", 2234, 3080, 4066);
    rule(2234, 6300, 3310);
    text(QStringLiteral("БУЛСТАТ"), 6480, 3080, 880);
    field("bulst", 7390, 3080, 3395);
    rule(7390, 10785, 3310);

    // The device and its fault.
    text(QStringLiteral("за фискално устройство модел"), 60, 3485, 2858);
    field("model", 2948, 3485, 7837);
    rule(2948, 10785, 3715);
    text(QStringLiteral("пломбиран от"), 60, 3800, 1285);
    field("proizvod", 1375, 3825, 9410, kFilledSmall);
    rule(1375, 10785, 4030);
    note(QStringLiteral("/фирма производител/вносител, сервизен техник/"), 60, 4045, 10725);
    text(QStringLiteral("Индивидуален № на фиск. у-во"), 60, 4240, 2882);
    field("nmb_eka", 2972, 4240, 2848);
    rule(2972, 5820, 4470);
    text(QStringLiteral(", индивидуален № на ФП"), 5820, 4240, 2314);
    field("nmb_fp", 8164, 4240, 2621);
    rule(8164, 10785, 4470);
    text(QStringLiteral("се констатира следната повреда"), 60, 4555, 2995);
    field("povreda", 3085, 4555, 7700);
    rule(3085, 10785, 4785);

    // The turnover read from the daily log.
    text(QStringLiteral(
             "Към датата на протокола,  видно от дневника за дневния оборот, общата сума за периода"),
         60, 4960, 8233);
    text(QStringLiteral("от"), 60, 5275, 224);
    field("data1", 314, 5275, 1726);
    rule(314, 2040, 5505);
    text(QStringLiteral("до"), 2160, 5275, 253);
    field("data2", 2443, 5275, 1697);
    rule(2443, 4140, 5505);
    text(QStringLiteral("е"), 4260, 5275, 139);
    // The turnover with its words goes on in the second line, never cut.
    field("oborot1", 4429, 5300, 6356, kFilledSmall).continuedIn = QStringLiteral("oborot2");
    rule(4429, 10785, 5505);
    field("oborot2", 60, 5615, 10725, kFilledSmall);
    rule(60, 10785, 5820);
    note(QStringLiteral("/цифром, словом/"), 60, 5835, 10725);
    // Right-aligned from 30 with width 2419, the caption ends at 2449, 60 before the values at
    // 2509.
    textRight(QStringLiteral("в това число без") + blanks(3) + QStringLiteral("ДДС (А)"), 30, 6030, 2419);
    field("oborota", 2509, 6030, 3900);
    rule(2509, 6409, 6260);
    textRight(QStringLiteral("с ДДС (Б)"), 1550, 6345, 899);
    field("oborotb", 2509, 6345, 3900);
    rule(2509, 6409, 6575);
    textRight(QStringLiteral("с ДДС (В)"), 1548, 6660, 901);
    field("oborotc", 2509, 6660, 3900);
    rule(2509, 6409, 6890);

    // The tax directorate, the inspector and the service firm.
    text(QStringLiteral("Регистрирано от Териториална Данъчна Дирекция : "), 60, 7065, 4793);
    // The directorate and the inspector have rules and notes but no field, so they are written by
    // hand.
    rule(4883, 10785, 7295);
    note(QStringLiteral("/наименование, код и адрес на Териториалната Данъчна Дирекция/"), 4883, 7310, 5902);
    rule(60, 10785, 7735);
    note(QStringLiteral("/име и телефон на данъчния инспектор/"), 60, 7750, 10725);
    // The filled firm and technician lines stand between the inspector's note at 7750 and the
    // four-copies sentence at 8575.
    firmLine("start2", 7945,
             protfpFirmLine(QStringLiteral("Наименование на сервизната фирма"),
                            QStringLiteral("адрес на сервиза")));
    firmLine("start3", 8260,
             protfpTechnicianLine(QStringLiteral("Име на сервизния техник"), QStringLiteral("телефон")));
    text(QStringLiteral("Настоящия протокол се изготви в четири еднообразни екземпляра, от които по един за"),
         60, 8575, 7959);
    text(QStringLiteral("тримата представители и един за ДАМТН  - София."), 60, 8890, 4723);
    // These rules at 9525 are the base lines of the "1." signature text at 9295 (9295 + 230).
    rule(243, 1557, 9525);
    rule(6573, 7074, 9525);

    // The signatures.
    text(QStringLiteral("1.") + blanks(25) +
             QStringLiteral("представител на Териториална Данъчна Дирекция,код") + blanks(10) +
             QStringLiteral("гр."),
         60, 9295, 7298);
    rule(7388, 9788, 9525);
    // start4 at 9715 has its signature gap ruled at 9945.
    firmLine("start4", 9715, protfpServiceSignatureLine(QStringLiteral("град")));
    rule(243, 1557, 9945);
    rule(243, 1557, 10365);
    // The owner's signature line, ruled at 10365 under its 25 blanks.
    text(QStringLiteral("3.") + blanks(25) + QStringLiteral("собственик на ЕКАФП"), 60, 10135, 3544);
    text(QStringLiteral("Дата, град"), 60, 10555, 972);
    rule(1062, 4662, 10785);

    // Filled by hand by the maker or importer and returned to the tax directorate.
    text(QString(13, u'=') +
             QStringLiteral(
                 " попълва се от представител на фирмата производител / вносител и се връща в ТДД ") +
             QString(16, u'='),
         36, 10960, 10802, kSeparator);
    // Number and date gaps of the "Към протокол" line at 11290, ruled at 11520.
    rule(2791, 3889, 11520);
    rule(3983, 5677, 11520);
    text(QStringLiteral("Към протокол за демонтаж №") + blanks(21) + QStringLiteral("/") + blanks(32) +
             QStringLiteral("на"),
         60, 11290, 5883);
    rule(5973, 10785, 11520);
    note(QStringLiteral("/Териториална Данъчна Дирекция, наименование, код, адрес/"), 5973, 11535, 4812);
    text(QStringLiteral("За Фискално устройство"), 60, 11730, 2252);
    rule(2342, 10785, 11960);
    note(QStringLiteral("/модел, индивидуален № на фиск. у-во, индивидуален № на ФП/"), 2342, 11975, 8443);
    text(QStringLiteral("Собственост на "), 60, 12170, 1513);
    rule(1603, 10785, 12400);
    note(QStringLiteral("/наименование фирма, данъчен номер от НДР/"), 1603, 12415, 9182);
    text(QStringLiteral("При разчитане на фискалната памет от  :"), 60, 12610, 3776);
    rule(3866, 10785, 12840);
    note(QStringLiteral("/фирма производител/вносител/"), 3866, 12855, 6919);
    text(QStringLiteral("е прочетена тотална сума за реализирания оборот :"), 60, 13050, 4771);
    rule(4861, 10785, 13280);
    note(QStringLiteral("/цифром, словом/"), 4861, 13295, 5924);
    // The read turnover below repeats the upper block's captions and rules but has no fields; it
    // is filled by hand.
    textRight(QStringLiteral("в това число без") + blanks(3) + QStringLiteral("ДДС (А)"), 30, 13490, 2419);
    rule(2509, 6409, 13720);
    textRight(QStringLiteral("с ДДС (Б)"), 1550, 13805, 899);
    rule(2509, 6409, 14035);
    textRight(QStringLiteral("с ДДС (В)"), 1548, 14120, 901);
    rule(2509, 6409, 14350);
    text(QStringLiteral("Дата, град"), 60, 14435, 972);
    rule(1062, 5160, 14665);
    text(QStringLiteral("Подпис и печат"), 5400, 14435, 1420);
    rule(6850, 10785, 14665);
    note(QStringLiteral("/фирма производител/вносител/"), 6850, 14680, 3935);
    text(QStringLiteral("Нов номер на модул Фискална Памет : "), 60, 14875, 3615);
    rule(3705, 7305, 15105);

    // The caller receives the complete page.
    return page;
}
