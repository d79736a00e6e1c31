#include "reports/file/selectionstepper.h"

#include "common/recordstep.h"
#include "platform/db/criteria.h"
#include "platform/ui/messages.h"
#include "reports/file/reportselection.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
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

void SelectionStepper::standOnFirst(std::unique_ptr<Recordset> records, bool found)
{
    records_ = std::move(records);
    ReportListPosition = 1;
    shownKey_ = selectionCount() > 0 ? ids_.at(0) : 0;
    onRecord_ = found;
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
    // The delete and the read of the record shown next are one write: a
    // delete whose next record cannot be read stores nothing, and the window
    // stays on the record it showed.
    const Shown before = shown();
    // What the steps inside tell is shown once the write has ended.
    const Messages::Deferred told(messages_);
    Transaction deleting(*records_);
    if (!deleting.begun()) {
        messages_.inform(deleting.errorText());
        return;
    }
    if (!records_->remove()) {
        messages_.inform(records_->errorText());
        return;
    }
    int position = ReportListPosition;
    const int at = int(ids_.first(selectionCount()).indexOf(shownKey_));
    if (at >= 0) {
        position = at + 1;
        dropSelected(ids_, count_, position);
    }
    if (selectionCount() > 0) {
        onRecord_ = false;
        if (!moveTo(std::clamp(position, 1, selectionCount()))) { // told
            deleting.rollback();
            putBack(before);
            return;
        }
    }
    if (!deleting.commit()) {
        putBack(before);
        messages_.inform(deleting.errorText());
        return;
    }
    showCount();
    if (selectionCount() == 0)
        closeWindow();
}

SelectionStepper::Shown SelectionStepper::shown() const
{
    Shown s{ids_, count_, ReportListPosition, shownKey_, onRecord_, records_->position(), {}, {}, {}};
    for (QLineEdit* box : window_->findChildren<QLineEdit*>())
        s.texts.append({box, box->text()});
    for (QComboBox* pick : window_->findChildren<QComboBox*>())
        s.picks.append({pick, pick->currentIndex()});
    for (QAbstractButton* option : window_->findChildren<QAbstractButton*>())
        if (option->isCheckable())
            s.options.append({option, option->isChecked()});
    return s;
}

void SelectionStepper::putBack(const Shown& s)
{
    ids_ = s.ids;
    count_ = s.count;
    ReportListPosition = s.position;
    shownKey_ = s.key;
    onRecord_ = s.onRecord;
    records_->restore(s.at);
    for (const auto& [pick, index] : s.picks)
        pick->setCurrentIndex(index);
    for (const auto& [box, text] : s.texts)
        if (box->text() != text)
            box->setText(text);
    // Unticked first: ticking an exclusive option unticks its group.
    for (const auto& [option, on] : s.options)
        if (!on)
            option->setChecked(false);
    for (const auto& [option, on] : s.options)
        if (on)
            option->setChecked(true);
    showCount();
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
