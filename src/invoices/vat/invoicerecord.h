#pragma once

#include <QString>
#include <QVector>

// The VAT invoice record, maint.db table "facturi": one issued invoice per
// row, its number "fnmb" given by the database.
inline const QString kInvoiceFile = QStringLiteral("maint.db");
inline const QString kInvoiceTable = QStringLiteral("facturi");

// A later print whose invoice another program removed; `where` is the
// record set's whereText() ("във файла maint.db").
inline QString issuedInvoiceGoneText(const QString& where)
{
    return QStringLiteral("Издадената фактура не е намерена %1; тя не е записана отново.").arg(where);
}

// A text field of the record and the control of a VatInvoiceWindow that
// shows it ("ime3" and "ime1(2)"; "poluch2" is a second copy of "oso2").
struct InvoiceTextField {
    QString field;
    QString control;
};

// The 68 text fields in the order the windows write them: firma, dannbr,
// adress, bulst, mol, the nine item lines column by column, neto, dds, alll;
// then (after the payment flags broi1 and nar1) slov1, mol2, poluch2, poluch,
// oso1, oso2.
const QVector<InvoiceTextField>& invoiceTextFields();
// How many of them come before the payment flags.
constexpr int InvoiceFieldsBeforeFlags = 62;

// The control of element `index` of a control array: "kol1(3)".
QString invoiceElement(const QString& array, int index);
