// The backup of a server's data into data files and the restore of such
// files onto the server.

#include "transfer.h"

#include "platform/db/database.h"
#include "platform/db/postgres/pgschema.h"
#include "platform/db/tableinfo.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>

#include <unistd.h>

namespace pgtool
{

// The server's rows of one table into the file, keys kept: a hidden key
// becomes the file's rowid, so the rows keep their order.
bool Transfer::fillCopy(DataFile& data, const Table& t)
{
    QStringList server, fields, marks;
    fieldsOf(t, &server, &fields);
    for (qsizetype i = 0; i < fields.size(); ++i)
        marks << QStringLiteral("?");
    PgResult r;
    if (!conn_->exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(server.join(QLatin1Char(',')), t.qualified, t.key),
                     {}, &r)) {
        error_ = serverError();
        return false;
    }
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(quotedSqlite(t.name), fields.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    for (int i = 0; i < r.rows(); ++i) {
        QVariantList values;
        for (int c = 0; c < r.columns(); ++c)
            values << r.value(i, c);
        if (!data.write(insert, values, &error_))
            return false;
    }
    // The file's counter: the next key it gives is the one the server would.
    PgResult top;
    const QString schema = t.qualified.left(t.qualified.indexOf(QLatin1Char('.')));
    if (!conn_->exec(QStringLiteral("SELECT greatest(coalesce((SELECT last FROM %1.fz_keys WHERE tbl = $1), 0), "
                                    "coalesce((SELECT max(%2) FROM %3), 0))")
                         .arg(schema, t.key, t.qualified),
                     {t.name.toLower()}, &top)) {
        error_ = serverError();
        return false;
    }
    bool counted = false;
    if (!data.each(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = '%1' AND sql LIKE "
                                  "'%AUTOINCREMENT%'")
                       .arg(QString(t.name).replace(QLatin1Char('\''), QLatin1String("''"))),
                   [&](sqlite3_stmt*) {
                       counted = true;
                       return true;
                   },
                   &error_))
        return false;
    if (!counted)
        return true;
    return data.write(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ?"), {t.name}, &error_) &&
           (top.number(0, 0) == 0 ||
            data.write(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"),
                       {t.name, qlonglong(top.number(0, 0))}, &error_));
}

// The server's data of one file as a data file in `folder`, made as the
// build makes one and then given the server's rows, under a temporary name
// until it is whole, checked and on disk. Reads within the transaction the
// caller opened, so that every file is of one moment.
bool Transfer::writeCopy(const QString& file, const QString& folder, const QString& tag)
{
    const QString partial = QDir(folder).filePath(QStringLiteral(".%1.db.partial-%2").arg(file, tag));
    const QString whole = QDir(folder).filePath(file + QStringLiteral(".db"));
    const auto removePartial = [&] {
        QFile::remove(partial);
        QFile::remove(partial + QStringLiteral("-journal"));
    };
    removePartial();
    if (!Database::createFromSchema(QDir(dataDir_).filePath(file + QStringLiteral(".sql")), partial, &error_))
        return false;
    const bool filled = [&] {
        DataFile data;
        std::vector<Table> tables;
        if (!data.open(partial, &error_) || !describe(file, data, tables))
            return false;
        for (const Table& t : tables)
            if (!data.write(QStringLiteral("DELETE FROM %1").arg(quotedSqlite(t.name)), {}, &error_))
                return false;
        for (const Table& t : tables)
            if (!fillCopy(data, t) || !same(*conn_, data, t))
                return false;
        return data.commit(&error_);
    }();
    if (!filled) {
        removePartial();
        return false;
    }
    QFile done(partial);
    if (!done.open(QIODevice::ReadWrite) || ::fsync(done.handle()) != 0) {
        error_ = QStringLiteral("%1 could not be written to disk: %2").arg(partial, done.errorString());
        removePartial();
        return false;
    }
    done.close();
    // A rename of QFile never writes over a file that is there.
    if (!done.rename(whole)) {
        error_ = QStringLiteral("it could not be named %1: %2").arg(whole, done.errorString());
        removePartial();
        return false;
    }
    return true;
}

int Transfer::runBackup(const QString& target, const QString& tag)
{
    nothingDone_.clear();
    if (!readFolderSettings())
        return refuse(error_);
    conn_ = PgConnection::openOwn(settings_, filesOf(program_).first(), &error_);
    if (!conn_ || !hold(false))
        return refuse(error_);
    // One moment of every schema: a save under way on a workstation is in
    // the copy whole or not at all.
    QString locking;
    if (!holdScratchLists(&locking) || !conn_->beginOneMoment(PgConnection::Moment::Reading) ||
        (!locking.isEmpty() && !conn_->execScript(locking))) {
        error_ = conn_->readFailureText();
        return refuse(error_.isEmpty() ? conn_->detail() : error_);
    }
    int failed = 0;
    for (const QString& file : filesOf(program_)) {
        // A file that fails leaves the others' reads of the moment intact.
        const bool marked = conn_->execScript(QStringLiteral("SAVEPOINT fz_file"));
        if (!marked || !writeCopy(file, target, tag)) {
            complain(QStringLiteral("%1.db NOT COPIED: %2").arg(file, marked ? error_ : serverError()));
            ++failed;
            conn_->execScript(QStringLiteral("ROLLBACK TO SAVEPOINT fz_file"));
        }
    }
    conn_->rollback();
    return failed == 0 ? 0 : 1;
}

int Transfer::runRestore(const QString& copies, const QString& before, const QString& tag)
{
    nothingDone_ = QStringLiteral(" Nothing was restored: the data on the server is as it was.");
    if (!readFolderSettings())
        return refuse(error_);
    std::map<QString, std::unique_ptr<DataFile>> files;
    if (!openBoth(copies, &files) || !hold(true))
        return refuse(error_);
    // The copy of the data it replaces is read in the transaction that
    // replaces it: nothing stored between the two is lost unseen.
    if (!conn_->beginOneMoment(PgConnection::Moment::Writing)) {
        error_ = conn_->writeFailureText(QString());
        conn_->rollback();
        return refuse(error_.isEmpty() ? conn_->detail() : error_);
    }
    say(QStringLiteral("Copying %1's data on the server %2 as it is now into %3")
            .arg(program_ == QLatin1String("fiscora") ? QStringLiteral("Fiscora") : QStringLiteral("Tedora"),
                 settings_.serverName(), before));
    for (const QString& file : filesOf(program_))
        if (!writeCopy(file, before, tag)) {
            conn_->rollback();
            return refuse(QStringLiteral("%1.db NOT COPIED: %2. The data as it is now could not be copied.")
                              .arg(file, error_));
        }
    {
        QSaveFile notes(QDir(before).filePath(QStringLiteral("before-restore.txt")));
        const QByteArray text = QStringLiteral("The data on the server %1 as it was before %2 put back "
                                               "a copy.\n")
                                    .arg(settings_.serverName(), command("restore"))
                                    .toUtf8();
        if (!notes.open(QIODevice::WriteOnly) || notes.write(text) != text.size() || !notes.commit()) {
            conn_->rollback();
            return refuse(QStringLiteral("%1 cannot be written: %2").arg(notes.fileName(), notes.errorString()));
        }
    }
    say(QStringLiteral("Putting the copy back on the server %1, in one transaction ...").arg(settings_.serverName()));
    replacing_ = true;
    for (const QString& file : filesOf(program_))
        for (const Table& t : tables_[file]) {
            if (!conn_->exec(QStringLiteral("DELETE FROM %1").arg(t.qualified), {})) {
                error_ = QStringLiteral("The table %1 cannot be emptied on the server: %2").arg(t.name, conn_->detail());
                conn_->rollback();
                return refuse(QStringLiteral("%1.db NOT RESTORED: %2").arg(file, error_));
            }
            if (!copy(*files[file], t)) {
                conn_->rollback();
                return refuse(QStringLiteral("%1.db NOT RESTORED: %2").arg(file, error_));
            }
        }
    if (!sameAll(*conn_, files)) {
        conn_->rollback();
        return refuse(error_);
    }
    const bool committed = conn_->commit();
    const QString commitFailure = committed ? QString() : conn_->writeFailureText(QString());
    const bool unknown = !committed && conn_->commitUnknown();
    conn_->rollback();
    // Read back as a workstation will, in a session of its own; after a
    // commit that was not answered, this tells whether it was stored.
    auto fresh = PgConnection::openOwn(settings_, filesOf(program_).first(), &error_);
    if (!fresh && (committed || unknown)) {
        complain(error_);
        complain((committed ? QStringLiteral("The restore was stored, but it could not be read back to check it.")
                            : QStringLiteral("The server did not answer the restore's commit (%1), and it cannot be "
                                             "reached now to tell whether it stored it.")
                                  .arg(commitFailure.trimmed())) +
                 QStringLiteral(" Look at the data once the server answers; the data it replaced is in %1.").arg(before));
        return 1;
    }
    qint64 rows = 0;
    const bool equal = fresh && sameAll(*fresh, files, &rows);
    if (!committed && !equal) {
        complain(QStringLiteral("The restore could not be stored on the server: %1 The server keeps none of a "
                                "transaction it did not commit, so its data is as it was; a copy of it is in %2.")
                     .arg(commitFailure.trimmed(), before));
        return 1;
    }
    if (!equal) {
        complain(error_);
        complain(QStringLiteral("CHECK FAILED: the restore was stored, but the data read back differs from the copy. "
                                "The data it replaced is in %1.")
                     .arg(before));
        return 1;
    }
    say(QStringLiteral("Restored and checked %1 rows of %2 tables on the server %3: every value equals its copy's.")
            .arg(rows)
            .arg(tableCount())
            .arg(settings_.serverName()));
    return 0;
}

} // namespace pgtool
