#include "generator/svidgen.h"

#include "common/dbfailure.h"
#include "common/recordstep.h"
#include "common/reportboxes.h"
#include "generator/reportlines.h"
#include "generator/tedorastate.h"
#include "lists/listsprogram.h"
#include "platform/ui/messages.h"
#include "platform/ui/picturebutton.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowregistry.h"
#include "reports/file/reportfile.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

static void initRecordsResources()
{
    Q_INIT_RESOURCE(periodfile);
}

namespace tedora
{

namespace
{

const int kBoxHeight = 360;

} // namespace

svidGen::svidGen(TedoraState& state)
    : WorkingWindow(state.windows(), QStringLiteral("svidGen")),
      SelectionStepper(this, state.messages(), state.ReportRecordIds, state.ReportRecordCount), state_(state)
{
    initRecordsResources();
    setWindowTitle(QStringLiteral("Преглед на записаните справки за периода и подготовка на файл за ТДД"));
    listsui::setUpWindow(this, ListsProgram::Tedora, 11850, 6090);
    buildControls();
}

svidGen::~svidGen() = default;

void svidGen::buildControls()
{
    // The frames first, so the controls they surround stand in front of them.
    boxFrame(this, twipsRect(5760, 4800, 3015, 1275))->setObjectName(QStringLiteral("reasonFrame"));
    boxFrame(this, twipsRect(8820, 4380, 3015, 1695))->setObjectName(QStringLiteral("eventFrame"));

    QLabel* title =
        listsui::whiteLabel(this, QStringLiteral("Справка за ТДД"), twipsRect(60, 30, 11730, 360));
    title->setObjectName(QStringLiteral("Title"));
    title->setFont(windowFont(QStringLiteral("Arial"), 12, true));

    const QFont boxFont = windowFont(QStringLiteral("Arial"), 9.75, true, true);
    auto makeBox = [&](const QString& name, const QRect& place) {
        styleBox(new QLineEdit(this), name, place, boxFont);
    };
    for (const ReportBoxPlace& p : reportBoxPlaces(ReportWindow::Records)) {
        if (p.label)
            listsui::whiteLabel(this, QString::fromUtf8(p.label),
                                twipsRect(p.labelLeft, p.top, p.labelWidth, kBoxHeight));
        makeBox(QString::fromLatin1(p.box), twipsRect(p.left, p.top, p.width, kBoxHeight));
    }

    listsui::whiteLabel(this, QStringLiteral("Причина за прекратяване :"), twipsRect(5820, 4830, 2595, 210));
    makeBox(QStringLiteral("s_reason"), twipsRect(5880, 5040, 315, kBoxHeight));
    reasonLegend(this, twipsRect(6240, 5040, 2475, 960))->setObjectName(QStringLiteral("reasonLegend"));

    auto* events = new QButtonGroup(this);
    const struct {
        const char* name;
        const char* text;
        int top;
    } options[] = {
        {"Option1", "издаване на свидетелство", 4860},
        {"Option2", "сключване на договор", 5220},
        {"Option3", "прекратяване на договор", 5580},
    };
    for (const auto& o : options) {
        auto* option = new QRadioButton(QString::fromUtf8(o.text), this);
        option->setObjectName(QString::fromLatin1(o.name));
        option->setFont(windowFont(QStringLiteral("Arial"), 9, true));
        // White text through the palette: a style sheet would whiten the mark too.
        QPalette white = option->palette();
        white.setColor(QPalette::WindowText, Qt::white);
        option->setPalette(white);
        option->setGeometry(twipsRect(8880, o.top, 2895, 300));
        events->addButton(option);
    }
    findChild<QRadioButton*>(QStringLiteral("Option1"))->setChecked(true);

    const struct {
        const char* name;
        const char* icon;
        const char* tip;
        int left, top;
        void (svidGen::*click)();
    } buttons[] = {
        {"First", "first", "Първа Справка", 1980, 4800, &svidGen::First_Click},
        {"Prev", "prev", "Предишна Справка", 2715, 4800, &svidGen::Prev_Click},
        {"Update", "save", "Запис на текущата Справка", 3450, 4800, &svidGen::Update_Click},
        {"Next", "next", "Следваща Справка", 4185, 4800, &svidGen::Next_Click},
        {"Last", "last", "Последна Справка", 4920, 4800, &svidGen::Last_Click},
        {"deleter", "delete", "Изтриване на текущата Справка", 4200, 5460, &svidGen::deleter_Click},
        {"Exits", "exit", "Изход", 4935, 5460, &svidGen::Exits_Click},
    };
    for (const auto& b : buttons)
        connect(listsui::pictureButton(this, QString::fromLatin1(b.name), QString::fromLatin1(b.icon),
                                       QString::fromUtf8(b.tip), twipsRect(b.left, b.top, 615, 615), 33, 33),
                &QPushButton::clicked, this, b.click);

    auto* fileGen = pictureButton(this, QStringLiteral("file_gen"), QStringLiteral(":/periodfile/file.svg"),
                                  QStringLiteral("Създаване на Файл със Справката за ТДД"),
                                  twipsRect(1980, 5460, 2175, 615), twipsSize(2175 - 150, 615 - 150));
    connect(fileGen, &QPushButton::clicked, this, &svidGen::file_gen_Click);
}

bool svidGen::Form_Load()
{
    if (selectionCount() == 0)
        return false;
    if (!db_.open(state_.folder(), QStringLiteral("free.db")) ||
        !(records_ = db_.openTable(QStringLiteral("tdd_spr")))) {
        state_.messages().inform(db_.errorText());
        closeTable();
        return false;
    }
    written_.clear();
    written_.check(state_.messages(), *records_, reportLineFields());
    // The first record shown is the first of the selection in table order.
    if (!moveTo(1)) {
        closeTable();
        return false;
    }
    return true;
}

void svidGen::setPeriod(const QString& from, const QString& to)
{
    setPeriodTitle(from, to);
}

bool svidGen::selectionReplaced()
{
    if (selectionCount() == 0) {
        closeWindow();
        return false;
    }
    // The table is read afresh: a record set does not see rows added after it
    // was opened, and the new selection may hold records entered meanwhile.
    records_.reset();
    if (!(records_ = db_.openTable(QStringLiteral("tdd_spr")))) {
        state_.messages().inform(db_.errorText());
        closeWindow();
        return false;
    }
    // The record shown before may not be in the new selection.
    if (!moveTo(1)) {
        closeWindow();
        return false;
    }
    return true;
}

bool svidGen::showRecord(const Recordset* record)
{
    // A record deleted elsewhere shows as the empty preset. The stamp is
    // read first: a change that lands meanwhile makes the save ask, never
    // pass unseen.
    Recordset::Stamp stamp;
    if (record) {
        ReadResult<Recordset::Stamp> read = record->stamp();
        if (read.failed())
            return false;
        stamp = std::move(read).value();
    }
    if (!showReportRecord(state_, this, record))
        return false;
    shownStamp_ = std::move(stamp);
    return true;
}

void svidGen::SaveCurrentReport()
{
    if (!records_ || !onRecord_)
        return;
    const QStringList lines = buildReportLines(this);
    const SavedOver saved = saveOverShown(
        state_.messages(), *records_, shownStamp_, QString(),
        [this](QString* error) {
            if (records_->edit() && writeReportLines(*records_, this) && records_->update())
                return true;
            *error = records_->errorText();
            return false;
        },
        [this] {
            if (!showRecord(records_.get()))
                showFailure(state_.messages(), *records_);
        });
    // The boxes show the lines as stored, without reading them back.
    if (saved == SavedOver::Stored)
        showReportLines(state_, this, lines);
}

void svidGen::First_Click()
{
    moveTo(1);
}

void svidGen::Prev_Click()
{
    movePrev();
}

void svidGen::Next_Click()
{
    moveNext();
}

void svidGen::Last_Click()
{
    moveTo(selectionCount());
}

void svidGen::Update_Click()
{
    // Found again at the click: the entry window may have deleted it since
    // it was shown.
    if (records_ && findShownRecord() && written_.allowsSave(state_.messages()) &&
        confirmReportSave(state_, this, ReportProgram::Tedora))
        SaveCurrentReport();
}

void svidGen::deleter_Click()
{
    deleteShownRecord();
}

void svidGen::file_gen_Click()
{
    if (!records_)
        return;
    // In the file's order, as Fiscora writes it. Nothing is written after a
    // failed read: the earlier file stays.
    WriteTddRecords(state_, state_.ReportPeriodFrom, state_.ReportPeriodTo, *records_, TddRecordStore::Lines,
                    state_.ReportRecordIds, state_.ReportRecordCount);

    // The record shown keeps being the one a save or a delete acts on.
    followShownRecord();
}

void svidGen::Exits_Click()
{
    closeWindow();
}

void svidGen::closeEvent(QCloseEvent* event)
{
    closeTable();
    WorkingWindow::closeEvent(event);
}

} // namespace tedora
