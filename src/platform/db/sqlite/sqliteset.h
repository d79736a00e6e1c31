#pragma once

#include "connection.h"

#include "platform/db/engine.h"

#include <QSqlQuery>

#include <functional>
#include <memory>

struct sqlite3_stmt;

// A record set's engine when its data file is an SQLite file of the
// program folder: the set's rows go by rowid, read through the file's one
// connection of the program, each step, row and count in one statement and
// only the columns asked for. A key compared by value is looked up alone;
// other criteria run over the columns the connection holds in memory. A
// change of the key field is followed to the row's new rowid. A copy's
// source of another file is attached read-only, and a caller's rank is an
// SQL function of the connection (fz_rank).
class SqliteSet : public db::SetEngine
{
public:
    SqliteSet(std::shared_ptr<Connection> conn, std::shared_ptr<const TableInfo> info);

    FZ_SET_ENGINE_CALLS

private:
    const QString& file() const { return conn_->fileName(); }
    QString membership(const SetRows& set, QVariantList& binds) const;
    QSqlQuery* run(const QString& sql, const QVariantList& binds) const;
    // Steps to the next row of a query: false with `error` set when the step
    // failed; otherwise *row says whether there was one.
    bool fetch(QSqlQuery* q, bool* row) const;
    // The rowid in the first row the query returns, if any.
    bool firstRowid(const QString& sql, const QVariantList& binds, std::optional<qint64>* out) const;
    // The field that is the rowid itself, or -1.
    int keyColumn() const;
    // The SQLite code of a statement that just failed, read before anything
    // else runs on the connection; -1 when unknown.
    int failureCode(const QSqlError& e) const;
    QString readErrorText(int code) const;
    QString writeErrorText(int code, bool removing) const;
    // Runs a change; the number of rows it changed, or -1 with `error` set.
    int write(const QString& sql, const QVariantList& binds, bool removing);

    // The columns of a copy: " (target columns) SELECT " in `insert`, the
    // source's in `read`.
    void copiedColumns(const SqliteSet& source, const db::Copied& columns, QString* insert,
                       QString* read) const;
    // `source`'s table as this connection names it; a table of another file
    // is attached read-only until detachSource(). False, with the error
    // that `failureText` words for SQLite's code, when it cannot be.
    bool attachSource(const SqliteSet& source, const std::function<QString(int code)>& failureText,
                      QString* table);
    void detachSource(const SqliteSet& source);
    // Whether the set's rows can all be read now, through its own
    // connection; false with the error set when not.
    bool rowsReadable(const SetRows& set, const QString& columns) const;
    // Deletes every row of the table and adds rows through `insertSql`, one
    // statement for each call of `addRow` (which binds and steps it,
    // answering a failure text, empty when it worked), in one transaction:
    // on failure the table is as it was. `leave` runs once the transaction
    // has ended. `failureText` words a failure of SQLite's own (a write of
    // this file's by default).
    // `more` says whether another row follows; `after` runs once the rows
    // are in, inside the transaction (a failure text, empty when it worked).
    bool replaceRows(const QString& insertSql, const std::function<bool()>& more,
                     const std::function<QString(sqlite3_stmt*)>& addRow, const std::function<void()>& leave,
                     std::optional<qint64>* last, std::function<QString(int code)> failureText = {},
                     const std::function<QString()>& after = {});
    // The rows of the cache that match, with the fields checked and loaded.
    const RowBits* matches(const Criteria& criteria, const std::vector<qint64>** rowids) const;

    friend class SqliteTransaction;
    std::shared_ptr<Connection> conn_;
    std::shared_ptr<const TableInfo> info_;
};
