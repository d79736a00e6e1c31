// A plain file copy of a data file taken half-way through a save, without
// and with the save's journal.
#include "datacopy/copycheck.h"
#include "support/testbase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

namespace
{

// Copies files of folder `from` byte for byte into a new folder `to`, as a
// file manager would.
void copyFiles(const QString& from, const QString& to, const QStringList& names)
{
    ASSERT_TRUE(QDir().mkpath(to)) << to.toStdString();
    for (const QString& name : names)
        ASSERT_TRUE(QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name))) << name.toStdString();
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// How the contracts of a copy compare with the file before the save, by key.
struct Comparison {
    int changed = 0, unchanged = 0, missing = 0;
};
Comparison compare(const QStringList& copy, const QStringList& before)
{
    const auto key = [](const QString& row) { return row.section(QLatin1Char('|'), 0, 0); };
    QHash<QString, QString> held;
    for (const QString& row : copy)
        held.insert(key(row), row);
    Comparison c;
    for (const QString& row : before) {
        const auto it = held.constFind(key(row));
        if (it == held.cend())
            ++c.missing;
        else if (*it == row)
            ++c.unchanged;
        else
            ++c.changed;
    }
    return c;
}

} // namespace

TEST(PlainCopy, MidSaveTheFileAloneHoldsPartOfTheSaveAndWithItsJournalIsMended)
{
    constexpr int contracts = 3000;
    const struct {
        const char* save;
        bool sameLength; // every row keeps its size, so no page is split
    } cases[] = {
        {"UPDATE Kasi_all SET Phone = '089' || substr(Phone, 4)", true},
        {"UPDATE Kasi_all SET Phone = 'записан ' || Number, Ime_Firma = Ime_Firma || ' (записан)'", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.save);
        QTemporaryDir dir;
        makeDatabaseFiles(dir.path());
        addContracts(dir.path(), contracts);
        const QString file = dir.filePath(QStringLiteral("base_kasi.db"));
        QStringList before;
        QString error;
        ASSERT_TRUE(contractRows(file, &before, &error)) << error.toStdString();
        ASSERT_EQ(before.size(), contracts);
        const QByteArray bytesBefore = bytesOf(file);

        // One save that changes every contract, with room in memory for a few
        // pages only: SQLite writes and syncs the journal, then spills changed
        // pages into the file itself before the commit.
        SqliteFile saver(file);
        ASSERT_TRUE(saver.exec(QStringLiteral("PRAGMA cache_size = 8")));
        ASSERT_TRUE(saver.exec(QStringLiteral("BEGIN")));
        ASSERT_TRUE(saver.exec(QString::fromUtf8(c.save))) << saver.error().toStdString();
        ASSERT_TRUE(QFileInfo::exists(file + QStringLiteral("-journal")));
        ASSERT_TRUE(bytesOf(file) != bytesBefore) << "no changed page reached the file before the commit";
        ASSERT_NO_FATAL_FAILURE(
            copyFiles(dir.path(), dir.filePath(QStringLiteral("alone")), {"base_kasi.db"}));
        ASSERT_NO_FATAL_FAILURE(copyFiles(dir.path(), dir.filePath(QStringLiteral("pair")),
                                          {"base_kasi.db", "base_kasi.db-journal"}));
        ASSERT_TRUE(saver.exec(QStringLiteral("COMMIT")));

        // The file alone: some contracts saved and others not, or a damaged
        // file. Where no page was split, the damage cannot be seen: the
        // file passes the integrity check.
        const QString alone = dir.filePath(QStringLiteral("alone/base_kasi.db"));
        const QString aloneIntegrity = integrityOf(alone);
        QStringList aloneRows;
        const bool aloneRead = contractRows(alone, &aloneRows, &error);
        const Comparison part = compare(aloneRows, before);
        const bool half = part.changed > 0 && part.unchanged > 0;
        if (c.sameLength)
            EXPECT_TRUE(aloneIntegrity == QLatin1String("ok") && half && part.missing == 0);
        else
            EXPECT_TRUE(aloneIntegrity != QLatin1String("ok") || half);
        std::cout << "[ figures  ] the file copied alone mid-save (" << (c.sameLength ? "same" : "longer")
                  << " rows): integrity check \""
                  << aloneIntegrity.section(QLatin1Char('\n'), 0, 1)
                         .replace(QLatin1Char('\n'), QLatin1Char(' '))
                         .toStdString()
                  << "\"; " << (aloneRead ? QStringLiteral("read whole") : error).toStdString() << ": "
                  << part.changed << " contracts changed, " << part.unchanged << " unchanged, "
                  << part.missing << " missing of " << contracts << "\n";

        // With its journal: the first reading undoes the half save.
        const QString pair = dir.filePath(QStringLiteral("pair/base_kasi.db"));
        QStringList pairRows;
        ASSERT_TRUE(contractRows(pair, &pairRows, &error)) << error.toStdString();
        const Comparison whole = compare(pairRows, before);
        EXPECT_EQ(whole.unchanged, contracts) << whole.changed << " changed, " << whole.missing << " missing";
        EXPECT_EQ(pairRows.size(), contracts);
        EXPECT_EQ(integrityOf(pair), QStringLiteral("ok"));
        EXPECT_FALSE(QFileInfo::exists(pair + QStringLiteral("-journal")));
    }
}
