// What the import refuses, and a cancel: each leaves the program's data as
// they were (a file's bytes, a server's rows) and the old files' bytes as
// they were, and names the file and table at fault.
#include "oldprogram.h"

#include "platform/db/database.h"
#include "platform/db/postgres/pgsession.h"
#include "support/testbase.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include "support/pgcluster.h"

#include <libpq-fe.h>
#include <mdbtools.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace
{

// The header's masked part, as Access masks it (RC4 under a fixed key):
// masking twice gives the bytes back.
void mask(unsigned char* buf, int len)
{
    static const unsigned char key[4] = {0xc7, 0xda, 0x39, 0x6b};
    unsigned char s[256];
    // Key scheduling starts from the identity permutation of all 256 byte values, which the next
    // loop shuffles with the four key bytes, reused in turn through i % 4.
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % 4]) & 255;
        std::swap(s[i], s[j]);
    }
    // Keystream: each step advances i, moves j by s[i], swaps the two entries and XORs one buffer
    // byte with the entry picked by s[i] + s[j]. Because each byte is only XORed with a sequence
    // fixed by the key, one call masks and the same call unmasks.
    for (int n = 0, i = 0, j = 0; n < len; ++n) {
        i = (i + 1) & 255;
        j = (j + s[i]) & 255;
        std::swap(s[i], s[j]);
        buf[n] ^= s[(s[i] + s[j]) & 255];
    }
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT macros return from the enclosing function,
// so they only compile in functions returning void. If the open fails, the test is marked failed
// and the result is empty bytes.
QByteArray read(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Any earlier file at the path is removed first. A failed ASSERT here returns only from this
// helper, so the calling test keeps running.
void write(const QString& path, const QByteArray& bytes)
{
    QFile::remove(path);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// A database password "pw" set in a Jet 4 file's header, as Access stores it.
void setPassword(const QString& path)
{
    // The header's masked region, 128 bytes from 0x18, is unmasked, edited and masked again before
    // writing, so the rest of that region comes back exactly as it was read.
    QByteArray b = read(path);
    auto* h = reinterpret_cast<unsigned char*>(b.data());
    mask(h + 0x18, 128);
    double created = 0;
    // The 8-byte double at 0x72 of the unmasked header is cut to its whole part. That part's four
    // bytes, in the host's byte order, mask the password bytes.
    std::memcpy(&created, h + 0x72, sizeof created);
    const qint32 whole = qint32(created);
    unsigned char dateMask[4];
    std::memcpy(dateMask, &whole, 4);
    // "pw" as two-byte characters. Each byte is XORed with the date-mask byte of the same position
    // and written from 0x42.
    const unsigned char pw[4] = {'p', 0, 'w', 0};
    for (int i = 0; i < 4; ++i)
        h[0x42 + i] = pw[i] ^ dateMask[i % 4];
    mask(h + 0x18, 128);
    write(path, b);
}

// The definition page of table `table` made into a data page.
void spoilTable(const QString& path, const char* table)
{
    // mdbtools locates the table's definition page in the catalog. The handle is closed before the
    // bytes are read and rewritten, so the edit is made only through the file's own bytes.
    MdbHandle* mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    ASSERT_TRUE(mdb);
    ASSERT_TRUE(mdb_read_catalog(mdb, MDB_TABLE));
    MdbCatalogEntry* e = mdb_get_catalogentry_by_name(mdb, table);
    ASSERT_TRUE(e);
    // Byte offset of that page: with 4096-byte pages, page 12 starts at 49152. Only the page's
    // first byte is overwritten.
    const qint64 page = qint64(e->table_pg) * mdb->fmt->pg_size;
    mdb_close(mdb);
    QByteArray b = read(path);
    b[page] = 0x01;
    write(path, b);
}

// One parameterised refusal. The spoil prepares the old folder or the target, and the refusal kind
// and a phrase of the English report are what the import must give back.
struct Refusal {
    const char* name;
    oldimport::Failure::Kind kind;
    std::function<void(const QString& old, const QString& target)> spoil;
    const char* said; // in the report
    int cancelAt = -1; // a cancel at that call of the progress
};

class RefusedImport : public EngineCaseTest<Refusal>
{
};

TEST_P(RefusedImport, ChangesNothingAndNamesWhy)
{
    // The old files are copies of the plain fiscora set in a temporary folder, so each spoil
    // damages only this case's copy.
    const Refusal& c = testCase();
    DataFolder data(std::get<1>(GetParam()));
    QTemporaryDir old;
    ASSERT_TRUE(old.isValid());
    const QDir source(oldFolder(QStringLiteral("plain"), QStringLiteral("fiscora")));
    for (const QString& f : source.entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(source.filePath(f), QDir(old.path()).filePath(f)));
    // The spoil runs before the snapshots, so "unchanged" below means unchanged from the spoiled
    // state, including a contract the spoil itself inserted.
    c.spoil(old.path(), data.path());
    PgSession::disconnectIdle();
    const auto oldBefore = folderBytes(old.path());
    const auto bytesBefore = folderBytes(data.path());
    const auto rowsBefore = data.counts();

    // Progress calls are counted from 0. With the default -1 the count never matches, so the
    // import is never cancelled. With 1, the first call returns true and the second returns false.
    int calls = 0;
    const oldimport::ImportResult r = importInto(
        QStringLiteral("fiscora"), old.path(), data.path(),
        [&](qint64, qint64, const QString&, const QString&) { return calls++ != c.cancelAt; });

    EXPECT_FALSE(r.changed);
    EXPECT_EQ(r.failure.kind, c.kind);
    const QString report = oldimport::reportText(r, oldimport::Program::Fiscora, oldimport::Language::English);
    EXPECT_TRUE(report.contains(QString::fromUtf8(c.said))) << report.toStdString();
    EXPECT_TRUE(report.endsWith(QStringLiteral("Nothing was changed."))) << report.toStdString();
    EXPECT_EQ(folderBytes(old.path()), oldBefore);
    // Only a file engine keeps its data as files that can be compared byte for byte. On the server
    // the row counts are the check.
    if (description(data.engine()).inFiles) {
        EXPECT_EQ(folderBytes(data.path()), bytesBefore);
    }
    EXPECT_EQ(data.counts(), rowsBefore);
}

// One contract row in the target, which the report counts as "(1)".
const auto holdsContract = [](const QString&, const QString& target) {
    runSql(target, QStringLiteral("base_kasi.db"), QStringLiteral("INSERT INTO Kasi_all (Number, Data) VALUES (7, '01.02.2020')"));
};
const auto noOldFiles = [](const QString& old, const QString&) {
    for (const QString& f : QDir(old).entryList(QDir::Files))
        QFile::remove(QDir(old).filePath(f));
};
const auto notAccess = [](const QString& old, const QString&) {
    // 2,500 bytes of semicolon-separated text (25 bytes repeated 100 times) saved under an Access
    // file name.
    write(QDir(old).filePath(QStringLiteral("maint.mdb")), QByteArray("Number;Data\n1;01.02.2020\n").repeated(100));
};
const auto cutInPage = [](const QString& old, const QString&) {
    const QString path = QDir(old).filePath(QStringLiteral("base_kasi.mdb"));
    // 200,000 bytes is 48 pages of 4096 bytes plus 3,392 bytes, so the file now ends inside a
    // page.
    write(path, read(path).left(200000));
};
const auto cutAtPage = [](const QString& old, const QString&) {
    const QString path = QDir(old).filePath(QStringLiteral("base_kasi.mdb"));
    const QByteArray b = read(path);
    // Integer division drops the partial tail, and 8 whole pages more go as well. A 1,000,000-byte
    // file keeps 236 pages, which is 966,656 bytes. For this case the report is only required to
    // name the file.
    write(path, b.left((b.size() / 4096 - 8) * 4096));
};
const auto password = [](const QString& old, const QString&) {
    setPassword(QDir(old).filePath(QStringLiteral("sets.mdb")));
};
const auto unreadableTable = [](const QString& old, const QString&) {
    spoilTable(QDir(old).filePath(QStringLiteral("term.mdb")), "tdd_spr");
};
const auto nothing = [](const QString&, const QString&) {};

// Stringizes the case name into Refusal::name and registers the case on both engines. The
// remaining arguments fill Refusal's fields in order, and cancelAt is set only where a case gives
// it.
#define FZ_REFUSAL(name, ...) FZ_CASE_ON_BOTH_ENGINES(name, RefusedImport, (Refusal{#name, __VA_ARGS__}))
FZ_REFUSAL(TargetHoldsData, oldimport::Failure::TargetHoldsData, holdsContract, "already hold contracts (1)");
FZ_REFUSAL(NoOldFiles, oldimport::Failure::NoOldFiles, noOldFiles, "holds none of the old program's files");
FZ_REFUSAL(NotAccessFile, oldimport::Failure::NotAccessFile, notAccess, "The file maint.mdb is not an Access data file.");
FZ_REFUSAL(CutInsideAPage, oldimport::Failure::Damaged, cutInPage, "The file base_kasi.mdb is damaged or cut short");
FZ_REFUSAL(CutAtAPage, oldimport::Failure::Damaged, cutAtPage, "base_kasi.mdb");
FZ_REFUSAL(Password, oldimport::Failure::PasswordProtected, password, "The file sets.mdb is protected by a password.");
FZ_REFUSAL(UnreadableTable, oldimport::Failure::UnreadableTable, unreadableTable, "The table tdd_spr of the file term.mdb cannot be read.");
FZ_REFUSAL(CancelInTheMiddle, oldimport::Failure::Cancelled, nothing, "The import was cancelled.", 1);

} // namespace

namespace
{

// Another workstation's session, as the program opens one: it holds the
// workstations' lock shared while it is connected.
TEST(ImportOnAServer, RefusesWhileAnotherWorkstationIsConnectedAndNamesIt)
{
    // The target database is the value after '=' on the line of server.conf that starts with
    // dbname.
    DataFolder data(Engine::Server);
    QString database;
    for (const QString& line : QString::fromUtf8(read(data.path() + QStringLiteral("/server.conf"))).split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("dbname")))
            database = line.section(QLatin1Char('='), 1).trimmed();
    ASSERT_FALSE(database.isEmpty());
    // An admin connection carrying the application name that the refusal must report.
    const QByteArray conninfo =
        (PgCluster::instance().adminConnection(database) + QStringLiteral(" application_name=fiscora@office-pc")).toUtf8();
    PGconn* other = PQconnectdb(conninfo.constData());
    ASSERT_EQ(PQstatus(other), CONNECTION_OK) << PQerrorMessage(other);
    // Finishes the other connection on every way out of the test, including a failed ASSERT
    // further down.
    const auto close = qScopeGuard([&] { PQfinish(other); });
    // Takes the same shared advisory lock (1, 0) that a connected workstation holds. PQclear only
    // frees the result.
    PQclear(PQexec(other, "SELECT pg_advisory_lock_shared(1, 0)"));
    const auto rowsBefore = data.counts();

    const oldimport::ImportResult r =
        importInto(QStringLiteral("fiscora"), oldFolder(QStringLiteral("plain"), QStringLiteral("fiscora")), data.path());
    EXPECT_EQ(r.failure.kind, oldimport::Failure::WorkstationsConnected);
    const QString report = oldimport::reportText(r, oldimport::Program::Fiscora, oldimport::Language::English);
    EXPECT_TRUE(report.contains(QStringLiteral("connected to the data on the server: fiscora@office-pc"))) << report.toStdString();
    EXPECT_EQ(data.counts(), rowsBefore);

    // Once it has gone, the import goes ahead.
    PQclear(PQexec(other, "SELECT pg_advisory_unlock_shared(1, 0)"));
    // The shared lock is released first, so the same import that was just refused now changes the
    // data.
    EXPECT_TRUE(importInto(QStringLiteral("fiscora"), oldFolder(QStringLiteral("plain"), QStringLiteral("fiscora")),
                           data.path())
                    .changed);
}

} // namespace

namespace
{

// A data file the program itself still has open (a window's record set) is
// not replaced under it: its writes would go to the old file's contents.
TEST(ImportOnFiles, RefusesAFileTheProgramStillHasOpen)
{
    DataFolder data(Engine::Files);
    const auto before = folderBytes(data.path());
    QString error;
    // Keeps sets.db open through a record set on its dosie table, as a program window would.
    std::unique_ptr<Recordset> held = Database::openTable(data.path(), QStringLiteral("sets.db"), QStringLiteral("dosie"), &error);
    ASSERT_TRUE(held) << error.toStdString();
    const oldimport::ImportResult r =
        importInto(QStringLiteral("fiscora"), oldFolder(QStringLiteral("plain"), QStringLiteral("fiscora")), data.path());
    EXPECT_FALSE(r.changed);
    EXPECT_EQ(r.failure.kind, oldimport::Failure::TargetUnusable);
    // The detail is the program's own Bulgarian text and names the held file.
    EXPECT_TRUE(r.failure.detail.contains(QStringLiteral("Файлът sets.db е отворен от програмата"))) << r.failure.detail.toStdString();
    // The record set is released before the byte comparison and the second import. The second
    // import then succeeds, which ties the refusal to the open file.
    held.reset();
    EXPECT_EQ(folderBytes(data.path()), before);
    EXPECT_TRUE(importInto(QStringLiteral("fiscora"), oldFolder(QStringLiteral("plain"), QStringLiteral("fiscora")), data.path())
                    .changed);
}

} // namespace
