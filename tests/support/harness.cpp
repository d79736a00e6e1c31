/*
 * Sets up and tears down a Fiscora program for one test, and gives helpers that put test data
 * straight into its files by SQL. The default constructor makes a temporary folder, fills it with
 * program data for the test engine and records the server database it named. Both constructors
 * then go through start(), which fixes the clock and builds and registers the state. The
 * destructor takes things apart in a set order: windows first, then the state, then the server
 * database.
 */
#include "support/harness.h"

#include "apps/fiscora/registration/registration.h"
#include "platform/ui/windowregistry.h"

#include <QApplication>
#include <QDir>

#include <gtest/gtest.h>

TestProgram::TestProgram() : ownFolder_(std::make_unique<QTemporaryDir>())
{
    // On the server engine this also names a fresh database in database_, which the destructor
    // drops; the folder constructor leaves database_ empty.
    makeProgramData(ownFolder_->path(), testEngine(), &database_);
    start(ownFolder_->path());
}

// ownFolder_ stays null here, so the folder is never removed when the program goes.
TestProgram::TestProgram(const QString& folder)
{
    start(folder);
}

void TestProgram::start(const QString& folder)
{
    folder_ = folder;
    // The clock is set before the state is built, so anything the state reads from it while it is
    // being made already sees the fixed time.
    clock_.setToday(QDate(2026, 12, 12));
    clock_.setNow(QTime(10, 0, 0));
    // The state holds messages_, clock_ and printer_, which are declared before state_ and so
    // outlive it.
    state_ = std::make_unique<FiscoraState>(folder_, messages_, clock_, printer_);
    registerFiscora(*state_);
}

TestProgram::~TestProgram()
{
    // Destroy the program's windows (without their exit questions) before
    // the state they refer to goes away.
    settle();
    state_->windows().destroyAll();
    state_.reset();
    settle();
    // The database is dropped only after the state has been reset and the events have settled.
    dropServerDatabase(database_);
}

QString TestProgram::folder() const
{
    return folder_;
}

WorkingWindow* TestProgram::open(const QString& name)
{
    // May be null; the template overload's qobject_cast also gives null when the window is of
    // another type.
    WorkingWindow* w = state_->windows().openOrRaise(name);
    settle();
    return w;
}

QVector<QVector<QVariant>> TestProgram::sql(const QString& file, const QString& statement)
{
    return runSql(folder_, file, statement);
}

int addContract(TestProgram& p, const QString& assignments, int number)
{
    const QString file = QStringLiteral("base_kasi.db");
    // An explicit number goes in as given; otherwise the new row is taken to be the one with the
    // highest Number.
    p.sql(file, number > 0 ? QStringLiteral("INSERT INTO Kasi_all (Number) VALUES (%1)").arg(number)
                           : QStringLiteral("INSERT INTO Kasi_all DEFAULT VALUES"));
    const int added =
        number > 0
            ? number
            : p.sql(file, QStringLiteral("SELECT max(Number) FROM Kasi_all")).value(0).value(0).toInt();
    // The assignments are pasted into the statement as SQL text: "yn2 = 1" with number 5 runs
    // "UPDATE Kasi_all SET yn2 = 1 WHERE Number = 5".
    if (!assignments.isEmpty())
        p.sql(file, QStringLiteral("UPDATE Kasi_all SET %1 WHERE Number = %2").arg(assignments).arg(added));
    return added;
}

QWidget* openExpiredBrowser(TestProgram& p)
{
    QWidget* panel = p.open("maint2");
    if (!panel)
        return nullptr;
    setText(panel, "exp1", "01.01.2005");
    setText(panel, "exp2", "31.12.2005");
    click(panel, "Expired");
    settle();
    // Looked up by window name, so the result is null when the Expired button opened nothing.
    return p.state().windows().find("Expir");
}

QHash<QString, QString> storedReportRecord(const QString& contract, const QString& firm)
{
    return {
        {"id1", "01"},
        {"dan_nmb", pad("1234567890", 10)},
        {"egn", blanks(10)},
        {"bulst", "123456789"},
        {"id2", "02"},
        {"name_f", pad(firm, 50)},
        {"town_f", pad("София", 25)},
        {"adres_f", pad("ул. Първа 1", 50)},
        {"uprav", pad("Иван Иванов", 50)},
        {"id3", "03"},
        {"obekt", pad("Магазин Север", 50)},
        {"town_o", pad("Пловдив", 25)},
        {"adres_o", pad("бул. Втори 2", 50)},
        {"tel_o", pad("032 123456", 15)},
        {"id4", "04"},
        {"tdd_f", pad("София", 25)},
        {"id5", "05"},
        {"model", pad("Датекс", 30)},
        {"cru", blanks(30)},
        {"id6", "06"},
        {"benz", blanks(240)},
        {"id7", "07"},
        {"nmb_sv", pad("0123", 6)},
        {"data_sv", "01.02.2003"},
        {"id8", "08"},
        {"nmb_fu", "DT123456"},
        {"nmb_fp", "00012345"},
        {"id9", "09"},
        {"name_s", pad("Сервиз ЕООД", 50)},
        {"town_s", pad("Варна", 25)},
        {"adres_s", pad("ул. Морска 3", 50)},
        {"tel_s", pad("02 999", 15)},
        {"id10", "10"},
        {"tehn", pad("Петър Петров", 50)},
        {"id11", "11"},
        {"data_svid", "05.03.2024"},
        {"data_dog", blanks(10)},
        {"data_prekr", blanks(10)},
        {"prekr_p", "0"},
        {"id12", "12"},
        {"nmb_dog", contract},
        {"data_start", "05.03.2024"},
        {"data_end", "04.03.2027"},
        {"data_log", "05.03.2024"},
        {"tx1", pad("ул. Данъчна 1", 50)},
    };
}

void addReportRecord(TestProgram& p, const QString& contract, const QString& firm,
                     const QHash<QString, QString>& changes)
{
    QHash<QString, QString> record = storedReportRecord(contract, firm);
    // Keys in `changes` replace the stored record's values, and any new keys add columns.
    record.insert(changes);
    QStringList columns, values;
    // Columns and values come from the same pass over the hash, so they stay paired even though
    // the hash's order is unspecified.
    for (auto it = record.cbegin(); it != record.cend(); ++it) {
        columns << it.key();
        values << quoted(it.value());
    }
    p.sql("term.db", "INSERT INTO tdd_spr (" + columns.join(",") + ") VALUES (" + values.join(",") + ")");
}
