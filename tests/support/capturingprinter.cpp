#include "support/harness.h"

bool CapturingPrinter::printPage(const QString& documentName, const PageModel& page, QString*)
{
    pages_.append(Page{documentName, page});
    return true;
}

bool CapturingPrinter::writePdf(const QString& path) const
{
    QVector<PageModel> models;
    for (const Page& p : pages_)
        models.append(p.page);
    return ::writePdf(models, path);
}
