#include "transaction.h"

#include "engine.h"
#include "recordset.h"

#include <mutex>

namespace
{
// The data names of the transactions open now, one entry per transaction.
std::mutex heldLock;
QStringList held;
QVector<Transaction*> openNow; // innermost last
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
    if (open) {
        held.append(name);
        openNow.append(this);
    } else {
        held.removeOne(name);
        openNow.removeOne(this);
    }
}

void Transaction::noteReplaced(const Recordset& rs)
{
    std::lock_guard<std::mutex> guard(heldLock);
    for (qsizetype i = openNow.size() - 1; i >= 0; --i)
        if (openNow[i]->rs_->e->reaches(*rs.e)) {
            openNow[i]->replaced_ = rs.tableName();
            return;
        }
}

std::shared_ptr<db::PendingOutcome> Transaction::pendingOutcome() const
{
    return unknown_ ? engine_->pendingOutcome() : nullptr;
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
    // A list rebuilt inside it is named rather than the row of its click.
    const bool whole = copies_ || !replaced_.isEmpty();
    const Recordset::Bookmark row = whole ? 0 : rs_->bookmark() ? rs_->bookmark() : rs_->lastModified();
    const bool stored = engine_->commit(row, replaced_.isEmpty() ? rs_->tableName() : replaced_, &error_);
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
