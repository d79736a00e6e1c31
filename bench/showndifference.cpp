/*
 * Builds two ordered lists of control name and shown text for a contract window: one read from a
 * live ContractWindow and its state's counters, and one made from the raw twin's stored fields. It
 * then words the first pair where the two lists differ. Both builders walk kShownFields in the
 * same order and finish with the same four counters from appendCounters, so entry i of one list
 * names the same control as entry i of the other. shownDifference depends on that alignment.
 * startUpDifference checks the two pick lists first, then the last contract, and returns the first
 * difference it finds, or an empty text when all agree.
 */
#include "showndifference.h"

#include "platform/ui/clock.h"
#include "platform/ui/windowsetup.h"
#include "register/contractwindow.h"
#include "register/fiscorastate.h"

#include <QCheckBox>
#include <QComboBox>

namespace
{

// How a stored value reaches its control.
enum class Kind { Text, Date, ExpiryState, Tick, Notified };

// control is the window's child object name and field the stored column it comes from; they can
// differ ("uved_data1" reads "tx1"), and two controls can read one field ("end_data" and
// "Expired1" both read End_Data).
struct ShownField {
    const char* control;
    const char* field;
    Kind kind;
};

// The controls that show the contract's fields, in the window's order.
constexpr ShownField kShownFields[] = {{"Number", "Number", Kind::Text},
                                       {"data", "Data", Kind::Date},
                                       {"end_data", "End_Data", Kind::Date},
                                       {"Expired1", "End_Data", Kind::ExpiryState},
                                       {"Variantt", "Variantt", Kind::Text},
                                       {"model", "Model", Kind::Text},
                                       {"Number_EKA", "Number_EKA", Kind::Text},
                                       {"Number_FP", "Number_FP", Kind::Text},
                                       {"Data_Fisk", "Data_Fisk", Kind::Date},
                                       {"Dan_sl", "Dan_Sl", Kind::Text},
                                       {"Dan_Number", "Dan_Number", Kind::Text},
                                       {"bulst", "bulst", Kind::Text},
                                       {"Ime_Firma", "Ime_Firma", Kind::Text},
                                       {"Adres_Firma", "Adres_Firma", Kind::Text},
                                       {"Ime_Obekt", "Ime_Obekt", Kind::Text},
                                       {"Adres_Obekt", "Adres_Obekt", Kind::Text},
                                       {"phone", "Phone", Kind::Text},
                                       {"phyn", "phyn", Kind::Tick},
                                       {"mol", "mol", Kind::Text},
                                       {"uved1", "yn1", Kind::Tick},
                                       {"uved_data1", "tx1", Kind::Notified},
                                       {"prekr1", "yn2", Kind::Tick}};

// The twin's text for an empty stored value in the Text, Date and Notified kinds, and for an
// expiry date of the wrong length.
const QString kBlank = QStringLiteral(" ");

bool blank(const QString& value)
{
    // Whitespace-only counts as empty, so "   " also becomes kBlank.
    return value.trimmed().isEmpty();
}

QString tick(bool on)
{
    // The same "1"/"0" form serves both checkboxes and the expired counter, so both sides compare
    // as plain text.
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Fixed order devices, repairs, clients, expired; both builders append it last so the counters sit
// at the same indices.
void appendCounters(Shown& shown, const ContractLinks& links)
{
    shown << qMakePair(QStringLiteral("devices"), QString::number(links.devices))
          << qMakePair(QStringLiteral("repairs"), QString::number(links.repairs))
          << qMakePair(QStringLiteral("clients"), QString::number(links.clients))
          << qMakePair(QStringLiteral("expired"), tick(links.expired));
}

QString shownText(const QWidget* control)
{
    // A checkbox is read as its checked state, which matches Kind::Tick on the twin side; other
    // controls go through controlText.
    if (const auto* t = qobject_cast<const QCheckBox*>(control))
        return tick(t->isChecked());
    // A missing control still adds a pair, so the list keeps its length and alignment; the
    // placeholder then shows up as the difference.
    return control ? controlText(control) : QStringLiteral("(no such control)");
}

QStringList items(const QComboBox* box)
{
    QStringList list;
    // Item texts in the box's order, so a reordered pick list also counts as a difference.
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}

} // namespace

Shown shownByWindow(const ContractWindow& window, const FiscoraState& state)
{
    Shown shown;
    for (const ShownField& f : kShownFields)
        shown << qMakePair(QString::fromLatin1(f.control),
                           shownText(window.findChild<QWidget*>(QString::fromLatin1(f.control))));
    // Counters taken from the state in the same order as the ContractLinks fields the twin
    // supplies.
    appendCounters(shown, {state.DeviceContractCount, state.ContractRepairCount, state.ClientDeviceCount,
                           state.ClientHasExpiredContract});
    return shown;
}

// Every stored date of the data sets has the form dd.mm.yyyy, which the
// window shows with " г." after it.
Shown shownByTwin(const QStringList& names, const QStringList& fields, const ContractLinks& links, int today)
{
    // A field name missing from names yields "(no field X)" rather than an empty text, so a wrong
    // column name cannot match a blank control; fields.value gives an empty text when fields is
    // shorter than names.
    auto value = [&](const char* name) {
        const qsizetype at = names.indexOf(QString::fromLatin1(name));
        return at < 0 ? QStringLiteral("(no field %1)").arg(QString::fromLatin1(name)) : fields.value(at);
    };
    Shown shown;
    for (const ShownField& f : kShownFields) {
        const QString v = value(f.field);
        QString text;
        switch (f.kind) {
        case Kind::Text:
            text = blank(v) ? kBlank : v;
            break;
        case Kind::Date:
            // For example, " 05.03.2024 " becomes "05.03.2024 г.".
            text = blank(v) ? kBlank : v.trimmed() + QStringLiteral(" г.");
            break;
        case Kind::ExpiryState: {
            const QString d = v.trimmed();
            // Only a 10-character date is judged: "05.03.2024" is reordered to "20240305" and
            // compared with today as a yyyymmdd number. A date strictly before today is expired,
            // so a contract ending today is still valid.
            text = d.size() != 10 ? kBlank
                   : (d.mid(6, 4) + d.mid(3, 2) + d.left(2)).toInt() < today
                       ? QStringLiteral("ИЗТЕКЪЛ ДОГОВОР")
                       : QStringLiteral("ВАЛИДЕН ДОГОВОР");
            break;
        }
        case Kind::Tick:
            // Any non-zero number gives "1"; a non-numeric text converts to 0 and gives "0".
            text = tick(v.toInt() != 0);
            break;
        case Kind::Notified:
            // The notice date shows only while yn1 is set and the date itself is not blank.
            text = value("yn1").toInt() == 0 || blank(v) ? kBlank : v;
            break;
        }
        shown << qMakePair(QString::fromLatin1(f.control), text);
    }
    appendCounters(shown, links);
    return shown;
}

QString shownDifference(const QString& what, const Shown& twin, const Shown& program)
{
    // Runs to the longer list; QVector::value past the end gives an empty pair, so an extra entry
    // on one side is reported against empty texts, under the other side's name when the twin's is
    // empty.
    for (qsizetype i = 0; i < qMax(twin.size(), program.size()); ++i) {
        const auto t = twin.value(i), p = program.value(i);
        if (t != p)
            return QStringLiteral("%1: %2: the twin shows \"%3\", the program \"%4\"")
                .arg(what, t.first.isEmpty() ? p.first : t.first, t.second, p.second);
    }
    return QString();
}

QString startUpDifference(const QString& folder, const ContractWindow& window, const FiscoraState& state)
{
    // The state's clock gives the day, so the twin judges expiry on the same day as the program.
    const QDate day = state.clock().today();
    const int today = dayNumber(day.year(), day.month(), day.day());
    StartUpValues raw;
    if (!rawStartUp(folder, today, raw))
        return QStringLiteral("the twin finds no contract");
    // Whole lists are compared, order included; they are shown joined with '|'.
    const auto list = [](const char* name, const QStringList& twin, const QStringList& program) {
        return twin == program ? QString()
                               : QStringLiteral("pick list %1: the twin shows \"%2\", the program \"%3\"")
                                     .arg(QString::fromLatin1(name), twin.join(u'|'), program.join(u'|'));
    };
    // Directorates first, then models, then the last contract; each later check runs only while
    // nothing has differed yet.
    QString d = list("Dan_sl", raw.directorates, items(window.Dan_sl));
    if (d.isEmpty())
        d = list("model", raw.models, items(window.model));
    if (d.isEmpty())
        d = shownDifference(QStringLiteral("the last contract"),
                            shownByTwin(RawContracts(folder).fieldNames(), raw.contract, raw.links, today),
                            shownByWindow(window, state));
    return d;
}
