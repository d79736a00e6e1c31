/*
 * Runs the period window. Form_Load reads the report period from the single row of table Path in
 * sets.db into two date boxes. Spravka_Click checks the typed dates and selects the tdd_spr
 * records of free.db whose log date lies in the period. It hands those records to the svidGen
 * window through the shared TedoraState and only then stores the period. The order is chosen so
 * that a failed read or a failed open leaves sets.db and the windows unchanged. Path_ and sets_
 * stay open for the window's lifetime, and every path that closes the window releases them through
 * closeTable.
 */
#include "generator/maint1.h"

#include "common/dbfailure.h"
#include "common/procedures.h"
#include "generator/reportlines.h"
#include "generator/svidgen.h"
#include "generator/tedoradates.h"
#include "generator/tedorastate.h"
#include "lists/listsprogram.h"
#include "platform/ui/messages.h"
#include "platform/ui/picturebutton.h"
#include "platform/ui/reading.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowregistry.h"
#include "reports/file/reportfile.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// Q_INIT_RESOURCE cannot be used inside a namespace, so it is called from this file-scope helper.
static void initPeriodResources()
{
    Q_INIT_RESOURCE(periodfile);
}

namespace tedora
{

namespace
{

// Shown in sprcount1 when the period matches no record.
const QString kNoRecords = QStringLiteral("Няма записи.");

// Creates a date or count box with the shared report-box styling.
QLineEdit* periodBox(QWidget* parent, const QString& name, const QRect& place, const QFont& font)
{
    auto* box = new QLineEdit(parent);
    styleBox(box, name, place, font);
    return box;
}

} // namespace

maint1::maint1(TedoraState& state) : WorkingWindow(state.windows(), QStringLiteral("maint1")), state_(state)
{
    // Loads the resources before buildControls asks for the ":/periodfile/report.svg" icon.
    initPeriodResources();
    setWindowTitle(QStringLiteral("ТДД"));
    listsui::setUpWindow(this, ListsProgram::Tedora, 2040, 2880);
    buildControls();
}

maint1::~maint1() = default;

void maint1::buildControls()
{
    boxFrame(this, twipsRect(60, 60, 1935, 2175))->setObjectName(QStringLiteral("Shape3"));

    listsui::whiteLabel(this, QStringLiteral("Справка  за ТДД"), twipsRect(120, 120, 1815, 285))
        ->setObjectName(QStringLiteral("Label5"));
    listsui::whiteLabel(this, QStringLiteral("за периода"), twipsRect(120, 420, 1815, 285))
        ->setObjectName(QStringLiteral("Label1"));
    listsui::whiteLabel(this, QStringLiteral("от"), twipsRect(120, 720, 375, 285))
        ->setObjectName(QStringLiteral("Label2"));
    // The two date boxes share this bold 9.75-point font, while the count box uses a plain
    // 8.25-point one.
    const QFont boxFont = windowFont(QStringLiteral("Arial"), 9.75, true);
    spr1 = periodBox(this, QStringLiteral("spr1"), twipsRect(540, 720, 1395, 285), boxFont);
    listsui::whiteLabel(this, QStringLiteral("до"), twipsRect(120, 1020, 375, 285))
        ->setObjectName(QStringLiteral("Label3"));
    spr2 = periodBox(this, QStringLiteral("spr2"), twipsRect(540, 1020, 1395, 285), boxFont);
    sprcount1 = periodBox(this, QStringLiteral("sprcount1"), twipsRect(120, 1320, 1815, 315),
                          windowFont(QStringLiteral("Arial"), 8.25));
    // The count box only reports results, so it is read-only.
    sprcount1->setReadOnly(true);

    QPushButton* spravka =
        pictureButton(this, QStringLiteral("Spravka"), QStringLiteral(":/periodfile/report.svg"),
                      QStringLiteral("Генерира справка за ТДД"), twipsRect(120, 1620, 1815, 560));
    connect(spravka, &QPushButton::clicked, this, &maint1::Spravka_Click);
    QPushButton* exits =
        listsui::pictureButton(this, QStringLiteral("Exits"), QStringLiteral("exit"), QStringLiteral("Изход"),
                               twipsRect(1440, 2280, 555, 555), 33, 33);
    connect(exits, &QPushButton::clicked, this, &maint1::Exits_Click);
    // This window's buttons wear its blue too.
    for (QPushButton* button : {spravka, exits}) {
        // palette() returns a copy, so the colour is changed on the copy and then set back.
        QPalette pal = button->palette();
        pal.setColor(QPalette::Button, listsui::windowColour(ListsProgram::Tedora));
        button->setPalette(pal);
    }
}

bool maint1::Form_Load()
{
    // Because of short-circuiting, the table is opened only when the database opened. Every
    // failure exit calls closeTable, so no half-open state is left behind.
    if (!sets_.open(state_.folder(), QStringLiteral("sets.db")) ||
        !(Path_ = sets_.openTable(QStringLiteral("Path")))) {
        state_.messages().inform(sets_.errorText());
        closeTable();
        return false;
    }
    // The returned text is empty when both spr1 and spr2 exist in Path.
    const QString missing =
        missingFieldsText(*Path_, {QStringLiteral("spr1"), QStringLiteral("spr2")});
    if (!missing.isEmpty()) {
        state_.messages().inform(missing);
        closeTable();
        return false;
    }
    // The period lives in the one shipped row, which the program never adds.
    const ReadResult<int> rows = Path_->recordCount();
    // moveFirst places the cursor on the row that the showStoredDate calls read.
    if (rows.failed() || !Path_->moveFirst()) {
        showFailure(state_.messages(), *Path_);
        closeTable();
        return false;
    }
    // whereText names the table's file in the message.
    if (rows.value() == 0) {
        state_.messages().inform(QStringLiteral("Таблицата Path %1 няма ред за периода.").arg(Path_->whereText()));
        closeTable();
        return false;
    }
    // The boxes are cleared first because showDate leaves a box untouched when nothing is stored.
    spr1->clear();
    spr2->clear();
    showStoredDate(QStringLiteral("spr1"), spr1);
    showStoredDate(QStringLiteral("spr2"), spr2);
    // Read errors from both value() calls are checked together here, after the boxes have been
    // filled.
    if (!Path_->readsOk()) {
        showFailure(state_.messages(), *Path_);
        closeTable();
        return false;
    }
    return true;
}

bool maint1::showStoredDate(const QString& fieldName, QLineEdit* box)
{
    return showDate(Path_->value(fieldName).toString(), box);
}

bool maint1::showDate(const QString& stored, QLineEdit* box)
{
    // Blank stored text returns false and leaves the box as it is.
    if (isBlankText(stored))
        return false;
    // An unreadable stored date has been reported; the box keeps a blank.
    QString shown;
    // FormatDocDate returns 0 when it has filled `shown`; any other result shows a single blank.
    box->setText(tedora::FormatDocDate(state_.messages(), stored, shown) == 0 ? shown : QStringLiteral(" "));
    return true;
}

bool maint1::readPeriod(QVariant& from, QVariant& to)
{
    // The start box is validated first; an unreadable date stores neither.
    const struct {
        // Each output is paired with its box so that both go through the same check, start first.
        QVariant& value;
        QLineEdit* box;
    } bounds[] = {{from, spr1}, {to, spr2}};
    for (const auto& b : bounds) {
        b.value = QVariant(); // no value for an empty box
        if (isBlankText(b.box->text()))
            continue;
        QString date;
        // A non-zero result means the text could not be read and the message has already been
        // given; on success, `date` receives the stored form.
        if (CheckDate(state_.messages(), b.box->text(), date) != 0)
            return false;
        b.value = date;
    }
    return true;
}

bool maint1::SaveReportPeriod(const QVariant& from, const QVariant& to)
{
    // Nothing can be stored until Form_Load has opened Path.
    if (!Path_)
        return false;
    // Failures return whatever showFailure returns, after its message.
    if (!Path_->moveFirst())
        return showFailure(state_.messages(), *Path_);
    const ReadResult<bool> here = Path_->hasCurrent();
    if (here.failed())
        return showFailure(state_.messages(), *Path_);
    // A table with no current row stores nothing and shows no message.
    if (!here.value())
        return false;
    if (!Path_->edit())
        return showFailure(state_.messages(), *Path_);
    // A null QVariant stores no value for an empty box.
    Path_->setValue(QStringLiteral("spr1"), from);
    Path_->setValue(QStringLiteral("spr2"), to);
    // cancelUpdate drops the pending edit, so the record set does not stay in edit mode after a
    // failed store.
    if (!Path_->update()) {
        state_.messages().inform(Path_->errorText());
        Path_->cancelUpdate();
        return false;
    }
    // The boxes show what is stored, without reading it back: nothing can
    // fail after the store. An empty start leaves the end box as typed.
    return showDate(from.toString(), spr1) && showDate(to.toString(), spr2);
}

bool maint1::selectRecords(const QDate& from, const QDate& to, QVector<int>& ids, bool& tableEmpty,
                           QString& error)
{
    // The table is opened just for this selection; the unique_ptr closes it when the function
    // returns.
    std::unique_ptr<Recordset> records =
        Database::openTable(state_.folder(), QStringLiteral("free.db"), QStringLiteral("tdd_spr"), &error);
    if (!records)
        return false;
    const ReadResult<int> rows = records->recordCount();
    if (rows.failed()) {
        error = records->errorText();
        return false;
    }
    // An empty table is kept apart from a table with no matching record, because Spravka_Click
    // treats the two differently.
    tableEmpty = rows.value() == 0;
    if (tableEmpty)
        return true;

    // Returns the matching ids in table order.
    const ReadResult<QVector<int>> selected = reportRecordsInPeriod(*records, from, to);
    if (selected.failed()) {
        error = records->errorText();
        return false;
    }
    ids = selected.value();
    return true;
}

void maint1::Spravka_Click()
{
    QVariant from, to;
    // Path_ is null when Form_Load failed or after closeTable has run.
    if (!Path_ || !readPeriod(from, to))
        return;
    // The records are selected before the period is stored, so a file that
    // cannot be read leaves both files as they were.
    if (from.isNull() || to.isNull()) {
        // An empty box is stored as no value, and nothing is selected.
        SaveReportPeriod(from, to);
        return;
    }
    QVector<int> ids;
    bool tableEmpty = false;
    QString error;
    // The stored "dd.mm.yyyy" texts are read back into QDate values for the comparison.
    if (!selectRecords(reading::readDate(from.toString()), reading::readDate(to.toString()), ids, tableEmpty,
                       error)) {
        state_.messages().inform(error);
        return;
    }
    if (ids.isEmpty()) {
        // The period is stored even when nothing matches; if storing fails, the count, the records
        // window and the file are left alone.
        if (!SaveReportPeriod(from, to))
            return;
        // The count is reset only when the table has records but none fall in the period; for an
        // empty table it keeps its value.
        if (!tableEmpty)
            state_.ReportRecordCount = 0;
        sprcount1->setText(kNoRecords);
        // An open records window has lost its selection.
        if (!tableEmpty)
            if (auto* records = windows().findAs<svidGen>(QStringLiteral("svidGen")))
                records->selectionReplaced();
        // The empty file takes the box texts as SaveReportPeriod has just shown them.
        WriteEmptyTddFile(state_, spr1->text(), spr2->text());
        return;
    }
    // The records window opens (reading free.db) before the period is
    // stored, so a failure of either leaves sets.db and the windows as they
    // were.
    QString shownFrom, shownTo;
    // The result codes are not checked here, because both texts have already passed CheckDate in
    // readPeriod.
    tedora::FormatDocDate(state_.messages(), from.toString(), shownFrom);
    tedora::FormatDocDate(state_.messages(), to.toString(), shownTo);
    // Remembered so that a failed store below closes only a records window this click opened.
    const bool wasOpen = windows().findAs<svidGen>(QStringLiteral("svidGen")) != nullptr;
    // The selection goes into the shared state before handOver, which opens or refreshes the
    // records window.
    state_.ReportRecordCount = int(ids.size());
    state_.ReportRecordIds = ids;
    if (!handOver(shownFrom, shownTo))
        return;
    if (!SaveReportPeriod(from, to)) {
        // If svidGen was open before the click, it stays open; if this click opened it, a failed
        // store closes it again.
        if (QWidget* records = wasOpen ? nullptr : windows().find(QStringLiteral("svidGen")))
            records->close();
        return;
    }
    closeTable();
    close();
}

bool maint1::handOver(const QString& from, const QString& to)
{
    // The shared state keeps the trimmed texts, while setPeriod receives them as given.
    state_.ReportPeriodFrom = from.trimmed();
    state_.ReportPeriodTo = to.trimmed();
    auto* records = windows().findAs<svidGen>(QStringLiteral("svidGen"));
    if (records) {
        // An already-open window refreshes its selection; a false result stops before setPeriod.
        if (!records->selectionReplaced())
            return false;
    } else {
        // qobject_cast gives null when the window under that name is not an svidGen, and that case
        // is caught just below.
        records = qobject_cast<svidGen*>(windows().openOrRaise(QStringLiteral("svidGen")));
    }
    if (!records)
        return false;
    records->setPeriod(from, to);
    windows().bringForward(records);
    return true;
}

void maint1::Exits_Click()
{
    closeTable();
    close();
}

void maint1::closeTable()
{
    // Path_ is released before sets_ closes, so the table goes before its database.
    Path_.reset();
    sets_.close();
}

void maint1::closeEvent(QCloseEvent* event)
{
    // Also covers closing from the title bar, which bypasses Exits_Click.
    closeTable();
    WorkingWindow::closeEvent(event);
}

} // namespace tedora
