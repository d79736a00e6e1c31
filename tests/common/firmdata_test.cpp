/*
 * Tests the firm-settings and technician data against database files created in a temporary folder
 * for each test. FirmSettings is checked against the FirmSettings table in sets.db: its column
 * order, its label defaults, load and save round trips, and the errors for a missing file or
 * table. LoadTechnicians is checked reading the serv table of dann.db into a ProgramState, and
 * InitFirmData is checked doing both loads. The helpers open their own Database for each statement
 * or count, so each check reads what the earlier statements wrote to disk.
 */
#include "common/firmsettings.h"
#include "common/programstate.h"

#include "platform/db/database.h"
#include "platform/db/recordset.h"
#include "platform/ui/clock.h"
#include "platform/ui/windowregistry.h"
#include "platform/ui/workingwindow.h"
#include "support/testbase.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// Builds an SQL literal. A null QString becomes NULL, while an empty one becomes ''
// (addTechnicians relies on this to insert both kinds of row). Otherwise quotes are doubled, so
// O'Neil becomes 'O''Neil'.
QString sqlText(const QString& text)
{
    if (text.isNull())
        return QStringLiteral("NULL");
    // The copy is needed because replace works in place and text is const.
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) +
           QLatin1Char('\'');
}

class FirmDataTest : public testing::Test
{
protected:
    // Each test starts from fresh database files; the tests below rely on sets.db holding
    // FirmSettings and dann.db holding serv.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        makeDatabaseFiles(dir.path());
    }

    // Runs one statement on the named file in the fixture folder. An ASSERT here returns only from
    // this helper, so the test itself goes on after a failure.
    void exec(const QString& file, const QString& statement)
    {
        Database db;
        ASSERT_TRUE(db.open(dir.path(), file));
        QString error;
        ASSERT_TRUE(db.exec(statement, &error)) << error.toStdString();
    }
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. It returns -1
    // when the query gives no rows, so a failed query shows up as a count mismatch.
    int rowCount(const QString& file, const QString& table)
    {
        Database db;
        EXPECT_TRUE(db.open(dir.path(), file));
        const auto rows = db.query(QStringLiteral("SELECT COUNT(*) FROM ") + table);
        return rows.isEmpty() ? -1 : rows[0][0].toInt();
    }
    // Inserts one row per name through sqlText, so a null name is stored as NULL and an empty one
    // as ''.
    void addTechnicians(const QStringList& names)
    {
        for (const QString& name : names)
            exec(QStringLiteral("dann.db"),
                 QStringLiteral("INSERT INTO serv (serv) VALUES (%1)").arg(sqlText(name)));
    }
    // Checks that every member holds its own label text. Tests use it to show that a load with no
    // row, or a failed load, resets values set earlier.
    static void expectLabels(const FirmSettings& settings)
    {
        for (const QString& member : FirmSettings::memberNames())
            EXPECT_EQ(settings.value(member), FirmSettings::labelText(member)) << member.toStdString();
    }

    // The folder is removed when the fixture ends; messages and clock exist only to build a
    // ProgramState.
    QTemporaryDir dir;
    ScriptedMessages messages;
    Clock clock;
};

TEST_F(FirmDataTest, MembersMatchTheStoredColumnsAndLabels)
{
    // The stored columns are the members, in their order.
    Database db;
    ASSERT_TRUE(db.open(dir.path(), QStringLiteral("sets.db")));
    auto table = db.openTable(QStringLiteral("FirmSettings"));
    ASSERT_TRUE(table);
    QStringList columns = table->fieldNames();
    columns.removeAll(QStringLiteral("id"));
    // The id column is the table's key and not a member.
    EXPECT_EQ(FirmSettings::memberNames(), columns);
    ASSERT_EQ(columns.size(), 24);

    // A default-constructed FirmSettings holds the labels, with padding and quotes kept exactly.
    const FirmSettings settings;
    expectLabels(settings);
    EXPECT_EQ(settings.FirmName, QStringLiteral("\"СЕРВИЗНА ФИРМА\""));
    EXPECT_EQ(settings.FirmNameDoc, settings.FirmName);
    EXPECT_EQ(settings.CertNumbers, QStringLiteral(" Номера на свидетелства от ДАМТН"));
    EXPECT_EQ(settings.VatAccount, QStringLiteral("ДДС сметка") + QString(20, u' '));
    EXPECT_EQ(settings.FirmTaxNo, QStringLiteral("Дан.№ на Фирмата"));
    // A member name in a different case still finds its label, while an unknown name gives a null
    // QString.
    EXPECT_EQ(settings.value(QStringLiteral("vatbankcode")), QStringLiteral("Банков код"));
    EXPECT_EQ(settings.value(QStringLiteral("NoSuchMember")), QString());
}

TEST_F(FirmDataTest, StoredRowGivesValuesAndNullColumnsGiveLabels)
{
    FirmSettings settings;
    // A value set before loading, so that the empty table is seen to reset it to its label.
    settings.FirmName = QStringLiteral("стара стойност");
    ASSERT_TRUE(loadFirmSettings(dir.path(), settings));
    expectLabels(settings); // no row yet

    exec(QStringLiteral("sets.db"), QStringLiteral("INSERT INTO FirmSettings (FirmName, FirmTaxNo, VatBank) "
                                                   "VALUES ('\"Касиер\" ООД', '  123456789 ', '')"));
    QString error;
    ASSERT_TRUE(loadFirmSettings(dir.path(), settings, &error)) << error.toStdString();
    EXPECT_EQ(settings.FirmName, QStringLiteral("\"Касиер\" ООД"));
    EXPECT_EQ(settings.FirmTaxNo, QStringLiteral("  123456789 ")); // stored texts are taken as they are
    EXPECT_EQ(settings.VatBank, QStringLiteral(""));               // an empty text is the firm's own
    // Columns the insert left NULL give labels, unlike the empty VatBank.
    EXPECT_EQ(settings.FirmNameDoc, QStringLiteral("\"СЕРВИЗНА ФИРМА\""));
    EXPECT_EQ(settings.VatAccount, FirmSettings::labelText(QStringLiteral("VatAccount")));
}

TEST_F(FirmDataTest, SaveWritesOneRowThatLoadsBack)
{
    FirmSettings saved;
    const QStringList members = FirmSettings::memberNames();
    // Every value carries a quote to exercise quoting in the saved statement.
    for (int i = 0; i < members.size(); ++i)
        saved.setValue(members[i], QStringLiteral("Стойност %1 'с кавичка'").arg(i));
    saved.FirmBank = QString(); // empty texts survive as empty, not as the label
    saved.FirmTown = QStringLiteral("");
    QString error;
    ASSERT_TRUE(saveFirmSettings(dir.path(), saved, &error)) << error.toStdString();
    saved.ServiceHead = QStringLiteral("Нов началник");
    // A second save with one changed member must still leave one row, so saving replaces the row
    // rather than adding one.
    ASSERT_TRUE(saveFirmSettings(dir.path(), saved, &error)) << error.toStdString();
    EXPECT_EQ(rowCount(QStringLiteral("sets.db"), QStringLiteral("FirmSettings")), 1);

    FirmSettings loaded;
    ASSERT_TRUE(loadFirmSettings(dir.path(), loaded, &error)) << error.toStdString();
    for (const QString& member : members)
        EXPECT_EQ(loaded.value(member), saved.value(member)) << member.toStdString();
    EXPECT_EQ(loaded.FirmBank, QStringLiteral(""));
}

TEST_F(FirmDataTest, MissingFileOrTableIsReportedAndLeavesLabels)
{
    QTemporaryDir empty;
    FirmSettings settings;
    settings.FirmName = QStringLiteral("стара стойност");
    QString error;
    EXPECT_FALSE(loadFirmSettings(empty.path(), settings, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("sets.db"))) << error.toStdString();
    expectLabels(settings);
    error.clear();
    // Saving into a folder without sets.db fails and must not create the file.
    EXPECT_FALSE(saveFirmSettings(empty.path(), settings, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("sets.db"))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(empty.filePath(QStringLiteral("sets.db"))));

    // Now the file exists but the table does not; loading must still fail and fall back to labels.
    exec(QStringLiteral("sets.db"), QStringLiteral("DROP TABLE FirmSettings"));
    settings.FirmName = QStringLiteral("стара стойност");
    error.clear();
    EXPECT_FALSE(loadFirmSettings(dir.path(), settings, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("sets.db"))) << error.toStdString();
    expectLabels(settings);
}

TEST_F(FirmDataTest, TechniciansAreTheNonBlankNamesTrimmedInTableOrder)
{
    ProgramState state(dir.path(), messages, clock);
    // The state is built without the main window registered; technician loading does not need it.
    EXPECT_FALSE(state.windows().isRegistered(QStringLiteral("Servise")));

    ASSERT_TRUE(LoadTechnicians(state));
    EXPECT_EQ(state.TechnicianCount, 0);
    EXPECT_TRUE(state.TechnicianNames.isEmpty());

    addTechnicians(
        {QStringLiteral("Иван Петров"), QStringLiteral("   "), QStringLiteral("  Мария Колева  ")});
    ASSERT_TRUE(LoadTechnicians(state));
    EXPECT_EQ(state.TechnicianCount, 2);
    EXPECT_EQ(state.TechnicianNames,
              (QStringList{QStringLiteral("Иван Петров"), QStringLiteral("Мария Колева")}));

    // A reload sees names added since, duplicates and all; rows without a value are skipped.
    addTechnicians({QString(), QStringLiteral("Иван Петров"), QStringLiteral("")});
    ASSERT_TRUE(LoadTechnicians(state));
    EXPECT_EQ(state.TechnicianCount, 3);
    EXPECT_EQ(state.TechnicianNames,
              (QStringList{QStringLiteral("Иван Петров"), QStringLiteral("Мария Колева"),
                           QStringLiteral("Иван Петров")}));

    // With every row blank, the count and the list drop back to zero.
    exec(QStringLiteral("dann.db"), QStringLiteral("UPDATE serv SET serv = ' '"));
    ASSERT_TRUE(LoadTechnicians(state));
    EXPECT_EQ(state.TechnicianCount, 0);
    EXPECT_TRUE(state.TechnicianNames.isEmpty());
}

TEST_F(FirmDataTest, InitFirmDataLoadsBothAndReportsAMissingFile)
{
    addTechnicians({QStringLiteral("Петър")});
    exec(QStringLiteral("sets.db"),
         QStringLiteral("INSERT INTO FirmSettings (FirmName) VALUES ('Сервиз ЕООД')"));
    ProgramState state(dir.path(), messages, clock);
    QString error;
    ASSERT_TRUE(InitFirmData(state, &error)) << error.toStdString();
    EXPECT_EQ(state.TechnicianNames, QStringList{QStringLiteral("Петър")});
    EXPECT_EQ(state.firm.FirmName, QStringLiteral("Сервиз ЕООД"));
    EXPECT_EQ(state.firm.FirmNameDoc, QStringLiteral("\"СЕРВИЗНА ФИРМА\""));

    // Without dann.db the list empties and the settings are still read.
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("dann.db"))));
    // The settings are reset so the FirmName check below proves they were read again despite the
    // technician error.
    state.firm = FirmSettings();
    EXPECT_FALSE(InitFirmData(state, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("dann.db"))) << error.toStdString();
    EXPECT_EQ(state.TechnicianCount, 0);
    EXPECT_TRUE(state.TechnicianNames.isEmpty());
    EXPECT_EQ(state.firm.FirmName, QStringLiteral("Сервиз ЕООД"));
    // InitFirmData reports failure only through its return value and error text, not through a
    // shown message.
    EXPECT_TRUE(messages.shown().isEmpty());
}

} // namespace
