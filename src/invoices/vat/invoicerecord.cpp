/*
 * Names the elements of the window's control arrays and builds, once, the list pairing each
 * invoice table column with the window box it is stored from and shown in.
 */
#include "invoices/vat/invoicerecord.h"

#include "common/procedures.h"
#include "invoices/vat/invoicemoney.h"

QString invoiceElement(const QString& array, int index)
{
    // For example, ("st1", 4) gives "st1(4)".
    return QStringLiteral("%1(%2)").arg(array).arg(index);
}

const QVector<InvoiceTextField>& invoiceTextFields()
{
    // 68 pairs of table column and window box: five recipient columns, then six item columns for
    // each of the nine lines, then the totals and the people.
    static const QVector<InvoiceTextField> fields = [] {
        QVector<InvoiceTextField> f = {
            {QStringLiteral("firma"), QStringLiteral("firma1")},   {QStringLiteral("dannbr"), QStringLiteral("dannbr1")},
            {QStringLiteral("adress"), QStringLiteral("adress1")}, {QStringLiteral("bulst"), QStringLiteral("bulst1")},
            {QStringLiteral("mol"), QStringLiteral("mol1")},
        };
        const char* const columns[][2] = {{"poz", "poz1"}, {"ime", "ime1"}, {"br", "br1"},
                                          {"kol", "kol1"}, {"edpr", "edpr1"}, {"st", "st1"}};
        for (const auto& column : columns)
            for (int i = 0; i < InvoiceLines; ++i)
                f.append({QString::fromLatin1(column[0]) + QString::number(i + 1),
                          invoiceElement(QString::fromLatin1(column[1]), i)});
        // The box oso2 feeds two columns, poluch2 and oso2.
        f += {
            {QStringLiteral("neto"), QStringLiteral("Label22")},  {QStringLiteral("dds"), QStringLiteral("Label23")},
            {QStringLiteral("alll"), QStringLiteral("Label24")},  {QStringLiteral("slov1"), QStringLiteral("slov1")},
            {QStringLiteral("mol2"), QStringLiteral("mol2")},     {QStringLiteral("poluch2"), QStringLiteral("oso2")},
            {QStringLiteral("poluch"), QStringLiteral("poluch1")}, {QStringLiteral("oso1"), QStringLiteral("oso1")},
            {QStringLiteral("oso2"), QStringLiteral("oso2")},
        };
        return f;
    }();
    return fields;
}
