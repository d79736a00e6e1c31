#pragma once

#include "platform/db/recordset.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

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

private:
    QHash<QString, QVariant> values_;
};
