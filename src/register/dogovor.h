#pragma once

#include "platform/print/pagemodel.h"

// The design of the print template "Dogovor": the subscription service
// contract for one device, on one page. Filled by the main window's contract
// print and, emptied, by the blank forms.
PageModel dogovorDesign();
