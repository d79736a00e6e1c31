#include "reports/file/selectionstepper.h"

#include "common/dbfailure.h"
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

void SelectionStepper::moveTo(int p)
{
    ReportListPosition = std::clamp(p, 1, std::max(1, selectionCount()));
    if (findPosition(ReportListPosition))
        ShowCurrentReport();
}

bool SelectionStepper::findRecordAt(int p)
{
    onRecord_ = false;
    if (!records_ || p < 1 || p > selectionCount())
        return true;
    if (!records_->findFirst(field(QStringLiteral("tdd_id")).equals(ids_.at(p - 1))))
        return false;
    // On no match the record set stays where it was: that record is not the
    // one at the position, so nothing may act on it.
    onRecord_ = !records_->noMatch();
    return true;
}

void SelectionStepper::dropShownRecord()
{
    dropSelected(ids_, count_, ReportListPosition);
    if (count_ <= 0) {
        closeWindow();
        return;
    }
    // The record that followed, or the new last one.
    moveTo(ReportListPosition);
}

void SelectionStepper::followShownRecord(int shownKey)
{
    if (selectionCount() == 0) {
        closeWindow();
        return;
    }
    const bool followed = followSelected(ids_, count_, shownKey, ReportListPosition);
    if (findPosition(ReportListPosition) && !followed)
        ShowCurrentReport();
}

bool SelectionStepper::failed()
{
    unreadText_ = records_->errorText();
    return showFailure(messages_, *records_);
}

bool SelectionStepper::refusedUnread()
{
    if (unreadText_.isEmpty())
        return false;
    messages_.inform(unreadText_);
    return true;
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
