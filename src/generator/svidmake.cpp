#include "generator/svidmake.h"

#include "common/dbfailure.h"
#include "common/recordstep.h"
#include "common/reportboxes.h"
#include "generator/reportlines.h"
#include "generator/tedorastate.h"
#include "lists/listsprogram.h"
#include "platform/ui/messages.h"
#include "platform/ui/twips.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <optional>

namespace tedora
{

namespace
{

const int kWidth = 11850;
const int kHeight = 6105;
const int kBoxHeight = 360;
const int kButtonSize = 615;

} // namespace

svidMake::svidMake(TedoraState& state)
    : WorkingWindow(state.windows(), QStringLiteral("svidMake")), state_(state)
{
    setWindowTitle(QStringLiteral("Попълване и записване на справка за ТДД"));
    listsui::setUpWindow(this, ListsProgram::Tedora, kWidth, kHeight);
    buildControls();
}

svidMake::~svidMake() = default;

void svidMake::buildControls()
{
    // The frames first, so that what they hold stands on top of them.
    boxFrame(this, twipsRect(8820, 4380, 3015, 1695));
    boxFrame(this, twipsRect(5760, 4800, 3015, 1275));

    QLabel* title =
        listsui::whiteLabel(this, QStringLiteral("Справка за ТДД"), twipsRect(0, 40, kWidth, 340));
    title->setObjectName(QStringLiteral("Title"));
    title->setFont(windowFont(QStringLiteral("Arial"), 12, true));

    const QFont boxFont = windowFont(QStringLiteral("Arial"), 9.75, true, true);
    const QVector<ReportBoxPlace> boxes = reportBoxPlaces(ReportWindow::Entry);
    // The labels before the boxes, so that a box stands on top of a label
    // that reaches into it and keeps its mouse clicks.
    for (const ReportBoxPlace& b : boxes)
        if (b.label)
            listsui::whiteLabel(this, QString::fromUtf8(b.label),
                                twipsRect(b.labelLeft, b.top, b.labelWidth, kBoxHeight));
    for (const ReportBoxPlace& b : boxes) {
        const QString name = QString::fromLatin1(b.box);
        const QRect where = twipsRect(b.left, b.top, b.width, kBoxHeight);
        if (name != QLatin1String("model") && name != QLatin1String("s_tehn")) {
            styleBox(new QLineEdit(this), name, where, boxFont);
            continue;
        }
        auto* list = new QComboBox(this);
        list->setEditable(true);
        list->setInsertPolicy(QComboBox::NoInsert);
        styleBox(list, name, where, boxFont);
        if (name == QLatin1String("model")) {
            list->setFont(windowFont(QStringLiteral("Arial"), 9.75, true));
            list->setToolTip(QStringLiteral("Търсене по начални букви със стрелките нагоре и надолу"));
            model = list;
        } else {
            s_tehn = list;
        }
    }
    sv_nmb = findChild<QLineEdit*>(QStringLiteral("sv_nmb"));
    sv_data = findChild<QLineEdit*>(QStringLiteral("sv_data"));
    model->installEventFilter(this);

    auto* events = new QButtonGroup(this);
    const char* const optionTexts[] = {"издаване на свидетелство", "сключване на договор",
                                       "прекратяване на договор"};
    for (int i = 0; i < 3; ++i) {
        auto* option = new QRadioButton(QString::fromUtf8(optionTexts[i]), this);
        option->setObjectName(QStringLiteral("Option%1").arg(i + 1));
        option->setFont(windowFont(QStringLiteral("Arial"), 9, true));
        QPalette white = option->palette();
        white.setColor(QPalette::WindowText, Qt::white);
        option->setPalette(white);
        option->setGeometry(twipsRect(8880, 4860 + i * 360, 2900, 300));
        events->addButton(option, i + 1);
    }
    events->button(1)->setChecked(true);

    listsui::whiteLabel(this, QStringLiteral("Причина за прекратяване :"), twipsRect(5820, 4830, 2595, 210));
    s_reason = new QLineEdit(this);
    styleBox(s_reason, QStringLiteral("s_reason"), twipsRect(5880, 5040, 315, kBoxHeight), boxFont);
    reasonLegend(this, twipsRect(6240, 5040, 2475, 960))->setObjectName(QStringLiteral("Legend"));

    struct ButtonDesign {
        const char* name;
        const char* icon;
        const char* tip;
        int left, top;
        void (svidMake::*handler)();
    };
    const ButtonDesign buttons[] = {
        {"First", "first", "Първа Справка", 1980, 4800, &svidMake::First_Click},
        {"Prev", "prev", "Предишна Справка", 2760, 4800, &svidMake::Prev_Click},
        {"Update", "save", "Запис на текущата Справка за ТДД", 3540, 4800, &svidMake::Update_Click},
        {"Next", "next", "Следваща Справка", 4320, 4800, &svidMake::Next_Click},
        {"Last", "last", "Последна Справка", 5100, 4800, &svidMake::Last_Click},
        {"AddNew", "add", "Добавяне на нова справка за ТДД", 3540, 5460, &svidMake::AddNew_Click},
        {"deleter", "delete", "Изтриване на текущата Справка", 4320, 5460, &svidMake::deleter_Click},
        {"Exits", "exit", "Изход", 5100, 5460, &svidMake::Exits_Click},
    };
    for (const ButtonDesign& b : buttons) {
        QPushButton* button = listsui::pictureButton(
            this, QString::fromLatin1(b.name), QString::fromLatin1(b.icon), QString::fromUtf8(b.tip),
            twipsRect(b.left, b.top, kButtonSize, kButtonSize), 34, 34);
        connect(button, &QPushButton::clicked, this, b.handler);
    }
}

bool svidMake::Form_Load()
{
    Messages& messages = state_.messages();
    if (!db_.open(state_.folder(), QStringLiteral("free.db"))) {
        messages.inform(db_.errorText());
        return false;
    }
    rs_ = db_.openTable(QStringLiteral("tdd_spr"));
    if (!rs_) {
        messages.inform(db_.errorText());
        return false;
    }
    written_.clear();
    written_.check(messages, *rs_, reportLineFields());

    // The lists are filled before the boxes are preset: filling a pick list
    // would put its first item into the text part.
    s_tehn->clear();
    s_tehn->addItems(state_.TechnicianNames.mid(0, state_.TechnicianCount));
    fillModelList();

    RecordMode = New;
    ShowCurrentReport();
    s_reason->setText(QStringLiteral(" "));
    if (model->count() == 0)
        model->setEditText(QStringLiteral(" "));
    return true;
}

void svidMake::fillModelList()
{
    model->clear();
    QString error;
    const std::unique_ptr<Recordset> models =
        Database::openTable(state_.folder(), QStringLiteral("list.db"), QStringLiteral("models"), &error);
    if (!models) {
        state_.messages().inform(error);
        return;
    }
    QStringList names;
    bool read = models->moveFirst();
    for (; read && !models->eof(); read = models->moveNext())
        names.append(models->value(QStringLiteral("model")).toString().trimmed());
    if (!read || !models->readsOk()) {
        showFailure(state_.messages(), *models);
        return;
    }
    std::stable_sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    model->addItems(names);
}

bool svidMake::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == model && event->type() == QEvent::FocusOut) {
        // Opening the list or leaving the window is not leaving the box.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            model_LostFocus();
    }
    return WorkingWindow::eventFilter(watched, event);
}

void svidMake::model_LostFocus()
{
    QString error;
    const std::unique_ptr<Recordset> models =
        Database::openTable(state_.folder(), QStringLiteral("list.db"), QStringLiteral("models"), &error);
    if (!models) {
        state_.messages().inform(error);
        return;
    }
    // The name is a value, so a quote in it is just a character. A model
    // shown from a stored report carries blanks up to its field's width;
    // they are not part of the name.
    QString name = model->currentText();
    while (name.endsWith(u' '))
        name.chop(1);
    if (!models->findFirst(field(QStringLiteral("model")).equals(name))) {
        showFailure(state_.messages(), *models);
        return;
    }
    if (models->noMatch()) {
        sv_nmb->clear();
        sv_data->clear();
        return;
    }
    const QString number = models->value(QStringLiteral("svid_nmb")).toString().trimmed();
    const QString date = models->value(QStringLiteral("svid_data")).toString().trimmed();
    if (!models->readsOk()) {
        showFailure(state_.messages(), *models);
        return;
    }
    sv_nmb->setText(number);
    sv_data->setText(date);
}

bool svidMake::ShowCurrentReport()
{
    const bool stored = RecordMode == Stored;
    // The stamp is read first: a change that lands meanwhile makes the save
    // ask, never pass unseen.
    Recordset::Stamp stamp;
    if (stored) {
        ReadResult<Recordset::Stamp> read = rs_->stamp();
        if (read.failed())
            return showFailure(state_.messages(), *rs_);
        stamp = std::move(read).value();
    }
    if (!showReportRecord(state_, this, stored ? rs_.get() : nullptr))
        return showFailure(state_.messages(), *rs_);
    shown_ = stored ? rs_->bookmark() : 0;
    shownStamp_ = std::move(stamp);
    return true;
}

void svidMake::SaveReportRecord()
{
    Messages& messages = state_.messages();
    const QStringList lines = buildReportLines(this);
    auto write = [this](QString* error) {
        if (writeReportLines(*rs_, this) && rs_->update())
            return true;
        *error = rs_->errorText();
        return false;
    };
    Recordset::Bookmark found = 0;
    if (!settleSave(messages, shownStamp_, &found))
        return;
    if (RecordMode == New && found != 0) {
        // A first save of unknown outcome that the server stored is rewritten.
        RecordMode = Stored;
        shown_ = found;
    }
    if (RecordMode == New) {
        // Appended and read back in one transaction; from now on the boxes
        // are that record. The mode stays on a failure, so the next save
        // tries again.
        const Recordset::Bookmark key = addShown(messages, *rs_, shownStamp_, [this, &write](QString* error) {
            rs_->addNew();
            return write(error);
        });
        if (key == 0)
            return;
        RecordMode = Stored;
        shown_ = key;
    } else {
        // Found again by its key: the records window may have deleted it
        // meanwhile, and then nothing is stored.
        const QString gone = QStringLiteral("Справката вече не съществува %1.").arg(rs_->whereText());
        const ReadResult<bool> here = rs_->setBookmark(shown_);
        if (here.failed()) {
            messages.inform(rs_->errorText());
            return;
        }
        if (!here.value()) {
            messages.inform(gone);
            return;
        }
        const SavedOver saved = saveOverShown(
            messages, *rs_, shownStamp_, gone,
            [this, &write](QString* error) {
                if (rs_->edit())
                    return write(error);
                *error = rs_->errorText();
                return false;
            },
            [this] { ShowCurrentReport(); });
        if (saved != SavedOver::Stored)
            return;
    }
    // The boxes show the lines as stored, without reading them back: nothing
    // can fail after the store.
    showReportLines(state_, this, lines);
}

void svidMake::Update_Click()
{
    if (written_.allowsSave(state_.messages()) && confirmReportSave(state_, this, ReportProgram::Tedora))
        SaveReportRecord();
}

void svidMake::AddNew_Click()
{
    RecordMode = New;
    ShowCurrentReport();
}

void svidMake::deleter_Click()
{
    if (RecordMode == New)
        return;
    // The record shown, found again by its key: the records window may have
    // deleted it meanwhile (perhaps the table's last), and then there is
    // nothing left to delete, and nothing to rewrite either.
    const ReadResult<bool> here = rs_->setBookmark(shown_);
    if (here.failed()) {
        showFailure(state_.messages(), *rs_);
        return;
    }
    if (!here.value()) {
        state_.messages().inform(QStringLiteral("Справката вече е изтрита."));
        RecordMode = New;
        ShowCurrentReport();
        return;
    }
    if (!state_.messages().ask(QStringLiteral("Справката ще бъде изтрита. Сигурни ли сте?"))) {
        ShowCurrentReport();
        return;
    }

    // The record that follows it (or, for the last, the one before) is
    // found before anything is deleted.
    RecordStep step(*rs_, state_.messages());
    std::optional<Recordset::Bookmark> successor;
    if (!rs_->moveNext() || (rs_->eof() && (!rs_->moveLast() || !rs_->movePrevious()))) {
        step.fail();
        return;
    }
    const ReadResult<bool> next = rs_->hasCurrent();
    if (next.failed()) {
        step.fail();
        return;
    }
    // The successor is read before the delete, so nothing can fail after it.
    QStringList lines;
    Recordset::Stamp successorStamp;
    if (next.value()) {
        successor = rs_->bookmark();
        ReadResult<Recordset::Stamp> stamp = rs_->stamp();
        if (stamp.failed()) {
            step.fail();
            return;
        }
        successorStamp = std::move(stamp).value();
        lines = storedReportLines(*rs_);
        if (!rs_->readsOk()) {
            step.fail();
            return;
        }
    }
    step.undo();
    if (!rs_->remove()) {
        state_.messages().inform(rs_->errorText());
        return;
    }
    if (!successor) {
        // The table's only report is gone.
        RecordMode = New;
        ShowCurrentReport();
        return;
    }
    rs_->restore({*successor, false, false});
    shown_ = *successor;
    shownStamp_ = std::move(successorStamp);
    showReportLines(state_, this, lines);
}

void svidMake::moveBy(bool (*step)(Recordset&))
{
    const ReadResult<int> rows = rs_->recordCount();
    if (rows.failed()) {
        showFailure(state_.messages(), *rs_);
        return;
    }
    if (rows.value() == 0) {
        RecordMode = New;
        ShowCurrentReport();
        return;
    }
    // The mode and the boxes change only once the row reached is read.
    RecordStep moved(*rs_, state_.messages());
    if (!step(*rs_)) {
        moved.fail();
        return;
    }
    ReadResult<Recordset::Stamp> stamp = rs_->stamp();
    if (stamp.failed() || !showReportRecord(state_, this, rs_.get())) {
        moved.fail();
        return;
    }
    RecordMode = Stored;
    shown_ = rs_->bookmark();
    shownStamp_ = std::move(stamp).value();
}

void svidMake::First_Click()
{
    moveBy([](Recordset& rs) { return rs.moveFirst(); });
}

void svidMake::Prev_Click()
{
    moveBy([](Recordset& rs) { return rs.movePrevious() && (!rs.bof() || rs.moveFirst()); });
}

void svidMake::Next_Click()
{
    moveBy([](Recordset& rs) { return rs.moveNext() && (!rs.eof() || rs.moveLast()); });
}

void svidMake::Last_Click()
{
    moveBy([](Recordset& rs) { return rs.moveLast(); });
}

void svidMake::Exits_Click()
{
    rs_.reset();
    db_.close();
    close();
}

} // namespace tedora
