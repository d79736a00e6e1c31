/*
 * Registers maint2, maint and svidTdd by name with factories that build each one on the given
 * state, and molbaDesign as the design of the Molba template. The factories capture state by
 * reference, so it must outlive the registries.
 */
#include "reports/reportsregistration.h"

#include "platform/print/templateregistry.h"
#include "platform/ui/windowregistry.h"
#include "register/fiscorastate.h"
#include "reports/maint.h"
#include "reports/maint2.h"
#include "reports/molbatemplate.h"
#include "reports/svidtdd.h"

void registerReports(FiscoraState& state)
{
    WindowRegistry& w = state.windows();
    w.registerWindow(QStringLiteral("maint2"), [&state] { return new maint2(state); });
    w.registerWindow(QStringLiteral("maint"), [&state] { return new maint(state); });
    w.registerWindow(QStringLiteral("svidTdd"), [&state] { return new svidTdd(state); });
    state.templates().registerTemplate(kMolba, molbaDesign);
}
