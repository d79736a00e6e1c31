#pragma once

class FiscoraState;

// Registers the plain-invoice windows "fact_make" and "fact_look" and the
// template "Factura".
void registerPlainInvoices(FiscoraState& state);
