#pragma once

class FiscoraState;

// Registers the VAT-invoice windows "factdds_make" and "factdds_look" and the
// print template "Factura_dds".
void registerVatInvoices(FiscoraState& state);
