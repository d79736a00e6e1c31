#pragma once

#include "platform/db/database.h"
#include "platform/db/sqlvalue.h"
#include "support/testbase.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QVariantList>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Another program on a file: a connection of its own, which the program's
// own Databases (sharing one connection per file) know nothing of.
class OtherProgram
{
public:
    OtherProgram(const QString& folder, const QString& file = QStringLiteral("base_kasi.db"))
        : name_(QStringLiteral("other_program_%1").arg(++count()))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        db.setDatabaseName(QDir(folder).filePath(file));
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
    }
    ~OtherProgram()
    {
        QSqlDatabase::database(name_, false).close();
        QSqlDatabase::removeDatabase(name_);
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    bool exec(const QString& statement, const QVariantList& values, QString* error)
    {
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
};

// A step of a record set that must read: a failure fails the test.
inline void readOk(bool read)
{
    EXPECT_TRUE(read);
}

// A fresh program folder with the ready-made database files.
class DbFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        makeDatabaseFiles(dir.path());
    }

    QString folder() const { return dir.path(); }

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
