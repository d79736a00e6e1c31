/*
 * Builds and drives a window that shows one contract row through named controls, and serves as the
 * base for windows that show, count and save contracts alike. The factory helpers give every
 * control the same fonts and styles. Every display path reads first and draws after: readContract
 * loads a row and its counters into a ShownContract, and only when that succeeds does drawContract
 * change any box. drawContract also records the row's stamp in shownStamp_, which saveContract
 * later compares against the stored row. checkContractFields must run at opening, because canSave
 * refuses a save while written_ names a missing field.
 */
#include "register/contractwindow.h"

#include "common/dbfailure.h"
#include "common/procedures.h"
#include "platform/db/database.h"
#include "platform/ui/clock.h"
#include "platform/ui/messages.h"
#include "platform/ui/palette.h"
#include "platform/ui/picturebutton.h"
#include "platform/ui/reading.h"
#include "platform/ui/twips.h"
#include "register/contractcounters.h"
#include "register/fiscorastate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

// Q_INIT_RESOURCE has to be expanded outside any namespace, so this static wrapper exists for the
// constructor to call; it makes the ":/register/icons/…" paths used by pictureButton resolvable.
static void initRegisterResources()
{
    Q_INIT_RESOURCE(register);
}

namespace
{

const QColor kRed(255, 0, 0);
const QColor kGreen(0, 192, 0);
// A single space is the window's blank text: empty values, empty pick lists and cleared boxes all
// show it instead of an empty string.
const QString kBlank = QStringLiteral(" ");

void setLabelColour(QLabel* label, const QColor& colour)
{
    label->setStyleSheet(QStringLiteral("color: %1;").arg(styleRgb(colour)));
}

QFont boxFont()
{
    return windowFont(QStringLiteral("Arial"), 9.75, true);
}

// A date is stored as dd.mm.yyyy; a blank box, or one that does not read as a
// date (CheckDate has said so), gives no value.
QVariant dateRule(Messages& messages, const QString& text)
{
    if (isBlankText(text))
        return QVariant();
    QString date;
    // A non-zero result from CheckDate means the text is no date; CheckDate has already told the
    // user, so the save stores no value for that box.
    if (CheckDate(messages, text, date) != 0)
        return QVariant();
    return date;
}

// Whether dateRule() reads `text` without a message.
bool dateQuiet(const QString& text)
{
    return isBlankText(text) || checkedDate(text).isValid();
}

// Check boxes are stored as the integers 1 and 0, matching the reads in drawContract, which treat
// any non-zero value as ticked.
QVariant yesNo(bool on)
{
    return on ? 1 : 0;
}

} // namespace

ContractWindow::ContractWindow(FiscoraState& state, const QString& designName)
    : WorkingWindow(state.windows(), designName), state_(state)
{
    // Runs before a derived window builds its picture buttons, whose icons come from this
    // resource.
    initRegisterResources();
}

const QColor& ContractWindow::background()
{
    return kFiscoraWindow;
}

QLabel* ContractWindow::fieldLabel(const QString& text, QRect r, const QString& name)
{
    // White bold Arial 9 pt, centred.
    auto* l = new QLabel(text, this);
    // An empty name leaves the label without an object name, so plain captions cannot be found by
    // name.
    if (!name.isEmpty())
        l->setObjectName(name);
    l->setFont(windowFont(QStringLiteral("Arial"), 9, true));
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("color: white;"));
    l->setGeometry(r);
    return l;
}

QLineEdit* ContractWindow::contractBox(const QString& name, QRect r)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    e->setFont(boxFont());
    e->setAlignment(Qt::AlignCenter);
    e->setStyleSheet(boxStyleSheet(QStringLiteral("QLineEdit")));
    e->setGeometry(r);
    return e;
}

QComboBox* ContractWindow::contractPickList(const QString& name, QRect r)
{
    auto* c = new QComboBox(this);
    c->setObjectName(name);
    // Editable with NoInsert: a typed value stays only as the edit text, not as a new item, and
    // saveContract stores it through currentText().
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setFont(boxFont());
    c->lineEdit()->setAlignment(Qt::AlignCenter);
    c->setStyleSheet(boxStyleSheet(QStringLiteral("QComboBox")));
    c->setGeometry(r);
    return c;
}

QCheckBox* ContractWindow::contractCheck(const QString& name, QRect r)
{
    auto* c = new QCheckBox(this);
    c->setObjectName(name);
    c->setGeometry(r);
    return c;
}

QLabel* ContractWindow::stateLabel(const QString& name, QRect r, double points)
{
    auto* l = new QLabel(kBlank, this);
    l->setObjectName(name);
    l->setFont(windowFont(QStringLiteral("Arial"), points, true));
    l->setAlignment(Qt::AlignCenter);
    l->setGeometry(r);
    return l;
}

QLabel* ContractWindow::numberLabel(QRect r)
{
    auto* l = new QLabel(this);
    l->setObjectName(QStringLiteral("Number"));
    l->setFont(boxFont());
    l->setAlignment(Qt::AlignCenter);
    l->setFrameShape(QFrame::Box);
    l->setAutoFillBackground(true);
    l->setStyleSheet(boxStyleSheet(QStringLiteral("QLabel"), QStringLiteral("border: 1px solid black;")));
    l->setGeometry(r);
    return l;
}

QLabel* ContractWindow::counterLabel(const QString& name, QRect r)
{
    auto* l = new QLabel(this);
    l->setObjectName(name);
    l->setFont(windowFont(QStringLiteral("Arial"), 9, true));
    l->setStyleSheet(QStringLiteral("color: white;"));
    l->setGeometry(r);
    return l;
}

QPushButton* ContractWindow::pictureButton(const QString& name, const QString& icon, const QString& tip,
                                           QRect r)
{
    auto* b = ::pictureButton(this, name, QStringLiteral(":/register/icons/%1.svg").arg(icon), tip, r);
    // TabFocus lets the button take focus by Tab but not by a click, so clicking it does not pull
    // focus away from the box being edited.
    b->setFocusPolicy(Qt::TabFocus);
    return b;
}

bool ContractWindow::readPickList(const QString& file, QStringList& items)
{
    QString error;
    const std::unique_ptr<Recordset> rs =
        Database::openTable(state_.folder(), file, QStringLiteral("models"), &error);
    if (!rs) {
        state_.messages().inform(error);
        return false;
    }
    // The loop stops either at end of file or when a move returns false. In the second case `read`
    // stays false and the failure is reported, while the items already appended remain in `items`.
    bool read = rs->moveFirst();
    for (; read && !rs->eof(); read = rs->moveNext())
        items << rs->value(QStringLiteral("model")).toString().trimmed();
    if (!read || !rs->readsOk())
        return showFailure(state_.messages(), *rs);
    return true;
}

// `items` is taken by value, so sorting never reorders the caller's list. An empty list leaves no
// items and one blank as the text.
void ContractWindow::fillPickList(QComboBox* box, QStringList items, bool sorted)
{
    box->clear();
    if (items.isEmpty()) {
        box->setEditText(kBlank);
        return;
    }
    if (sorted)
        std::sort(items.begin(), items.end(), [](const QString& a, const QString& b) {
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        });
    box->addItems(items);
}

void ContractWindow::fillVariants()
{
    Variantt->clear();
    Variantt->addItems({QStringLiteral("1(Първи)"), QStringLiteral("2(Втори)"), QStringLiteral("3(Трети)")});
}

void ContractWindow::showText(QWidget* box, const QVariant& value)
{
    // No value or an empty text shows as one blank. Line edits move the cursor to 0 so a long text
    // shows its start; widgets other than line edits and combo boxes are left unchanged.
    const QString text = isBlankValue(value) ? kBlank : value.toString();
    if (auto* e = qobject_cast<QLineEdit*>(box)) {
        e->setText(text);
        e->setCursorPosition(0);
    } else if (auto* c = qobject_cast<QComboBox*>(box)) {
        c->setEditText(text);
    }
}

void ContractWindow::showDate(QLineEdit* box, const QVariant& value)
{
    // The box is blanked first, so it shows one blank when the value is blank. `out` also starts
    // as one blank, so the box stays blank if FormatDocDate leaves `out` unchanged.
    box->setText(kBlank);
    if (isBlankValue(value))
        return;
    QString out = kBlank;
    FormatDocDate(state_.messages(), value.toString(), out);
    box->setText(out);
}

// Clears every contract control. drawContract blanks Expired1 itself and calls showCounters after
// this, so no contract shows zero counters.
void ContractWindow::showEmpty()
{
    Number->setText(kBlank);
    for (QLineEdit* e : {data, end_data, Number_EKA, Number_FP, Data_Fisk, Dan_Number, bulst, Ime_Firma,
                         Adres_Firma, Ime_Obekt, Adres_Obekt, phone, mol})
        e->setText(kBlank);
    for (QComboBox* c : {Variantt, model, Dan_sl})
        c->setEditText(kBlank);
    phyn->setChecked(false);
    uved1->setChecked(false);
    uved_data1->setText(kBlank);
    prekr1->setChecked(false);
    prekr_data1->setText(kBlank);
}

QStringList ContractWindow::writtenFields()
{
    // Holds the twenty fields saveContract sets. Number is not among them because a save never
    // writes it. tx1 and yn1 are written only when the notification tick changes.
    return {QStringLiteral("Data"),      QStringLiteral("End_Data"),    QStringLiteral("Phone"),
            QStringLiteral("Variantt"),  QStringLiteral("Model"),       QStringLiteral("Number_EKA"),
            QStringLiteral("Number_FP"), QStringLiteral("Dan_Sl"),      QStringLiteral("Dan_Number"),
            QStringLiteral("Data_Fisk"), QStringLiteral("Ime_Firma"),   QStringLiteral("Adres_Firma"),
            QStringLiteral("Ime_Obekt"), QStringLiteral("Adres_Obekt"), QStringLiteral("mol"),
            QStringLiteral("bulst"),     QStringLiteral("phyn"),        QStringLiteral("tx1"),
            QStringLiteral("yn1"),       QStringLiteral("yn2")};
}

void ContractWindow::checkContractFields(const Recordset& rs)
{
    // Cleared first, so a second check reflects only the table now open.
    written_.clear();
    written_.check(state_.messages(), rs, writtenFields());
}

bool ContractWindow::canSave()
{
    return written_.allowsSave(state_.messages());
}

namespace
{

const QStringList& shownFields()
{
    // The same fields as writtenFields() plus Number, twenty-one in all. The list is built once,
    // on first use.
    static const QStringList fields = {
        QStringLiteral("Number"),      QStringLiteral("Data"),      QStringLiteral("Phone"),
        QStringLiteral("End_Data"),    QStringLiteral("Variantt"),  QStringLiteral("Model"),
        QStringLiteral("Number_EKA"),  QStringLiteral("Number_FP"), QStringLiteral("Dan_Sl"),
        QStringLiteral("Dan_Number"),  QStringLiteral("Data_Fisk"), QStringLiteral("Ime_Firma"),
        QStringLiteral("Adres_Firma"), QStringLiteral("Ime_Obekt"), QStringLiteral("Adres_Obekt"),
        QStringLiteral("mol"),         QStringLiteral("bulst"),     QStringLiteral("phyn"),
        QStringLiteral("yn1"),         QStringLiteral("tx1"),       QStringLiteral("yn2")};
    return fields;
}

// A value as its box shows it: no value or an empty text as one blank.
QString boxText(const QVariant& value)
{
    return isBlankValue(value) ? kBlank : value.toString();
}

} // namespace

bool ContractWindow::readContract(const Recordset* rs, ShownContract& shown, QString& error)
{
    // Reset first, so a failed read never leaves the previous contract's values in `shown`.
    shown = ShownContract();
    // A null `rs` counts as "no current row", so the window shows blanks and zero counters instead
    // of failing.
    const ReadResult<bool> here = rs ? rs->hasCurrent() : ReadResult<bool>(false);
    if (here.failed()) {
        error = rs->errorText();
        return false;
    }
    shown.present = here.value();
    if (shown.present && !shown.row.read(*rs, shownFields())) { // a missing field was named at opening
        error = rs->errorText();
        return false;
    }
    // The counters of the contract as its boxes will show it.
    const ShownRow& row = shown.row;
    // Uses the number as the Number label shows it, formatted as an integer (a stored 42 gives
    // "42"), so the count search uses that same text. With no contract all three texts are one
    // blank, and CountContractLinks counts 0 without searching.
    const QString number =
        shown.present ? QString::number(row.value(QStringLiteral("Number")).toLongLong()) : kBlank;
    const QString device = shown.present ? boxText(row.value(QStringLiteral("Number_EKA"))) : kBlank;
    const QString client = shown.present ? boxText(row.value(QStringLiteral("Dan_Number"))) : kBlank;
    // A failed count also fails the read, so nothing is drawn with counters that belong to no
    // contract.
    return CountContractLinks(state_, number, device, client, shown.counts, &error);
}

void ContractWindow::drawContract(const ShownContract& shown)
{
    // Blanked first: the label stays blank when there is no contract, or when its end date is
    // empty or unreadable.
    Expired1->setText(kBlank);
    // Saves compare against this stamp. With no contract it becomes a default stamp.
    shownStamp_ = shown.present ? shown.row.stamp() : Recordset::Stamp{};
    if (!shown.present) {
        showEmpty();
        showCounters(shown.counts);
        return;
    }
    auto v = [&shown](const char* name) { return shown.row.value(QString::fromLatin1(name)); };

    Number->setText(QString::number(v("Number").toLongLong()));
    showDate(data, v("Data"));
    showText(phone, v("Phone"));
    const QVariant end = v("End_Data");
    showDate(end_data, end);
    if (!isBlankValue(end)) {
        const QDate until = reading::readDate(reading::datePart(end.toString()));
        if (until.isValid()) {
            // Only a date strictly before today counts as expired, so a contract ending today
            // still shows as valid.
            const bool expired = until < state_.clock().today();
            Expired1->setText(expired ? QStringLiteral("ИЗТЕКЪЛ ДОГОВОР")
                                      : QStringLiteral("ВАЛИДЕН ДОГОВОР"));
            setLabelColour(Expired1, expired ? kRed : kGreen);
        }
    }
    showText(Variantt, v("Variantt"));
    showText(model, v("Model"));
    showText(Number_EKA, v("Number_EKA"));
    showText(Number_FP, v("Number_FP"));
    showText(Dan_sl, v("Dan_Sl"));
    showText(Dan_Number, v("Dan_Number"));
    showDate(Data_Fisk, v("Data_Fisk"));
    showText(Ime_Firma, v("Ime_Firma"));
    showText(Adres_Firma, v("Adres_Firma"));
    showText(Ime_Obekt, v("Ime_Obekt"));
    showText(Adres_Obekt, v("Adres_Obekt"));
    showText(mol, v("mol"));
    showText(bulst, v("bulst"));

    phyn->setChecked(v("phyn").toInt() != 0);
    // Unticked clears the notification text from view. Ticked shows tx1, which saveContract sets
    // to the date of the first notification.
    if (v("yn1").toInt() == 0) {
        uved1->setChecked(false);
        uved_data1->setText(kBlank);
    } else {
        uved1->setChecked(true);
        // A notified contract without a date text still shows one blank.
        uved_data1->setText(boxText(v("tx1")));
    }
    const bool terminated = v("yn2").toInt() != 0;
    prekr1->setChecked(terminated);
    // The text and colour of prekr_data1 follow yn2 (red when set, green when clear), not a stored
    // date.
    prekr_data1->setText(terminated ? QStringLiteral("ПРЕКРАТЕН") : QStringLiteral("АКТИВЕН"));
    setLabelColour(prekr_data1, terminated ? kRed : kGreen);

    // Drawn last, so the counters labels and the state's counters always describe the contract
    // just drawn.
    showCounters(shown.counts);
}

bool ContractWindow::showContractRow(const Recordset* rs)
{
    ShownContract shown;
    QString error;
    // Nothing is drawn unless the whole row and its counters were read, so a failure leaves the
    // previous contract on screen.
    if (!readContract(rs, shown, error)) {
        state_.messages().inform(error);
        return false;
    }
    drawContract(shown);
    return true;
}

bool ContractWindow::stepContract(Recordset& rs, const std::function<bool(Recordset&)>& move)
{
    // The step is made before `move` runs, so its fail() can return the set to the contract shown.
    RecordStep step(rs, state_.messages());
    if (!move(rs))
        return step.fail();
    return showReached(step, rs);
}

bool ContractWindow::showReached(RecordStep& step, const Recordset& rs)
{
    ShownContract shown;
    QString error;
    if (!readContract(&rs, shown, error))
        return step.fail(error);
    drawContract(shown);
    return true;
}

void ContractWindow::showCounters(const ContractCounts& counts)
{
    // Keeps the state's counters equal to what the labels show. Label25 turns red when the client
    // has an expired contract.
    setContractCounters(state_, counts);
    Label23->setText(QStringLiteral("Брой Договори на ФУ : ") + QString::number(counts.devices));
    Label22->setText(QStringLiteral("Брой ремонти за Договора : ") + QString::number(counts.repairs));
    Label25->setText(QStringLiteral("Брой ФУ на тази фирма : ") + QString::number(counts.clients));
    setLabelColour(Label25, counts.expired ? kRed : kGreen);
}

QVariant ContractWindow::storedDate(const QString& text)
{
    return dateRule(state_.messages(), text);
}

QString ContractWindow::goneText(const Recordset& rs)
{
    return QStringLiteral("Договорът вече не съществува %1.").arg(rs.whereText());
}

bool ContractWindow::saveContract(Recordset& rs)
{
    // Checked before any question or date message, so a table lacking a written field stops the
    // save at once.
    if (!canSave())
        return false;
    Messages& messages = state_.messages();
    // The boxes keep what the user typed whenever nothing is stored, unless
    // the user chose to see the contract as another workstation stored it.
    SaveOverSteps steps;
    steps.goneText = goneText(rs);
    // A date to tell about is told after any question and before the file
    // is taken, so no message waits while another program cannot write.
    steps.tellsBeforeWriting =
        !dateQuiet(data->text()) || !dateQuiet(end_data->text()) || !dateQuiet(Data_Fisk->text());
    QVariant contractDate, endDate, fiscalDate;
    // These lambdas capture locals of this function by reference, so they are valid only while
    // saveOverShown runs. The dates are read in `prepare`, where CheckDate may show its messages.
    steps.prepare = [&] {
        contractDate = dateRule(messages, data->text());
        endDate = dateRule(messages, end_data->text());
        fiscalDate = dateRule(messages, Data_Fisk->text());
    };
    steps.write = [&](QString* failure) {
        // Read from the row as it is stored, before edit(), so the comparison below is against the
        // saved tick, not the box.
        const bool wasNotified = rs.value(QStringLiteral("yn1")).toInt() != 0;
        // Removed since the check, or unreadable.
        if (!rs.edit()) {
            *failure = rs.errorText();
            return false;
        }
        rs.setValue(QStringLiteral("Data"), contractDate);
        // A contract that stays notified keeps the date of its first notification.
        if (!wasNotified && uved1->isChecked()) {
            rs.setValue(QStringLiteral("tx1"), state_.clock().shortDate() + QStringLiteral(" г."));
            rs.setValue(QStringLiteral("yn1"), yesNo(true));
        } else if (wasNotified && !uved1->isChecked()) {
            rs.setValue(QStringLiteral("tx1"), kBlank);
            rs.setValue(QStringLiteral("yn1"), yesNo(false));
        }
        rs.setValue(QStringLiteral("Phone"), trimmedOrBlank(phone->text()));
        rs.setValue(QStringLiteral("End_Data"), endDate);
        rs.setValue(QStringLiteral("Variantt"), trimmedOrBlank(Variantt->currentText()));
        rs.setValue(QStringLiteral("Model"), trimmedOrBlank(model->currentText()));
        rs.setValue(QStringLiteral("Number_EKA"), trimmedOrBlank(Number_EKA->text()));
        rs.setValue(QStringLiteral("Number_FP"), trimmedOrBlank(Number_FP->text()));
        rs.setValue(QStringLiteral("Dan_Sl"), trimmedOrBlank(Dan_sl->currentText()));
        rs.setValue(QStringLiteral("Dan_Number"), trimmedOrBlank(Dan_Number->text()));
        rs.setValue(QStringLiteral("Data_Fisk"), fiscalDate);
        rs.setValue(QStringLiteral("Ime_Firma"), trimmedOrBlank(Ime_Firma->text()));
        rs.setValue(QStringLiteral("Adres_Firma"), trimmedOrBlank(Adres_Firma->text()));
        rs.setValue(QStringLiteral("Ime_Obekt"), trimmedOrBlank(Ime_Obekt->text()));
        rs.setValue(QStringLiteral("Adres_Obekt"), trimmedOrBlank(Adres_Obekt->text()));
        rs.setValue(QStringLiteral("mol"), trimmedOrBlank(mol->text()));
        rs.setValue(QStringLiteral("bulst"), trimmedOrBlank(bulst->text()));
        rs.setValue(QStringLiteral("phyn"), yesNo(phyn->isChecked()));
        rs.setValue(QStringLiteral("yn2"), yesNo(prekr1->isChecked()));
        if (rs.update())
            return true;
        *failure = rs.errorText();
        return false;
    };
    // The contract as stored, with its counters, read before the commit.
    ShownContract shown;
    // Fills the same `shown` that is drawn after a Stored result, so the window shows the row read
    // inside the save instead of reading it again.
    steps.readStored = [&](Recordset::Stamp* stored, QString* failure) {
        if (!readContract(&rs, shown, *failure))
            return false;
        *stored = shown.row.stamp();
        return true;
    };
    steps.showAgain = [&] { showContractRow(&rs); };
    // The server may have stored it: the window shows what it holds.
    steps.outcomeUnknown = [&] {
        QString error;
        if (readContract(&rs, shown, error))
            drawContract(shown);
    };
    // Every result other than Stored returns false. saveOverShown decides from the stamps whether
    // to ask, write, show again or report.
    if (saveOverShown(messages, rs, shownStamp_, steps) != SavedOver::Stored)
        return false;
    drawContract(shown);
    return true;
}

bool ContractWindow::commitAndShow(Transaction& t, Recordset& rs, const std::function<bool(Recordset&)>& move)
{
    RecordStep step(rs, state_.messages());
    if (!move(rs)) {
        // A failed move rolls back the add, so the added contract is not stored.
        t.rollback(); // before the message: nothing is held while it is shown
        return step.fail();
    }
    ShownContract shown;
    QString error;
    // The added row is read before the commit; a failed read rolls back the add, so nothing
    // unreadable is stored.
    if (!readContract(&rs, shown, error)) {
        t.rollback();
        return step.fail(error);
    }
    if (!t.commit()) {
        // The server may have stored the contract reached: shown when it holds it.
        if (!t.outcomeUnknown() || !readContract(&rs, shown, error))
            return step.fail(t.errorText());
        state_.messages().inform(t.errorText());
        drawContract(shown);
        return false;
    }
    drawContract(shown);
    return true;
}
