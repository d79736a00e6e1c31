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
    Database db;
    if (!db.open(dir_.path(), file)) {
        ADD_FAILURE() << db.errorText().toStdString();
        return {};
    }
    QString error;
    QVector<QVector<QVariant>> rows;
    const QString head = statement.trimmed().left(6).toLower();
    if (head == QLatin1String("select") || head.startsWith(QLatin1String("pragma")))
        rows = db.query(statement, &error);
    else
        db.exec(statement, &error);
    if (!error.isEmpty())
        ADD_FAILURE() << "SQL error: " << error.toStdString() << " in " << statement.toStdString();
    return rows;
}
