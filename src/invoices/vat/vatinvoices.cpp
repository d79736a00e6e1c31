/*
 * Registers the VAT-invoice issue and register windows under their design names, with factories
 * that keep the shared state by reference, and adds the invoice print template.
 */
#include "invoices/vat/vatinvoices.h"

#include "invoices/vat/factdds_look.h"
#include "invoices/vat/factdds_make.h"
#include "invoices/vat/factura_dds.h"
#include "platform/print/templateregistry.h"
#include "platform/ui/windowregistry.h"
#include "register/fiscorastate.h"

void registerVatInvoices(FiscoraState& state)
{
    state.windows().registerWindow(QStringLiteral("factdds_make"), [&state] { return new factdds_make(state); });
    state.windows().registerWindow(QStringLiteral("factdds_look"), [&state] { return new factdds_look(state); });
    state.templates().registerTemplate(kFacturaDds, facturaDdsDesign);
}
