#pragma once

#include "pgsession.h"
#include "platform/db/serversettings.h"

#include <QString>
#include <QVariant>
#include <QVector>

#include <map>
#include <memory>
#include <string_view>
#include <vector>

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
    // The same made from a value's bytes and its column's type.
    static QVariant valueOf(unsigned type, std::string_view bytes);
    unsigned type(int column) const;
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

// A data file of the program on a server: a schema of the server's
// database, reached through the program's one session with that server
// (PgSession), and shared by every Database and Recordset of the file. Its
// transaction is the session's: a second data file that begins one while
// another's is open joins it (a DataStage's files, which the front alone
// lets join), so the writes of both are stored together or not at all.
class PgConnection
{
public:
    // The open handle of `schema` on the server `settings` names, or a new
    // one on the program's session; nullptr with `error` naming the server
    // when it cannot be reached or the schema is not there.
    static std::shared_ptr<PgConnection> open(const ServerSettings& settings, const QString& schema,
                                              QString* error);
    // A handle on a session of its own, shared with nothing (tools, and
    // tests standing for another workstation).
    static std::shared_ptr<PgConnection> openOwn(const ServerSettings& settings, const QString& schema,
                                                 QString* error);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    const QString& schema() const { return schema_; }
    const QString& server() const;
    // How texts name the data: "данните base_kasi на сървъра host".
    QString place() const;
    // A table of the schema, ready for SQL.
    QString qualified(const QString& table) const;
    static QString qualifiedIn(const QString& schema, const QString& table);
    PgSession& session() const { return *s_; }

    // Runs one statement, its values bound to $1..$n, prepared once per text.
    // False, with failure() set, when it failed; a session that was lost is
    // opened again first unless a transaction of it was under way.
    bool exec(const QString& sql, const QVariantList& params, PgResult* result = nullptr);
    // The same with the statement's unqualified names reaching this data
    // file's schema (statements a tool or test writes).
    bool execHere(const QString& sql, const QVariantList& params, PgResult* result = nullptr);
    // Runs statements without values in one round trip (tools and tests).
    // `result` gets the last statement's rows.
    bool execScript(const QString& sql, PgResult* result = nullptr);

    // The SQLSTATE and the server's text of the session's last failure.
    const QString& sqlState() const;
    const QString& detail() const;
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
    // writes of workstations to one data file take turns. While another data
    // file's transaction is open on the session, this file joins it (a
    // savepoint, then its lock): its commit stores nothing yet, its rollback
    // undoes its own writes alone, and the transaction's end ends both.
    bool begin();
    // A statement sent with others in one round trip: its text and values,
    // as exec() takes them, and its answer.
    struct Piped {
        QString sql;
        QVariantList params;
        PgResult result;
        bool ran = false; // answered without a failure
    };
    // begin() with the statements `then` run inside the transaction in the
    // same round trip (libpq's pipeline). True when it began; those of
    // `then` after one that failed are not run, and failure() tells the
    // first that failed, the transaction left to the caller to end. Another
    // data file's transaction open on the session is joined as begin()
    // joins it, and `then` run one by one.
    bool beginThen(std::vector<Piped>& then);
    // The statements run in one round trip (libpq's pipeline): true when
    // every one ran; otherwise failure() tells the first that failed, and
    // those after it did not run.
    bool execAll(std::vector<Piped>& statements);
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
    bool commitUnknown() const;
    void rollback();
    // The outcome of the transaction whose id is `xid`, asked of the server
    // (connecting again when the session has none, for a few seconds while
    // a restarting server refuses). NotYet: the server was not reached, or
    // the transaction has not ended there yet; Unknown: the server cannot tell.
    enum class Outcome { Stored, NotStored, Unknown, NotYet };
    // Unknown also when the server reached is of another history than
    // `history` (historySql() as the transaction's BEGIN answered it).
    Outcome outcomeOf(const QString& xid, const QByteArray& history);
    // The id of the session's writing transaction, empty outside one, and
    // the server's history it is of.
    QByteArray transactionId() const;
    QByteArray transactionHistory() const;
    // This data file is in the session's transaction.
    bool inTransaction() const { return joined_; }
    // The server's session is inside a transaction, whoever began it.
    bool inServerTransaction() const;

    // The session's generation (see PgSession::generation()).
    quint64 generation() const;
    // The server process of the session (0 while it has none).
    int backendPid() const;
    // The tables the session's finds and counts hold in memory.
    PgCaches& caches();
    // The tables described in this schema, by lower-case name, each asked
    // once: the program's role cannot alter tables. A window's check of the
    // fields it writes asks again, and a statement that finds a field or
    // table gone empties them.
    std::map<QString, std::shared_ptr<const PgTable>>& described();

    // Bulgarian text for a session that could not be opened.
    static QString connectFailureText(const QString& server, const QString& sqlState, const QString& message);

    // Every session of a program holds the advisory lock (workstationsLockKey,
    // 0) shared from its connect on; a restore or a move takes it alone, so
    // none starts while one runs, and a session refused it gets
    // busyServerText(). Tools turn this off for their own sessions
    // (PgSession::setWorkstation).
    static constexpr int workstationsLockKey = 1;
    static QString busyServerText(const QString& server);
    // An SQL expression of the server's history: which cluster, on which
    // timeline. Transaction ids and the change logs' marks are of one
    // history; another one (a promoted standby, a recovery, a restore into
    // a new cluster) may have given the same ids to other transactions.
    static QString historySql();

    // The session's application_name: "fiscora@computer".
    static QString sessionName();

private:
    friend class PgSession;
    PgConnection(std::shared_ptr<PgSession> session, const QString& schema);
    bool beginWith(const QString& statements, bool writing);
    // The statement that takes a data file's write lock (`key`: the lock's
    // number, or the parameter that holds it) and answers the transaction's
    // id and the server's history (historySql()).
    static QString lockAndId(const QString& key);
    // Runs `statements` in one round trip; answers how many ran before the
    // first that failed (failure() tells it), all when none did.
    std::size_t execPiped(const std::vector<Piped*>& statements);
    // A statement's values as the server is sent them; false with failure()
    // set when one cannot be sent.
    struct Bound {
        std::vector<QByteArray> texts;
        std::vector<const char*> values;
    };
    bool bind(const QVariantList& params, Bound* out) const;
    // The name of the `preparing`-th statement prepared from now on.
    QByteArray statementName(std::size_t preparing) const;
    // The transaction begun is the session's, owned by this data file; a
    // writing one's id and server history as lockAndId() answered them, a
    // reading one's none.
    void began(const PgResult* lockAndId);
    // A BEGIN that failed leaves no transaction open.
    void endFailedBegin();
    bool join();
    // The savepoint of this data file within a transaction it joined.
    QString joinSavepoint() const;
    void undoJoin(const QString& savepoint);
    // The outcome of the session's transaction after the session was lost.
    Outcome lostCommitOutcome();
    // Connects the session again (when it has no connection) and checks this schema.
    bool connect(QString* error);
    bool checkSchema(QString* error);
    bool ensureSession();
    bool check(pg_result* r, PgResult* out);
    void sending(const char* sql) const;
    void failWith(const QString& state, const QString& detail) const;

    std::shared_ptr<PgSession> s_;
    QString schema_;
    bool joined_ = false; // in the session's transaction
    bool nested_ = false; // joined another data file's transaction
};

// A click's transaction on a server's data file: false with `error` set
// ("Записът не е съхранен." follows the cause) when it could not begin or
// store. Another transaction of the program on the same data file holds it.
// With `then`, those statements run inside it as it begins (beginThen()).
bool beginOnServer(PgConnection& conn, QString* error, std::vector<PgConnection::Piped>* then = nullptr);
// `record` names what the click stored ("записът ... в таблицата ...") for
// a commit whose outcome the server could not tell.
bool commitOnServer(PgConnection& conn, QString* error, const QString& record = QString());

// A statement of a tool or test with "?" for its values, in the server's
// "$1".."$n" ("?" inside quotes stays).
QString questionMarksToServer(const QString& statement);
