#pragma once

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
// (data_log). This table is the one layout of those lines: the entry window
// and the records window build the lines from their boxes by it and cut the
// stored lines back into the boxes by it. Boxes are found by name, so any
// window with boxes of these names can use it.
struct ReportLineField {
    enum class Fill {
        Code,      // the two-digit group code
        Blanks,    // trimmed, blanks on the right to the width (PadRight)
        Zeros,     // trimmed, "0" on the left to the width (PadLeftZero)
        EventDate, // s_data while `option` is selected, else blanks
        Reason,    // the termination reason character
    };
    int line = 0;     // 1..11
    int position = 0; // 1-based column of the first character in the line
    int width = 0;
    Fill fill = Fill::Blanks;
    QString box;    // empty for the group code
    QString option; // EventDate: Option1, Option2 or Option3
};

inline constexpr int kReportLineCount = 11;

// Every field of the eleven lines in line order, each line's fields in order.
const QVector<ReportLineField>& reportLineLayout();
// The length of line 1..11: 31, 177, 142, 27, 62, 242, 18, 18, 142, 52, 33.
int reportLineLength(int line);
// The tdd_spr field that stores line 1..11: "id1".."id11".
QString reportLineFieldName(int line);

// Sets a text box's text or a pick list's text part.
void setReportBoxText(QWidget* window, const QString& name, const QString& text);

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

// The legend of the termination reasons beside s_reason: a white bold
// label holding the legend's text, which shows each reason on a line of its
// own (plain word wrapping would break the lines after the hyphens).
QLabel* reasonLegend(QWidget* parent, const QRect& geometry);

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

// How the window offers the technician; each has its own message when the
// technician is blank ("Изберете сервизен техник." for the pick list,
// "Въведете сервизен техник." for the text box).
enum class TechnicianBox { PickList, TextBox };

// The input checks of a save, in order: the first that fails shows its
// message, puts the focus into its box and gives false. A readable
// certificate date is written back into sv_data as dd.mm.yyyy; an unreadable
// event date is replaced by today's date; s_data is written back as
// dd.mm.yyyy. False without a focus move when today's date cannot be read.
bool checkReportInput(TedoraState& state, QWidget* window, TechnicianBox technician);
// checkReportInput, then the question "Данните ще бъдат записани. Сигурни
// ли сте?"; true when the checks pass and the answer is Yes.
bool confirmReportSave(TedoraState& state, QWidget* window, TechnicianBox technician);

} // namespace tedora
