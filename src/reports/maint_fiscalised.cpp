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
    fiscalised().checkWrittenFields();
    return true;
}

void maint::FiskBuild_Click()
{
    // The period is saved first, so the report's heading names the period of
    // its rows, and in one write of sets.db with the list rebuilt from the
    // contracts: a click that fails stores neither.
    bool typedBadDate = false;
    for (const QLineEdit* b : {spr1, spr2})
        if (!isBlankText(b->text()) && !reading::readDate(reading::datePart(b->text())).isValid())
            typedBadDate = true;
    const std::unique_ptr<Recordset> contracts = openContracts();
    if (!contracts)
        return;
    const QHash<QLineEdit*, QString> typed = boxTexts();
    const FiscalisedList::Kept list = fiscalised().kept();
    const std::unique_ptr<Transaction> saving = beginPeriodWrite(contracts.get());
    if (!saving)
        return;
    // A failed save has named the file; a bad date has said "Грешна дата.".
    if (!SavePeriodDates() || (!typedBadDate && !fiscalised().BuildFiscalisedList(*contracts))) {
        saving->rollback();
        restoreBoxTexts(typed);
        fiscalised().putBack(list);
        return;
    }
    if (!saving->commit()) {
        restoreBoxTexts(typed);
        fiscalised().putBack(list);
        state_.messages().inform(saving->errorText());
    }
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
