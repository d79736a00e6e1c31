#pragma once

// A program's data file as fz_pgtool moves, checks and writes it, and the
// description of its tables beside the server's.

#include "pgtoolshared.h"

#include <sqlite3.h>

#include <QFile>
#include <QList>
#include <QString>
#include <QVariant>

namespace pgtool
{

// A data file, open read-write (so a journal a stopped program left is
// rolled back, as the programs do), held in one read transaction: what is
// moved and checked is one state of it, and no program stores into it until
// the move has ended.
class DataFile
{
public:
    ~DataFile()
    {
        sqlite3_finalize(writer_);
        sqlite3_close(db_);
    }

    bool open(const QString& path, QString* error)
    {
        path_ = path;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
            sqlite3_busy_timeout(db_, 5000) != SQLITE_OK ||
            sqlite3_exec(db_, "BEGIN; SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
            *error = QStringLiteral("%1 cannot be read: %2").arg(path, QString::fromUtf8(sqlite3_errmsg(db_)));
            return false;
        }
        return true;
    }

    // Runs `sql` and hands each row to `row`; false with `error` naming the file.
    template <typename Row>
    bool each(const QString& sql, Row row, QString* error)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
            *error = QStringLiteral("%1 cannot be read: %2").arg(path_, QString::fromUtf8(sqlite3_errmsg(db_)));
            return false;
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            if (!row(st)) {
                sqlite3_finalize(st);
                return false;
            }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) {
            *error = QStringLiteral("%1 cannot be read: %2").arg(path_, QString::fromUtf8(sqlite3_errmsg(db_)));
            return false;
        }
        return true;
    }

    // Runs one statement that changes the file with `values` bound; the
    // last statement stays prepared for the next row.
    bool write(const QString& sql, const QVariantList& values, QString* error)
    {
        if (sql != writing_) {
            sqlite3_finalize(writer_);
            writer_ = nullptr;
            writing_.clear();
            if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &writer_, nullptr) != SQLITE_OK)
                return writeFailed(error);
            writing_ = sql;
        }
        sqlite3_reset(writer_);
        sqlite3_clear_bindings(writer_);
        for (int i = 0; i < int(values.size()); ++i) {
            const QVariant& v = values[i];
            if (v.isNull())
                continue;
            if (v.typeId() == QMetaType::LongLong) {
                sqlite3_bind_int64(writer_, i + 1, v.toLongLong());
            } else {
                const QByteArray text = v.toString().toUtf8();
                sqlite3_bind_text(writer_, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            }
        }
        return sqlite3_step(writer_) == SQLITE_DONE || writeFailed(error);
    }

    // Ends the transaction open() began, storing what write() did.
    bool commit(QString* error)
    {
        sqlite3_finalize(writer_);
        writer_ = nullptr;
        writing_.clear();
        return sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK || writeFailed(error);
    }

    const QString& path() const { return path_; }

private:
    bool writeFailed(QString* error)
    {
        *error = QStringLiteral("%1 cannot be written: %2").arg(path_, QString::fromUtf8(sqlite3_errmsg(db_)));
        return false;
    }

    QString path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* writer_ = nullptr;
    QString writing_;
};

struct Column {
    QString name;     // as the file spells it
    QString server;   // the server's name, quoted
    bool text = true; // else a whole number
};

struct Table {
    QString name;        // as the file spells it
    QString qualified;   // on the server
    QString key;         // the server's key, quoted
    bool hiddenKey = false;
    QList<Column> columns;
    qint64 sequence = -1; // the file's AUTOINCREMENT counter, when it has one
    QStringList shipped;  // the rows a new schema gives it (a settings row)
};

inline QString quotedSqlite(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// A value as the file holds it, as the server is to hold it.
inline QVariant fileValue(sqlite3_stmt* st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(st, i)));
    default:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                          sqlite3_column_bytes(st, i)));
    }
}

} // namespace pgtool
