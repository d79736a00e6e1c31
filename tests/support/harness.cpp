#include "support/harness.h"

#include "apps/fiscora/registration/registration.h"
#include "platform/ui/windowregistry.h"

#include <QApplication>
#include <QDir>

#include <gtest/gtest.h>

TestProgram::TestProgram() : ownFolder_(std::make_unique<QTemporaryDir>())
{
    makeDatabaseFiles(ownFolder_->path());
    start(ownFolder_->path());
}

TestProgram::TestProgram(const QString& folder)
{
    start(folder);
}

void TestProgram::start(const QString& folder)
{
    folder_ = folder;
    clock_.setToday(QDate(2026, 12, 12));
    clock_.setNow(QTime(10, 0, 0));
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
}

QString TestProgram::folder() const
{
    return folder_;
}

WorkingWindow* TestProgram::open(const QString& name)
{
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
    p.sql(file, number > 0 ? QStringLiteral("INSERT INTO Kasi_all (Number) VALUES (%1)").arg(number)
                           : QStringLiteral("INSERT INTO Kasi_all DEFAULT VALUES"));
    const int added =
        number > 0
            ? number
            : p.sql(file, QStringLiteral("SELECT max(Number) FROM Kasi_all")).value(0).value(0).toInt();
    if (!assignments.isEmpty())
        p.sql(file, QStringLiteral("UPDATE Kasi_all SET %1 WHERE Number = %2").arg(assignments).arg(added));
    return added;
}
