/*
 * Registers the window factories "fact_make" and "fact_look" and the Factura page design. The
 * factories capture `state` by reference, so it must outlive the registries.
 */
#include "invoices/plain/plainregistration.h"

#include "invoices/plain/fact_look.h"
#include "invoices/plain/fact_make.h"
#include "invoices/plain/factura.h"
#include "platform/print/templateregistry.h"
#include "platform/ui/windowregistry.h"
#include "register/fiscorastate.h"

void registerPlainInvoices(FiscoraState& state)
{
    state.windows().registerWindow(QStringLiteral("fact_make"), [&state] { return new fact_make(state); });
    state.windows().registerWindow(QStringLiteral("fact_look"), [&state] { return new fact_look(state); });
    state.templates().registerTemplate(kFactura, facturaDesign);
}
