#pragma once

#include "platform/print/pagemodel.h"

// The design of the print template "Iskane": the notification to the
// territorial tax directorate, on one page. Filled by the main window's
// notification print and, emptied, by the blank forms.
PageModel iskaneDesign();
