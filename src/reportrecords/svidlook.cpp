/*
 * Provides a browser over the term.db tdd_spr records of one contract, whose number is read once
 * from the source window on loading. records_ stays open for the window's life, and its current
 * record is the one shown. First, Prev, Next and Last move it with finds limited to contract(),
 * each inside a RecordStep, and close the window once the contract has no records left. Update
 * saves over the shown record through ReportForm helpers. deleter reads the record to show next
 * before removing the current one. closeTable releases the set before the database, both on a
 * failed load and on close.
 */
#include "reportrecords/svidlook.h"

#include "common/dbfailure.h"
#include "common/recordstep.h"
#include "platform/ui/messages.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowregistry.h"
#include "platform/ui/windowsetup.h"
#include "register/fiscorastate.h"
#include "reportrecords/reportrecord.h"

#include <QCloseEvent>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

// Q_INIT_RESOURCE must run outside any namespace; running it in the constructor lets
// ":/lists/icons/delete.svg" resolve when the buttons are built.
static void initBrowserResources()
{
    // The delete picture of the list editors.
    Q_INIT_RESOURCE(lists);
}


svidLook::svidLook(FiscoraState& state, const QString& designName, const QString& sourceName)
    : ReportForm(state, designName,
                 QStringLiteral("Преглед на записаните справки за ТДД касаещи текущия Договор"), 8160),
      sourceName_(sourceName)
{
    initBrowserResources();
    buildControls();
}

svidLook::~svidLook() = default;

void svidLook::buildControls()
{
    // The technician is Technician::Typed here, where the entry window uses Technician::Picked.
    buildRows(Technician::Typed);

    buildReasonAndEvents();

    // The buttons along the bottom: the certificate's pair at the left.
    const int top = 7140;
    buildCertificateButtons(top);
    const struct {
        const char* name;
        const char* icon;
        const char* tip;
        int left;
        void (svidLook::*click)();
    } buttons[] = {
        {"First", ":/register/icons/first.svg", "Първа Справка", 2400, &svidLook::First_Click},
        {"Prev", ":/register/icons/prev.svg", "Предишна Справка", 3000, &svidLook::Prev_Click},
        {"Update", ":/register/icons/save.svg", "Запис на текущата Справка", 3600, &svidLook::Update_Click},
        {"Next", ":/register/icons/next.svg", "Следваща Справка", 4200, &svidLook::Next_Click},
        {"Last", ":/register/icons/last.svg", "Последна Справка", 4800, &svidLook::Last_Click},
        {"deleter", ":/lists/icons/delete.svg", "Изтриване на текущата Справка", 5640,
         &svidLook::deleter_Click},
        {"Exits", ":/register/icons/exit.svg", "Изход", 6480, &svidLook::Exits_Click},
    };
    // Each button is connected straight to its member slot through the pointer-to-member in the
    // table.
    for (const auto& b : buttons)
        connect(button(b.name, QString::fromLatin1(b.icon), QString::fromUtf8(b.tip), b.left, top),
                &QPushButton::clicked, this, b.click);
}

bool svidLook::Form_Load()
{
    // After a failed open of the file or the table, the error is shown and nothing stays open.
    if (!db_.open(state_.folder(), QStringLiteral("term.db")) ||
        !(records_ = db_.openTable(QStringLiteral("tdd_spr")))) {
        state_.messages().inform(db_.errorText());
        closeTable();
        return false;
    }
    (void)checkWrittenFields(records_.get()); // the open set: nothing to fail
    // The source's contract is read once: the window keeps it while open.
    contractNumber_ = controlText(state_.windows().find(sourceName_), QStringLiteral("Number")).trimmed();
    // With a blank contract, the window silently does not open.
    if (contractNumber_.isEmpty()) {
        closeTable();
        return false;
    }
    // Fails when the find itself fails, or when a record is found but cannot be drawn.
    if (!records_->findLast(contract()) || (!records_->noMatch() && !showStoredRecord(records_.get()))) {
        showFailure(state_.messages(), *records_);
        closeTable();
        return false;
    }
    // A contract with no records keeps the window closed, without a message.
    if (records_->noMatch()) {
        closeTable();
        return false;
    }
    return true;
}

Criteria svidLook::contract() const
{
    // Compares with the number stored on loading, not the source's current text, so a later change
    // of contract in the source does not affect this browser.
    return field(QStringLiteral("nmb_dog")).equals(contractNumber_);
}

bool svidLook::showFoundOrClose(RecordStep& step)
{
    // Returning true after close() tells the caller the empty result is handled.
    if (records_->noMatch()) {
        close();
        return true;
    }
    return showStoredRecord(records_.get()) || step.fail();
}

void svidLook::showLastOrClose()
{
    RecordStep step(*records_, state_.messages());
    if (!records_->findLast(contract()))
        step.fail();
    else
        showFoundOrClose(step);
}

void svidLook::First_Click()
{
    if (!records_)
        return;
    RecordStep step(*records_, state_.messages());
    if (!records_->findFirst(contract()))
        step.fail();
    else
        showFoundOrClose(step);
}

void svidLook::Last_Click()
{
    if (records_)
        showLastOrClose();
}

void svidLook::Next_Click()
{
    step(true);
}

void svidLook::Prev_Click()
{
    step(false);
}

// On failure, every path ends in step.fail(), which returns the set to the record shown.
void svidLook::step(bool forward)
{
    if (!records_)
        return;
    RecordStep step(*records_, state_.messages());
    if (!(forward ? records_->findNext(contract()) : records_->findPrevious(contract()))) {
        step.fail();
        return;
    }
    if (!records_->noMatch()) {
        if (!showStoredRecord(records_.get()))
            step.fail();
        return;
    }
    // No neighbour: the record shown again, unless another window has
    // deleted it meanwhile.
    const ReadResult<bool> here = records_->hasCurrent();
    // A failed existence check is treated like a failed find.
    if (here.failed())
        step.fail();
    else if (!here.value())
        showLastOrClose();
    else if (!showStoredRecord(records_.get()))
        step.fail();
}

void svidLook::deleter_Click()
{
    if (!records_)
        return;
    // The record set stands on the record shown; another window may have
    // deleted it since.
    const ReadResult<bool> here = records_->hasCurrent();
    if (here.failed()) {
        showFailure(state_.messages(), *records_);
        return;
    }
    if (!here.value()) {
        state_.messages().inform(reportGoneText(*records_));
        showLastOrClose();
        return;
    }
    if (!state_.messages().ask(QStringLiteral("Записът ще бъде изтрит. Сигурни ли сте?")))
        return;
    // The record shown after the delete (the contract's last other one) is
    // read before it: nothing is read once the record is removed.
    RecordStep step(*records_, state_.messages());
    // Example: with records A, B and C shown at C, findLast reaches C (the shown one), so
    // findPrevious moves to B. B is read, C is restored and removed, and then B is drawn. With
    // only C left, another is false and the window closes.
    const Recordset::Position shown = records_->position();
    if (!records_->findLast(contract()))
        return (void)step.fail();
    if (!records_->noMatch() && records_->bookmark() == shown.row && !records_->findPrevious(contract()))
        return (void)step.fail();
    const bool another = !records_->noMatch() && records_->bookmark() != shown.row;
    const Recordset::Position next = records_->position();
    ShownRow row;
    if (another && !readStoredRecord(*records_, row))
        return (void)step.fail();
    // remove() acts on the current record, so the shown record is restored first.
    records_->restore(shown);
    if (!records_->remove()) {
        state_.messages().inform(records_->errorText());
        return;
    }
    if (!another) {
        close();
        return;
    }
    records_->restore(next);
    drawStoredRecord(&row);
}

void svidLook::Update_Click()
{
    // The texts are taken before the checks and passed to saveOverShownRecord.
    const BoxTexts typed = boxTexts();
    if (!records_ || !written_.allowsSave(state_.messages()) || !readyToStore())
        return;
    // The record set stands on the record shown.
    saveOverShownRecord(*records_, typed);
}

void svidLook::closeTable()
{
    // The record set is released before the database that holds it.
    records_.reset();
    db_.close();
}

void svidLook::closeEvent(QCloseEvent* event)
{
    // Closing never saves and never asks; the table and its file close first.
    closeTable();
    WorkingWindow::closeEvent(event);
}
