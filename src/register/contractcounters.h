#pragma once

#include <QString>

class FiscoraState;
class QWidget;

// Counts, for the contract that a contract window shows (its label `Number`
// and its boxes `Number_EKA` and `Dan_Number`, as shown, trimmed), the
// contracts of the device, the dossier lines of the contract and the
// contracts of the client, and whether a contract whose tax number contains
// the client's has expired. Sets all four counters of `state` on every call;
// a blank value gives 0 without a search. False with `error` naming the file
// when a file or table could not be read (the counts from it stay 0).
bool CountContractLinks(FiscoraState& state, QWidget* window, QString* error = nullptr);

// The same counts of the contract whose number, device number and tax
// number are these texts, into `counts` only: a window that shows the
// contract reads them with its row before any box or counter changes.
struct ContractCounts {
    int devices = 0;  // DeviceContractCount
    int repairs = 0;  // ContractRepairCount
    int clients = 0;  // ClientDeviceCount
    bool expired = false; // ClientHasExpiredContract
};
bool CountContractLinks(FiscoraState& state, const QString& number, const QString& device, const QString& client,
                        ContractCounts& counts, QString* error = nullptr);
// Makes `counts` the state's counters of the contract shown.
void setContractCounters(FiscoraState& state, const ContractCounts& counts);
