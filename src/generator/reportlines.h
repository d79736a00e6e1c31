#pragma once

#include "common/reportlayout.h"

#include <QString>
#include <QStringList>
#include <QVector>

class QFont;
class QFrame;
class QLabel;
class QRect;
class QWidget;
class Recordset;

namespace tedora
{

class TedoraState;

// A report record of free.db tdd_spr is stored as the eleven finished lines
// "01".."11" of the report file (fields id1..id11) and its log date
// (data_log), built from the boxes by the one report record table of
// common/reportlayout.h and cut back into the boxes by it. Boxes are found by
// name, so any window with boxes of these names can use it.
using ::kReportLineCount;
using ::reportLineFieldName;
using ::reportLineLength;

// The fields writeReportLines() writes.
QStringList reportLineFields();

// The eleven lines built from the window's boxes as they stand (index 0 is
// line "01"); the event date goes into the slot of the selected option.
QStringList buildReportLines(const QWidget* window);
// The log date: s_data filled with blanks to 10.
QString buildReportLogDate(const QWidget* window);
// Writes the eleven lines and data_log into the row being added or edited;
// the caller starts with addNew()/edit() and ends with update(). False when
// a value cannot be set.
bool writeReportLines(Recordset& records, const QWidget* window);

// id1..id11 of the record set's current row as stored (a missing value is
// an empty text).
QStringList storedReportLines(const Recordset& records);

// The preset of every report: boxes emptied, the service block from the
// main window "Servise" (Adres_Obekt split at its first comma, Phone,
// Ime_Firma), the first technician of the program's list, s_reason empty,
// s_data today's date, Option1 selected.
void presetReportBoxes(TedoraState& state, QWidget* window);
// Cuts stored lines into the boxes by the layout, untrimmed (the boxes show
// the blanks up to each width, nmb_fp its zeros); then the event date and
// option from the last non-blank date slot of line 11 (none: s_data and the
// option stay as they are) and the reason character into s_reason.
void cutReportLines(QWidget* window, const QStringList& lines);
// The show operation of both windows: the preset, then, when `records` is
// given and has a current row, that row's lines cut into the boxes. False,
// with the boxes as they were, when the row could not be read (the record
// set's errorText() names the file).
[[nodiscard]] bool showReportRecord(TedoraState& state, QWidget* window, const Recordset* records);
// The same from lines read or written before (none: the empty preset), so a
// window that has just stored or deleted reads nothing afterwards.
void showReportLines(TedoraState& state, QWidget* window, const QStringList& lines);

// The legend of the termination reasons beside s_reason: a white bold
// label holding the legend's text, which shows each reason on a line of its
// own (plain word wrapping would break the lines after the hyphens).
QLabel* reasonLegend(QWidget* parent, const QRect& geometry);
// The legend's lines: a line starts at each digit that is followed by a
// hyphen, and the blanks before it go.
QStringList reasonLegendLines(const QString& legend);

// A box of the report windows and the label before it; twips. A box without
// a label text shares the label of the box before it.
struct ReportBoxPlace {
    const char* box;
    const char* label;
    int labelLeft, labelWidth;
    int left, top, width;
};
enum class ReportWindow { Entry, Records };
// The report's boxes in window order. The records window differs in the
// caption of nmb_eka, the width of s_tehn and the place of the date's label.
QVector<ReportBoxPlace> reportBoxPlaces(ReportWindow window);
// Gives a box of the Tedora windows its name, font, place and black text on
// the box colour.
void styleBox(QWidget* box, const QString& name, const QRect& place, const QFont& font);
// A plain box frame of border 2 around a group of controls.
QFrame* boxFrame(QWidget* parent, const QRect& place);

} // namespace tedora
