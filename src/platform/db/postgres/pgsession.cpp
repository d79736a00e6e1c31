#include "pgsession.h"

#include "pgcache.h"
#include "pgconnection.h"

#include "platform/db/engineroom.h"

#include <libpq-fe.h>

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace
{

// What a session takes when it is made: the program's choices (set at start
// or by a test), not state of any session.
struct Defaults {
    int lockWaitMs = db::defaultWaitMs;
    bool workstation = true;
    PgSession::StatementHook programHook = nullptr;
    // The statements of the program's sessions that are gone (measurements).
    quint64 goneRoundTrips = 0;
    // How long a session no data file holds keeps the tables it read, in ms.
    int idleKeepMs = 5 * 60 * 1000;
    // The program's sessions no data file holds, by server, kept with their
    // tables until `keepTimer` runs out: one timer, started again by every
    // close, so a busy workstation holds one session a server, never one a click.
    std::map<QString, std::shared_ptr<PgSession>> kept;
    QPointer<QTimer> keepTimer;
};

Defaults& defaults()
{
    static Defaults d;
    return d;
}

// The program's sessions by server, while a data file on one is open (and,
// with the tables they hold, for a while after the last one closed).
std::map<QString, std::weak_ptr<PgSession>>& programSessions()
{
    static std::map<QString, std::weak_ptr<PgSession>> open;
    return open;
}

// Each of the program's sessions that is there now.
template <class Visit> void forEachProgramSession(Visit visit)
{
    for (const auto& [key, held] : programSessions())
        if (const auto s = held.lock())
            visit(*s);
}

} // namespace

PgSession::PgSession()
    : wantedLockWait_(defaults().lockWaitMs), workstation_(defaults().workstation),
      caches_(std::make_unique<PgCaches>())
{
}

PgSession::~PgSession()
{
    PQfinish(conn_);
    if (program_)
        defaults().goneRoundTrips += roundTrips_;
}

std::shared_ptr<PgSession> PgSession::program(const ServerSettings& settings)
{
    std::erase_if(programSessions(), [](const auto& entry) { return entry.second.expired(); });
    std::weak_ptr<PgSession>& held = programSessions()[settings.key()];
    if (auto s = held.lock())
        return s;
    std::shared_ptr<PgSession> s(new PgSession);
    s->settings_ = settings;
    s->server_ = settings.serverName();
    s->hook_ = defaults().programHook;
    s->program_ = true;
    held = s;
    return s;
}

std::shared_ptr<PgSession> PgSession::find(const ServerSettings& settings)
{
    const auto it = programSessions().find(settings.key());
    return it == programSessions().end() ? nullptr : it->second.lock();
}

std::shared_ptr<PgSession> PgSession::own(const ServerSettings& settings, const QString& schema)
{
    std::shared_ptr<PgSession> s(new PgSession);
    s->settings_ = settings;
    s->server_ = settings.serverName();
    s->searchPath_ = schema;
    return s;
}

quint64 PgSession::generation()
{
    if (!turnArmed_) {
        if (QCoreApplication* app = QCoreApplication::instance()) {
            turnArmed_ = true;
            QTimer::singleShot(0, app, [session = weak_from_this()] {
                if (const auto s = session.lock()) {
                    ++s->generation_;
                    s->turnArmed_ = false;
                }
            });
        }
    }
    return generation_;
}

quint64 PgSession::programRoundTrips()
{
    quint64 n = defaults().goneRoundTrips;
    forEachProgramSession([&n](const PgSession& s) { n += s.roundTrips_; });
    return n;
}

int PgSession::backendPid() const
{
    return conn_ ? PQbackendPID(conn_) : 0;
}

void PgSession::sending(const PgConnection& file, const char* sql)
{
    ++roundTrips_;
    if (hook_)
        hook_(file, sql);
}

void PgSession::disconnect()
{
    PQfinish(conn_);
    conn_ = nullptr;
    prepared_.clear();
    checked_.clear();
    described_.clear();
    reaching_.clear();
    lockWait_ = -1;
}

void PgSession::setIdleKeep(int ms)
{
    defaults().idleKeepMs = ms;
    if (ms <= 0) {
        if (defaults().keepTimer)
            defaults().keepTimer->stop();
        defaults().kept.clear();
    }
}

int PgSession::idleKeep()
{
    return defaults().idleKeepMs;
}

void PgSession::disconnectLater()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        disconnect();
        return;
    }
    // The connection is kept to the end of the click; the tables it holds
    // a while longer, so that a window opened again soon does not read them
    // whole again; then the session is gone unless a data file holds it.
    QTimer::singleShot(0, app, [session = shared_from_this(), app] {
        if (session->files_ != 0)
            return;
        session->disconnect();
        Defaults& d = defaults();
        // Nothing finds an own session again: it is not kept.
        if (d.idleKeepMs <= 0 || !session->program_)
            return;
        d.kept[session->settings_.key()] = session;
        if (!d.keepTimer) {
            d.keepTimer = new QTimer(app);
            d.keepTimer->setSingleShot(true);
            QObject::connect(d.keepTimer, &QTimer::timeout, [] { defaults().kept.clear(); });
            // Kept sessions go with the application, not at the statics' end.
            QObject::connect(d.keepTimer, &QObject::destroyed, [] { defaults().kept.clear(); });
        }
        d.keepTimer->start(d.idleKeepMs);
    });
}

void PgSession::transactionOver()
{
    for (PgConnection* file : joined_) {
        file->joined_ = false;
        file->nested_ = false;
    }
    joined_.clear();
    owner_ = nullptr;
    transaction_ = false;
}

void PgSession::setLockWait(int ms)
{
    defaults().lockWaitMs = ms;
    forEachProgramSession([ms](PgSession& s) { s.wantedLockWait_ = ms; });
}

int PgSession::lockWait()
{
    return defaults().lockWaitMs;
}

void PgSession::setWorkstation(bool on)
{
    defaults().workstation = on;
}

void PgSession::disconnectIdle()
{
    forEachProgramSession([](PgSession& s) {
        if (s.files_ == 0)
            s.disconnect();
    });
}

void PgSession::setProgramStatementHook(StatementHook hook)
{
    defaults().programHook = hook;
    forEachProgramSession([hook](PgSession& s) { s.hook_ = hook; });
}
