#pragma once

#include "platform/db/recordset.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace db
{
class DataEngine;
}

// One SQLite file of the program folder, opened by its name ("term.db"), or,
// when the folder holds a server's settings file (serversettings.h), the
// schema of that name on the server ("term"). Missing files and tables are
// errors whose text names them; nothing throws.
class Database
{
public:
    Database();
    ~Database();
    Database(Database&&) noexcept;
    Database& operator=(Database&&) noexcept;

    // Opens folder/fileName; never creates a file. False with errorText() set
    // when the file is missing or not a readable database.
    bool open(const QString& folder, const QString& fileName);
    bool isOpen() const;
    // The open data file was removed from the folder since it was opened
    // (data on a server have no file of the folder: never).
    bool fileRemoved() const;
    void close();
    QString fileName() const;

    // A record set over the whole table, or nullptr with errorText() set.
    std::unique_ptr<Recordset> openTable(const QString& table);

    // Opens folder/fileName and its table in one step, for a window that needs
    // the table for one operation: a record set (which keeps the file open on
    // its own), or nullptr with `error` naming the file or the table.
    static std::unique_ptr<Recordset> openTable(const QString& folder, const QString& fileName,
                                                const QString& table, QString* error);

    // How long a read or write waits for a file another program holds before
    // it fails (3 s; tests shorten it). Applies to files opened afterwards.
    static void setBusyWait(int ms);
    static int busyWait();
    // The waits for another program's hold that began on the file at `path`
    // since the program started: one per statement that met the hold, as
    // long as the wait lasted. Tests count them.
    static int busyWaits(const QString& path);

    // The other workstations connected to the data now, as the server names
    // them; none for data files. False with errorText() when that cannot be told.
    bool otherWorkstations(QStringList* who);

    // Bulgarian error text naming the file (and table).
    QString errorText() const;

    // Bytes that the in-memory search columns of the file take (for measurements).
    std::size_t heldBytes() const;

    // Creates a database file from a schema script (statements separated by
    // ";"), only when the file does not exist yet. Used by the build and tests.
    static bool createFromSchema(const QString& schemaPath, const QString& dbPath, QString* error);

    // Runs one SQL statement on the file (tests and tools only; windows never write SQL).
    bool exec(const QString& statement, QString* error = nullptr);
    // The same with `values` bound to the statement's "?" in order. A repeated
    // statement is prepared once, so bulk inserts between "BEGIN" and
    // "COMMIT" are fast.
    bool exec(const QString& statement, const QVariantList& values, QString* error = nullptr);
    // Rows of a SELECT (tests and tools only).
    QVector<QVector<QVariant>> query(const QString& statement, QString* error = nullptr);

private:
    std::unique_ptr<db::DataEngine> data_;
    bool keepFailure_ = false; // the open's failure stays the text of every table
    QString error_;
    QString fileName_;
};
