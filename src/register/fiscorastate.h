#pragma once

#include "common/programstate.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"

#include <QString>
#include <QVector>

#include <memory>

class Printer;
class QWidget;
class TemplateRegistry;

// Fiscora's program-wide values, created in main() (or by a test) and handed
// to every window by reference.
class FiscoraState : public ProgramState
{
public:
    FiscoraState(QString folder, Messages& messages, Clock& clock, Printer& printer);
    ~FiscoraState() override;

    TemplateRegistry& templates() const { return *templates_; }

    // The main window when it is open; other windows read the contract from
    // its controls as they stand, saved or not.
    QWidget* mainWindow() const;
    // The text the main window's control `name` shows; empty when the main
    // window or the control is not there.
    QString mainWindowText(const QString& name) const;

    // The main window's open contract file and table (base_kasi.db, Kasi_all).
    Database MainDatabase;
    std::unique_ptr<Recordset> MainRecordset;

    // Hand-over values between windows.
    QString ClientTaxNumber;
    QVector<int> ExpiredNumbers;
    int ExpiredCount = 0;
    QVector<int> ReportRecordIds;
    int ReportRecordCount = 0;

    // The tax-directorate panel's list of fiscalised devices (contract
    // numbers in list order; FiscalisedNumbers[k - 1] is position k). It
    // outlives the panel; 0 entries and position 0 until the first rebuild.
    QVector<int> FiscalisedNumbers;
    int FiscalisedCount = 0;
    int FiscalisedPosition = 0;

    // The counters of the contract a contract window shows, set on every call
    // of CountContractLinks (register/contractcounters.h).
    int DeviceContractCount = 0;
    int ContractRepairCount = 0;
    int ClientDeviceCount = 0;
    bool ClientHasExpiredContract = false;
    // The files CountContractLinks reads, kept open between its calls so that
    // the columns it searches are read again only after the tables change.
    Database CounterContractFile;
    Database CounterDossierFile;

private:
    std::unique_ptr<TemplateRegistry> templates_;
};
