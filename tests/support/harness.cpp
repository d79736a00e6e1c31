#include "support/harness.h"

#include "apps/fiscora/registration/registration.h"
#include "platform/ui/windowregistry.h"

#include <QApplication>
#include <QDir>

#include <gtest/gtest.h>

TestProgram::TestProgram()
{
    makeDatabaseFiles(dir_.path());
    clock_.setToday(QDate(2026, 12, 12));
    clock_.setNow(QTime(10, 0, 0));
    state_ = std::make_unique<FiscoraState>(dir_.path(), messages_, clock_, printer_);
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
    return dir_.path();
}

WorkingWindow* TestProgram::open(const QString& name)
{
    WorkingWindow* w = state_->windows().openOrRaise(name);
    settle();
    return w;
}

QVector<QVector<QVariant>> TestProgram::sql(const QString& file, const QString& statement)
{
    return runSql(dir_.path(), file, statement);
}
