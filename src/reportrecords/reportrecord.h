#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

class FiscoraState;
class QWidget;
class Recordset;

// Writing a report record (term.db tdd_spr) from the boxes of a report-record
// window (svidMake, svidExpir, svidLook, svidLook2), field by field as
// reportRecordLayout() says. Both set the window's boxes to the padded values
// they stored. Neither shows a message: they return false with `error` set.

// The entry window's save. With recordId 0 it appends one record, fills it in
// the same transaction and sets recordId to its key (tdd_id); later saves of
// the same opening rewrite the record with that key, or append anew (and set
// recordId again) when that record no longer exists.
// The fields both saves write.
QStringList reportRecordWrittenFields();

bool SaveReportRecord(FiscoraState& state, QWidget* window, qint64& recordId, QString* error = nullptr);

// The browser's save into the current record of its open record set, which
// stays open and on that record. Also sets s_reason to the stored prekr_p.
bool SaveCurrentReport(FiscoraState& state, QWidget* window, Recordset& records, QString* error = nullptr);

// The message for a record another window has deleted since it was shown.
QString reportGoneText(const Recordset& records);
