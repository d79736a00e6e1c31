#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <memory>

namespace oldimport
{

// One Access (Jet 3 or Jet 4) data file of the old program, read through
// Debian's mdbtools (libmdb) and only read. Texts come as they are stored:
// Jet 4's in Unicode, Jet 3's in the Windows-1251 code page of a Bulgarian
// file (libmdb's own default would take them as Windows-1252).
class AccessFile
{
public:
    // Why a file or a table cannot be read.
    enum class Fault { None, Missing, NotAccess, Damaged, Password, Unreadable };

    struct Column {
        QString name; // as the file spells it
        int type = 0; // libmdb's MDB_* type
    };

    // One table, its rows read one at a time in table order, deleted rows passed over.
    class Table
    {
    public:
        ~Table();
        const QVector<Column>& columns() const { return columns_; }
        // The rows the table's definition counts (deleted rows not counted).
        qint64 rowCount() const { return rowCount_; }
        // The last AutoNumber the table gave (0 when it has none): kept in its
        // definition page, also when the rows that had the highest numbers
        // were deleted.
        qint64 lastAutoNumber() const { return lastAutoNumber_; }
        // The next row's values into `values` (one per column: a QString for
        // a text or memo, qint64 for a whole number, Yes/No as 0 or 1, double
        // for other numbers, QDate or QDateTime for a date; null when the
        // field holds no value). False at the end; then failed() tells
        // whether the table could not be read whole.
        bool next(QVector<QVariant>* values);
        bool failed() const { return failed_; }

    private:
        friend class AccessFile;
        struct Reading;
        std::unique_ptr<Reading> r_;
        QVector<Column> columns_;
        qint64 rowCount_ = 0;
        qint64 lastAutoNumber_ = 0;
        qint64 fetched_ = 0;
        bool failed_ = false;
    };

    AccessFile();
    ~AccessFile();
    AccessFile(const AccessFile&) = delete;
    AccessFile& operator=(const AccessFile&) = delete;

    // Opens the file read-only; false with fault() set when it is not there,
    // not an Access file, damaged or cut short, or protected by a password.
    bool open(const QString& path);
    Fault fault() const { return fault_; }
    bool isJet3() const;

    // The user tables, as the file names them.
    QStringList tables() const;
    // The table named `name` in any letter case (none: nullptr with fault()
    // None); nullptr with fault() Unreadable when its definition cannot be read.
    std::unique_ptr<Table> openTable(const QString& name);

private:
    struct Handle;
    std::unique_ptr<Handle> h_;
    QString path_;
    Fault fault_ = Fault::None;
    QStringList tables_;
};

} // namespace oldimport
