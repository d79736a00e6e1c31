#include "common/dbfailure.h"

#include "platform/ui/messages.h"

bool showFailure(Messages& messages, const Recordset& rs)
{
    messages.inform(rs.errorText());
    return false;
}

QString missingFieldsText(const Recordset& rs, const QString& fileName, const QStringList& fields)
{
    QStringList missing;
    for (const QString& name : fields)
        if (!rs.hasField(name) && !missing.contains(name))
            missing << name;
    if (missing.isEmpty())
        return QString();
    const QString what = missing.size() == 1 ? QStringLiteral("поле") : QStringLiteral("полета");
    return QStringLiteral("Таблицата %1 на файла %2 няма %3 %4. Данните няма да бъдат записани.")
        .arg(rs.tableName(), fileName, what, missing.join(QStringLiteral(", ")));
}
