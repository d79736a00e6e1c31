/*
 * Fills the window registry and the template registry of one FiscoraState with factories keyed by
 * design name, so that a later open or print by that name builds its object on demand. Each window
 * factory captures the state by reference and constructs its window with it, so the state must
 * still exist whenever a factory runs. Other modules add their groups of windows and templates
 * through their own register functions, called with the same state.
 */
#include "apps/fiscora/registration/registration.h"

#include "invoices/plain/plainregistration.h"
#include "invoices/vat/vatinvoices.h"
#include "lists/listsprogram.h"
#include "platform/print/templateregistry.h"
#include "platform/ui/windowregistry.h"
#include "register/dogovor.h"
#include "register/fiscorastate.h"
#include "register/frmabout.h"
#include "register/frmprinter.h"
#include "register/iskane.h"
#include "register/servise.h"
#include "register/spr_firm.h"
#include "repairs/dosie_look.h"
#include "repairs/dosietemplate.h"
#include "repairs/progr.h"
#include "repairs/progrtemplate.h"
#include "repairs/protfpmake.h"
#include "repairs/protfptemplate.h"
#include "repairs/protserv.h"
#include "repairs/serv.h"
#include "repairs/serv_look.h"
#include "reportrecords/svidetelstvo.h"
#include "reportrecords/svidlook.h"
#include "reportrecords/svidmake.h"
#include "reports/expir.h"
#include "reports/reportsregistration.h"
#include "reports/sprtdd.h"

void registerFiscora(FiscoraState& state)
{
    WindowRegistry& w = state.windows();
    // main() opens this name first, so it has to be registered before that call.
    w.registerWindow(QStringLiteral("Servise"), [&state] { return new Servise(state); });
    w.registerWindow(QStringLiteral("frmAbout"), [&state] { return new frmAbout(state); });
    w.registerWindow(QStringLiteral("frmPrinter"), [&state] { return new frmPrinter(state); });
    w.registerWindow(QStringLiteral("spr_firm"), [&state] { return new spr_firm(state); });
    registerLists(state, ListsProgram::Fiscora);
    // One class serves two names here and below: the first argument repeats the registered name
    // and the second names Servise or Expir, so the same class yields two distinct windows.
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
    // A template is registered as a design function under a name; the later entries use the
    // constants kProtProgr, kProtServ, kProtfp and kSvidetelstvo from the headers of their
    // designs.
    state.templates().registerTemplate(QStringLiteral("Dogovor"), dogovorDesign);
    state.templates().registerTemplate(QStringLiteral("Iskane"), iskaneDesign);
    w.registerWindow(QStringLiteral("Dosie_look"), [&state] { return new Dosie_look(state); });
    state.templates().registerTemplate(QStringLiteral("Dosie"), dosieDesign);
    w.registerWindow(QStringLiteral("Progr"), [&state] { return new Progr(state); });
    state.templates().registerTemplate(kProtProgr, protProgrDesign);
    w.registerWindow(QStringLiteral("Serv_look"), [&state] { return new Serv_look(state); });
    w.registerWindow(QStringLiteral("Serv"), [&state] { return new Serv(state); });
    state.templates().registerTemplate(kProtServ, protServDesign);
    w.registerWindow(QStringLiteral("protFpMake"), [&state] { return new protFpMake(state); });
    state.templates().registerTemplate(kProtfp, protfpDesign);
    state.templates().registerTemplate(kSvidetelstvo, svidetelstvoDesign);
    // The remaining modules add their own windows and templates to the same registries through the
    // same state.
    registerPlainInvoices(state);
    registerReports(state);
    registerExpir(state);
    registerVatInvoices(state);
    registerFiscalisedReport(state);
}
