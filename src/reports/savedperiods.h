#pragma once

#include "platform/db/database.h"

#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>

// The saved periods: the one row of sets.db Path (spr1, spr2 the report
// period, exp1, exp2 the contract-list period), held open by a panel.
class SavedPeriods
{
public:
    // Opens sets.db and its table Path; false with `error` naming the file
    // or the table.
    bool open(const QString& folder, QString* error);
    bool isOpen() const { return path_ != nullptr; }
    void close();
    // The open table, for the check of the fields a panel writes; nullptr when closed.
    const Recordset* table() const { return path_.get(); }

    // The stored value of a field of the row; null when it has no value or
    // there is no row; a failure (see errorText()) when it cannot be read.
    ReadResult<QVariant> value(const QString& field) const;
    // The text of the last failure, naming the file.
    QString errorText() const;

    // Stores the values into the row in one write; the first store into a
    // table without its row adds the row. False with `error` naming the file.
    bool store(const QVector<QPair<QString, QVariant>>& values, QString* error);

private:
    // Makes the row current: whether the table has one.
    ReadResult<bool> toRow() const;

    Database file_;
    std::unique_ptr<Recordset> path_;
};
