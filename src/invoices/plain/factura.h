#pragma once

#include "common/procedures.h"
#include "platform/print/pagemodel.h"

#include <QString>

class FiscoraState;
class QWidget;

// The print template "Factura": one plain invoice twice on one page, the
// upper copy marked "ОРИГИНАЛ". A field that shows a window's box or label
// carries the box's name followed by 1 (upper copy) or 2 (lower copy):
// "firma1", "poz22", "slov12"; "data11" and "data12" repeat the date. The
// firm block "start2".."start8" and "town" are pairs, "start2(0)" in the upper
// copy and "start2(1)" in the lower. Fixed texts, rules and the frame carry
// their design names the same way ("Label1(0)", "Line1(1)", "Shape1(0)").
inline const QString kFactura = QStringLiteral("Factura");

PageModel facturaDesign();

// The name of an element of a pair: "start2(0)".
QString facturaPairName(const QString& base, int copy);

// The fixed text "Label15" under "СЛОВОМ" that names the invoice's currency:
// "СТОЙНОСТ ЛВ." or "СТОЙНОСТ EUR".
QString plainValueCaption(Currency currency);

// Fills both copies of the template (open or new) from a plain-invoice window
// (its labels "fnmb" and "data" and its 36 boxes) in the invoice's `currency`
// and the firm's settings, with `numberText` as the invoice number. The
// words "slov1" go on in "slov2" when their two lines cannot hold them; in
// euro they begin clear of the wider "СТОЙНОСТ EUR". Every field is written: a box
// that holds only blanks gives an empty field, so nothing of an earlier fill
// stays on the page. False when the template is not registered.
bool FillPlainInvoiceTemplate(FiscoraState& state, const QWidget* window, const QString& numberText,
                              Currency currency);

// Prints the filled template and closes it; a failure is told to the user.
// False when nothing was printed.
bool printFactura(FiscoraState& state);
