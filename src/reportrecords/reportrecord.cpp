#include "reportrecords/reportrecord.h"

#include "common/dbfailure.h"
#include "common/reportboxes.h"
#include "common/procedures.h"
#include "common/recordstep.h"
#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/ui/messages.h"
#include "register/fiscorastate.h"

#include <QPair>
#include <QVector>
#include <QWidget>

namespace
{

using WriteBacks = QVector<QPair<QString, QString>>; // box, stored value

// Writes every field into the record being edited or added, in the order of
// the layout, and lists the boxes to set to what was written. The boxes are
// set only once the record is stored; no box is read after its write-back.
bool writeFields(Recordset& records, QWidget* window, bool browser, WriteBacks& writeBacks)
{
    using WB = ReportRecordField::WriteBack;
    for (const ReportRecordField& f : reportRecordLayout()) {
        const QString value = reportFieldFromBoxes(f, window, ReportProgram::Fiscora);
        if (!records.setValue(f.field, value))
            return false;
        if (f.writeBack == WB::Yes || (f.writeBack == WB::InBrowser && browser) ||
            (f.writeBack == WB::WhenNotBlank && !isBlankText(value)))
            writeBacks.append({f.box, value});
    }
    return true;
}

void showStored(QWidget* window, const WriteBacks& writeBacks)
{
    for (const auto& [box, value] : writeBacks)
        setReportBoxText(window, box, value);
}

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

QString tableError(const Recordset& records)
{
    const QString text = records.errorText();
    return text.isEmpty() ? QStringLiteral("Справката не беше записана %1.").arg(records.whereText()) : text;
}

// Fills the record being edited or added from the window and stores it; once
// it is stored the boxes show what was written. A failed fill stores nothing.
bool storeFields(Recordset& records, QWidget* window, bool browser, QString* error)
{
    WriteBacks writeBacks;
    if (!writeFields(records, window, browser, writeBacks)) {
        records.cancelUpdate();
        return fail(error, tableError(records));
    }
    if (!records.update())
        return fail(error, tableError(records));
    showStored(window, writeBacks);
    return true;
}

} // namespace

QStringList reportRecordWrittenFields()
{
    QStringList names;
    for (const ReportRecordField& f : reportRecordLayout())
        names << f.field;
    return names;
}

bool SaveReportRecord(FiscoraState& state, QWidget* window, qint64& recordId, Recordset::Stamp& shown,
                      const std::function<void(const Recordset&)>& showAgain)
{
    Messages& messages = state.messages();
    Recordset::Bookmark found = 0;
    if (!settleSave(messages, shown, &found))
        return false;
    // A first save of unknown outcome that the server stored is rewritten.
    if (recordId == 0 && found != 0)
        recordId = found;
    QString openError;
    std::unique_ptr<Recordset> records =
        Database::openTable(state.folder(), QStringLiteral("term.db"), QStringLiteral("tdd_spr"), &openError);
    if (!records) {
        messages.inform(notStoredText(openError));
        return false;
    }
    if (recordId == 0) {
        const Recordset::Bookmark key = addShown(messages, *records, shown, [&](QString* error) {
            records->addNew(); // appended and filled in one transaction
            return storeFields(*records, window, false, error);
        });
        if (key == 0)
            return false;
        recordId = key;
        return true;
    }
    // The record this opening appended, found by its key: another window may
    // have appended after it. One removed meanwhile is not stored anew.
    if (!records->findFirst(field(QStringLiteral("tdd_id")).equals(recordId))) {
        messages.inform(records->saveFailureText());
        return false;
    }
    if (records->noMatch()) {
        messages.inform(reportGoneText(*records));
        return false;
    }
    const SavedOver saved = saveOverShown(
        messages, *records, shown, reportGoneText(*records),
        [&](QString* error) {
            if (!records->edit())
                return fail(error, records->errorText());
            return storeFields(*records, window, false, error);
        },
        [&] { showAgain(*records); });
    return saved == SavedOver::Stored;
}

QString reportGoneText(const Recordset& records)
{
    return QStringLiteral("Справката вече не съществува %1.").arg(records.whereText());
}

bool SaveCurrentReport(FiscoraState&, QWidget* window, Recordset& records, QString* error)
{
    const ReadResult<bool> here = records.hasCurrent();
    if (here.failed())
        return fail(error, records.errorText());
    if (!here.value())
        return fail(error, reportGoneText(records));
    if (!records.edit())
        return fail(error, records.errorText());
    return storeFields(records, window, true, error);
}
