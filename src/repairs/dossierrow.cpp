#include "repairs/dossierrow.h"

#include "common/procedures.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/ui/windowregistry.h"
#include "platform/ui/windowsetup.h"
#include "platform/ui/reading.h"
#include "register/fiscorastate.h"

#include <QLineEdit>
#include <QWidget>

#include <iterator>

namespace
{

// The fields of a protocol's dossier line, in the order they are written.
const char* const kRowFields[] = {"datain",  "hourin",  "remont",  "dataend", "hourend",
                                  "dataout", "hourout", "dognmbr", "servnmbr"};

} // namespace

void RewriteDossierDate(Messages& messages, QLineEdit* box)
{
    // Leading blanks would push the year out of the first 10 characters and
    // turn a good date into an error.
    const QString typed = box->text().trimmed();
    if (typed.isEmpty())
        return;
    QString date;
    box->setText(FormatDocDate(messages, reading::datePart(typed), date) == 0 ? date : QStringLiteral(" "));
}

ReadResult<QString> protocolNumberText(const Recordset& protocol)
{
    const ReadResult<bool> here = protocol.hasCurrent();
    if (here.failed())
        return ReadResult<QString>::failure();
    if (!here.value())
        return QString();
    const QString number = TrimBlanks(protocol.value(QStringLiteral("nbr")).toString());
    if (!protocol.readsOk())
        return ReadResult<QString>::failure();
    return number;
}

ReadResult<bool> WriteDossierRow(FiscoraState& state, QWidget* window, const Recordset& protocol,
                                 Recordset& dosie)
{
    if (isBlankText(controlText(window, QStringLiteral("remont1"))))
        return false;

    for (const char* name : {"dataend1", "dataout1"})
        if (auto* dateBox = window->findChild<QLineEdit*>(QString::fromLatin1(name)))
            RewriteDossierDate(state.messages(), dateBox);

    const ReadResult<bool> onProtocol = protocol.hasCurrent();
    if (onProtocol.failed())
        return ReadResult<bool>::failure();
    const QString storedDate = onProtocol.value() ? protocol.value(QStringLiteral("date")).toString() : QString();
    const QString storedTime = onProtocol.value() ? protocol.value(QStringLiteral("time")).toString() : QString();
    const ReadResult<QString> number = protocolNumberText(protocol);
    if (number.failed() || !protocol.readsOk())
        return ReadResult<bool>::failure();
    QWidget* main = state.mainWindow();

    const QString values[] = {storedDate,
                              storedTime.left(5),
                              controlText(window, QStringLiteral("remont1")),
                              controlText(window, QStringLiteral("dataend1")),
                              controlText(window, QStringLiteral("hourend1")),
                              controlText(window, QStringLiteral("dataout1")),
                              controlText(window, QStringLiteral("hourout1")),
                              controlText(main, QStringLiteral("Number")),
                              number.value()};
    static_assert(std::size(values) == std::size(kRowFields));
    // Only blanks are trimmed: a line break or tab at the end of a text is kept.
    for (std::size_t i = 0; i < std::size(kRowFields); ++i)
        dosie.setValue(QLatin1String(kRowFields[i]), blanksTrimmedOrBlank(values[i]));
    return true;
}

QStringList dossierRowFields()
{
    QStringList names;
    for (const char* name : kRowFields)
        names << QLatin1String(name);
    return names;
}

std::unique_ptr<Recordset> findProtocolDossierRow(const FiscoraState& state, const Recordset& protocol,
                                                  QString* error)
{
    std::unique_ptr<Recordset> dosie =
        Database::openTable(state.folder(), QStringLiteral("sets.db"), QStringLiteral("dosie"), error);
    if (!dosie)
        return nullptr;
    const Recordset* failed = nullptr;
    const ReadResult<QString> number = protocolNumberText(protocol);
    if (number.failed())
        failed = &protocol;
    else if (!dosie->findFirst(field(QStringLiteral("servnmbr")).equals(number.value())))
        failed = dosie.get();
    if (!failed)
        return dosie;
    if (error)
        *error = failed->errorText();
    return nullptr;
}

bool SaveProtocolDossierRow(FiscoraState& state, QWidget* window, const Recordset& protocol, QString* error)
{
    if (isBlankText(controlText(window, QStringLiteral("remont1"))))
        return true;
    std::unique_ptr<Recordset> dosie = findProtocolDossierRow(state, protocol, error);
    if (!dosie)
        return false;
    auto failed = [error](const Recordset& rs) {
        if (error)
            *error = rs.errorText();
        return false;
    };
    if (dosie->noMatch())
        dosie->addNew();
    else if (!dosie->edit())
        return failed(*dosie);
    if (WriteDossierRow(state, window, protocol, *dosie).failed()) {
        dosie->cancelUpdate();
        return failed(protocol);
    }
    if (!dosie->update()) {
        if (error)
            *error = dosie->errorText();
        return false;
    }
    return true;
}
