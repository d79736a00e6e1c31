#pragma once

#include "platform/db/settypes.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class DataStage;
class Recordset;
namespace db
{
class EngineTransaction;
class PendingOutcome;
} // namespace db

// The writes of one click on one data file, together with the reads that
// show their result, stored together or not at all: a click that cannot
// read what it will show after its write stores nothing, and says so once.
// Begun on construction (the file is taken for writing at once, waiting for
// another program as a write does); rolled back unless committed. Every
// record set of that file writes inside it meanwhile.
//
//     Transaction t(*rs);
//     if (!t.begun()) return inform(t.errorText());
//     ... rs->update(), then read everything the window will show ...
//     (a step that fails: t.rollback(), and only then its message)
//     if (!t.commit()) return inform(t.errorText());   // nothing stored
//     ... draw ...
//
// No message or question while it is open: the file stays taken from every
// other program for as long as the user reads.
//
// A click writes one data file at a time: a transaction begun while another
// of the click is open (on the same data or another) is the program's fault,
// refused alike on every engine. Writes of several files that must be stored
// together go through a DataStage, the one place that joins transactions.
class Transaction
{
public:
    explicit Transaction(const Recordset& rs);
    // The same for a click that also copies rows of `copiesFrom`, a set of
    // another file, into a table of rs's file (replaceAllFrom(),
    // replaceAllRanked()): that file is read inside the transaction too.
    // A set of another engine is refused: not begun, errorText() says so.
    Transaction(const Recordset& rs, const Recordset& copiesFrom);
    // The same for a save over the row `held` of rs, which it reads afresh
    // and holds for the transaction as it begins (on a server in the round
    // trip of BEGIN). rs.changeSince() of that row then answers for the row
    // as held: on a server from that read, without one of its own; on a file
    // by reading the row again inside the transaction, which holds the whole
    // file. Not begun when that read failed (errorText() tells it).
    // `held` 0: as Transaction(rs).
    Transaction(const Recordset& rs, db::Bookmark held);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // False with errorText() set when the file could not be taken.
    bool begun() const { return open_; }
    // Stores every write; false with errorText() set, and nothing stored,
    // when that failed. Transactions of the click begun after this one end
    // first: while one is open, the commit is refused as the program's
    // fault and they all roll back.
    [[nodiscard]] bool commit();
    // Undoes every write since it began.
    void rollback();
    // The failure, naming the file; "Записът не е съхранен." follows it.
    QString errorText() const { return error_; }
    // After a failed commit(): the server could not say whether it stored
    // the writes, so a window shows what is stored rather than what it was.
    bool outcomeUnknown() const { return unknown_; }
    // Then: that outcome, which a window keeps to ask after at its next
    // click (files never leave one).
    std::shared_ptr<db::PendingOutcome> pendingOutcome() const;
    // A table replaced whole inside the open transaction on `rs`'s engine
    // (a list rebuilt): a commit of unknown outcome names it.
    static void noteReplaced(const Recordset& rs);
    // The program's fault of a write of `rs` while the click has a
    // transaction open on other data only (a server would store it with
    // that one, unasked; a file at once, apart); empty when there is none.
    static QString writeFault(const Recordset& rs);

    // The data files that the program's open transactions hold now, by name
    // ("sets.db"), once each; empty when none is open. Nothing may wait on
    // the user meanwhile: another copy of the program could not write.
    static QStringList heldFiles();

private:
    friend class DataStage;
    friend struct JoinedTransaction; // tests
    // A transaction of rs's file that joins `outer` (open, of this click):
    // stored when `outer` commits, which needs every joined one committed
    // first. Only a DataStage makes the files' writes all or nothing on
    // every engine (on files through its copies). `outer` not open, or not
    // the click's first: the program's fault, never begun.
    Transaction(const Recordset& rs, const Transaction& outer);
    Transaction(const Recordset& rs, const Recordset* copiesFrom, db::Bookmark held, const Transaction* joining);
    void setOpen(bool open);
    // The transactions begun after this one in its thread (its click's) and still open.
    std::vector<Transaction*> begunAfter() const;
    // Ends (rolls back) those, innermost first; with `committing`, this one
    // too, its commit refused. False when there were any: the program's fault.
    bool endLaterFirst(bool committing);

    std::unique_ptr<db::EngineTransaction> engine_;
    const Recordset* rs_ = nullptr; // names what a commit of unknown outcome stored
    bool copies_ = false;           // a table's rows are replaced whole
    QString replaced_;              // a table replaced whole inside it
    bool unknown_ = false;
    bool open_ = false;
    QString error_;
};
