#include "repairs/protfptemplate.h"

#include "platform/print/pagepainter.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace
{

const QString kArial = QStringLiteral("Arial");

const FontSpec kText{kArial, 9.75};
const FontSpec kNote{kArial, 6.75};
const FontSpec kSeparator{kArial, 9, true};
const FontSpec kFilled{kArial, 9.75, true};
const FontSpec kFilledSmall{kArial, 8.25, true};
const FontSpec kFirmLine{kArial, 9.75};

constexpr int kWidth = 10845;
constexpr int kHeight = 15330;
constexpr int kLeft = 60;
constexpr int kRight = kWidth - 60;
constexpr int kGap = 60;         // between a text and the field or rule after it
constexpr int kLineHeight = 255; // a line of 9.75 pt
constexpr int kRuleDrop = 230;   // from a line's top to its rule, just under the descenders
constexpr int kRow = 315;        // pitch of plain rows
constexpr int kNotedRow = 440;   // pitch of rows with a note under the rule
constexpr int kSignatureRow = 420;
constexpr int kBlockGap = 90;

QString blanks(int n)
{
    return QString(n, QLatin1Char(' '));
}

int advance(const QString& text, const FontSpec& font)
{
    return int(std::ceil(QFontMetricsF(pageFont(font)).horizontalAdvance(text)));
}

// Lays the page out from top to bottom; `y` is the top of the current line.
class Layout
{
public:
    explicit Layout(PageModel& page) : page_(page) {}

    int y = 120;

    void next(int pitch) { y += pitch; }

    // A fixed text at x; its right edge.
    int text(const QString& t, int x, const FontSpec& font = kText)
    {
        const int width = advance(t, font) + 30;
        page_.addText(t, x, y, width, kLineHeight, font);
        return x + width - 30;
    }

    // A fixed text right-aligned to end at `right`.
    void textEndingAt(const QString& t, int right)
    {
        const int width = advance(t, kText) + 30;
        page_.addText(t, right - width, y, width, kLineHeight, kText, Qt::AlignRight | Qt::AlignTop);
    }

    int centredLeft(const QString& t, const FontSpec& font = kText) const
    {
        return (kWidth - advance(t, font)) / 2;
    }

    // A fixed text whose runs of three or more blanks are written on by
    // hand, so each gets a rule; its right edge.
    int handwrittenText(const QString& t, int x)
    {
        ruleBlankRuns(t, x);
        return text(t, x);
    }

    // Rules under the blank runs of a text that starts at x.
    void ruleBlankRuns(const QString& t, int x)
    {
        qsizetype i = 0;
        while (i < t.size()) {
            if (t.at(i) != QLatin1Char(' ')) {
                ++i;
                continue;
            }
            qsizetype end = i;
            while (end < t.size() && t.at(end) == QLatin1Char(' '))
                ++end;
            if (end - i >= 3)
                rule(x + advance(t.left(i), kText) + 20, x + advance(t.left(end), kText) - 20);
            i = end;
        }
    }

    void rule(int x1, int x2) { page_.addLine(x1, y + kRuleDrop, x2, y + kRuleDrop); }

    // A named field from x1 to x2 with its rule; the smaller bold type sits
    // lower so that its base line meets the fixed texts'.
    void field(const QString& name, int x1, int x2, const FontSpec& font = kFilled)
    {
        const int drop = font.points < kFilled.points ? 25 : 0;
        page_.addField(name, x1, y + drop, x2 - x1, kLineHeight - drop, font);
        rule(x1, x2);
    }

    // A fixed text, then a field to x2.
    void labelledField(const QString& label, int x, const QString& name, int x2,
                       const FontSpec& font = kFilled)
    {
        field(name, text(label, x) + kGap, x2, font);
    }

    // The small explanation centred under the rule from x1 to x2.
    void note(const QString& t, int x1, int x2)
    {
        page_.addText(t, x1, y + kRuleDrop + 15, x2 - x1, 165, kNote, Qt::AlignHCenter | Qt::AlignTop);
    }

    PageItem& firmLine(const QString& name, const QString& sample)
    {
        return page_.addField(name, kLeft, y, kRight - kLeft, kLineHeight, kFirmLine,
                              Qt::AlignLeft | Qt::AlignTop, sample);
    }

private:
    PageModel& page_;
};

const QString kVatA = QStringLiteral("в това число без   ДДС (А)");
const QString kVatB = QStringLiteral("с ДДС (Б)");
const QString kVatC = QStringLiteral("с ДДС (В)");
const QString kServiceSignaturePrefix = QStringLiteral("2.") + blanks(25);

void addHeading(Layout& l)
{
    const FontSpec title{kArial, 18, true};
    const QString protocol = QStringLiteral("ПРОТОКОЛ");
    l.text(protocol, l.centredLeft(protocol, title), title);
    l.next(480);

    const QString number = QStringLiteral("За демонтаж на Фискална Памет №") + blanks(18) +
                           QStringLiteral("/") + blanks(23) + QStringLiteral("200") + blanks(4) +
                           QStringLiteral("г.");
    l.handwrittenText(number, l.centredLeft(number));
    l.next(kRow);

    // The time is written after the text, on a rule of its own.
    const QString today =
        QStringLiteral("Днес") + blanks(30) + QStringLiteral("200") + blanks(3) + QStringLiteral("г. в");
    const int end = l.handwrittenText(today, l.centredLeft(today) - 600) + kGap;
    l.rule(end, end + 1200);
    l.note(QStringLiteral("/час,минути/"), end, end + 1200);
    l.next(kNotedRow + kBlockGap);
}

void addSiteOwnerAndFirm(Layout& l)
{
    l.labelledField(QStringLiteral("Търговски обект"), kLeft, QStringLiteral("obekt"), kRight, kFilledSmall);
    l.note(QStringLiteral("/наименование, адрес, телефон на търговския обект/"), kLeft, kRight);
    l.next(kNotedRow);

    l.labelledField(QStringLiteral("Собственост на "), kLeft, QStringLiteral("mol1"), kRight, kFilledSmall);
    l.next(kRow);

    constexpr int egnLeft = 7260;
    l.field(QStringLiteral("mol2"), kLeft, egnLeft - 120, kFilledSmall);
    l.labelledField(QStringLiteral("ЕГН"), egnLeft, QStringLiteral("egn"), kRight);
    l.note(QStringLiteral("/име, адрес, телефон на данъчнозадълженото лице/"), kLeft, kRight);
    l.next(kNotedRow);

    l.labelledField(QStringLiteral("Фирма:"), kLeft, QStringLiteral("firma"), kRight, kFilledSmall);
    l.note(QStringLiteral("/юридическо наименование, адрес, телефон/"), kLeft, kRight);
    l.next(kNotedRow);

    constexpr int bulstatLeft = 6480;
    l.labelledField(QStringLiteral("Данъчен номер от НДР"), kLeft, QStringLiteral("dan_nbr"),
                    bulstatLeft - 180);
    l.labelledField(QStringLiteral("БУЛСТАТ"), bulstatLeft, QStringLiteral("bulst"), kRight);
    l.next(kRow + kBlockGap);
}

void addDeviceAndReason(Layout& l)
{
    l.labelledField(QStringLiteral("за фискално устройство модел"), kLeft, QStringLiteral("model"), kRight);
    l.next(kRow);

    l.labelledField(QStringLiteral("пломбиран от"), kLeft, QStringLiteral("proizvod"), kRight, kFilledSmall);
    l.note(QStringLiteral("/фирма производител/вносител, сервизен техник/"), kLeft, kRight);
    l.next(kNotedRow);

    // The second caption begins with a comma, so it follows its field closely.
    constexpr int fpLeft = 5820;
    l.labelledField(QStringLiteral("Индивидуален № на фиск. у-во"), kLeft, QStringLiteral("nmb_eka"), fpLeft);
    l.labelledField(QStringLiteral(", индивидуален № на ФП"), fpLeft, QStringLiteral("nmb_fp"), kRight);
    l.next(kRow);

    l.labelledField(QStringLiteral("се констатира следната повреда"), kLeft, QStringLiteral("povreda"),
                    kRight);
    l.next(kRow + kBlockGap);
}

// The three VAT lines: captions right-aligned before a column of values.
template <class Value> void addVatLines(Layout& l, Value value)
{
    const int valueLeft = kLeft + advance(kVatA, kText) + kGap;
    const QString captions[] = {kVatA, kVatB, kVatC};
    for (int i = 0; i < 3; ++i) {
        l.textEndingAt(captions[i], valueLeft - kGap);
        value(i, valueLeft, valueLeft + 3900);
        l.next(kRow);
    }
}

void addTurnover(Layout& l)
{
    l.text(QStringLiteral(
               "Към датата на протокола,  видно от дневника за дневния оборот, общата сума за периода"),
           kLeft);
    l.next(kRow);

    l.labelledField(QStringLiteral("от"), kLeft, QStringLiteral("data1"), 2040);
    l.labelledField(QStringLiteral("до"), 2160, QStringLiteral("data2"), 4140);
    l.labelledField(QStringLiteral("е"), 4260, QStringLiteral("oborot1"), kRight, kFilledSmall);
    l.next(kRow);

    l.field(QStringLiteral("oborot2"), kLeft, kRight, kFilledSmall);
    l.note(QStringLiteral("/цифром, словом/"), kLeft, kRight);
    l.next(kNotedRow);

    const QString fields[] = {QStringLiteral("oborota"), QStringLiteral("oborotb"),
                              QStringLiteral("oborotc")};
    addVatLines(l, [&](int i, int x1, int x2) { l.field(fields[i], x1, x2); });
    l.next(kBlockGap);
}

void addRegistrationAndFirm(Layout& l)
{
    const int end = l.text(QStringLiteral("Регистрирано от Териториална Данъчна Дирекция : "), kLeft) + kGap;
    l.rule(end, kRight);
    l.note(QStringLiteral("/наименование, код и адрес на Териториалната Данъчна Дирекция/"), end, kRight);
    l.next(kNotedRow);

    l.rule(kLeft, kRight);
    l.note(QStringLiteral("/име и телефон на данъчния инспектор/"), kLeft, kRight);
    l.next(kNotedRow);

    l.firmLine(QStringLiteral("start2"), protfpFirmLine(QStringLiteral("Наименование на сервизната фирма"),
                                                        QStringLiteral("адрес на сервиза")));
    l.next(kRow);
    l.firmLine(QStringLiteral("start3"),
               protfpTechnicianLine(QStringLiteral("Име на сервизния техник"), QStringLiteral("телефон")));
    l.next(kRow);

    l.text(
        QStringLiteral("Настоящия протокол се изготви в четири еднообразни екземпляра, от които по един за"),
        kLeft);
    l.next(kRow);
    l.text(QStringLiteral("тримата представители и един за ДАМТН  - София."), kLeft);
    l.next(kRow + kBlockGap);
}

void addSignatures(Layout& l)
{
    const int end =
        l.handwrittenText(QStringLiteral("1.") + blanks(25) +
                              QStringLiteral("представител на Териториална Данъчна Дирекция,код") +
                              blanks(10) + QStringLiteral("гр."),
                          kLeft) +
        kGap;
    l.rule(end, std::min(end + 2400, kRight));
    l.next(kSignatureRow);

    // The firm's line is written over; its signature blank is the same.
    l.firmLine(QStringLiteral("start4"), protfpServiceSignatureLine(QStringLiteral("град")));
    l.ruleBlankRuns(kServiceSignaturePrefix + QStringLiteral("x"), kLeft);
    l.next(kSignatureRow);

    l.handwrittenText(QStringLiteral("3.") + blanks(25) + QStringLiteral("собственик на ЕКАФП"), kLeft);
    l.next(kSignatureRow);

    const int dateEnd = l.text(QStringLiteral("Дата, град"), kLeft) + kGap;
    l.rule(dateEnd, dateEnd + 3600);
    l.next(kRow + kBlockGap);
}

// Filled by hand by the maker or importer and returned to the tax directorate.
void addReturnedPart(Layout& l)
{
    const QString separator =
        QString(13, QLatin1Char('=')) +
        QStringLiteral(" попълва се от представител на фирмата производител / вносител и "
                       "се връща в ТДД ") +
        QString(16, QLatin1Char('='));
    l.text(separator, l.centredLeft(separator, kSeparator), kSeparator);
    l.next(330);

    const int toEnd = l.handwrittenText(QStringLiteral("Към протокол за демонтаж №") + blanks(21) +
                                            QStringLiteral("/") + blanks(32) + QStringLiteral("на"),
                                        kLeft) +
                      kGap;
    l.rule(toEnd, kRight);
    l.note(QStringLiteral("/Териториална Данъчна Дирекция, наименование, код, адрес/"), toEnd, kRight);
    l.next(kNotedRow);

    struct Ruled {
        const char* text;
        const char* note;
    };
    const Ruled lines[] = {
        {"За Фискално устройство", "/модел, индивидуален № на фиск. у-во, индивидуален № на ФП/"},
        {"Собственост на ", "/наименование фирма, данъчен номер от НДР/"},
        {"При разчитане на фискалната памет от  :", "/фирма производител/вносител/"},
        {"е прочетена тотална сума за реализирания оборот :", "/цифром, словом/"},
    };
    for (const Ruled& r : lines) {
        const int end = l.text(QString::fromUtf8(r.text), kLeft) + kGap;
        l.rule(end, kRight);
        l.note(QString::fromUtf8(r.note), end, kRight);
        l.next(kNotedRow);
    }

    addVatLines(l, [&](int, int x1, int x2) { l.rule(x1, x2); });

    constexpr int signLeft = 5400;
    const int dateEnd = l.text(QStringLiteral("Дата, град"), kLeft) + kGap;
    l.rule(dateEnd, signLeft - 240);
    const int signEnd = l.text(QStringLiteral("Подпис и печат"), signLeft) + kGap;
    l.rule(signEnd, kRight);
    l.note(QStringLiteral("/фирма производител/вносител/"), signEnd, kRight);
    l.next(kNotedRow);

    const int newEnd = l.text(QStringLiteral("Нов номер на модул Фискална Памет : "), kLeft) + kGap;
    l.rule(newEnd, newEnd + 3600);
}

} // namespace

QString protfpFirmLine(const QString& firmNameDoc, const QString& serviceAddress)
{
    return QStringLiteral("Сервизна Фирма : ") + firmNameDoc + QStringLiteral(", ") + serviceAddress;
}

QString protfpTechnicianLine(const QString& technician, const QString& technicianPhone)
{
    return technician + QStringLiteral(", тел.: ") + technicianPhone;
}

QString protfpServiceSignatureLine(const QString& firmTown)
{
    return kServiceSignaturePrefix + QStringLiteral("представител на Сервизна фирма гр. ") + firmTown;
}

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

PageModel protfpDesign()
{
    PageModel page(kWidth, kHeight);
    Layout l(page);
    addHeading(l);
    addSiteOwnerAndFirm(l);
    addDeviceAndReason(l);
    addTurnover(l);
    addRegistrationAndFirm(l);
    addSignatures(l);
    addReturnedPart(l);
    return page;
}
