#include "reports/fiscalisedlist.h"

#include "common/procedures.h"
#include "common/recordstep.h"
#include "platform/db/recordset.h"
#include "platform/ui/messages.h"
#include "platform/ui/reading.h"
#include "register/fiscorastate.h"

#include <QDate>
#include <QLineEdit>

#include <algorithm>
#include <limits>
#include <optional>

namespace
{

const QString kBlank = QStringLiteral(" ");
const QString kNumber = QStringLiteral("Number");
const QString kDataFisk = QStringLiteral("Data_Fisk");
const QString kAddress = QStringLiteral("Adres_Obekt");
const QString kTdd = QStringLiteral("Dan_Sl");

QString missingText(int number)
{
    return QStringLiteral("Договор № %1 липсва в таблицата Spravka (файл sets.db). Обновете справката.")
        .arg(number);
}

// A stored text for a box: no value and the empty text give a single blank.
QString boxText(const QVariant& value)
{
    const QString text = value.toString();
    return text.isEmpty() ? kBlank : text;
}

// A typed correction as stored: as typed, or a single blank when blank.
QString correction(const QString& typed)
{
    return isBlankText(typed) ? kBlank : typed;
}

// The day of a contract's stored fiscalisation date as the program reads it:
// blanks around are dropped (TrimBlanks, without a copy) and the first ten
// characters read as a date; none when that leaves nothing or no date. The
// database calls it for every contract while it selects and sorts them.
std::optional<qint64> fiscalisationDay(QStringView stored)
{
    int characters = 0;
    const QStringView text = PadCut(stored, std::numeric_limits<int>::max(), characters);
    if (text.isEmpty())
        return std::nullopt;
    const QDate date = reading::readDate(text.left(10).toString());
    if (!date.isValid())
        return std::nullopt;
    return date.toJulianDay();
}

} // namespace

const QStringList& spravkaFields()
{
    static const QStringList fields{kNumber,
                                    kDataFisk,
                                    QStringLiteral("Model"),
                                    QStringLiteral("Number_EKA"),
                                    QStringLiteral("Number_FP"),
                                    QStringLiteral("Ime_Obekt"),
                                    kAddress,
                                    kTdd,
                                    QStringLiteral("Dan_Number"),
                                    QStringLiteral("Ime_Firma"),
                                    QStringLiteral("Adres_Firma")};
    return fields;
}

QString fiscalisedCountText(int count)
{
    return count > 0 ? QStringLiteral("Фискализирани : %1").arg(count)
                     : QStringLiteral("Няма фискализирани.");
}

FiscalisedList::FiscalisedList(FiscoraState& state, const Boxes& boxes, QObject* parent)
    : QObject(parent), state_(state), boxes_(boxes)
{
}

FiscalisedList::~FiscalisedList() = default;

Recordset* FiscalisedList::table()
{
    if (spravka_)
        return spravka_.get();
    if (!file_.open(state_.folder(), QStringLiteral("sets.db")) ||
        !(spravka_ = file_.openTable(QStringLiteral("Spravka")))) {
        state_.messages().inform(file_.errorText());
        file_.close();
    }
    return spravka_.get();
}

bool FiscalisedList::typedPeriod(QDate& from, QDate& to)
{
    Messages& messages = state_.messages();
    // The period first: a bad date leaves the last list and its table alone.
    QString fromText, toText;
    if (CheckDate(messages, boxes_.spr1->text(), fromText) != 0 ||
        CheckDate(messages, boxes_.spr2->text(), toText) != 0)
        return false;
    from = reading::readDate(fromText);
    to = reading::readDate(toText);
    return written_.allowsSave(messages);
}

bool FiscalisedList::BuildFiscalisedList(Recordset& contracts, const QDate& from, const QDate& to, Built& built)
{
    Messages& messages = state_.messages();
    Recordset* table = this->table();
    if (!table)
        return false;
    Recordset& spravka = *table;
    // The period's contracts, latest first, equal dates in the contract
    // table's order, copied as they are stored.
    const Recordset::RankedRows period{kDataFisk, fiscalisationDay, from.toJulianDay(), to.toJulianDay()};
    if (!spravka.replaceAllRanked(contracts, period, spravkaFields())) {
        messages.inform(spravka.errorText());
        return false;
    }
    // Everything shown is read before the list changes: the caller undoes
    // the new rows when a read fails, and this view no longer holds them.
    auto failed = [&] {
        messages.inform(spravka.errorText());
        dropTable();
        return false;
    };
    // Read in place, so the list is the only memory that grows with it.
    QVector<int>& numbers = built.numbers;
    numbers.clear();
    if (!spravka.forEachRow({kNumber}, [&numbers](const QStringView* number) { numbers.append(number->toInt()); }))
        return failed();
    if (!numbers.isEmpty()) {
        if (!spravka.moveLast())
            return failed();
        ReadResult<Recordset::Stamp> stamp = spravka.stamp();
        if (stamp.failed())
            return failed();
        built.stamp = std::move(stamp).value();
        // Right after a rebuild the boxes take the texts as stored.
        built.address = spravka.value(kAddress).toString();
        built.tdd = spravka.value(kTdd).toString();
        if (!spravka.readsOk())
            return failed();
    }
    return true;
}

void FiscalisedList::showBuilt(Built built)
{
    state_.FiscalisedNumbers = std::move(built.numbers);
    state_.FiscalisedCount = int(state_.FiscalisedNumbers.size());
    state_.FiscalisedPosition = state_.FiscalisedCount;
    showCount();
    // With no entry the boxes keep what they showed, but no entry is shown any more.
    shown_ = state_.FiscalisedCount > 0;
    if (shown_) {
        boxes_.Adres_Obekt2->setText(built.address);
        boxes_.Dan_sl2->setText(built.tdd);
        shownStamp_ = std::move(built.stamp);
    }
}

void FiscalisedList::undoBuild()
{
    dropTable();
}

void FiscalisedList::dropTable()
{
    spravka_.reset();
    file_.close();
}

void FiscalisedList::DropCurrentFromList()
{
    int& count = state_.FiscalisedCount;
    const int position = state_.FiscalisedPosition;
    Recordset* spravka = table();
    if (!shown_ || !spravka || count <= 0 || position < 1 || position > count)
        return;
    // The entry that followed becomes current; after the last, the one
    // before. It is read before the list changes, so a drop that cannot
    // show it leaves the list as it was.
    const int next = position < count ? position + 1 : position - 1;
    if (next >= 1 && !showEntry(*spravka, next))
        return;
    state_.FiscalisedNumbers.removeAt(position - 1);
    --count;
    state_.FiscalisedPosition = std::min(position, count);
    showCount();
    if (count > 0)
        return;
    boxes_.Adres_Obekt2->setText(kBlank);
    boxes_.Dan_sl2->setText(kBlank);
    shown_ = false;
}

void FiscalisedList::MoveNext()
{
    if (state_.FiscalisedCount > 0 && state_.FiscalisedPosition < state_.FiscalisedCount && table())
        showEntry(*table(), state_.FiscalisedPosition + 1);
    else
        showCurrentAtAnEnd();
}

void FiscalisedList::MovePrev()
{
    if (state_.FiscalisedCount > 0 && state_.FiscalisedPosition > 1 && table())
        showEntry(*table(), std::min(state_.FiscalisedPosition, state_.FiscalisedCount) - 1);
    else
        showCurrentAtAnEnd();
}

void FiscalisedList::showCurrentAtAnEnd()
{
    // A panel opened again shows no entry; where a step cannot move (a list of
    // one, or the position at an end) it shows the current one, so every
    // entry can still be reached, corrected and dropped.
    const int position = state_.FiscalisedPosition;
    if (!shown_ && position >= 1 && position <= state_.FiscalisedCount && table())
        showEntry(*table(), position);
}

void FiscalisedList::checkWrittenFields(bool now)
{
    written_.clear();
    const QString sets = QStringLiteral("sets.db"), spravka = QStringLiteral("Spravka");
    if (!now)
        written_.checkLater(state_.folder(), sets, spravka, spravkaFields());
    else
        (void)written_.check(state_.messages(), state_.folder(), sets, spravka, spravkaFields());
}

void FiscalisedList::Update()
{
    const int position = state_.FiscalisedPosition;
    if (!shown_ || position < 1 || position > state_.FiscalisedCount || !written_.allowsSave(state_.messages()) ||
        !table())
        return;
    Recordset& spravka = *table();
    // The row of the entry shown, whatever row the table is on.
    const int number = state_.FiscalisedNumbers[position - 1];
    if (!findEntry(spravka, number))
        return;
    const QString address = correction(boxes_.Adres_Obekt2->text());
    const QString tdd = correction(boxes_.Dan_sl2->text());
    saveOverShown(
        state_.messages(), spravka, shownStamp_, missingText(number),
        [&spravka, &address, &tdd](QString* error) {
            if (spravka.edit()) {
                spravka.setValue(kAddress, address);
                spravka.setValue(kTdd, tdd);
                if (spravka.update())
                    return true;
            }
            *error = spravka.errorText();
            return false;
        },
        [this, &spravka] { showRow(spravka); });
}

bool FiscalisedList::findEntry(Recordset& spravka, int number)
{
    if (!spravka.findFirst(field(kNumber).equals(number))) {
        state_.messages().inform(spravka.errorText());
        return false;
    }
    if (!spravka.noMatch())
        return true;
    state_.messages().inform(missingText(number));
    return false;
}

bool FiscalisedList::showEntry(Recordset& spravka, int position)
{
    RecordStep step(spravka, state_.messages());
    const int number = state_.FiscalisedNumbers[position - 1];
    if (!spravka.findFirst(field(kNumber).equals(number)))
        return step.fail();
    if (spravka.noMatch()) {
        // The entry's row is gone: the step goes on to it, so the entries
        // after it can still be reached, but nothing is shown to store.
        step.undo();
        state_.FiscalisedPosition = position;
        boxes_.Adres_Obekt2->setText(kBlank);
        boxes_.Dan_sl2->setText(kBlank);
        shown_ = false;
        state_.messages().inform(missingText(number));
        return true;
    }
    if (!showRow(spravka)) { // told; the boxes are as they were
        step.undo();
        return false;
    }
    state_.FiscalisedPosition = position;
    shown_ = true;
    return true;
}

bool FiscalisedList::showRow(Recordset& spravka)
{
    // The stamp first: a change that lands meanwhile makes the save ask.
    ReadResult<Recordset::Stamp> stamp = spravka.stamp();
    const QString address = stamp.failed() ? QString() : boxText(spravka.value(kAddress));
    const QString tdd = stamp.failed() ? QString() : boxText(spravka.value(kTdd));
    if (stamp.failed() || !spravka.readsOk()) {
        state_.messages().inform(spravka.errorText());
        return false;
    }
    boxes_.Adres_Obekt2->setText(address);
    boxes_.Dan_sl2->setText(tdd);
    shownStamp_ = std::move(stamp).value();
    return true;
}

void FiscalisedList::showCount()
{
    boxes_.sprcount1->setText(fiscalisedCountText(state_.FiscalisedCount));
}
