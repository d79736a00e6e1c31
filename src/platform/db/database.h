#pragma once

#include "recordset.h"

#include <QString>

#include <memory>

class PgConnection;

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
    // The data are a schema on a server, not a file of the folder.
    bool onServer() const { return server_ != nullptr; }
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
    std::shared_ptr<Connection> conn_;
    std::shared_ptr<PgConnection> server_;
    bool serverFolder_ = false; // the folder names a server
    QString error_;
    QString fileName_;
};
