/*
 * Records each printed page with its document name and job number instead of printing, and
 * writePdf writes every recorded page to one PDF.
 */
#include "support/harness.h"

bool CapturingPrinter::printPage(const QString& documentName, const PageModel& page, QString*)
{
    // A page printed outside startDocument and endDocument is a job of its own.
    if (!inDocument_)
        ++jobs_;
    pages_.append(Page{documentName, page, jobs_});
    return true;
}

void CapturingPrinter::startDocument(const QString&)
{
    ++jobs_;
    inDocument_ = true;
}

bool CapturingPrinter::endDocument(QString*)
{
    inDocument_ = false;
    return true;
}

bool CapturingPrinter::writePdf(const QString& path) const
{
    QVector<PageModel> models;
    for (const Page& p : pages_)
        models.append(p.page);
    return ::writePdf(models, path);
}
