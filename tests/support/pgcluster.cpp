/*
 * Runs a private PostgreSQL server for the test process and makes databases on it for test
 * programs. initdb runs once into a shared template data folder, which is copied into a fresh
 * temporary root for each cluster and then launched as a child process that listens only on a Unix
 * socket in that root. instance() starts the shared cluster on first use. another() and
 * baseBackup() make further clusters for restart, replication and recovery tests. Each program
 * database is copied from a template database built from the program's schema files, and a
 * settings file in the program's folder points at it. The admin helpers open a short libpq
 * connection for each call.
 */
#include "support/pgcluster.h"

#include "platform/db/postgres/pgschema.h"
#include "platform/db/serversettings.h"

#include <libpq-fe.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

const char* const binaries = "/usr/lib/postgresql/15/bin";
const char* const admin = "fz_admin";
// Every cluster uses this port, but each has its own socket folder and no TCP listener, so
// clusters in one or many processes do not clash.
const char* const port = "5432";

// The user the server runs as: the test's own, or an unprivileged one when
// the tests run as root (the server refuses to run as root).
struct RunAs {
    bool change = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

// Under root this tries the postgres user, then nobody; if neither exists, change stays false and
// nothing is switched.
RunAs runAs()
{
    RunAs r;
    if (geteuid() != 0)
        return r;
    const passwd* pw = getpwnam("postgres");
    if (!pw)
        pw = getpwnam("nobody");
    if (pw) {
        r.change = true;
        r.uid = pw->pw_uid;
        r.gid = pw->pw_gid;
    }
    return r;
}

bool own(const QString& path, const RunAs& as)
{
    return !as.change || ::chown(QFile::encodeName(path).constData(), as.uid, as.gid) == 0;
}

// Runs a server program as that user; its standard output and errors in `output`.
bool run(const QString& program, const QStringList& args, const RunAs& as, QString* output)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setWorkingDirectory(QDir::tempPath());
    // Runs in the child before exec: supplementary groups are dropped and the gid is set before
    // the uid, since a process can no longer change its gid once it has given up root. A failure
    // exits with 126, which makes run() report false.
    p.setChildProcessModifier([as] {
        if (as.change && (setgroups(0, nullptr) != 0 || setgid(as.gid) != 0 || setuid(as.uid) != 0))
            _exit(126);
    });
    p.start(QString::fromLatin1(binaries) + QLatin1Char('/') + program, args);
    p.waitForFinished(120000);
    *output = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString connInfo(const QString& socket, const QString& database)
{
    return QStringLiteral("host='%1' port=%2 user=%3 dbname='%4'")
        .arg(socket, QLatin1String(port), QLatin1String(admin), database);
}

// Read at each launch, so it must be set before instance() first starts the shared cluster.
bool serverDefaultMemory = false;

// A copy of a cluster's folder, owners and modes kept.
bool copyFolder(const QString& from, const QString& to)
{
    QProcess copy;
    // -a keeps the owner and the 0700 mode, which the server requires of its data folder.
    copy.start(QStringLiteral("cp"), {QStringLiteral("-a"), from, to});
    copy.waitForFinished(60000);
    return copy.exitStatus() == QProcess::NormalExit && copy.exitCode() == 0;
}

} // namespace

void PgCluster::withServerDefaultMemory()
{
    serverDefaultMemory = true;
}

PgCluster& PgCluster::instance()
{
    // A function-local static: it is started by the first call and stopped when the process exits.
    static PgCluster cluster;
    return cluster;
}

PgCluster::PgCluster()
{
    QElapsedTimer t;
    t.start();
    if (!start() && error_.isEmpty())
        error_ = QStringLiteral("the test cluster did not start");
    // Wall time of the whole start, converted from nanoseconds to seconds.
    startSeconds_ = double(t.nsecsElapsed()) / 1e9;
}

PgCluster::~PgCluster()
{
    if (postmaster_ > 0) {
        // An immediate stop: the cluster and its data go with the test.
        ::kill(pid_t(postmaster_), SIGQUIT);
        ::waitpid(pid_t(postmaster_), nullptr, 0);
    }
    if (!root_.isEmpty())
        QDir(root_).removeRecursively();
}

bool PgCluster::start()
{
    const RunAs as = runAs();
    // A data folder made once by initdb and copied for each process: a copy
    // is several times faster than initdb. Made aside and renamed into place,
    // so a process never copies a half-made one.
    const QString templ =
        QDir::temp().filePath(QStringLiteral("fiscora-pgtemplate-15-u%1-v1").arg(geteuid()));
    QString out;
    // PG_VERSION is present only once initdb has finished and the folder has been renamed into
    // place.
    if (!QFileInfo::exists(templ + QStringLiteral("/data/PG_VERSION"))) {
        // The pid suffix keeps processes that build the template at the same time from writing
        // into one folder.
        const QString aside = templ + QStringLiteral(".%1").arg(::getpid());
        QDir(aside).removeRecursively();
        if (!QDir().mkpath(aside) || !own(aside, as)) {
            error_ = QStringLiteral("cannot make ") + aside;
            return false;
        }
        if (!run(QStringLiteral("initdb"),
                 {QStringLiteral("-D"), aside + QStringLiteral("/data"), QStringLiteral("-U"),
                  QLatin1String(admin), QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-E"),
                  QStringLiteral("UTF8"), QStringLiteral("--locale=C"), QStringLiteral("-N"),
                  QStringLiteral("--no-instructions")},
                 as, &out)) {
            error_ = QStringLiteral("initdb failed: ") + out;
            QDir(aside).removeRecursively();
            return false;
        }
        if (::rename(QFile::encodeName(aside).constData(), QFile::encodeName(templ).constData()) != 0)
            QDir(aside).removeRecursively(); // another process made it meanwhile
    }

    // Folders of test programs that ended without their clean-up (killed):
    // their server is gone with them, and so is its pid file.
    for (const QFileInfo& left :
         QDir(QDir::tempPath())
             .entryInfoList({QStringLiteral("fiscora-pg-??????")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Matches the six characters mkdtemp fills in. Only folders older than an hour with no
        // postmaster.pid are removed, so live clusters of other processes are left alone.
        if (left.lastModified().secsTo(QDateTime::currentDateTime()) > 3600 &&
            !QFileInfo::exists(left.filePath() + QStringLiteral("/data/postmaster.pid")))
            QDir(left.filePath()).removeRecursively();
    }
    if (!makeRoot())
        return false;
    const QString data = root_ + QStringLiteral("/data");
    if (!copyFolder(templ + QStringLiteral("/data"), data)) {
        error_ = QStringLiteral("cannot copy the template cluster to ") + data;
        return false;
    }
    return launch();
}

bool PgCluster::makeRoot()
{
    const RunAs as = runAs();
    char rootTemplate[] = "/tmp/fiscora-pg-XXXXXX";
    if (!::mkdtemp(rootTemplate)) {
        error_ = QStringLiteral("cannot make a temporary folder");
        return false;
    }
    root_ = QString::fromLocal8Bit(rootTemplate);
    socket_ = root_ + QStringLiteral("/socket");
    // The server's user must be able to write the socket folder, so both folders are handed to it.
    if (!QDir().mkpath(socket_) || !own(root_, as) || !own(socket_, as)) {
        error_ = QStringLiteral("cannot make ") + socket_;
        return false;
    }
    return true;
}

std::unique_ptr<PgCluster> PgCluster::another()
{
    std::unique_ptr<PgCluster> c(new PgCluster);
    return c;
}

std::unique_ptr<PgCluster> PgCluster::baseBackup(bool standby, QString* error)
{
    // Built without starting; pg_basebackup copies this cluster over its socket. -X stream
    // includes the log the copy needs, -c fast asks for an immediate checkpoint, and -R adds the
    // standby settings.
    std::unique_ptr<PgCluster> b(new PgCluster(NotStarted{}));
    if (!b->makeRoot()) {
        *error = b->error_;
        return nullptr;
    }
    QStringList args{QStringLiteral("-D"), b->root_ + QStringLiteral("/data"), QStringLiteral("-h"), socket_,
                     QStringLiteral("-p"), QLatin1String(port), QStringLiteral("-U"), QLatin1String(admin),
                     QStringLiteral("-X"), QStringLiteral("stream"), QStringLiteral("-c"), QStringLiteral("fast")};
    if (standby)
        args << QStringLiteral("-R");
    QString out;
    if (!run(QStringLiteral("pg_basebackup"), args, runAs(), &out)) {
        *error = QStringLiteral("pg_basebackup failed: ") + out;
        return nullptr;
    }
    return b;
}

bool PgCluster::adminValue(const QString& database, const QString& sql, QString* value, QString* error)
{
    // One connection per call. The result counts only when exactly one row comes back, and its
    // first column is taken. When the connection fails r stays null, PQresultStatus of null
    // reports an error, and PQclear of null does nothing.
    PGconn* c = PQconnectdb(connInfo(socket_, database).toUtf8().constData());
    PGresult* r = PQstatus(c) == CONNECTION_OK ? PQexec(c, sql.toUtf8().constData()) : nullptr;
    const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1;
    if (ok)
        *value = QString::fromUtf8(PQgetvalue(r, 0, 0));
    else
        *error = QString::fromUtf8(PQerrorMessage(c));
    PQclear(r);
    PQfinish(c);
    return ok;
}

bool PgCluster::promote(QString* error)
{
    QString promoted;
    // pg_promote waits up to 60 seconds and answers the boolean in text form, "t" or "f".
    if (!adminValue(QStringLiteral("postgres"), QStringLiteral("SELECT pg_promote(true, 60)"), &promoted, error))
        return false;
    if (promoted != QLatin1String("t")) {
        *error = QStringLiteral("the standby was not promoted");
        return false;
    }
    return true;
}

void PgCluster::stopNow()
{
    // An immediate stop, like a crash. postmaster_ is zeroed, so later stops and the destructor
    // skip the kill.
    if (postmaster_ > 0) {
        ::kill(pid_t(postmaster_), SIGQUIT);
        ::waitpid(pid_t(postmaster_), nullptr, 0);
        postmaster_ = 0;
    }
}

bool PgCluster::recoverFrom(const PgCluster& backup, bool newTimeline, QString* error)
{
    // A fast stop, so the server is down before its data folder is replaced by the backup's.
    if (postmaster_ > 0) {
        ::kill(pid_t(postmaster_), SIGINT);
        ::waitpid(pid_t(postmaster_), nullptr, 0);
        postmaster_ = 0;
    }
    const QString data = root_ + QStringLiteral("/data");
    if (!QDir(data).removeRecursively() || !copyFolder(backup.root_ + QStringLiteral("/data"), data)) {
        *error = QStringLiteral("cannot put the backup in place of ") + data;
        return false;
    }
    // Without a new timeline, the backup's own files decide how it starts, for example the standby
    // settings that -R wrote.
    if (newTimeline) {
        // Archive recovery wants a restore command; the backup's own log is
        // all there is to replay.
        QFile signal(data + QStringLiteral("/recovery.signal"));
        QFile settings(data + QStringLiteral("/postgresql.auto.conf"));
        // recovery.signal starts targeted recovery. The appended settings override earlier ones in
        // the file: recovery stops as soon as the backup is consistent and then promotes to a new
        // timeline.
        if (!signal.open(QIODevice::WriteOnly) || !own(signal.fileName(), runAs()) ||
            !settings.open(QIODevice::Append) ||
            settings.write("restore_command = 'false'\nrecovery_target = 'immediate'\n"
                           "recovery_target_action = 'promote'\n") < 0 ||
            !settings.flush()) {
            *error = QStringLiteral("cannot write the recovery settings in ") + data;
            return false;
        }
    }
    if (!launch()) {
        *error = error_;
        return false;
    }
    // Started: it takes writes once its recovery has ended.
    for (int i = 0; i < 3000; ++i) {
        QString inRecovery;
        if (adminValue(QStringLiteral("postgres"), QStringLiteral("SELECT pg_is_in_recovery()"), &inRecovery,
                       error) &&
            inRecovery == QLatin1String("f"))
            return true;
        QThread::msleep(5);
    }
    *error = QStringLiteral("the recovered cluster did not come to take writes");
    return false;
}

bool PgCluster::restart(QString* error)
{
    if (postmaster_ > 0) {
        // A fast stop, as an administrator's restart does: every session is
        // ended and what it had not committed is undone.
        ::kill(pid_t(postmaster_), SIGINT);
        ::waitpid(pid_t(postmaster_), nullptr, 0);
        postmaster_ = 0;
    }
    if (launch())
        return true;
    *error = error_;
    return false;
}

bool PgCluster::launch()
{
    const RunAs as = runAs();
    const QString data = root_ + QStringLiteral("/data");
    // Everything the child needs is built before the fork, so the child only changes its user,
    // redirects output and calls exec.
    const QByteArray program = QByteArray(binaries) + "/postgres";
    const QByteArray dataArg = QFile::encodeName(data);
    const QByteArray socketArg = QFile::encodeName(socket_);
    const QByteArray logFile = QFile::encodeName(root_ + QStringLiteral("/log"));
    const pid_t pid = ::fork();
    if (pid < 0) {
        error_ = QStringLiteral("fork failed");
        return false;
    }
    if (pid == 0) {
        if (as.change && (setgroups(0, nullptr) != 0 || setgid(as.gid) != 0 || setuid(as.uid) != 0))
            _exit(126);
        // The server ends with the test process, however it ends.
        prctl(PR_SET_PDEATHSIG, SIGQUIT);
        // If the parent died before prctl, the child has already been reparented to init and the
        // signal would never come, so it gives up.
        if (::getppid() == 1)
            _exit(1);
        const int log = ::open(logFile.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The server's errors go to root_/log, which is truncated at each launch, so launch() and
        // log() see only this run's output.
        if (log >= 0)
            ::dup2(log, 2);
        // Listens on the socket only, with durability turned off for speed and a smaller shared
        // buffer pool unless withServerDefaultMemory was called.
        const char* args[] = {program.constData(),
                              "-D",
                              dataArg.constData(),
                              "-k",
                              socketArg.constData(),
                              "-p",
                              port,
                              "-c",
                              "listen_addresses=",
                              "-c",
                              "fsync=off",
                              "-c",
                              "full_page_writes=off",
                              "-c",
                              "synchronous_commit=off",
                              "-c",
                              "max_connections=60",
                              "-c",
                              serverDefaultMemory ? "shared_buffers=128MB" : "shared_buffers=32MB",
                              nullptr};
        ::execv(program.constData(), const_cast<char* const*>(args));
        // Reached only when execv fails.
        _exit(127);
    }
    postmaster_ = pid;
    const QByteArray ping = connInfo(socket_, QStringLiteral("postgres")).toUtf8();
    // Polls every 5 ms, up to 3000 times. A child that has already exited is reaped and its log
    // becomes the error.
    for (int i = 0; i < 3000; ++i) {
        if (PQping(ping.constData()) == PQPING_OK)
            return true;
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            postmaster_ = 0;
            QFile log(root_ + QStringLiteral("/log"));
            log.open(QIODevice::ReadOnly);
            error_ = QStringLiteral("the test cluster ended at start: ") + QString::fromUtf8(log.readAll());
            return false;
        }
        QThread::msleep(5);
    }
    error_ = QStringLiteral("the test cluster did not answer");
    return false;
}

// Accepts statements that return rows as well as commands. Unlike adminValue, `error` may be null.
bool PgCluster::adminExec(const QString& database, const QString& sql, QString* error)
{
    PGconn* c = PQconnectdb(connInfo(socket_, database).toUtf8().constData());
    bool ok = PQstatus(c) == CONNECTION_OK;
    if (ok) {
        PGresult* r = PQexec(c, sql.toUtf8().constData());
        ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        PQclear(r);
    }
    if (!ok && error)
        *error = QString::fromUtf8(PQerrorMessage(c));
    PQfinish(c);
    return ok;
}

bool PgCluster::requirePassword(const QString& role, QString* error)
{
    if (!ok()) {
        *error = error_;
        return false;
    }
    QFile hba(root_ + QStringLiteral("/data/pg_hba.conf"));
    if (!hba.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read ") + hba.fileName();
        return false;
    }
    // The first line that fits a connection decides it.
    const QByteArray rules = "local all \"" + role.toUtf8() + "\" scram-sha-256\n" + hba.readAll();
    hba.close();
    if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate) || hba.write(rules) != rules.size() ||
        !hba.flush()) {
        *error = QStringLiteral("cannot write ") + hba.fileName();
        return false;
    }
    hba.close();
    if (!adminExec(QStringLiteral("postgres"), QStringLiteral("SELECT pg_reload_conf()"), error))
        return false;
    // The server reloads in its own time: wait until it asks the role.
    const QByteArray probe =
        QStringLiteral("host='%1' port=%2 user='%3' dbname=postgres passfile=/nonexistent")
            .arg(socket_, QLatin1String(port), role)
            .toUtf8();
    for (int i = 0; i < 2000; ++i) {
        PGconn* c = PQconnectdb(probe.constData());
        const bool asked = QByteArray(PQerrorMessage(c)).contains("no password supplied");
        PQfinish(c);
        if (asked)
            return true;
        QThread::msleep(5);
    }
    *error = QStringLiteral("the test cluster did not take the password rule for ") + role;
    return false;
}

bool PgCluster::makeTemplateDatabase(QString* error)
{
    // Built once per cluster object; templateReady_ is set only after every statement has run.
    if (templateReady_)
        return true;
    if (!adminExec(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE fz_template"), error))
        return false;
    const QDir schemas(QStringLiteral(FZ_DATA_DIR));
    QStringList statements;
    for (const QString& file : schemas.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        QFile f(schemas.filePath(file));
        if (!f.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("cannot read ") + f.fileName();
            return false;
        }
        QStringList more;
        // Files are read in name order, each translated under its lower-cased base name, so
        // "Base_Kasi.sql" gives "base_kasi".
        if (!pgschema::translate(QFileInfo(file).completeBaseName().toLower(), f.readAll(), &more, error))
            return false;
        statements << more;
    }
    // All statements go in one PQexec, which libpq runs as a single transaction when the text has
    // no transaction commands of its own.
    if (!adminExec(QStringLiteral("fz_template"), statements.join(QStringLiteral(";\n")), error))
        return false;
    templateReady_ = true;
    return true;
}

bool PgCluster::makeServerFolder(const QString& folder, QString* error, QString* database)
{
    if (!ok()) {
        *error = error_;
        return false;
    }
    if (!makeTemplateDatabase(error))
        return false;
    // Numbered per cluster object: fz_test1, fz_test2 and so on. FILE_COPY copies the template's
    // files instead of logging every block.
    const QString name = QStringLiteral("fz_test%1").arg(++databases_);
    if (!adminExec(QStringLiteral("postgres"),
                   QStringLiteral("CREATE DATABASE %1 TEMPLATE fz_template STRATEGY FILE_COPY").arg(name),
                   error))
        return false;
    if (database)
        *database = name;
    QFile settings(QDir(folder).filePath(ServerSettings::fileName()));
    if (!settings.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("cannot write ") + settings.fileName();
        return false;
    }
    // After routeThrough() the settings name the proxy's host and port instead of the socket; this
    // applies only to folders made after that call.
    const bool routed = !routeHost_.isEmpty();
    settings.write(QStringLiteral("host = %1\nport = %2\ndbname = %3\nuser = %4\n")
                       .arg(routed ? routeHost_ : socket_,
                            routed ? QString::number(routePort_) : QLatin1String(port), name,
                            QLatin1String(admin))
                       .toUtf8());
    return settings.flush();
}

void PgCluster::routeThrough(const QString& host, int port)
{
    routeHost_ = host;
    routePort_ = port;
}

bool PgCluster::dropDatabase(const QString& database, QString* error)
{
    // FORCE ends any sessions still connected to the database, so the drop does not wait on them.
    return adminExec(QStringLiteral("postgres"),
                     QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(database), error);
}

QString PgCluster::adminConnection(const QString& database) const
{
    // The same admin connection string the helpers use, for a test's own libpq connections.
    return connInfo(socket_, database);
}

QByteArray PgCluster::log() const
{
    QFile file(root_ + QStringLiteral("/log"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
