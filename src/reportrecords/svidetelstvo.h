#pragma once

#include "platform/print/pagemodel.h"

#include <QString>

class FiscoraState;
class QWidget;

// The print template "Svidetelstvo": the registration certificate of a fiscal
// device, one page of fixed texts with dotted blanks and the fields the fill
// writes over them.
PageModel svidetelstvoDesign();

inline const QString kSvidetelstvo = QStringLiteral("Svidetelstvo");

// Fills the certificate from the boxes of a report-record window (svidMake,
// svidExpir, svidLook, svidLook2) as they show now, saved or not. Every fill
// starts from the design, so nothing of an earlier record or contract stays on
// the page. Shows "Грешна дата." for each of the four dates that does not
// read; the fields that depend on it keep their design texts.
void FillCertificate(FiscoraState& state, QWidget* reportWindow);

// The Click of a window's Preview: fills and shows the certificate; the
// preview stays open and comes to the front.
void PreviewCertificate(FiscoraState& state, QWidget* reportWindow);

// The Click of a window's Prints: fills, prints and closes the certificate;
// a printing error is shown to the user.
void PrintCertificate(FiscoraState& state, QWidget* reportWindow);
