/*
 * Gives a window a recordset over one table, working through a SetEngine. The front keeps only its
 * own state: the position in rows_, the edit buffer keyed by column, and a read failure held back
 * for later. All reads, moves and writes go to the engine. A const read that fails stores the
 * engine's error with keepPending, and the next checked call's takePending puts that text back and
 * fails. Editing runs addNew or edit, then setValue into the buffer, then update or cancelUpdate.
 * The whole-table methods check the transaction's write fault, let the engine copy, then reset the
 * position through replaced().
 */
#include "recordset.h"

#include "engine.h"
#include "sqlvalue.h"
#include "tablecache.h"

#include <algorithm>

using Step = SetRows::Step;
using db::SetEngine;

Recordset::Recordset(std::unique_ptr<SetEngine> engine) : e(std::move(engine)) {}
Recordset::~Recordset() = default;

// The engine fills rows_ while opening. On failure the error is the engine's text, or its
// unreadable text when that is empty, and no set is returned.
std::unique_ptr<Recordset> Recordset::create(std::unique_ptr<SetEngine> engine, QString* error)
{
    std::unique_ptr<Recordset> set(new Recordset(std::move(engine)));
    if (!set->e->open(&set->rows_)) {
        if (error)
            *error = !set->e->error.isEmpty() ? set->e->error : set->e->unreadableText();
        return nullptr;
    }
    return set;
}

// ---- the front's own state

bool Recordset::takePending() const
{
    // Returns true when an earlier read failed. The caller must then fail, and e->error carries
    // that earlier text. Each failure is handed out once.
    if (pendingRead_.isEmpty())
        return false;
    e->error = pendingRead_;
    pendingRead_.clear();
    return true;
}

// Only the first failure is kept, so a later one does not hide the cause.
void Recordset::keepPending() const
{
    if (pendingRead_.isEmpty())
        pendingRead_ = e->error;
}

bool Recordset::fail(const QString& text) const
{
    return e->fail(text);
}

// Ends any edit or new row and forgets the typed values and the unknown-field note. With left
// false the engine is not told the row was left; update uses this to keep what the engine kept of
// the row it wrote.
void Recordset::dropBuffer(bool left)
{
    mode_ = Mode::None;
    buffer_.clear();
    badField_.clear();
    if (left)
        e->rowLeft();
}

// The closure captures this, so SetRows may use it only while the set lives.
SetRows::Stepper Recordset::stepper() const
{
    return [this](Step s, qint64 from, std::optional<qint64>* r) { return e->step(rows_, s, from, r); };
}

bool Recordset::goToEnd(Step s)
{
    return !takePending() && rows_.goToEnd(s, stepper(), [this] { dropBuffer(); });
}

// An edit reads the row it began on, even after the position moved. With no edit, being off a row
// gives no row.
std::optional<qint64> Recordset::readRow() const
{
    if (mode_ == Mode::Edit)
        return editRow_;
    if (mode_ == Mode::None && !rows_.onRow())
        return std::nullopt;
    return rows_.current;
}

// Columns are appended in the order of the names. The first unknown name fails and leaves
// `columns` partly filled.
bool Recordset::columnsOf(const QStringList& fields, QVector<int>* columns) const
{
    for (const QString& name : fields) {
        const int c = e->info().find(name);
        if (c < 0)
            return fail(e->unknownFieldText(name));
        columns->append(c);
    }
    return true;
}

// ---- the table

QString Recordset::tableName() const
{
    return e->info().name;
}

QStringList Recordset::fieldNames() const
{
    QStringList names;
    for (const ColumnInfo& c : e->info().columns)
        names.append(c.name);
    return names;
}

bool Recordset::hasField(const QString& name) const
{
    return e->info().find(name) >= 0;
}

bool Recordset::numberField(const QString& name) const
{
    const int c = e->info().find(name);
    return c >= 0 && e->info().columns[c].kind == ColumnInfo::Kind::Number;
}

// A name asked twice is listed once.
QStringList Recordset::missingFields(const QStringList& fields) const
{
    // Not described now: the set's own description answers, and the
    // window's reads and writes report the failure themselves.
    const std::shared_ptr<const TableInfo> now = e->infoNow();
    const TableInfo& info = now ? *now : e->info();
    QStringList missing;
    for (const QString& name : fields)
        if (info.find(name) < 0 && !missing.contains(name))
            missing << name;
    return missing;
}

QString Recordset::whereText() const
{
    return e->place().in;
}

QString Recordset::ownerText() const
{
    return e->place().of;
}

QString Recordset::lacksRowText(const QString& row) const
{
    return e->lacksRowText(row);
}

QString Recordset::errorText() const
{
    return e->error;
}

// The engine's lost-save text, when there is one, comes before the plain error.
QString Recordset::saveFailureText() const
{
    const QString lost = e->lostSaveText();
    return lost.isEmpty() ? errorText() : lost;
}

// ---- position

bool Recordset::bof() const
{
    return rows_.bof;
}

bool Recordset::eof() const
{
    return rows_.eof;
}

ReadResult<int> Recordset::recordCount() const
{
    int n = 0;
    if (takePending() || !e->countRows(rows_, &n))
        return ReadResult<int>::failure();
    return n;
}

bool Recordset::moveFirst()
{
    return goToEnd(Step::First);
}

bool Recordset::moveLast()
{
    return goToEnd(Step::Last);
}

bool Recordset::moveNext()
{
    return !takePending() && rows_.moveNext(stepper(), [this] { dropBuffer(); });
}

bool Recordset::movePrevious()
{
    return !takePending() && rows_.movePrevious(stepper(), [this] { dropBuffer(); });
}

Recordset::Position Recordset::position() const
{
    return {rows_.current, rows_.bof, rows_.eof};
}

// Only the front's state is set and the engine is not asked, so the row restored may be gone by
// now. Any held failure is dropped with the buffer.
void Recordset::restore(const Position& at)
{
    dropBuffer();
    pendingRead_.clear();
    rows_.current = at.row;
    rows_.bof = at.bof;
    rows_.eof = at.eof;
}

Recordset::Bookmark Recordset::bookmark() const
{
    // 0 means the set is off a row.
    return rows_.onRow() ? rows_.current : 0;
}

// A read failure gives failure(). A mark that is not the set's, or a row that is gone, gives false
// with the gone text. The buffer is dropped either way once the read succeeded.
ReadResult<bool> Recordset::setBookmark(Bookmark mark)
{
    if (takePending())
        return ReadResult<bool>::failure();
    bool found = false;
    if (rows_.isMember(mark) && !e->exists(mark, &found))
        return ReadResult<bool>::failure();
    dropBuffer();
    if (!found) {
        fail(e->goneText());
        return false;
    }
    rows_.goTo(mark);
    return true;
}

// Off a row, `found` stays false and no read is made.
ReadResult<bool> Recordset::hasCurrent() const
{
    if (takePending())
        return ReadResult<bool>::failure();
    bool found = false;
    if (rows_.onRow() && !e->exists(rows_.current, &found))
        return ReadResult<bool>::failure();
    return found;
}

// ---- values

bool Recordset::readsOk() const
{
    return !takePending();
}

// Buffered values come first. A new row's field that was never set gives the column's default
// without reading. An unknown field or a failed read is held back, so the next checked call
// reports it.
QVariant Recordset::value(const QString& field) const
{
    const int c = e->info().find(field);
    if (c < 0) {
        fail(e->unknownFieldText(field));
        keepPending();
        return QVariant();
    }
    if (mode_ != Mode::None) {
        auto it = buffer_.find(c);
        if (it != buffer_.end())
            return it->second;
        if (mode_ == Mode::New)
            return e->info().columns[c].defaultValue;
    }
    const std::optional<qint64> row = readRow();
    if (!row)
        return QVariant();
    QVariant v;
    bool found = false;
    if (!e->read(*row, &c, 1, &v, &found)) {
        keepPending();
        return QVariant();
    }
    return found ? v : QVariant();
}

QVector<QVariant> Recordset::rowValues(const QStringList& fields) const
{
    QVector<QVariant> out(fields.size());
    QVector<int> columns;
    QVector<int> at; // where each column read goes in `out`
    for (int i = 0; i < fields.size(); ++i) {
        const int c = e->info().find(fields[i]);
        // In an edit, a field still as stored is read with the rest.
        const bool buffered = c >= 0 && mode_ != Mode::None && (buffer_.count(c) || mode_ == Mode::New);
        if (c < 0 || buffered) {
            out[i] = value(fields[i]); // the buffer's, or a missing field's failure
            continue;
        }
        columns << c;
        at << i;
    }
    const std::optional<qint64> row = readRow();
    // Nothing is read when no column is left, when value() above already held a failure, or when
    // there is no row.
    if (columns.isEmpty() || !pendingRead_.isEmpty() || !row)
        return out;
    QVector<QVariant> values(columns.size());
    bool found = false;
    if (!e->read(*row, columns.constData(), int(columns.size()), values.data(), &found)) {
        keepPending();
        return out;
    }
    if (found)
        for (int k = 0; k < at.size(); ++k)
            out[at[k]] = values[k];
    return out;
}

// While editing or off a row the stamp is empty. readsOk consumes a held failure so that it
// becomes this call's error.
ReadResult<Recordset::Stamp> Recordset::stamp() const
{
    Stamp out;
    if (editing() || bof() || eof())
        return out;
    out.row = bookmark();
    out.values = rowValues(fieldNames());
    if (!readsOk())
        return ReadResult<Stamp>::failure();
    return out;
}

namespace
{

// Equal as stored: the same type and value, no value apart from an empty text.
bool sameStored(const QVariant& a, const QVariant& b)
{
    // For example, an int 1 and a double 1.0 differ by type. A null text and an empty text differ
    // by isNull.
    return a.isNull() == b.isNull() && a.typeId() == b.typeId() && a == b;
}

} // namespace

// The row is read fresh from the engine. A gone row sets the gone text, empties *now and answers
// Removed. A different number of values counts as Changed before any value is compared.
ReadResult<Recordset::RowChange> Recordset::changeSince(const Stamp& stamp, Stamp* now) const
{
    using Result = ReadResult<RowChange>;
    QVector<QVariant> fresh;
    bool found = false;
    if (takePending() || !e->freshRow(stamp.row, &fresh, &found))
        return Result::failure();
    if (!found)
        e->error = e->goneText();
    if (now)
        *now = found ? Stamp{stamp.row, fresh, {}} : Stamp{};
    if (!found)
        return RowChange::Removed;
    if (fresh.size() != stamp.values.size())
        return RowChange::Changed;
    for (int c = 0; c < fresh.size(); ++c)
        if (!sameStored(fresh[c], stamp.values[c]))
            return RowChange::Changed;
    return RowChange::None;
}

// ---- editing

void Recordset::addNew()
{
    dropBuffer();
    mode_ = Mode::New;
}

// The row's existence is checked before the edit starts. Off a row, `found` stays false and the
// call fails with the no-current text.
bool Recordset::edit()
{
    if (takePending())
        return false;
    bool found = false;
    if (rows_.onRow() && !e->exists(rows_.current, &found))
        return false;
    dropBuffer();
    if (!found)
        return fail(e->noCurrentText());
    mode_ = Mode::Edit;
    editRow_ = rows_.current;
    return true;
}

// An unknown field typed during an edit leaves its first note, so update refuses rather than store
// without it. Outside an edit, an unknown field only fails.
bool Recordset::setValue(const QString& field, const QVariant& value)
{
    const int c = e->info().find(field);
    if (c < 0) {
        // The save must not drop what was typed for it without a word.
        if (mode_ != Mode::None && badField_.isEmpty())
            badField_ = e->unknownFieldText(field);
        return fail(e->unknownFieldText(field));
    }
    if (mode_ == Mode::None)
        return fail(e->notEditingText());
    buffer_[c] = toStored(value);
    return true;
}

// The checks run in order: held failure, no edit, unknown field typed, nothing typed, transaction
// write fault. Only then is the row stored.
bool Recordset::update()
{
    if (takePending())
        return false;
    if (mode_ == Mode::None)
        return fail(e->notEditingText());
    if (!badField_.isEmpty())
        return fail(badField_ + QStringLiteral(" Записът не е съхранен."));
    // An edit with nothing typed succeeds without writing and leaves the row.
    if (mode_ == Mode::Edit && buffer_.empty()) {
        dropBuffer();
        return true;
    }
    if (const QString fault = Transaction::writeFault(*this); !fault.isEmpty())
        return fail(fault);
    // One statement: the engine stores it whole or not at all.
    std::optional<qint64> key;
    bool keyUnread = false;
    switch (e->store(mode_ == Mode::New, editRow_, buffer_, &key, &keyUnread)) {
    case SetEngine::Written::Failed:
        return false;                   // the buffer stays, so the caller may try again or cancel
    // For a new row `found` stays true, so the text is the nothing-written one. For an edit, a row
    // gone since gives the gone text.
    case SetEngine::Written::Nothing: { // a trigger may skip the row without an error
        bool found = true;
        if (mode_ == Mode::Edit && !e->exists(editRow_, &found))
            return false;
        return fail(found ? e->nothingWrittenText(false) : e->goneText());
    }
    case SetEngine::Written::Stored:
        break;
    }
    // A new key joins the set's own rows, and only new rows become lastModified.
    if (mode_ == Mode::New) {
        rows_.addOwn(*key);
        lastModified_ = *key;
    } else if (keyUnread) {
        // The row is stored, but where it went could not be read: the
        // set's next checked call reports it instead of losing the row.
        keepPending();
    } else if (key && *key != editRow_) {
        // A new key moves the row: it stays the set's row, and current when it was.
        rows_.addOwn(*key);
        // The position follows the moved row only when it was on the edited row.
        if (rows_.onRow() && rows_.current == editRow_)
            rows_.current = *key;
    }
    // What the engine kept of the row it wrote stays.
    dropBuffer(false);
    return true;
}

void Recordset::cancelUpdate()
{
    dropBuffer();
}

bool Recordset::editing() const
{
    return mode_ != Mode::None;
}

Recordset::Bookmark Recordset::lastModified() const
{
    return lastModified_;
}

// The buffer is dropped even when the removal then fails. The position is not moved after a
// removal.
bool Recordset::remove()
{
    if (takePending())
        return false;
    dropBuffer();
    if (!rows_.onRow())
        return fail(e->noCurrentText());
    if (const QString fault = Transaction::writeFault(*this); !fault.isEmpty())
        return fail(fault);
    switch (e->remove(rows_.current)) {
    case SetEngine::Written::Failed:
        return false;
    case SetEngine::Written::Nothing: {
        bool found = false;
        if (!e->exists(rows_.current, &found))
            return false;
        return fail(found ? e->nothingWrittenText(true) : e->goneText());
    }
    case SetEngine::Written::Stored:
        break;
    }
    return true;
}

// ---- finds

bool Recordset::find(const Criteria& criteria, Step s)
{
    // Set first, so every early return leaves no match.
    noMatch_ = true;
    if (takePending())
        return false;
    db::Hits hits;
    if (!e->match(criteria, rows_, &hits))
        return false;
    dropBuffer();
    // Keyed hits are judged by their first key alone. For After with the current key 10, a hit at
    // 12 is placed and a hit at 8 is not. Before the first row any hit is placed. An empty list
    // succeeds without moving.
    if (hits.keyed) {
        if (hits.rows.empty())
            return true;
        const qint64 r = hits.rows.front();
        const bool placed = s == Step::First || s == Step::Last ||
                            (s == Step::After && (rows_.bof || (!rows_.eof && r > rows_.current))) ||
                            (s == Step::Before && (rows_.eof || (!rows_.bof && r < rows_.current)));
        if (placed) {
            rows_.goTo(r);
            noMatch_ = false;
        }
        return true;
    }
    // Unkeyed hits are bits over the keys. cachedFind gives the index of the row to go to, or
    // npos.
    const std::size_t i = cachedFind(*hits.bits, *hits.keys, rows_, s);
    if (i != RowBits::npos) {
        rows_.goTo((*hits.keys)[i]);
        noMatch_ = false;
    }
    return true;
}

bool Recordset::findFirst(const Criteria& criteria)
{
    return find(criteria, Step::First);
}

bool Recordset::findLast(const Criteria& criteria)
{
    return find(criteria, Step::Last);
}

bool Recordset::findNext(const Criteria& criteria)
{
    return find(criteria, Step::After);
}

bool Recordset::findPrevious(const Criteria& criteria)
{
    return find(criteria, Step::Before);
}

bool Recordset::noMatch() const
{
    return noMatch_;
}

ReadResult<int> Recordset::count(const Criteria& criteria) const
{
    if (takePending())
        return ReadResult<int>::failure();
    db::Hits hits;
    if (!e->match(criteria, rows_, &hits))
        return ReadResult<int>::failure();
    // Keyed hits are counted directly; unkeyed hits are counted over the bits.
    if (hits.keyed)
        return int(hits.rows.size());
    return int(cachedCount(*hits.bits, *hits.keys, rows_));
}

ReadResult<QVector<QVariant>> Recordset::values(const Criteria& criteria, const QString& field) const
{
    using Result = ReadResult<QVector<QVariant>>;
    if (takePending())
        return Result::failure();
    const int c = e->info().find(field);
    if (c < 0) {
        fail(e->unknownFieldText(field));
        return Result::failure();
    }
    QVector<QVariant> out;
    if (!e->values(criteria, rows_, c, &out))
        return Result::failure();
    return out;
}

// Unknown names are dropped without a failure.
void Recordset::willAsk(const QStringList& fields) const
{
    std::vector<int> columns;
    for (const QString& f : fields)
        if (const int c = e->info().find(f); c >= 0)
            columns.push_back(c);
    e->willAsk(columns);
}

// ---- whole tables

bool Recordset::forEachRow(const QStringList& fields,
                           const std::function<void(const QStringView* values)>& visit) const
{
    QVector<int> columns;
    return !takePending() && columnsOf(fields, &columns) && e->visitRows(rows_, columns, nullptr, visit);
}

bool Recordset::forEachRow(const QVector<Bookmark>& rows, const QStringList& fields,
                           const std::function<void(const QStringView* values)>& visit) const
{
    QVector<int> columns;
    return !takePending() && columnsOf(fields, &columns) && e->visitRows(rows_, columns, &rows, visit);
}

// The outputs are cleared first, so a failure leaves them empty.
bool Recordset::readRows(const QStringList& fields, Rows& rows, QVector<Bookmark>* marks) const
{
    rows.clear();
    if (marks)
        marks->clear();
    QVector<int> columns;
    return !takePending() && columnsOf(fields, &columns) && e->readRows(rows_, columns, rows, marks);
}

bool Recordset::reaches(const Recordset& source) const
{
    // A program's data files are all on one engine: sets of two engines
    // meet only by a fault of the program, refused before anything is read.
    return e->reaches(*source.e) || fail(e->mixedText(*source.e));
}

bool Recordset::copiedColumns(const Recordset& source, const QStringList& fields, db::Copied* columns) const
{
    for (const QString& name : fields) {
        const int c = e->info().find(name);
        if (c < 0)
            return fail(e->unknownFieldText(name));
        const int s = source.e->info().find(name);
        if (s < 0)
            return fail(source.e->unknownFieldText(name));
        columns->target << c;
        columns->source << s;
    }
    return true;
}

// The engine's answers map one for one. Never, and any other value, gives Never.
Recordset::Unsettled::Answer Recordset::Unsettled::ask(QString* text) const
{
    switch (outcome->ask(text)) {
    case db::PendingOutcome::Answer::Stored:
        return Answer::Stored;
    case db::PendingOutcome::Answer::NotStored:
        return Answer::NotStored;
    case db::PendingOutcome::Answer::NotYet:
        return Answer::NotYet;
    case db::PendingOutcome::Answer::Never:
        break;
    }
    return Answer::Never;
}

bool Recordset::mayReplace() const
{
    const QString fault = Transaction::writeFault(*this);
    return fault.isEmpty() || fail(fault);
}

// A failed copy changes nothing here. A known last key makes the set the range up to it with no
// own keys. A first row that cannot be read is held back, since the copy is already stored.
bool Recordset::replaced(bool ok, const std::optional<qint64>& last)
{
    if (!ok)
        return false;
    Transaction::noteReplaced(*this);
    // The set is now the table's rows: the keys up to the last one, which
    // one range finds in order.
    if (last) {
        rows_.openMax = *last;
        rows_.own.clear();
    }
    // Stored: a first row that cannot be read now is the next call's failure.
    if (!goToEnd(Step::First))
        pendingRead_ = e->error;
    return true;
}

bool Recordset::replaceAllFrom(const Recordset& source, const QVector<Bookmark>& marks,
                               const QStringList& fields)
{
    // Engines are checked before held failures, so mixed sets fail without reading.
    if (!reaches(source) || takePending() || !mayReplace())
        return false;
    dropBuffer();
    db::Copied columns;
    std::optional<qint64> last;
    return copiedColumns(source, fields, &columns) &&
           replaced(e->replaceFrom(*source.e, marks, columns, &last), last);
}

bool Recordset::refill(const QStringList& fields, const RowSource& next, qint64 nextKey)
{
    if (takePending() || !mayReplace())
        return false;
    dropBuffer();
    QVector<int> columns;
    std::optional<qint64> last;
    return columnsOf(fields, &columns) && replaced(e->refill(columns, next, nextKey, &last), last);
}

bool Recordset::replaceAllRanked(const Recordset& source, const RankedRows& which, const QStringList& fields)
{
    if (!reaches(source) || takePending() || !mayReplace())
        return false;
    // A failure held by the source is reported on this set.
    if (source.takePending())
        return fail(source.e->error);
    dropBuffer();
    // The ranked field is looked up in the source, not in this table.
    const int ranked = source.e->info().find(which.field);
    if (ranked < 0)
        return fail(source.e->unknownFieldText(which.field));
    db::Copied columns;
    std::optional<qint64> last;
    return copiedColumns(source, fields, &columns) &&
           replaced(e->replaceRanked(*source.e, source.rows_, which, ranked, columns, &last), last);
}
