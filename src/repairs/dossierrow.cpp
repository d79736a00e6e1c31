#include "repairs/dossierrow.h"

#include "common/procedures.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/ui/windowregistry.h"
#include "register/fiscorastate.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace
{

// Typed and stored texts are trimmed of blanks only.
QString trimBlanks(const QString& text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

// An empty value of a dossier line is stored as a single blank.
QString orBlank(const QString& text)
{
    const QString trimmed = trimBlanks(text);
    return trimmed.isEmpty() ? QStringLiteral(" ") : trimmed;
}

QWidget* box(QWidget* window, const char* name)
{
    return window ? window->findChild<QWidget*>(QString::fromLatin1(name)) : nullptr;
}

QString boxText(QWidget* control)
{
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit->text();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(control))
        return plain->toPlainText();
    if (auto* rich = qobject_cast<QTextEdit*>(control))
        return rich->toPlainText();
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->currentText();
    if (auto* label = qobject_cast<QLabel*>(control))
        return label->text();
    return {};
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

QString boxText(QWidget* window, const char* name)
{
    return boxText(box(window, name));
}

} // namespace

QString protocolNumberText(const Recordset& protocol)
{
    if (!protocol.hasCurrent())
        return {};
    return trimBlanks(protocol.value(QStringLiteral("nbr")).toString());
}

bool WriteDossierRow(FiscoraState& state, QWidget* window, const Recordset& protocol, Recordset& dosie)
{
    if (trimBlanks(boxText(window, "remont1")).isEmpty())
        return false;

    for (const char* name : {"dataend1", "dataout1"}) {
        QWidget* dateBox = box(window, name);
        const QString typed = boxText(dateBox);
        if (trimBlanks(typed).isEmpty())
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
    dosie.setValue(QStringLiteral("remont"), orBlank(boxText(window, "remont1")));
    dosie.setValue(QStringLiteral("dataend"), orBlank(boxText(window, "dataend1")));
    dosie.setValue(QStringLiteral("hourend"), orBlank(boxText(window, "hourend1")));
    dosie.setValue(QStringLiteral("dataout"), orBlank(boxText(window, "dataout1")));
    dosie.setValue(QStringLiteral("hourout"), orBlank(boxText(window, "hourout1")));
    dosie.setValue(QStringLiteral("dognmbr"), orBlank(boxText(main, "Number")));
    dosie.setValue(QStringLiteral("servnmbr"), orBlank(protocolNumberText(protocol)));
    return true;
}

bool SaveProtocolDossierRow(FiscoraState& state, QWidget* window, const Recordset& protocol, QString* error)
{
    if (trimBlanks(boxText(window, "remont1")).isEmpty())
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
