#include "benchdata.h"

#include "largestdataset.h"

#include "platform/db/recordset.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

QString dataSet(int contracts, int copy)
{
    static std::map<std::pair<int, int>, std::unique_ptr<QTemporaryDir>> made;
    auto& dir = made[{contracts, copy}];
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>();
        if (!dir->isValid() || !generateDataSet(dir->path(), contracts)) {
            std::fprintf(stderr, "cannot generate the data set of %d contracts\n", contracts);
            std::exit(1);
        }
    }
    return dir->path();
}

RawFile::RawFile(const QString& folder, const char* file)
{
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(QString::fromLatin1(file)));
    if (sqlite3_open_v2(path.constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", path.constData());
        std::exit(1);
    }
    // The same page cache as the program's connections.
    sqlite3_exec(db_, "PRAGMA cache_size = -32768", nullptr, nullptr, nullptr);
}

RawFile::~RawFile()
{
    for (auto& [sql, stmt] : statements_)
        sqlite3_finalize(stmt);
    sqlite3_close(db_);
}

sqlite3_stmt* RawFile::statement(const char* sql)
{
    for (auto& [text, stmt] : statements_)
        if (std::strcmp(text, sql) == 0) {
            sqlite3_reset(stmt);
            return stmt;
        }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db_));
        std::exit(1);
    }
    statements_.emplace_back(sql, stmt);
    return stmt;
}

int RawFile::run(sqlite3_stmt* stmt)
{
    int rows = 0;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        ++rows;
    if (rc != SQLITE_DONE) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(sqlite3_db_handle(stmt)));
        std::exit(1);
    }
    sqlite3_reset(stmt);
    return rows;
}

bool RawFile::exec(const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    std::fprintf(stderr, "%s: %s\n", sql, message ? message : "");
    sqlite3_free(message);
    return false;
}

int nextStamp()
{
    static int stamp = 0;
    return ++stamp;
}

bool RawFile::writePhone(int number)
{
    sqlite3_stmt* write = statement("UPDATE Kasi_all SET Phone = ? WHERE Number = ?");
    const QByteArray phone = "0999 " + QByteArray::number(nextStamp());
    sqlite3_bind_text(write, 1, phone.constData(), int(phone.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(write, 2, number);
    return run(write) == 0 && sqlite3_changes(db_) == 1;
}

bool saveChangedPhone(Recordset& contracts)
{
    return contracts.edit() &&
           contracts.setValue(QStringLiteral("Phone"), QStringLiteral("0888 %1").arg(nextStamp())) &&
           contracts.update();
}

void mustRead(bool read)
{
    if (!read) {
        std::fprintf(stderr, "a read of the data set failed\n");
        std::abort();
    }
}
