// The tax-directorate panel's list and report of the devices fiscalised in
// the report period.
#include "reports/maint.h"

#include "common/procedures.h"
#include "platform/db/database.h"
#include "platform/ui/messages.h"
#include "platform/ui/reading.h"
#include "register/fiscorastate.h"
#include "reports/fiscalisedlist.h"
#include "reports/sprtdd.h"

#include <QLineEdit>

FiscalisedList& maint::fiscalised()
{
    if (!fiscalised_)
        fiscalised_ = new FiscalisedList(state_, {spr1, spr2, sprcount1, Adres_Obekt2, Dan_sl2}, this);
    return *fiscalised_;
}

bool maint::Form_Load()
{
    if (!ReportsPanel::Form_Load())
        return false;
    fiscalised().checkWrittenFields(!setsTold_);
    return true;
}

void maint::FiskBuild_Click()
{
    // The period is saved first, so the report's heading names the period of
    // its rows, and in one write of sets.db with the list rebuilt from the
    // contracts: a click that fails stores neither, and the panel changes
    // only after the commit.
    const std::unique_ptr<Recordset> contracts = openContracts();
    if (!contracts)
        return;
    PeriodValues values;
    QDate from, to;
    bool building = false;
    FiscalisedList::Built built;
    Click click;
    click.copiesFrom = contracts.get();
    click.check = [&] {
        // An unreadable date has said "Грешна дата." once already.
        bool typedBadDate = false;
        for (const QLineEdit* b : {spr1, spr2})
            if (!isBlankText(b->text()) && !reading::readDate(reading::datePart(b->text())).isValid())
                typedBadDate = true;
        if (!typedPeriodDates(values))
            return false;
        building = !typedBadDate && fiscalised().typedPeriod(from, to);
        return true;
    };
    click.store = [&] {
        return storePeriods(values) && (!building || fiscalised().BuildFiscalisedList(*contracts, from, to, built));
    };
    click.undo = [&] { fiscalised().undoBuild(); };
    click.show = [&] {
        showPeriodDates(values);
        if (building)
            fiscalised().showBuilt(std::move(built));
    };
    runClick(click);
}

void maint::MovePrev_Click()
{
    fiscalised().MovePrev();
}

void maint::MoveNext_Click()
{
    fiscalised().MoveNext();
}

void maint::Update_Click()
{
    fiscalised().Update();
}

void maint::FiskDrop_Click()
{
    fiscalised().DropCurrentFromList();
}

void maint::Gener_Click()
{
    runFiscalisedReport(true);
}

void maint::preview_Click()
{
    runFiscalisedReport(false);
}

void maint::runFiscalisedReport(bool print)
{
    // The list as it stands: corrections and drops are kept.
    if (!periodsReady())
        return;
    Recordset* spravka = fiscalised().table();
    if (!spravka)
        return;
    const ReadResult<QVariant> start = periods_.value(QStringLiteral("spr1"));
    const ReadResult<QVariant> end = start.failed() ? start : periods_.value(QStringLiteral("spr2"));
    if (start.failed() || end.failed()) {
        state_.messages().inform(periods_.errorText());
        return;
    }
    FillFiscalisedReport(state_, start.value(), end.value(), *spravka,
                         print ? ReportOutput::Print : ReportOutput::Preview);
}
