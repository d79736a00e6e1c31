/*
 * Shows and edits the repair dossier of the contract that is current in the main window. The lines
 * are rows of the "dosie" table in sets.db that are linked to the contract through "dognmbr".
 * contractLines finds the contract's keys, readView reads one page of lines into a View, and
 * drawView puts that View into the row labels and the edit boxes. The navigation buttons and row
 * clicks all go through moveTo and showLine. Update_Click first settles any earlier save whose
 * outcome is unknown, then calls saveOverLine or addLine. The shared state is lines_,
 * DossierLineNumbers and DossierLineCount, DossierPosition, DossierWindowTop, DossierLineSelected,
 * shownStamp_ and contract_.
 */
#include "repairs/dosie_look.h"

#include "common/dbfailure.h"
#include "common/procedures.h"
#include "common/recordstep.h"
#include "platform/db/criteria.h"
#include "platform/print/printer.h"
#include "platform/print/templateregistry.h"
#include "platform/ui/clock.h"
#include "platform/ui/messages.h"
#include "platform/ui/picturebutton.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowregistry.h"
#include "platform/ui/windowsetup.h"
#include "register/fiscorastate.h"
#include "repairs/dosie_look_lines.h"
#include "repairs/dosietemplate.h"
#include "repairs/dossierrow.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

using namespace dosielook;

// This stays at file scope, outside any namespace, because Q_INIT_RESOURCE cannot be used inside
// one. The constructor calls it before buildControls, so the ":/register/icons/..." paths of the
// buttons resolve.
static void initDossierResources()
{
    // The picture buttons share the main window's pictures.
    Q_INIT_RESOURCE(register);
}

namespace
{

// The database file is opened in state_.folder(). openTable and freshLines both open the table
// named below in it.
const QString kSets = QStringLiteral("sets.db");
const QString kTable = QStringLiteral("dosie");
const QString kArial = QStringLiteral("Arial");

// The seven text fields of a line, in the order of the columns and of a save.
const char* const kLineFields[] = {"datain", "hourin", "remont", "dataend", "hourend", "dataout", "hourout"};

// Index f of this list, of kLineFields and of every LineFieldCount array in the window is the same
// field. The LineField indices (Datain..Hourout) must follow this order.
const QStringList& lineFields()
{
    // This is a function-local static, so the list is built once, on the first call.
    static const QStringList names = [] {
        QStringList all;
        for (const char* name : kLineFields)
            all << QLatin1String(name);
        return all;
    }();
    return names;
}

// Twips.
constexpr int kHeadTop = 60;
constexpr int kHeadHeight = 600;
constexpr int kRowStep = 540;
// The first row starts right under the headings: 60 + 600 = 660 twips.
constexpr int kFirstRowTop = kHeadTop + kHeadHeight;
// The edit boxes sit 90 twips below the bottom of the last visible row.
constexpr int kBoxTop = kFirstRowTop + kRowStep * Dosie_look::kVisibleRows + 90;
constexpr int kBoxHeight = 315;
constexpr int kButtonLeft = 11220;
constexpr int kButtonSize = 540;

// Left edge and width are in twips. The columns abut: 60+1860 = 1920, 1920+5400 = 7320, 7320+1860
// = 9180, and 9180+1860 = 11040. That leaves 180 twips before the buttons at 11220.
struct ColumnDesign {
    const char16_t* heading;
    int left, width;
};
// The table is indexed by Column, so its entries follow that enum, and buildControls reads one
// entry per column below ColumnCount.
const ColumnDesign kColumns[] = {
    {u"Дата и час на начало на ремонта", 60, 1860},
    {u"ИЗВЪРШЕНИ РЕМОНТНИ ОПЕРАЦИИ, ПРЕПРОГРАМИРАНИЯ, ОПЕРАЦИИ ЗА ИЗПРОБВАНЕ", 1920, 5400},
    {u"Дата и час на край на ремонта", 7320, 1860},
    {u"Дата и час на получаване от клиента", 9180, 1860},
};
// These are the per-column label name stems. buildControls appends the row, so kLabelNames[2] with
// row 3 becomes "Label4(3)".
const char* const kLabelNames[] = {"Label1", "Label2", "Label4", "Label6"};

// The current row is drawn in red (BGR 0x0701FE).
const QColor kCurrentRowText(0xFE, 0x01, 0x07);

} // namespace

// Stored values are padded with blanks only; the contract number is trimmed
// of blanks as the main window's counter does.
QString dosielook::mainContractNumber(const FiscoraState& state)
{
    // An empty number gives no lines in contractLines, and Update_Click then refuses to save.
    return TrimBlanks(state.mainWindowText(QStringLiteral("Number")));
}

namespace
{

// Rows that can belong to the contract: those containing its number that
// equal it or carry padding; each is then compared exactly by the caller.
Criteria contractCandidates(const QString& number)
{
    // For number "12" these criteria admit "12", " 12" and "12 ", but also " 123", which the
    // caller's trimmed compare drops. "112" is excluded here, because it neither equals "12" nor
    // starts or ends with a blank.
    const Field f(QStringLiteral("dognmbr"));
    return f.like(Pattern::contains(number)) &&
           (f.equals(number) || f.like(Pattern::startsWith(kBlank)) || f.like(Pattern::endsWith(kBlank)));
}

} // namespace

// The contract's lines in table order, read field by field in one pass each;
// a failure when the table could not be read.
ReadResult<QVector<StoredLine>> dosielook::contractLines(const Recordset& rs, const QString& number,
                                                         bool withValues)
{
    using Result = ReadResult<QVector<StoredLine>>;
    // With no number there is an empty list and not a failure, so Form_Load shows an empty window.
    QVector<StoredLine> lines;
    if (number.isEmpty())
        return lines;
    const Criteria candidates = contractCandidates(number);
    // Owners and keys come from separate reads with the same criteria, and they are paired by
    // index. Both reads must therefore return rows in the same order.
    const ReadResult<QVector<QVariant>> ownerRead = rs.values(candidates, QStringLiteral("dognmbr"));
    const ReadResult<QVector<QVariant>> keyRead = rs.values(candidates, QStringLiteral("nmbr"));
    if (ownerRead.failed() || keyRead.failed())
        return Result::failure();
    const QVector<QVariant>& owners = ownerRead.value();
    const QVector<QVariant>& keys = keyRead.value();
    QVector<QVector<QVariant>> values;
    // Both callers here pass false, so only the keys are filled and line.values keep their
    // defaults.
    if (withValues)
        for (const char* name : kLineFields) {
            ReadResult<QVector<QVariant>> column = rs.values(candidates, QLatin1String(name));
            if (column.failed())
                return Result::failure();
            values.append(std::move(column).value());
        }
    // Pairing stops at the shorter of the two reads.
    for (qsizetype i = 0; i < owners.size() && i < keys.size(); ++i) {
        // A null owner is skipped. So is a padded match that differs once trimmed, such as " 123"
        // for "12".
        if (owners[i].isNull() || TrimBlanks(owners[i].toString()) != number)
            continue;
        StoredLine line;
        line.key = keys[i].toLongLong();
        // QVector::value(i) returns a null QVariant for a short column, so that field becomes an
        // empty string.
        for (qsizetype f = 0; f < values.size(); ++f)
            line.values[f] = values[f].value(i).toString().trimmed();
        lines.append(line);
    }
    return lines;
}

namespace
{

// Builds the text of a date-and-hour cell, with kBlank between the parts even when one of them is
// empty.
QString joined(const QString& date, const QString& hour)
{
    return date + kBlank + hour;
}

// Only the WindowText role changes, so the white background set by RowCell stays.
void setTextColour(QLabel* label, const QColor& colour)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
}

// A row label: a white cell whose border stays black whatever its text colour.
class RowCell : public QLabel
{
public:
    // The margins keep the text off the drawn border. Auto-fill is needed for the white Window
    // colour to be painted at all.
    explicit RowCell(QWidget* parent) : QLabel(parent)
    {
        setContentsMargins(3, 1, 3, 1);
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, Qt::white);
        setPalette(pal);
    }

protected:
    // The border is painted after the text with a fixed black pen, so setTextColour never changes
    // it. The -1 adjustment keeps the right and bottom edges inside the widget.
    void paintEvent(QPaintEvent* event) override
    {
        QLabel::paintEvent(event);
        QPainter painter(this);
        painter.setPen(Qt::black);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

} // namespace

// The table is not opened here. Form_Load does that, and it closes the table again on failure.
Dosie_look::Dosie_look(FiscoraState& state)
    : WorkingWindow(state.windows(), QStringLiteral("Dosie_look")), state_(state)
{
    initDossierResources();
    buildControls();
}

Dosie_look::~Dosie_look() = default;

void Dosie_look::buildControls()
{
    // The width is 11220 + 540 + 120 = 11880 twips. The height is the top of the boxes plus two
    // box rows (630), the 30-twip gap between them and a 150-twip margin.
    setUpFixedWindow(this, QString(), kButtonLeft + kButtonSize + 120, kBoxTop + 2 * kBoxHeight + 30 + 150);

    for (int c = 0; c < ColumnCount; ++c) {
        const ColumnDesign& d = kColumns[c];
        // Row 0 is a plain heading label. Rows 1..kVisibleRows are RowCells, so each labels_[c]
        // holds kVisibleRows + 1 labels.
        for (int row = 0; row <= kVisibleRows; ++row) {
            QLabel* label = row == 0 ? new QLabel(this) : new RowCell(this);
            label->setObjectName(QStringLiteral("%1(%2)").arg(QLatin1String(kLabelNames[c])).arg(row));
            label->setWordWrap(true);
            if (row == 0) {
                label->setText(QString::fromUtf16(d.heading));
                label->setFont(windowFont(kArial, 7.5, true));
                label->setAlignment(Qt::AlignCenter);
                label->setGeometry(twipsRect(d.left, kHeadTop, d.width, kHeadHeight));
            } else {
                label->setFont(windowFont(kArial, 8));
                label->setAlignment(c == RepairColumn ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
                // Row r starts at 660 + 540·(r-1), so row 2 starts at 1200. Each row is 15 twips
                // taller than the step, so its bottom edge overlaps the next row's top and the
                // borders meet.
                label->setGeometry(
                    twipsRect(d.left, kFirstRowTop + kRowStep * (row - 1), d.width, kRowStep + 15));
                // Only row cells get the filter, so a click on a heading never reaches
                // Label_Click.
                label->installEventFilter(this);
            }
            labels_[c][row] = label;
        }
    }

    const QFont boxFont = windowFont(kArial, 9);
    // Each column has a date box at kBoxTop and an hour box below it. Typing in either one redraws
    // that column's cell in the current row through mirror.
    auto lineBox = [&](const char* name, Column column, int top) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setFont(boxFont);
        const ColumnDesign& d = kColumns[column];
        box->setGeometry(twipsRect(d.left, top, d.width, kBoxHeight));
        connect(box, &QLineEdit::textChanged, this, [this, column] { mirror(column); });
        return box;
    };
    // The hour boxes start 30 twips below the date boxes.
    const int hourTop = kBoxTop + kBoxHeight + 30;
    datain1 = lineBox("datain1", StartColumn, kBoxTop);
    hourin1 = lineBox("hourin1", StartColumn, hourTop);
    dataend1 = lineBox("dataend1", EndColumn, kBoxTop);
    hourend1 = lineBox("hourend1", EndColumn, hourTop);
    dataout1 = lineBox("dataout1", OutColumn, kBoxTop);
    hourout1 = lineBox("hourout1", OutColumn, hourTop);

    // The repair box spans both box rows: hourTop + 315 - kBoxTop = 660 twips high.
    remont1 = new QPlainTextEdit(this);
    remont1->setObjectName(QStringLiteral("remont1"));
    remont1->setFont(boxFont);
    // Tab moves the focus on instead of inserting a tab into the repair text.
    remont1->setTabChangesFocus(true);
    const ColumnDesign& r = kColumns[RepairColumn];
    remont1->setGeometry(twipsRect(r.left, kBoxTop, r.width, hourTop + kBoxHeight - kBoxTop));
    connect(remont1, &QPlainTextEdit::textChanged, this, [this] { mirror(RepairColumn); });

    // The tab order runs through the columns left to right, date before hour.
    setTabOrder(datain1, hourin1);
    setTabOrder(hourin1, remont1);
    setTabOrder(remont1, dataend1);
    setTabOrder(dataend1, hourend1);
    setTabOrder(hourend1, dataout1);
    setTabOrder(dataout1, hourout1);

    const struct {
        const char* name;
        const char* icon;
        const char16_t* tip;
        void (Dosie_look::*click)();
    } buttons[] = {
        {"First", "first", u"Първи запис", &Dosie_look::First_Click},
        {"Prev", "prev", u"Предишен запис", &Dosie_look::Prev_Click},
        {"Preview", "book", u"Преглед на досието", &Dosie_look::Preview_Click},
        {"AddNew", "add", u"Добавяне на нов запис", &Dosie_look::AddNew_Click},
        {"Update", "save", u"Записване на данните в досието", &Dosie_look::Update_Click},
        {"Prints", "print", u"Отпечатване на попълнено досие", &Dosie_look::Prints_Click},
        {"Next", "next", u"Следващ запис", &Dosie_look::Next_Click},
        {"Last", "last", u"Последен запис", &Dosie_look::Last_Click},
        {"Exits", "exit", u"Изход", &Dosie_look::Exits_Click},
    };
    // The buttons are stacked at a 600-twip pitch: First at 60, Prev at 660, and the ninth (Exits)
    // at 60 + 8·600 = 4860.
    int top = kHeadTop;
    for (const auto& b : buttons) {
        auto* button =
            pictureButton(this, QString::fromLatin1(b.name),
                          QStringLiteral(":/register/icons/%1.svg").arg(QLatin1String(b.icon)),
                          QString::fromUtf16(b.tip), twipsRect(kButtonLeft, top, kButtonSize, kButtonSize));
        connect(button, &QPushButton::clicked, this, b.click);
        top += kButtonSize + 60;
    }
}

// The database is opened only if it is not open yet. A new table replaces lines_ only on success.
// A failed table open closes the database only when no table was held before, so a working lines_
// stays usable.
bool Dosie_look::openTable()
{
    if (!db_.isOpen() && !db_.open(state_.folder(), kSets)) {
        state_.messages().inform(db_.errorText());
        return false;
    }
    std::unique_ptr<Recordset> fresh = db_.openTable(kTable);
    if (!fresh) {
        state_.messages().inform(db_.errorText());
        if (!lines_)
            db_.close();
        return false;
    }
    lines_ = std::move(fresh);
    return true;
}

void Dosie_look::closeTable()
{
    // The recordset is released before its database is closed.
    lines_.reset();
    db_.close();
}

bool Dosie_look::Form_Load()
{
    if (!openTable())
        return false;
    // The window opens without every field of a line, but saves none then.
    const QStringList written = QStringList{QStringLiteral("dognmbr")} + lineFields();
    // The outcome is kept in written_, and Update_Click asks it through allowsSave before any
    // save.
    written_.clear();
    written_.check(state_.messages(), *lines_, written);
    // The number is kept for the life of the window, so that a save never
    // writes another contract's number into a line of this one.
    contract_ = mainContractNumber(state_);
    // With this false, mirror does nothing and ShowDossierWindow does not call showLine until
    // drawView selects a line.
    DossierLineSelected = false;
    // Boxes that could not be filled would be saved over the last line.
    if (!indexLines() || (DossierLineCount > 0 && !showLine(DossierLineCount))) {
        // A failed load leaves neither the table nor the file open.
        closeTable();
        return false;
    }
    return true;
}

// Rebuilds the key list from the table, reading keys only. Position k, counted from 1, is
// DossierLineNumbers[k - 1].
bool Dosie_look::indexLines()
{
    const ReadResult<QVector<StoredLine>> lines = contractLines(*lines_, contract_, false);
    if (lines.failed())
        return showFailure(state_.messages(), *lines_);
    DossierLineNumbers.clear();
    for (const StoredLine& line : lines.value())
        DossierLineNumbers.append(line.key);
    DossierLineCount = int(DossierLineNumbers.size());
    showCount();
    return true;
}

void Dosie_look::showCount()
{
    // With no lines the title is empty rather than showing a zero count.
    setWindowTitle(DossierLineCount > 0 ? QStringLiteral("Брой ремонти : %1").arg(DossierLineCount)
                                        : QString());
}

// Rows 1..kVisibleRows are emptied and turned black, and the headings in row 0 are kept.
void Dosie_look::ClearDossierLines()
{
    for (int c = 0; c < ColumnCount; ++c)
        for (int row = 1; row <= kVisibleRows; ++row) {
            labels_[c][row]->clear();
            setTextColour(labels_[c][row], Qt::black);
        }
}

// With a line selected, the line is read again from the table, so typed changes to the boxes are
// replaced by the stored values. Otherwise only the colours reset, so no row looks current while
// the boxes keep what was typed, as after AddNew_Click.
void Dosie_look::ShowDossierWindow()
{
    if (DossierLineSelected) {
        showLine(DossierPosition);
        return;
    }
    for (int c = 0; c < ColumnCount; ++c)
        for (int row = 1; row <= kVisibleRows; ++row)
            setTextColour(labels_[c][row], Qt::black);
}

bool Dosie_look::showLine(int position)
{
    // Positions outside 1..DossierLineCount are refused without a message.
    if (!lines_ || position < 1 || position > DossierLineCount)
        return false;
    View view;
    RecordStep step(*lines_, state_.messages());
    if (!readView(*lines_, DossierLineNumbers, position, view))
        return step.fail();
    drawView(position, view);
    return true;
}

void Dosie_look::View::setLine(int row, const QString (&texts)[LineFieldCount])
{
    // Here the row is counted from 1 within the page, and rows[row - 1] holds one text per column.
    QString* cells = rows[row - 1];
    cells[StartColumn] = joined(texts[Datain], texts[Hourin]);
    cells[RepairColumn] = texts[Remont];
    cells[EndColumn] = joined(texts[Dataend], texts[Hourend]);
    cells[OutColumn] = joined(texts[Dataout], texts[Hourout]);
}

bool Dosie_look::readView(Recordset& rs, const QVector<qint64>& keys, int position, View& view,
                          const Recordset::Stamp* stored)
{
    // The page ends at the position where it can. With N visible rows, position p starts at max(1,
    // p - N + 1): p = 3 starts at 1, and p = N + 5 starts at 6, with p in the last row.
    view.top = std::max(1, position - (kVisibleRows - 1));
    for (int row = 1; row <= kVisibleRows; ++row) {
        const int at = view.top + row - 1;
        // For addLine the position is one past the last key, so the loop stops there and the new
        // line's row stays empty until View::store fills it.
        if (at > keys.size())
            break;
        ShownRow line;
        // During saveOverLine the current line is taken from the stamp the save already holds,
        // instead of being found again.
        if (at == position && stored) {
            line.take(rs, *stored, lineFields());
        } else {
            // A false return means the read failed, while noMatch below means the key is no longer
            // in the table.
            if (!rs.findFirst(field(QStringLiteral("nmbr")).equals(keys[at - 1])))
                return false;
            // Another program has deleted the line: its row stays empty.
            if (rs.noMatch())
                continue;
            if (!line.read(rs, lineFields()))
                return false;
        }
        QString texts[LineFieldCount];
        for (int f = 0; f < LineFieldCount; ++f)
            texts[f] = line.text(lineFields()[f]).trimmed();
        view.setLine(row, texts);
        // Only the position's own row sets the boxes and the stamp. If that line is gone, they are
        // left as the View had them.
        if (at == position) {
            view.stored = true;
            view.stamp = line.stamp();
            std::copy(std::begin(texts), std::end(texts), std::begin(view.boxes));
        }
    }
    return true;
}

// The position must lie on this View's page, from top to top + kVisibleRows - 1.
void Dosie_look::View::store(int position, const QString (&values)[LineFieldCount])
{
    setLine(position - top + 1, values);
    stored = true;
    std::copy(std::begin(values), std::end(values), std::begin(boxes));
}

void Dosie_look::drawView(int position, const View& view)
{
    // Not mirrored: the boxes are filled before the rows.
    DossierLineSelected = false;
    // Each setText fires textChanged and so calls mirror, which returns at once while
    // DossierLineSelected is false.
    datain1->setText(view.boxes[Datain]);
    hourin1->setText(view.boxes[Hourin]);
    remont1->setPlainText(view.boxes[Remont]);
    dataend1->setText(view.boxes[Dataend]);
    hourend1->setText(view.boxes[Hourend]);
    dataout1->setText(view.boxes[Dataout]);
    hourout1->setText(view.boxes[Hourout]);

    ClearDossierLines();
    // drawView always takes its stamp from the View. A caller that needs another stamp sets
    // shownStamp_ after calling it.
    shownStamp_ = view.stamp;
    DossierPosition = position;
    DossierWindowTop = view.top;
    // From here on, typing in the boxes is mirrored into the current row.
    DossierLineSelected = true;
    for (int c = 0; c < ColumnCount; ++c) {
        for (int row = 1; row <= kVisibleRows; ++row)
            labels_[c][row]->setText(view.rows[row - 1][c]);
        // Row DossierPosition - DossierWindowTop + 1 is drawn red. readView's choice of top keeps
        // it within 1..kVisibleRows.
        setTextColour(labels_[c][DossierPosition - DossierWindowTop + 1], kCurrentRowText);
    }
}

void Dosie_look::mirror(Column column)
{
    // Copies one column of the boxes, as typed, into the current row's label, leaving the table
    // untouched.
    if (!DossierLineSelected || DossierPosition < 1)
        return;
    const int row = DossierPosition - DossierWindowTop + 1;
    if (row < 1 || row > kVisibleRows)
        return;
    QString caption;
    switch (column) {
    case StartColumn:
        caption = joined(datain1->text(), hourin1->text());
        break;
    case RepairColumn:
        caption = remont1->toPlainText();
        break;
    case EndColumn:
        caption = joined(dataend1->text(), hourend1->text());
        break;
    case OutColumn:
        caption = joined(dataout1->text(), hourout1->text());
        break;
    // This case exists only so the switch covers the whole enum; it has no cell.
    case ColumnCount:
        return;
    }
    labels_[column][row]->setText(caption);
}

void Dosie_look::moveTo(int position)
{
    // Clamping makes Prev on the first line and Next on the last redraw that same line from the
    // table, which drops any unsaved typing.
    if (DossierLineCount > 0)
        showLine(std::clamp(position, 1, DossierLineCount));
}

void Dosie_look::First_Click()
{
    moveTo(1);
}

void Dosie_look::Prev_Click()
{
    moveTo(DossierPosition - 1);
}

void Dosie_look::Next_Click()
{
    moveTo(DossierPosition + 1);
}

void Dosie_look::Last_Click()
{
    moveTo(DossierLineCount);
}

void Dosie_look::Label_Click(int row)
{
    // A click on an empty row below the last line selects the last line. With top 1 and three
    // lines, a click on row 5 gives min(5, 3) = 3.
    if (row >= 1 && row <= kVisibleRows)
        moveTo(std::min(DossierWindowTop + row - 1, DossierLineCount));
}

bool Dosie_look::eventFilter(QObject* watched, QEvent* event)
{
    // A click: the button released over the label it was pressed on.
    const auto* mouse =
        event->type() == QEvent::MouseButtonRelease ? static_cast<QMouseEvent*>(event) : nullptr;
    auto* label = qobject_cast<QLabel*>(watched);
    if (mouse && label && mouse->button() == Qt::LeftButton &&
        label->rect().contains(mouse->position().toPoint())) {
        // The label's index in its column is its row. Row 0 never gets here, because headings have
        // no filter.
        for (const auto& column : labels_) {
            const auto it = std::find(column.begin(), column.end(), label);
            if (it != column.end()) {
                Label_Click(int(it - column.begin()));
                return true;
            }
        }
    }
    return WorkingWindow::eventFilter(watched, event);
}

void Dosie_look::AddNew_Click()
{
    // Cleared first, so the new entry is not mirrored into the current row.
    DossierLineSelected = false;
    const QString today = state_.clock().shortDate();
    // The hour boxes get the first five characters of the clock's time text.
    const QString hour = state_.clock().timeText().left(5);
    remont1->setPlainText(kBlank);
    datain1->setText(today);
    dataend1->setText(today);
    dataout1->setText(today);
    hourin1->setText(hour);
    hourend1->setText(hour);
    hourout1->setText(hour);
    // With DossierLineSelected false this only turns all rows black, so the filled boxes stay and
    // the next save adds a line.
    ShowDossierWindow();
}

namespace
{
const QString kLineGone = QStringLiteral("Редът от досието не е намерен. Данните не са записани.");
} // namespace

void Dosie_look::Update_Click()
{
    if (!lines_)
        return;
    // Saving is refused when the field check made in Form_Load does not allow it.
    if (!written_.allowsSave(state_.messages()))
        return;
    // Blank repair text saves nothing. A selected line is shown again as stored.
    if (isBlankText(remont1->toPlainText())) {
        ShowDossierWindow();
        return;
    }
    // A line without its contract could never be shown again.
    if (contract_.isEmpty()) {
        state_.messages().inform(
            QStringLiteral("Няма избран договор. Редът не може да бъде записан в досието."));
        return;
    }
    // The window's own save of unknown outcome is asked after first. A new
    // line the server stored is this entry's: written over, never added
    // again. Until the window takes it as its line, it is asked after again.
    // (Only a new entry's save appends: showing a line drops its outcome.)
    Recordset::Stamp settled = shownStamp_;
    Recordset::Bookmark found = 0;
    const bool known = settleSave(state_.messages(), settled, &found);
    // When the outcome is unknown, nothing is saved this time. When it is known and no line was
    // found, the boxes go over the selected line or into a new one.
    if (!known || found == 0) {
        shownStamp_ = std::move(settled);
        if (known)
            DossierLineSelected ? saveOverLine() : addLine();
        return;
    }
    // A found line first becomes the current line of a fresh table and is then written over.
    if (takeStoredLine(found, settled))
        saveOverLine();
}

// The values array must hold LineFieldCount strings. The dates pass through DossierDateText, which
// is given the messages, and only after that is everything trimmed.
void Dosie_look::typedLine(QString* values)
{
    const QString typed[LineFieldCount] = {
        datain1->text(),  hourin1->text(),  remont1->toPlainText(), dataend1->text(),
        hourend1->text(), dataout1->text(), hourout1->text(),
    };
    std::copy(std::begin(typed), std::end(typed), values);
    for (const LineField date : {Datain, Dataend, Dataout})
        values[date] = DossierDateText(state_.messages(), values[date]);
    for (int f = 0; f < LineFieldCount; ++f)
        values[f] = values[f].trimmed();
}

// The record must already be in addNew or edit mode. Empty fields are stored as kBlank, and the
// owner is always contract_.
bool Dosie_look::writeLine(Recordset& rs, const QString* values, QString* failure)
{
    for (int f = 0; f < LineFieldCount; ++f)
        rs.setValue(QLatin1String(kLineFields[f]), values[f].isEmpty() ? kBlank : values[f]);
    rs.setValue(QStringLiteral("dognmbr"), contract_);
    if (rs.update())
        return true;
    *failure = rs.errorText();
    return false;
}

std::unique_ptr<Recordset> Dosie_look::freshLines(QVector<qint64>* keys)
{
    // A fresh table also sees the lines other windows have added since loading.
    std::unique_ptr<Recordset> fresh = db_.openTable(kTable);
    // On any failure the user is told, nullptr is returned, and keys is left untouched.
    if (!fresh) {
        state_.messages().inform(db_.errorText());
        return nullptr;
    }
    const ReadResult<QVector<StoredLine>> lines = contractLines(*fresh, contract_, false);
    if (lines.failed()) {
        showFailure(state_.messages(), *fresh);
        return nullptr;
    }
    keys->clear();
    for (const StoredLine& line : lines.value())
        keys->append(line.key);
    return fresh;
}

void Dosie_look::takeLines(std::unique_ptr<Recordset> lines, const QVector<qint64>& keys)
{
    // The old recordset is released here, so nothing may still refer into it.
    lines_ = std::move(lines);
    DossierLineNumbers = keys;
    DossierLineCount = int(keys.size());
    showCount();
}

bool Dosie_look::takeStoredLine(qint64 key, const Recordset::Stamp& stored)
{
    QVector<qint64> keys;
    std::unique_ptr<Recordset> fresh = freshLines(&keys);
    if (!fresh)
        return false;
    // indexOf gives -1 for a missing key, so position 0 means the line is gone.
    const int position = int(keys.indexOf(key)) + 1;
    if (position == 0) {
        // Removed elsewhere since: the outcome is settled, and the next save adds the entry afresh.
        shownStamp_ = stored;
        state_.messages().inform(kLineGone);
        return false;
    }
    View view;
    if (!readView(*fresh, keys, position, view)) {
        showFailure(state_.messages(), *fresh);
        return false;
    }
    // The line selected with the boxes as typed, compared with it as stored.
    view.boxes[Datain] = datain1->text();
    view.boxes[Hourin] = hourin1->text();
    view.boxes[Remont] = remont1->toPlainText();
    view.boxes[Dataend] = dataend1->text();
    view.boxes[Hourend] = hourend1->text();
    view.boxes[Dataout] = dataout1->text();
    view.boxes[Hourout] = hourout1->text();
    // drawView copies view.stamp into shownStamp_, so the stored stamp is set again after it.
    takeLines(std::move(fresh), keys);
    drawView(position, view);
    shownStamp_ = stored;
    return true;
}

// Everything the window shows after a save is read before it stores, and
// the boxes change only once the line is stored: a save that fails leaves
// the window as it was, and one that stores reads nothing after.

void Dosie_look::addLine()
{
    QVector<qint64> keys;
    std::unique_ptr<Recordset> fresh = freshLines(&keys);
    if (!fresh)
        return;
    Recordset& rs = *fresh;
    // The new line goes after the last one, so the page that is read ends just before it.
    const int position = int(keys.size()) + 1;
    View view;
    if (!readView(rs, keys, position, view)) {
        showFailure(state_.messages(), rs);
        return;
    }
    QString values[LineFieldCount];
    // The boxes are read only after the page, so a failed read stores nothing.
    typedLine(values);
    // Added and read back in one transaction: a later save compares with it.
    const Recordset::Bookmark key = addShown(state_.messages(), rs, shownStamp_, [&](QString* failure) {
        rs.addNew();
        return writeLine(rs, values, failure);
    });
    // Key 0 means nothing was added, and the window stays as it was.
    if (key == 0)
        return;
    view.store(position, values);
    // drawView copies view.stamp into shownStamp_, so the stamp held after addShown carries
    // through the redraw.
    view.stamp = shownStamp_;
    // The new key joins the list, so its position resolves in DossierLineNumbers.
    keys.append(key);
    takeLines(std::move(fresh), keys);
    drawView(position, view);
}

void Dosie_look::saveOverLine()
{
    Messages& messages = state_.messages();
    Recordset& rs = *lines_;
    RecordStep step(rs, messages);
    // Copies are taken because showAgain's drawView changes DossierPosition while the steps still
    // need the original position.
    const QVector<qint64> keys = DossierLineNumbers;
    const int position = DossierPosition;
    // On the line without reading it: the save reads it as it holds it, and
    // tells a line removed meanwhile.
    rs.restore({keys.value(position - 1), false, false});
    // Asked first when another workstation changed the line since the
    // window showed it; "Не" shows it as stored now.
    QString values[LineFieldCount];
    View view;
    SaveOverSteps steps;
    steps.goneText = kLineGone;
    // The user is told before writing when any date box does not pass DossierDateQuiet.
    steps.tellsBeforeWriting = !DossierDateQuiet(datain1->text()) || !DossierDateQuiet(dataend1->text()) ||
                               !DossierDateQuiet(dataout1->text());
    steps.prepare = [&] { typedLine(values); };
    steps.write = [&](QString* failure) {
        if (rs.edit())
            return writeLine(rs, values, failure);
        *failure = rs.errorText();
        return false;
    };
    // What the window shows after the save, the line as stored among them,
    // read in the save's transaction: a save that could not read it stores nothing.
    steps.readStored = [&](Recordset::Stamp* stored, QString* failure) {
        ReadResult<Recordset::Stamp> line = rs.stamp();
        // readView moves the record through findFirst, so the record is put back on the saved line
        // afterwards.
        const Recordset::Position at = rs.position();
        if (line.failed() || !readView(rs, keys, position, view, &line.value())) {
            *failure = rs.errorText();
            return false;
        }
        rs.restore(at);
        *stored = std::move(line).value();
        return true;
    };
    steps.showAgain = [&] {
        // This redraws the line as stored now, replacing the boxes.
        View now;
        if (!readView(rs, keys, position, now)) {
            step.fail();
            return;
        }
        drawView(position, now);
    };
    switch (saveOverShown(messages, rs, shownStamp_, steps)) {
    case SavedOver::Stored:
        break;
    case SavedOver::NotStored:
        // The step is undone when the save does not store.
        step.undo();
        return;
    case SavedOver::ShownAgain:
        return;
    }
    // The View filled by readStored gets the stamp that saveOverShown left in shownStamp_.
    view.stamp = shownStamp_;
    drawView(position, view);
}

void Dosie_look::Exits_Click()
{
    // The table and its file are closed before the window.
    closeTable();
    close();
}

void Dosie_look::closeEvent(QCloseEvent* event)
{
    // The close box closes the table and its file too.
    closeTable();
    WorkingWindow::closeEvent(event);
}
