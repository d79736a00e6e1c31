#pragma once

#include "platform/db/serversettings.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>
#include <set>
#include <vector>

struct pg_conn;
class PgCaches;
class PgConnection;
struct PgTable;

// The program's one connection with a server: every data file of the
// program is a schema of the server's database, reached through this
// session by qualified names, so writes of several data files (a
// DataStage's) are one transaction there. It holds what belongs to the connection: the prepared
// statements, the transaction and the data files in it, the tables held in
// memory, and the counts and hooks of measurements and tests. The data
// files' handles (PgConnection) work through it.
class PgSession : public std::enable_shared_from_this<PgSession>
{
public:
    // The program's session with the server `settings` names, made on first
    // use and shared by every data file on it. It lasts, with its connection
    // and the tables it holds in memory, while a data file on it is open (a
    // window's Database or Recordset), and until the next turn of the event
    // loop after the last one closed (a click closes and opens files one
    // after another); then its connection is closed, and the session with
    // its tables is kept until idleKeep() ms after the last data file of
    // the program's sessions closed, for a window opened again soon.
    static std::shared_ptr<PgSession> program(const ServerSettings& settings);
    // The program's open session with that server, or nullptr (tests).
    static std::shared_ptr<PgSession> find(const ServerSettings& settings);
    // A session of its own, shared with nothing, whose unqualified names
    // reach `schema` (tools, and tests standing for another workstation).
    static std::shared_ptr<PgSession> own(const ServerSettings& settings, const QString& schema);
    ~PgSession();
    PgSession(const PgSession&) = delete;
    PgSession& operator=(const PgSession&) = delete;

    // Statements sent to the server since the session was made (measurements).
    quint64 roundTrips() const { return roundTrips_; }
    // Those of the program's sessions together, closed ones included
    // (measurements and tests).
    static quint64 programRoundTrips();
    // Grows with every write of the session and with every turn of the event
    // loop: a row read at one generation is current until the next.
    quint64 generation();
    // Tests only: called with the data file's handle and the statement's
    // text just before each statement goes to the server.
    using StatementHook = void (*)(const PgConnection& file, const char* sql);
    void setStatementHook(StatementHook hook) { hook_ = hook; }
    // The server process of the session (0 while it has none).
    int backendPid() const;
    // The tables the finds and counts of every data file hold in memory.
    PgCaches& caches() { return *caches_; }

    // How long a write waits for rows another session holds, in ms: for
    // every session of the program, and those it opens later.
    static void setLockWait(int ms);
    static int lockWait();
    // Whether sessions opened from now on hold the workstations' lock
    // (tools turn it off).
    static void setWorkstation(bool on);
    // How long, in ms, a session that no data file holds any more keeps
    // the tables it read (its connection ends with the click), counted from
    // the last close of a data file of any of them; 0: none, and those kept
    // now are let go.
    static void setIdleKeep(int ms);
    static int idleKeep();
    // Tests only: closes at once the connections of the program's sessions
    // that no data file holds, which the next turn of the event loop would.
    static void disconnectIdle();
    // Tests only: the hook of the program's sessions opened from now on,
    // and of those open now.
    static void setProgramStatementHook(StatementHook hook);

private:
    friend class PgConnection;
    PgSession();
    // Counts a statement about to be sent for `file`.
    void sending(const PgConnection& file, const char* sql);
    // The data files in the transaction end with it.
    void transactionOver();
    // Closes the connection.
    void disconnect();
    // The last data file on it closed: closes its connection at the next
    // turn of the event loop unless a file is opened again meanwhile (as the
    // program's start and a click open and close files, one after another),
    // and keeps a program's session idleKeep() ms more (one timer for all).
    void disconnectLater();

    ServerSettings settings_;
    QString server_;
    QString searchPath_; // the schema of an own session; none for the program's
    QString reaching_;   // the schema unqualified names reach now, if any
    pg_conn* conn_ = nullptr;
    std::map<QString, QByteArray> prepared_; // SQL text -> statement name
    std::set<QString> checked_;              // schemas found usable on this connection
    // The tables described, by schema, then by lower-case name.
    std::map<QString, std::map<QString, std::shared_ptr<const PgTable>>> described_;
    QString state_; // the SQLSTATE and text of the last failure
    QString detail_;
    // Why the last connecting again was refused (the schema gone, no rights,
    // a restore under way), told as a fresh start tells it; empty when the
    // server was not reached or the last failure was another.
    QString refused_;
    int lockWait_ = -1; // the lock_timeout in effect, -1 when not known
    int wantedLockWait_;
    bool workstation_;

    // The transaction: the data file that began it owns it, the others joined it.
    bool transaction_ = false;
    bool writing_ = false;
    bool lostInTransaction_ = false;
    bool commitUnknown_ = false;
    QByteArray xid_;     // the writing transaction's id, as text
    QByteArray history_; // the server's history that id is of (historySql())
    PgConnection* owner_ = nullptr;
    std::vector<PgConnection*> joined_;
    int files_ = 0; // data files open on the session
    bool program_ = false; // one of the program's sessions, not an own one

    std::unique_ptr<PgCaches> caches_;
    quint64 roundTrips_ = 0;
    quint64 generation_ = 1;
    bool turnArmed_ = false;
    StatementHook hook_ = nullptr;
};
