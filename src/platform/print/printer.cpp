#include "platform/print/printer.h"

#include "platform/print/pagepainter.h"
#include "platform/ui/messages.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>

namespace
{

QPageSize pageSizeOf(const PageModel& page)
{
    // 20 twips make a point.
    return QPageSize(QSizeF(page.widthTwips() / 20.0, page.heightTwips() / 20.0), QPageSize::Point, QString(),
                     QPageSize::ExactMatch);
}

QPageLayout pageLayoutOf(const PageModel& page)
{
    return QPageLayout(pageSizeOf(page), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// A file name part made of the document's name: letters, digits, '-' and '_'.
QString safeName(const QString& documentName)
{
    QString name;
    for (QChar c : documentName.trimmed())
        name +=
            (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_')) ? c : QLatin1Char('_');
    return name.isEmpty() ? QStringLiteral("document") : name;
}

// printouts/<name>-<yyyyMMdd-HHmmss>[-n].pdf that does not exist yet.
QString freePrintoutPath(const QDir& dir, const QString& documentName)
{
    const QString base = safeName(documentName) + QLatin1Char('-') +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = dir.filePath(base + QStringLiteral(".pdf"));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(base + QStringLiteral("-%1.pdf").arg(n));
    return path;
}

bool hasPrinter(const QPrinterInfo& info)
{
    return !QPrinterInfo::availablePrinters().isEmpty() && !info.isNull();
}

void setUpPrinter(QPrinter& printer, const QString& documentName, const PageModel& page)
{
    printer.setDocName(documentName);
    printer.setFullPage(true);
    printer.setPageSize(pageSizeOf(page));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
}

QString printerStartText(const QString& printerName)
{
    return QStringLiteral("Принтерът \"%1\" не може да започне печат.").arg(printerName);
}

QString printerFailText(const QString& printerName)
{
    return QStringLiteral("Грешка при печат на принтера \"%1\".").arg(printerName);
}

QString pdfFailText(const QString& path)
{
    return QStringLiteral("Файлът %1 не може да бъде записан.").arg(QDir::toNativeSeparators(path));
}

// The PDF is made in memory and written to its file in one checked write,
// unbuffered so that a short write (a full disk) shows in its count: a file
// that could not be written whole is removed, never left cut short.
bool saveWhole(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    const bool ok = !bytes.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
                    file.write(bytes) == bytes.size() && file.commit();
    if (!ok) {
        file.cancelWriting();
        QFile::remove(path);
        return fail(error, pdfFailText(path));
    }
    return true;
}

QString savedToFileText(const QString& path)
{
    return QStringLiteral("Няма инсталиран принтер. Документът е записан във файл: %1")
        .arg(QDir::toNativeSeparators(path));
}

bool printToDefault(const QPrinterInfo& info, const QString& documentName, const PageModel& page,
                    QString* error)
{
    QPrinter printer(info, QPrinter::HighResolution);
    setUpPrinter(printer, documentName, page);
    QPainter painter;
    if (!painter.begin(&printer))
        return fail(error, printerStartText(info.printerName()));
    paintPage(painter, page, printer.pageLayout().fullRectPixels(printer.resolution()));
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        return fail(error, printerFailText(info.printerName()));
    return true;
}

} // namespace

SystemPrinter::SystemPrinter(QString programFolder, Messages& messages)
    : folder_(std::move(programFolder)), messages_(messages)
{
}

bool SystemPrinter::printPage(const QString& documentName, const PageModel& page, QString* error)
{
    if (inDocument_)
        return printIntoJob(page, error);
    QString text;
    bool ok = false;
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (hasPrinter(info)) {
        ok = printToDefault(info, documentName, page, &text);
    } else {
        // No printer: the page goes into a PDF beside the program, never over an earlier one.
        QDir dir(folder_);
        if (!dir.mkpath(QStringLiteral("printouts"))) {
            text = QStringLiteral("Папката за документи не може да бъде създадена: %1")
                       .arg(QDir::toNativeSeparators(dir.filePath(QStringLiteral("printouts"))));
        } else {
            dir.cd(QStringLiteral("printouts"));
            const QString path = freePrintoutPath(dir, documentName);
            ok = writePdf(page, path, &text);
            if (ok)
                messages_.inform(savedToFileText(path));
        }
    }
    // The window that prints decides how to tell the user of a failure.
    if (!ok)
        return fail(error, text);
    return true;
}

bool writePdf(const PageModel& page, const QString& path, QString* error)
{
    return writePdf(QVector<PageModel>{page}, path, error);
}

bool writePdf(const QVector<PageModel>& pages, const QString& path, QString* error)
{
    if (pages.isEmpty())
        return fail(error, QStringLiteral("Няма страници за запис."));
    {
        // QPdfWriter does not tell when it cannot open its file; check first.
        QFile probe(path);
        if (!probe.open(QIODevice::WriteOnly))
            return fail(error, QStringLiteral("Файлът %1 не може да бъде записан: %2")
                                   .arg(QDir::toNativeSeparators(path), probe.errorString()));
    }
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    bool painted = false;
    {
        QPdfWriter writer(&buffer);
        writer.setCreator(QCoreApplication::applicationName());
        writer.setTitle(QFileInfo(path).completeBaseName());
        writer.setPageLayout(pageLayoutOf(pages.first()));
        QPainter painter;
        if (painter.begin(&writer)) {
            for (qsizetype i = 0; i < pages.size(); ++i) {
                if (i > 0) {
                    writer.setPageLayout(pageLayoutOf(pages[i]));
                    writer.newPage();
                }
                paintPage(painter, pages[i], writer.pageLayout().fullRectPixels(writer.resolution()));
            }
            painted = painter.end();
        }
    }
    if (!painted) {
        QFile::remove(path);
        return fail(error, pdfFailText(path));
    }
    return saveWhole(path, buffer.data(), error);
}

// The job of a document printed page by page: the default printer's, or a
// PDF in printouts/ when there is none. Each page is sent on when it is
// painted; nothing holds the pages.
struct SystemPrinter::Job {
    std::unique_ptr<QPrinter> printer;
    // The PDF is made in memory and written to pdfPath whole at the end: a
    // buffered file can be cut short by a full disk without an error.
    QBuffer pdfBytes; // outlives its writer
    std::unique_ptr<QPdfWriter> pdf;
    QPagedPaintDevice* device = nullptr;
    int resolution = 0;
    QString printerName;
    QString pdfPath;
    QPainter painter; // ended before the device goes

    // Ends the job without printing it; a PDF begun is dropped.
    void abandon()
    {
        if (printer)
            printer->abort();
        if (painter.isActive())
            painter.end();
        pdf.reset();
        if (!pdfPath.isEmpty())
            QFile::remove(pdfPath);
    }
};

SystemPrinter::~SystemPrinter() = default;

void SystemPrinter::startDocument(const QString& documentName)
{
    if (job_)
        job_->abandon();
    job_.reset();
    inDocument_ = true;
    document_ = documentName;
}

bool SystemPrinter::printIntoJob(const PageModel& page, QString* error)
{
    auto abandon = [&](const QString& text) {
        job_->abandon();
        job_.reset();
        return fail(error, text);
    };
    if (!job_) {
        job_ = std::make_unique<Job>();
        Job& job = *job_;
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (hasPrinter(info)) {
            job.printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
            setUpPrinter(*job.printer, document_, page);
            job.device = job.printer.get();
            job.resolution = job.printer->resolution();
            job.printerName = info.printerName();
            if (!job.painter.begin(job.device))
                return abandon(printerStartText(job.printerName));
        } else {
            QDir dir(folder_);
            if (!dir.mkpath(QStringLiteral("printouts")))
                return abandon(QStringLiteral("Папката за документи не може да бъде създадена: %1")
                                   .arg(QDir::toNativeSeparators(dir.filePath(QStringLiteral("printouts")))));
            dir.cd(QStringLiteral("printouts"));
            const QString path = freePrintoutPath(dir, document_);
            job.pdfPath = path;
            {
                // Taken now, so no other printout gets the same name meanwhile.
                QFile probe(path);
                if (!probe.open(QIODevice::WriteOnly))
                    return abandon(QStringLiteral("Файлът %1 не може да бъде записан: %2")
                                       .arg(QDir::toNativeSeparators(path), probe.errorString()));
            }
            job.pdfBytes.open(QIODevice::WriteOnly);
            job.pdf = std::make_unique<QPdfWriter>(&job.pdfBytes);
            job.pdf->setCreator(QCoreApplication::applicationName());
            job.pdf->setTitle(QFileInfo(path).completeBaseName());
            job.pdf->setPageLayout(pageLayoutOf(page));
            job.device = job.pdf.get();
            job.resolution = job.pdf->resolution();
            if (!job.painter.begin(job.device))
                return abandon(pdfFailText(path));
        }
    } else {
        Job& job = *job_;
        if (job.device->pageLayout().fullRect(QPageLayout::Point) !=
            pageLayoutOf(page).fullRect(QPageLayout::Point))
            job.device->setPageLayout(pageLayoutOf(page));
        if (!job.device->newPage())
            return abandon(job.printer ? printerFailText(job.printerName) : pdfFailText(job.pdfPath));
    }
    Job& job = *job_;
    paintPage(job.painter, page, job.device->pageLayout().fullRectPixels(job.resolution));
    if (job.printer && job.printer->printerState() == QPrinter::Error)
        return abandon(printerFailText(job.printerName));
    return true;
}

bool SystemPrinter::endDocument(QString* error)
{
    inDocument_ = false;
    if (!job_)
        return true; // no page printed, or the job was abandoned at a failed page
    const std::unique_ptr<Job> job = std::move(job_);
    const bool ended = job->painter.end();
    if (job->printer) {
        if (!ended || job->printer->printerState() == QPrinter::Error)
            return fail(error, printerFailText(job->printerName));
        return true;
    }
    job->pdf.reset(); // the PDF is complete once the writer is gone
    if (!ended) {
        QFile::remove(job->pdfPath);
        return fail(error, pdfFailText(job->pdfPath));
    }
    if (!saveWhole(job->pdfPath, job->pdfBytes.data(), error))
        return false;
    messages_.inform(savedToFileText(job->pdfPath));
    return true;
}
