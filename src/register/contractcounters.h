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
