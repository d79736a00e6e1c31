#pragma once

#include "platform/print/pagemodel.h"

#include <QString>

// The print template "Prot_progr": the reprogramming protocol, printed twice
// on one page. The upper copy's fields carry the plain names ("Model"), the
// lower copy's the same names followed by "1" ("Model1"); the opening
// sentence is the label array "start2", element 0 above and 1 below.
PageModel protProgrDesign();

inline const QString kProtProgr = QStringLiteral("Prot_progr");

// The opening sentence of a copy: copy 0 is the upper, 1 the lower.
QString protProgrStartField(int copy);
