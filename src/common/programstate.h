#pragma once

#include "firmsettings.h"

#include <QString>
#include <QStringList>

#include <memory>

class Clock;
class Messages;
class WindowRegistry;

// What both programs share: the program folder, the message and clock
// services, the window registry, the firm settings and the technician list.
class ProgramState
{
public:
    ProgramState(QString folder, Messages& messages, Clock& clock);
    virtual ~ProgramState();

    const QString& folder() const { return folder_; }
    Messages& messages() const { return *messages_; }
    Clock& clock() const { return *clock_; }
    WindowRegistry& windows() const { return *windows_; }

    FirmSettings firm;
    // The non-blank technician names, trimmed, in table order;
    // TechnicianNames[i - 1] is technician number i (numbered from 1).
    QStringList TechnicianNames;
    int TechnicianCount = 0;

private:
    QString folder_;
    Messages* messages_;
    Clock* clock_;
    std::unique_ptr<WindowRegistry> windows_;
};

// Rebuilds TechnicianNames and TechnicianCount from dann.db table serv.
// False with `error` naming the file when it cannot be read (count 0).
bool LoadTechnicians(ProgramState& state, QString* error = nullptr);
// LoadTechnicians, then the firm settings from sets.db. False with `error`
// when a file cannot be read.
bool InitFirmData(ProgramState& state, QString* error = nullptr);
