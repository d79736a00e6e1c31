#pragma once

#include "platform/print/pagemodel.h"

#include <QString>
#include <QStringList>
#include <QVariant>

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
// from their rows in Spravka, under the saved report period (the stored
// values of Path's spr1 and spr2). Print: the pages go out as one print job.
// Preview: "Next Page" after each full page, the last page left open.
// Neither the list nor the table's current row changes.
void FillFiscalisedReport(FiscoraState& state, const QVariant& savedStart, const QVariant& savedEnd,
                          Recordset& spravka, ReportOutput output);
