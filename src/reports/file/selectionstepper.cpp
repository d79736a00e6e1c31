#include "reports/file/selectionstepper.h"

#include "common/recordstep.h"
#include "platform/db/criteria.h"
#include "platform/ui/messages.h"
#include "reports/file/reportselection.h"

#include <QWidget>

#include <algorithm>

SelectionStepper::SelectionStepper(QWidget* window, Messages& messages, QVector<int>& ids, int& count)
    : window_(window), messages_(messages), ids_(ids), count_(count)
{
}

int SelectionStepper::selectionCount() const
{
    return selectedCount(ids_, count_);
}

bool SelectionStepper::moveTo(int p)
{
    const int n = selectionCount();
    const int position = std::clamp(p, 1, std::max(1, n));
    return show(position, position <= n ? ids_.at(position - 1) : 0);
}

bool SelectionStepper::show(int position, int key)
{
    if (!records_)
        return false;
    RecordStep step(*records_, messages_);
    bool found = false;
    if ((key != 0 && !findKey(key, found)) || !showRecord(found ? records_.get() : nullptr))
        return step.fail();
    // Only now that the record is shown does the window stand on it.
    ReportListPosition = position;
    shownKey_ = key;
    onRecord_ = found;
    return true;
}

bool SelectionStepper::findKey(int key, bool& found)
{
    if (!records_->findFirst(field(QStringLiteral("tdd_id")).equals(key)))
        return false;
    // On no match the record set stays where it was: that record is not the
    // one wanted, so nothing may act on it.
    found = !records_->noMatch();
    return true;
}

bool SelectionStepper::shownAtPosition() const
{
    return shownKey_ != 0 && ReportListPosition <= selectionCount() && ids_.at(ReportListPosition - 1) == shownKey_;
}

void SelectionStepper::moveNext()
{
    // A record shown that has left the selection stands before the position.
    moveTo(ReportListPosition + (shownAtPosition() ? 1 : 0));
}

void SelectionStepper::movePrev()
{
    moveTo(ReportListPosition - 1);
}

bool SelectionStepper::findShownRecord()
{
    if (!records_)
        return false;
    RecordStep step(*records_, messages_);
    bool found = false;
    if (!findKey(shownKey_, found))
        return step.fail();
    onRecord_ = found;
    if (found)
        return true;
    messages_.inform(QStringLiteral(
        "Справката вече не съществува (изтрита е междувременно) и е премахната от избраните справки."));
    dropShownRecord();
    return false;
}

void SelectionStepper::deleteShownRecord()
{
    if (!findShownRecord() || !messages_.ask(QStringLiteral("Записът ще бъде изтрит. Сигурни ли сте?")))
        return;
    if (!records_->remove()) {
        messages_.inform(records_->errorText());
        return;
    }
    dropShownRecord();
}

void SelectionStepper::dropShownRecord()
{
    int position = ReportListPosition;
    const int at = int(ids_.first(selectionCount()).indexOf(shownKey_));
    if (at >= 0) {
        position = at + 1;
        dropSelected(ids_, count_, position);
    }
    showCount();
    if (selectionCount() == 0) {
        closeWindow();
        return;
    }
    // Gone from the selection: should the next record not be read, the
    // boxes keep a record nothing acts on, and Next shows the one that
    // followed it.
    onRecord_ = false;
    ReportListPosition = std::clamp(position, 1, selectionCount());
    moveTo(ReportListPosition);
}

void SelectionStepper::followShownRecord()
{
    showCount();
    if (selectionCount() == 0) {
        closeWindow();
        return;
    }
    int position = ReportListPosition;
    const bool followed = followSelected(ids_, count_, shownKey_, position);
    ReportListPosition = position;
    if (followed)
        return;
    onRecord_ = false;
    moveTo(position);
}

void SelectionStepper::setPeriodTitle(const QString& from, const QString& to)
{
    titleFrom_ = from;
    titleTo_ = to;
    titled_ = true;
    showCount();
}

void SelectionStepper::showCount()
{
    if (titled_)
        window_->setWindowTitle(QStringLiteral("Брой записи за периода от %1 до %2 : %3")
                                    .arg(titleFrom_, titleTo_, QString::number(selectionCount())));
}

void SelectionStepper::closeTable()
{
    records_.reset();
    db_.close();
    onRecord_ = false;
}

void SelectionStepper::closeWindow()
{
    closeTable();
    window_->close();
}
