#pragma once

#include "common/procedures.h"
#include "platform/print/pagemodel.h"

#include <QImage>
#include <QString>

class FiscoraState;
class VatInvoiceWindow;

// The print template "Factura_dds": one page that carries a VAT invoice
// twice, the upper copy marked by a grey "ОРИГИНАЛ" picture. Each field is an
// array of two elements, "fnmb1(0)" in the upper and "fnmb1(1)" in the lower
// copy; the item-table columns "poz11", "ime11", "br11", "kol11", "edpr11",
// "st11" have 18 elements, rows 0..8 of the upper and 9..17 of the lower copy.
inline const QString kFacturaDds = QStringLiteral("Factura_dds");
// The caption of the page's window.
inline const QString kFacturaDdsCaption = QStringLiteral("Factura");

PageModel facturaDdsDesign();

// The watermark: 198 x 88 pixels of light grey capitals slanting upwards.
QImage originalMark();

// A field of one copy (0 upper, 1 lower): "start7(1)"; `row` numbers the
// item-table rows of the copy from 0.
QString facturaField(const QString& name, int copy);
QString facturaRowField(const QString& name, int copy, int row);

// The fixed text under "СЛОВОМ" that names the invoice's currency, the text
// "valuta(0)" of the upper and "valuta(1)" of the lower copy: "стойност лв."
// or "стойност EUR".
QString vatValueCaption(Currency currency);

// The mark a ticked payment box shows on the page; an unticked one shows nothing.
inline const QString kFacturaTick = QStringLiteral("X");

// Fills both copies of the page (opened when it is not) from what the window
// shows, in the window's currency, and the firm settings, with `numberText`
// as the invoice number.
// Returns the page, or nullptr when the template is unknown.
PageModel* FillVatInvoiceTemplate(FiscoraState& state, const VatInvoiceWindow& window, const QString& numberText);

// Prints the filled page once and closes it; a failed print leaves it open and
// tells the user why. False when nothing was printed.
bool printVatInvoiceTemplate(FiscoraState& state);
// Shows the filled page for preview; it stays open.
void previewVatInvoiceTemplate(FiscoraState& state);
