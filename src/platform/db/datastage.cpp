/*
 * Drives a staged write over several files. begin has engines::stage make a stage folder and opens
 * a Database on each file there; openTable hands out record sets and begins one Transaction per
 * file, joined to the first one begun. commit commits them last-begun first, releases everything
 * and has engines::takeStage make the stage the folder's data. rollback, also run by the
 * destructor and by every failure, rolls back, releases and drops the stage; open_ is true only
 * between a successful begin and its end.
 */
#include "datastage.h"

#include "engines.h"

DataStage::DataStage() = default;

DataStage::~DataStage()
{
    rollback();
}

bool DataStage::begin(const QString& folder, const QStringList& fileNames)
{
    // Discards any earlier stage so its transactions and stage folder do not linger.
    rollback();
    error_.clear();
    folder_ = folder;
    files_ = fileNames;
    if (!engines::stage(folder, fileNames, &stageFolder_, &error_))
        return false;
    for (const QString& f : fileNames) {
        Database& db = databases_[f];
        // Opened in stageFolder_, not folder_, so every write goes to the stage.
        if (!db.open(stageFolder_, f)) {
            error_ = db.errorText();
            // One failing file undoes the ones already opened and drops the stage.
            rollback();
            return false;
        }
    }
    open_ = true;
    return true;
}

Recordset* DataStage::openTable(const QString& fileName, const QString& table)
{
    auto db = databases_.find(fileName);
    // Also refuses names not given to begin, and calls before begin or after the stage ended.
    if (!open_ || db == databases_.end()) {
        error_ = QStringLiteral("Файлът %1 не е отворен за записа.").arg(fileName);
        return nullptr;
    }
    std::unique_ptr<Recordset> rs = db->second.openTable(table);
    if (!rs) {
        error_ = db->second.errorText();
        return nullptr;
    }
    // A file's later tables begin no transaction of their own.
    if (!byFile_.count(fileName)) {
        // Every file's transaction joins the first: on a server they are one
        // transaction; on files each writes its copy, which the commit's
        // renames make the files' all together.
        std::unique_ptr<Transaction> t(transactions_.empty() ? new Transaction(*rs)
                                                             : new Transaction(*rs, *transactions_.front()));
        // The record set is dropped; the stage stays open.
        if (!t->begun()) {
            error_ = t->errorText();
            return nullptr;
        }
        byFile_[fileName] = t.get();
        transactions_.push_back(std::move(t));
    }
    sets_.push_back(std::move(rs));
    return sets_.back().get();
}

bool DataStage::commit()
{
    if (!open_)
        return false;
    // The last begun first: the first one's commit stores those that joined it.
    for (auto t = transactions_.rbegin(); t != transactions_.rend(); ++t) {
        // A failure rolls back those not yet committed.
        if (!(*t)->commit()) {
            error_ = (*t)->errorText();
            rollback();
            return false;
        }
    }
    // Record sets and databases are released before takeStage takes the stage's files.
    closeAll();
    if (!engines::takeStage(folder_, stageFolder_, files_, &error_)) {
        engines::dropStage(folder_, stageFolder_);
        open_ = false;
        return false;
    }
    open_ = false;
    return true;
}

void DataStage::rollback()
{
    for (auto t = transactions_.rbegin(); t != transactions_.rend(); ++t)
        (*t)->rollback();
    closeAll();
    // Empty when no stage was made, so there is nothing to drop.
    if (!stageFolder_.isEmpty())
        engines::dropStage(folder_, stageFolder_);
    stageFolder_.clear();
    open_ = false;
}

void DataStage::closeAll()
{
    // Raw pointers of byFile_ go first, then transactions before the record sets they were begun
    // on.
    byFile_.clear();
    transactions_.clear();
    sets_.clear();
    databases_.clear();
}
