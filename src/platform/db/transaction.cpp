#include "transaction.h"

#include "engine.h"
#include "failuretext.h"
#include "recordset.h"

#include <algorithm>
#include <vector>

namespace
{
// The transactions open in this thread (a click's), in the order they began
// (innermost last); empty between clicks.
thread_local std::vector<Transaction*> opened;
} // namespace

QStringList Transaction::heldFiles()
{
    QStringList files;
    for (const Transaction* t : opened)
        files << t->engine_->heldName();
    files.removeDuplicates();
    return files;
}

void Transaction::setOpen(bool open)
{
    if (open == open_)
        return;
    open_ = open;
    if (open)
        opened.push_back(this);
    else
        opened.erase(std::remove(opened.begin(), opened.end(), this), opened.end());
}

std::vector<Transaction*> Transaction::begunAfter() const
{
    const auto at = std::find(opened.begin(), opened.end(), this);
    return at == opened.end() ? std::vector<Transaction*>() : std::vector<Transaction*>(at + 1, opened.end());
}

bool Transaction::endLaterFirst(bool committing)
{
    // A transaction that joined this one is still open: on a server it is
    // part of this one, which would store it unasked and leave it to tell
    // "not stored"; on files it would be stored apart. Either way it is the
    // program's fault, so nothing of it is stored, the same on every engine.
    const std::vector<Transaction*> later = begunAfter();
    if (later.empty())
        return true;
    QStringList places;
    for (Transaction* t : later)
        places << t->rs_->e->place().in;
    const QString text = endedFirstText(rs_->e->place().in, places.join(QStringLiteral(", ")));
    for (auto t = later.rbegin(); t != later.rend(); ++t) {
        (*t)->rollback();
        (*t)->error_ = text;
    }
    if (committing) {
        rollback();
        error_ = text;
    }
    return false;
}

void Transaction::noteReplaced(const Recordset& rs)
{
    for (auto t = opened.rbegin(); t != opened.rend(); ++t)
        if ((*t)->engine_->holds(*rs.e)) {
            (*t)->replaced_ = rs.tableName();
            return;
        }
}

QString Transaction::writeFault(const Recordset& rs)
{
    if (opened.empty() || std::any_of(opened.begin(), opened.end(),
                                      [&rs](const Transaction* t) { return t->engine_->holds(*rs.e); }))
        return QString();
    return begunInsideText(rs.e->place().in, opened.back()->rs_->e->place().in);
}

std::shared_ptr<db::PendingOutcome> Transaction::pendingOutcome() const
{
    return unknown_ ? engine_->pendingOutcome() : nullptr;
}

Transaction::Transaction(const Recordset& rs) : Transaction(rs, nullptr, 0, nullptr) {}

Transaction::Transaction(const Recordset& rs, const Recordset& copiesFrom)
    : Transaction(rs, &copiesFrom, 0, nullptr)
{
}

Transaction::Transaction(const Recordset& rs, db::Bookmark held) : Transaction(rs, nullptr, held, nullptr) {}

Transaction::Transaction(const Recordset& rs, const Transaction& outer) : Transaction(rs, nullptr, 0, &outer) {}

Transaction::Transaction(const Recordset& rs, const Recordset* copiesFrom, db::Bookmark held,
                         const Transaction* joining)
    : rs_(&rs), copies_(copiesFrom != nullptr)
{
    // Checked here, before the engine is asked: a server would take the
    // second one into the first unasked, a file would store it apart.
    const bool joins = joining && joining->open_ && !opened.empty() && opened.front() == joining;
    if (!opened.empty() && !joins) {
        error_ = begunInsideText(rs.e->place().in, opened.back()->rs_->e->place().in);
        return;
    }
    // A join of a transaction already over would store its writes apart.
    if (joining && !joins) {
        error_ = joinedEndedText(rs.e->place().in, joining->rs_->e->place().in);
        return;
    }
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
    if (!endLaterFirst(true))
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
    endLaterFirst(false);
    setOpen(false);
    engine_->rollback();
}
