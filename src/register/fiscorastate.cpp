#include "register/fiscorastate.h"

#include "platform/print/printer.h"
#include "platform/print/templateregistry.h"

FiscoraState::FiscoraState(QString folder, Messages& messages, Clock& clock, Printer& printer)
    : ProgramState(std::move(folder), messages, clock),
      templates_(std::make_unique<TemplateRegistry>(printer))
{
}

FiscoraState::~FiscoraState() = default;
