#pragma once

#include "platform/print/pagemodel.h"

#include <QString>

// The print template "Dosie": the head of a device's service dossier and 15
// repair rows. Filled by the dossier window, printed as a cover by the main
// window and empty by the blank forms.
PageModel dosieDesign();

// Repair rows per page.
inline constexpr int kDosieRows = 15;

// The name of a repair-row field: base "datain1", "datain2", "remont1",
// "dataend1", "dataend2", "dataout1" or "dataout2", row 0 to 14, gives
// "datain1(0)" and so on.
QString dosieRowField(const QString& base, int row);

// The seven row bases in the order of the columns.
const QStringList& dosieRowBases();
