#pragma once

#include "criteria.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>

class Connection;
struct TableInfo;

// An updatable record set over a whole table in table order (rowid order).
// It sees others' changes to its rows (the current row is read when the set
// moves to it) but not rows others add after it was opened; its own added rows
// join its end. Rows that others delete are skipped by moves and finds.
class Recordset
{
public:
    using Bookmark = qint64;

    ~Recordset();

    QString tableName() const;
    QStringList fieldNames() const;
    bool hasField(const QString& name) const;

    bool bof() const;
    bool eof() const;
    int recordCount() const; // rows of the set that still exist

    void moveFirst();
    void moveLast();
    void moveNext();     // past the last row: eof()
    void movePrevious(); // before the first row: bof()

    // The rowid of the current row; valid only while the set has a current row.
    Bookmark bookmark() const;
    // Makes the row current; false when it is not (or no longer) in the set.
    bool setBookmark(Bookmark mark);
    bool hasCurrent() const;

    // The current row's value, read from the file now; null when no value.
    QVariant value(const QString& field) const;

    // Editing. addNew()/edit() start a buffer; setValue() writes into it (or,
    // with no buffer, fails); update() stores it in one transaction;
    // cancelUpdate() drops it. After addNew + update the current row is the
    // one that was current before addNew; the new row joins the end of the
    // set. A row whose key an edit changes stays in the set, and current.
    // Yes/No fields never written read 0. A save that stores nothing (a
    // trigger skipped the row) fails.
    void addNew();
    void edit();
    bool setValue(const QString& field, const QVariant& value);
    bool update();
    void cancelUpdate();
    bool editing() const;
    // The rowid of the row stored by the last update() of an addNew.
    Bookmark lastModified() const;

    // Deletes the current row in one transaction; the current row then has no
    // values until the set moves.
    bool remove();

    // Finds. findNext starts after the current row, findPrevious before it,
    // no wrap-around; on no match the current row stays where it was.
    void findFirst(const Criteria& criteria);
    void findLast(const Criteria& criteria);
    void findNext(const Criteria& criteria);
    void findPrevious(const Criteria& criteria);
    bool noMatch() const;

    // The number of rows of the set that match, counted in one query.
    int count(const Criteria& criteria) const;
    // The values of one field in the rows of the set that match, in table
    // order, read in one pass (for a window that compares them itself).
    QVector<QVariant> values(const Criteria& criteria, const QString& field) const;

    // The last error of an update or remove, naming the file.
    QString errorText() const;

    // Whole-table work for scratch copies (a list rebuilt from empty).
    using Rows = QVector<QVector<QVariant>>;
    // The values of `fields` in every row of the set, in table order, read in
    // one pass. False with errorText() naming the file when the read fails.
    bool readRows(const QStringList& fields, Rows& rows) const;
    // Deletes every row of the table and adds `rows` (values of `fields` in
    // that order), in one transaction: on failure the table is as it was and
    // errorText() names the file. The set then holds exactly the new rows,
    // the first one current.
    bool replaceAll(const QStringList& fields, const Rows& rows);

private:
    friend class Database;
    Recordset();
    // nullptr with `error` set when the table cannot be read.
    static std::unique_ptr<Recordset> create(std::shared_ptr<Connection> connection,
                                             std::shared_ptr<const TableInfo> table, QString* error);
    struct Impl;
    std::unique_ptr<Impl> d;
};
