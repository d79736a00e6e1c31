/*
 * Keeps one engine for one data file, opened by engines::open, and passes table opens, statements,
 * queries and workstation lookups to it; with no engine each call answers with a text naming the
 * file instead. error_ is shared by the calls: open fills it, openTable and otherWorkstations
 * overwrite it, close clears it, and keepFailure_ decides whether the open's own failure stays the
 * answer of later table opens. Busy waits and schema creation are static and go straight to
 * engines.
 */
#include "database.h"

#include "engine.h"
#include "engines.h"
#include "failuretext.h"

Database::Database() = default;
Database::~Database() = default;
Database::Database(Database&&) noexcept = default;
Database& Database::operator=(Database&&) noexcept = default;

bool Database::open(const QString& folder, const QString& fileName)
{
    // Closing first drops an earlier engine and its failure state; fileName_ is stored even when
    // the open fails so later texts can name the file.
    close();
    fileName_ = fileName;
    engines::Opened opened = engines::open(folder, fileName);
    data_ = std::move(opened.data);
    // Decides whether a later openTable keeps this open's error or replaces it with the
    // missing-file text.
    keepFailure_ = opened.failureStays;
    error_ = opened.error;
    return data_ != nullptr;
}

bool Database::isOpen() const
{
    return data_ != nullptr;
}

bool Database::fileRemoved() const
{
    // False when nothing is open.
    return data_ && data_->removed();
}

void Database::close()
{
    // Record sets opened through this database keep the file open until they go.
    data_.reset();
    // Reset with the engine, so a later openTable on a closed database words the missing-file
    // text.
    keepFailure_ = false;
    error_.clear();
}

QString Database::fileName() const
{
    return fileName_;
}

std::unique_ptr<Recordset> Database::openTable(const QString& table)
{
    if (!data_) {
        if (!keepFailure_)
            error_ = missingFileText(fileName_);
        return nullptr;
    }
    std::unique_ptr<db::SetEngine> engine = data_->openTable(table, &error_);
    // Both the engine's openTable and Recordset::create write into error_, so errorText() explains
    // a nullptr from either step.
    return engine ? Recordset::create(std::move(engine), &error_) : nullptr;
}

std::unique_ptr<Recordset> Database::openTable(const QString& folder, const QString& fileName,
                                               const QString& table, QString* error)
{
    Database db;
    std::unique_ptr<Recordset> set;
    if (db.open(folder, fileName))
        set = db.openTable(table);
    // Copied out before db goes, since the text lives only in db.
    if (!set && error)
        *error = db.errorText();
    return set;
}

void Database::setBusyWait(int ms)
{
    engines::setWait(ms);
}

int Database::busyWait()
{
    return engines::busyWait();
}

int Database::busyWaits(const QString& path)
{
    return engines::waitsOn(path);
}

bool Database::otherWorkstations(QStringList* who)
{
    if (!data_) {
        error_ = missingFileText(fileName_);
        return false;
    }
    return data_->otherWorkstations(who, &error_);
}

QString Database::errorText() const
{
    return error_;
}

std::size_t Database::heldBytes() const
{
    return data_ ? data_->heldBytes() : 0;
}

bool Database::createFromSchema(const QString& schemaPath, const QString& dbPath, QString* error)
{
    return engines::createFromSchema(schemaPath, dbPath, error);
}

bool Database::exec(const QString& statement, QString* error)
{
    return exec(statement, QVariantList(), error);
}

bool Database::exec(const QString& statement, const QVariantList& values, QString* error)
{
    if (!data_) {
        // Unlike openTable, these statement calls report only through the caller's pointer and
        // leave error_ as it was.
        if (error)
            *error = missingFileText(fileName_);
        return false;
    }
    return data_->exec(statement, values, error);
}

QVector<QVector<QVariant>> Database::query(const QString& statement, QString* error)
{
    if (!data_) {
        if (error)
            *error = missingFileText(fileName_);
        // No rows; only `error` tells this apart from an empty SELECT.
        return {};
    }
    return data_->query(statement, error);
}
