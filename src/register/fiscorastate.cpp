/*
 * Holds the program-wide state for the register: the constructor creates the template registry on
 * the given printer, and both main-window lookups find the window registered as "Servise".
 */
#include "register/fiscorastate.h"

#include "platform/print/printer.h"
#include "platform/print/templateregistry.h"
#include "platform/ui/windowregistry.h"
#include "platform/ui/windowsetup.h"

FiscoraState::FiscoraState(QString folder, Messages& messages, Clock& clock, Printer& printer)
    : ProgramState(std::move(folder), messages, clock),
      templates_(std::make_unique<TemplateRegistry>(printer))
{
}

FiscoraState::~FiscoraState() = default;

QWidget* FiscoraState::mainWindow() const
{
    return windows().find(QStringLiteral("Servise"));
}

QString FiscoraState::mainWindowText(const QString& name) const
{
    return controlText(mainWindow(), name);
}
