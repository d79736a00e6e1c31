#pragma once

#include "platform/db/recordset.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

class FiscoraState;
class QWidget;
class Recordset;

// Writing a report record (term.db tdd_spr) from the boxes of a report-record
// window (svidMake, svidExpir, svidLook, svidLook2), field by field as
// reportRecordLayout() says. Both set the window's boxes to the padded values
// they stored.

// The fields both saves write.
QStringList reportRecordWrittenFields();

// The entry window's save, one record per opening. With recordId 0 it appends
// the record filled from the boxes and sets recordId to its key (tdd_id);
// later saves rewrite that record, asking first when another workstation
// changed it since it was `shown`; one removed meanwhile is told and not
// stored anew. `shown` becomes the record as stored. After "Не" `showAgain`
// draws the record as stored now from the set standing on it. Tells its own
// failures; false when nothing was stored.
bool SaveReportRecord(FiscoraState& state, QWidget* window, qint64& recordId, Recordset::Stamp& shown,
                      const std::function<void(const Recordset&)>& showAgain);

// The browser's save into the current record of its open record set, which
// stays open and on that record. Also sets s_reason to the stored prekr_p.
bool SaveCurrentReport(FiscoraState& state, QWidget* window, Recordset& records, QString* error = nullptr);

// The message for a record another window has deleted since it was shown.
QString reportGoneText(const Recordset& records);
