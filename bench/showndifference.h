#pragma once

// What a contract window shows, read from the window or made from the raw
// display's fields and counters, and the difference between the two in
// words (empty when they agree).

#include "contracttwins.h"

#include <QPair>
#include <QString>
#include <QVector>

class ContractWindow;
class FiscoraState;

// Each control's name with its text ("1" or "0" for a tick), then the
// counters (devices, repairs, clients, expired).
using Shown = QVector<QPair<QString, QString>>;

Shown shownByWindow(const ContractWindow& window, const FiscoraState& state);
// What the window shows of the raw display (`fields` by `names`) on the day
// `today` (yyyymmdd).
Shown shownByTwin(const QStringList& names, const QStringList& fields, const ContractLinks& links, int today);
// "<what>: <control>: the twin shows "..", the program ".."".
QString shownDifference(const QString& what, const Shown& twin, const Shown& program);

// The raw start-up of `folder` against the window the program started
// with: the two pick lists, the last contract's fields and its counters.
QString startUpDifference(const QString& folder, const ContractWindow& window, const FiscoraState& state);
