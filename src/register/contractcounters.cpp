#include "register/contractcounters.h"

#include "common/procedures.h"
#include "platform/db/criteria.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/ui/clock.h"
#include "platform/ui/reading.h"
#include "platform/ui/windowsetup.h"
#include "register/fiscorastate.h"

#include <QWidget>

namespace
{

// The rows whose `name`, trimmed, is exactly `value`, letter case included.
// Such a row contains the value and either equals it when case is ignored or
// is padded with blanks, so only those few rows are read, in one query, and
// compared here; the result is that of walking every row that contains the
// value and comparing each.
ReadResult<int> countExact(const Recordset& rs, const QString& name, const QString& value)
{
    const Field f(name);
    const Criteria candidates = f.like(Pattern::contains(value)) &&
                                (f.equals(value) || f.like(Pattern::startsWith(QStringLiteral(" "))) ||
                                 f.like(Pattern::endsWith(QStringLiteral(" "))));
    const ReadResult<QVector<QVariant>> read = rs.values(candidates, name);
    if (read.failed())
        return ReadResult<int>::failure();
    int count = 0;
    for (const QVariant& stored : read.value())
        if (!stored.isNull() && TrimBlanks(stored.toString()) == value)
            ++count;
    return count;
}

// Every contract whose tax number contains the client's takes part, also one
// that the exact comparison leaves out of the client's count. A validity end
// that does not read as a date is not taken as expired.
ReadResult<bool> anyExpired(const Recordset& rs, const QString& taxNumber, const QDate& today)
{
    const Criteria visited = field(QStringLiteral("Dan_Number")).like(Pattern::contains(taxNumber)) &&
                             !field(QStringLiteral("End_Data")).isNull();
    const ReadResult<QVector<QVariant>> read = rs.values(visited, QStringLiteral("End_Data"));
    if (read.failed())
        return ReadResult<bool>::failure();
    for (const QVariant& stored : read.value()) {
        const QString text = stored.toString().trimmed();
        if (text.isEmpty())
            continue;
        const QDate until = reading::readDate(text);
        if (until.isValid() && until < today)
            return true;
    }
    return false;
}

// A fresh record set over the table, so rows added since the last call are
// counted, through the file kept open in `db`. A file that has gone since is
// reported as missing; a server's data have no file and keep their session.
std::unique_ptr<Recordset> openCounted(Database& db, const QString& folder, const QString& file,
                                       const QString& table, QString* error)
{
    if (db.fileRemoved())
        db.close();
    std::unique_ptr<Recordset> rs;
    if (db.isOpen() || db.open(folder, file))
        rs = db.openTable(table);
    if (!rs) {
        if (error)
            *error = db.errorText();
        db.close();
    }
    return rs;
}

} // namespace

bool CountContractLinks(FiscoraState& state, QWidget* window, QString* error)
{
    ContractCounts counts;
    const bool ok = CountContractLinks(state, controlText(window, QStringLiteral("Number")),
                                       controlText(window, QStringLiteral("Number_EKA")),
                                       controlText(window, QStringLiteral("Dan_Number")), counts, error);
    setContractCounters(state, counts);
    return ok;
}

void setContractCounters(FiscoraState& state, const ContractCounts& counts)
{
    state.DeviceContractCount = counts.devices;
    state.ContractRepairCount = counts.repairs;
    state.ClientDeviceCount = counts.clients;
    state.ClientHasExpiredContract = counts.expired;
}

bool CountContractLinks(FiscoraState& state, const QString& number, const QString& deviceText,
                        const QString& clientText, ContractCounts& counts, QString* error)
{
    counts = ContractCounts();
    // Stored values are padded with blanks only, so only blanks are trimmed.
    const QString device = TrimBlanks(deviceText);
    const QString contract = TrimBlanks(number);
    const QString client = TrimBlanks(clientText);
    bool ok = true;
    // A count that could not be read stays 0 and its file is named in `error`.
    auto take = [](auto result, auto& slot, const Recordset& rs, QString* text) {
        if (result.failed()) {
            if (text)
                *text = rs.errorText();
            return false;
        }
        slot = result.value();
        return true;
    };

    if (!device.isEmpty() || !client.isEmpty()) {
        if (auto rs = openCounted(state.CounterContractFile, state.folder(), QStringLiteral("base_kasi.db"),
                                  QStringLiteral("Kasi_all"), error)) {
            // The fields of the counts below, read together where an engine
            // reads each whole (at start, on a server).
            QStringList asked;
            if (!device.isEmpty())
                asked << QStringLiteral("Number_EKA");
            if (!client.isEmpty())
                asked << QStringLiteral("Dan_Number") << QStringLiteral("End_Data");
            rs->willAsk(asked);
            if (!device.isEmpty())
                ok = take(countExact(*rs, QStringLiteral("Number_EKA"), device), counts.devices, *rs, error);
            if (ok && !client.isEmpty())
                ok =
                    take(countExact(*rs, QStringLiteral("Dan_Number"), client), counts.clients, *rs, error) &&
                    take(anyExpired(*rs, client, state.clock().today()), counts.expired, *rs, error);
        } else {
            ok = false;
        }
    }

    if (!contract.isEmpty()) {
        QString dossierError;
        if (auto rs = openCounted(state.CounterDossierFile, state.folder(), QStringLiteral("sets.db"),
                                  QStringLiteral("dosie"), &dossierError);
            rs &&
            take(countExact(*rs, QStringLiteral("dognmbr"), contract), counts.repairs, *rs, &dossierError)) {
        } else {
            if (error)
                *error = ok ? dossierError : *error + QLatin1Char('\n') + dossierError;
            ok = false;
        }
    }
    return ok;
}
