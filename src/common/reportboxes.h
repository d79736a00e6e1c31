#pragma once

#include "common/reportlayout.h"

#include <QString>
#include <QStringList>

class ProgramState;
class QWidget;

// The report record's boxes, found by name in any window that has them: the
// report windows of both programs read, check and fill them through these.

// Sets a text box's text or a pick list's text part, showing its start.
void setReportBoxText(QWidget* window, const QString& name, const QString& text);
// Whether the option button `name` of the window is selected.
bool reportOptionSelected(const QWidget* window, const QString& name);

// The value the program stores for `field` from the boxes as they stand:
// the field's box, or while its option is not selected `otherwise`, filled
// as the field says, with Tedora's differences for Tedora.
QString reportFieldFromBoxes(const ReportRecordField& field, const QWidget* window, ReportProgram program);

// Runs the program's steps of reportChecks() on the window: the first check
// that fails shows its message, puts the focus into its box and gives false.
// The dates are rewritten as they go (see ReportCheck::Test).
bool checkReportBoxes(ProgramState& state, QWidget* window, ReportProgram program);
// checkReportBoxes, then the question "Данните ще бъдат записани. Сигурни
// ли сте?"; true when the checks pass and the answer is Yes.
bool confirmReportSave(ProgramState& state, QWidget* window, ReportProgram program);
