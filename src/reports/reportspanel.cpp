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
#include <QPointer>
#include <QPushButton>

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
    frame->lower();
}

void ReportsPanel::blankFormButtons(const QRect places[4])
{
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
    if (!periods_.open(state_.folder(), &error))
        state_.messages().inform(error);
    else
        periodsWritten_.check(state_.messages(), *periods_.table(), QStringLiteral("sets.db"), periodFields());
    expiredWritten_.check(state_.messages(), state_.folder(), QStringLiteral("sets.db"), QStringLiteral("Expired"),
                          expiringListFields());
    for (const QString& f : periodFields())
        showStored(f, true);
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
        b->setText(emptyWhenNoValue ? QString() : QStringLiteral(" "));
        return;
    }
    b->setText(QStringLiteral(" "));
    QString shown;
    if (FormatDocDate(state_.messages(), stored, shown) == 0)
        b->setText(shown);
}

bool ReportsPanel::periodsReady()
{
    QString error;
    if (periods_.isOpen() || periods_.open(state_.folder(), &error))
        return true;
    state_.messages().inform(error);
    return false;
}

bool ReportsPanel::storePeriods(const QVector<QPair<QString, QVariant>>& values)
{
    if (!periodsWritten_.allowsSave(state_.messages()))
        return false;
    QString error;
    if (periods_.store(values, &error))
        return true;
    state_.messages().inform(
        error.isEmpty() ? QStringLiteral("Периодите не могат да бъдат записани във файла sets.db.") : error);
    return false;
}

bool ReportsPanel::expiredWritable()
{
    return expiredWritten_.allowsSave(state_.messages());
}

std::unique_ptr<Transaction> ReportsPanel::beginPeriodWrite(const Recordset* copiesFrom)
{
    if (!periodsReady())
        return nullptr;
    auto saving = copiesFrom ? std::make_unique<Transaction>(*periods_.table(), *copiesFrom)
                             : std::make_unique<Transaction>(*periods_.table());
    if (saving->begun())
        return saving;
    state_.messages().inform(saving->errorText());
    return nullptr;
}

std::unique_ptr<Recordset> ReportsPanel::openContracts()
{
    QString error;
    std::unique_ptr<Recordset> contracts = Database::openTable(state_.folder(), QStringLiteral("base_kasi.db"),
                                                               QStringLiteral("Kasi_all"), &error);
    if (!contracts)
        state_.messages().inform(error);
    return contracts;
}

bool ReportsPanel::listExpiringContracts(ExpiringListKind kind, const std::function<bool(bool& accepted)>& savePeriod)
{
    const std::unique_ptr<Recordset> contracts = openContracts();
    if (!contracts)
        return false;
    const QHash<QLineEdit*, QString> typed = boxTexts();
    const QVector<int> numbers = state_.ExpiredNumbers;
    const int count = state_.ExpiredCount;
    const QPointer<QWidget> browser = windows().find(QStringLiteral("Expir"));
    const QString caption = browser ? browser->windowTitle() : QString();
    auto failed = [&] {
        restoreBoxTexts(typed);
        state_.ExpiredNumbers = numbers;
        state_.ExpiredCount = count;
        if (browser)
            browser->setWindowTitle(caption);
        else if (QWidget* opened = windows().find(QStringLiteral("Expir")))
            opened->close(); // it shows a list that was not stored
        return false;
    };
    const std::unique_ptr<Transaction> saving = beginPeriodWrite(contracts.get());
    if (!saving)
        return false;
    bool accepted = true;
    if (!savePeriod(accepted))
        return failed();
    ExpiringListResult listed = ExpiringListResult::NoList;
    // Without the fields of Expired the period is still stored, the list refused.
    if (expiredWritable()) {
        listed = BuildExpiringList(state_, this, kind, *contracts, accepted);
        if (listed == ExpiringListResult::Failed)
            return failed();
    }
    if (!saving->commit()) {
        failed();
        state_.messages().inform(saving->errorText());
        return false;
    }
    return listed == ExpiringListResult::Opened;
}

QHash<QLineEdit*, QString> ReportsPanel::boxTexts() const
{
    QHash<QLineEdit*, QString> texts;
    for (QLineEdit* b : findChildren<QLineEdit*>())
        texts.insert(b, b->text());
    return texts;
}

void ReportsPanel::restoreBoxTexts(const QHash<QLineEdit*, QString>& texts)
{
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        it.key()->setText(it.value());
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
    closeHeldTables();
    close();
}

void ReportsPanel::closeHeldTables()
{
    Kasi_all.reset();
    contracts_.close();
    periods_.close();
}

void ReportsPanel::closeEvent(QCloseEvent* event)
{
    closeHeldTables();
    WorkingWindow::closeEvent(event);
}
