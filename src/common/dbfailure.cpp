#include "common/dbfailure.h"

#include "platform/db/database.h"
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

void WrittenFields::check(Messages& messages, const Recordset& rs, const QString& fileName,
                          const QStringList& fields)
{
    const QString text = missingFieldsText(rs, fileName, fields);
    if (text.isEmpty())
        return;
    messages.inform(text);
    text_ += (text_.isEmpty() ? QString() : QStringLiteral("\n")) + text;
}

void WrittenFields::check(Messages& messages, const QString& folder, const QString& fileName,
                          const QString& table, const QStringList& fields)
{
    QString error;
    if (const std::unique_ptr<Recordset> rs = Database::openTable(folder, fileName, table, &error))
        check(messages, *rs, fileName, fields);
}

bool WrittenFields::allowsSave(Messages& messages) const
{
    if (text_.isEmpty())
        return true;
    messages.inform(text_);
    return false;
}
