#include "repairs/dossierrow.h"

#include "common/procedures.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/ui/windowregistry.h"
#include "platform/ui/windowsetup.h"
#include "register/fiscorastate.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace
{

// An empty value of a dossier line is stored as a single blank.
QString orBlank(const QString& text)
{
    const QString trimmed = TrimBlanks(text);
    return trimmed.isEmpty() ? QStringLiteral(" ") : trimmed;
}

QWidget* box(QWidget* window, const char* name)
{
    return window ? window->findChild<QWidget*>(QString::fromLatin1(name)) : nullptr;
}

void setBoxText(QWidget* control, const QString& text)
{
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        plain->setPlainText(text);
    else if (auto* rich = qobject_cast<QTextEdit*>(control))
        rich->setPlainText(text);
}

} // namespace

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

    for (const char* name : {"dataend1", "dataout1"}) {
        QWidget* dateBox = box(window, name);
        const QString typed = controlText(dateBox);
        if (TrimBlanks(typed).isEmpty())
            continue;
        QString date;
        if (FormatDocDate(state.messages(), typed.left(10), date) == 0)
            setBoxText(dateBox, date);
        else
            setBoxText(dateBox, QStringLiteral(" "));
    }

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
