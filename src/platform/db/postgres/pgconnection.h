#pragma once

#include "platform/db/serversettings.h"

#include <QString>
#include <QVariant>
#include <QVector>

#include <map>
#include <memory>
#include <string_view>

struct pg_conn;
struct pg_result;
class PgCaches;
struct PgTable;

// The rows a statement gave, owned.
class PgResult
{
public:
    PgResult() = default;
    ~PgResult();
    PgResult(PgResult&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }
    PgResult& operator=(PgResult&& o) noexcept;
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;

    int rows() const;
    int columns() const;
    bool isNull(int row, int column) const;
    // Numbers as qlonglong or double, texts as QString, no value as QVariant().
    QVariant value(int row, int column) const;
    qint64 number(int row, int column) const;
    // The value's bytes as the server sent them, valid while the result lives.
    std::string_view bytes(int row, int column) const;
    QString text(int row, int column) const;
    // Every row, each value as value() gives it.
    QVector<QVector<QVariant>> allRows() const;
    // The rows the statement changed.
    int affected() const;

    void reset(pg_result* r);

private:
    pg_result* r_ = nullptr;
};

// The program's session with the server for one data file, which is a schema
// of the program's database: shared by every Database and Recordset of that
// file, as a file's connection is, so each file has transactions of its own.
class PgConnection
{
public:
    // The open session for `schema` on the server `settings` names, or a new
    // one; nullptr with `error` naming the server when it cannot be opened
    // or the schema is not there.
    static std::shared_ptr<PgConnection> open(const ServerSettings& settings, const QString& schema,
                                              QString* error);
    // A session of its own, shared with nothing (tools, and tests standing
    // for another workstation).
    static std::shared_ptr<PgConnection> openOwn(const ServerSettings& settings, const QString& schema,
                                                 QString* error);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    const QString& schema() const { return schema_; }
    const QString& server() const { return server_; }
    // How texts name the data: "данните base_kasi на сървъра host".
    QString place() const;
    // A table of the schema, ready for SQL.
    QString qualified(const QString& table) const;

    // Runs one statement, its values bound to $1..$n, prepared once per text.
    // False, with failure() set, when it failed; a session that was lost is
    // opened again first unless a transaction of it was under way.
    bool exec(const QString& sql, const QVariantList& params, PgResult* result = nullptr);
    // Runs statements without values in one round trip (tools and tests).
    // `result` gets the last statement's rows.
    bool execScript(const QString& sql, PgResult* result = nullptr);

    // The SQLSTATE and the server's text of the last failure.
    const QString& sqlState() const { return state_; }
    const QString& detail() const { return detail_; }
    // Bulgarian text of the last failure of a read, or of a write followed by
    // `outcome`; empty when its cause is the values or names the caller gave,
    // which the caller words.
    QString readFailureText() const;
    QString writeFailureText(const QString& outcome) const;
    // The last failure was a lost session (the server restarted, the network
    // cut, the session ended by the server).
    bool lost() const;

    // Transactions of the program on this data file. One takes the file's
    // write lock, advisory lock (2, writeLockKey(schema)), until it ends:
    // writes of workstations to one data file take turns.
    bool begin();
    // A transaction that sees one moment of every schema (REPEATABLE READ):
    // a reading one takes no write lock, so workstations go on saving.
    enum class Moment { Reading, Writing };
    bool beginOneMoment(Moment m);
    // The first four bytes of the MD5 of the schema's name, big-endian, as
    // SQL has it: ('x' || left(md5(schema), 8))::bit(32)::int.
    static qint32 writeLockKey(const QString& schema);
    // A COMMIT whose answer was lost with the session is asked after of the
    // server on a new session (pg_xact_status of the transaction's id, taken
    // when it began): stored is true, as if the answer had come.
    bool commit();
    // After commit() answered false: the server could not say whether the
    // transaction was stored (it was not reached again, or it forgot).
    bool commitUnknown() const { return commitUnknown_; }
    void rollback();
    bool inTransaction() const { return transaction_; }
    // The server's session is inside a transaction, whoever began it.
    bool inServerTransaction() const;

    // Statements sent to the server since the program started (measurements).
    static quint64 roundTrips();
    // Grows with every write of the program on any session, and with every
    // turn of the event loop: a row read at one generation is current until
    // the next.
    static quint64 generation();
    // How long a write waits for rows another session holds, in ms.
    static void setLockWait(int ms);

    // Tests only: called with the session and the statement's text just
    // before each statement goes to the server; none by default.
    using StatementHook = void (*)(const PgConnection& session, const char* sql);
    static void setStatementHook(StatementHook hook);
    // The server process of the session (0 while it has none).
    int backendPid() const;
    // The tables this session's finds and counts hold in memory; a session
    // open() gives takes up those of the program's earlier session on the
    // same data, so that a data file opened now and then is not read whole
    // each time.
    PgCaches& caches();
    // The tables described on this session, by lower-case name, each asked
    // once: the program's role cannot alter tables. A window's check of the
    // fields it writes asks again, and a statement that finds a field or
    // table gone empties them.
    std::map<QString, std::shared_ptr<const PgTable>>& described() { return described_; }

    // Bulgarian text for a session that could not be opened.
    static QString connectFailureText(const QString& server, const QString& sqlState, const QString& message);

    // Every session of a program holds the advisory lock (workstationsLockKey,
    // 0) shared from its connect on; a restore or a move takes it alone, so
    // none starts while one runs, and a session refused it gets
    // busyServerText(). Tools turn this off for their own sessions.
    static constexpr int workstationsLockKey = 1;
    static void setWorkstation(bool on);
    static QString busyServerText(const QString& server);
    // The session's application_name: "fiscora@computer".
    static QString sessionName();

private:
    PgConnection() = default;
    bool beginWith(const QString& statements, bool writing);
    enum class Outcome { Stored, NotStored, Unknown };
    // The outcome of the transaction xid_ after its session was lost.
    Outcome lostCommitOutcome();
    bool connect(QString* error);
    bool ensureSession();
    bool check(pg_result* r, PgResult* out);
    // Counts a statement about to be sent.
    void sending(const char* sql) const;
    void failWith(const QString& state, const QString& detail);

    ServerSettings settings_;
    QString schema_;
    QString server_;
    pg_conn* conn_ = nullptr;
    bool transaction_ = false;
    bool lostInTransaction_ = false;
    bool writing_ = false;       // the transaction takes the write lock
    QByteArray xid_;             // the writing transaction's id, as text
    bool commitUnknown_ = false;
    quint64 lostSeen_ = 0; // the program's count of lost sessions at this one's connect
    int lockWait_ = -1;
    QString state_;
    QString detail_;
    std::map<QString, QByteArray> prepared_; // SQL text -> statement name
    QString sharedKey_;                      // the open() sessions' key, empty for openOwn()
    std::shared_ptr<PgCaches> caches_;
    std::map<QString, std::shared_ptr<const PgTable>> described_;
};

// A click's transaction on a server's data file: false with `error` set
// ("Записът не е съхранен." follows the cause) when it could not begin or
// store. Another transaction of the program on the same data file holds it.
bool beginOnServer(PgConnection& conn, QString* error);
// `record` names what the click stored ("записът ... в таблицата ...") for
// a commit whose outcome the server could not tell.
bool commitOnServer(PgConnection& conn, QString* error, const QString& record = QString());

// A statement of a tool or test with "?" for its values, in the server's
// "$1".."$n" ("?" inside quotes stays).
QString questionMarksToServer(const QString& statement);
