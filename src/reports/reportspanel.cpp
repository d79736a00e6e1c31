/*
 * Builds the parts both report panels share and runs their saves. The constructor sets up the
 * window, and the helpers create period and count boxes, picture buttons, frames, the four
 * blank-form buttons and the exit button for the derived panels to place. Form_Load opens sets.db
 * through periods_, checks the written fields, shows the stored periods and then holds
 * base_kasi.db Kasi_all. Every save goes through runClick: check first, then one transaction on
 * Path, then store, then commit, or roll back and undo; show runs only after a commit.
 * listExpiringContracts is one such click. Exits_Click and closeEvent both release the held
 * tables.
 */
#include "reports/reportspanel.h"

#include "common/procedures.h"
#include "lists/listsprogram.h"
#include "platform/ui/messages.h"
#include "platform/ui/palette.h"
#include "platform/ui/picturebutton.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowregistry.h"
#include "register/fiscorastate.h"
#include "reports/blankforms.h"
#include "reports/expiringlist.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>

// Called before any widget loads an icon from these resources; blankFormButtons and exitButton use
// :/register/icons paths.
static void initPanelResources()
{
    // The pictures of the main window and of the list editors.
    Q_INIT_RESOURCE(register);
    Q_INIT_RESOURCE(lists);
}

ReportsPanel::ReportsPanel(FiscoraState& state, const QString& designName, int widthTwips, int heightTwips)
    : WorkingWindow(state.windows(), designName), state_(state)
{
    initPanelResources();
    listsui::setUpWindow(this, ListsProgram::Fiscora, widthTwips, heightTwips);
    setWindowTitle(QStringLiteral("Справки"));
}

QLineEdit* ReportsPanel::periodBox(const QString& name, const QRect& place)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    e->setFont(windowFont(QStringLiteral("Arial"), 9.75, true));
    e->setAlignment(Qt::AlignCenter);
    e->setStyleSheet(boxStyleSheet(QStringLiteral("QLineEdit")));
    e->setGeometry(place);
    return e;
}

QLineEdit* ReportsPanel::countBox(const QString& name, const QRect& place)
{
    // A period box made read-only and kept out of focus, so it only displays a value.
    QLineEdit* e = periodBox(name, place);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

QPushButton* ReportsPanel::pictureButton(const QString& name, const QString& icon, const QString& toolTip,
                                         const QRect& place)
{
    return ::pictureButton(this, name, icon, toolTip, place);
}

void ReportsPanel::groupFrame(const QRect& place)
{
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    frame->setStyleSheet(QStringLiteral("color: white;"));
    frame->setGeometry(place);
    // lower() moves the frame to the bottom of the panel's children, so controls created before it
    // still draw over it.
    frame->lower();
}

void ReportsPanel::blankFormButtons(const QRect places[4])
{
    // Each row pairs a button name, icon, tooltip and slot. The loop uses forms[i] and places[i]
    // for i from 0 to 3, so the caller must pass four rectangles in this order.
    const struct {
        const char* name;
        const char* icon;
        const char* tip;
        void (ReportsPanel::*click)();
    } forms[] = {
        {"Iskane1", "notice", "Отпечатва празно Уведомление", &ReportsPanel::Iskane1_Click},
        {"Print_Dogovor", "contract", "Отпечатва празен договор", &ReportsPanel::Print_Dogovor_Click},
        {"Print_Dosie", "dossier", "Отпечатва празно досие", &ReportsPanel::Print_Dosie_Click},
        {"protfp1", "memory", "Отпечатва празен протокол за смяна на ФП", &ReportsPanel::protfp1_Click},
    };
    for (int i = 0; i < 4; ++i)
        connect(pictureButton(QString::fromLatin1(forms[i].name),
                              QStringLiteral(":/register/icons/%1.svg").arg(QLatin1String(forms[i].icon)),
                              QString::fromUtf8(forms[i].tip), places[i]),
                &QPushButton::clicked, this, forms[i].click);
}

QPushButton* ReportsPanel::exitButton(const QRect& place)
{
    QPushButton* b = pictureButton(QStringLiteral("Exits"), QStringLiteral(":/register/icons/exit.svg"),
                                   QStringLiteral("Изход"), place);
    connect(b, &QPushButton::clicked, this, &ReportsPanel::Exits_Click);
    return b;
}

QLineEdit* ReportsPanel::box(const QString& name) const
{
    return findChild<QLineEdit*>(name);
}

bool ReportsPanel::Form_Load()
{
    QString error;
    const QString sets = QStringLiteral("sets.db");
    const QString expired = QStringLiteral("Expired");
    // A failed check is told once and stays due: the panel still opens, and
    // a save makes the check first.
    setsTold_ = !periods_.open(state_.folder(), &error);
    if (setsTold_) {
        state_.messages().inform(error);
        expiredWritten_.checkLater(state_.folder(), sets, expired, expiringListFields());
    } else {
        periodsWritten_.check(state_.messages(), *periods_.table(), periodFields());
        setsTold_ = !expiredWritten_.check(state_.messages(), state_.folder(), sets, expired, expiringListFields());
    }
    // This also runs when sets.db failed. With no table, value() reads as no row and returns a
    // null QVariant, so every box is shown empty.
    for (const QString& f : periodFields())
        showStored(f, true);
    // Kasi_all is assigned inside the condition. On either failure both the table and the file are
    // released, and the panel still opens.
    if (!contracts_.open(state_.folder(), QStringLiteral("base_kasi.db")) ||
        !(Kasi_all = contracts_.openTable(QStringLiteral("Kasi_all")))) {
        state_.messages().inform(contracts_.errorText());
        Kasi_all.reset();
        contracts_.close();
    }
    return true;
}

void ReportsPanel::showStored(const QString& field, bool emptyWhenNoValue)
{
    // A failed read is reported and leaves the box as it was.
    const ReadResult<QVariant> read = periods_.value(field);
    if (read.failed()) {
        state_.messages().inform(periods_.errorText());
        return;
    }
    showValue(field, read.value(), emptyWhenNoValue);
}

void ReportsPanel::showValue(const QString& field, const QVariant& value, bool emptyWhenNoValue)
{
    QLineEdit* b = box(field);
    const QString stored = value.toString().trimmed();
    if (stored.isEmpty()) {
        // An empty value gives an empty box, or a single blank when emptyWhenNoValue is false.
        b->setText(emptyWhenNoValue ? QString() : QStringLiteral(" "));
        return;
    }
    // The blank stays if FormatDocDate returns non-zero, so an unreadable date never keeps the
    // previous text.
    b->setText(QStringLiteral(" "));
    QString shown;
    if (FormatDocDate(state_.messages(), stored, shown) == 0)
        b->setText(shown);
}

bool ReportsPanel::periodsReady()
{
    QString error;
    // The file is reopened only when it is closed, as after a failed Form_Load.
    if (periods_.isOpen() || periods_.open(state_.folder(), &error))
        return true;
    state_.messages().inform(error);
    return false;
}

bool ReportsPanel::periodsWritable()
{
    return periodsWritten_.allowsSave(state_.messages());
}

bool ReportsPanel::storePeriods(const PeriodValues& values)
{
    QString error;
    if (periods_.store(values, &error))
        return true;
    const Recordset* table = periods_.table();
    // An empty error means store wrote no text, as SavedPeriods::store does when Path is not open.
    // The message then names the table's place, or sets.db when there is no table.
    state_.messages().inform(error.isEmpty() ? QStringLiteral("Периодите не могат да бъдат записани %1.")
                                                   .arg(table ? table->whereText() : QStringLiteral("във файла sets.db"))
                                             : error);
    return false;
}

bool ReportsPanel::expiredWritable()
{
    return expiredWritten_.allowsSave(state_.messages());
}

bool ReportsPanel::runClick(const Click& click)
{
    // check runs before any transaction is begun.
    if (!periodsReady() || (click.check && !click.check()))
        return false;
    Messages& messages = state_.messages();
    QString failure;
    bool stored = false;
    {
        // Made first, gone last: what the store tells is shown after the rollback.
        const Messages::Deferred told(messages);
        // With copiesFrom, the transaction also covers that view of another file.
        Transaction saving = click.copiesFrom ? Transaction(*periods_.table(), *click.copiesFrom)
                                              : Transaction(*periods_.table());
        if (!saving.begun()) {
            failure = saving.errorText();
        } else if (click.store()) {
            stored = saving.commit();
            if (!stored)
                failure = saving.errorText();
        }
        // Rollback and undo run on every failure, including a begin that failed before store ran,
        // so undo must cope with nothing having been set.
        if (!stored) {
            saving.rollback();
            if (click.undo)
                click.undo();
        }
    }
    if (!stored) {
        if (!failure.isEmpty())
            messages.inform(failure);
        return false;
    }
    // Runs after the Deferred object and the transaction have gone out of scope, that is, only
    // after the commit.
    if (click.show)
        click.show();
    return true;
}

std::unique_ptr<Recordset> ReportsPanel::openContracts()
{
    QString error;
    // A new view on each call, separate from the held Kasi_all.
    std::unique_ptr<Recordset> contracts = Database::openTable(state_.folder(), QStringLiteral("base_kasi.db"),
                                                               QStringLiteral("Kasi_all"), &error);
    if (!contracts)
        state_.messages().inform(error);
    return contracts;
}

bool ReportsPanel::listExpiringContracts(ExpiringListKind kind, const ListPeriod& period)
{
    const std::unique_ptr<Recordset> contracts = openContracts();
    if (!contracts)
        return false;
    // A snapshot of the program's expiring list, which undo restores if the click fails.
    const QVector<int> numbers = state_.ExpiredNumbers;
    const int count = state_.ExpiredCount;
    // Decides whether copyExpiringList may open a new browser (only when none is open) and whether
    // undo has a window to close.
    const bool browserOpen = windows().find(QStringLiteral("Expir")) != nullptr;
    QDate from, to;
    bool listing = false;
    ExpiringList list;
    Click click;
    click.copiesFrom = contracts.get();
    // Without the fields of Expired the period is still stored, the list refused.
    click.check = [&] { return period.check(from, to) && ((listing = expiredWritable()), true); };
    click.store = [&] {
        if (!period.store())
            return false;
        if (listing)
            list = copyExpiringList(state_, kind, *contracts, from, to, !browserOpen);
        // When listing is false, list keeps its default result.
        return list.result != ExpiringListResult::Failed;
    };
    click.undo = [&] {
        state_.ExpiredNumbers = numbers;
        state_.ExpiredCount = count;
        // Only a browser opened during this click is closed; one open before it is left alone.
        if (QWidget* opened = browserOpen ? nullptr : windows().find(QStringLiteral("Expir")))
            opened->close(); // it shows a list that was not stored
    };
    click.show = [&] {
        period.show();
        if (listing)
            showExpiringList(state_, this, kind, list);
    };
    // True only when the click was stored and a new browser opened. maint2 closes its panel on
    // that result.
    return runClick(click) && list.result == ExpiringListResult::Opened;
}

bool ReportsPanel::openByName(const QString& name)
{
    if (!windows().isRegistered(name))
        return false;
    windows().openOrRaise(name);
    return true;
}

void ReportsPanel::Iskane1_Click()
{
    printBlankIskane(state_);
}

void ReportsPanel::Print_Dogovor_Click()
{
    printBlankDogovor(state_);
}

void ReportsPanel::Print_Dosie_Click()
{
    printBlankDosie(state_);
}

void ReportsPanel::protfp1_Click()
{
    printBlankProtfp(state_);
}

void ReportsPanel::Exits_Click()
{
    // The tables are released before close(); closeEvent then calls closeHeldTables again.
    closeHeldTables();
    close();
}

void ReportsPanel::closeHeldTables()
{
    // The table is released before its database is closed.
    Kasi_all.reset();
    contracts_.close();
    periods_.close();
}

void ReportsPanel::closeEvent(QCloseEvent* event)
{
    closeHeldTables();
    WorkingWindow::closeEvent(event);
}
