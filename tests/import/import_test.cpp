// The old program's files brought into either program on either engine:
// every row as expected.json has it, the next numbers as next-numbers.json
// has them, the old files' bytes unchanged.
#include "oldprogram.h"

#include "import/oldtables.h"
#include "platform/db/database.h"
#include "platform/db/postgres/pgsession.h"
#include "support/testbase.h"

#include <QJsonArray>
#include <QScopeGuard>

#include <gtest/gtest.h>

namespace
{

struct Case {
    const char* kind;
    const char* program;
};

class ImportOldProgram : public EngineCaseTest<Case>
{
protected:
    QString kind() const { return QString::fromLatin1(testCase().kind); }
    QString program() const { return QString::fromLatin1(testCase().program); }
};

// A stored value equals the expected one: no value, a whole number, or a
// text byte for byte.
bool sameValue(const QVariant& stored, const QJsonValue& expected)
{
    if (expected.isNull())
        return stored.isNull();
    if (expected.isDouble())
        return !stored.isNull() && stored.toLongLong() == expected.toInteger();
    return !stored.isNull() && stored.toString() == expected.toString();
}

TEST_P(ImportOldProgram, BringsEveryRowAndGivesTheNextNumberAfterTheOldFilesLast)
{
    DataFolder data(std::get<1>(GetParam()));
    const QString old = oldFolder(kind(), program());
    const auto oldBefore = folderBytes(old);
    const oldimport::ImportResult r = importInto(program(), old, data.path());
    ASSERT_TRUE(r.changed) << oldimport::reportText(r, oldimport::Program::Fiscora, oldimport::Language::English)
                                  .toStdString();
    EXPECT_EQ(folderBytes(old), oldBefore);

    const QJsonObject expected = oldJson(kind(), QStringLiteral("expected.json"));
    const QJsonObject next = oldJson(kind(), QStringLiteral("next-numbers.json"));
    int tables = 0;
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        const QStringList where = it.key().split(QLatin1Char('/'));
        if (where[0] != program())
            continue;
        ++tables;
        const QString file = QString(where[1]).replace(QStringLiteral(".mdb"), QStringLiteral(".db"));
        const QJsonArray rows = it.value().toArray();
        ASSERT_FALSE(rows.isEmpty());
        const QStringList fields = rows.first().toObject().keys();
        const auto stored = data.rows(file, where[2], fields);
        ASSERT_EQ(stored.size(), rows.size()) << it.key().toStdString();
        for (int i = 0; i < rows.size(); ++i) {
            const QJsonObject row = rows[i].toObject();
            for (int f = 0; f < fields.size(); ++f)
                EXPECT_TRUE(sameValue(stored[i][f], row.value(fields[f])))
                    << it.key().toStdString() << " row " << i << " field " << fields[f].toStdString() << ": "
                    << stored[i][f].toString().toStdString() << " stored, "
                    << row.value(fields[f]).toVariant().toString().toStdString() << " expected";
        }
        // The report counts what was read and brought in.
        const auto report = std::find_if(r.tables.begin(), r.tables.end(), [&](const oldimport::TableReport& t) {
            return t.oldFile == where[1] && t.table == where[2];
        });
        ASSERT_NE(report, r.tables.end());
        EXPECT_EQ(report->rowsRead, rows.size());
        EXPECT_EQ(report->rowsBrought, rows.size());
    }
    EXPECT_GE(tables, 6);

    // A row added now gets the number after the last the old file gave,
    // though the rows with the highest numbers were deleted there.
    const auto idle = qScopeGuard([] { PgSession::disconnectIdle(); });
    for (auto it = next.begin(); it != next.end(); ++it) {
        const QStringList where = it.key().split(QLatin1Char('/'));
        if (where[0] != program())
            continue;
        const QString file = QString(where[1]).replace(QStringLiteral(".mdb"), QStringLiteral(".db"));
        QString error;
        std::unique_ptr<Recordset> rs = Database::openTable(data.path(), file, where[2], &error);
        ASSERT_TRUE(rs) << error.toStdString();
        rs->addNew();
        ASSERT_TRUE(rs->update()) << rs->errorText().toStdString();
        EXPECT_EQ(rs->lastModified(), it.value().toInteger()) << it.key().toStdString();
    }
}

FZ_CASE_ON_BOTH_ENGINES(PlainFiscora, ImportOldProgram, (Case{"plain", "fiscora"}));
FZ_CASE_ON_BOTH_ENGINES(PlainTedora, ImportOldProgram, (Case{"plain", "tedora"}));
FZ_CASE_ON_BOTH_ENGINES(OddFiscora, ImportOldProgram, (Case{"odd", "fiscora"}));
FZ_CASE_ON_BOTH_ENGINES(OddTedora, ImportOldProgram, (Case{"odd", "tedora"}));

} // namespace
