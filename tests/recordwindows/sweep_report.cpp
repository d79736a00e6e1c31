// The sweep's actions of the report panels and what they open: the saved
// periods, FISKAL.SER from the tax-directorate panel and its records window,
// the contract lists with the expired-contracts browser, and the list of the
// devices fiscalised in a period with its report.
#include "recordwindows/sweep.h"

#include "platform/ui/windowregistry.h"
#include "reports/file/reportfile.h"

#include <QFile>
#include <QHash>

namespace
{

// The firm's lines of FISKAL.SER's header.
void firmData(FiscoraScene& s)
{
    FirmSettings& firm = s.p.state().firm;
    firm.FirmTaxNo = "1234567890";
    firm.FirmBulstat = "121212121";
    firm.FirmNameDoc = "Сервиз ООД";
    firm.FirmAddress = "София, ул. Шипка 12";
    firm.ServicePhone = "02 9876543";
}

// A report record as the report-record windows store it, told apart by its
// firm "Фирма i" and logged on the ith of March 2004, its manager "Старо i".
void addMarchRecord(FiscoraScene& s, int i)
{
    const QString date = QStringLiteral("%1.03.2004").arg(i, 2, 10, QLatin1Char('0'));
    addReportRecord(s.p, QStringLiteral("17"), QStringLiteral("Фирма %1").arg(i),
                    {{"uprav", pad(QStringLiteral("Старо %1").arg(i), 50)},
                     {"data_svid", date},
                     {"data_log", date},
                     {"data_start", "05.03.2004"},
                     {"data_end", "04.03.2007"}});
}

// An earlier FISKAL.SER in the folder: a click that fails must leave it.
void earlierFile(FiscoraScene& s)
{
    QFile file(tddFilePath(s.folder()));
    if (file.open(QIODevice::WriteOnly))
        file.write("earlier\r\n");
}

// The tax-directorate panel with four report records logged in March 2004
// and the report period typed (not yet saved).
bool taxPanel(FiscoraScene& s, const QString& from, const QString& to)
{
    firmData(s);
    for (int i = 1; i <= 4; ++i)
        addMarchRecord(s, i);
    earlierFile(s);
    s.w = s.p.open("maint");
    if (!s.w)
        return false;
    setText(s.w, "spr1", from);
    setText(s.w, "spr2", to);
    setText(s.w, "exp1", "01.01.2005");
    setText(s.w, "exp2", "31.12.2005");
    return true;
}

// The records window of the March records, on the second, its manager typed over.
bool recordsOnSecond(FiscoraScene& s)
{
    if (!taxPanel(s, "01.03.2004", "31.03.2004"))
        return false;
    click(s.w, "Spravka");
    settle();
    s.w = s.find("svidTdd");
    if (!s.w)
        return false;
    click(s.w, "Next");
    settle();
    if (text(s.w, "firma").trimmed() != QStringLiteral("Фирма 2"))
        return false;
    setText(s.w, "mol1", "Ново");
    return true;
}

// The records window open on the March records, and the panel's period
// typed anew to the last three: the click hands a new selection and period
// to the open window.
bool taxPanelOverRecords(FiscoraScene& s)
{
    if (!taxPanel(s, "01.03.2004", "31.03.2004"))
        return false;
    click(s.w, "Spravka");
    settle();
    if (!s.find("svidTdd") || !(s.w = s.find("maint")))
        return false;
    setText(s.w, "spr1", "02.03.2004");
    return true;
}

// Four contracts expiring in 2005 (the first and third terminated), the
// third fiscalised in the report period.
void contracts(FiscoraScene& s)
{
    for (int i = 1; i <= 4; ++i)
        addContract(s.p, QStringLiteral("End_Data = '%1.06.2005', Ime_Firma = 'Фирма %1', mol = 'Старо %1', "
                                        "Dan_Number = '100%1', yn2 = %2, Data_Fisk = '0%3.05.2004', "
                                        "Adres_Obekt = 'ул. %1', Dan_Sl = 'Старо %1'")
                             .arg(i)
                             .arg(i % 2)
                             .arg(5 - i));
}

// The reports panel with the contract-list period typed.
bool reportsPanel(FiscoraScene& s)
{
    contracts(s);
    s.w = s.p.open("maint2");
    if (!s.w)
        return false;
    setText(s.w, "exp1", "01.01.2005");
    setText(s.w, "exp2", "31.12.2005");
    return true;
}

// The browser open on the list of all four, the reports panel opened again
// (a list with rows closes it) and the period typed. A list that does not
// open the browser makes a fraction of the calls of one that does.
bool panelOverBrowser(FiscoraScene& s)
{
    if (!reportsPanel(s))
        return false;
    click(s.w, "Expired");
    settle();
    if (!s.find("Expir") || !(s.w = s.p.open("maint2")))
        return false;
    setText(s.w, "exp1", "01.01.2005");
    setText(s.w, "exp2", "31.12.2005");
    return true;
}

// The tax-directorate panel over the browser of its list of all four, a
// shorter period typed.
bool taxPanelOverBrowser(FiscoraScene& s)
{
    contracts(s);
    if (!taxPanel(s, "01.05.2004", "31.05.2004"))
        return false;
    click(s.w, "Expired");
    settle();
    if (!s.find("Expir"))
        return false;
    setText(s.w, "exp2", "02.06.2005");
    return true;
}

// The tax-directorate panel with the devices fiscalised in May 2004 listed
// (latest first: contracts 1 to 4), on the second entry, its boxes typed over.
// The tax-directorate panel with the four contracts fiscalised in May 2004
// and that period typed.
bool fiscalisedPeriod(FiscoraScene& s)
{
    contracts(s);
    return taxPanel(s, "01.05.2004", "31.05.2004");
}

bool fiscalisedOnSecond(FiscoraScene& s)
{
    if (!fiscalisedPeriod(s))
        return false;
    click(s.w, "FiskBuild");
    click(s.w, "MovePrev");
    click(s.w, "MovePrev");
    settle();
    if (text(s.w, "Adres_Obekt2") != QStringLiteral("ул. 2"))
        return false;
    setText(s.w, "Dan_sl2", "Ново");
    return true;
}

FiscoraScene::Act clicks(const char* button, int answers = 0)
{
    return [button, answers](FiscoraScene& s) { clickWithAnswers(s, button, answers); };
}

FiscoraScene::Prepare taxPanelFor(const char* from, const char* to)
{
    return [from, to](FiscoraScene& s) { return taxPanel(s, from, to); };
}

} // namespace

std::vector<SweepAction> reportActions()
{
    return {
        // The saved periods.
        fiscoraAction("TaxPanel_SavePeriods", taxPanelFor("01.03.2004", "31.03.2004"), clicks("savepath")),
        // The period's records in their window.
        fiscoraAction("TaxPanel_ReportRecords", taxPanelFor("01.03.2004", "31.03.2004"), clicks("Spravka")),
        // The same with the records window already open on another period.
        fiscoraAction("TaxPanel_ReportRecordsOverRecords", taxPanelOverRecords, clicks("Spravka")),
        // A period without records: FISKAL.SER with none.
        fiscoraAction("TaxPanel_EmptyReportFile", taxPanelFor("01.04.2004", "30.04.2004"), clicks("Spravka")),
        // The contracts expiring in the period, in the browser.
        fiscoraAction("TaxPanel_ExpiringList", taxPanelOverBrowser, clicks("Expired")),

        // The reports panel's three lists of contracts expiring in the
        // period: the first opens the browser, the others give it a new list.
        fiscoraAction("ReportsPanel_ExpiringList", reportsPanel, clicks("Expired")),
        fiscoraAction("ReportsPanel_ActiveList", panelOverBrowser, clicks("Expired2")),
        fiscoraAction("ReportsPanel_TerminatedList", panelOverBrowser, clicks("Expired3")),

        // The records window of the report file.
        fiscoraAction("ReportFileRecords_Next", recordsOnSecond, clicks("Next")),
        fiscoraAction("ReportFileRecords_Prev", recordsOnSecond, clicks("Prev")),
        fiscoraAction("ReportFileRecords_First", recordsOnSecond, clicks("First")),
        fiscoraAction("ReportFileRecords_Last", recordsOnSecond, clicks("Last")),
        fiscoraAction("ReportFileRecords_Save", recordsOnSecond, clicks("Update", 1)),
        fiscoraAction("ReportFileRecords_Delete", recordsOnSecond, clicks("deleter", 1)),
        fiscoraAction("ReportFileRecords_WriteFile", recordsOnSecond, clicks("file_gen")),

        // The devices fiscalised in the report period.
        fiscoraAction("FiscalisedList_Build", fiscalisedPeriod, clicks("FiskBuild")),
        fiscoraAction("FiscalisedList_Next", fiscalisedOnSecond, clicks("MoveNext")),
        fiscoraAction("FiscalisedList_Prev", fiscalisedOnSecond, clicks("MovePrev")),
        fiscoraAction("FiscalisedList_Save", fiscalisedOnSecond, clicks("Update")),
        fiscoraAction("FiscalisedList_Drop", fiscalisedOnSecond, clicks("FiskDrop")),
        fiscoraAction("FiscalisedList_Print", fiscalisedOnSecond, clicks("Gener")),
        fiscoraAction("FiscalisedList_Preview", fiscalisedOnSecond, clicks("preview")),
    };
}
