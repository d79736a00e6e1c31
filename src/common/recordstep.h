#pragma once

#include "platform/db/recordset.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class Messages;

// One step of a window that shows one stored record at a time: a move, a
// search, a jump or a refresh. The window moves the record set, reads
// everything it will show, and only then changes a box, a label, a list, a
// counter, the title or its own position. When the move or a read fails,
// fail() returns the set to the record the window still shows and tells the
// failure: the window stays as it was, and every later click (a save, a
// delete, a print, the next step) acts on that record and tries the file
// afresh.
//
//     RecordStep step(*rs, messages);
//     if (!rs->moveNext()) return step.fail();
//     ShownRow row;
//     if (!row.read(*rs, fields)) return step.fail();
//     ... draw from row ...
class RecordStep
{
public:
    RecordStep(Recordset& rs, Messages& messages);
    // The set stands where it stood when the step began; the record set's
    // failure is shown. Answers false.
    bool fail();
    // The same with a failure told in `text` (another table's read).
    bool fail(const QString& text);
    // Returns the set without a message (a step that found nothing to show).
    void undo();

private:
    Recordset& rs_;
    Messages& messages_;
    Recordset::Position from_;
};

// The values of a record as a window shows them, read before any box
// changes. A field the table lacks reads as no value (the window named it
// at opening).
class ShownRow
{
public:
    // Reads `fields` of the current row; false when a read failed (the
    // record set holds the failure).
    [[nodiscard]] bool read(const Recordset& rs, const QStringList& fields);
    QVariant value(const QString& field) const { return values_.value(field.toLower()); }
    // The value as text, empty for no value.
    QString text(const QString& field) const { return value(field).toString(); }
    // The whole row as read, for the save over it to compare with (no row
    // when read inside an edit).
    const Recordset::Stamp& stamp() const { return stamp_; }

private:
    QHash<QString, QVariant> values_;
    Recordset::Stamp stamp_;
};

// A save over the record a window shows, which another workstation or
// program may have changed since the window read it. First, with nothing
// held, the stored row is compared with what the window showed; a change
// asks the user. Then, inside the save's transaction and before its write,
// the row is compared once more with what the user saw asked about:
//
//     Recordset::Stamp compared;
//     switch (checkBeforeSave(messages, rs, shown, goneText, &compared)) {
//     case SaveOver::Stop: return false;      // told already
//     case SaveOver::ShowAgain: ... show the record as it is now; return false;
//     case SaveOver::Save: break;
//     }
//     Transaction t(rs, compared.row); ... // holding the row: read as it begins where it can
//     QString failure;
//     switch (stillAsCompared(rs, compared, goneText, &failure)) {
//     case StillAs::Changed: t.rollback(); ... the save again from the top (it asks again)
//     case StillAs::Failed: return tellAfterRollback(messages, t, failure);
//     case StillAs::Same: break;
//     }
//
// Where the transaction reads the row as it begins at no cost of its own,
// and while nothing is told or asked between them, the check before the
// question can be the transaction's own (checksInTransaction()): the
// transaction begins holding the row shown, and a row still as shown needs
// no read before it; a change found there is asked about as above.
//
//     bool ask = !checksInTransaction(rs, shown);
//     Recordset::Stamp compared = shown;
//     if (ask) ... checkBeforeSave(messages, rs, shown, goneText, &compared) ...
//     Transaction t(rs, compared.row);
//     ... stillAsCompared(): Changed: t.rollback(), then the save again with ask set
enum class SaveOver { Save, Stop, ShowAgain };
enum class StillAs { Same, Changed, Failed };

// The question of a save whose record was changed elsewhere after it was shown.
QString changedElsewhereText();

// Save: the row is as `shown`, or it changed and the user answered "Да".
// ShowAgain: it changed and the user answered "Не"; nothing is to be stored.
// Stop: the read failed (told), or the row is gone (`goneText` told, or
// the record set's own text when it is empty).
// `compared` gets the row as read, for stillAsCompared(). A window that
// showed no row of the set (`shown` without a row) is not asked.
SaveOver checkBeforeSave(Messages& messages, const Recordset& rs, const Recordset::Stamp& shown,
                         const QString& goneText, Recordset::Stamp* compared);
// Whether a save over `shown` may leave its check to its transaction's
// read (a row shown with its values, and a transaction that reads it as it
// begins): the question comes only once that read found a change.
bool checksInTransaction(const Recordset& rs, const Recordset::Stamp& shown);
// Inside the save's transaction, before its write: Same when the row still
// equals `compared`; Changed when it changed again (roll back, then start
// the save over); Failed with `failure` to tell after the rollback (a read
// that failed, or `goneText`).
StillAs stillAsCompared(const Recordset& rs, const Recordset::Stamp& compared, const QString& goneText,
                        QString* failure);

// The whole of such a save, for a window whose save is one write of the
// record `rs` stands on, which it showed as `shown`: checkBeforeSave(), then
// in one transaction stillAsCompared() and `write` (which fills and stores
// the row, or answers false with the failure to tell), then the row read
// back as the new `shown`. A change made while the question was open is
// asked about again.
enum class SavedOver { Stored, NotStored, ShownAgain };
// Stored: committed; `shown` is the row as stored. ShownAgain: the user
// answered "Не" and `showAgain` has shown the record as it is now.
// NotStored: nothing stored, and the failure told (after the rollback).
SavedOver saveOverShown(Messages& messages, Recordset& rs, Recordset::Stamp& shown, const QString& goneText,
                        const std::function<bool(QString* error)>& write,
                        const std::function<void()>& showAgain);
// The same for a window that shows the one row a table keeps for it (the
// firm's data, a protocol's dossier line) and showed none when it had none:
// with `shown` without a row, the row `rs` stands on was added elsewhere
// after the window showed none, and the save asks as over any change.
// `shown` stays without a row until something is stored or shown again.
SavedOver saveOverShownOrAdded(Messages& messages, Recordset& rs, Recordset::Stamp& shown,
                               const QString& goneText, const std::function<bool(QString* error)>& write,
                               const std::function<void()>& showAgain);

// A window's last save had an outcome the server could not tell
// (`shown.unsettled`): the server is asked now, before anything else of the
// click. True when that is settled: `shown` is then the row as stored, that
// save's when it was stored (a window that appends at its first save and
// rewrites later takes shown.row as its row, never appending again), as
// before it when not. False when it cannot be told now (told; asked again at
// the next click), or any more (told; the next save is a fresh one).
// `found` gets the row of that save when it was stored, 0 otherwise.
// saveOverShown() and addShown() settle first themselves; their commit of
// unknown outcome leaves `shown.unsettled` set.
[[nodiscard]] bool settleSave(Messages& messages, Recordset::Stamp& shown, Recordset::Bookmark* found = nullptr);

// A commit that failed, told: one of unknown outcome is kept in `shown`,
// with `stored` (the row as the save stored it, if it did), for
// settleSave() at the window's next save.
void tellNotCommitted(Messages& messages, const Transaction& t, Recordset::Stamp& shown, Recordset::Stamp stored);

// An append that the window then shows and may save over later: in one
// transaction `write` adds and stores the row (or answers false with the
// failure to tell), and the row is read back as `shown`. Answers the new
// row's key, or 0 when nothing was stored (the failure told after the
// rollback). An earlier append that settleSave() finds stored is not made
// again: its key is answered and `write` is not called.
Recordset::Bookmark addShown(Messages& messages, Recordset& rs, Recordset::Stamp& shown,
                             const std::function<bool(QString* error)>& write);
