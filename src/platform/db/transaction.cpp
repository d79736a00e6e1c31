#include "transaction.h"

#include "engine.h"
#include "recordset.h"

#include <mutex>

namespace
{
// The data names of the transactions open now, one entry per transaction.
std::mutex heldLock;
QStringList held;
} // namespace

QStringList Transaction::heldFiles()
{
    std::lock_guard<std::mutex> guard(heldLock);
    QStringList files = held;
    files.removeDuplicates();
    return files;
}

void Transaction::setOpen(bool open)
{
    if (open == open_)
        return;
    open_ = open;
    const QString name = engine_->heldName();
    std::lock_guard<std::mutex> guard(heldLock);
    if (open)
        held.append(name);
    else
        held.removeOne(name);
}

Transaction::Transaction(const Recordset& rs) : Transaction(rs, nullptr, 0) {}

Transaction::Transaction(const Recordset& rs, const Recordset& copiesFrom) : Transaction(rs, &copiesFrom, 0)
{
}

Transaction::Transaction(const Recordset& rs, db::Bookmark held) : Transaction(rs, nullptr, held) {}

Transaction::Transaction(const Recordset& rs, const Recordset* copiesFrom, db::Bookmark held)
    : rs_(&rs), copies_(copiesFrom != nullptr)
{
    if (copiesFrom && !rs.e->reaches(*copiesFrom->e)) {
        error_ = rs.e->mixedText(*copiesFrom->e);
        return;
    }
    engine_ = held ? rs.e->beginHolding(held, &error_)
                   : rs.e->begin(copiesFrom ? copiesFrom->e.get() : nullptr, &error_);
    if (engine_)
        setOpen(true);
}

Transaction::~Transaction()
{
    rollback();
}

bool Transaction::commit()
{
    if (!open_)
        return false;
    setOpen(false);
    // The row the click wrote is the set's current one, or the one it added.
    const Recordset::Bookmark row = copies_ ? 0 : rs_->bookmark() ? rs_->bookmark() : rs_->lastModified();
    const bool stored = engine_->commit(row, rs_->tableName(), &error_);
    unknown_ = !stored && engine_->outcomeUnknown();
    return stored;
}

void Transaction::rollback()
{
    if (!open_)
        return;
    setOpen(false);
    engine_->rollback();
}
