#include "database.h"

#include "platform/db/sqlite/connection.h"
#include "failuretext.h"
#include "platform/db/postgres/pgconnection.h"
#include "platform/db/postgres/pgrecordset.h"
#include "platform/db/postgres/pgschema.h"
#include "serversettings.h"
#include "sqlvalue.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlRecord>
#include <QRandomGenerator>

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

bool readSchema(const QString& schemaPath, QByteArray* script, QString* error)
{
    QFile schemaFile(schemaPath);
    if (!schemaFile.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("Схемата %1 не може да бъде прочетена.").arg(schemaPath));
    *script = schemaFile.readAll();
    return true;
}

} // namespace

Database::Database() = default;
Database::~Database() = default;
Database::Database(Database&&) noexcept = default;
Database& Database::operator=(Database&&) noexcept = default;

bool Database::open(const QString& folder, const QString& fileName)
{
    close();
    fileName_ = fileName;
    serverFolder_ = ServerSettings::present(folder);
    if (serverFolder_) {
        ServerSettings settings;
        if (!settings.read(folder, &error_))
            return false;
        server_ = PgConnection::open(settings, QFileInfo(fileName).completeBaseName().toLower(), &error_);
        return server_ != nullptr;
    }
    int code = 0;
    conn_ = Connection::open(QDir(folder).filePath(fileName), fileName, &code);
    if (!conn_) {
        error_ = unreadableText(code, fileName);
        return false;
    }
    return true;
}

bool Database::isOpen() const
{
    return conn_ != nullptr || server_ != nullptr;
}

void Database::close()
{
    // Record sets opened through this database keep the file open until they go.
    conn_.reset();
    server_.reset();
    serverFolder_ = false;
    error_.clear();
}

QString Database::fileName() const
{
    return fileName_;
}

std::unique_ptr<Recordset> Database::openTable(const QString& table)
{
    if (server_) {
        auto info = pgschema::describe(*server_, table, &error_);
        if (!info) {
            if (error_.isEmpty())
                error_ = QStringLiteral("Таблицата %1 липсва в %2.").arg(table, server_->place());
            return nullptr;
        }
        auto set = PgRecordset::create(server_, info, &error_);
        return set ? std::unique_ptr<Recordset>(new Recordset(std::move(set))) : nullptr;
    }
    if (serverFolder_)
        return nullptr; // the open's failure stays the text
    if (!conn_) {
        error_ = missingFileText(fileName_);
        return nullptr;
    }
    int code = 0;
    auto info = conn_->describe(table, &code);
    if (!info) {
        error_ = code != 0 ? unreadableText(code, fileName_)
                           : QStringLiteral("Таблицата %1 липсва във файла %2.").arg(table, fileName_);
        return nullptr;
    }
    QString readError;
    auto set = Recordset::create(conn_, info, &readError);
    if (!set)
        error_ = !readError.isEmpty()
                     ? readError
                     : QStringLiteral("Таблицата %1 във файла %2 не може да бъде прочетена.").arg(table, fileName_);
    return set;
}

std::unique_ptr<Recordset> Database::openTable(const QString& folder, const QString& fileName,
                                               const QString& table, QString* error)
{
    Database db;
    std::unique_ptr<Recordset> set;
    if (db.open(folder, fileName))
        set = db.openTable(table);
    if (!set && error)
        *error = db.errorText();
    return set;
}

void Database::setBusyWait(int ms)
{
    Connection::setBusyWait(ms);
    PgConnection::setLockWait(ms);
}

int Database::busyWait()
{
    return Connection::busyWait();
}

int Database::busyWaits(const QString& path)
{
    return Connection::waitsOn(path);
}

QString Database::errorText() const
{
    return error_;
}

std::size_t Database::heldBytes() const
{
    return conn_ ? conn_->heldBytes() : 0;
}

bool Database::createFromSchema(const QString& schemaPath, const QString& dbPath, QString* error)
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

bool Database::exec(const QString& statement, QString* error)
{
    return exec(statement, QVariantList(), error);
}

bool Database::exec(const QString& statement, const QVariantList& values, QString* error)
{
    if (server_) {
        if (server_->exec(questionMarksToServer(statement), values))
            return true;
        return fail(error, QStringLiteral("Грешка в %1: %2").arg(server_->place(), server_->detail()));
    }
    if (!conn_)
        return fail(error, missingFileText(fileName_));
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

QVector<QVector<QVariant>> Database::query(const QString& statement, QString* error)
{
    QVector<QVector<QVariant>> rows;
    if (server_) {
        PgResult r;
        if (!server_->exec(questionMarksToServer(statement), {}, &r)) {
            fail(error, QStringLiteral("Грешка в %1: %2").arg(server_->place(), server_->detail()));
            return rows;
        }
        return r.allRows();
    }
    if (!conn_) {
        if (error)
            *error = missingFileText(fileName_);
        return rows;
    }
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
