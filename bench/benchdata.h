#pragma once

#include "rawfile.h"

#include "platform/db/criteria.h"

#include <QString>

class Recordset;

// A data set of `contracts` contracts (see largestdataset.h), made once per
// run; the run stops when it cannot be made. Each `copy` is a folder of its
// own: a program on it shares no open file with one on another copy.
QString dataSet(int contracts, int copy = 0);

// A read that fails ends the run: its figures would mean nothing.
void mustRead(bool read);

// Saves the current contract of `contracts` with a phone number never
// stored before, so every save changes a value.
bool saveChangedPhone(Recordset& contracts);

// A search text never searched before in the run, held by no contract.
QString absentText();

// The main window's text search: the twelve searched fields, each
// `like *text*`, or-ed.
Criteria twelveFields(const QString& text);

// A value of /proc/self/status in kB ("VmHWM", "VmRSS"); 0 when unknown.
double statusKb(const char* key);
// Makes the peak resident size start again from the present size, once the
// memory freed so far is given back to the system.
void resetPeakMemory();
// How far the resident size rose above `beforeKb` at its peak, in MiB.
double peakGrowthMiB(double beforeKb);
