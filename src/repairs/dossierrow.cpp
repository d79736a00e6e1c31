/*
 * Fills and stores a service protocol's line in sets.db "dosie". DossierDateText turns a date
 * box's text into its stored form. WriteDossierRow fills the nine fields of the current row from
 * the protocol, the window's boxes and the main window's contract Number. findProtocolDossierRow
 * opens the table on the protocol's line, searched by servnmbr. SaveProtocolDossierRow ties these
 * together: it adds or edits the line, goes through the shown-line checks when the window showed
 * one, and after a store sets the date boxes to what was written.
 */
#include "repairs/dossierrow.h"

#include "common/procedures.h"
#include "common/recordstep.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/ui/messages.h"
#include "platform/ui/windowregistry.h"
#include "platform/ui/windowsetup.h"
#include "platform/ui/reading.h"
#include "register/fiscorastate.h"

#include <QLineEdit>
#include <QPair>
#include <QVector>
#include <QWidget>

#include <iterator>

namespace
{

// The fields of a protocol's dossier line, in the order they are written.
const char* const kRowFields[] = {"datain",  "hourin",  "remont",  "dataend", "hourend",
                                  "dataout", "hourout", "dognmbr", "servnmbr"};

} // namespace

QString DossierDateText(Messages& messages, const QString& text)
{
    // Leading blanks would push the year out of the first 10 characters and
    // turn a good date into an error.
    const QString typed = text.trimmed();
    // A blank text is returned untouched, blanks included. Otherwise the date part of the trimmed
    // text goes to FormatDocDate, and any nonzero result gives a single blank.
    if (typed.isEmpty())
        return text;
    QString date;
    return FormatDocDate(messages, reading::datePart(typed), date) == 0 ? date : QStringLiteral(" ");
}

bool DossierDateQuiet(const QString& text)
{
    const QString typed = text.trimmed();
    // Same trimming and date part as DossierDateText, but checked with checkedDate, which takes no
    // Messages, so nothing is shown.
    return typed.isEmpty() || checkedDate(reading::datePart(typed)).isValid();
}


ReadResult<QString> protocolNumberText(const Recordset& protocol)
{
    // A failed check for a current protocol is a failure, and no current protocol gives an empty
    // number. The trimmed nbr counts only when readsOk confirms the read.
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
                                 Recordset& dosie, QStringList* written)
{
    // A blank repair text ends the call before any field of `dosie` is set.
    if (isBlankText(controlText(window, QStringLiteral("remont1"))))
        return false;

    // Only boxes that are line edits are converted. A control of another kind with that name gives
    // its text as it is, without a date check.
    auto dateText = [&](const char* name) {
        const QString text = controlText(window, QString::fromLatin1(name));
        return window->findChild<QLineEdit*>(QString::fromLatin1(name)) ? DossierDateText(state.messages(), text)
                                                                          : text;
    };
    // Both dates are converted, and any message shown, before the protocol is read.
    const QString dataend = dateText("dataend1");
    const QString dataout = dateText("dataout1");

    const ReadResult<bool> onProtocol = protocol.hasCurrent();
    if (onProtocol.failed())
        return ReadResult<bool>::failure();
    // Without a current protocol, datain and hourin are empty here and are written as a single
    // blank.
    const QString storedDate = onProtocol.value() ? protocol.value(QStringLiteral("date")).toString() : QString();
    const QString storedTime = onProtocol.value() ? protocol.value(QStringLiteral("time")).toString() : QString();
    const ReadResult<QString> number = protocolNumberText(protocol);
    // readsOk also covers the date and time reads just above.
    if (number.failed() || !protocol.readsOk())
        return ReadResult<bool>::failure();
    QWidget* main = state.mainWindow();

    // hourin keeps the first five characters of the stored time, e.g. "14:30:00" gives "14:30".
    const QString values[] = {storedDate,
                              storedTime.left(5),
                              controlText(window, QStringLiteral("remont1")),
                              dataend,
                              controlText(window, QStringLiteral("hourend1")),
                              dataout,
                              controlText(window, QStringLiteral("hourout1")),
                              controlText(main, QStringLiteral("Number")),
                              number.value()};
    static_assert(std::size(values) == std::size(kRowFields));
    // Only blanks are trimmed: a line break or tab at the end of a text is kept.
    if (written)
        written->clear();
    // `written` gets the values in kRowFields order, so the position of a field name in
    // dossierRowFields finds its value.
    for (std::size_t i = 0; i < std::size(kRowFields); ++i) {
        const QString value = blanksTrimmedOrBlank(values[i]);
        dosie.setValue(QLatin1String(kRowFields[i]), value);
        if (written)
            written->append(value);
    }
    return true;
}

QStringList dossierRowFields()
{
    // The names come in kRowFields order, the same order as the values WriteDossierRow writes;
    // SaveProtocolDossierRow finds a written value by this index.
    QStringList names;
    for (const char* name : kRowFields)
        names << QLatin1String(name);
    return names;
}

std::unique_ptr<Recordset> findProtocolDossierRow(const FiscoraState& state, const Recordset& protocol,
                                                  QString* error, bool* found)
{
    // `found` must point to a bool; it is set on every non-null return. A protocol without a
    // current record searches for an empty number.
    std::unique_ptr<Recordset> dosie =
        Database::openTable(state.folder(), QStringLiteral("sets.db"), QStringLiteral("dosie"), error);
    if (!dosie)
        return nullptr;
    // A table without the protocol's number holds no protocol's line (the
    // window named the missing field when it opened, and stores nothing).
    const QString number = QStringLiteral("servnmbr");
    if (!dosie->hasField(number)) {
        *found = false;
        return dosie;
    }
    const Recordset* failed = nullptr;
    const ReadResult<QString> protocolNumber = protocolNumberText(protocol);
    if (protocolNumber.failed())
        failed = &protocol;
    else if (!dosie->findFirst(field(number).equals(protocolNumber.value())))
        failed = dosie.get();
    // When the protocol's number or the search fails, the opened table is released and `error`
    // takes the text of whichever record set failed.
    if (!failed) {
        *found = !dosie->noMatch();
        return dosie;
    }
    if (error)
        *error = failed->errorText();
    return nullptr;
}

bool SaveProtocolDossierRow(FiscoraState& state, QWidget* window, const Recordset& protocol, QString* error,
                            QStringList* line, Recordset::Stamp* shownLine, const std::function<void()>& showAgain)
{
    // A blank repair text returns true without opening the table.
    if (isBlankText(controlText(window, QStringLiteral("remont1"))))
        return true;
    bool found = false;
    std::unique_ptr<Recordset> dosie = findProtocolDossierRow(state, protocol, error, &found);
    if (!dosie)
        return false;
    auto failed = [error](const Recordset& rs) {
        if (error)
            *error = rs.errorText();
        return false;
    };
    QStringList written;
    // A failed fill cancels the update and takes the protocol's error text; a failed store takes
    // the table's.
    auto write = [&](QString* failure) {
        if (WriteDossierRow(state, window, protocol, *dosie, &written).failed()) {
            dosie->cancelUpdate();
            *failure = protocol.errorText();
            return false;
        }
        if (dosie->update())
            return true;
        *failure = dosie->errorText();
        return false;
    };
    if (shownLine) {
        // The window showed a line: a save over it asks first when another
        // workstation changed it since, and one removed meanwhile is told.
        Messages& messages = state.messages();
        // The dates are read, and an unreadable one told, before anything is
        // held: the write then finds them in their stored form.
        QVector<QPair<QLineEdit*, QString>> typedDates;
        for (const char* name : {"dataend1", "dataout1"}) {
            if (auto* box = window->findChild<QLineEdit*>(QString::fromLatin1(name))) {
                typedDates.append({box, box->text()});
                box->setText(DossierDateText(messages, box->text()));
            }
        }
        // Puts the typed dates back, so a line that is not stored leaves the boxes as the user
        // typed them.
        auto notStored = [&typedDates] {
            for (const auto& [box, typed] : typedDates)
                box->setText(typed);
            return false;
        };
        const QString gone = QStringLiteral("Редът от досието вече не съществува %1.").arg(dosie->whereText());
        // The window showed a line that is no longer found, so it was removed meanwhile: this is
        // told and nothing is stored.
        if (!found && shownLine->row != 0) {
            messages.inform(gone);
            return notStored();
        }
        if (!found) {
            // The window showed no line and the table has none; a result of 0 from addShown is
            // taken as nothing stored.
            if (addShown(messages, *dosie, *shownLine, [&](QString* failure) {
                    dosie->addNew();
                    return write(failure);
                }) == 0)
                return notStored();
        } else {
            const auto rewrite = [&](QString* failure) {
                if (dosie->edit())
                    return write(failure);
                *failure = dosie->errorText();
                return false;
            };
            const SavedOver saved =
                saveOverShownOrAdded(messages, *dosie, *shownLine, gone, rewrite, showAgain);
            // NotStored puts the typed dates back. ShownAgain returns false with the dates as
            // converted and no error set.
            if (saved == SavedOver::NotStored)
                return notStored();
            if (saved == SavedOver::ShownAgain)
                return false;
        }
    } else {
        // Without a shown line the protocol's line is edited when found and added otherwise. A
        // failed edit takes the table's error, and a failed write passes its failure on.
        if (!found)
            dosie->addNew();
        else if (!dosie->edit())
            return failed(*dosie);
        QString failure;
        if (!write(&failure)) {
            if (error)
                *error = failure;
            return false;
        }
    }
    // The date boxes show the stored form only once the line is stored.
    for (const char* name : {"dataend1", "dataout1"}) {
        // A box's value is found by dropping its last character: "dataend1" gives "dataend", index
        // 3 in `written`. Boxes left blank are not changed.
        auto* box = window->findChild<QLineEdit*>(QString::fromLatin1(name));
        if (box && !box->text().trimmed().isEmpty())
            box->setText(written.value(dossierRowFields().indexOf(QString::fromLatin1(name).chopped(1))));
    }
    if (line)
        *line = written.mid(2, 5);
    return true;
}
