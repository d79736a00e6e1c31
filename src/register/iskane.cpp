/*
 * Builds the one-page design of the notification to the tax directorate as a PageModel. The page
 * holds fixed texts, named fields for the values filled in later, ruled lines for handwriting and
 * four tick frames. iskaneDesign adds the sections from the top of the page down. Every position
 * is absolute on a page 10845 wide and 15330 high. The helpers only fix a height, font or
 * alignment, so each call reads as left, top, width.
 */
#include "register/iskane.h"

namespace
{

const QString kArial = QStringLiteral("Arial");

const FontSpec kText{kArial, 9.75};
// Filled values use a larger, 11.25 font than the 9.75 fixed text.
const FontSpec kFilled{kArial, 11.25, true, true};
const FontSpec kCaption{kArial, 6.75}; // the small captions in parentheses

// kLeft and kRightEdge leave a 90 margin at each side of the page: 10845 - 90 = 10755.
constexpr int kWidth = 10845;
constexpr int kLeft = 90;
constexpr int kRightEdge = 10755;
constexpr Qt::Alignment kCentre = Qt::AlignHCenter | Qt::AlignTop;
constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignTop;

// A thin line for hand entry or under a filled field.
void addRule(PageModel& page, int left, int right, int y)
{
    // Every rule is horizontal, because both ends share y, and each is drawn with the same value
    // 10.
    page.addLine(left, y, right, y, 10);
}

// A filled field with its line along its lower edge; the line stops short of
// a caption that reaches into the field.
void addFilled(PageModel& page, const QString& name, int left, int top, int width, int ruleRight = 0)
{
    // Every filled field is 255 high, so its rule lies at top + 255. For example, Label1 at top
    // 4140 gets its line at 4395.
    constexpr int height = 255;
    page.addField(name, left, top, width, height, kFilled);
    // A ruleRight of 0 means the line runs the field's full width. Number_EKA passes 7950, so its
    // line ends there instead of at 6420 + 1635 = 8055, clear of the caption that starts at 7950.
    addRule(page, left, ruleRight > 0 ? ruleRight : left + width, top + height);
}

void text(PageModel& page, const QString& t, int left, int top, int width,
          Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop)
{
    page.addText(t, left, top, width, 255, kText, align);
}

void caption(PageModel& page, const QString& t, int top)
{
    // Captions span the whole page width and are centred, 180 high in the small font, under the
    // field they name.
    page.addText(t, 0, top, kWidth, 180, kCaption, kCentre);
}

void addAddressee(PageModel& page)
{
    text(page, QStringLiteral("Входящ №_____________/______________________г."), kLeft, 360, 5000);
    text(page, QStringLiteral("ДО"), 6300, 360, 540);
    addRule(page, 6900, kRightEdge, 615);
    text(page, QStringLiteral("Подпис и печат "), kLeft, 600, 3000);
    text(page, QStringLiteral("ТДД"), 6300, 720, 540);
    addRule(page, 6900, kRightEdge, 975);

    // The title is centred across the full page width, in a box 480 high for the 18-point bold
    // font.
    page.addText(QStringLiteral("У В Е Д О М Л Е Н И Е"), 0, 2280, kWidth, 480, {kArial, 18, true}, kCentre);
}

void addClient(PageModel& page)
{
    text(page, QStringLiteral("Долуподписаният"), kLeft, 4200, 1740);
    addFilled(page, QStringLiteral("Label1"), 1860, 4140, 8895);
    caption(page,
            QStringLiteral("(собствено,бащино,фамилно име на представителя на данъчнозадълженото лице)"),
            4440);

    text(page, QStringLiteral("ЕГН:"), kLeft, 4680, 720);
    addFilled(page, QStringLiteral("Label3"), 840, 4620, 3555);
    // The text runs from 4440 to the right edge, 10755 - 4440 = 6315 wide. It starts just after
    // the ЕГН field ends at 840 + 3555 = 4395.
    text(page, QStringLiteral(", като представляващ / управител или упълномощено лице / на"), 4440, 4680,
         kRightEdge - 4440);

    addFilled(page, QStringLiteral("Label4"), 180, 5040, 10635);
    caption(page, QStringLiteral("(наименование на предприятието)"), 5340);

    text(page, QStringLiteral("с инд.№ от НДР  "), kLeft, 5640, 1740);
    addFilled(page, QStringLiteral("Label12"), 1860, 5520, 3795);
    text(page, QStringLiteral("БУЛСТАТ"), 5760, 5640, 1140, kRight);
    addFilled(page, QStringLiteral("Label19"), 6960, 5520, 3855);

    text(page, QStringLiteral("Адрес на управление: ул.,№"), kLeft, 6060, 2640);
    addFilled(page, QStringLiteral("Label20"), 2760, 6000, 7995);

    text(page, QStringLiteral("Населено място:"), kLeft, 6540, 1710);
    addFilled(page, QStringLiteral("Label22"), 1800, 6480, 3795);
    text(page, QStringLiteral("Община:"), 5700, 6540, 840, kRight);
    addFilled(page, QStringLiteral("Label41"), 6600, 6480, 4155);

    text(page,
         QStringLiteral("Телефон:______________________Телекс:________________Факс:_________________e-mail:"
                        "______________________"),
         kLeft, 6960, kWidth - kLeft);
    // Label35 lies over the first blank of the phone line and gets no rule of its own, because the
    // underscores in the text already draw one.
    page.addField(QStringLiteral("Label35"), 960, 6900, 2235, 255, kFilled);
}

void addDevice(PageModel& page)
{
    // The caption is as long as the space before the field allows.
    text(page, QStringLiteral("фискално устройство : "), 0, 7380, 2100, kRight);
    addFilled(page, QStringLiteral("Model"), 2100, 7320, 3555);
    text(page, QStringLiteral("инд. №"), 5700, 7380, 690, kRight);
    // "инд. № на ФП" is wider than the room between the two fields.
    addFilled(page, QStringLiteral("Number_EKA"), 6420, 7320, 1635, 7950);
    text(page, QStringLiteral("инд. № на ФП"), 7950, 7380, 1320, kRight);
    addFilled(page, QStringLiteral("Number_FP"), 9300, 7320, 1515);

    text(page, QStringLiteral("в "), kLeft, 7860, 210);
    addFilled(page, QStringLiteral("Label37"), 300, 7800, 10395);
    caption(page, QStringLiteral("(наименование на търговския обект)"), 8100);

    text(page, QStringLiteral("Адрес на обекта: улица №"), kLeft, 8340, 2460);
    addFilled(page, QStringLiteral("Label42"), 2580, 8280, 8175);

    text(page, QStringLiteral("Населено място:"), kLeft, 8820, 1590);
    addFilled(page, QStringLiteral("Label40"), 1680, 8760, 3915);
    text(page, QStringLiteral("Община:"), 5700, 8820, 840, kRight);
    // The site's municipality, phone and fax get only rules, with no field, so they are written by
    // hand.
    addRule(page, 6600, kRightEdge, 9015);

    text(page, QStringLiteral("Телефон:"), kLeft, 9300, 900);
    addRule(page, 1080, 5595, 9555);
    text(page, QStringLiteral("Факс:"), 5700, 9300, 840, kRight);
    addRule(page, 6600, kRightEdge, 9555);
}

void addReasons(PageModel& page)
{
    text(page, QStringLiteral("Да ми бъде заверено Уведомление за :"), kLeft, 9780, 6000);
    const QString reasons[] = {
        QStringLiteral("Промяна в наименованието на търговския обект"),
        QStringLiteral("Смяна на адреса на търговския обект"),
        QStringLiteral("Издаване дубликат на паспорт на ФУ поради загубване, повреждане или унищожаване"),
        QStringLiteral("Загубване, кражба, унищожаване на фискално устройство и/или книгата за дневните "
                       "финансови отчети"),
    };
    // Each reason gets a 375 square frame with its text 180 to the right. Rows step 480, so the
    // four rows start at 10200, 10680, 11160 and 11640.
    constexpr int square = 375;
    int top = 10200;
    for (const QString& reason : reasons) {
        page.addFrame(kLeft, top, square, square);
        // The text width is what is left up to the right edge: 10755 - 90 - 375 - 180 = 10110. The
        // 450 height leaves room for a second line.
        page.addText(reason, kLeft + square + 180, top + 60, kRightEdge - kLeft - square - 180, 450, kText);
        top += 480;
    }
}

void addSignatures(PageModel& page)
{
    text(page, QStringLiteral("Дата:"), kLeft, 13740, 600);
    addRule(page, 840, 3300, 13995);
    text(page, QStringLiteral("Гр."), kLeft, 14100, 600);
    addRule(page, 840, 3300, 14355);
    text(page, QStringLiteral("Подпис:"), 4080, 13920, 840, kRight);
    addRule(page, 4980, 7200, 14175);
    // The stamp caption fills the space right of the signature rule: 10755 - 7440 = 3315 wide,
    // centred.
    page.addText(QStringLiteral("(печат на данъчнозадълженото лице)"), 7440, 13980, kRightEdge - 7440, 180,
                 kCaption, kCentre);
}

} // namespace

PageModel iskaneDesign()
{
    // The page height leaves room below the lowest element, the rule under "Гр." at 14355.
    PageModel page(kWidth, 15330);
    addAddressee(page);
    addClient(page);
    addDevice(page);
    addReasons(page);
    addSignatures(page);
    return page;
}
