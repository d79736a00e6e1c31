/*
 * Lays out a printed subscription-service contract as a PageModel of fixed texts, named fields,
 * one frame and ruled lines, with every position and size in the page's own units. dogovorDesign
 * builds the page by calling the section builders from top to bottom, and each builder adds its
 * items at fixed coordinates. Fields such as Number, Ime_Firma or Variantt are only placed here;
 * their text is set later through setField. fillDogovorFirmLines is one such setter and fills the
 * four firm lines from FirmSettings. The FontSpec constants give each kind of text one shared
 * type, so every section uses the same look.
 */
#include "register/dogovor.h"

#include "common/firmsettings.h"

namespace
{

const QString kArial = QStringLiteral("Arial");

const FontSpec kHead{kArial, 9.75};                    // fixed labels of the head
const FontSpec kFilled{kArial, 9.75, true, true};      // filled fields
const FontSpec kFirmLine{kArial, 8.25, true};          // the firm's authorisation lines
const FontSpec kHeading{kArial, 9, true};              // section headings
const FontSpec kTable{kArial, 9};                      // variant names and the table head
const FontSpec kSmall{kArial, 6.75};                   // clauses and the table's items
const FontSpec kNote{kArial, 8.25, true, false, true}; // the note under the table

// The page is 10725 wide. Clause text starts at kLeft 60 and runs kTextWidth 10605 to 10665,
// leaving 60 on each side.
constexpr int kWidth = 10725;
constexpr int kLeft = 60;
constexpr int kTextWidth = 10605;
// Texts hang from their top edge. Centred and right-aligned texts differ only horizontally, so
// labels in one row share a top.
constexpr Qt::Alignment kCentre = Qt::AlignHCenter | Qt::AlignTop;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignTop;

void addHead(PageModel& page)
{
    page.addText(QStringLiteral("Д О Г О В О Р"), 0, 360, kWidth, 330, {kArial, 12, true}, kCentre);
    page.addText(QStringLiteral("ЗА АБОНАМЕНТНО СЕРВИЗНО ОБСЛУЖВАНЕ НА КАСОВИ АПАРАТИ С ФИСКАЛНА ПАМЕТ"), 0,
                 960, kWidth, 255, {kArial, 9.75, true}, kCentre);

    // The number row runs edge to edge: "№" ends at 4140+270=4410, Number covers 4440–5415, "/"
    // covers 5415–5640 and Data covers 5640–7095.
    page.addText(QStringLiteral("№"), 4140, 1260, 270, 255, kHead, kRight);
    page.addField(QStringLiteral("Number"), 4440, 1260, 975, 255, kFilled);
    page.addText(QStringLiteral("/"), 5415, 1260, 225, 255, kHead, kCentre);
    page.addField(QStringLiteral("Data"), 5640, 1260, 1455, 255, kFilled);

    page.addText(QStringLiteral("Днес"), 3000, 1500, 660, 255, kHead, kRight);
    page.addField(QStringLiteral("Data1"), 3720, 1500, 1335, 255, kFilled);
    page.addText(QStringLiteral("се сключи настоящия договор между:"), 5100, 1500, 5565, 255, kHead);

    // start2, Ime_Firma and Adres_Firma are given a height of 555 instead of the 255 of one-line
    // items, leaving room for texts that wrap.
    page.addField(QStringLiteral("start2"), 60, 1740, 10515, 555, kHead);

    page.addText(QStringLiteral("2."), 300, 2220, 270, 255, kHead, kRight);
    page.addField(QStringLiteral("Ime_Firma"), 600, 2220, 6855, 555, kFilled);
    page.addText(QStringLiteral("със седалище /офис/ находящ се"), 7500, 2220, 3165, 255, kHead);

    page.addText(QStringLiteral("на адрес :"), kLeft, 2700, 990, 255, kHead);
    page.addField(QStringLiteral("Adres_Firma"), 1080, 2700, 4695, 555, kFilled);
    page.addText(QStringLiteral("тел:"), 5640, 2700, 450, 255, kHead, kRight);
    page.addField(QStringLiteral("Phone"), 6120, 2700, 1095, 255, kFilled);
    page.addText(QStringLiteral("наричан за краткост по-долу АБОНАТ"), 7260, 2700, 3405, 495, kHead);

    // The three firm lines are fields so that fillDogovorFirmLines can put the settings into them;
    // here they are only placed and centred.
    page.addField(QStringLiteral("start3"), 300, 3240, 10095, 255, kFirmLine, kCentre);
    page.addField(QStringLiteral("start33"), 300, 3480, 10095, 255, kFirmLine, kCentre);
    page.addField(QStringLiteral("start4"), 1140, 3660, 8355, 255, kFirmLine, kCentre);
}

// A heading spans the full page width, so centring puts it in the middle of the page.
void addHeading(PageModel& page, const QString& text, int top)
{
    page.addText(text, 0, top, kWidth, 240, kHeading, kCentre);
}

// Numbered clauses in the small type, one below the other.
void addClauses(PageModel& page, const QStringList& clauses, int firstTop, int step)
{
    // Each clause is placed `step` below the one before, with a height of step − 15, leaving a gap
    // of 15. For example, addServiceDuties with 5940 and 360 places its six clauses at 5940, 6300,
    // 6660, 7020, 7380 and 7740, each 345 high.
    int top = firstTop;
    for (const QString& clause : clauses) {
        page.addText(clause, kLeft, top, kTextWidth, step - 15, kSmall);
        top += step;
    }
}

void addGeneralTerms(PageModel& page)
{
    addHeading(page, QStringLiteral("I.ОБЩИ ПОЛОЖЕНИЯ."), 3960);
    page.addText(
        QStringLiteral("(1) АБОНАТЪТ възлага, а СЕРВИЗА приема да извършва ремонт и сервизно обслужване на "
                       "посочените по-долу електронни касови апарати с фискална"),
        kLeft, 4200, kTextWidth, 240, kSmall);
    // The small type sits lower so that its base line meets the head labels'.
    page.addText(QStringLiteral("памет, собственост на АБОНАТА:"), kLeft, 4495, 2200, 200, kSmall);
    page.addText(QStringLiteral("ЕКАФП ТИП :"), 2220, 4440, 1470, 255, kHead, kRight);
    page.addField(QStringLiteral("Model"), 3720, 4440, 2895, 255, kFilled);
    page.addText(QStringLiteral("КАСОВ НОМЕР :"), 6660, 4440, 1710, 255, kHead, kRight);
    page.addField(QStringLiteral("Number_EKA"), 8400, 4440, 1815, 255, kFilled);

    page.addText(QStringLiteral("Адрес на обекта:"), kLeft, 4680, 1900, 255, kHead);
    page.addField(QStringLiteral("Adres_Obekt"), 1980, 4680, 4035, 495, kFilled);
    page.addText(QStringLiteral("Тип на обекта :"), 5880, 4680, 1530, 255, kHead, kRight);
    page.addField(QStringLiteral("Ime_Obekt"), 7440, 4680, 3135, 555, kFilled);

    page.addText(QStringLiteral("(2) Договора влиза в сила от датата на подписването му и е валиден до :"),
                 kLeft, 5220, 5250, 200, kSmall);
    // The End_Data field starts at 5160, 60 above its 5220 caption, because the filled type is
    // larger than the small caption type.
    page.addField(QStringLiteral("End_Data"), 5340, 5160, 1695, 255, kFilled);
    page.addText(
        QStringLiteral("(3) Срокът на договора може да бъде продължен по взаимно съгласие на страните, като "
                       "новият срок се заверява с печата на СЕРВИЗА."),
        kLeft, 5400, kTextWidth, 200, kSmall);
}

void addServiceDuties(PageModel& page)
{
    addHeading(page, QStringLiteral("II. ПРАВА И ЗАДЪЛЖЕНИЯ НА СЕРВИЗА."), 5640);
    // Longer clauses get the same 360 step as short ones, since the step is fixed per section
    // rather than measured.
    addClauses(
        page,
        {
            QStringLiteral(
                "(1) СЕРВИЗЪТ се задължава да поддържа в техническа изправност електронните касови "
                "апарати с фискална памет на АБОНАТА."),
            QStringLiteral(
                "(2) СЕРВИЗЪТ отстранява възникналите повреди в сроковете, определени с наредбата: до "
                "два работни дни за ЕКАФП без фискалната памет и до 5 работни дни при повредена "
                "фискална памет, считано от заверяването на протокола за нейния демонтаж."),
            QStringLiteral("(3) СЕРВИЗЪТ консултира АБОНАТА по всички въпроси, свързани с експлоатацията на "
                           "ЕКАФП."),
            QStringLiteral(
                "(4) СЕРВИЗЪТ има право да изисква от АБОНАТА осигуряването на нормални условия за "
                "работа на ЕКАФП."),
            QStringLiteral("(5) СЕРВИЗЪТ води досие на всеки обслужван от него ЕКАФП."),
            QStringLiteral(
                "(6) След всеки ремонт или профилактика СЕРВИЗЪТ пломбира ЕКАФП със своята пломба."),
        },
        5940, 360);
}

void addSubscriberDuties(PageModel& page)
{
    addHeading(page, QStringLiteral("III. ПРАВА И ЗАДЪЛЖЕНИЯ НА АБОНАТА"), 8040);
    // Nine clauses at a step of 315 start at 8340 and place the last one at 8340 + 8×315 = 10860.
    addClauses(
        page,
        {
            QStringLiteral(
                "(1) АБОНАТЪТ се задължава да ползва техническото обслужване на ЕКАФП, извършвано от "
                "СЕРВИЗА."),
            QStringLiteral("(2) АБОНАТЪТ спазва инструкцията за експлоатация на ЕКАФП."),
            QStringLiteral(
                "(3) АБОНАТЪТ изпълнява изискванията на сервизния техник за правилната работа на ЕКАФП, "
                "включително осигурява за своя сметка отделна захранваща линия."),
            QStringLiteral(
                "(4) При повреда АБОНАТЪТ вписва неизправността в паспорта на ЕКАФП и заявява ремонт пред "
                "СЕРВИЗА."),
            QStringLiteral("(5) При ремонт АБОНАТЪТ предоставя на СЕРВИЗА ключовете и паспорта на ЕКАФП."),
            QStringLiteral("(6) При ремонт АБОНАТЪТ предоставя на СЕРВИЗА и контролната лента на ЕКАФП."),
            QStringLiteral(
                "(7) АБОНАТЪТ заверява протокола за смяна на фискалната памет в данъчната служба, в която е "
                "регистриран."),
            QStringLiteral(
                "(8) АБОНАТЪТ не допуска разпломбиране или препрограмиране на ЕКАФП от лица, които не са "
                "упълномощени от СЕРВИЗА."),
            QStringLiteral("(9) АБОНАТЪТ взема мерки срещу проникването на насекоми в ЕКАФП."),
        },
        8340, 315);
}

void addVariantTable(PageModel& page)
{
    addHeading(page, QStringLiteral("IV. УСЛУГИ ВКЛЮЧЕНИ В ДОГОВОРА:"), 11100);
    page.addText(QStringLiteral(
                     "(1) Услугите предмет на настоящия договор са упоменати в следващата таблица вариант,"),
                 kLeft, 11340, 6200, 200, kSmall);
    page.addField(QStringLiteral("Variantt"), 6300, 11280, 1455, 255, kFilled);

    // The frame is 10215 by 1695. The divider at 1920 splits the name column (1560 wide) from the
    // terms column.
    constexpr int left = 360, right = 10575, top = 11520, bottom = 13215, divider = 1920;
    page.addFrame(left, top, right - left, bottom - top);
    page.addLine(divider, top, divider, bottom);
    // These three lines split the frame into a head row from 11520 to 11760, rows of 480 starting
    // at 11760 and 12240, and a last row from 12720 to 13215 (495).
    for (int y : {11760, 12240, 12720})
        page.addLine(left, y, right, y);

    constexpr int nameWidth = divider - left;
    // Items start 90 right of the divider, at 2010, and end 60 short of the frame: 10575 − 2010 −
    // 60 = 8505 wide.
    constexpr int itemLeft = divider + 90, itemWidth = right - itemLeft - 60;
    page.addText(QStringLiteral("Вариант №"), left, 11545, nameWidth, 215, kTable, kCentre);
    page.addText(QStringLiteral("Договорни условия за сервиз"), divider, 11545, right - divider, 215, kTable,
                 kCentre);

    // The first item is the same in every variant, so it is written once and drawn into each row.
    const QString card = QStringLiteral("1.Водене на индивидуален картон на ЕКАФП.");
    struct Row {
        int top;
        QString name;
        QString note;
        QString second;
    };
    const Row rows[] = {
        {11760, QStringLiteral("Вариант №1"), QStringLiteral("/гаранционни ЕКАФП/"),
         QStringLiteral("2.Безплатен ремонт съгласно условията за гаранционна поддръжка.")},
        {12240,
         QStringLiteral("Вариант №2"),
         {},
         QStringLiteral("2.Заплащане на евентуални повреди съгласно ценоразпис на СЕРВИЗА.")},
        {12720,
         QStringLiteral("Вариант №3"),
         {},
         QStringLiteral(
             "2.Безплатен ремонт в сервиза и безплатни резервни части с изключение на фискален модул и "
             "печатащо устройство.")},
    };
    for (const Row& r : rows) {
        // A row without a note centres its name lower, at top+130. A row with a note puts the name
        // at top+40 and the note at top+260. For example, Variant 1 at 11760 places its name at
        // 11800 and its note at 12020.
        if (r.note.isEmpty()) {
            page.addText(r.name, left, r.top + 130, nameWidth, 215, kTable, kCentre);
        } else {
            page.addText(r.name, left, r.top + 40, nameWidth, 215, kTable, kCentre);
            page.addText(r.note, left, r.top + 260, nameWidth, 180, kSmall, kCentre);
        }
        // Both items of a row sit at fixed offsets, top+60 and top+260, whatever the variant's
        // text length.
        page.addText(card, itemLeft, r.top + 60, itemWidth, 180, kSmall);
        page.addText(r.second, itemLeft, r.top + 260, itemWidth, 180, kSmall);
    }

    page.addText(
        QStringLiteral("Забележка : Посещения на място на обекта се заплащат допълнително, независимо от "
                       "избрания вариант."),
        kLeft, 13200, kTextWidth, 225, kNote, kCentre);
}

void addClosingTerms(PageModel& page)
{
    // Numbering continues from (2) because clause (1) of this section is drawn above the table.
    // With a step of 450 the clauses stand at 13440, 13890 and 14340, each 435 high.
    addClauses(page,
               {
                   QStringLiteral(
                       "(2) Абонаментната такса не покрива отстраняването на повреди, причинени от небрежна "
                       "експлоатация, нито допълнителното програмиране и обучението на персонала, които се "
                       "заплащат по ценоразписа на СЕРВИЗА."),
                   QStringLiteral(
                       "(3) СЕРВИЗЪТ не носи отговорност за блокирания на ЕКАФП, причинени от действия на "
                       "операторите."),
                   QStringLiteral(
                       "(4) СЕРВИЗЪТ не носи отговорност за неизпълнение, причинено от обстоятелства извън "
                       "неговия контрол, като липса на резервни части и фискални модули или непреодолима "
                       "сила."),
               },
               13440, 450);

    // The two signature lines share the top 15060, which leaves 270 to the page height of 15330.
    page.addText(QStringLiteral("АБОНАТ:_____________________"), 600, 15060, 4200, 255, kHead);
    page.addText(QStringLiteral("СЕРВИЗ:________________________"), 6300, 15060, 4300, 255, kHead);
}

} // namespace

PageModel dogovorDesign()
{
    // The page is kWidth wide and 15330 high. The builders add items in order from the page head
    // to the signatures.
    PageModel page(kWidth, 15330);
    addHead(page);
    addGeneralTerms(page);
    addServiceDuties(page);
    addSubscriberDuties(page);
    addVariantTable(page);
    addClosingTerms(page);
    return page;
}

void fillDogovorFirmLines(PageModel& page, const FirmSettings& firm)
{
    // Each firm line is built by concatenating fixed text with settings. An empty setting simply
    // drops out, so start2 still begins with "     1. ", whose five spaces indent the first
    // party's line.
    page.setField(QStringLiteral("start2"), QStringLiteral("     1. ") + firm.FirmName +
                                                QStringLiteral(", представляван от ") + firm.ServiceHead +
                                                QStringLiteral(" , наричан за краткост по-долу СЕРВИЗ и:"));
    page.setField(QStringLiteral("start3"),
                  firm.FirmName +
                      QStringLiteral(" Е УПЪЛНОМОЩЕН ОТ ДАМТН ДА ПОДДЪРЖА ЕЛЕКТРОННИ КАСОВИ АПАРАТИ С"));
    // The firm's statement is split over start3 and start33 because each field is one 255-high
    // line of 10095 width.
    page.setField(QStringLiteral("start33"), QStringLiteral("ФИСКАЛНА ПАМЕТ С УДОСТОВЕРЕНИЯ ") + firm.CertNumbers);
    page.setField(QStringLiteral("start4"), QStringLiteral("ЗА КОНТАКТИ : ") + firm.ServiceAddress +
                                                QStringLiteral(", тел.: ") + firm.ContractPhones);
}
