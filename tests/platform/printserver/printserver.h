#pragma once

#include <QByteArray>
#include <QProcess>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

// A CUPS server of the test's own: its own folder, socket and queues, whose
// devices write nowhere. The server keeps every job's document in its spool,
// so a test reads what a program sent. It touches no queue of the system and
// ends with the object (or with the test process, should that die first).
//
// Clients of this process reach it through CUPS_SERVER, which start() sets
// along with an empty home and configuration folder, so that none of the
// user's own print settings (a default printer or options in lpoptions,
// LPDEST, PRINTER) reaches them: start it before anything in the process
// asks CUPS for printers.
class PrintServer
{
public:
    PrintServer() = default;
    ~PrintServer();
    PrintServer(const PrintServer&) = delete;
    PrintServer& operator=(const PrintServer&) = delete;

    // False with the reason when the server cannot start here.
    bool start(QString* why);

    // A queue that prints to no device, described by the PPD `ppd`.
    bool addQueue(const QString& name, const QByteArray& ppd, QString* error);
    // Runs a CUPS command-line tool on this server ("lpadmin", {"-d", "a4"}).
    bool run(const QString& tool, const QStringList& args, QString* error);

    // The ids of the queue's jobs, oldest first: all, or those not done.
    QList<int> jobs(const QString& queue, bool unfinishedOnly = false) const;
    // The document the server received as job `id`.
    QString jobDocument(int id) const;

private:
    QTemporaryDir dir_;
    QProcess cupsd_;
    QString socket_;
};

// The PPD of a printer of A4 sheets that takes PDF as it is and prints only
// `marginPoints` inside each edge; with `customSizes` it also takes sheets of
// any size (with the same margins), without them only A4.
QByteArray a4QueuePpd(int marginPoints, bool customSizes);

// A page of a PDF as a printer marks it: the sheet and the box of all its
// ink, lines and frames as well as words (points from the sheet's top left
// corner; null for a blank page).
struct InkedPage {
    QSizeF sheet;
    QRectF ink;
};

// Renders every page of `pdf` at `dpi` and measures its ink: the bounds of
// the pixels that are not white, to within a pixel. Empty with the reason in
// `error` when the file cannot be rendered.
QVector<InkedPage> measureInk(const QString& pdf, int dpi, QString* error);
