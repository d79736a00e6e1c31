#pragma once

#include <QStringList>

class FiscoraState;
class QWidget;
class Recordset;

// The four contract-list buttons: the reports panel's Expired (all),
// Expired2 (active) and Expired3 (terminated), and the tax-directorate
// panel's Expired (all).
enum class ExpiringListKind { All, Active, Terminated, TaxOfficeAll };

// Lists the contracts whose validity ends within the period of the panel's
// boxes exp1 and exp2 (both bounds included, compared as dates), after the
// panel has saved that period. The listed contracts are copied into sets.db
// Expired, the count box expcount1 shows the result, and a list with rows is
// handed to the expired-contracts browser "Expir" (ExpiredNumbers and
// ExpiredCount), which is opened or brought forward; the reports panel's
// lists also set its caption.
//
// A period that the save rejected (`periodAccepted` false) or that does not
// read as two dates sets ExpiredCount to 0 and changes nothing else. A file
// that cannot be read or written is reported by name and leaves the previous
// list whole. True when a list with rows was handed to an open browser.
// The contract fields copied into sets.db Expired.
const QStringList& expiringListFields();

bool BuildExpiringList(FiscoraState& state, QWidget* panel, ExpiringListKind kind,
                       bool periodAccepted = true);

// The same from a view of base_kasi.db Kasi_all the caller opened (a click
// that copies the list inside its own transaction of sets.db), telling a
// file that failed (after its message) from a click that lists nothing.
enum class ExpiringListResult { Failed, NoList, Opened };
ExpiringListResult BuildExpiringList(FiscoraState& state, QWidget* panel, ExpiringListKind kind,
                                     const Recordset& contracts, bool periodAccepted);
