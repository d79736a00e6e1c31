#include "common/programstate.h"

#include "platform/db/database.h"
#include "platform/ui/messages.h"
#include "platform/ui/windowregistry.h"
#include "platform/ui/workingwindow.h"

ProgramState::ProgramState(QString folder, Messages& messages, Clock& clock)
    : folder_(std::move(folder)), messages_(&messages), clock_(&clock),
      windows_(std::make_unique<WindowRegistry>())
{
    // The program's messages know the files its writes hold.
    messages.watchHeldFiles(&Transaction::heldFiles);
}

ProgramState::~ProgramState() = default;

bool LoadTechnicians(ProgramState& state, QString* error)
{
    state.TechnicianNames.clear();
    state.TechnicianCount = 0;
    const auto table =
        Database::openTable(state.folder(), QStringLiteral("dann.db"), QStringLiteral("serv"), error);
    if (!table)
        return false;
    // An empty table simply has no names; a failed read is no list at all.
    bool read = table->moveFirst();
    for (; read && !table->eof(); read = table->moveNext()) {
        const QString name = table->value(QStringLiteral("serv")).toString().trimmed();
        if (!name.isEmpty())
            state.TechnicianNames << name;
    }
    if (!read) {
        state.TechnicianNames.clear();
        if (error)
            *error = table->errorText();
        return false;
    }
    state.TechnicianCount = int(state.TechnicianNames.size());
    return true;
}

bool InitFirmData(ProgramState& state, QString* error)
{
    QString techniciansError;
    QString settingsError;
    const bool technicians = LoadTechnicians(state, &techniciansError);
    // The settings are read even when the technician list could not be.
    const bool settings = loadFirmSettings(state.folder(), state.firm, &settingsError);
    if (error) {
        QStringList texts;
        if (!technicians)
            texts << techniciansError;
        if (!settings)
            texts << settingsError;
        *error = texts.join(u'\n');
    }
    return technicians && settings;
}
