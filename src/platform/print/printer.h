#pragma once

#include "pagemodel.h"

#include <QString>
#include <QVector>

class Messages;

// Where printed pages go.
class Printer
{
public:
    virtual ~Printer() = default;
    // Prints one page of a document; false with an error text on failure.
    virtual bool printPage(const QString& documentName, const PageModel& page, QString* error) = 0;
};

// The system's default printer; with no printer on the system the page is
// written as a PDF into printouts/ of the program folder and the user is told
// the file's name.
class SystemPrinter : public Printer
{
public:
    SystemPrinter(QString programFolder, Messages& messages);
    bool printPage(const QString& documentName, const PageModel& page, QString* error) override;

private:
    QString folder_;
    Messages& messages_;
};

// Writes a page as a one-page vector PDF with embedded fonts.
bool writePdf(const PageModel& page, const QString& path, QString* error = nullptr);
// Writes pages into one PDF, a page each.
bool writePdf(const QVector<PageModel>& pages, const QString& path, QString* error = nullptr);
