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
    for (const QString& f : fields)
        if (rs.hasField(f))
            values_.insert(f.toLower(), rs.value(f));
    if (rs.readsOk())
        return true;
    values_.clear();
    return false;
}
