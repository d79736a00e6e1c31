#include "recordset.h"

#include "platform/db/sqlite/connection.h"
#include "failuretext.h"
#include "platform/db/postgres/pgconnection.h"
#include "platform/db/postgres/pgrecordset.h"
#include "setrows.h"
#include "sqlvalue.h"

#include <sqlite3.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace
{

using Step = SetRows::Step;

// A statement of its own, finalised when it goes.
struct Statement {
    sqlite3_stmt* st = nullptr;
    ~Statement() { sqlite3_finalize(st); }
    bool prepare(sqlite3* db, const QString& sql)
    {
        const QByteArray text = sql.toUtf8();
        return sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr) == SQLITE_OK;
    }
};

// Defined with the whole-table work below.
int bindStored(sqlite3_stmt* st, int index, const QVariant& value);

} // namespace

// The set's rows go by rowid.
struct Recordset::Impl : SetRows {
    std::shared_ptr<Connection> conn;
    std::shared_ptr<const TableInfo> info;
    bool noMatch = false;
    enum class Mode { None, Edit, New } mode = Mode::None;
    qint64 editRow = 0;
    std::map<int, QVariant> buffer;
    qint64 lastModified = 0;
    QString badField; // a field setValue() was given that the table lacks
    mutable QString error;
    mutable QString pendingRead; // a value() that failed, not yet reported

    const QString& file() const { return conn->fileName(); }
    const QString& table() const { return info->name; }

    QString membership(QVariantList& binds) const
    {
        return SetRows::membership(QStringLiteral("rowid"), binds, [](const QVariantList&) { return QStringLiteral("?"); });
    }

    // False, with the pending value() failure as the error, when one waits
    // to be reported; a checked call starts with it.
    bool takePending() const
    {
        if (pendingRead.isEmpty())
            return false;
        error = pendingRead;
        pendingRead.clear();
        return true;
    }

    QSqlQuery* run(const QString& sql, const QVariantList& binds) const
    {
        QSqlQuery& q = conn->statement(sql);
        for (int i = 0; i < binds.size(); ++i)
            q.bindValue(i, binds[i]);
        if (!q.exec()) {
            error = readErrorText(failureCode(q.lastError()));
            q.finish();
            return nullptr;
        }
        return &q;
    }

    // Steps to the next row of a query: false with `error` set when the step
    // failed; otherwise *row says whether there was one.
    bool fetch(QSqlQuery* q, bool* row) const
    {
        *row = q->next();
        if (!*row && q->lastError().isValid()) {
            error = readErrorText(failureCode(q->lastError()));
            q->finish();
            return false;
        }
        return true;
    }

    // The query standing on `row` with `columns` read, `found` telling
    // whether the row is there; nullptr, with the failure kept for the next
    // checked call, when the read failed.
    QSqlQuery* readRow(const QString& columns, qint64 row, bool* found) const
    {
        QSqlQuery* q = run(QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + info->quoted +
                               QStringLiteral(" WHERE rowid = ?"),
                           {row});
        if (q && fetch(q, found))
            return q;
        if (pendingRead.isEmpty())
            pendingRead = error;
        return nullptr;
    }

    bool step(Step s, qint64 from, std::optional<qint64>* out) const
    {
        QVariantList binds;
        QString sql = QStringLiteral("SELECT rowid FROM ") + info->quoted + QStringLiteral(" WHERE ");
        if (s == Step::After || s == Step::Before) {
            sql += s == Step::After ? QStringLiteral("rowid > ? AND ") : QStringLiteral("rowid < ? AND ");
            binds << from;
        }
        sql += membership(binds);
        sql += (s == Step::First || s == Step::After) ? QStringLiteral(" ORDER BY rowid LIMIT 1")
                                                      : QStringLiteral(" ORDER BY rowid DESC LIMIT 1");
        return firstRowid(sql, binds, out);
    }

    // The rowid in the first row the query returns, if any; false when the
    // read failed.
    bool firstRowid(const QString& sql, const QVariantList& binds, std::optional<qint64>* out) const
    {
        out->reset();
        QSqlQuery* q = run(sql, binds);
        bool row = false;
        if (!q || !fetch(q, &row))
            return false;
        if (row)
            *out = q->value(0).toLongLong();
        q->finish();
        return true;
    }

    bool exists(qint64 r, bool* found) const
    {
        QSqlQuery* q =
            run(QStringLiteral("SELECT 1 FROM ") + info->quoted + QStringLiteral(" WHERE rowid = ?"), {r});
        if (!q || !fetch(q, found))
            return false;
        q->finish();
        return true;
    }

    // The field that is the rowid itself, or -1.
    int keyColumn() const
    {
        for (int c = 0; c < info->columns.size(); ++c)
            if (info->columns[c].rowid)
                return c;
        return -1;
    }

    // The rowid of the row whose key is `key`, read back as SQLite converted
    // it; false, with the error set, when the read failed.
    bool rowWithKey(const QVariant& key, std::optional<qint64>* out) const
    {
        return firstRowid(QStringLiteral("SELECT rowid FROM ") + info->quoted + QStringLiteral(" WHERE ") +
                              info->columns[keyColumn()].quoted + QStringLiteral(" = ?"),
                          {key}, out);
    }

    Stepper stepper() const
    {
        return [this](Step s, qint64 from, std::optional<qint64>* r) { return step(s, from, r); };
    }
    std::function<void()> dropping()
    {
        return [this] { dropBuffer(); };
    }

    bool goToEnd(Step s) { return !takePending() && SetRows::goToEnd(s, stepper(), dropping()); }

    void dropBuffer()
    {
        mode = Mode::None;
        buffer.clear();
        badField.clear();
    }

    bool fail(const QString& text) const
    {
        error = text;
        return false;
    }

    QString noCurrentText() const
    {
        return QStringLiteral("Няма текущ запис в таблицата %1 (файл %2).").arg(table(), file());
    }

    QString unknownFieldText(const QString& field) const
    {
        return QStringLiteral("Полето %1 липсва в таблицата %2 (файл %3).").arg(field, table(), file());
    }

    QString notEditingText() const
    {
        return QStringLiteral("Записът не е отворен за промяна (таблица %1, файл %2).").arg(table(), file());
    }

    QString readErrorText(int code) const
    {
        if (code == SQLITE_READONLY_DBMOVED || (code & 0xff) == SQLITE_CANTOPEN)
            return missingFileText(file());
        // A file that no longer reads as a database was damaged while open.
        const QString text =
            fileReadFailureText((code & 0xff) == SQLITE_NOTADB ? SQLITE_CORRUPT : code, file());
        if (!text.isEmpty())
            return text;
        // A table or field changed or removed under the set, among others.
        return QStringLiteral("Таблицата %1 във файла %2 не може да бъде прочетена.").arg(table(), file());
    }

    QString goneText() const
    {
        return QStringLiteral("Записът вече не съществува в таблицата %1 (файл %2).").arg(table(), file());
    }

    // The SQLite code of a statement that just failed, read before anything
    // else runs on the connection; -1 when unknown.
    int failureCode(const QSqlError& e) const
    {
        bool ok = false;
        const int code = e.nativeErrorCode().toInt(&ok);
        const int extended = sqlite3_extended_errcode(conn->handle());
        if (extended != SQLITE_OK && (!ok || (extended & 0xff) == (code & 0xff)))
            return extended;
        return ok ? code : -1;
    }

    QString writeErrorText(int code, bool removing) const
    {
        const QString outcome =
            removing ? QStringLiteral("Записът не е изтрит.") : QStringLiteral("Записът не е съхранен.");
        const QString text = fileWriteFailureText(code, file(), outcome);
        if (!text.isEmpty())
            return text;
        return QStringLiteral("Стойностите не отговарят на полетата на таблицата %1 във файла %2. ")
                   .arg(table(), file()) +
               outcome;
    }

    // Runs a change; the number of rows it changed, or -1 with `error` set.
    int write(const QString& sql, const QVariantList& binds, bool removing)
    {
        QSqlQuery& q = conn->statement(sql);
        for (int i = 0; i < binds.size(); ++i)
            q.bindValue(i, binds[i]);
        const Connection::ChangeMark before = conn->changeMark();
        if (!q.exec()) {
            error = writeErrorText(failureCode(q.lastError()), removing);
            q.finish();
            return -1;
        }
        const int changed = std::max(q.numRowsAffected(), 0);
        q.finish();
        conn->accountWrite(before, *info);
        return changed;
    }

    // The columns of a copy of `fields` from `source`'s table (the fields
    // bear the same names in both): " (target columns) SELECT " in `insert`,
    // the source's in `read`. False with the error set when one is missing.
    bool copiedColumns(const Impl& source, const QStringList& fields, QString* insert, QString* read)
    {
        QStringList target, from;
        for (const QString& name : fields) {
            const int c = info->find(name);
            if (c < 0)
                return fail(unknownFieldText(name));
            const int s = source.info->find(name);
            if (s < 0)
                return fail(source.unknownFieldText(name));
            target << info->columns[c].quoted;
            from << source.info->columns[s].quoted;
        }
        *insert = QStringLiteral(" (") + target.join(QLatin1Char(',')) + QStringLiteral(") SELECT ");
        *read = from.join(QLatin1Char(','));
        return true;
    }

    // `source`'s table as this connection names it; a table of another file
    // is attached read-only (the attach never creates the file) until
    // detachSource(). False, with the error that `failureText` words for
    // SQLite's code, when it cannot be.
    bool attachSource(const Impl& source, const std::function<QString(int code)>& failureText, QString* table)
    {
        const bool sameFile = source.conn == conn;
        *table = (sameFile ? QStringLiteral("main.") : QStringLiteral("fz_source.")) + source.info->quoted;
        if (sameFile)
            return true;
        // A transaction that copies from it attached it before it began
        // (SQLite attaches no file inside a transaction).
        if (!conn->transactionSource().isEmpty()) {
            if (conn->transactionSource() != source.conn->path())
                return fail(failureText(SQLITE_ERROR));
            // Every page of the table read through the attachment before the
            // copy writes (a count walks them without decoding a row): a
            // read that fails then is the source's, named so (within the
            // copy, SQLite does not tell which file failed), and the copy
            // finds the pages read.
            sqlite3* db = conn->handle();
            Statement read;
            if (read.prepare(db, QStringLiteral("SELECT count(*) FROM ") + *table + QStringLiteral(" NOT INDEXED"))) {
                int rc;
                while ((rc = sqlite3_step(read.st)) == SQLITE_ROW) {
                }
                if (rc == SQLITE_DONE)
                    return true;
            }
            return fail(source.readErrorText(sqlite3_extended_errcode(db)));
        }
        sqlite3* db = conn->handle();
        Statement attach;
        const QString uri = QUrl::fromLocalFile(source.conn->path()).toString(QUrl::FullyEncoded) +
                            QStringLiteral("?mode=ro");
        if (!attach.prepare(db, QStringLiteral("ATTACH DATABASE ? AS fz_source")))
            return fail(writeErrorText(sqlite3_extended_errcode(db), false));
        bindStored(attach.st, 1, uri);
        if (sqlite3_step(attach.st) != SQLITE_DONE)
            return fail(failureText(sqlite3_extended_errcode(db)));
        return true;
    }

    // Whether the set's rows can all be read now, through its own
    // connection; false with the error set when not.
    bool rowsReadable(const QString& columns) const
    {
        sqlite3* db = conn->handle();
        QVariantList binds;
        Statement read;
        if (read.prepare(db, QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + info->quoted +
                                 QStringLiteral(" WHERE ") + membership(binds))) {
            for (int i = 0; i < binds.size(); ++i)
                bindStored(read.st, i + 1, binds[i]);
            int rc;
            while ((rc = sqlite3_step(read.st)) == SQLITE_ROW) {
            }
            if (rc == SQLITE_DONE)
                return true;
        }
        return fail(readErrorText(sqlite3_extended_errcode(db)));
    }

    void detachSource(const Impl& source)
    {
        if (source.conn != conn && conn->transactionSource().isEmpty())
            sqlite3_exec(conn->handle(), "DETACH DATABASE fz_source", nullptr, nullptr, nullptr);
    }

    // Deletes every row of the table and adds rows through `insertSql`, one
    // statement for each call of `addRow` (which binds and steps it, answering
    // a failure text, empty when it worked), in one transaction: on failure the
    // table is as it was. `leave` runs once the transaction has ended.
    // `failureText` words a failure of SQLite's own (a write of this file's
    // by default).
    bool replaceRows(const QString& insertSql, qsizetype count,
                     const std::function<QString(sqlite3_stmt*)>& addRow, const std::function<void()>& leave,
                     std::function<QString(int code)> failureText = {})
    {
        sqlite3* db = conn->handle();
        if (!failureText)
            failureText = [this](int code) { return writeErrorText(code, false); };
        auto sqliteFailure = [&] { return failureText(sqlite3_extended_errcode(db)); };
        // Inside a click's transaction, a savepoint of its own.
        const bool nested = !sqlite3_get_autocommit(db);
        auto failWith = [&](bool begun, const QString& text) {
            if (begun && nested) {
                sqlite3_exec(db, "ROLLBACK TO fz_replace; RELEASE fz_replace", nullptr, nullptr, nullptr);
                conn->markAllStale();
            } else if (begun) {
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            }
            leave();
            return fail(text);
        };
        if (sqlite3_exec(db, nested ? "SAVEPOINT fz_replace" : "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) !=
            SQLITE_OK)
            return failWith(false, sqliteFailure());
        {
            Statement remove, insert;
            if (!remove.prepare(db, QStringLiteral("DELETE FROM main.") + info->quoted) ||
                sqlite3_step(remove.st) != SQLITE_DONE)
                return failWith(true, sqliteFailure());
            // A whole-table delete reaches no hook.
            conn->noteUnhookedRemovals();
            if (!insert.prepare(db, insertSql))
                return failWith(true, sqliteFailure());
            for (qsizetype i = 0; i < count; ++i) {
                if (const QString failure = addRow(insert.st); !failure.isEmpty())
                    return failWith(true, failure);
                sqlite3_reset(insert.st);
            }
        }
        // The table was emptied first, so every row it holds now is new.
        Statement added;
        if (!added.prepare(db, QStringLiteral("SELECT max(rowid) FROM main.") + info->quoted) ||
            sqlite3_step(added.st) != SQLITE_ROW)
            return failWith(true, sqliteFailure());
        const bool any = sqlite3_column_type(added.st, 0) != SQLITE_NULL;
        const qint64 last = sqlite3_column_int64(added.st, 0);
        sqlite3_finalize(added.st);
        added.st = nullptr;
        if (sqlite3_exec(db, nested ? "RELEASE fz_replace" : "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            return failWith(true, sqliteFailure());
        leave();
        // The set is now the table's rows: the rowids up to the last one,
        // which one range finds in order.
        if (any) {
            openMax = last;
            own.clear();
        }
        // Stored: a first row that cannot be read now is the next call's failure.
        if (!goToEnd(Step::First))
            pendingRead = error;
        return true;
    }

    // The rows of the set (or of them those of `only`) with `fields` as
    // text, in rowid order, straight through SQLite: the texts are read in
    // place, without a QVariant per field.
    bool visitRows(const QStringList& fields, const QVector<Bookmark>* only,
                   const std::function<void(const QStringView* values)>& visit)
    {
        if (takePending())
            return false;
        QString sql = QStringLiteral("SELECT rowid");
        for (const QString& field : fields) {
            const int c = info->find(field);
            if (c < 0)
                return fail(unknownFieldText(field));
            sql += QStringLiteral(", ") + info->columns[c].quoted;
        }
        sql += QStringLiteral(" FROM ") + info->quoted +
               (only ? QStringLiteral(" WHERE rowid = ?") : QStringLiteral(" ORDER BY rowid"));
        sqlite3* db = conn->handle();
        Statement q;
        if (!q.prepare(db, sql))
            return fail(readErrorText(sqlite3_extended_errcode(db)));
        std::vector<Bookmark> chosen;
        if (only) {
            chosen.assign(only->begin(), only->end());
            std::sort(chosen.begin(), chosen.end());
            chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
        }
        const int n = int(fields.size());
        std::vector<QStringView> row(std::size_t(std::max(n, 1)));
        auto stepThrough = [&] {
            int rc = SQLITE_OK;
            while ((rc = sqlite3_step(q.st)) == SQLITE_ROW) {
                if (!isMember(sqlite3_column_int64(q.st, 0)))
                    continue;
                for (int i = 0; i < n; ++i) {
                    const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(q.st, i + 1));
                    row[std::size_t(i)] =
                        text ? QStringView(text, sqlite3_column_bytes16(q.st, i + 1) / 2) : QStringView();
                }
                visit(row.data());
            }
            return rc == SQLITE_DONE;
        };
        if (!only)
            return stepThrough() || fail(readErrorText(sqlite3_extended_errcode(db)));
        for (const Bookmark r : chosen) {
            sqlite3_reset(q.st);
            sqlite3_bind_int64(q.st, 1, r);
            if (!stepThrough())
                return fail(readErrorText(sqlite3_extended_errcode(db)));
        }
        return true;
    }

    // The rows of the cache that match, with the fields checked and loaded;
    // nullptr with `error` set otherwise.
    const RowBits* matches(const Criteria& criteria, const std::vector<qint64>** rowids)
    {
        std::vector<int> columns;
        QString unknown;
        if (!criteriaColumns(*info, criteria.node().get(), &columns, &unknown)) {
            error = unknownFieldText(unknown);
            return nullptr;
        }
        int code = 0;
        TableCache* cache = conn->cache(info, &code);
        if (!cache) {
            error = readErrorText(code);
            return nullptr;
        }
        if (!cache->load(conn->handle(), columns, nullptr)) {
            error = readErrorText(sqlite3_extended_errcode(conn->handle()));
            return nullptr;
        }
        *rowids = &cache->rowids();
        return &cache->matches(criteria.node().get());
    }

    // For criteria of the form `key = value`: true, with `rows` holding that
    // row when it is in the set; the rows are then neither read nor
    // searched. False for criteria of any other form. `ok` is false (with
    // the error set) when the row could not be read.
    bool keyMatch(const Criteria& criteria, std::vector<qint64>& rows, bool& ok) const
    {
        std::optional<qint64> row;
        if (!keyEquality(*info, criteria.node().get(), &row))
            return false;
        rows.clear();
        ok = true;
        bool found = false;
        if (row && isMember(*row)) {
            ok = exists(*row, &found);
            if (ok && found)
                rows.push_back(*row);
        }
        return true;
    }

    bool find(const Criteria& criteria, Step s)
    {
        noMatch = true;
        if (takePending())
            return false;
        std::vector<qint64> keyed;
        bool ok = true;
        if (keyMatch(criteria, keyed, ok)) {
            if (!ok)
                return false;
            dropBuffer();
            if (keyed.empty())
                return true;
            const qint64 r = keyed.front();
            const bool placed = s == Step::First || s == Step::Last ||
                                (s == Step::After && (bof || (!eof && r > current))) ||
                                (s == Step::Before && (eof || (!bof && r < current)));
            if (placed) {
                goTo(r);
                noMatch = false;
            }
            return true;
        }
        const std::vector<qint64>* ids = nullptr;
        const RowBits* hits = matches(criteria, &ids);
        if (!hits)
            return false;
        dropBuffer();
        const std::size_t i = cachedFind(*hits, *ids, *this, s);
        if (i != RowBits::npos) {
            goTo((*ids)[i]);
            noMatch = false;
        }
        return true;
    }
};

Recordset::Recordset() : d(std::make_unique<Impl>()) {}
Recordset::Recordset(std::unique_ptr<PgRecordset> server) : d(std::make_unique<Impl>()), server_(std::move(server)) {}
Recordset::~Recordset() = default;

std::unique_ptr<Recordset> Recordset::create(std::shared_ptr<Connection> connection,
                                             std::shared_ptr<const TableInfo> table, QString* error)
{
    std::unique_ptr<Recordset> set(new Recordset);
    set->d->conn = std::move(connection);
    set->d->info = std::move(table);
    QSqlQuery* q = set->d->run(QStringLiteral("SELECT max(rowid) FROM ") + set->d->info->quoted, {});
    if (!q) {
        if (error)
            *error = set->d->error;
        return nullptr;
    }
    bool row = false;
    const bool read = set->d->fetch(q, &row);
    if (read) {
        if (row && !q->value(0).isNull())
            set->d->openMax = q->value(0).toLongLong();
        q->finish();
    }
    if (!read || !set->moveFirst()) {
        if (error)
            *error = set->d->error;
        return nullptr;
    }
    return set;
}

QString Recordset::tableName() const
{
    if (server_)
        return server_->tableName();
    return d->info->name;
}

QStringList Recordset::fieldNames() const
{
    if (server_)
        return server_->fieldNames();
    QStringList names;
    for (const ColumnInfo& c : d->info->columns)
        names.append(c.name);
    return names;
}

bool Recordset::hasField(const QString& name) const
{
    if (server_)
        return server_->hasField(name);
    return d->info->find(name) >= 0;
}

QStringList Recordset::missingFields(const QStringList& fields) const
{
    if (server_)
        return server_->missingNow(fields);
    QStringList missing;
    for (const QString& name : fields)
        if (!hasField(name) && !missing.contains(name))
            missing << name;
    return missing;
}

bool Recordset::bof() const
{
    if (server_)
        return server_->bof();
    return d->bof;
}

bool Recordset::eof() const
{
    if (server_)
        return server_->eof();
    return d->eof;
}

ReadResult<int> Recordset::recordCount() const
{
    if (server_)
        return server_->recordCount();
    if (d->takePending())
        return ReadResult<int>::failure();
    QVariantList binds;
    const QString sql = QStringLiteral("SELECT count(*) FROM ") + d->info->quoted +
                        QStringLiteral(" WHERE ") + d->membership(binds);
    QSqlQuery* q = d->run(sql, binds);
    bool row = false;
    if (!q || !d->fetch(q, &row))
        return ReadResult<int>::failure();
    const int n = row ? q->value(0).toInt() : 0;
    q->finish();
    return n;
}

bool Recordset::moveFirst()
{
    if (server_)
        return server_->moveFirst();
    return d->goToEnd(Step::First);
}

bool Recordset::moveLast()
{
    if (server_)
        return server_->moveLast();
    return d->goToEnd(Step::Last);
}

bool Recordset::moveNext()
{
    if (server_)
        return server_->moveNext();
    return !d->takePending() && d->SetRows::moveNext(d->stepper(), d->dropping());
}

bool Recordset::movePrevious()
{
    if (server_)
        return server_->movePrevious();
    return !d->takePending() && d->SetRows::movePrevious(d->stepper(), d->dropping());
}

Recordset::Position Recordset::position() const
{
    if (server_)
        return server_->position();
    return {d->current, d->bof, d->eof};
}

void Recordset::restore(const Position& at)
{
    if (server_)
        return server_->restore(at);
    d->dropBuffer();
    d->pendingRead.clear();
    d->current = at.row;
    d->bof = at.bof;
    d->eof = at.eof;
}

Recordset::Bookmark Recordset::bookmark() const
{
    if (server_)
        return server_->bookmark();
    return d->onRow() ? d->current : 0;
}

ReadResult<bool> Recordset::setBookmark(Bookmark mark)
{
    if (server_)
        return server_->setBookmark(mark);
    if (d->takePending())
        return ReadResult<bool>::failure();
    bool found = false;
    if (d->isMember(mark) && !d->exists(mark, &found))
        return ReadResult<bool>::failure();
    d->dropBuffer();
    if (!found) {
        d->fail(d->goneText());
        return false;
    }
    d->goTo(mark);
    return true;
}

ReadResult<bool> Recordset::hasCurrent() const
{
    if (server_)
        return server_->hasCurrent();
    if (d->takePending())
        return ReadResult<bool>::failure();
    bool found = false;
    if (d->onRow() && !d->exists(d->current, &found))
        return ReadResult<bool>::failure();
    return found;
}

bool Recordset::readsOk() const
{
    if (server_)
        return server_->readsOk();
    return !d->takePending();
}

QVariant Recordset::value(const QString& field) const
{
    if (server_)
        return server_->value(field);
    const int c = d->info->find(field);
    if (c < 0) {
        d->error = d->unknownFieldText(field);
        if (d->pendingRead.isEmpty())
            d->pendingRead = d->error;
        return QVariant();
    }
    if (d->mode != Impl::Mode::None) {
        auto it = d->buffer.find(c);
        if (it != d->buffer.end())
            return it->second;
        if (d->mode == Impl::Mode::New)
            return d->info->columns[c].defaultValue;
    }
    const qint64 row = d->mode == Impl::Mode::Edit ? d->editRow : d->current;
    if (d->mode == Impl::Mode::None && !d->onRow())
        return QVariant();
    bool found = false;
    QSqlQuery* q = d->readRow(d->info->columns[c].quoted, row, &found);
    if (!q)
        return QVariant();
    QVariant v;
    if (found)
        v = fromStored(q->value(0));
    q->finish();
    return v;
}

QVector<QVariant> Recordset::rowValues(const QStringList& fields) const
{
    if (server_)
        return server_->rowValues(fields);
    QVector<QVariant> out(fields.size());
    QStringList columns;
    QVector<int> at; // where each column read goes in `out`
    for (int i = 0; i < fields.size(); ++i) {
        const int c = d->info->find(fields[i]);
        // In an edit, a field still as stored is read with the rest.
        const bool buffered = c >= 0 && d->mode != Impl::Mode::None &&
                              (d->buffer.count(c) || d->mode == Impl::Mode::New);
        if (c < 0 || buffered) {
            out[i] = value(fields[i]); // the buffer's, or a missing field's failure
            continue;
        }
        columns << d->info->columns[c].quoted;
        at << i;
    }
    if (columns.isEmpty() || !d->pendingRead.isEmpty())
        return out;
    const qint64 row = d->mode == Impl::Mode::Edit ? d->editRow : d->current;
    if (d->mode == Impl::Mode::None && !d->onRow())
        return out;
    bool found = false;
    QSqlQuery* q = d->readRow(columns.join(QLatin1Char(',')), row, &found);
    if (!q)
        return out;
    if (found)
        for (int k = 0; k < at.size(); ++k)
            out[at[k]] = fromStored(q->value(k));
    q->finish();
    return out;
}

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
    return a.isNull() == b.isNull() && a.typeId() == b.typeId() && a == b;
}

} // namespace

ReadResult<Recordset::RowChange> Recordset::changeSince(const Stamp& stamp, Stamp* now) const
{
    using Result = ReadResult<RowChange>;
    QVector<QVariant> fresh;
    bool found = false;
    if (server_) {
        if (!server_->freshRow(stamp.row, &fresh, &found))
            return Result::failure();
    } else {
        if (d->takePending())
            return Result::failure();
        QStringList columns;
        for (const ColumnInfo& c : d->info->columns)
            columns << c.quoted;
        QSqlQuery* q = d->run(QStringLiteral("SELECT ") + columns.join(QLatin1Char(',')) + QStringLiteral(" FROM ") +
                                  d->info->quoted + QStringLiteral(" WHERE rowid = ?"),
                              {stamp.row});
        if (!q || !d->fetch(q, &found))
            return Result::failure();
        if (found)
            for (int c = 0; c < columns.size(); ++c)
                fresh << fromStored(q->value(c));
        else
            d->error = d->goneText();
        q->finish();
    }
    if (now)
        *now = found ? Stamp{stamp.row, fresh} : Stamp{};
    if (!found)
        return RowChange::Removed;
    if (fresh.size() != stamp.values.size())
        return RowChange::Changed;
    for (int c = 0; c < fresh.size(); ++c)
        if (!sameStored(fresh[c], stamp.values[c]))
            return RowChange::Changed;
    return RowChange::None;
}

void Recordset::addNew()
{
    if (server_)
        return server_->addNew();
    d->dropBuffer();
    d->mode = Impl::Mode::New;
}

bool Recordset::edit()
{
    if (server_)
        return server_->edit();
    if (d->takePending())
        return false;
    bool found = false;
    if (d->onRow() && !d->exists(d->current, &found))
        return false;
    d->dropBuffer();
    if (!found)
        return d->fail(d->noCurrentText());
    d->mode = Impl::Mode::Edit;
    d->editRow = d->current;
    return true;
}

bool Recordset::setValue(const QString& field, const QVariant& value)
{
    if (server_)
        return server_->setValue(field, value);
    const int c = d->info->find(field);
    if (c < 0) {
        // The save must not drop what was typed for it without a word.
        if (d->mode != Impl::Mode::None && d->badField.isEmpty())
            d->badField = d->unknownFieldText(field);
        return d->fail(d->unknownFieldText(field));
    }
    if (d->mode == Impl::Mode::None)
        return d->fail(d->notEditingText());
    d->buffer[c] = toStored(value);
    return true;
}

bool Recordset::update()
{
    if (server_)
        return server_->update();
    if (d->takePending())
        return false;
    if (d->mode == Impl::Mode::None)
        return d->fail(d->notEditingText());
    if (!d->badField.isEmpty())
        return d->fail(d->badField + QStringLiteral(" Записът не е съхранен."));
    // One statement each: SQLite stores it whole or not at all.
    QVariantList binds;
    QString sql;
    if (d->mode == Impl::Mode::New) {
        if (d->buffer.empty()) {
            sql = QStringLiteral("INSERT INTO ") + d->info->quoted + QStringLiteral(" DEFAULT VALUES");
        } else {
            QStringList names, marks;
            for (const auto& [c, v] : d->buffer) {
                names << d->info->columns[c].quoted;
                marks << QStringLiteral("?");
                binds << v;
            }
            sql = QStringLiteral("INSERT INTO ") + d->info->quoted + QStringLiteral(" (") +
                  names.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") + marks.join(QLatin1Char(',')) +
                  QLatin1Char(')');
        }
    } else {
        if (d->buffer.empty()) {
            d->dropBuffer();
            return true;
        }
        QStringList sets;
        for (const auto& [c, v] : d->buffer) {
            sets << d->info->columns[c].quoted + QStringLiteral(" = ?");
            binds << v;
        }
        binds << d->editRow;
        sql = QStringLiteral("UPDATE ") + d->info->quoted + QStringLiteral(" SET ") +
              sets.join(QLatin1Char(',')) + QStringLiteral(" WHERE rowid = ?");
    }
    const int changed = d->write(sql, binds, false);
    if (changed < 0)
        return false;   // the buffer stays, so the caller may try again or cancel
    if (changed == 0) { // a trigger may skip the row without an error
        bool found = true;
        if (d->mode == Impl::Mode::Edit && !d->exists(d->editRow, &found))
            return false;
        return d->fail(found ? d->writeErrorText(-1, false) : d->goneText());
    }
    if (d->mode == Impl::Mode::New) {
        const qint64 r = sqlite3_last_insert_rowid(d->conn->handle());
        d->addOwn(r);
        d->lastModified = r;
    } else if (const int key = d->keyColumn(); key >= 0 && d->buffer.count(key)) {
        // The hook tells of the new row only, not of the old one gone: it is
        // read again. A new key moves the row: it stays the set's row, and
        // current when it was.
        d->conn->noteChange(*d->info, d->editRow);
        std::optional<qint64> moved;
        if (!d->rowWithKey(d->buffer[key], &moved)) {
            // The row is stored, but where it went could not be read: the
            // set's next checked call reports it instead of losing the row.
            if (d->pendingRead.isEmpty())
                d->pendingRead = d->error;
        } else if (moved) {
            d->addOwn(*moved);
            if (d->onRow() && d->current == d->editRow)
                d->current = *moved;
        }
    }
    d->dropBuffer();
    return true;
}

void Recordset::cancelUpdate()
{
    if (server_)
        return server_->cancelUpdate();
    d->dropBuffer();
}

bool Recordset::editing() const
{
    if (server_)
        return server_->editing();
    return d->mode != Impl::Mode::None;
}

Recordset::Bookmark Recordset::lastModified() const
{
    if (server_)
        return server_->lastModified();
    return d->lastModified;
}

bool Recordset::remove()
{
    if (server_)
        return server_->remove();
    if (d->takePending())
        return false;
    d->dropBuffer();
    if (!d->onRow())
        return d->fail(d->noCurrentText());
    const int changed =
        d->write(QStringLiteral("DELETE FROM ") + d->info->quoted + QStringLiteral(" WHERE rowid = ?"),
                 {d->current}, true);
    if (changed < 0)
        return false;
    if (changed == 0) {
        bool found = false;
        if (!d->exists(d->current, &found))
            return false;
        return d->fail(found ? d->writeErrorText(-1, true) : d->goneText());
    }
    return true;
}

bool Recordset::findFirst(const Criteria& criteria)
{
    if (server_)
        return server_->findFirst(criteria);
    return d->find(criteria, Step::First);
}

bool Recordset::findLast(const Criteria& criteria)
{
    if (server_)
        return server_->findLast(criteria);
    return d->find(criteria, Step::Last);
}

bool Recordset::findNext(const Criteria& criteria)
{
    if (server_)
        return server_->findNext(criteria);
    return d->find(criteria, Step::After);
}

bool Recordset::findPrevious(const Criteria& criteria)
{
    if (server_)
        return server_->findPrevious(criteria);
    return d->find(criteria, Step::Before);
}

bool Recordset::noMatch() const
{
    if (server_)
        return server_->noMatch();
    return d->noMatch;
}

ReadResult<int> Recordset::count(const Criteria& criteria) const
{
    if (server_)
        return server_->count(criteria);
    if (d->takePending())
        return ReadResult<int>::failure();
    std::vector<qint64> keyed;
    bool ok = true;
    if (d->keyMatch(criteria, keyed, ok))
        return ok ? ReadResult<int>(int(keyed.size())) : ReadResult<int>::failure();
    const std::vector<qint64>* ids = nullptr;
    const RowBits* hits = d->matches(criteria, &ids);
    if (!hits)
        return ReadResult<int>::failure();
    return int(cachedCount(*hits, *ids, *d));
}

QString Recordset::whereText() const
{
    if (server_)
        return QStringLiteral("в ") + server_->connection()->place();
    return QStringLiteral("във файла ") + d->file();
}

QString Recordset::errorText() const
{
    if (server_)
        return server_->errorText();
    return d->error;
}

QString Recordset::saveFailureText() const
{
    if (server_ && server_->connection()->lost())
        return server_->connection()->writeFailureText(QStringLiteral("Записът не е съхранен."));
    return errorText();
}

bool Recordset::forEachRow(const QStringList& fields,
                           const std::function<void(const QStringView* values)>& visit) const
{
    if (server_)
        return server_->forEachRow(fields, visit);
    return d->visitRows(fields, nullptr, visit);
}

bool Recordset::forEachRow(const QVector<Bookmark>& rows, const QStringList& fields,
                           const std::function<void(const QStringView* values)>& visit) const
{
    if (server_)
        return server_->forEachRow(rows, fields, visit);
    return d->visitRows(fields, &rows, visit);
}

ReadResult<QVector<QVariant>> Recordset::values(const Criteria& criteria, const QString& field) const
{
    if (server_)
        return server_->values(criteria, field);
    using Result = ReadResult<QVector<QVariant>>;
    QVector<QVariant> out;
    if (d->takePending())
        return Result::failure();
    const int c = d->info->find(field);
    if (c < 0) {
        d->error = d->unknownFieldText(field);
        return Result::failure();
    }
    std::vector<qint64> rows;
    bool ok = true;
    if (d->keyMatch(criteria, rows, ok)) {
        if (!ok)
            return Result::failure();
    } else {
        const std::vector<qint64>* ids = nullptr;
        const RowBits* hits = d->matches(criteria, &ids);
        if (!hits)
            return Result::failure();
        for (std::size_t i = hits->nextSet(0); i != RowBits::npos; i = hits->nextSet(i + 1))
            if (d->isMember((*ids)[i]))
                rows.push_back((*ids)[i]);
    }

    // The stored values (the cache holds folded texts), a fixed number of rows
    // per statement so the prepared statement is reused; the last batch
    // repeats a row, which IN takes once.
    constexpr std::size_t batch = 64;
    QString marks = QStringLiteral("?");
    for (std::size_t i = 1; i < batch; ++i)
        marks += QStringLiteral(",?");
    const QString sql = QStringLiteral("SELECT ") + d->info->columns[c].quoted + QStringLiteral(" FROM ") +
                        d->info->quoted + QStringLiteral(" WHERE rowid IN (") + marks +
                        QStringLiteral(") ORDER BY rowid");
    for (std::size_t from = 0; from < rows.size(); from += batch) {
        QVariantList binds;
        for (std::size_t i = 0; i < batch; ++i)
            binds << rows[std::min(from + i, rows.size() - 1)];
        QSqlQuery* q = d->run(sql, binds);
        if (!q)
            return Result::failure();
        bool row = false;
        while (true) {
            if (!d->fetch(q, &row))
                return Result::failure();
            if (!row)
                break;
            out.append(fromStored(q->value(0)));
        }
        q->finish();
    }
    return out;
}

namespace
{

// Binds one value as the layer stores it: no value is NULL, Yes/No and whole
// numbers are integers.
int bindStored(sqlite3_stmt* st, int index, const QVariant& value)
{
    const QVariant v = toStored(value);
    if (!v.isValid())
        return sqlite3_bind_null(st, index);
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return sqlite3_bind_int64(st, index, v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(st, index, v.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray bytes = v.toByteArray();
        return sqlite3_bind_blob(st, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    }
    default: {
        const QString text = v.toString();
        return sqlite3_bind_text16(st, index, text.utf16(), int(text.size() * sizeof(char16_t)),
                                   SQLITE_TRANSIENT);
    }
    }
}

QVariant columnValue(sqlite3_stmt* st, int column)
{
    switch (sqlite3_column_type(st, column)) {
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_column_int64(st, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(st, column);
    case SQLITE_TEXT: {
        const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(st, column));
        return QString::fromUtf16(text, sqlite3_column_bytes16(st, column) / int(sizeof(char16_t)));
    }
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(st, column)),
                          sqlite3_column_bytes(st, column));
    default:
        return QVariant();
    }
}

} // namespace

bool Recordset::readRows(const QStringList& fields, Rows& rows, QVector<Bookmark>* marks) const
{
    if (server_)
        return server_->readRows(fields, rows, marks);
    rows.clear();
    if (marks)
        marks->clear();
    if (d->takePending())
        return false;
    QStringList columns{QStringLiteral("rowid")};
    for (const QString& name : fields) {
        const int c = d->info->find(name);
        if (c < 0)
            return d->fail(d->unknownFieldText(name));
        columns << d->info->columns[c].quoted;
    }
    QVariantList binds;
    const QString sql = QStringLiteral("SELECT ") + columns.join(QLatin1Char(',')) +
                        QStringLiteral(" FROM ") + d->info->quoted + QStringLiteral(" WHERE ") +
                        d->membership(binds) + QStringLiteral(" ORDER BY rowid");
    auto readError = [this] { return d->readErrorText(sqlite3_extended_errcode(d->conn->handle())); };
    Statement q;
    if (!q.prepare(d->conn->handle(), sql))
        return d->fail(readError());
    for (int i = 0; i < binds.size(); ++i)
        bindStored(q.st, i + 1, binds[i]);
    const int n = int(fields.size());
    int rc;
    while ((rc = sqlite3_step(q.st)) == SQLITE_ROW) {
        if (marks)
            marks->append(sqlite3_column_int64(q.st, 0));
        QVector<QVariant> row(n);
        for (int c = 0; c < n; ++c)
            row[c] = columnValue(q.st, c + 1);
        rows.append(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        rows.clear();
        if (marks)
            marks->clear();
        return d->fail(readError());
    }
    return true;
}

bool Recordset::replaceAllFrom(const Recordset& source, const QVector<Bookmark>& marks,
                               const QStringList& fields)
{
    // A program's data files are all on the server or all in its folder.
    if (server_ && source.server_)
        return server_->replaceAllFrom(*source.server_, marks, fields);
    Q_ASSERT(!server_ && !source.server_);
    if (d->takePending())
        return false;
    d->dropBuffer();
    QString insert, columns, from;
    auto sourceFailure = [&](int code) { return source.d->writeErrorText(code, false); };
    if (!d->copiedColumns(*source.d, fields, &insert, &columns) || !d->attachSource(*source.d, sourceFailure, &from))
        return false;
    sqlite3* db = d->conn->handle();
    qsizetype next = 0;
    return d->replaceRows(
        QStringLiteral("INSERT INTO main.") + d->info->quoted + insert + columns + QStringLiteral(" FROM ") + from +
            QStringLiteral(" WHERE rowid = ?"),
        marks.size(),
        [&](sqlite3_stmt* copy) {
            sqlite3_bind_int64(copy, 1, marks[next++]);
            if (sqlite3_step(copy) != SQLITE_DONE)
                return d->writeErrorText(sqlite3_extended_errcode(db), false);
            // A source row that is gone would leave the copy short.
            if (sqlite3_changes(db) != 1)
                return source.d->goneText();
            return QString();
        },
        [&] { d->detachSource(*source.d); });
}

bool Recordset::replaceAllRanked(const Recordset& source, const RankedRows& which, const QStringList& fields)
{
    if (server_ && source.server_)
        return server_->replaceAllRanked(*source.server_, which, fields);
    Q_ASSERT(!server_ && !source.server_);
    if (d->takePending())
        return false;
    if (source.d->takePending())
        return d->fail(source.d->error);
    d->dropBuffer();
    const int ranked = source.d->info->find(which.field);
    if (ranked < 0)
        return d->fail(source.d->unknownFieldText(which.field));
    QString insert, columns;
    if (!d->copiedColumns(*source.d, fields, &insert, &columns))
        return false;
    // A failure while both files are in use: the source's when its rows
    // cannot be read on their own, this file's otherwise.
    auto failureText = [&](int code) {
        return source.d->rowsReadable(columns) ? d->writeErrorText(code, false) : source.d->error;
    };
    // Only the source is opened by the attach.
    auto attachFailure = [&](int code) {
        return (code & 0xff) == SQLITE_CANTOPEN ? source.d->readErrorText(code) : failureText(code);
    };
    QString from;
    if (!d->attachSource(*source.d, attachFailure, &from))
        return false;
    sqlite3* db = d->conn->handle();

    QVariantList binds;
    const QString rows = QStringLiteral(" FROM ") + from + QStringLiteral(" WHERE ") + source.d->membership(binds);
    // The rank of a row taken is computed again for the sort: cheaper than
    // carrying every row through a subquery.
    const QString rank =
        QStringLiteral("fz_rank(") + source.d->info->columns[ranked].quoted + QStringLiteral(", ?)");
    const QString copy = QStringLiteral("INSERT INTO main.") + d->info->quoted + insert + columns + rows +
                         QStringLiteral(" AND ") + rank + QStringLiteral(" BETWEEN ? AND ? ORDER BY ") + rank +
                         QStringLiteral(" DESC, rowid");
    return d->replaceRows(
        copy, 1,
        [&](sqlite3_stmt* st) {
            int i = 0;
            for (const QVariant& bind : std::as_const(binds))
                bindStored(st, ++i, bind);
            auto* rankPointer = const_cast<Rank*>(&which.rank);
            sqlite3_bind_pointer(st, ++i, rankPointer, rankPointerType, nullptr);
            sqlite3_bind_int64(st, ++i, which.lowest);
            sqlite3_bind_int64(st, ++i, which.highest);
            sqlite3_bind_pointer(st, ++i, rankPointer, rankPointerType, nullptr);
            if (sqlite3_step(st) != SQLITE_DONE)
                return failureText(sqlite3_extended_errcode(db));
            return QString();
        },
        [&] { d->detachSource(*source.d); }, failureText);
}

namespace
{
// A failed write of a click's transaction, naming `file`; never empty.
QString notStoredText(sqlite3* db, const QString& file)
{
    const QString notStored = QStringLiteral("Записът не е съхранен.");
    const QString text = fileWriteFailureText(sqlite3_extended_errcode(db), file, notStored);
    return text.isEmpty() ? QStringLiteral("Грешка при запис във файла %1. ").arg(file) + notStored : text;
}

// The file names of the transactions open now, one entry per transaction.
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
    // A server's data file is named by its schema, as the file by its name.
    const QString name = server_ ? server_->schema() : conn_->fileName();
    std::lock_guard<std::mutex> guard(heldLock);
    if (open)
        held.append(name);
    else
        held.removeOne(name);
}

Transaction::Transaction(const Recordset& rs) : Transaction(rs, nullptr) {}

Transaction::Transaction(const Recordset& rs, const Recordset& copiesFrom) : Transaction(rs, &copiesFrom) {}

Transaction::Transaction(const Recordset& rs, const Recordset* copiesFrom)
    : conn_(rs.d->conn), rs_(&rs), copies_(copiesFrom != nullptr)
{
    if (rs.server_) {
        // One session reaches every schema of the database: a copy from
        // another data file reads it inside this transaction as it is.
        server_ = rs.server_->connection();
        if (beginOnServer(*server_, &error_))
            setOpen(true);
        return;
    }
    sqlite3* db = conn_->handle();
    const QString file = conn_->fileName();
    auto failWith = [&](const QString& failedFile) { error_ = notStoredText(db, failedFile); };
    if (!sqlite3_get_autocommit(db)) {
        // The program's own write is still open on the file: a fault of the
        // program, not another program's hold.
        error_ = QStringLiteral("Файлът %1 се записва от друго действие на програмата. Записът не е съхранен.")
                     .arg(file);
        return;
    }
    if (copiesFrom && copiesFrom->d->conn != conn_) {
        // Read-only, and read only when a copy reads it: attaching takes no lock.
        const QString path = copiesFrom->d->conn->path();
        const QString uri = QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) + QStringLiteral("?mode=ro");
        Statement attach;
        if (!attach.prepare(db, QStringLiteral("ATTACH DATABASE ? AS fz_source"))) {
            failWith(file);
            return;
        }
        bindStored(attach.st, 1, uri);
        if (sqlite3_step(attach.st) != SQLITE_DONE) {
            failWith(copiesFrom->d->conn->fileName());
            return;
        }
        conn_->setTransactionSource(path);
    }
    if (conn_->transactionSource().isEmpty()) {
        if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
            failWith(file);
            return;
        }
        setOpen(true);
        return;
    }
    // BEGIN IMMEDIATE would take both files and not tell which one failed:
    // this file is taken for writing first (a write that changes no row),
    // then the source for reading.
    const QString takeThis = QStringLiteral("DELETE FROM main.") + rs.d->info->quoted + QStringLiteral(" WHERE 0");
    QString failed;
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, takeThis.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        failed = file;
    else if (sqlite3_exec(db, "SELECT 1 FROM fz_source.sqlite_master LIMIT 1", nullptr, nullptr, nullptr) != SQLITE_OK)
        failed = copiesFrom->d->conn->fileName();
    if (!failed.isEmpty()) {
        failWith(failed);
        if (!sqlite3_get_autocommit(db))
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        detach();
        return;
    }
    setOpen(true);
}

void Transaction::detach()
{
    if (conn_->transactionSource().isEmpty())
        return;
    sqlite3_exec(conn_->handle(), "DETACH DATABASE fz_source", nullptr, nullptr, nullptr);
    conn_->setTransactionSource(QString());
}

Transaction::~Transaction()
{
    rollback();
}

bool Transaction::commit()
{
    if (!open_)
        return false;
    if (server_) {
        setOpen(false);
        // The row the click wrote is the set's current one, or the one it added.
        const Recordset::Bookmark key = copies_ ? 0 : rs_->bookmark() ? rs_->bookmark() : rs_->lastModified();
        const QString table =
            QStringLiteral("таблицата %1 на данните %2").arg(rs_->tableName(), server_->schema());
        const bool stored =
            commitOnServer(*server_, &error_, key ? QStringLiteral("записа № %1 в ").arg(key) + table : table);
        unknown_ = !stored && server_->commitUnknown();
        return stored;
    }
    sqlite3* db = conn_->handle();
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) {
        setOpen(false);
        detach();
        return true;
    }
    error_ = notStoredText(db, conn_->fileName());
    // A commit that met a reader past the wait leaves the transaction open;
    // one that failed on the disk has already undone it.
    rollback();
    return false;
}

void Transaction::rollback()
{
    if (!open_)
        return;
    setOpen(false);
    if (server_) {
        server_->rollback();
        return;
    }
    sqlite3* db = conn_->handle();
    if (!sqlite3_get_autocommit(db))
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    // A failed write may have been undone by SQLite already, unseen.
    conn_->markAllStale();
    detach();
}
