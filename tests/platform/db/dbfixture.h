#pragma once

#include "platform/db/database.h"
#include "platform/db/postgres/pgconnection.h"
#include "platform/db/postgres/pgschema.h"
#include "platform/db/serversettings.h"
#include "platform/db/sqlvalue.h"
#include "support/engine.h"
#include "support/pgcluster.h"
#include "support/testbase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QVariantList>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Another program on a file, or another workstation on the server: a
// connection of its own, which the program's own Databases (sharing one
// connection per file) know nothing of.
class OtherProgram
{
public:
    OtherProgram(const QString& folder, const QString& file = QStringLiteral("base_kasi.db"))
        : name_(QStringLiteral("other_program_%1").arg(++count()))
    {
        if (ServerSettings::present(folder)) {
            ServerSettings settings;
            QString error;
            EXPECT_TRUE(settings.read(folder, &error)) << error.toStdString();
            server_ = PgConnection::openOwn(settings, QFileInfo(file).completeBaseName().toLower(), &error);
            EXPECT_TRUE(server_) << error.toStdString();
            return;
        }
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(QDir(folder).filePath(file));
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    }
    ~OtherProgram()
    {
        if (server_)
            return;
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    bool exec(const QString& statement, const QVariantList& values, QString* error)
    {
        if (server_) {
            if (server_->exec(questionMarksToServer(statement), values)) {
                // The program's next click comes in a turn of the event
                // loop of its own, which is when it sees another's change.
                QCoreApplication::processEvents();
                return true;
            }
            *error = server_->detail();
            return false;
        }
        QSqlQuery q(QSqlDatabase::database(name_, false));
        q.prepare(statement);
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, toStored(values[i]));
        if (q.exec())
            return true;
        *error = q.lastError().text();
        return false;
    }
    QVector<QVector<QVariant>> query(const QString& statement, QString* error)
    {
        QVector<QVector<QVariant>> rows;
        if (server_) {
            PgResult r;
            if (!server_->exec(statement, {}, &r))
                *error = server_->detail();
            return r.allRows();
        }
        QSqlQuery q(QSqlDatabase::database(name_, false));
        if (!q.exec(statement))
            *error = q.lastError().text();
        while (q.next()) {
            QVector<QVariant> row;
            for (int i = 0; i < q.record().count(); ++i)
                row.append(fromStored(q.value(i)));
            rows.append(row);
        }
        return rows;
    }

private:
    static int& count()
    {
        static int n = 0;
        return n;
    }
    QString name_;
    std::shared_ptr<PgConnection> server_;
};

// A step of a record set that must read: a failure fails the test.
inline void readOk(bool read)
{
    EXPECT_TRUE(read);
}

// A fresh program folder with the ready-made database files, or naming a
// fresh database on the server.
class DbFixture : public ::testing::TestWithParam<Engine>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QString database;
        makeProgramData(dir.path(), engine(), &database);
    }

    QString folder() const { return dir.path(); }
    Engine engine() const { return GetParam(); }

    // How the layer's texts name a data file: "файл base_kasi.db", or
    // "данните base_kasi на сървъра ...".
    QString place(const QString& file = QStringLiteral("base_kasi.db")) const { return description(engine()).placeName(file); }
    // A failed write because another program holds the data.
    QString busyNotStored(const QString& file = QStringLiteral("base_kasi.db")) const
    {
        return description(engine()).busyNotStoredText(file);
    }
    // The field that keeps a table's rows in table order, for a test's SQL
    // (`key`: the table's autonumber key, empty for none; testbase.h).
    QString rowOrder(const QString& key = QString()) const { return description(engine()).rowOrder(key); }
    // Makes a table with a statement of a schema script, on either engine.
    void createTable(Database& db, const QString& statement, const QString& file = QStringLiteral("base_kasi.db"))
    {
        for (const QString& s : description(engine()).schemaStatements(file, statement))
            sql(db, s);
    }
    // "във файла base_kasi.db", or "в данните ...".
    QString inPlace(const QString& file = QStringLiteral("base_kasi.db")) const { return description(engine()).whereName(file); }

    Database open(const QString& file = QStringLiteral("base_kasi.db"))
    {
        Database db;
        EXPECT_TRUE(db.open(folder(), file)) << db.errorText().toStdString();
        return db;
    }

    // On the program's Database or on another program's connection.
    template <class File> static void sql(File& db, const QString& statement, const QVariantList& values = {})
    {
        QString error;
        ASSERT_TRUE(db.exec(statement, values, &error))
            << statement.toStdString() << ": " << error.toStdString();
    }

    // Adds a contract with the given firm name; its Number comes from the file.
    template <class File> static void addContract(File& db, const QVariant& firm)
    {
        sql(db, QStringLiteral("INSERT INTO Kasi_all (Ime_Firma) VALUES (?)"), {firm});
    }

    // Contracts 1..n with firm names F1..Fn.
    Database withContracts(int n)
    {
        Database db = open();
        for (int i = 1; i <= n; ++i)
            addContract(db, QStringLiteral("F%1").arg(i));
        return db;
    }

    static std::unique_ptr<Recordset> table(Database& db, const QString& name = QStringLiteral("Kasi_all"))
    {
        auto set = db.openTable(name);
        EXPECT_TRUE(set) << db.errorText().toStdString();
        return set;
    }

    // The Numbers of the set from the current row to the end.
    static std::vector<qint64> forward(Recordset& set)
    {
        std::vector<qint64> numbers;
        for (; !set.eof(); readOk(set.moveNext()))
            numbers.push_back(set.value(QStringLiteral("Number")).toLongLong());
        return numbers;
    }

    static std::vector<qint64> backward(Recordset& set)
    {
        std::vector<qint64> numbers;
        for (; !set.bof(); readOk(set.movePrevious()))
            numbers.push_back(set.value(QStringLiteral("Number")).toLongLong());
        return numbers;
    }

    QTemporaryDir dir;
};
