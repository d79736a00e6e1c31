#pragma once

#include "datafile.h"

#include "platform/db/postgres/pgconnection.h"
#include "platform/db/serversettings.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

namespace pgtool
{

// The rows of a program's data between its files and its server: a move
// into an empty database, a backup of the server into files, a restore of
// files onto the server.
class Transfer
{
public:
    Transfer(const QString& program, const QString& folder, const QString& dataDir)
        : program_(program), folder_(folder), dataDir_(dataDir)
    {
    }

    int run(const QStringList& keywords);
    int runBackup(const QString& target, const QString& tag);
    int runRestore(const QString& copies, const QString& before, const QString& tag);

private:
    bool readSettings(const QStringList& keywords);
    bool readFolderSettings();
    bool openBoth(const QString& folder, std::map<QString, std::unique_ptr<DataFile>>* files);
    bool describe(const QString& file, DataFile& data, std::vector<Table>& tables);
    bool serverEmpty();
    bool hold(bool alone);
    bool holdScratchLists(QString* locking);
    QString holders(bool alone);
    bool replaceShipped(const Table& t);
    bool copy(DataFile& data, const Table& t);
    // `rows`, when given, counts the rows compared.
    bool same(PgConnection& conn, DataFile& data, const Table& t, qint64* rows = nullptr);
    bool sameAll(PgConnection& conn, std::map<QString, std::unique_ptr<DataFile>>& files, qint64* rows = nullptr);
    bool writeCopy(const QString& file, const QString& folder, const QString& tag);
    bool fillCopy(DataFile& data, const Table& t);
    bool writeSettings();
    // Why the last statement failed: the session's state in Bulgarian, or
    // the server's own words, which name the table.
    QString serverError() const
    {
        const QString text = conn_->lost() ? conn_->readFailureText() : QString();
        return text.isEmpty() ? conn_->detail() : text;
    }
    int refuse(const QString& why)
    {
        complain(why + nothingDone_);
        return 1;
    }
    int tableCount() const
    {
        int n = 0;
        for (const auto& [f, t] : tables_)
            n += int(t.size());
        return n;
    }

    QString program_, folder_, dataDir_;
    QString nothingDone_ = QStringLiteral(" Nothing was moved.");
    bool replacing_ = false; // a restore: the server's rows and counters give way
    QByteArray settingsText_; // server.conf as it is to be written
    ServerSettings settings_;
    std::shared_ptr<PgConnection> conn_;
    std::map<QString, std::vector<Table>> tables_; // by file
    QString error_;
};

// A table's fields on the server and in the file, ready for SQL, the
// hidden key first as the file's rowid.
void fieldsOf(const Table& t, QStringList* server, QStringList* file);

} // namespace pgtool
