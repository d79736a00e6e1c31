#pragma once

class FiscoraState;

// Registers every window's and every print template's factory of Fiscora
// under its design name. main() and the tests call it.
void registerFiscora(FiscoraState& state);
