/*
 * Builds the lists of contracts whose end date falls in a period. The Member table maps each
 * ExpiringListKind to a status filter and to its count, empty and caption texts. copyExpiringList
 * reads Number, End_Data and yn2 of every Kasi_all row, keeps the rows that pass `listed`, and
 * replaces sets.db Expired with those rows' contract fields. showExpiringList then writes the
 * count box, stores the numbers and count in the state, and opens or raises the Expir browser.
 * BuildExpiringList runs both halves in one go for callers without a write of their own.
 */
#include "reports/expiringlist.h"

#include "common/procedures.h"
#include "platform/db/database.h"
#include "platform/ui/messages.h"
#include "platform/ui/reading.h"
#include "platform/ui/windowregistry.h"
#include "platform/ui/windowsetup.h"
#include "register/fiscorastate.h"

#include <QDate>
#include <QLineEdit>
#include <QWidget>

namespace
{

enum class Terminated { Any, No, Yes };

struct Member {
    Terminated filter;
    const char* countText;
    const char* emptyText;
    const char* caption; // nullptr: the browser keeps its caption
};

const Member& memberOf(ExpiringListKind kind)
{
    // The rows follow the enum order All, Active, Terminated, TaxOfficeAll, because memberOf
    // indexes the array by the enum's value. TaxOfficeAll has no caption, so showExpiringList
    // leaves the browser's title alone for it.
    static const Member members[] = {
        {Terminated::Any, "Изтекли : ", "Няма изтичащи.", "Изтичащи договори от "},
        {Terminated::No, "Валидни : ", "Няма активни.", "Активни договори от "},
        {Terminated::Yes, "Прекратени : ", "Няма прекратени.", "Прекратени договори от "},
        {Terminated::Any, "Изтекли : ", "Няма изтекли.", nullptr},
    };
    return members[int(kind)];
}

// The contract fields in copy order.
const QStringList& contractFields()
{
    static const QStringList fields = {
        QStringLiteral("Number"),      QStringLiteral("Data"),      QStringLiteral("Data_Fisk"),
        QStringLiteral("Variantt"),    QStringLiteral("End_Data"),  QStringLiteral("Model"),
        QStringLiteral("Number_EKA"),  QStringLiteral("Number_FP"), QStringLiteral("Ime_Obekt"),
        QStringLiteral("Adres_Obekt"), QStringLiteral("Dan_Sl"),    QStringLiteral("Dan_Number"),
        QStringLiteral("Phone"),       QStringLiteral("Ime_Firma"), QStringLiteral("Adres_Firma"),
        QStringLiteral("phyn"),        QStringLiteral("mol"),       QStringLiteral("bulst"),
        QStringLiteral("poluch"),      QStringLiteral("oso"),       QStringLiteral("yn1"),
        QStringLiteral("yn2"),         QStringLiteral("yn3"),       QStringLiteral("tx1"),
        QStringLiteral("tx2"),         QStringLiteral("tx3"),       QStringLiteral("tx4"),
        QStringLiteral("tx5"),         QStringLiteral("tx6")};
    return fields;
}
// What the walk reads of each contract.
const QStringList& walkedFields()
{
    static const QStringList fields = {QStringLiteral("Number"), QStringLiteral("End_Data"),
                                       QStringLiteral("yn2")};
    return fields;
}
// These are indices into walkedFields, which must keep Number, End_Data and yn2 in this order.
constexpr int kNumber = 0;
constexpr int kEndData = 1;
constexpr int kTerminated = 2;

// A period bound: the date in the first 10 characters of the box.
QDate boundOf(QWidget* panel, const char* box)
{
    return reading::readDate(reading::datePart(controlText(panel, QString::fromLatin1(box))));
}

bool listed(const QVector<QVariant>& row, const QDate& from, const QDate& to, Terminated filter)
{
    // Take a one-month period: an End_Data in that month with a blank yn2 is listed for Any but
    // for neither No nor Yes, and a blank End_Data is never listed.
    const QVariant end = row[kEndData];
    if (isBlankValue(end))
        return false;
    // An end date that does not read as a date lies in no period.
    const QDate until = reading::readDate(end.toString());
    if (!until.isValid() || until < from || until > to)
        return false;
    // A status without a value, or a blank one, is neither active nor terminated.
    const QVariant terminated = row[kTerminated];
    const bool known = !isBlankValue(terminated);
    switch (filter) {
    case Terminated::Any:
        return true;
    case Terminated::No:
        return known && terminated.toInt() == 0;
    case Terminated::Yes:
        return known && terminated.toInt() != 0;
    }
    // Reached only for a value outside the three enumerators.
    return false;
}

void showCount(QWidget* panel, const QString& text)
{
    // A panel without the expcount1 box gets no text and no error.
    if (auto* box = panel->findChild<QLineEdit*>(QStringLiteral("expcount1")))
        box->setText(text);
}

} // namespace

const QStringList& expiringListFields()
{
    return contractFields();
}

bool BuildExpiringList(FiscoraState& state, QWidget* panel, ExpiringListKind kind, bool periodAccepted)
{
    QString error;
    const std::unique_ptr<Recordset> contracts = Database::openTable(
        state.folder(), QStringLiteral("base_kasi.db"), QStringLiteral("Kasi_all"), &error);
    if (!contracts) {
        state.messages().inform(error);
        return false;
    }
    // A rejected period gives two invalid dates. copyExpiringList then returns at once with NoList
    // and a count of 0, and showExpiringList sets ExpiredCount to 0 without writing the count box.
    const QDate from = periodAccepted ? boundOf(panel, "exp1") : QDate();
    const QDate to = periodAccepted ? boundOf(panel, "exp2") : QDate();
    // openBrowser is false here: the browser is opened only by showExpiringList, after the copy.
    ExpiringList list = copyExpiringList(state, kind, *contracts, from, to, false);
    return list.result != ExpiringListResult::Failed &&
           showExpiringList(state, panel, kind, list) == ExpiringListResult::Opened;
}

ExpiringList copyExpiringList(FiscoraState& state, ExpiringListKind kind, const Recordset& contracts,
                              const QDate& from, const QDate& to, bool openBrowser)
{
    const Member& member = memberOf(kind);
    ExpiringList list;
    list.from = from;
    list.to = to;
    // A period the save rejected has been told; there is no list then.
    if (!from.isValid() || !to.isValid())
        return list;

    auto failed = [&list] {
        list.result = ExpiringListResult::Failed;
        return list;
    };
    Recordset::Rows walked;
    QVector<Recordset::Bookmark> marks;
    // marks[i] is the bookmark of walked[i], so a listed row can be copied whole from the table
    // afterwards.
    if (!contracts.readRows(walkedFields(), walked, &marks)) {
        state.messages().inform(contracts.errorText());
        return failed();
    }

    QVector<Recordset::Bookmark> listedRows;
    // The leading 0 makes numbers[i] the contract at the browser's 1-based position i.
    list.numbers = {0};
    for (int i = 0; i < walked.size(); ++i)
        if (listed(walked[i], from, to, member.filter)) {
            listedRows.append(marks[i]);
            list.numbers.append(walked[i][kNumber].toInt());
        }

    // The scratch copy is replaced whole or not at all.
    QString error;
    const std::unique_ptr<Recordset> scratch =
        Database::openTable(state.folder(), QStringLiteral("sets.db"), QStringLiteral("Expired"), &error);
    // The copy takes the full contract fields of the listed rows, not just the three walked ones.
    if (!scratch || !scratch->replaceAllFrom(contracts, listedRows, contractFields())) {
        state.messages().inform(scratch ? scratch->errorText() : error);
        return failed();
    }
    list.count = int(listedRows.size());
    // No rows leaves result at NoList after replaceAllFrom has already run.
    if (list.count == 0)
        return list;
    list.result = ExpiringListResult::Opened;
    if (!openBrowser)
        return list;
    // A browser that cannot show the list's first entry has said so, and
    // stays shut: nothing of the list is stored then.
    state.ExpiredNumbers = list.numbers;
    state.ExpiredCount = list.count;
    if (!state.windows().openOrRaise(QStringLiteral("Expir")))
        return failed();
    return list;
}

ExpiringListResult showExpiringList(FiscoraState& state, QWidget* panel, ExpiringListKind kind,
                                    ExpiringList& list)
{
    const Member& member = memberOf(kind);
    if (list.count == 0) {
        // An empty list from a valid period says so in the count box; a rejected period writes
        // nothing there.
        if (list.from.isValid() && list.to.isValid())
            showCount(panel, QString::fromUtf8(member.emptyText));
        // An ExpiredCount of 0 makes an open browser's navigation and save do nothing.
        state.ExpiredCount = 0;
        return ExpiringListResult::NoList;
    }
    showCount(panel, QString::fromUtf8(member.countText) + QString::number(list.count));
    // Set before openOrRaise, so a browser created now shows entry 1 of this list.
    state.ExpiredNumbers = list.numbers;
    state.ExpiredCount = list.count;

    // An open browser is only raised; a new one shows the list's first entry.
    WorkingWindow* browser = state.windows().openOrRaise(QStringLiteral("Expir"));
    if (!browser)
        return ExpiringListResult::Failed;
    if (member.caption) {
        // The caption joins the kind's text, both bounds as dd.MM.yyyy with " до " between them,
        // and the total after " Общо : ".
        const QString shortDate = QStringLiteral("dd.MM.yyyy");
        browser->setWindowTitle(QString::fromUtf8(member.caption) + list.from.toString(shortDate) +
                                QStringLiteral(" до ") + list.to.toString(shortDate) +
                                QStringLiteral(" Общо : ") + QString::number(list.count));
    }
    return ExpiringListResult::Opened;
}
