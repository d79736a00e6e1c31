#pragma once

class FiscoraState;

// Registers the two report panels, the records window of the report file
// and the template Molba under their design names.
void registerReports(FiscoraState& state);
