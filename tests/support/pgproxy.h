#pragma once

#include <QString>

#include <functional>
#include <memory>

// A network between the program and the test cluster, made by a test: it
// listens on a socket of its own and forwards every byte to the server's
// socket and back, reading the server's messages just enough to break the
// connection right after the server has answered COMMIT (the server stored
// the transaction, the program never hears it) or to make each answer late
// by a fixed time, as a distant server's are.
class PgProxy
{
public:
    enum class Listen {
        Socket, // a Unix socket in a temporary folder of its own
        Tcp,    // 127.0.0.1 on a free port (libpq tries TLS only over TCP)
    };
    // Forwards to the server listening in `targetFolder` on `targetPort`.
    explicit PgProxy(const QString& targetFolder, int targetPort = 5432, Listen on = Listen::Socket);
    ~PgProxy();
    PgProxy(const PgProxy&) = delete;
    PgProxy& operator=(const PgProxy&) = delete;

    // False with error() when it could not listen.
    bool ok() const;
    QString error() const;
    // The folder of its socket (empty when it listens on TCP).
    QString listenPath() const;
    // What libpq's host and port take to reach it.
    QString host() const;
    int port() const;

    // Every answer of the server reaches the program `ms` later than it was
    // sent: a round trip takes that much more, however many statements it
    // carries. 0 (the start) forwards at once.
    void setDelayPerRoundTrip(int ms);
    // While on, a connection whose server answers COMMIT (the transaction
    // is stored) is closed both ways before the answer is passed on.
    void dropAfterCommitAnswer(bool on);
    // Only the next such answer is dropped; later ones pass.
    void dropNextCommitAnswer();
    // COMMIT answers dropped so far.
    int commitAnswersDropped() const;
    // The next COMMIT answer is held while `meanwhile` runs (on the proxy's
    // own thread; a failover, say), then dropped with the connection: the
    // program waits on its COMMIT all that time. A server that goes away
    // meanwhile is not passed on either.
    void holdNextCommitAnswer(std::function<void()> meanwhile);
    // The next COMMIT the program sends is kept from the server, and the
    // program's connection is closed at once: the server's stays open in
    // the transaction, which is "in progress" for whoever asks. The COMMIT
    // is passed on once the server has answered "in progress" to another
    // connection (the program asking after it), with `afterInProgress`, or
    // at forwardHeldCommit().
    void dropClientAtNextCommit(bool afterInProgress);
    void forwardHeldCommit();
    // From now on connections are refused, as by a server that is down
    // (libpq then tries the next host); those open go on. Call it from
    // `meanwhile` or while no connection is being made.
    void stopListening();
    // COMMITs kept from the server so far, and those passed on later.
    int commitsHeld() const;
    int commitsForwarded() const;
    // The server as while it is down or restarting: the next `n` connections
    // are closed at once, before anything reaches the server; -1 refuses
    // every one until this is called again with 0.
    void refuseConnections(int n);
    // Connections refused so far.
    int connectionsRefused() const;
    // The server lost just after it stored a transaction: the next COMMIT
    // answer is dropped, and from then on every connection is refused until
    // refuseConnections(0).
    void loseServerAfterNextCommit();

private:
    struct State;
    std::unique_ptr<State> s_;
};
