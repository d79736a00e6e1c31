/*
 * Lists, per program, the old tables to bring over in import order, building each entry's .mdb and
 * .db names from one base name. Several entries share a file, and reference entries carry no key
 * and no descriptions.
 */
#include "import/oldtables.h"

namespace oldimport
{

namespace
{

// The Bulgarian text is Cyrillic and so is read as UTF-8, the rest as Latin-1; "sets" gives
// sets.mdb and sets.db.
OldTable keyed(const char* file, const char* table, const char* key, const char* bg, const char* en)
{
    const QString f = QString::fromLatin1(file);
    return {f + QStringLiteral(".mdb"), QString::fromLatin1(table), f + QStringLiteral(".db"),
            QString::fromLatin1(key), QString::fromUtf8(bg), QString::fromLatin1(en)};
}

OldTable reference(const char* file, const char* table)
{
    return keyed(file, table, "", "", "");
}

} // namespace

const QVector<OldTable>& oldTables(Program program)
{
    static const QVector<OldTable> fiscora{
        keyed("base_kasi", "Kasi_all", "Number", "договори", "contracts"),
        keyed("base_kasi", "Serv_Tbl", "nbr", "сервизни протоколи", "service protocols"),
        keyed("base_kasi", "facturi", "fnmb", "фактури", "invoices"),
        keyed("maint", "facturi", "fnmb", "данъчни фактури", "VAT invoices"),
        keyed("sets", "dosie", "nmbr", "редове на досиета", "dossier lines"),
        reference("sets", "Path"),
        keyed("term", "tdd_spr", "tdd_id", "записи за ТДД", "report records"),
        reference("dann", "models"),
        reference("dann", "serv"),
        reference("list", "models"),
    };
    static const QVector<OldTable> tedora{
        keyed("free", "tdd_spr", "tdd_id", "записи за ТДД", "report records"),
        reference("free", "serv"),
        reference("sets", "Path"),
        reference("dann", "models"),
        reference("dann", "serv"),
        reference("list", "models"),
    };
    // Any program other than Fiscora gets the Tedora list.
    return program == Program::Fiscora ? fiscora : tedora;
}

} // namespace oldimport
