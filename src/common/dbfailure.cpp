/*
 * Turns database failures into messages shown through Messages, and tracks for each window which
 * written fields its tables lack, so that saving can be refused. WrittenFields gathers the
 * missing-field texts from check() and keeps in due_ the checks whose table could not be read.
 * allowsSave() retries those in order and then answers from the gathered text.
 */
#include "common/dbfailure.h"

#include "platform/db/database.h"
#include "platform/ui/messages.h"

#include <utility>

bool showFailure(Messages& messages, const Recordset& rs)
{
    messages.inform(rs.errorText());
    return false;
}

QString notStoredText(const QString& failure)
{
    const QString notStored = QStringLiteral("Записът не е съхранен.");
    // A failure already ending in the sentence is returned as it is; any other gets one space and
    // the sentence, so the sentence never appears twice.
    return failure.endsWith(notStored) ? failure : failure + QLatin1Char(' ') + notStored;
}

bool tellAfterRollback(Messages& messages, Transaction& t, const QString& text)
{
    t.rollback();
    messages.inform(text);
    return false;
}

QString missingFieldsText(const Recordset& rs, const QStringList& fields)
{
    const QStringList missing = rs.missingFields(fields);
    if (missing.isEmpty())
        return QString();
    // Singular for one missing field, plural otherwise: fields A and B missing give "полета A, B".
    const QString what = missing.size() == 1 ? QStringLiteral("поле") : QStringLiteral("полета");
    return QStringLiteral("Таблицата %1 %2 няма %3 %4. Данните няма да бъдат записани.")
        .arg(rs.tableName(), rs.ownerText(), what, missing.join(QStringLiteral(", ")));
}

void WrittenFields::check(Messages& messages, const Recordset& rs, const QStringList& fields)
{
    const QString text = missingFieldsText(rs, fields);
    if (text.isEmpty())
        return;
    messages.inform(text);
    // Texts accumulate one per line, so allowsSave() repeats every table's message at once.
    text_ += (text_.isEmpty() ? QString() : QStringLiteral("\n")) + text;
}

bool WrittenFields::check(Messages& messages, const QString& folder, const QString& fileName,
                          const QString& table, const QStringList& fields)
{
    QString error;
    const std::unique_ptr<Recordset> rs = Database::openTable(folder, fileName, table, &error);
    if (!rs) {
        messages.inform(error);
        due_.append(Due{folder, fileName, table, fields});
        return false;
    }
    check(messages, *rs, fields);
    return true;
}

bool WrittenFields::allowsSave(Messages& messages)
{
    // due_ is emptied first because a failing check() appends its entry to due_ again; the copy
    // keeps that append out of the list being walked.
    const QVector<Due> due = std::exchange(due_, {});
    for (qsizetype i = 0; i < due.size(); ++i)
        if (!check(messages, due[i].folder, due[i].fileName, due[i].table, due[i].fields)) {
            // That one is due again (after its message), and so is the rest.
            due_ += due.mid(i + 1);
            return false;
        }
    // Reached only when every due check could read its table; a missing field found now or earlier
    // still blocks the save.
    if (text_.isEmpty())
        return true;
    messages.inform(text_);
    return false;
}
