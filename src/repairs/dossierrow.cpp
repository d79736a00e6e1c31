#include "repairs/dossierrow.h"

#include "common/procedures.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/ui/windowregistry.h"
#include "platform/ui/windowsetup.h"
#include "register/fiscorastate.h"

#include <QLineEdit>
#include <QWidget>

namespace
{

// An empty value of a dossier line is stored as a single blank.
QString orBlank(const QString& text)
{
    const QString trimmed = TrimBlanks(text);
    return trimmed.isEmpty() ? QStringLiteral(" ") : trimmed;
}

} // namespace

void RewriteDossierDate(Messages& messages, QLineEdit* box)
{
    // Leading blanks would push the year out of the first 10 characters and
    // turn a good date into an error.
    const QString typed = box->text().trimmed();
    if (typed.isEmpty())
        return;
    QString date;
    box->setText(FormatDocDate(messages, typed.left(10), date) == 0 ? date : QStringLiteral(" "));
}

QString protocolNumberText(const Recordset& protocol)
{
    if (!protocol.hasCurrent())
        return {};
    return TrimBlanks(protocol.value(QStringLiteral("nbr")).toString());
}

bool WriteDossierRow(FiscoraState& state, QWidget* window, const Recordset& protocol, Recordset& dosie)
{
    if (TrimBlanks(controlText(window, QStringLiteral("remont1"))).isEmpty())
        return false;

    for (const char* name : {"dataend1", "dataout1"})
        if (auto* dateBox = window->findChild<QLineEdit*>(QString::fromLatin1(name)))
            RewriteDossierDate(state.messages(), dateBox);

    const bool onProtocol = protocol.hasCurrent();
    const QString storedDate = onProtocol ? protocol.value(QStringLiteral("date")).toString() : QString();
    const QString storedTime = onProtocol ? protocol.value(QStringLiteral("time")).toString() : QString();
    QWidget* main = state.windows().find(QStringLiteral("Servise"));

    dosie.setValue(QStringLiteral("datain"), orBlank(storedDate));
    dosie.setValue(QStringLiteral("hourin"), orBlank(storedTime.left(5)));
    dosie.setValue(QStringLiteral("remont"), orBlank(controlText(window, QStringLiteral("remont1"))));
    dosie.setValue(QStringLiteral("dataend"), orBlank(controlText(window, QStringLiteral("dataend1"))));
    dosie.setValue(QStringLiteral("hourend"), orBlank(controlText(window, QStringLiteral("hourend1"))));
    dosie.setValue(QStringLiteral("dataout"), orBlank(controlText(window, QStringLiteral("dataout1"))));
    dosie.setValue(QStringLiteral("hourout"), orBlank(controlText(window, QStringLiteral("hourout1"))));
    dosie.setValue(QStringLiteral("dognmbr"), orBlank(controlText(main, QStringLiteral("Number"))));
    dosie.setValue(QStringLiteral("servnmbr"), orBlank(protocolNumberText(protocol)));
    return true;
}

bool SaveProtocolDossierRow(FiscoraState& state, QWidget* window, const Recordset& protocol, QString* error)
{
    if (TrimBlanks(controlText(window, QStringLiteral("remont1"))).isEmpty())
        return true;
    std::unique_ptr<Recordset> dosie =
        Database::openTable(state.folder(), QStringLiteral("sets.db"), QStringLiteral("dosie"), error);
    if (!dosie)
        return false;
    dosie->findFirst(field(QStringLiteral("servnmbr")).equals(protocolNumberText(protocol)));
    if (dosie->noMatch())
        dosie->addNew();
    else
        dosie->edit();
    WriteDossierRow(state, window, protocol, *dosie);
    if (!dosie->update()) {
        if (error)
            *error = dosie->errorText();
        return false;
    }
    return true;
}
