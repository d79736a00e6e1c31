/*
 * Builds the one-page certificate as a list of placed texts and fills its named fields from the
 * boxes of a report-record window. upperPlaces and lowerPlaces return Place rows, either fixed
 * texts or named fields with design texts, and svidetelstvoDesign adds them to a PageModel of
 * kPageWidth by kPageHeight. FillCertificate resets the page held by the template registry to that
 * design. It then reads the window's boxes by object name, trimmed, and writes each group of
 * fields only when every part that group needs is present. PreviewCertificate and PrintCertificate
 * both call FillCertificate first, so the output matches the boxes as they stand.
 */
#include "reportrecords/svidetelstvo.h"

#include "common/procedures.h"
#include "platform/print/templateregistry.h"
#include "platform/ui/messages.h"
#include "platform/ui/windowsetup.h"
#include "platform/ui/reading.h"
#include "register/fiscorastate.h"

#include <QWidget>

namespace
{

// Four of the five fonts below share this family; only T uses another.
const QString kArial = QStringLiteral("Arial");

// R sets the fixed dotted lines, B most filled-in values, S the small hints, and T and U the two
// heading lines.
const FontSpec R{kArial, 9.75};
const FontSpec B{kArial, 9.75, true};
const FontSpec S{kArial, 6.75}; // the small hints in parentheses
const FontSpec T{QStringLiteral("Times New Roman"), 27.75, true};
const FontSpec U{kArial, 14.25};

// kLeft serves the lines and long values; kCentred serves the hints, the heading and the short
// values such as dates and numbers.
constexpr Qt::Alignment kLeft = Qt::AlignLeft | Qt::AlignTop;
constexpr Qt::Alignment kCentred = Qt::AlignHCenter | Qt::AlignTop;

// These are in the same units as every Place's left, top, width and height. The lowest text, the
// final signature at 14880 with height 255, ends within 15330.
constexpr int kPageWidth = 10845;
constexpr int kPageHeight = 15330;

// Makes the dotted blank that a value is written over. The count is in characters, not in page
// units, and 0 gives an empty string.
QString dots(int count)
{
    return QString(count, u'.');
}

// One text of the page: a named field when `name` is set, else a fixed text.
struct Place {
    // Null for a fixed text. Otherwise it is the Latin-1 field name that FillCertificate passes to
    // setField.
    const char* name;
    int left, top, width, height;
    // Points at one of this file's static FontSpec constants, so it stays valid after a list of
    // places is returned by value.
    const FontSpec* font;
    Qt::Alignment align;
    // For a named field, this is its design text: what prints while the fill leaves the field
    // unset, e.g. the dotted date blank of start1.
    QString text;
};

// This is the contract number and validity line of slot а), repeated in every later slot. Fields
// start16, start166 and start1666 sit over its three dotted runs.
QString contractLine()
{
    return QStringLiteral("Сервизен договор № ") + dots(24) + QStringLiteral(" валиден от ") + dots(34) +
           QStringLiteral(" до ") + dots(34);
}

// The heading, items 1 to 4 and slot а) of item 5, in order of top, then left.
QVector<Place> upperPlaces()
{
    // The same hint sits under both the central-unit line and the columns line.
    const QString fuelHint = QStringLiteral("(попълва се само за ЕСФП за продажба на течни горива)");
    // Fields are placed slightly above the line they fill, e.g. start2 at 1260 over item 1 at
    // 1320. start3, lbl8 and lbl10 are named fields that carry whole dotted lines, so the fill can
    // replace those lines.
    return {
        {nullptr, 1680, 0, 7575, 615, &T, kCentred, QStringLiteral("С В И Д Е Т Е Л С Т В О")},
        {nullptr, 2460, 540, 6075, 375, &U, kCentred,
         QStringLiteral("за регистрация на фискално устройство")},
        {"start1", 4080, 960, 2835, 255, &B, kCentred, dots(35) + QStringLiteral(" г.")},
        {"start2", 2340, 1260, 2475, 255, &B, kCentred, {}},
        {"start22", 5820, 1260, 2475, 255, &B, kCentred, {}},
        {nullptr, 420, 1320, 9915, 255, &R, kLeft,
         QStringLiteral("1.Номер от НДР/ЕГН ") + dots(39) + QStringLiteral(", БУЛСТАТ ") + dots(59)},
        {"start3", 420, 1620, 9915, 975, &R, kLeft, QStringLiteral("2.Собственост на ") + dots(121)},
        {"start33", 2040, 1620, 7455, 735, &B, kLeft, {}},
        {nullptr, 3120, 2340, 3255, 255, &S, kCentred,
         QStringLiteral("(име и адрес на данъчнозадълженото лице)")},
        {"start4", 2220, 2520, 7155, 255, &B, kLeft, {}},
        {nullptr, 420, 2580, 9315, 255, &R, kLeft, QStringLiteral("представлявана от ") + dots(119)},
        {nullptr, 2100, 2760, 3135, 255, &S, kCentred,
         QStringLiteral("(трите имена на управителя на фирмата)")},
        {nullptr, 420, 2880, 10155, 375, &R, kLeft,
         QStringLiteral("3. Териториална данъчна дирекция по данъчна регистрация на фирмата :")},
        {"start5", 420, 3120, 9315, 255, &B, kLeft, {}},
        {nullptr, 420, 3180, 9735, 375, &R, kLeft, QStringLiteral(" ") + dots(147)},
        {nullptr, 360, 3420, 3375, 255, &S, kCentred, QStringLiteral("(наименование,  адрес на ТДД)")},
        {"start6", 3300, 3480, 6015, 255, &B, kLeft, {}},
        {nullptr, 420, 3540, 9735, 375, &R, kLeft,
         QStringLiteral("4. Фискално устройство модел ") + dots(101)},
        {nullptr, 2820, 3720, 4995, 255, &S, kCentred,
         QStringLiteral("(наименование на модела, вписано в паспорта на устройството)")},
        {"start7", 3900, 3840, 5475, 255, &B, kLeft, {}},
        {nullptr, 420, 3900, 9735, 375, &R, kLeft,
         QStringLiteral("с централно регистриращо устройство ") + dots(90)},
        {nullptr, 3240, 4080, 4995, 255, &S, kCentred, fuelHint},
        {"lbl8", 420, 4320, 9735, 375, &R, kLeft,
         QStringLiteral("с бензино-(газо-) колонки тип ") + dots(104)},
        {"start8", 3060, 4320, 6015, 675, &B, kLeft, {}},
        {"lbl10", 420, 4740, 9735, 375, &R, kLeft, QStringLiteral(" ") + dots(147) + QStringLiteral(",")},
        {nullptr, 3240, 4980, 4995, 255, &S, kCentred, fuelHint},
        {"start11", 4140, 5220, 1035, 255, &B, kCentred, {}},
        {"start111", 5340, 5220, 1995, 255, &B, kCentred, {}},
        {nullptr, 420, 5280, 9735, 375, &R, kLeft,
         QStringLiteral("одобрен със свидетелство на ДАМТН № ") + dots(17) + QStringLiteral("/") + dots(35)},
        {"start12", 4860, 5460, 2475, 255, &B, kCentred, {}},
        {nullptr, 420, 5520, 9735, 375, &R, kLeft,
         QStringLiteral("Индивидуален номер на фискалното устройство ") + dots(42)},
        {"start13", 4440, 5700, 2655, 255, &B, kCentred, {}},
        {nullptr, 420, 5760, 9735, 375, &R, kLeft,
         QStringLiteral("Индивидуален номер на фискалната памет ") + dots(50)},
        {nullptr, 420, 6000, 3555, 255, &R, kLeft, QStringLiteral("5. Сервизна фирма:")},
        {"start14", 660, 6300, 8655, 255, &B, kLeft, {}},
        {nullptr, 420, 6360, 9735, 375, &R, kLeft, QStringLiteral(" а)") + dots(145)},
        {nullptr, 540, 6540, 3915, 255, &S, kCentred,
         QStringLiteral("(наименование,адрес и телефон на сервизната фирма)")},
        {"start15", 480, 6720, 8895, 255, &B, kLeft, {}},
        {nullptr, 420, 6780, 9735, 375, &R, kLeft, QStringLiteral(" ") + dots(148)},
        {nullptr, 480, 6960, 3915, 255, &S, kCentred,
         QStringLiteral("(собствено и фамилно име на сервизния техник)")},
        {"start16", 2340, 7140, 1515, 255, &B, kCentred, {}},
        {"start166", 4920, 7140, 2055, 255, &B, kCentred, {}},
        {"start1666", 7260, 7140, 2115, 255, &B, kCentred, {}},
        {nullptr, 420, 7200, 9315, 255, &R, kLeft, contractLine()},
        {nullptr, 8820, 7500, 1695, 255, &R, kLeft, QStringLiteral("подпис / печат")},
    };
}

// Slots б) to д) of item 5: slot а)'s fixed texts, for later service firms.
struct Slot {
    // letterDots is 145 for every slot except г, where it is 146.
    char16_t letter;
    int letterTop, letterDots;
    int firmHintLeft, firmHintTop, firmHintWidth;
    // The top of the technician blank line, which has 148 dots.
    int blankTop;
    int techHintLeft, techHintTop, techHintWidth;
    int contractTop, signatureTop;
};

// Within each slot, the tops lie at fixed offsets from letterTop: +180 hint, +420 blank, +600
// technician hint, +840 contract, +1140 signature. For б: 7800, 7980, 8220, 8400, 8640, 8940.
// Successive slots start 1380, 1440 and 1440 apart.
const Slot kLaterSlots[] = {
    {u'б', 7800, 145, 540, 7980, 4035, 8220, 480, 8400, 3975, 8640, 8940},
    {u'в', 9180, 145, 540, 9360, 4035, 9600, 420, 9780, 4215, 10020, 10320},
    {u'г', 10620, 146, 480, 10800, 4215, 11040, 480, 11220, 4095, 11460, 11760},
    {u'д', 12060, 145, 480, 12240, 4215, 12480, 480, 12660, 4155, 12900, 13200},
};

// Gives six fixed texts for each of the four later slots, then three for the confirmation: 27
// places, none of them named, so the fill never writes into this part.
QVector<Place> lowerPlaces()
{
    QVector<Place> places;
    // Slots are taken in array order, which keeps the places ordered by top.
    for (const Slot& s : kLaterSlots) {
        places.append({nullptr, 420, s.letterTop, 9735, 375, &R, kLeft,
                       QStringLiteral(" ") + QChar(s.letter) + QStringLiteral(")") + dots(s.letterDots)});
        places.append({nullptr, s.firmHintLeft, s.firmHintTop, s.firmHintWidth, 255, &S, kCentred,
                       QStringLiteral("(наименование,адрес и телефон на сервизната фирма)")});
        places.append({nullptr, 420, s.blankTop, 9735, 375, &R, kLeft, QStringLiteral(" ") + dots(148)});
        places.append({nullptr, s.techHintLeft, s.techHintTop, s.techHintWidth, 255, &S, kCentred,
                       QStringLiteral("(собствено и фамилно име на сервизния техник)")});
        places.append({nullptr, 420, s.contractTop, 9315, 255, &R, kLeft, contractLine()});
        places.append(
            {nullptr, 8820, s.signatureTop, 1695, 255, &R, kLeft, QStringLiteral("подпис / печат")});
    }
    // The directorate's confirmation.
    places.append({nullptr, 420, 13740, 9615, 615, &R, kLeft,
                   QStringLiteral("Териториална данъчна дирекция ") + dots(31) +
                       QStringLiteral(" потвърждава, че фискалното устройство е регистрирано в данъчната "
                                      "администрация. ")});
    places.append({nullptr, 420, 14340, 10155, 375, &R, kLeft,
                   QStringLiteral("Дата ") + dots(20) + QStringLiteral("   Данъчен орган:") + dots(60)});
    places.append({nullptr, 8820, 14880, 1695, 255, &R, kLeft, QStringLiteral("подпис / печат")});
    return places;
}

// Trimming makes a box holding only spaces count as empty in the fill's checks.
QString valueOf(QWidget* window, const char* name)
{
    return controlText(window, QString::fromLatin1(name)).trimmed();
}

// A date box as a document date "dd.mm.yyyy г."; false (after "Грешна дата.")
// when it is blank or does not read.
bool docDate(Messages& messages, QWidget* window, const char* name, QString& date)
{
    // Cleared first, so a date that fails to read leaves the string empty rather than holding the
    // previous date's text.
    date.clear();
    // FormatDocDate returning 0 is the only success. It is given just the date part of the box.
    return FormatDocDate(messages, reading::datePart(valueOf(window, name)), date) == 0;
}

} // namespace

// Each call returns a fresh page, so the named fields start from their design texts.
PageModel svidetelstvoDesign()
{
    PageModel page(kPageWidth, kPageHeight);
    // The two temporary vectors in the braced list live until the loop ends.
    for (const QVector<Place>& places : {upperPlaces(), lowerPlaces()}) {
        for (const Place& p : places) {
            if (p.name)
                page.addField(QString::fromLatin1(p.name), p.left, p.top, p.width, p.height, *p.font, p.align,
                              p.text);
            else
                page.addText(p.text, p.left, p.top, p.width, p.height, *p.font, p.align);
        }
    }
    return page;
}

void FillCertificate(FiscoraState& state, QWidget* w)
{
    // Nothing is filled when the registry gives no page or there is no window.
    PageModel* page = state.templates().fill(kSvidetelstvo);
    if (!page || !w)
        return;
    // A fill never builds on an earlier one: what this record leaves blank
    // prints as designed, not as another record or contract had it. The page
    // is reset in place, so an open preview stays where it is and shows it.
    *page = svidetelstvoDesign();
    Messages& messages = state.messages();
    auto set = [page](const char* field, const QString& text) {
        page->setField(QString::fromLatin1(field), text);
    };

    QString date;
    // On a blank or unreadable date, start1 keeps its dotted design text.
    if (docDate(messages, w, "s_data", date))
        set("start1", date);

    // The tax-number box is used first, else the personal-number box; svidMake fills only one of
    // them, by length.
    QString number = valueOf(w, "dan_nmb");
    if (number.isEmpty())
        number = valueOf(w, "egene");
    const QString bulstat = valueOf(w, "bulst");
    // Item 1 is written only when both the number and the БУЛСТАТ are present; otherwise both
    // fields stay empty and the dotted line shows.
    if (!number.isEmpty() && !bulstat.isEmpty()) {
        set("start2", number);
        set("start22", bulstat);
    }

    const QString firm = valueOf(w, "firma"), town = valueOf(w, "f_town"), address = valueOf(w, "f_addres");
    // start3's design text is the dotted line. Writing just the prefix removes the dots, so
    // start33 can print "firm , town , address" over clean space, e.g. "A , B , C".
    if (!firm.isEmpty() && !town.isEmpty() && !address.isEmpty()) {
        set("start3", QStringLiteral("2.Собственост на "));
        set("start33", firm + QStringLiteral(" , ") + town + QStringLiteral(" , ") + address);
    }

    if (const QString manager = valueOf(w, "mol1"); !manager.isEmpty())
        set("start4", manager);

    // The directorate and its address, each only when there is one.
    QString directorate = valueOf(w, "f_tdd");
    // The address is joined to the directorate with " , " when there is one.
    if (const QString tddAddress = valueOf(w, "tdd_adres"); !tddAddress.isEmpty())
        directorate += QStringLiteral(" , ") + tddAddress;
    if (!directorate.isEmpty())
        set("start5", directorate);

    if (const QString model = valueOf(w, "model"); !model.isEmpty())
        set("start6", model);
    // start7 sits on the central-unit line, just as start6 sits on item 4's model line.
    if (const QString cru = valueOf(w, "cru"); !cru.isEmpty())
        set("start7", cru);
    // The columns take the room of both dotted lines.
    if (const QString columns = valueOf(w, "kolonki"); !columns.isEmpty()) {
        set("lbl8", QStringLiteral("с бензино-(газо-) колонки тип "));
        set("start8", columns);
        set("lbl10", QStringLiteral(" "));
    }

    // The date is read before the number check, so "Грешна дата." shows even when the number is
    // blank.
    const bool approvalDateRead = docDate(messages, w, "sv_data", date);
    if (const QString approval = valueOf(w, "sv_nmb"); !approval.isEmpty() && approvalDateRead) {
        set("start11", approval);
        set("start111", date);
    }

    // start12 and start13 sit on the individual-number lines of the device and of the memory.
    if (const QString device = valueOf(w, "nmb_eka"); !device.isEmpty())
        set("start12", device);
    if (const QString memory = valueOf(w, "nmb_fp"); !memory.isEmpty())
        set("start13", memory);

    const QString service = valueOf(w, "s_name"), serviceTown = valueOf(w, "s_town"),
                  serviceAddress = valueOf(w, "s_adres");
    // Name, town and address are required; the phone is appended without a check.
    if (!service.isEmpty() && !serviceTown.isEmpty() && !serviceAddress.isEmpty())
        set("start14", service + QStringLiteral(" , ") + serviceTown + QStringLiteral(" , ") +
                           serviceAddress + QStringLiteral(" , ") + valueOf(w, "s_phone"));

    if (const QString technician = valueOf(w, "s_tehn"); !technician.isEmpty())
        set("start15", technician);

    // Both dates are read before the contract check, so each bad date is reported on its own.
    QString from, to;
    const bool fromRead = docDate(messages, w, "data_start", from);
    const bool toRead = docDate(messages, w, "data_end", to);
    if (const QString contract = valueOf(w, "dog_nmb"); !contract.isEmpty() && fromRead && toRead) {
        set("start16", contract);
        set("start166", from);
        set("start1666", to);
    }
}

void PreviewCertificate(FiscoraState& state, QWidget* reportWindow)
{
    FillCertificate(state, reportWindow);
    state.templates().preview(kSvidetelstvo);
}

void PrintCertificate(FiscoraState& state, QWidget* reportWindow)
{
    // A failed print is shown only when it gives a text; a failure with an empty error says
    // nothing.
    FillCertificate(state, reportWindow);
    QString error;
    if (!state.templates().print(kSvidetelstvo, &error) && !error.isEmpty())
        state.messages().inform(error);
}
