#pragma once

#include "platform/print/pagemodel.h"

struct FirmSettings;

// The design of the print template "Dogovor": the subscription service
// contract for one device, on one page. Filled by the main window's contract
// print and, emptied, by the blank forms.
PageModel dogovorDesign();

// Writes the service firm's four lines (start2, start3, start33, start4), the
// same for a client's contract and for a blank one.
void fillDogovorFirmLines(PageModel& page, const FirmSettings& firm);
