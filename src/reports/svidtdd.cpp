/*
 * Builds the report-records window and connects its buttons to record navigation, save, delete and
 * file writing. The selection and stepping come from SelectionStepper over state.ReportRecordIds
 * and ReportRecordCount. openTable opens records_ on term.db table tdd_spr, and the window closes
 * it when it closes. A new selection can arrive already read, through readStart and then
 * takeSelection, so the window takes it without reading again. file_gen_Click writes the selection
 * under the period given by setPeriod.
 */
#include "reports/svidtdd.h"

#include "common/dbfailure.h"
#include "platform/db/criteria.h"
#include "platform/ui/messages.h"
#include "platform/ui/picturebutton.h"
#include "platform/ui/twips.h"
#include "register/fiscorastate.h"
#include "reportrecords/reportrecord.h"
#include "reports/file/reportfile.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>

// Registers the register and lists resource files, which the :/register and :/lists icon paths
// come from; Q_INIT_RESOURCE has to be used outside any namespace.
static void initRecordsWindowResources()
{
    Q_INIT_RESOURCE(register);
    Q_INIT_RESOURCE(lists);
}

svidTdd::svidTdd(FiscoraState& state)
    : ReportForm(state, QStringLiteral("svidTdd"),
                 QStringLiteral("Преглед на записаните справки за периода и подготовка на файл за ТДД"),
                 8160),
      SelectionStepper(this, state.messages(), state.ReportRecordIds, state.ReportRecordCount)
{
    // The resources are registered before buildControls loads the icons.
    initRecordsWindowResources();
    buildControls();
}

svidTdd::~svidTdd() = default;

void svidTdd::buildControls()
{
    buildRows(Technician::Typed);
    buildReasonAndEvents();

    // Every button sits on one row at this top, in twips; the left values set each button's place.
    const int top = 7140;
    const struct {
        const char* name;
        const char* icon;
        const char* tip;
        int left;
        void (svidTdd::*click)();
    } buttons[] = {
        {"First", ":/register/icons/first.svg", "Първа Справка", 240, &svidTdd::First_Click},
        {"Prev", ":/register/icons/prev.svg", "Предишна Справка", 840, &svidTdd::Prev_Click},
        {"Update", ":/register/icons/save.svg", "Запис на текущата Справка", 1440, &svidTdd::Update_Click},
        {"Next", ":/register/icons/next.svg", "Следваща Справка", 2040, &svidTdd::Next_Click},
        {"Last", ":/register/icons/last.svg", "Последна Справка", 2640, &svidTdd::Last_Click},
        {"deleter", ":/lists/icons/delete.svg", "Изтриване на текущата Справка", 3480, &svidTdd::deleter_Click},
        {"Exits", ":/register/icons/exit.svg", "Изход", 6480, &svidTdd::Exits_Click},
    };
    // Each button's clicked signal goes to the slot named by the member pointer in its table
    // entry.
    for (const auto& b : buttons)
        connect(button(b.name, QString::fromLatin1(b.icon), QString::fromUtf8(b.tip), b.left, top),
                &QPushButton::clicked, this, b.click);

    auto* fileGen =
        ::pictureButton(this, QStringLiteral("file_gen"), QStringLiteral(":/register/icons/file.svg"),
                        QStringLiteral("Създаване на Файл със Справката за ТДД"),
                        twipsRect(4200, top, 2175, 540), twipsSize(2175 - 150, 540 - 120));
    connect(fileGen, &QPushButton::clicked, this, &svidTdd::file_gen_Click);
}

bool svidTdd::openTable()
{
    // Drops any earlier record set first, so after a failed open records_ is empty and the buttons
    // that check it do nothing.
    records_.reset();
    // The database stays open between calls; term.db is opened only when it is not open yet.
    if (!db_.isOpen() && !db_.open(state_.folder(), QStringLiteral("term.db"))) {
        state_.messages().inform(db_.errorText());
        return false;
    }
    if (!(records_ = db_.openTable(QStringLiteral("tdd_spr")))) {
        state_.messages().inform(db_.errorText());
        closeTable();
        return false;
    }
    return true;
}

bool svidTdd::Form_Load()
{
    // An empty selection refuses the load before any file is opened.
    if (selectionCount() == 0 || !openTable())
        return false;
    (void)checkWrittenFields(records_.get()); // the open set: nothing to fail
    // If the first record cannot be shown, the table is closed and the window does not open.
    if (!moveTo(1)) {
        closeTable();
        return false;
    }
    return true;
}

void svidTdd::setPeriod(const QString& from, const QString& to)
{
    periodFrom_ = from;
    periodTo_ = to;
    setPeriodTitle(from, to);
}

bool svidTdd::readStart(FiscoraState& state, int key, Start& start)
{
    QString error;
    start.records = Database::openTable(state.folder(), QStringLiteral("term.db"), QStringLiteral("tdd_spr"), &error);
    if (!start.records) {
        state.messages().inform(error);
        return false;
    }
    Recordset& records = *start.records;
    // Only a failed search is an error. No match leaves found false, and the stored record is read
    // only when there is a match.
    if (!records.findFirst(field(QStringLiteral("tdd_id")).equals(key)) ||
        ((start.found = !records.noMatch()) && !readStoredRecord(records, start.row))) {
        state.messages().inform(records.errorText());
        return false;
    }
    return true;
}

void svidTdd::takeSelection(Start start)
{
    // Read afresh by the panel: the new selection may hold records stored
    // meanwhile, and a record deleted since shows as empty boxes.
    standOnFirst(std::move(start.records), start.found);
    drawStoredRecord(start.found ? &start.row : nullptr);
}

bool svidTdd::showRecord(const Recordset* record)
{
    // A record deleted in another window shows as empty boxes.
    return showStoredRecord(record);
}

void svidTdd::First_Click()
{
    moveTo(1);
}

void svidTdd::Prev_Click()
{
    movePrev();
}

void svidTdd::Next_Click()
{
    moveNext();
}

void svidTdd::Last_Click()
{
    moveTo(selectionCount());
}

void svidTdd::Update_Click()
{
    // Nothing is saved without an open record set or when the check of written fields refuses.
    if (!records_ || !written_.allowsSave(state_.messages()))
        return;
    if (!onRecord_) {
        state_.messages().inform(QStringLiteral("Справката е изтрита и не може да бъде записана."));
        return;
    }
    const BoxTexts typed = boxTexts();
    if (!readyToStore())
        return;
    // The record set stands on the record shown.
    saveOverShownRecord(*records_, typed);
}

void svidTdd::deleter_Click()
{
    deleteShownRecord();
}

void svidTdd::file_gen_Click()
{
    // Without an open record set, no file is written.
    if (!records_)
        return;
    // In the file's order; records deleted in another window leave the
    // selection. Nothing is written after a failed read: the earlier file stays.
    WriteTddRecords(state_, periodFrom_, periodTo_, *records_, TddRecordStore::Fields, state_.ReportRecordIds,
                    state_.ReportRecordCount);

    // The record shown stays the one a save or a delete acts on.
    followShownRecord();
}

void svidTdd::closeEvent(QCloseEvent* event)
{
    // The table is closed before the base close handling runs.
    closeTable();
    WorkingWindow::closeEvent(event);
}
