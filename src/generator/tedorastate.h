#pragma once

#include "common/programstate.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"

#include <QString>
#include <QVector>

#include <memory>

namespace tedora
{

// Tedora's program-wide values, created in main() (or by a test) and handed to
// every window by reference.
class TedoraState : public ProgramState
{
public:
    using ProgramState::ProgramState;

    // The firm record: free.db, table serv, open for the whole run.
    Database FirmDatabase;
    std::unique_ptr<Recordset> FirmRecordset;

    // Handed from the period window to the records window.
    QVector<int> ReportRecordIds;
    int ReportRecordCount = 0;
    QString ReportPeriodFrom;
    QString ReportPeriodTo;
};

// Registers every window of Tedora under its design name.
void registerTedora(TedoraState& state);

} // namespace tedora
