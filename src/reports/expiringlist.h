#pragma once

#include <QDate>
#include <QStringList>
#include <QVector>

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

// The same in two halves for a click that copies the list inside its own
// write of sets.db, from a view of base_kasi.db Kasi_all it opened.
enum class ExpiringListResult { Failed, NoList, Opened };
struct ExpiringList {
    ExpiringListResult result = ExpiringListResult::NoList;
    QDate from, to;
    QVector<int> numbers; // index 0 names no contract
    int count = 0;
};
// Inside the write: lists the contracts of the period `from`..`to` (no
// list when either is invalid) and copies them into sets.db Expired; no
// window changes, but with `openBrowser` a list with rows opens the browser
// (not open before) on it, which the caller closes when the write is
// undone. Failed after the message naming the file.
ExpiringList copyExpiringList(FiscoraState& state, ExpiringListKind kind, const Recordset& contracts,
                              const QDate& from, const QDate& to, bool openBrowser);
// After the commit: the count box, the program's list and the browser,
// raised with its caption. Opened when the browser shows the list.
ExpiringListResult showExpiringList(FiscoraState& state, QWidget* panel, ExpiringListKind kind,
                                    ExpiringList& list);
