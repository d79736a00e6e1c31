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
    // The same from a row of `rs` read already (a save's row as stored).
    void take(const Recordset& rs, const Recordset::Stamp& row, const QStringList& fields);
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
// program may have changed since the window read it. The one protocol of
// every such save, on either engine: the save's transaction begins holding
// the record (a server reads it in the round trip of its BEGIN; a file is
// taken whole and the record read inside it), and a record still as shown is
// written at once. A record changed since is never asked about while held:
// the transaction is undone, the user asked with nothing held, and then the
// record compared once more, in a new transaction, with what the user saw
// asked about. A change made while the question was open is asked about
// again. What is the window's own (its texts, its values, its write, what it
// shows after) are the steps it hands over.
enum class SavedOver { Stored, NotStored, ShownAgain };

// The question of a save whose record was changed elsewhere after it was shown.
QString changedElsewhereText();

struct SaveOverSteps {
    // The text of a record removed since it was shown; empty: the record set's own.
    QString goneText;
    // Whether `prepare` will tell the user something (a date it cannot
    // read): the record is then compared, and a change asked about, with
    // nothing held before it, so that nothing is told twice.
    bool tellsBeforeWriting = false;
    // Once, after any question and before anything is held: takes what the
    // write stores, telling what it must. Optional.
    std::function<void()> prepare;
    // In the transaction, on the record still as compared: fills and stores
    // it; false with the failure to tell after the rollback.
    std::function<bool(QString* failure)> write;
    // In the transaction after the write: the record as stored, read with
    // whatever the window shows with it; false with the failure. Optional:
    // the record set's stamp() of its current row.
    std::function<bool(Recordset::Stamp* stored, QString* failure)> readStored;
    // The user answered "Не": shows the record as it is now.
    std::function<void()> showAgain;
    // A commit whose outcome the server could not tell, told: the window
    // may show what is stored. Its save stays in `shown.unsettled`, whatever
    // this does to the window's stamp. Optional.
    std::function<void()> outcomeUnknown;
};

// The whole of such a save, of the record `rs` stands on, which the window
// showed as `shown` (the window's own save of unknown outcome settled first,
// settleSave()). Stored: committed; `shown` is the record as stored.
// ShownAgain: the user answered "Не" and `showAgain` has shown the record as
// it is now. NotStored: nothing stored, the failure told (after the
// rollback); or a commit of unknown outcome, told and kept in
// `shown.unsettled` for the next save to settle. A window that showed no
// row of the set (`shown` without a row) is not asked.
SavedOver saveOverShown(Messages& messages, Recordset& rs, Recordset::Stamp& shown, const SaveOverSteps& steps);
// The same for a save that is one write, with nothing told before it.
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
// save's when it was stored, as before it when not. False when it cannot be
// told now (told; asked again at the next click), or any more (told; the
// next save is a fresh one). `found` gets the row of that save when it was
// an append (addShown()) and stored, 0 otherwise: a window that appends at
// its first save and rewrites later takes it as its row, never appending
// again. saveOverShown() and addShown() settle first themselves; their
// commit of unknown outcome leaves `shown.unsettled` set.
[[nodiscard]] bool settleSave(Messages& messages, Recordset::Stamp& shown, Recordset::Bookmark* found = nullptr);

// An append that the window then shows and may save over later: in one
// transaction `write` adds and stores the row (or answers false with the
// failure to tell), and the row is read back as `shown`. Answers the new
// row's key, or 0 when nothing was stored (the failure told after the
// rollback). An earlier append that settleSave() finds stored is not made
// again: its key is answered and `write` is not called.
Recordset::Bookmark addShown(Messages& messages, Recordset& rs, Recordset::Stamp& shown,
                             const std::function<bool(QString* error)>& write);
