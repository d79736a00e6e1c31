#pragma once

#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/db/transaction.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

// Writes into several data files of a program folder that are stored all
// together or not at all, while no other program writes them. On files the
// writes go into copies that take the files' names only at commit(); on a
// server into the one transaction of the program's session. Until then
// nothing of the folder's data has changed, and a stage that is not
// committed leaves it so.
//
//     DataStage s;
//     if (!s.begin(folder, {"base_kasi.db", "sets.db"})) return tell(s.errorText());
//     Recordset* rs = s.openTable("base_kasi.db", "Kasi_all");
//     ... rs->refill(...), read back ...
//     if (!s.commit()) return tell(s.errorText());
class DataStage
{
public:
    DataStage();
    ~DataStage(); // rolls back what was not committed
    DataStage(const DataStage&) = delete;
    DataStage& operator=(const DataStage&) = delete;

    // False with errorText() naming the file when one cannot be copied or
    // opened; nothing is changed then.
    bool begin(const QString& folder, const QStringList& fileNames);
    // A table of one of the stage's files, inside the stage's transaction of
    // that file; nullptr with errorText() set. The stage owns it.
    Recordset* openTable(const QString& fileName, const QString& table);
    // Stores every write of every file; false with errorText() and nothing
    // changed when any of it failed.
    [[nodiscard]] bool commit();
    void rollback();
    QString errorText() const { return error_; }

private:
    void closeAll();

    QString folder_, stageFolder_;
    QStringList files_;
    std::map<QString, Database> databases_;
    std::vector<std::unique_ptr<Recordset>> sets_;
    std::vector<std::unique_ptr<Transaction>> transactions_; // in the order begun
    std::map<QString, Transaction*> byFile_;
    bool open_ = false;
    QString error_;
};
