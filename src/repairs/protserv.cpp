/*
 * Lays out the "Prot_serv" page as two identical protocol copies, each taking half the page height
 * and offset by copy × kCopyHeight, and writes one ProtServContent into both. Every field name
 * passes through protServField or protServArrayField, so the upper and lower copies get distinct
 * names. fillProtServ uses the same mapping, so the design and the fill must name fields alike. A
 * check box is a drawn frame with a field inside it that holds kProtServTick or nothing.
 */
#include "repairs/protserv.h"

#include "platform/print/pagepainter.h"

#include <QFontMetricsF>

#include <cmath>

namespace
{

const QString kArial = QStringLiteral("Arial");

const FontSpec kText{kArial, 9.75};
const FontSpec kBold{kArial, 9.75, true};
const FontSpec kFilled{kArial, 9.75, false, true};
const FontSpec kTitle{kArial, 18, true};
const FontSpec kTick{kArial, 8.25, true};

constexpr int kWidth = 10845;
constexpr int kHeight = 15330;
// Each copy has half of the page.
constexpr int kCopyHeight = kHeight / 2;
constexpr int kLeft = 360;
// The text width between equal margins: 10845 − 720 = 10125.
constexpr int kFull = kWidth - 2 * kLeft;
constexpr int kLine = 255;
// The side of an accessory check box.
constexpr int kBox = 180;

constexpr Qt::Alignment kTopLeft = Qt::AlignLeft | Qt::AlignTop;
constexpr Qt::Alignment kCentre = Qt::AlignHCenter | Qt::AlignTop;

// One accessory box: its field name, its printed caption, and its column and row in the
// accessories block.
struct Check {
    const char* name;
    const char* text;
    int column, row;
};
// The accessories in three columns, as the intake window shows them.
const Check kChecks[] = {
    {"mastilo", "мастилена касета", 0, 0},    {"keys", "ключове", 0, 1},
    {"pasport", "паспорт на ЕКАФП", 0, 2},    {"hartia", "хартиена ролка", 1, 0},
    {"zahr", "захранващ модул", 1, 1},        {"prot_fp", "протоколи за смяна на фискална памет", 1, 2},
    {"kontr_lenta", "контролна лента", 2, 0}, {"kokili", "държачи за хартия", 2, 1},
};
// The left edges of the three accessory columns; column 0 starts at 600.
const int kCheckColumns[] = {kLeft + 240, 3600, 7620};

const QString kSignLine = QStringLiteral("____________________");

// The printed width of a text, trailing blanks included.
int advance(const QString& text, const FontSpec& font)
{
    // Rounded up so the field that follows a text never overlaps its last fraction of a twip.
    return int(std::ceil(QFontMetricsF(pageFont(font)).horizontalAdvance(text)));
}

// Each signature block is two columns. A "Приел"/"Предал" line sits at top with a sign line, and
// the role is centred one line lower under the line's blank part.
void addSignatures(PageModel& page, int top, const QString& leftRole, const QString& rightRole)
{
    page.addText(QStringLiteral("Приел : ") + kSignLine, kLeft + 240, top, 3600, kLine, kText);
    page.addText(leftRole, kLeft + 1000, top + kLine, 2840, kLine, kText, kCentre);
    page.addText(QStringLiteral("Предал : ") + kSignLine, 6300, top, 3900, kLine, kText);
    page.addText(rightRole, 7150, top + kLine, 2840, kLine, kText, kCentre);
}

void addCopy(PageModel& page, int copy)
{
    const int y = copy * kCopyHeight;
    // f gives a field's name in this copy, so the two copies never share a field.
    auto f = [copy](const char* name) { return protServField(QString::fromLatin1(name), copy); };
    const QString blank = QStringLiteral(" ");

    // The number follows the title's closing blanks, which an alignment to
    // the right would swallow.
    const QString title = QStringLiteral("Протокол за сервиз №  ");
    // The title's right end stays at kLeft + 5700 = 6060 whatever its width. For example, a width
    // of 4000 starts it at 2060 and the number field at 6090.
    const int titleWidth = advance(title, kTitle);
    const int titleLeft = kLeft + 5700 - titleWidth;
    page.addText(title, titleLeft, y + 240, titleWidth + 30, 450, kTitle, kTopLeft);
    page.addField(f("nbr"), titleLeft + titleWidth + 30, y + 240, 3000, 450, kTitle, kTopLeft);

    // Two lines high so a long opening sentence can wrap. Its sample is the array's base name.
    page.addField(protServArrayField(QStringLiteral("start2"), copy), kLeft, y + 840, kFull, 2 * kLine, kText,
                  kTopLeft, QStringLiteral("start2"));

    const int device = y + 1380;
    page.addField(f("kasa_typ"), kLeft, device, 2160, kLine, kFilled, kTopLeft, blank);
    page.addText(QStringLiteral("с индивидуален номер "), kLeft + 2220, device, 2280, kLine, kText);
    page.addField(f("kasa_nbr"), kLeft + 4500, device, 1620, kLine, kFilled, kTopLeft, blank);
    page.addText(QStringLiteral("и номер на модула ФП "), kLeft + 6180, device, 2280, kLine, kText);
    page.addField(f("nbr_fp"), kLeft + 8460, device, kFull - 8460, kLine, kFilled, kTopLeft, blank);

    const int owner = y + 1740;
    page.addText(QStringLiteral("собственост на : "), kLeft, owner, 1560, kLine, kText);
    page.addField(f("firma"), kLeft + 1560, owner, 5460, kLine, kFilled, kTopLeft, blank);
    page.addText(QStringLiteral("Д№"), kLeft + 7140, owner, 420, kLine, kText, Qt::AlignRight | Qt::AlignTop);
    page.addField(f("dan_nbr"), kLeft + 7680, owner, kFull - 7680, kLine, kFilled, kTopLeft, blank);

    const int phone = y + 2100;
    page.addText(QStringLiteral("телефон за контакти : "), kLeft, phone, 2040, kLine, kText);
    page.addField(f("phone"), kLeft + 2040, phone, 2700, kLine, kFilled);
    page.addText(QStringLiteral("Описание на повредата : "), kLeft + 4860, phone, 3000, kLine, kText);
    // Three lines for the fault, wrapping.
    page.addField(f("Problem"), kLeft, phone + 300, kFull, 3 * kLine, kFilled);

    // The three fault lines run from 2400 to 3165, so the seal line starts at 3180.
    const int seal = y + 3180;
    page.addText(QStringLiteral("Състояние на пломбата на апарата при приемане : "), kLeft, seal, 5040, kLine,
                 kText);
    page.addField(f("plomba"), kLeft + 5040, seal, kFull - 5040, kLine, kFilled);

    const int accessories = y + 3540;
    page.addText(QStringLiteral("Комплектност на апарата при приемане :"), kLeft, accessories, 5000, kLine,
                 kText);
    for (const Check& c : kChecks) {
        const int left = kCheckColumns[c.column];
        // Rows are 270 apart, starting 300 below the caption. The last row's box ends at 3540 +
        // 300 + 540 + 30 + 180 = 4590, before the term at 4740.
        const int top = accessories + 300 + c.row * 270;
        page.addFrame(left, top + 30, kBox, kBox);
        // The tick field covers exactly the frame, centred, so the mark lands inside the box.
        page.addField(f(c.name), left, top + 30, kBox, kBox, kTick, Qt::AlignCenter);
        const int textLeft = left + kBox + 120;
        // A caption ends where the next column begins.
        const int textRight = c.column < 2 ? kCheckColumns[c.column + 1] - 60 : kLeft + kFull;
        page.addText(QString::fromUtf8(c.text), textLeft, top, textRight - textLeft, kLine, kText);
    }

    const int term = y + 4740;
    page.addText(QStringLiteral("Срок на ремонта : "), kLeft, term, 1680, kLine, kText);
    page.addField(f("srok"), kLeft + 1680, term, 480, kLine, kFilled, kCentre);
    page.addText(QStringLiteral("работни дни."), kLeft + 2220, term, 1500, kLine, kText);

    const int note = y + 5040;
    page.addText(QStringLiteral("Забележка : "), kLeft, note, 1140, kLine, kText);
    page.addField(f("zabel"), kLeft + 1140, note, kFull - 1140, kLine, kFilled);

    page.addField(protServArrayField(QStringLiteral("start3"), copy), kLeft, y + 5400, kFull, kLine, kBold,
                  kTopLeft, QStringLiteral("start3"));
    page.addText(
        QStringLiteral(
            "Сервиза не носи отговорност за изделия непотърсени в двуседмичен срок от датата на приемане."),
        kLeft, y + 5700, kFull, kLine, kText);

    addSignatures(page, y + 6030, QStringLiteral("/сервизен специалист/"),
                  QStringLiteral("/собственик, представител/"));
    // The dotted run is left for the hand-back date and time.
    page.addText(QStringLiteral("Дата и час на получаване от клиента : ") + QString(55, QLatin1Char('.')),
                 kLeft, y + 6660, kFull, kLine, kText);
    addSignatures(page, y + 7020, QStringLiteral("/собственик, представител/"),
                  QStringLiteral("/сервизен специалист/"));
}

} // namespace

// The order follows the table's columns, not kChecks. fillProtServ and callers index
// content.checks by this list, so position i must mean the same box everywhere.
const QStringList& protServChecks()
{
    static const QStringList names = {QStringLiteral("mastilo"),     QStringLiteral("keys"),
                                      QStringLiteral("pasport"),     QStringLiteral("hartia"),
                                      QStringLiteral("kontr_lenta"), QStringLiteral("zahr"),
                                      QStringLiteral("kokili"),      QStringLiteral("prot_fp")};
    return names;
}

// Copy 0 keeps the name. Any other copy appends "1", so "nbr" becomes "nbr1", except that "phone"
// and either spelling of "problem" map to "Phone1" and "Problem1".
QString protServField(const QString& name, int copy)
{
    if (copy == 0)
        return name;
    // The lower copy spells these two with a capital.
    if (name == QLatin1String("phone"))
        return QStringLiteral("Phone1");
    if (name == QLatin1String("Problem") || name == QLatin1String("problem"))
        return QStringLiteral("Problem1");
    return name + QLatin1Char('1');
}

QString protServArrayField(const QString& base, int index)
{
    // For example, base "start3" with index 1 gives "start3(1)".
    return QStringLiteral("%1(%2)").arg(base).arg(index);
}

void setProtServCheck(PageModel& page, const QString& field, bool ticked)
{
    // An unticked box gets an empty text, so it prints as an empty frame.
    page.setField(field, ticked ? kProtServTick : QString());
}

bool protServChecked(const PageModel& page, const QString& field)
{
    // Any text other than exactly the mark reads as unticked.
    return page.field(field) == kProtServTick;
}

QString protServOpening(const QString& dateForm, const QString& time, const QString& firmName)
{
    return QStringLiteral("Днес ") + dateForm + QStringLiteral(" в ") + time +
           QStringLiteral(" часа в сервиза на ") + firmName +
           QStringLiteral(" е приет за ремонт касов апарат ");
}

QString protServContacts(const QString& phones)
{
    return QStringLiteral("За контакти тел.: ") + phones;
}

void fillProtServ(PageModel& page, const ProtServContent& content)
{
    // Pointers into content pair each field name with its value without copying the strings.
    const std::pair<const char*, const QString*> device[] = {
        {"kasa_typ", &content.kasaTyp}, {"kasa_nbr", &content.kasaNbr}, {"nbr_fp", &content.nbrFp},
        {"firma", &content.firma},      {"dan_nbr", &content.danNbr},
    };
    const std::pair<const char*, const QString*> boxes[] = {
        {"phone", &content.phone}, {"Problem", &content.problem}, {"plomba", &content.plomba},
        {"srok", &content.srok},   {"zabel", &content.zabel},
    };
    // Number, device, boxes and checks are the same in both copies; only the field names differ
    // per copy.
    for (int copy = 0; copy < 2; ++copy) {
        page.setField(protServField(QStringLiteral("nbr"), copy), content.nbr);
        for (const auto& [name, text] : device)
            page.setField(protServField(QString::fromLatin1(name), copy), *text);
        for (const auto& [name, text] : boxes)
            page.setField(protServField(QString::fromLatin1(name), copy), *text);
        // content.checks[i] belongs to the i-th name of protServChecks().
        for (int i = 0; i < protServChecks().size(); ++i)
            setProtServCheck(page, protServField(protServChecks().at(i), copy), content.checks[i]);
    }
    // The openings may differ per copy, while both contact lines are built from the same phones.
    for (int copy = 0; copy < 2; ++copy)
        page.setField(protServArrayField(QStringLiteral("start2"), copy), content.opening[copy]);
    for (int copy = 0; copy < 2; ++copy)
        page.setField(protServArrayField(QStringLiteral("start3"), copy), protServContacts(content.contacts));
}

PageModel protServDesign()
{
    PageModel page(kWidth, kHeight);
    // The upper copy first, then the lower one at y = kCopyHeight.
    addCopy(page, 0);
    addCopy(page, 1);
    return page;
}
