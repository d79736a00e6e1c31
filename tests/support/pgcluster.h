#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// A PostgreSQL cluster of the test process's own: made from a template
// (initdb once per machine into a temporary folder), started on first use,
// listening only on a socket in its own folder, run as an unprivileged user
// when the tests run as root, and ended with the process. No system cluster
// is touched.
class PgCluster
{
public:
    // The process's cluster, started on first call.
    static PgCluster& instance();
    // Before the first instance(): the cluster holds as much of its tables
    // in memory as a server installed with PostgreSQL's defaults (the
    // benchmarks'), not the tests' smaller share, as many clusters run at once.
    static void withServerDefaultMemory();

    // False with error() when the cluster could not be started.
    bool ok() const { return error_.isEmpty(); }
    const QString& error() const { return error_; }
    const QString& socketFolder() const { return socket_; }
    // Seconds the start took (initdb when needed, copy, start).
    double startSeconds() const { return startSeconds_; }

    // A fresh database holding a schema for every data file of data/*.sql,
    // and `folder`'s settings file naming it; false with `error`.
    bool makeServerFolder(const QString& folder, QString* error, QString* database = nullptr);
    // While set, the settings files makeServerFolder writes reach the
    // cluster at `host` and `port` (a PgProxy in front of it); an empty
    // host goes straight to the cluster again.
    void routeThrough(const QString& host, int port);
    // Drops a database makeServerFolder made, ending its sessions; a test
    // program's databases do not pile up on the disk.
    bool dropDatabase(const QString& database, QString* error);
    // Runs statements as the cluster's administrator in `database`.
    bool adminExec(const QString& database, const QString& sql, QString* error);
    // Stops the cluster as an administrator's restart does and starts it
    // again; false with `error` when it did not come back.
    bool restart(QString* error);
    // Another cluster beside instance(), started, in a folder of its own
    // (tests of standbys and recoveries); check ok().
    static std::unique_ptr<PgCluster> another();
    // A base backup of this running cluster (pg_basebackup, with its
    // write-ahead log) as a cluster of its own, not started (restart()
    // starts it): with `standby`, a standby of this one that streams from
    // it while it runs. nullptr with `error`.
    std::unique_ptr<PgCluster> baseBackup(bool standby, QString* error);
    // Ends a standby's recovery; false with `error` when it did not come to
    // take writes (on a timeline of its own).
    bool promote(QString* error);
    // Stops the cluster at once, as a crash of the server's computer does.
    void stopNow();
    // Stops this cluster and puts `backup`'s data in its place, then starts
    // it: with `newTimeline`, recovered up to the backup's end and going on
    // from there on a timeline of its own (a point-in-time recovery to that
    // moment); without, as the backup's files were (a restore of the data
    // folder). False with `error`.
    bool recoverFrom(const PgCluster& backup, bool newTimeline, QString* error);
    // One value an administrator's statement answers; false with `error`.
    bool adminValue(const QString& database, const QString& sql, QString* value, QString* error);

    // From now on `role` logs in with its password only (scram-sha-256);
    // every other role keeps logging in without one.
    bool requirePassword(const QString& role, QString* error);

    // libpq's connection string for the administrator in `database`.
    QString adminConnection(const QString& database) const;
    // The server's log so far (its errors, one line each).
    QByteArray log() const;

    ~PgCluster();
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

private:
    PgCluster();
    struct NotStarted {
    };
    explicit PgCluster(NotStarted) {}
    bool start();
    // Makes the cluster's own temporary folder and its socket folder.
    bool makeRoot();
    bool launch(); // starts the server on the cluster's folder
    bool makeTemplateDatabase(QString* error);

    QString root_; // the cluster's own temporary folder
    QString socket_;
    QString error_;
    qint64 postmaster_ = 0;
    double startSeconds_ = 0;
    bool templateReady_ = false;
    int databases_ = 0;
    QString routeHost_;
    int routePort_ = 0;
};
