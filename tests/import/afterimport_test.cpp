// What the programs do with the data once they came over: the report file
// for a period of imported report records, on either engine.
#include "oldprogram.h"

#include "platform/db/database.h"
#include "platform/db/postgres/pgsession.h"
#include "reports/file/reportfile.h"

#include <QJsonArray>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

// Names a program, its database file and how its report records are stored; the file minus its
// last three characters builds the expected.json key, e.g. "term.db" gives "term" and the key
// "fiscora/term.mdb/tdd_spr".
struct Program {
    const char* name;
    const char* file;
    TddRecordStore store;
};

class AfterImport : public EngineCaseTest<Program>
{
};

TEST_P(AfterImport, WritesTheReportFileForAPeriodOfImportedRecords)
{
    const Program& p = testCase();
    DataFolder data(std::get<1>(GetParam()));
    const QString program = QString::fromLatin1(p.name);
    ASSERT_TRUE(importInto(program, oldFolder(QStringLiteral("plain"), program), data.path()).changed);

    // The records logged in 2015 to 2020, as the old files have them.
    const QDate from(2015, 1, 1), to(2020, 12, 31);
    QVector<int> expected;
    const QJsonArray rows =
        oldJson(QStringLiteral("plain"), QStringLiteral("expected.json"))
            .value(program + QLatin1Char('/') + QLatin1String(p.file).chopped(3) + QStringLiteral(".mdb/tdd_spr"))
            .toArray();
    ASSERT_FALSE(rows.isEmpty());
    for (const QJsonValue& r : rows) {
        // Rows whose data_log gives no valid date are left out of the expected ids, as are those
        // outside 2015 to 2020 inclusive.
        const QDate d = reportLogDate(r.toObject().value(QStringLiteral("data_log")).toString());
        if (d.isValid() && d >= from && d <= to)
            expected << r.toObject().value(QStringLiteral("tdd_id")).toInt();
    }
    ASSERT_FALSE(expected.isEmpty());

    // Disconnects idle Postgres sessions when the test leaves, also when a failed ASSERT returns
    // early.
    const auto idle = qScopeGuard([] { PgSession::disconnectIdle(); });
    QString error;
    std::unique_ptr<Recordset> records =
        Database::openTable(data.path(), QString::fromLatin1(p.file), QStringLiteral("tdd_spr"), &error);
    ASSERT_TRUE(records) << error.toStdString();
    const ReadResult<QVector<int>> ids = reportRecordsInPeriod(*records, from, to);
    ASSERT_FALSE(ids.failed()) << records->errorText().toStdString();
    QVector<int> found = ids.value();
    // Only the found ids are sorted; expected keeps the order of the expected.json rows.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);

    // The period goes in as dd.MM.yyyy text, here "01.01.2015" and "31.12.2020", with the ids in
    // the order reportRecordsInPeriod returned them.
    const ReadResult<TddFile> file = tddFileInOrder(FirmSettings(), from.toString(QStringLiteral("dd.MM.yyyy")),
                                                    to.toString(QStringLiteral("dd.MM.yyyy")), *records, p.store,
                                                    ids.value());
    ASSERT_FALSE(file.failed()) << records->errorText().toStdString();
    EXPECT_EQ(file.value().ids.size(), expected.size());
    // A header, eleven lines a record and the closing line, each ended by CR LF.
    EXPECT_EQ(file.value().bytes.count("\r\n"), 2 + 11 * expected.size());
}

// Each program's case runs on both engines, each program with its own record store.
FZ_CASE_ON_BOTH_ENGINES(Fiscora, AfterImport, (Program{"fiscora", "term.db", TddRecordStore::Fields}));
FZ_CASE_ON_BOTH_ENGINES(Tedora, AfterImport, (Program{"tedora", "free.db", TddRecordStore::Lines}));

} // namespace
