#include "common/recordstep.h"

#include "common/dbfailure.h"
#include "platform/ui/messages.h"

RecordStep::RecordStep(Recordset& rs, Messages& messages) : rs_(rs), messages_(messages), from_(rs.position())
{
}

bool RecordStep::fail()
{
    const QString text = rs_.errorText();
    return fail(text);
}

bool RecordStep::fail(const QString& text)
{
    rs_.restore(from_);
    messages_.inform(text);
    return false;
}

void RecordStep::undo()
{
    rs_.restore(from_);
}

bool ShownRow::read(const Recordset& rs, const QStringList& fields)
{
    values_.clear();
    stamp_ = {};
    if (rs.editing()) {
        // What is being edited, as the buffer holds it; no stamp of it.
        QStringList present;
        for (const QString& f : fields)
            if (rs.hasField(f))
                present << f;
        const QVector<QVariant> read = rs.rowValues(present);
        for (int i = 0; i < present.size(); ++i)
            values_.insert(present[i].toLower(), read[i]);
        if (rs.readsOk())
            return true;
        values_.clear();
        return false;
    }
    // One read of the whole row: every field of one moment, one wait at
    // most, and the stamp a later save compares with.
    ReadResult<Recordset::Stamp> row = rs.stamp();
    if (row.failed())
        return false;
    take(rs, std::move(row).value(), fields);
    return true;
}

void ShownRow::take(const Recordset& rs, const Recordset::Stamp& row, const QStringList& fields)
{
    values_.clear();
    stamp_ = row;
    QHash<QString, int> column;
    const QStringList names = rs.fieldNames();
    for (int c = 0; c < names.size() && c < stamp_.values.size(); ++c)
        column.insert(names[c].toLower(), c);
    for (const QString& f : fields)
        if (const auto it = column.constFind(f.toLower()); it != column.constEnd())
            values_.insert(f.toLower(), stamp_.values[*it]);
}

QString changedElsewhereText()
{
    return QStringLiteral("Записът е променен от друго работно място, след като е показан тук. "
                          "Да се запише ли върху промените му?");
}

bool settleSave(Messages& messages, Recordset::Stamp& shown, Recordset::Bookmark* found)
{
    if (found)
        *found = 0;
    if (!shown.unsettled)
        return true;
    QString text;
    switch (shown.unsettled->ask(&text)) {
    case Recordset::Unsettled::Answer::Stored: {
        const bool appended = shown.unsettled->appended;
        shown = Recordset::Stamp(shown.unsettled->stored);
        // Only an append is a row the window has yet to take as its own.
        if (found && appended)
            *found = shown.row;
        return true;
    }
    case Recordset::Unsettled::Answer::NotStored:
        shown.unsettled.reset();
        return true;
    case Recordset::Unsettled::Answer::NotYet:
        break;
    case Recordset::Unsettled::Answer::Never:
        shown.unsettled.reset();
        break;
    }
    messages.inform(text);
    return false;
}

namespace
{

// A commit that failed, told: one of unknown outcome is kept in `shown`,
// with `stored` (the row as the save stored it, if it did), for
// settleSave() at the window's next save.
void tellNotCommitted(Messages& messages, const Transaction& t, Recordset::Stamp& shown, Recordset::Stamp stored,
                      bool appended)
{
    if (t.outcomeUnknown())
        shown.unsettled = std::make_shared<const Recordset::Unsettled>(
            Recordset::Unsettled{t.pendingOutcome(), std::move(stored), appended});
    messages.inform(t.errorText());
}

// The record compared with `compared`, which gets it as read. Stop: told
// (a read that failed, or the record gone), after `t`'s rollback when it is given.
enum class Compared { Same, Changed, Stop };
Compared compare(Messages& messages, const Recordset& rs, Recordset::Stamp& compared, const QString& goneText,
                 Transaction* t)
{
    Recordset::Stamp now;
    const ReadResult<Recordset::RowChange> change = rs.changeSince(compared, &now);
    QString failure;
    if (change.failed())
        // Outside a transaction a lost session is told as the save's failure.
        failure = t ? rs.errorText() : rs.saveFailureText();
    else if (change.value() == Recordset::RowChange::Removed)
        failure = goneText.isEmpty() ? rs.errorText() : goneText;
    if (!failure.isEmpty()) {
        if (t)
            t->rollback();
        messages.inform(failure);
        return Compared::Stop;
    }
    if (change.value() == Recordset::RowChange::None)
        return Compared::Same;
    compared = std::move(now);
    return Compared::Changed;
}

} // namespace

SavedOver saveOverShown(Messages& messages, Recordset& rs, Recordset::Stamp& shown, const SaveOverSteps& steps)
{
    // The window's own save of unknown outcome is never asked about as another's change.
    if (!settleSave(messages, shown))
        return SavedOver::NotStored;
    // A window that showed no row of the set is not asked; one that showed
    // no values of it (or tells something before its write) is asked, with
    // nothing held, before its transaction.
    const bool known = shown.row != 0;
    Recordset::Stamp compared = known ? shown : Recordset::Stamp{rs.bookmark(), {}, {}};
    bool changed = false;
    if (compared.values.isEmpty() || steps.tellsBeforeWriting) {
        switch (compare(messages, rs, compared, steps.goneText, nullptr)) {
        case Compared::Stop:
            return SavedOver::NotStored;
        case Compared::Changed:
            changed = true;
            break;
        case Compared::Same:
            break;
        }
    }
    bool prepared = false;
    for (;;) {
        if (changed && known && !messages.ask(changedElsewhereText())) {
            steps.showAgain();
            return SavedOver::ShownAgain;
        }
        if (!prepared && steps.prepare)
            steps.prepare();
        prepared = true;
        Transaction t(rs, compared.row);
        if (!t.begun()) {
            messages.inform(t.errorText());
            return SavedOver::NotStored;
        }
        switch (compare(messages, rs, compared, steps.goneText, &t)) {
        case Compared::Stop:
            return SavedOver::NotStored;
        case Compared::Changed:
            // Never asked while held: undone, then asked about what was read.
            t.rollback();
            changed = true;
            continue;
        case Compared::Same:
            break;
        }
        QString failure;
        if (!steps.write(&failure)) {
            rs.cancelUpdate();
            tellAfterRollback(messages, t, failure);
            return SavedOver::NotStored;
        }
        Recordset::Stamp stored;
        if (steps.readStored) {
            if (!steps.readStored(&stored, &failure)) {
                tellAfterRollback(messages, t, failure);
                return SavedOver::NotStored;
            }
        } else {
            ReadResult<Recordset::Stamp> read = rs.stamp();
            if (read.failed()) {
                tellAfterRollback(messages, t, rs.errorText());
                return SavedOver::NotStored;
            }
            stored = std::move(read).value();
        }
        if (!t.commit()) {
            tellNotCommitted(messages, t, shown, std::move(stored), false);
            if (t.outcomeUnknown() && steps.outcomeUnknown) {
                // What the window shows afresh is no answer: its save is still asked after.
                const std::shared_ptr<const Recordset::Unsettled> unsettled = shown.unsettled;
                steps.outcomeUnknown();
                shown.unsettled = unsettled;
            }
            return SavedOver::NotStored;
        }
        shown = std::move(stored);
        return SavedOver::Stored;
    }
}

SavedOver saveOverShown(Messages& messages, Recordset& rs, Recordset::Stamp& shown, const QString& goneText,
                        const std::function<bool(QString* error)>& write,
                        const std::function<void()>& showAgain)
{
    SaveOverSteps steps;
    steps.goneText = goneText;
    steps.write = write;
    steps.showAgain = showAgain;
    return saveOverShown(messages, rs, shown, steps);
}

SavedOver saveOverShownOrAdded(Messages& messages, Recordset& rs, Recordset::Stamp& shown,
                               const QString& goneText, const std::function<bool(QString* error)>& write,
                               const std::function<void()>& showAgain)
{
    if (!settleSave(messages, shown))
        return SavedOver::NotStored;
    if (shown.row != 0)
        return saveOverShown(messages, rs, shown, goneText, write, showAgain);
    // The row with none of its values: it differs from the row as stored,
    // so the save asks, and a change while asked is asked about again.
    Recordset::Stamp none{rs.bookmark(), {}, {}};
    const SavedOver saved = saveOverShown(messages, rs, none, goneText, write, showAgain);
    if (saved == SavedOver::Stored)
        shown = std::move(none);
    return saved;
}

Recordset::Bookmark addShown(Messages& messages, Recordset& rs, Recordset::Stamp& shown,
                             const std::function<bool(QString* error)>& write)
{
    Recordset::Bookmark found = 0;
    if (!settleSave(messages, shown, &found))
        return 0;
    if (found != 0)
        return found; // the earlier append, stored
    Transaction t(rs);
    if (!t.begun()) {
        messages.inform(t.errorText());
        return 0;
    }
    QString failure;
    if (!write(&failure)) {
        rs.cancelUpdate();
        tellAfterRollback(messages, t, failure);
        return 0;
    }
    const Recordset::Bookmark key = rs.lastModified();
    const ReadResult<bool> here = rs.setBookmark(key);
    ReadResult<Recordset::Stamp> stored =
        here.failed() || !here.value() ? ReadResult<Recordset::Stamp>::failure() : rs.stamp();
    if (stored.failed()) {
        tellAfterRollback(messages, t, rs.errorText());
        return 0;
    }
    if (!t.commit()) {
        tellNotCommitted(messages, t, shown, std::move(stored).value(), true);
        return 0;
    }
    shown = std::move(stored).value();
    return key;
}
