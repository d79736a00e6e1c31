#include "printserver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <cups/cups.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <utility>
#include <csignal>
#include <cstring>

namespace
{

constexpr const char* kCupsPdfPpd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// Whether a server listens on the local socket at `path`.
bool listening(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return ok;
}

// The lines of the server's log that say what went wrong.
QString logErrors(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList errors;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("E ") || line.startsWith("W "))
            errors << QString::fromUtf8(line);
    return errors.join('\n');
}

} // namespace

PrintServer::~PrintServer()
{
    if (cupsd_.state() == QProcess::NotRunning)
        return;
    cupsd_.terminate();
    if (!cupsd_.waitForFinished(10000)) {
        cupsd_.kill();
        cupsd_.waitForFinished(5000);
    }
}

bool PrintServer::start(QString* why)
{
    const QString cupsd = QStandardPaths::findExecutable("cupsd", {"/usr/sbin", "/sbin", "/usr/local/sbin"});
    if (cupsd.isEmpty())
        return (*why = "cupsd is not installed (package cups)"), false;
    if (!dir_.isValid())
        return (*why = "no temporary folder for the server: " + dir_.errorString()), false;
    const QDir root(dir_.path());
    for (const char* sub : {"spool/tmp", "cache", "state", "log"})
        if (!root.mkpath(sub))
            return (*why = "cannot make " + root.filePath(sub)), false;
    socket_ = root.filePath("cups.sock");
    if (QFile::encodeName(socket_).size() >= qsizetype(sizeof(sockaddr_un::sun_path)))
        return (*why = "the socket path is too long for a local socket: " + socket_), false;
    // Everything the server keeps or writes stays in its own folder.
    QByteArray files = "FileDevice Yes\n";
    const std::pair<const char*, const char*> places[] = {
        {"ServerRoot", ""},
        {"RequestRoot", "spool"},
        {"TempDir", "spool/tmp"},
        {"CacheDir", "cache"},
        {"StateDir", "state"},
        {"AccessLog", "log/access_log"},
        {"ErrorLog", "log/error_log"},
        {"PageLog", "log/page_log"},
        {"Printcap", "printcap"},
    };
    for (const auto& [directive, place] : places)
        files += QByteArray(directive) + ' ' +
                 QFile::encodeName(QDir::cleanPath(root.path() + '/' + QString::fromLatin1(place))) + '\n';
    // Only the socket; jobs kept with their documents; a failed job never
    // stops a queue; anyone on this socket may manage the queues.
    const QByteArray conf = "Listen " + QFile::encodeName(socket_) + "\n" +
                            "Browsing No\nWebInterface No\nLogLevel warn\n"
                            "ErrorPolicy abort-job\nPreserveJobFiles Yes\nPreserveJobHistory Yes\n"
                            "DefaultAuthType None\n"
                            "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                            "<Policy default>\n  JobPrivateAccess all\n  SubscriptionPrivateAccess all\n"
                            "  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
    if (!writeFile(root.filePath("cups-files.conf"), files) || !writeFile(root.filePath("cupsd.conf"), conf))
        return (*why = "cannot write the server's configuration in " + root.path()), false;

    cupsd_.setProcessChannelMode(QProcess::MergedChannels);
    // The server ends with this process, even one that crashed.
    cupsd_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    cupsd_.start(cupsd, {"-f", "-c", root.filePath("cupsd.conf"), "-s", root.filePath("cups-files.conf")});
    if (!cupsd_.waitForStarted(10000))
        return (*why = "cupsd does not start: " + cupsd_.errorString()), false;
    const QDeadlineTimer deadline(15000);
    while (!listening(socket_)) {
        if (cupsd_.state() == QProcess::NotRunning || deadline.hasExpired()) {
            *why = "cupsd did not come up: " + QString::fromLocal8Bit(cupsd_.readAll()).trimmed() + '\n' +
                   logErrors(root.filePath("log/error_log"));
            return false;
        }
        cupsd_.waitForFinished(50);
    }
    // Every client of this process and of its children asks this server, and
    // no default printer is chosen for them by the environment.
    qputenv("CUPS_SERVER", QFile::encodeName(socket_));
    qunsetenv("LPDEST");
    qunsetenv("PRINTER");
    return true;
}

bool PrintServer::run(const QString& tool, const QStringList& args, QString* error)
{
    const QString program = QStandardPaths::findExecutable(tool, {"/usr/sbin", "/usr/bin", "/sbin", "/bin"});
    if (program.isEmpty())
        return (*error = tool + " is not installed"), false;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, QStringList{"-h", socket_} + args);
    if (process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
        process.exitCode() == 0)
        return true;
    *error = tool + ' ' + args.join(' ') + ": " + QString::fromLocal8Bit(process.readAll()).trimmed();
    return false;
}

bool PrintServer::addQueue(const QString& name, const QByteArray& ppd, QString* error)
{
    const QString path = QDir(dir_.path()).filePath(name + ".ppd");
    if (!writeFile(path, ppd))
        return (*error = "cannot write " + path), false;
    return run("lpadmin", {"-p", name, "-E", "-v", "file:///dev/null", "-P", path}, error);
}

QList<int> PrintServer::jobs(const QString& queue, bool unfinishedOnly) const
{
    cups_job_t* list = nullptr;
    const QByteArray name = queue.toUtf8();
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &list, name.constData(), 0,
                                   unfinishedOnly ? CUPS_WHICHJOBS_ACTIVE : CUPS_WHICHJOBS_ALL);
    QList<int> ids;
    for (int i = 0; i < count; ++i)
        ids << list[i].id;
    cupsFreeJobs(count, list);
    std::sort(ids.begin(), ids.end());
    return ids;
}

QString PrintServer::jobDocument(int id) const
{
    return QDir(dir_.path()).filePath(QStringLiteral("spool/d%1-001").arg(id, 5, 10, QLatin1Char('0')));
}

QByteArray pdfQueuePpd(int marginPoints, bool customSizes, QString* why)
{
    QFile file(QString::fromLatin1(kCupsPdfPpd));
    if (!file.open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("%1 cannot be read (package printer-driver-cups-pdf)").arg(kCupsPdfPpd);
        return {};
    }
    const int m = marginPoints;
    QByteArray ppd;
    int changed = 0;
    bool inCustomSize = false;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (inCustomSize) { // the rest of the multi-line *CustomPageSize entry
            inCustomSize = !line.startsWith("*End");
            continue;
        }
        if (line.startsWith("*HWMargins:")) {
            // The server hands PDF to the device as it is: no filter runs.
            ppd += "*cupsFilter2: \"application/pdf application/vnd.cups-pdf 0 -\"\n";
            ppd += QStringLiteral("*HWMargins: %1 %1 %1 %1\n").arg(m).toLatin1();
            ++changed;
        } else if (line.startsWith("*ImageableArea A4/A4:")) {
            ppd += QStringLiteral("*ImageableArea A4/A4: \"%1 %1 %2 %3\"\n")
                       .arg(m)
                       .arg(595 - m)
                       .arg(842 - m)
                       .toLatin1();
            ++changed;
        } else if (!customSizes && line.startsWith("*CustomPageSize True:")) {
            inCustomSize = true;
            ++changed;
        } else if (!customSizes &&
                   (line.startsWith("*ParamCustomPageSize") || line.contains("*CustomPageSize") ||
                    line.startsWith("*VariablePaperSize"))) {
            continue;
        } else {
            ppd += line + '\n';
        }
    }
    if (changed != (customSizes ? 2 : 3)) {
        *why = QStringLiteral("%1 is not the PPD this test knows").arg(kCupsPdfPpd);
        return {};
    }
    return ppd;
}
