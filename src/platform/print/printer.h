#pragma once

#include "pagemodel.h"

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

// The system's default printer; with no printer on the system the page is
// written as a PDF into printouts/ of the program folder and the user is told
// the file's name.
class SystemPrinter : public Printer
{
public:
    SystemPrinter(QString programFolder, Messages& messages);
    ~SystemPrinter() override;
    bool printPage(const QString& documentName, const PageModel& page, QString* error) override;
    void startDocument(const QString& documentName) override;
    bool endDocument(QString* error) override;

private:
    struct Job;
    bool printIntoJob(const PageModel& page, QString* error);

    QString folder_;
    Messages& messages_;
    bool inDocument_ = false;
    QString document_;
    std::unique_ptr<Job> job_; // opened by the document's first page
};

// Writes a page as a one-page vector PDF with embedded fonts.
bool writePdf(const PageModel& page, const QString& path, QString* error = nullptr);
// Writes pages into one PDF, a page each.
bool writePdf(const QVector<PageModel>& pages, const QString& path, QString* error = nullptr);
