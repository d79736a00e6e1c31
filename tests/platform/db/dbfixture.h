#pragma once

#include "platform/db/database.h"
#include "support/testbase.h"

#include <QTemporaryDir>
#include <QVariantList>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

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

    static void sql(Database& db, const QString& statement, const QVariantList& values = {})
    {
        QString error;
        ASSERT_TRUE(db.exec(statement, values, &error))
            << statement.toStdString() << ": " << error.toStdString();
    }

    // Adds a contract with the given firm name; its Number comes from the file.
    static void addContract(Database& db, const QVariant& firm)
    {
        sql(db, QStringLiteral("INSERT INTO Kasi_all (Ime_Firma) VALUES (?)"), {firm});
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
