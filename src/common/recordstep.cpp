#include "common/recordstep.h"

#include "platform/ui/messages.h"

RecordStep::RecordStep(Recordset& rs, Messages& messages) : rs_(rs), messages_(messages), from_(rs.position()) {}

bool RecordStep::fail()
{
    const QString text = rs_.errorText();
    return fail(text);
}

bool RecordStep::fail(const QString& text)
{
    rs_.restore(from_);
    messages_.inform(text);
    return false;
}

void RecordStep::undo()
{
    rs_.restore(from_);
}

bool ShownRow::read(const Recordset& rs, const QStringList& fields)
{
    values_.clear();
    QStringList present;
    for (const QString& f : fields)
        if (rs.hasField(f))
            present << f;
    // One read of the row: every field of one moment, one wait at most.
    const QVector<QVariant> read = rs.rowValues(present);
    for (int i = 0; i < present.size(); ++i)
        values_.insert(present[i].toLower(), read[i]);
    if (rs.readsOk())
        return true;
    values_.clear();
    return false;
}
