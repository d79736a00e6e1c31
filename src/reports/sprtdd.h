#pragma once

#include "platform/print/pagemodel.h"

#include <QString>
#include <QStringList>

class FiscoraState;
class Recordset;

// The print template "SprTDD": the report to the tax directorate on the
// devices fiscalised in the report period, a heading block and 17 device
// blocks a page.
inline const QString kSprTDD = QStringLiteral("SprTDD");
inline constexpr int kSprTDDRows = 17;

PageModel sprTDDDesign();
void registerFiscalisedReport(FiscoraState& state);

// The eleven row arrays; member 0 is the column heading, 1 to 17 the rows.
const QStringList& sprTDDRowBases();
// "Nmb1" and 3 give "Nmb1(3)".
QString sprTDDRowField(const QString& base, int member);

enum class ReportOutput { Print, Preview };

// Prints or previews the entries of the fiscalised-devices list, 17 a page,
// from their rows in the panel's open Spravka, under the period saved in the
// panel's open Path row. Print: the pages go out as one print job. Preview:
// "Next Page" after each full page, the last page left open. Neither the
// list nor the tables' current rows change.
void FillFiscalisedReport(FiscoraState& state, Recordset& path, Recordset& spravka, ReportOutput output);
