/*
 * Builds the program a test drives: data for testEngine() in a temporary folder, a fixed clock,
 * then the state over the folder, the scripted messages and the clock, with its windows
 * registered. Teardown undoes this in reverse.
 */
#include "support/tedoraharness.h"

#include "platform/db/database.h"
#include "platform/ui/windowregistry.h"

#include <gtest/gtest.h>

TedoraProgram::TedoraProgram()
{
    makeProgramData(dir_.path(), testEngine(), &database_);
    clock_.setToday(QDate(2026, 12, 12));
    clock_.setNow(QTime(10, 0, 0));
    state_ = std::make_unique<tedora::TedoraState>(dir_.path(), messages_, clock_);
    tedora::registerTedora(*state_);
}

TedoraProgram::~TedoraProgram()
{
    // Destroy the program's windows (without their exit questions) before
    // the state they refer to goes away.
    settle();
    state_->windows().destroyAll();
    state_.reset();
    // Runs the deferred deletes that the reset queued. dropServerDatabase then does nothing under
    // Files, where makeProgramData leaves database_ empty.
    settle();
    dropServerDatabase(database_);
}

QString TedoraProgram::folder() const
{
    return dir_.path();
}

WorkingWindow* TedoraProgram::open(const QString& name)
{
    WorkingWindow* w = state_->windows().openOrRaise(name);
    settle();
    return w;
}

QVector<QVector<QVariant>> TedoraProgram::sql(const QString& file, const QString& statement)
{
    return runSql(dir_.path(), file, statement);
}
