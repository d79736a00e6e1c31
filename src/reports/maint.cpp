#include "reports/maint.h"

#include "common/procedures.h"
#include "platform/db/database.h"
#include "platform/ui/messages.h"
#include "platform/ui/reading.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowregistry.h"
#include "register/fiscorastate.h"
#include "reports/blankforms.h"
#include "reports/file/reportfile.h"
#include "reports/svidtdd.h"

#include <QLineEdit>
#include <QPushButton>

namespace
{

QString icon(const char* name)
{
    return QStringLiteral(":/register/icons/%1.svg").arg(QLatin1String(name));
}

QString listIcon(const char* name)
{
    return QStringLiteral(":/lists/icons/%1.svg").arg(QLatin1String(name));
}

constexpr int kButton = 615; // the fiscalised-devices buttons
constexpr int kSmall = 465;  // the forms, editor and register buttons

} // namespace

maint::maint(FiscoraState& state) : ReportsPanel(state, QStringLiteral("maint"), 8190, 2295)
{
    buildControls();
}

void maint::buildControls()
{
    // Upper left: the report period, its count and the report file.
    groupFrame(twipsRect(30, 30, 3690, 990));
    spr1 = periodBox(QStringLiteral("spr1"), twipsRect(90, 90, 1470, 345));
    spr2 = periodBox(QStringLiteral("spr2"), twipsRect(90, 510, 1470, 345));
    sprcount1 = countBox(QStringLiteral("sprcount1"), twipsRect(1620, 90, 2040, 345));
    connect(pictureButton(QStringLiteral("Spravka"), icon("file"), QStringLiteral("Генерира справка за ТДД"),
                          twipsRect(1620, 495, 2040, 465)),
            &QPushButton::clicked, this, &maint::Spravka_Click);

    connect(pictureButton(QStringLiteral("savepath"), icon("save"), QStringLiteral("Запис на датите"),
                          twipsRect(3795, 210, kButton, kButton)),
            &QPushButton::clicked, this, &maint::savepath_Click);

    // Upper right: the contract-list period and its list.
    groupFrame(twipsRect(4470, 30, 3690, 990));
    exp1 = periodBox(QStringLiteral("exp1"), twipsRect(4530, 90, 1470, 345));
    exp2 = periodBox(QStringLiteral("exp2"), twipsRect(4530, 510, 1470, 345));
    expcount1 = countBox(QStringLiteral("expcount1"), twipsRect(6060, 90, 2040, 345));
    connect(pictureButton(QStringLiteral("Expired"), icon("chart"),
                          QStringLiteral("Показва справка за изтеклите договори през периода"),
                          twipsRect(6060, 495, 2040, 465)),
            &QPushButton::clicked, this, &maint::Expired_Click);

    // Lower left: the devices fiscalised in the report period.
    groupFrame(twipsRect(30, 1080, 5100, 1185));
    Adres_Obekt2 = periodBox(QStringLiteral("Adres_Obekt2"), twipsRect(90, 1140, 3420, 345));
    Dan_sl2 = periodBox(QStringLiteral("Dan_sl2"), twipsRect(3570, 1140, 1500, 345));
    const struct {
        const char* name;
        QString picture;
        const char* tip;
        int left;
        void (maint::*click)();
    } devices[] = {
        {"FiskBuild", icon("report"), "Справка за фискализираните ФУ през периода", 90, &maint::FiskBuild_Click},
        {"MovePrev", icon("prev"), nullptr, 780, &maint::MovePrev_Click},
        {"MoveNext", icon("next"), nullptr, 1470, &maint::MoveNext_Click},
        {"Update", icon("save"), nullptr, 2160, &maint::Update_Click},
        {"FiskDrop", listIcon("delete"), "Премахване на ФУ от справката", 2850, &maint::FiskDrop_Click},
        {"Gener", icon("print"), nullptr, 3780, &maint::Gener_Click},
        {"preview", icon("book"), nullptr, 4470, &maint::preview_Click},
    };
    for (const auto& d : devices)
        connect(pictureButton(QString::fromLatin1(d.name), d.picture, d.tip ? QString::fromUtf8(d.tip) : QString(),
                              twipsRect(d.left, 1575, kButton, kButton)),
                &QPushButton::clicked, this, d.click);

    // Lower right: the blank forms and the application, then the editor, the
    // invoices and the exit.
    groupFrame(twipsRect(5190, 1080, 2970, 1185));
    auto small = [](int left, int top) { return twipsRect(left, top, kSmall, kSmall); };
    const QRect forms[4] = {small(5220, 1140), small(5710, 1140), small(6200, 1140), small(6690, 1140)};
    blankFormButtons(forms);
    const struct {
        const char* name;
        QString picture;
        const char* tip;
        int left, top;
        void (maint::*click)();
    } others[] = {
        {"Molba1", icon("print"), nullptr, 7180, 1140, &maint::Molba1_Click},
        {"Molba2", icon("print"), nullptr, 7670, 1140, &maint::Molba2_Click},
        {"edit_f", listIcon("models"), "Редакция на моделите Фискални Устройства", 5220, 1710, &maint::edit_f_Click},
        {"Factura", icon("invoice"), "Преглед на издадените до момента Фактури", 5710, 1710, &maint::Factura_Click},
        {"FactMake", listIcon("add"), "Издаване на Фактура без ДДС", 6200, 1710, &maint::FactMake_Click},
    };
    for (const auto& o : others)
        connect(pictureButton(QString::fromLatin1(o.name), o.picture, o.tip ? QString::fromUtf8(o.tip) : QString(),
                              small(o.left, o.top)),
                &QPushButton::clicked, this, o.click);
    exitButton(small(7670, 1710));
}

QStringList maint::periodFields() const
{
    return {QStringLiteral("spr1"), QStringLiteral("spr2"), QStringLiteral("exp1"), QStringLiteral("exp2")};
}

bool maint::typedPeriodDates(PeriodValues& values)
{
    values.clear();
    for (const QString& name : periodFields()) {
        const QString typed = box(name)->text();
        QVariant stored; // no value: blank, or not a date (after its message)
        QString date;
        if (!isBlankText(typed) && CheckDate(state_.messages(), typed, date) == 0)
            stored = date;
        values.append({name, stored});
    }
    return periodsWritable();
}

void maint::showPeriodDates(const PeriodValues& values)
{
    // Shown as stored from the values in hand: a read after the write could
    // fail and say the period was not saved although it was.
    for (const auto& [name, stored] : values)
        showValue(name, stored, false);
}

bool maint::SavePeriodDates()
{
    PeriodValues values;
    if (!periodsReady() || !typedPeriodDates(values) || !storePeriods(values))
        return false;
    showPeriodDates(values);
    return true;
}

bool maint::WriteEmptyTddFile()
{
    return ::WriteEmptyTddFile(state_, reading::datePart(spr1->text()), reading::datePart(spr2->text()));
}

void maint::savepath_Click()
{
    SavePeriodDates();
}

void maint::Spravka_Click()
{
    // The period, the selection and the first record the records window
    // will show are stored and read in one write of sets.db; the panel, the
    // program's selection and an open records window change only after the
    // commit, so a click that fails leaves them all on the stored period.
    PeriodValues values;
    Selection selection;
    const QVector<int> ids = state_.ReportRecordIds;
    const int count = state_.ReportRecordCount;
    const bool recordsOpen = windows().find(QStringLiteral("svidTdd")) != nullptr;
    Click click;
    click.check = [&] { return typedPeriodDates(values); };
    click.store = [&] { return storePeriods(values) && selectReportRecords(values, selection); };
    click.undo = [&] {
        state_.ReportRecordIds = ids;
        state_.ReportRecordCount = count;
        if (!recordsOpen)
            closeRecordsWindow(); // it shows a selection that was not stored
    };
    click.show = [&] {
        showPeriodDates(values);
        showSelection(selection);
    };
    if (runClick(click) && selection.kind == Selection::Kind::Empty)
        WriteEmptyTddFile();
}

bool maint::selectReportRecords(const PeriodValues& values, Selection& selection)
{
    QString error;
    std::unique_ptr<Recordset> records =
        Database::openTable(state_.folder(), QStringLiteral("term.db"), QStringLiteral("tdd_spr"), &error);
    if (!records) {
        state_.messages().inform(error);
        return false;
    }
    // Nothing is written after a failed read: an earlier FISKAL.SER stays.
    const ReadResult<int> rows = records->recordCount();
    if (rows.failed()) {
        state_.messages().inform(records->errorText());
        return false;
    }
    if (rows.value() == 0)
        return true;

    auto stored = [&values](const char* name) {
        for (const auto& [field, value] : values)
            if (field == QLatin1String(name))
                return value.toString();
        return QString();
    };
    selection.from = stored("spr1");
    selection.to = stored("spr2");
    const QDate from = reading::readDate(selection.from);
    const QDate to = reading::readDate(selection.to);
    if (!from.isValid() || !to.isValid()) {
        selection.kind = Selection::Kind::NoPeriod;
        return true;
    }
    const ReadResult<QVector<int>> selected = reportRecordsInPeriod(*records, from, to);
    if (selected.failed()) {
        state_.messages().inform(records->errorText());
        return false;
    }
    selection.ids = selected.value();
    records.reset();
    if (selection.ids.isEmpty()) {
        selection.kind = Selection::Kind::Empty;
        return true;
    }
    selection.kind = Selection::Kind::Records;
    if (windows().find(QStringLiteral("svidTdd")))
        return svidTdd::readStart(state_, selection.ids.first(), selection.start);
    // A window opened now is new: it reads its first record itself, and is
    // closed again when the write is undone.
    state_.ReportRecordIds = selection.ids;
    state_.ReportRecordCount = int(selection.ids.size());
    return windows().openOrRaise(QStringLiteral("svidTdd")) != nullptr;
}

void maint::showSelection(Selection& selection)
{
    switch (selection.kind) {
    case Selection::Kind::Unchanged:
        return;
    case Selection::Kind::NoPeriod:
        // No period, no result: an old count must not look like one.
        state_.ReportRecordCount = 0;
        sprcount1->clear();
        closeRecordsWindow();
        return;
    case Selection::Kind::Empty:
        state_.ReportRecordCount = 0;
        sprcount1->setText(QStringLiteral("Няма записи в периода."));
        closeRecordsWindow();
        return;
    case Selection::Kind::Records:
        break;
    }
    state_.ReportRecordIds = selection.ids;
    state_.ReportRecordCount = int(selection.ids.size());
    sprcount1->setText(QStringLiteral("Брой записи : ") + QString::number(selection.ids.size()));
    auto* records = windows().findAs<svidTdd>(QStringLiteral("svidTdd"));
    if (!records)
        return;
    if (selection.start.records)
        records->takeSelection(std::move(selection.start));
    records->setPeriod(selection.from, selection.to);
    windows().bringForward(records);
}

void maint::closeRecordsWindow()
{
    // Its selection is gone: a file written from it would carry none of it.
    if (QWidget* records = windows().find(QStringLiteral("svidTdd")))
        records->close();
}

void maint::Molba1_Click()
{
    printMolba(state_, state_.firm.Technician1);
}

void maint::Molba2_Click()
{
    printMolba(state_, state_.firm.Technician2);
}

void maint::edit_f_Click()
{
    openByName(QStringLiteral("edit_fu"));
}

void maint::Factura_Click()
{
    openByName(QStringLiteral("fact_look"));
}

void maint::FactMake_Click()
{
    openByName(QStringLiteral("fact_make"));
}
