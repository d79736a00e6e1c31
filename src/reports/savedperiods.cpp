/*
 * Holds sets.db and its Path table, whose first row carries the saved periods. open and close
 * manage both together, value reads one field of that row, and store writes fields into it, adding
 * the row when the table is empty.
 */
#include "reports/savedperiods.h"

bool SavedPeriods::open(const QString& folder, QString* error)
{
    // Closing first means a reopen never holds two handles, and a failed open leaves nothing open.
    close();
    if (!file_.open(folder, QStringLiteral("sets.db")) || !(path_ = file_.openTable(QStringLiteral("Path")))) {
        if (error)
            *error = file_.errorText();
        close();
        return false;
    }
    return true;
}

void SavedPeriods::close()
{
    path_.reset();
    file_.close();
}

ReadResult<bool> SavedPeriods::toRow() const
{
    // A table that is not open reads as no row rather than as a failure.
    if (!path_)
        return false;
    if (!path_->moveFirst())
        return ReadResult<bool>::failure();
    return path_->hasCurrent();
}

ReadResult<QVariant> SavedPeriods::value(const QString& field) const
{
    const ReadResult<bool> row = toRow();
    if (row.failed())
        return ReadResult<QVariant>::failure();
    // No row yields a null value, which showValue displays as an empty box.
    if (!row.value())
        return QVariant();
    const QVariant stored = path_->value(field);
    if (!path_->readsOk())
        return ReadResult<QVariant>::failure();
    return stored;
}

QString SavedPeriods::errorText() const
{
    return path_ ? path_->errorText() : file_.errorText();
}

bool SavedPeriods::store(const QVector<QPair<QString, QVariant>>& values, QString* error)
{
    if (!path_)
        return false;
    const ReadResult<bool> hasRow = toRow();
    if (hasRow.failed() || (hasRow.value() && !path_->edit())) {
        if (error)
            *error = path_->errorText();
        return false;
    }
    // An empty table gets its first row here; otherwise the existing row was put in edit mode
    // above.
    if (!hasRow.value())
        path_->addNew();
    bool ok = true;
    // Every field is set even after one fails, and the update is attempted only when all of them
    // succeeded; on any failure the edit is cancelled.
    for (const auto& [field, value] : values)
        ok = path_->setValue(field, value) && ok;
    ok = ok && path_->update();
    if (!ok) {
        if (error)
            *error = path_->errorText();
        path_->cancelUpdate();
    }
    return ok;
}
