#include "reports/savedperiods.h"

bool SavedPeriods::open(const QString& folder, QString* error)
{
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

bool SavedPeriods::toRow() const
{
    if (!path_)
        return false;
    path_->moveFirst();
    return path_->hasCurrent();
}

QVariant SavedPeriods::value(const QString& field) const
{
    return toRow() ? path_->value(field) : QVariant();
}

bool SavedPeriods::store(const QVector<QPair<QString, QVariant>>& values, QString* error)
{
    if (!path_)
        return false;
    const bool hasRow = toRow();
    if (hasRow)
        path_->edit();
    else
        path_->addNew();
    bool ok = true;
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
