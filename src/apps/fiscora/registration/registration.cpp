#include "apps/fiscora/registration/registration.h"

#include "lists/listsprogram.h"
#include "platform/print/templateregistry.h"
#include "platform/ui/windowregistry.h"
#include "register/dogovor.h"
#include "register/fiscorastate.h"
#include "register/frmabout.h"
#include "register/iskane.h"
#include "register/servise.h"
#include "register/spr_firm.h"
#include "repairs/dosietemplate.h"
#include "reportrecords/svidetelstvo.h"
#include "reportrecords/svidlook.h"
#include "reportrecords/svidmake.h"

void registerFiscora(FiscoraState& state)
{
    WindowRegistry& w = state.windows();
    w.registerWindow(QStringLiteral("Servise"), [&state] { return new Servise(state); });
    w.registerWindow(QStringLiteral("frmAbout"), [&state] { return new frmAbout(state); });
    w.registerWindow(QStringLiteral("spr_firm"), [&state] { return new spr_firm(state); });
    registerLists(state, ListsProgram::Fiscora);
    w.registerWindow(QStringLiteral("svidMake"), [&state] {
        return new svidMake(state, QStringLiteral("svidMake"), QStringLiteral("Servise"));
    });
    w.registerWindow(QStringLiteral("svidExpir"), [&state] {
        return new svidMake(state, QStringLiteral("svidExpir"), QStringLiteral("Expir"));
    });
    w.registerWindow(QStringLiteral("svidLook"), [&state] {
        return new svidLook(state, QStringLiteral("svidLook"), QStringLiteral("Servise"));
    });
    w.registerWindow(QStringLiteral("svidLook2"), [&state] {
        return new svidLook(state, QStringLiteral("svidLook2"), QStringLiteral("Expir"));
    });
    state.templates().registerTemplate(QStringLiteral("Dogovor"), dogovorDesign);
    state.templates().registerTemplate(QStringLiteral("Iskane"), iskaneDesign);
    state.templates().registerTemplate(QStringLiteral("Dosie"), dosieDesign);
    state.templates().registerTemplate(kSvidetelstvo, svidetelstvoDesign);
}
