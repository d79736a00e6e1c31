/*
 * Loads the generator resources, then registers a factory for each Tedora window under the name
 * other windows use to find or open it. Each factory captures `state` by reference, so the state
 * must outlive the registry. The shared list windows are then registered for Tedora.
 */
#include "generator/frmabout.h"
#include "generator/maint1.h"
#include "generator/servise.h"
#include "generator/svidgen.h"
#include "generator/svidmake.h"
#include "generator/tedorastate.h"
#include "lists/listsprogram.h"
#include "platform/ui/windowregistry.h"

// Q_INIT_RESOURCE must be used outside a namespace, hence this file-scope helper.
static void initGeneratorResources()
{
    Q_INIT_RESOURCE(generator);
}

namespace tedora
{

void registerTedora(TedoraState& state)
{
    initGeneratorResources();
    WindowRegistry& w = state.windows();
    // Windows are built on demand by these lambdas, not here.
    w.registerWindow(QStringLiteral("Servise"), [&state] { return new Servise(state); });
    w.registerWindow(QStringLiteral("frmAbout"), [&state] { return new frmAbout(state); });
    w.registerWindow(QStringLiteral("svidMake"), [&state] { return new svidMake(state); });
    w.registerWindow(QStringLiteral("maint1"), [&state] { return new maint1(state); });
    w.registerWindow(QStringLiteral("svidGen"), [&state] { return new svidGen(state); });
    registerLists(state, ListsProgram::Tedora);
}

} // namespace tedora
