#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// The report record to the tax directorate, declared once for both programs.
// Fiscora stores it field by field (term.db tdd_spr); Tedora stores groups 1
// to 11 as the finished lines of the report file (free.db tdd_spr, fields
// id1..id11) with the log date. The stores, the line builder and cutter and
// the report-file writer all walk this table.
struct ReportRecordField {
    enum class Fill {
        Constant, // the group code, e.g. "01"
        Blanks,   // trimmed, blanks on the right to the width
        Zeros,    // trimmed, "0" on the left to the width
        Trimmed,  // trimmed, not filled (the contract number)
    };
    // Which box Fiscora's store sets to the value it has just written.
    enum class WriteBack {
        No,
        Yes,
        WhenNotBlank, // only when the stored value holds more than blanks
        InBrowser,    // only the browser's store (the entry window's box is a fixed pick list)
    };
    int group = 0; // 1..12; 0 for the fields after the twelve groups
    QString field; // the term.db tdd_spr field
    int width = 0; // characters; for Trimmed the most it holds
    Fill fill = Fill::Blanks;
    QString box;      // the box it is written from and cut back into; empty for constants
    QString constant; // the value of a Constant field
    // A field that belongs to one event: the box counts only while this option
    // button is selected, otherwise `otherwise` is stored in its place.
    QString option;
    QString otherwise;
    WriteBack writeBack = WriteBack::No;
    int position = 0; // 1-based column of its first character in its group's line; 0 outside the groups

    // Where Tedora's line differs from Fiscora's field:
    // a filled slot of this field tells the event, so cutting a line selects `option`;
    bool marksEvent = false;
    // when given, only these box texts (blanks trimmed) count, any other gives `otherwise`;
    QStringList lineChoices;
    // when given, the line holds this text, as it is, while `option` is not selected.
    std::optional<QString> lineUnselected;
};

// Groups 1 to 11 are the report file's record lines "01".."11".
inline constexpr int kReportLineCount = 11;

// Every field from id1 to tx1 in the order the stores write them.
const QVector<ReportRecordField>& reportRecordLayout();
// The field of that name (Fiscora's); a field with an empty name when none.
const ReportRecordField& reportRecordField(const QString& name);

// The value a field stores for a box text (the option rule left to the caller):
// filled, cut or trimmed as the field's Fill says.
QString reportFieldValue(const ReportRecordField& field, const QString& boxText);

// The length of line 1..11: 31, 177, 142, 27, 62, 242, 18, 18, 142, 52, 33;
// 0 for any other number.
int reportLineLength(int line);
// The field of Tedora's tdd_spr that stores line 1..11 whole: "id1".."id11",
// the name of the line's group code.
QString reportLineFieldName(int line);

// Which program a rule is for.
enum class ReportProgram { Fiscora, Tedora };

// One step of a report's input checks, by box name. The steps run in the
// table's order; the first check that fails shows its message, puts the
// focus into its box and stops the save.
struct ReportCheck {
    enum class Test {
        NotBoth,     // `box` and `other` are not both filled
        Either,      // `box` or `other` is filled
        Filled,      // `box` is not blank
        Date,        // CheckDate reads `box` (its "Грешна дата." first); then it shows dd.mm.yyyy
        Technician,  // `box` is not blank: `message` for a pick list, `typedMessage` for a text box
        DateOrEmpty, // no check: `box` shows dd.mm.yyyy, or nothing when it cannot be read
        DateOrToday, // `box` shows dd.mm.yyyy; unreadable, today's date instead; stops silently
                     // only when even that cannot be read
    };
    Test test;
    QString box;
    QString message;
    QString other;            // NotBoth, Either
    QString typedMessage;     // Technician
    bool fiscoraOnly = false; // a box Tedora's windows do not have
};

// Every step of a save's input checks, in order.
const QVector<ReportCheck>& reportChecks();
