#pragma once

#include "generator/tedorastate.h"
#include "platform/ui/clock.h"
#include "platform/ui/workingwindow.h"
#include "support/testbase.h"

#include <QTemporaryDir>
#include <QVariant>
#include <QVector>

#include <memory>

// A fresh Tedora program folder with ready-made database files (or, under an
// EngineTest on the server, naming a fresh database), Tedora's
// state with scripted messages and a fixed clock (today 12.12.2026,
// 10:00:00), and every window registered.
class TedoraProgram
{
public:
    TedoraProgram();
    ~TedoraProgram();

    QString folder() const;
    // The engine that keeps the program's data: the test's (engine.h).
    Engine engine() const { return engine_; }
    // How the program's texts name a data file of the folder (testbase.h).
    QString dataName(const QString& file) const { return description(engine_).dataName(file); }
    tedora::TedoraState& state() { return *state_; }
    ScriptedMessages& messages() { return messages_; }
    Clock& clock() { return clock_; }

    // Opens a window by its design name as its button would (open or raise).
    WorkingWindow* open(const QString& name);

    // Runs a statement on a database file of the folder; returns the rows of
    // a SELECT. Fails the test on an SQL error.
    QVector<QVector<QVariant>> sql(const QString& file, const QString& statement);

private:
    QTemporaryDir dir_;
    Engine engine_ = testEngine();
    QString database_;
    ScriptedMessages messages_;
    Clock clock_;
    std::unique_ptr<tedora::TedoraState> state_;
};
