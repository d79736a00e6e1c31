/*
 * Runs a private CUPS daemon for print tests and measures the ink on the pages it receives. start
 * writes a configuration that keeps every file under a temporary folder and listens only on a
 * local socket. It then launches cupsd in the foreground, waits until that socket accepts
 * connections, and points this process's CUPS clients at it through environment variables. run,
 * addQueue and jobs all reach the server through that socket or those variables, so they rely on a
 * successful start. Queues get a PPD from a4QueuePpd and the device /dev/null, and jobDocument
 * finds each job's PDF kept in the spool. measureInk renders such a PDF with pdftoppm and returns
 * each page's size and non-white box in points.
 */
#include "printserver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QRegularExpression>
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

// True only if the file opens, every byte is written and the flush succeeds, so a short write
// counts as failure.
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
    // A successful connect means cupsd has bound the socket. The descriptor is closed at once
    // because only the attempt matters. The zeroed address keeps sun_path terminated, since start
    // rejects paths that would fill it.
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return ok;
}

// The lines of the server's log that say what went wrong.
QString logErrors(const QString& path)
{
    // CUPS starts each error_log line with its level letter; only the error ("E ") and warning ("W
    // ") lines are kept for the failure message.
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

// Nothing to stop if cupsd never ran. Otherwise it gets SIGTERM and 10 s to exit, then a kill and
// 5 s more.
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
    // The comma expression stores the reason and returns false, so `why` must point at a string.
    if (cupsd.isEmpty())
        return (*why = "cupsd is not installed (package cups)"), false;
    if (!dir_.isValid())
        return (*why = "no temporary folder for the server: " + dir_.errorString()), false;
    const QDir root(dir_.path());
    for (const char* sub : {"spool/tmp", "cache", "state", "log"})
        if (!root.mkpath(sub))
            return (*why = "cannot make " + root.filePath(sub)), false;
    socket_ = root.filePath("cups.sock");
    // sun_path needs room for the terminating zero, so a path exactly as long as the array is
    // already refused; on Linux, where it holds 108 bytes, a 108-byte path fails.
    if (QFile::encodeName(socket_).size() >= qsizetype(sizeof(sockaddr_un::sun_path)))
        return (*why = "the socket path is too long for a local socket: " + socket_), false;
    // Everything the server keeps or writes stays in its own folder.
    QByteArray files = "FileDevice Yes\n";
    // Each directive gets an absolute path under the folder; ServerRoot's empty place cleans to
    // the folder itself, since cleanPath drops the trailing slash.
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

    // Merged channels let the failure message below read cupsd's output and errors in one readAll.
    cupsd_.setProcessChannelMode(QProcess::MergedChannels);
    // The server ends with this process, even one that crashed.
    cupsd_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // -f keeps cupsd in the foreground, so QProcess tracks the daemon itself rather than a parent
    // that exits after forking; -c and -s name the two files written above.
    cupsd_.start(cupsd, {"-f", "-c", root.filePath("cupsd.conf"), "-s", root.filePath("cups-files.conf")});
    if (!cupsd_.waitForStarted(10000))
        return (*why = "cupsd does not start: " + cupsd_.errorString()), false;
    // The socket is polled for up to 15 s. waitForFinished(50) serves as a 50 ms pause that
    // returns early if cupsd exits, which the NotRunning check then reports with its output and
    // log errors.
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
    // nothing of the user's chooses a default printer or options for them:
    // they read lpoptions from an empty home and configuration folder.
    for (const char* sub : {"client/home", "client/conf"})
        if (!root.mkpath(sub))
            return (*why = "cannot make " + root.filePath(sub)), false;
    qputenv("CUPS_SERVER", QFile::encodeName(socket_));
    qputenv("HOME", QFile::encodeName(root.filePath("client/home")));
    qputenv("CUPS_SERVERROOT", QFile::encodeName(root.filePath("client/conf")));
    // LPDEST and PRINTER would otherwise name a destination for the clients that the test did not
    // choose.
    qunsetenv("LPDEST");
    qunsetenv("PRINTER");
    return true;
}

// "-h socket" goes before the caller's arguments, so the tool talks to this server. Success needs
// a normal exit with code 0 within 30 s; otherwise the error holds the command line and its
// output.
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

// The PPD is written under the server folder as <name>.ppd. lpadmin -E enables the queue and makes
// it accept jobs, and its output device discards everything.
bool PrintServer::addQueue(const QString& name, const QByteArray& ppd, QString* error)
{
    const QString path = QDir(dir_.path()).filePath(name + ".ppd");
    if (!writeFile(path, ppd))
        return (*error = "cannot write " + path), false;
    return run("lpadmin", {"-p", name, "-E", "-v", "file:///dev/null", "-P", path}, error);
}

// CUPS_HTTP_DEFAULT connects to the server named by CUPS_SERVER, so this reads this server's queue
// only after start. myjobs 0 lists every user's jobs. Sorted ids let callers treat the tail past
// an earlier count as the new jobs.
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

// The id is zero-padded to five digits: job 42 gives spool/d00042-001, the first document of that
// job, kept because of PreserveJobFiles.
QString PrintServer::jobDocument(int id) const
{
    return QDir(dir_.path()).filePath(QStringLiteral("spool/d%1-001").arg(id, 5, 10, QLatin1Char('0')));
}

// The same margin applies on all four sides: 28 gives ImageableArea "28 28 567 814" on the 595 ×
// 842 point A4.
QByteArray a4QueuePpd(int marginPoints, bool customSizes)
{
    const QByteArray m = QByteArray::number(marginPoints);
    // "-": the server hands the PDF to the device as it came, no filter runs.
    QByteArray ppd = "*PPD-Adobe: \"4.3\"\n"
                     "*FormatVersion: \"4.3\"\n"
                     "*FileVersion: \"1.0\"\n"
                     "*LanguageVersion: English\n"
                     "*LanguageEncoding: ISOLatin1\n"
                     "*PCFileName: \"A4TEST.PPD\"\n"
                     "*Manufacturer: \"Test\"\n"
                     "*Product: \"(A4 Test)\"\n"
                     "*ModelName: \"A4 Test\"\n"
                     "*ShortNickName: \"A4 Test\"\n"
                     "*NickName: \"A4 Test\"\n"
                     "*PSVersion: \"(3010.000) 0\"\n"
                     "*LanguageLevel: \"3\"\n"
                     "*ColorDevice: False\n"
                     "*DefaultColorSpace: Gray\n"
                     "*FileSystem: False\n"
                     "*Throughput: \"1\"\n"
                     "*LandscapeOrientation: Plus90\n"
                     "*TTRasterizer: Type42\n"
                     "*cupsFilter2: \"application/pdf application/vnd.cups-pdf 0 -\"\n";
    // With customSizes the queue also declares its hardware margins and takes any page size from
    // 36 to 3000 points on each side.
    if (customSizes)
        ppd += "*HWMargins: " + m + ' ' + m + ' ' + m + ' ' + m + "\n"
               "*VariablePaperSize: True\n"
               "*MaxMediaWidth: \"3000\"\n"
               "*MaxMediaHeight: \"3000\"\n"
               "*NonUIOrderDependency: 10 AnySetup *CustomPageSize\n"
               "*CustomPageSize True: \"pop pop pop <</PageSize[5 -2 roll]/ImagingBBox null>>setpagedevice\"\n"
               "*ParamCustomPageSize Width: 1 points 36 3000\n"
               "*ParamCustomPageSize Height: 2 points 36 3000\n"
               "*ParamCustomPageSize Orientation: 3 int 0 3\n"
               "*ParamCustomPageSize WidthOffset: 4 points 0 0\n"
               "*ParamCustomPageSize HeightOffset: 5 points 0 0\n";
    ppd += "*OpenUI *PageSize/Page Size: PickOne\n"
           "*OrderDependency: 10 AnySetup *PageSize\n"
           "*DefaultPageSize: A4\n"
           "*PageSize A4/A4: \"<</PageSize[595 842]/ImagingBBox null>>setpagedevice\"\n"
           "*CloseUI: *PageSize\n"
           "*OpenUI *PageRegion/Page Region: PickOne\n"
           "*OrderDependency: 10 AnySetup *PageRegion\n"
           "*DefaultPageRegion: A4\n"
           "*PageRegion A4/A4: \"<</PageSize[595 842]/ImagingBBox null>>setpagedevice\"\n"
           "*CloseUI: *PageRegion\n"
           "*DefaultImageableArea: A4\n"
           "*ImageableArea A4/A4: \"" + m + ' ' + m + ' ' + QByteArray::number(595 - marginPoints) + ' ' +
           QByteArray::number(842 - marginPoints) + "\"\n"
           "*DefaultPaperDimension: A4\n"
           "*PaperDimension A4/A4: \"595 842\"\n";
    return ppd;
}

namespace
{

// The box of the pixels of `image` (8-bit grey) that are not white; null when all are.
QRect nonWhite(const QImage& image)
{
    // left starts at the width and right at -1, so the first inked row sets both; top staying -1
    // marks an image with no ink.
    int left = image.width(), right = -1, top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        int first = 0;
        while (first < image.width() && row[first] == 255)
            ++first;
        if (first == image.width())
            continue;
        int last = image.width() - 1;
        // The scan stops at `first` at the latest, because that pixel is known to be non-white; in
        // a 10-pixel row inked at 3 and 6, first is 3 and last is 6.
        while (row[last] == 255)
            --last;
        left = std::min(left, first);
        right = std::max(right, last);
        if (top < 0)
            top = y;
        bottom = y;
    }
    // A QRect built from two points includes both, so its width is right − left + 1.
    return top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

QVector<InkedPage> measureInk(const QString& pdf, int dpi, QString* error)
{
    QTemporaryDir out;
    if (!out.isValid())
        return (*error = "no temporary folder for the rendered pages: " + out.errorString()), QVector<InkedPage>{};
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    // -gray makes pdftoppm write one page-N.pgm per page under the output prefix.
    tool.start("pdftoppm", {"-r", QString::number(dpi), "-gray", pdf, QDir(out.path()).filePath("page")});
    if (!tool.waitForFinished(120000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return (*error = "pdftoppm cannot render " + pdf + ": " + QString::fromLocal8Bit(tool.readAll()).trimmed()),
               QVector<InkedPage>{};
    // page-1.pgm, or page-01.pgm and on when there are ten pages or more.
    static const QRegularExpression number(QStringLiteral("^page-(\\d+)\\.pgm$"));
    // Keyed by the page number as an int, so pages come out in numeric order whatever padding
    // pdftoppm used.
    QMap<int, QString> files;
    for (const QString& name : QDir(out.path()).entryList(QDir::Files)) {
        const QRegularExpressionMatch m = number.match(name);
        if (m.hasMatch())
            files.insert(m.captured(1).toInt(), QDir(out.path()).filePath(name));
    }
    // At 150 dpi a pixel is 0.48 pt, so a 1240-pixel-wide render measures 595.2 pt.
    const double point = 72.0 / dpi; // a pixel, in points
    QVector<InkedPage> pages;
    for (const QString& file : files) {
        // nonWhite reads one byte per pixel, so the image is converted to 8-bit grey whatever
        // format it loaded as.
        const QImage image = QImage(file).convertToFormat(QImage::Format_Grayscale8);
        if (image.isNull())
            return (*error = "cannot read the rendered page " + file), QVector<InkedPage>{};
        const QRect ink = nonWhite(image);
        // A page with no ink gets a null QRectF, while its size is still reported.
        pages.append({QSizeF(image.width() * point, image.height() * point),
                      ink.isNull() ? QRectF()
                                   : QRectF(ink.left() * point, ink.top() * point, ink.width() * point,
                                            ink.height() * point)});
    }
    // No rendered file at all is an error, and an empty list is returned with it.
    if (pages.isEmpty())
        *error = "no page in " + pdf;
    return pages;
}
