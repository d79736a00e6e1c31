#pragma once

#include <QString>

// Texts shared by the Database and the engines, so the same fault reads the
// same wherever it is met, on every engine.

// A data file that cannot be used.
QString missingFileText(const QString& fileName);

// The program's own faults, which no user can mend: each says what was (not)
// stored and asks for a report. `in` names where, as db::Place::in does
// ("във файла sets.db", "в данните sets на сървъра host").

// A click's transaction begun in `in` while one of the click in `openIn` (the
// same data or other) is still open: the click writes one data file at a time.
QString begunInsideText(const QString& in, const QString& openIn);
// A transaction in `in` that was to join the one in `outerIn`, which is not
// open (ended, or never begun): it would be stored apart, so it is not begun.
QString joinedEndedText(const QString& in, const QString& outerIn);
// A transaction in `in` ended while those of the click begun after it (in
// `laterIn`) are still open: nothing of the click is stored.
QString endedFirstText(const QString& in, const QString& laterIn);
