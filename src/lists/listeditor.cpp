/*
 * Runs three list editors from one design table: fiscal device models in list.db, and tax
 * directorates and technicians in dann.db. designOf supplies the labels, the boxes with their
 * field, missing-value message and date flag, and the button row. Form_Load opens the file and
 * table, checks that every box's field exists and shows the last row. The navigation buttons move
 * the set through ShowListRecord, which goes back through RecordStep when a move fails or leaves
 * the rows. NewRecord marks boxes that hold a row still to be added. rowShown_ marks boxes that
 * show the row the set stands on, and saves and deletes refuse when neither holds.
 */
#include "lists/listeditor.h"

#include "common/dbfailure.h"
#include "common/procedures.h"
#include "common/programstate.h"
#include "common/recordstep.h"
#include "platform/ui/messages.h"
#include "platform/ui/palette.h"
#include "platform/ui/twips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace
{

// A fixed caption placed at the given twips. Every label has the height kRowHeight.
struct LabelDesign {
    const char16_t* text;
    int left, top, width;
};
// One edit box: the field it shows and saves, the message shown when it is left blank or invalid,
// and whether it must pass CheckDate.
struct BoxDesign {
    const char* name;
    int left, top, width;
    const char* field;
    const char16_t* message;
    bool isDate;
};
// width and height are the window's size in twips. The eight buttons start at firstButtonLeft on
// the line buttonTop.
struct EditorDesign {
    const char* designName;
    const char16_t* caption;
    const char* file;
    const char* table;
    int width, height;
    QVector<LabelDesign> labels;
    QVector<BoxDesign> boxes;
    int buttonTop;
    int firstButtonLeft;
    const char16_t* addNewTip;
};

const EditorDesign& designOf(ListEditor::Kind kind)
{
    // Each design is a function-level static, built once on the first call and returned by
    // reference after that.
    static const EditorDesign models{
        "edit_fu",
        u"Редакция на моделите Фискални устройства",
        "list.db",
        "models",
        6525,
        1485,
        {{u"Модел на ФУ :", 60, 60, 1515},
         {u"№ свид. ДАМТН :", 0, 420, 1635},
         {u"от дата :", 3000, 420, 1275}},
        {{"model", 1620, 60, 4875, "model", u"Въведете модел на Фискалното Устройство.", false},
         {"sv_nmb", 1620, 420, 1335, "svid_nmb", u"Въведете номер на свидетелството от ДАМТН.", false},
         {"sv_data", 4200, 420, 2295, "svid_data", u"Въведете дата на свидетелството от ДАМТН.", true}},
        840,
        1140,
        u"Добавяне на данни за ново Фискално Устройство"};
    static const EditorDesign directorates{
        "edit_tdd",
        u"Редакция на имена и адреси на ТДД",
        "dann.db",
        "models",
        6525,
        1485,
        {{u"ТДД :", 60, 60, 1515}, {u"Адрес на ТДД :", 0, 420, 1635}},
        {{"model", 1620, 60, 4875, "model", u"Въведете наименование на Териториалната Данъчна Дирекция.",
          false},
         {"sv_nmb", 1620, 420, 4875, "svid_nmb", u"Въведете адрес на Териториалната Данъчна Дирекция.",
          false}},
        840,
        1140,
        u"Добавяне на данни за нова ТДД"};
    static const EditorDesign technicians{
        "edit_tech",
        u"Редакция на имената на сервизните техници",
        "dann.db",
        "serv",
        7050,
        1170,
        {{u"Сервизен Техник :", 60, 60, 1995}},
        {{"model", 2100, 60, 4875, "serv", u"Въведете име на Сервизния техник.", false}},
        480,
        1620,
        u"Добавяне на нов Сервизен техник"};
    // Technicians and any value without a case of its own fall through to the technicians design.
    switch (kind) {
    case ListEditor::Kind::Models:
        return models;
    case ListEditor::Kind::TaxDirectorates:
        return directorates;
    case ListEditor::Kind::Technicians:
        break;
    }
    return technicians;
}

// The boxes show no row the set stands on; a save or a delete would guess.
const QString kShowAgain = QStringLiteral("Записът не е прочетен. Покажете го отново.");

// Every label and box is 360 twips high. Each button is kButtonSize square, and buttons are
// kButtonStep apart.
const int kRowHeight = 360;
const int kButtonSize = 615;
// Buttons are 615 wide with a 60 twip gap. In the models editor the first starts at 1140 and the
// eighth at 1140 + 7 × 675 = 5865.
const int kButtonStep = 675;

} // namespace

ListEditor::ListEditor(ProgramState& state, Kind kind, ListsProgram program)
    : WorkingWindow(state.windows(), QString::fromLatin1(designOf(kind).designName)), state_(state)
{
    const EditorDesign& d = designOf(kind);
    file_ = QString::fromLatin1(d.file);
    table_ = QString::fromLatin1(d.table);
    setWindowTitle(QString::fromUtf16(d.caption));
    listsui::setUpWindow(this, program, d.width, d.height);

    for (const LabelDesign& l : d.labels)
        listsui::whiteLabel(this, QString::fromUtf16(l.text), twipsRect(l.left, l.top, l.width, kRowHeight));

    const QFont boxFont = windowFont(QStringLiteral("Arial"), 9.75, true, true);
    for (const BoxDesign& b : d.boxes) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(b.name));
        edit->setFont(boxFont);
        QPalette pal = edit->palette();
        pal.setColor(QPalette::Base, kBoxColour);
        pal.setColor(QPalette::Text, Qt::black);
        edit->setPalette(pal);
        edit->setGeometry(twipsRect(b.left, b.top, b.width, kRowHeight));
        // Boxes are kept in design order. That order sets the field list read by fieldNames and
        // the order of validation.
        boxes_.append({edit, QString::fromLatin1(b.field), QString::fromUtf16(b.message), b.isDate});
    }

    struct ButtonDesign {
        const char* name;
        const char* icon;
        const char16_t* tip;
        void (ListEditor::*handler)();
    };
    const ButtonDesign buttons[] = {
        {"First", "first", u"Първи запис", &ListEditor::First_Click},
        {"Prev", "prev", u"Предишен запис", &ListEditor::Prev_Click},
        {"AddNew", "add", d.addNewTip, &ListEditor::AddNew_Click},
        {"Update", "save", u"Запис на данните", &ListEditor::Update_Click},
        {"deleter", "delete", u"Изтриване на текущия запис", &ListEditor::deleter_Click},
        {"Next", "next", u"Следващ запис", &ListEditor::Next_Click},
        {"Last", "last", u"Последен запис", &ListEditor::Last_Click},
        {"Exits", "exit", u"Изход", &ListEditor::Exits_Click},
    };
    int left = d.firstButtonLeft;
    // Each handler is a member pointer connected to its button's click.
    for (const ButtonDesign& b : buttons) {
        QPushButton* button = listsui::pictureButton(
            this, QString::fromLatin1(b.name), QString::fromLatin1(b.icon), QString::fromUtf16(b.tip),
            twipsRect(left, d.buttonTop, kButtonSize, kButtonSize), 38, 38);
        connect(button, &QPushButton::clicked, this, b.handler);
        left += kButtonStep;
    }
}

ListEditor::~ListEditor() = default;

bool ListEditor::Form_Load()
{
    Messages& msg = state_.messages();
    if (!db_.open(state_.folder(), file_)) {
        msg.inform(db_.errorText());
        return false;
    }
    rs_ = db_.openTable(table_);
    if (!rs_) {
        msg.inform(db_.errorText());
        return false;
    }
    // A missing field stops loading before any row is read, so later saves never name an absent
    // field.
    for (const Box& box : boxes_) {
        if (!rs_->hasField(box.field)) {
            msg.inform(
                QStringLiteral("Таблицата %1 %2 няма поле %3.").arg(table_, rs_->ownerText(), box.field));
            return false;
        }
    }

    NewRecord = false;
    bool empty = false;
    // ShowListRecord leaves empty true for a table with no rows. NewRecord then becomes true, so
    // the first save adds a row.
    if (!ShowListRecord([this] { return rs_->moveLast(); }, empty))
        return false;
    NewRecord = empty;
    boxes_.first().edit->setFocus();
    return true;
}

int ListEditor::rowCount()
{
    // Answers -1 after showing the set's failure, so callers can tell a failure from an empty
    // table.
    const ReadResult<int> rows = rs_->recordCount();
    if (rows.failed()) {
        showFailure(state_.messages(), *rs_);
        return -1;
    }
    return rows.value();
}

void ListEditor::emptyBoxes()
{
    for (const Box& box : boxes_)
        box.edit->clear();
    // The boxes no longer show the current row, so a save over it or a delete of it is refused.
    rowShown_ = false;
}

bool ListEditor::ShowListRecord(const std::function<bool()>& step, bool& empty)
{
    // RecordStep holds the set's position from before the step. fail() and undo() return the set
    // to it.
    RecordStep move(*rs_, state_.messages());
    if (!step())
        return move.fail();
    // Every move settles on a row while there is one.
    empty = rs_->eof() || rs_->bof();
    if (empty) {
        move.undo();
        return true;
    }
    ShownRow row;
    // Only the boxes' fields are read. A failed read also returns the set to where it stood.
    if (!row.read(*rs_, fieldNames()))
        return move.fail();
    showRow(row);
    return true;
}

QStringList ListEditor::fieldNames() const
{
    QStringList fields;
    for (const Box& box : boxes_)
        fields << box.field;
    return fields;
}

void ListEditor::showRow(const ShownRow& row)
{
    // The stamp of the row shown is what a later save compares the stored row against.
    shownStamp_ = row.stamp();
    for (const Box& box : boxes_) {
        const QString value = row.text(box.field).trimmed();
        // Text is shown trimmed, and an empty value is shown as a single blank.
        box.edit->setText(value.isEmpty() ? QStringLiteral(" ") : value);
        box.edit->setCursorPosition(0);
    }
    rowShown_ = true;
}

void ListEditor::moveBy(bool (*step)(Recordset&))
{
    bool empty = false;
    // Only a successful step that finds no rows marks the boxes as a new row. The boxes themselves
    // are not cleared.
    if (ShowListRecord([this, step] { return step(*rs_); }, empty) && empty)
        NewRecord = true;
}

void ListEditor::First_Click()
{
    moveBy([](Recordset& rs) { return rs.moveFirst(); });
}

void ListEditor::Prev_Click()
{
    // From the first row, movePrevious reaches BOF and moveFirst comes back, so Prev stays on the
    // first row instead of leaving the rows.
    moveBy([](Recordset& rs) { return rs.movePrevious() && (!rs.bof() || rs.moveFirst()); });
}

void ListEditor::Next_Click()
{
    // The same holds at the end: Next on the last row lands at EOF, then moveLast returns to it.
    moveBy([](Recordset& rs) { return rs.moveNext() && (!rs.eof() || rs.moveLast()); });
}

void ListEditor::Last_Click()
{
    moveBy([](Recordset& rs) { return rs.moveLast(); });
}

void ListEditor::AddNew_Click()
{
    NewRecord = true;
    emptyBoxes();
}

void ListEditor::Update_Click()
{
    Messages& msg = state_.messages();
    // A row can only be saved over while the boxes show it.
    if (!NewRecord && !rowShown_) {
        msg.inform(kShowAgain);
        return;
    }
    QString date;
    for (const Box& box : boxes_) {
        bool failed = false;
        // A date box fails when CheckDate answers non-zero. Any other box fails when blank. The
        // first failing box shows its own message and takes focus.
        if (box.isDate)
            failed = CheckDate(msg, box.edit->text(), date) != 0;
        else
            failed = isBlankText(box.edit->text());
        if (failed) {
            msg.inform(box.missingMessage);
            box.edit->setFocus();
            return;
        }
    }
    // The date is shown in its stored form whatever the answer.
    for (const Box& box : boxes_) {
        if (box.isDate)
            box.edit->setText(date);
    }

    if (!msg.ask(QStringLiteral("Данните ще бъдат записани. Сигурни ли сте?")))
        return;

    // found is the bookmark of a row that settleSave reports as already stored. Zero means there
    // is none.
    Recordset::Bookmark found = 0;
    if (!settleSave(msg, shownStamp_, &found))
        return;
    if (NewRecord && found != 0) {
        // A new row of unknown outcome that the server stored: saved over,
        // never added again.
        NewRecord = false;
        rs_->restore({found, false, false});
        rowShown_ = true;
    }
    if (!NewRecord) {
        // Over the row shown: asked first when another workstation changed it.
        bool empty = false;
        // Values are stored trimmed, so a shown " " is saved as an empty text. The refresh
        // callback re-reads the current row into the boxes.
        const SavedOver saved = saveOverShown(
            msg, *rs_, shownStamp_, QString(),
            [this](QString* error) {
                if (rs_->edit()) {
                    for (const Box& box : boxes_)
                        rs_->setValue(box.field, box.edit->text().trimmed());
                    if (rs_->update())
                        return true;
                }
                *error = rs_->errorText();
                return false;
            },
            [this, &empty] { ShowListRecord([] { return true; }, empty); });
        if (saved == SavedOver::Stored)
            rowShown_ = true;
        return;
    }
    // Added and read back in one transaction; the boxes show the row just
    // stored and the set stands on it. Nothing stored: the flag stays, so
    // the next save tries again.
    const Recordset::Bookmark key = addShown(msg, *rs_, shownStamp_, [this](QString* error) {
        rs_->addNew();
        for (const Box& box : boxes_)
            rs_->setValue(box.field, box.edit->text().trimmed());
        if (rs_->update())
            return true;
        *error = rs_->errorText();
        return false;
    });
    if (key == 0)
        return;
    NewRecord = false;
    rowShown_ = true;
}

void ListEditor::deleter_Click()
{
    Messages& msg = state_.messages();
    const int rows = rowCount();
    if (rows < 0)
        return;
    // An empty table turns the editor into a new blank row instead of deleting anything.
    if (rows == 0) {
        NewRecord = true;
        emptyBoxes();
        return;
    }
    // Blank boxes of a new row: the current row is one the user no longer
    // sees, and it is not deleted behind their back.
    if (!rowShown_) {
        // A new row has nothing stored to delete, so no message is shown for it.
        if (!NewRecord)
            msg.inform(kShowAgain);
        return;
    }
    const ReadResult<bool> here = rs_->hasCurrent();
    if (here.failed()) {
        showFailure(msg, *rs_);
        return;
    }
    // With no current row there is nothing to delete, and the call returns without a message.
    if (!here.value())
        return;
    if (!msg.ask(QStringLiteral("Записът ще бъде изтрит. Сигурни ли сте?")))
        return;

    // The row shown after the deletion: the next one, else the one before.
    // Until the row is gone the set comes back to it whatever fails.
    RecordStep step(*rs_, msg);
    const Recordset::Bookmark doomed = rs_->bookmark();
    std::optional<Recordset::Bookmark> neighbour;
    auto back = [&] {
        const ReadResult<bool> there = rs_->setBookmark(doomed);
        return !there.failed() && there.value();
    };
    // For example, with three rows and the last one shown, moveNext reaches EOF. The set goes back
    // to the doomed row and then to the second row, which becomes the neighbour.
    if (!rs_->moveNext()) {
        step.fail();
        return;
    }
    if (!rs_->eof()) {
        neighbour = rs_->bookmark();
    } else {
        if (!back() || !rs_->movePrevious()) {
            step.fail();
            return;
        }
        // Deleting the only row leaves no neighbour, since movePrevious reaches BOF.
        if (!rs_->bof())
            neighbour = rs_->bookmark();
    }
    // The neighbour is read where the set stands on it, before the row
    // goes, so nothing can fail after the delete.
    ShownRow shown;
    if (neighbour && !shown.read(*rs_, fieldNames())) {
        step.fail();
        return;
    }
    if (!back() || !rs_->remove()) {
        step.fail();
        return;
    }
    // With no neighbour left, the editor turns into a new blank row.
    if (!neighbour) {
        NewRecord = true;
        emptyBoxes();
        return;
    }
    // The set moves to the neighbour read earlier, and its values are shown without a second read.
    rs_->restore({*neighbour, false, false});
    showRow(shown);
}

void ListEditor::Exits_Click()
{
    // The set is released before its database is closed, and only then does the window close.
    rs_.reset();
    db_.close();
    close();
}
