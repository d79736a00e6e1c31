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
    stamp_ = std::move(row).value();
    QHash<QString, int> column;
    const QStringList names = rs.fieldNames();
    for (int c = 0; c < names.size() && c < stamp_.values.size(); ++c)
        column.insert(names[c].toLower(), c);
    for (const QString& f : fields)
        if (const auto it = column.constFind(f.toLower()); it != column.constEnd())
            values_.insert(f.toLower(), stamp_.values[*it]);
    return true;
}

QString changedElsewhereText()
{
    return QStringLiteral("Записът е променен от друго работно място, след като е показан тук. "
                          "Да се запише ли върху промените му?");
}

SaveOver checkBeforeSave(Messages& messages, const Recordset& rs, const Recordset::Stamp& shown,
                         const QString& goneText, Recordset::Stamp* compared)
{
    const bool known = shown.row != 0;
    const ReadResult<Recordset::RowChange> change =
        rs.changeSince(known ? shown : Recordset::Stamp{rs.bookmark(), {}, {}}, compared);
    if (change.failed()) {
        messages.inform(rs.saveFailureText());
        return SaveOver::Stop;
    }
    switch (change.value()) {
    case Recordset::RowChange::Removed:
        messages.inform(goneText.isEmpty() ? rs.errorText() : goneText);
        return SaveOver::Stop;
    case Recordset::RowChange::Changed:
        if (known && !messages.ask(changedElsewhereText()))
            return SaveOver::ShowAgain;
        return SaveOver::Save;
    case Recordset::RowChange::None:
        break;
    }
    return SaveOver::Save;
}

StillAs stillAsCompared(const Recordset& rs, const Recordset::Stamp& compared, const QString& goneText,
                        QString* failure)
{
    const ReadResult<Recordset::RowChange> change = rs.changeSince(compared);
    if (change.failed()) {
        *failure = rs.errorText();
        return StillAs::Failed;
    }
    switch (change.value()) {
    case Recordset::RowChange::Removed:
        *failure = goneText.isEmpty() ? rs.errorText() : goneText;
        return StillAs::Failed;
    case Recordset::RowChange::Changed:
        return StillAs::Changed;
    case Recordset::RowChange::None:
        break;
    }
    return StillAs::Same;
}

bool checksInTransaction(const Recordset& rs, const Recordset::Stamp& shown)
{
    return rs.readsRowAsItBegins() && shown.row != 0 && !shown.values.isEmpty();
}

bool settleSave(Messages& messages, Recordset::Stamp& shown, Recordset::Bookmark* found)
{
    if (found)
        *found = 0;
    if (!shown.unsettled)
        return true;
    QString text;
    switch (shown.unsettled->ask(&text)) {
    case Recordset::Unsettled::Answer::Stored:
        shown = Recordset::Stamp(shown.unsettled->stored);
        if (found)
            *found = shown.row;
        return true;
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

void tellNotCommitted(Messages& messages, const Transaction& t, Recordset::Stamp& shown, Recordset::Stamp stored)
{
    if (t.outcomeUnknown())
        shown.unsettled =
            std::make_shared<const Recordset::Unsettled>(Recordset::Unsettled{t.pendingOutcome(), std::move(stored)});
    messages.inform(t.errorText());
}

SavedOver saveOverShown(Messages& messages, Recordset& rs, Recordset::Stamp& shown, const QString& goneText,
                        const std::function<bool(QString* error)>& write,
                        const std::function<void()>& showAgain)
{
    // The window's own save of unknown outcome is never asked about as another's change.
    if (!settleSave(messages, shown))
        return SavedOver::NotStored;
    for (bool ask = !checksInTransaction(rs, shown);; ask = true) {
        Recordset::Stamp compared = shown;
        if (ask) {
            switch (checkBeforeSave(messages, rs, shown, goneText, &compared)) {
            case SaveOver::Stop:
                return SavedOver::NotStored;
            case SaveOver::ShowAgain:
                showAgain();
                return SavedOver::ShownAgain;
            case SaveOver::Save:
                break;
            }
        }
        Transaction t(rs, compared.row);
        if (!t.begun()) {
            messages.inform(t.errorText());
            return SavedOver::NotStored;
        }
        QString failure;
        switch (stillAsCompared(rs, compared, goneText, &failure)) {
        case StillAs::Changed:
            t.rollback();
            continue; // asked (again), with nothing held
        case StillAs::Failed:
            tellAfterRollback(messages, t, failure);
            return SavedOver::NotStored;
        case StillAs::Same:
            break;
        }
        if (!write(&failure)) {
            rs.cancelUpdate();
            tellAfterRollback(messages, t, failure);
            return SavedOver::NotStored;
        }
        ReadResult<Recordset::Stamp> stored = rs.stamp();
        if (stored.failed()) {
            tellAfterRollback(messages, t, rs.errorText());
            return SavedOver::NotStored;
        }
        if (!t.commit()) {
            tellNotCommitted(messages, t, shown, std::move(stored).value());
            return SavedOver::NotStored;
        }
        shown = std::move(stored).value();
        return SavedOver::Stored;
    }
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
        tellNotCommitted(messages, t, shown, std::move(stored).value());
        return 0;
    }
    shown = std::move(stored).value();
    return key;
}
