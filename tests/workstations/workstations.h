#pragma once

// What the tests of several workstations share: the workstations (copies of
// Fiscora, each a process of its own), the server's view of their sessions,
// and waiting for a state that another process reaches.

#include "support/engine.h"
#include "support/harness.h"
#include "support/pgcluster.h"
#include "twocopies/secondcopy.h"

#include "platform/db/postgres/pgconnection.h"
#include "platform/db/serversettings.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

// Far longer than any state takes to come: reached only when it never comes.
constexpr int kStateWait = 60000;
// The busy wait of a workstation that must outwait another one's hold for
// as long as a test keeps it.
constexpr int kLongWait = 60000;

// Waits until `reached` holds; fails the test with `what` when it never does.
inline bool waitUntil(const std::function<bool()>& reached, const char* what)
{
    QElapsedTimer timer;
    timer.start();
    while (!reached()) {
        if (timer.elapsed() > kStateWait) {
            ADD_FAILURE() << "never happened: " << what;
            return false;
        }
        QThread::msleep(5);
    }
    return true;
}

// `count` workstations started on the program folder of `p`, each showing
// the last contract, each with busy wait `wait`.
inline std::vector<std::unique_ptr<SecondCopy>> startWorkstations(TestProgram& p, int count, int wait)
{
    std::vector<std::unique_ptr<SecondCopy>> out;
    for (int i = 0; i < count; ++i) {
        out.push_back(std::make_unique<SecondCopy>(p.folder()));
        if (!out.back()->ready())
            break;
        out.back()->send({QStringLiteral("wait"), QString::number(wait)});
        out.back()->answer();
    }
    return out;
}

// A session of the test's own on the server that `p`'s folder names, on the
// schema of `file`: an administrator's session, which sees every other.
inline std::shared_ptr<PgConnection> adminSession(TestProgram& p, const QString& file)
{
    ServerSettings settings;
    QString error;
    EXPECT_TRUE(settings.read(p.folder(), &error)) << error.toStdString();
    auto c = PgConnection::openOwn(settings, file.section(QLatin1Char('.'), 0, 0), &error);
    EXPECT_TRUE(c) << error.toStdString();
    return c;
}

// The number one statement of `c` answers; -1 when it failed.
inline qint64 answerOf(PgConnection& c, const QString& sql)
{
    PgResult r;
    if (!c.exec(sql, {}, &r) || r.rows() != 1) {
        ADD_FAILURE() << sql.toStdString() << ": " << c.detail().toStdString();
        return -1;
    }
    return r.number(0, 0);
}

// How the program names the test's server in its messages.
inline QString testServerName()
{
    return PgCluster::instance().socketFolder() + QStringLiteral(":5432");
}
