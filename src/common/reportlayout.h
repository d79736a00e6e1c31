#pragma once

#include <QString>
#include <QVector>

// The fixed-width layout of a report record to the tax directorate (term.db
// tdd_spr), declared once: the entry window's store, the browser's store and
// the report-file writer all walk this table.
struct ReportRecordField {
    enum class Fill {
        Constant, // the group code, e.g. "01"
        Blanks,   // trimmed, blanks on the right to the width
        Zeros,    // trimmed, "0" on the left to the width
        Trimmed,  // trimmed, not filled (the contract number)
    };
    // Which box a store sets to the value it has just written.
    enum class WriteBack {
        No,
        Yes,
        WhenNotBlank, // only when the stored value holds more than blanks
        InBrowser,    // only the browser's store (the entry window's box is a fixed pick list)
    };
    int group = 0; // 1..12; 0 for the fields after the twelve groups
    QString field; // the tdd_spr field
    int width = 0; // characters; for Trimmed the most it holds
    Fill fill = Fill::Blanks;
    QString box;      // the ReportRecordWindow box it is written from; empty for constants
    QString constant; // the value of a Constant field
    // A field that belongs to one event: the box counts only while this option
    // button is selected, otherwise `otherwise` is stored in its place.
    QString option;
    QString otherwise;
    WriteBack writeBack = WriteBack::No;
};

// Every field from id1 to tx1 in the order the stores write them.
const QVector<ReportRecordField>& reportRecordLayout();

// The value a field stores for a box text (the option rule left to the caller):
// filled, cut or trimmed as the field's Fill says.
QString reportFieldValue(const ReportRecordField& field, const QString& boxText);
