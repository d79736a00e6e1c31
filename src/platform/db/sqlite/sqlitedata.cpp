#include "sqlitedata.h"

#include "connection.h"
#include "sqliteset.h"
#include "statement.h"

#include "sqlitefailuretext.h"
#include "platform/db/failuretext.h"
#include "platform/db/sqlvalue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlRecord>

namespace
{

// The text of a file that could not be read, by the SQLite error.
QString unreadableText(int code, const QString& fileName)
{
    const QString text = fileReadFailureText(code, fileName);
    return text.isEmpty() ? missingFileText(fileName) : text;
}

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// A failed write of a click's transaction, naming `file`; never empty.
QString notStoredText(sqlite3* db, const QString& file)
{
    const QString notStored = QStringLiteral("Записът не е съхранен.");
    const QString text = fileWriteFailureText(sqlite3_extended_errcode(db), file, notStored,
                                              QString::fromUtf8(sqlite3_db_filename(db, "main")));
    return text.isEmpty() ? QStringLiteral("Грешка при запис във файла %1. ").arg(file) + notStored : text;
}

bool readSchema(const QString& schemaPath, QByteArray* script, QString* error)
{
    QFile schemaFile(schemaPath);
    if (!schemaFile.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("Схемата %1 не може да бъде прочетена.").arg(schemaPath));
    *script = schemaFile.readAll();
    return true;
}

} // namespace

// A click's transaction on one file, with the file a copy reads from
// attached when there is one.
class SqliteTransaction : public db::EngineTransaction
{
public:
    explicit SqliteTransaction(std::shared_ptr<Connection> conn) : conn_(std::move(conn)) {}

    QString heldName() const override { return conn_->fileName(); }

    bool holds(const db::SetEngine& set) const override
    {
        const auto* s = dynamic_cast<const SqliteSet*>(&set);
        return s && s->conn_ == conn_;
    }

    bool commit(db::Bookmark, const QString&, QString* error) override
    {
        sqlite3* db = conn_->handle();
        if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) {
            detach();
            return true;
        }
        *error = notStoredText(db, conn_->fileName());
        // A commit that met a reader past the wait leaves the transaction
        // open; one that failed on the disk has already undone it.
        rollback();
        return false;
    }

    void rollback() override
    {
        sqlite3* db = conn_->handle();
        if (!sqlite3_get_autocommit(db))
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        // A failed write may have been undone by SQLite already, unseen.
        conn_->markAllStale();
        detach();
    }

    void detach()
    {
        if (conn_->transactionSource().isEmpty())
            return;
        sqlite3_exec(conn_->handle(), "DETACH DATABASE fz_source", nullptr, nullptr, nullptr);
        conn_->setTransactionSource(QString());
    }

private:
    std::shared_ptr<Connection> conn_;
};

std::unique_ptr<db::EngineTransaction> SqliteSet::begin(const db::SetEngine* copiesFrom, QString* error) const
{
    const auto* source = static_cast<const SqliteSet*>(copiesFrom);
    sqlite3* db = conn_->handle();
    const QString file = conn_->fileName();
    auto failWith = [&](const QString& failedFile) {
        *error = notStoredText(db, failedFile);
        return nullptr;
    };
    if (!sqlite3_get_autocommit(db)) {
        // The program's own write is still open on the file: a fault of the
        // program, not another program's hold.
        *error = begunInsideText(place().in, place().in);
        return nullptr;
    }
    auto t = std::make_unique<SqliteTransaction>(conn_);
    if (source && source->conn_ != conn_) {
        // Read-only, and read only when a copy reads it: attaching takes no lock.
        switch (attachReadOnly(db, source->conn_->path())) {
        case Attach::NotPrepared:
            return failWith(file);
        case Attach::Failed:
            return failWith(source->conn_->fileName());
        case Attach::Done:
            break;
        }
        conn_->setTransactionSource(source->conn_->path());
    }
    if (conn_->transactionSource().isEmpty()) {
        if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
            return failWith(file);
        return t;
    }
    // BEGIN IMMEDIATE would take both files and not tell which one failed:
    // this file is taken for writing first (a write that changes no row),
    // then the source for reading.
    const QString takeThis = QStringLiteral("DELETE FROM main.") + info_->quoted + QStringLiteral(" WHERE 0");
    QString failed;
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, takeThis.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        failed = file;
    else if (sqlite3_exec(db, "SELECT 1 FROM fz_source.sqlite_master LIMIT 1", nullptr, nullptr, nullptr) !=
             SQLITE_OK)
        failed = source->conn_->fileName();
    if (!failed.isEmpty()) {
        *error = notStoredText(db, failed);
        if (!sqlite3_get_autocommit(db))
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        t->detach();
        return nullptr;
    }
    return t;
}

// ---- the data file

// A data file of the program folder, an SQLite file, as Database uses it.
class SqliteData : public db::DataEngine
{
public:
    SqliteData(std::shared_ptr<Connection> conn, const QString& fileName)
        : conn_(std::move(conn)), fileName_(fileName)
    {
    }

    std::unique_ptr<db::SetEngine> openTable(const QString& table, QString* error) override;
    bool exec(const QString& statement, const QVariantList& values, QString* error) override;
    db::Rows query(const QString& statement, QString* error) override;
    std::size_t heldBytes() const override { return conn_->heldBytes(); }
    bool removed() const override { return !QFileInfo::exists(conn_->path()); }

private:
    std::shared_ptr<Connection> conn_;
    QString fileName_; // as the folder names it
};

std::unique_ptr<db::DataEngine> sqlitedata::open(const QString& folder, const QString& fileName,
                                                 QString* error)
{
    int code = 0;
    auto conn = Connection::open(QDir(folder).filePath(fileName), fileName, &code);
    if (!conn) {
        *error = unreadableText(code, fileName);
        return nullptr;
    }
    return std::make_unique<SqliteData>(std::move(conn), fileName);
}

std::unique_ptr<db::SetEngine> SqliteData::openTable(const QString& table, QString* error)
{
    int code = 0;
    auto info = conn_->describe(table, &code);
    if (!info) {
        *error = code != 0 ? unreadableText(code, fileName_)
                           : QStringLiteral("Таблицата %1 липсва във файла %2.").arg(table, fileName_);
        return nullptr;
    }
    return std::make_unique<SqliteSet>(conn_, std::move(info));
}

bool SqliteData::exec(const QString& statement, const QVariantList& values, QString* error)
{
    QSqlQuery& q = conn_->statement(statement);
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, toStored(values[i]));
    const bool ok = q.exec();
    // Any statement may have removed rows in a way no hook tells.
    conn_->noteUnhookedRemovals();
    if (!ok && error)
        *error = QStringLiteral("Грешка във файла %1: %2").arg(fileName_, q.lastError().text());
    q.finish();
    return ok;
}

db::Rows SqliteData::query(const QString& statement, QString* error)
{
    db::Rows rows;
    QSqlQuery q(conn_->db());
    q.setForwardOnly(true);
    if (!q.exec(statement)) {
        if (error)
            *error = QStringLiteral("Грешка във файла %1: %2").arg(fileName_, q.lastError().text());
        return rows;
    }
    while (q.next()) {
        QVector<QVariant> row;
        const int n = q.record().count();
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row.append(fromStored(q.value(i)));
        rows.append(row);
    }
    q.finish();
    return rows;
}

void sqlitedata::setBusyWait(int ms)
{
    Connection::setBusyWait(ms);
}

int sqlitedata::busyWait()
{
    return Connection::busyWait();
}

int sqlitedata::waitsOn(const QString& path)
{
    return Connection::waitsOn(path);
}

bool sqlitedata::createFromSchema(const QString& schemaPath, const QString& dbPath, QString* error)
{
    // An existing file holds the user's data: it is kept as it is.
    if (QFileInfo::exists(dbPath))
        return true;
    QByteArray script;
    if (!readSchema(schemaPath, &script, error))
        return false;

    // Built aside and moved into place whole, so a failure leaves no half-made file.
    const QFileInfo target(dbPath);
    if (!QDir().mkpath(target.absolutePath()))
        return fail(error,
                    QStringLiteral("Папката %1 не може да бъде създадена.").arg(target.absolutePath()));
    QString tempPath;
    do {
        tempPath = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QLatin1Char('.') +
                   QString::number(QRandomGenerator::global()->generate(), 16);
    } while (QFileInfo::exists(tempPath));
    struct TempFile {
        QString path;
        bool keep = false;
        ~TempFile()
        {
            if (!keep) {
                QFile::remove(path);
                QFile::remove(path + QStringLiteral("-journal"));
            }
        }
    } temp{tempPath};

    sqlite3* db = nullptr;
    const QByteArray tempName = QFile::encodeName(tempPath);
    int rc = sqlite3_open_v2(tempName.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    char* message = nullptr;
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, &message);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, script.constData(), nullptr, nullptr, &message);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, &message);
    // Writes the file header even when the schema has no table yet.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "VACUUM", nullptr, nullptr, &message);
    const QString detail = message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_free(message);
    sqlite3_close(db);
    if (rc != SQLITE_OK)
        return fail(error,
                    QStringLiteral("Схемата %1 не може да бъде изпълнена: %2").arg(schemaPath, detail));

    // QFile::rename never replaces an existing file.
    if (!QFile::rename(tempPath, dbPath)) {
        if (QFileInfo::exists(dbPath))
            return true; // made meanwhile by another build step; keep it
        return fail(error, QStringLiteral("Файлът %1 не може да бъде създаден.").arg(dbPath));
    }
    temp.keep = true;
    return true;
}
