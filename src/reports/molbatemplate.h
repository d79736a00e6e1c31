#pragma once

#include "platform/print/pagemodel.h"

#include <QString>

// The print template "Molba": the application to the tax directorate for
// issuing a device's registration certificate, printed with the service
// firm's lines and a technician filled in, the rest left for handwriting.
PageModel molbaDesign();

inline const QString kMolba = QStringLiteral("Molba");
