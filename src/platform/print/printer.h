#pragma once

#include "pagemodel.h"
#include "printqueue.h"

#include <QString>
#include <QVector>

#include <memory>

class Messages;

// Where printed pages go.
class Printer
{
public:
    virtual ~Printer() = default;
    // Prints one page of a document; false with an error text on failure.
    // Between startDocument and endDocument the page joins that document's
    // job; otherwise it is a job of its own.
    virtual bool printPage(const QString& documentName, const PageModel& page, QString* error) = 0;
    // The pages printed until endDocument go out as one job, each sent on as
    // it is printed. After a page fails the job is abandoned.
    virtual void startDocument(const QString& documentName) { (void)documentName; }
    // Ends the document's job; false with an error text when it fails.
    virtual bool endDocument(QString* error)
    {
        (void)error;
        return true;
    }
};

// The printer the data folder's workstation chose (printerchoice.h), or the
// system's default one. Pages go on A4 sheets with their ink inside the
// printer's printable area: at their true size, or shrunk to fit where their
// ink is wider or taller than that area (see placeOnSheet). When the queue
// cannot take the job (no printer, no default one, a queue that refuses
// jobs, a chosen one no longer there) the pages are written as one PDF into
// printouts/ of the data folder and the user is told why and the file's
// name; a stopped queue keeps the job and the user is told so.
class SystemPrinter : public Printer
{
public:
    SystemPrinter(QString dataFolder, Messages& messages, PrintQueueProbe queue = systemPrintQueue);
    ~SystemPrinter() override;
    bool printPage(const QString& documentName, const PageModel& page, QString* error) override;
    void startDocument(const QString& documentName) override;
    bool endDocument(QString* error) override;

private:
    struct Job;
    bool openJob(const QString& documentName, QString* error);
    bool printIntoJob(const PageModel& page, QString* error);

    QString folder_;
    Messages& messages_;
    PrintQueueProbe queue_;
    bool inDocument_ = false;
    QString document_;
    std::unique_ptr<Job> job_; // opened by the document's first page
};

// Writes pages into one vector PDF with embedded fonts, a page each, on A4
// sheets as a printer would print them. A file that could not be written
// whole is removed and the call fails.
bool writePdf(const PageModel& page, const QString& path, QString* error = nullptr);
bool writePdf(const QVector<PageModel>& pages, const QString& path, QString* error = nullptr);

// Whether the file at `path` is a PDF written to its end (a full disk or an
// I/O error leaves it empty or cut off).
bool isCompletePdf(const QString& path);
