#include "platform/print/printer.h"

#include "platform/print/pagepainter.h"
#include "platform/print/printerchoice.h"
#include "platform/print/sheet.h"
#include "platform/ui/messages.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>

namespace
{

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

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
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
    return QStringLiteral("Файлът %1 не може да бъде записан.").arg(native(path));
}

// What the user is told when the pages went into a file instead of a printer.
QString savedToFileText(const PrintQueueState& queue, const QString& path)
{
    switch (queue.status) {
    case PrintQueueState::NoDefault:
        return QStringLiteral("Няма избран принтер по подразбиране. Документът е записан във файл: %1")
            .arg(native(path));
    case PrintQueueState::Removed:
        return QStringLiteral(
                   "Избраният принтер \"%1\" вече не е в системата: изберете друг с бутона \"Избор на "
                   "принтер\". Документът е записан във файл: %2")
            .arg(queue.printer, native(path));
    case PrintQueueState::Rejecting:
        return QStringLiteral("Принтерът \"%1\" не приема задания. Документът е записан във файл: %2")
            .arg(queue.printer, native(path));
    default:
        return QStringLiteral("Няма инсталиран принтер. Документът е записан във файл: %1").arg(native(path));
    }
}

QString heldText(const QString& printerName)
{
    return QStringLiteral("Принтерът \"%1\" е спрян. Документът е изпратен и чака в опашката му, докато "
                          "принтерът бъде пуснат отново.")
        .arg(printerName);
}

// The page's size in points (20 twips make a point).
QSizeF pagePoints(const PageModel& page)
{
    return QSizeF(page.widthTwips() / 20.0, page.heightTwips() / 20.0);
}

QPageLayout a4Layout()
{
    return QPageLayout(sheetSize(), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

// Paints a page on a sheet of `sheet` size whose printable area is
// `printable` (points, from the sheet's corner, where the painter's origin
// is), `resolution` device pixels to the inch: at its true size, unless its
// ink is wider or taller than the printable area.
void paintOnSheet(QPainter& painter, const PageModel& page, const QSizeF& sheet, const QRectF& printable,
                  int resolution)
{
    const LaidOutPage laidOut(page);
    const QRectF ink = laidOut.inkBounds();
    const QRectF inkPoints(ink.topLeft() / 20.0, ink.size() / 20.0);
    const QRectF placed = placeOnSheet(pagePoints(page), inkPoints, printable, sheet);
    const double scale = resolution / 72.0;
    laidOut.paint(painter, QRectF(placed.left() * scale, placed.top() * scale, placed.width() * scale,
                                  placed.height() * scale));
}

// The PDF is made in memory and written to its file in one checked write,
// unbuffered so that a short write (a full disk) shows in its count: a file
// that could not be written whole is removed, never left cut short.
bool saveWhole(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    const bool ok = !bytes.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
                    file.write(bytes) == bytes.size() && file.commit();
    if (ok && isCompletePdf(path))
        return true;
    file.cancelWriting();
    QFile::remove(path);
    return fail(error, pdfFailText(path));
}

// Takes the file's name now, so no other printout gets it meanwhile, and
// starts the PDF in `buffer`.
bool openPdfWriter(QBuffer& buffer, std::unique_ptr<QPdfWriter>& writer, const QString& path, QString* error)
{
    {
        QFile probe(path);
        if (!probe.open(QIODevice::WriteOnly))
            return fail(error,
                        QStringLiteral("Файлът %1 не може да бъде записан: %2").arg(native(path), probe.errorString()));
    }
    buffer.open(QIODevice::WriteOnly);
    writer = std::make_unique<QPdfWriter>(&buffer);
    writer->setCreator(QCoreApplication::applicationName());
    writer->setTitle(QFileInfo(path).completeBaseName());
    writer->setPageLayout(a4Layout());
    return true;
}

// Ends a PDF: the file is kept only when it was written whole.
bool finishPdf(QBuffer& buffer, std::unique_ptr<QPdfWriter>& writer, QPainter& painter, const QString& path,
               QString* error)
{
    const bool ended = !painter.isActive() || painter.end();
    writer.reset(); // the PDF is complete once the writer is gone
    if (!ended) {
        QFile::remove(path);
        return fail(error, pdfFailText(path));
    }
    return saveWhole(path, buffer.data(), error);
}

} // namespace

bool isCompletePdf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 64)
        return false;
    if (!file.read(5).startsWith("%PDF-"))
        return false;
    // A PDF ends with its end-of-file mark (and at most a line break or two).
    if (!file.seek(file.size() - 32))
        return false;
    return file.read(32).contains("%%EOF");
}

bool writePdf(const PageModel& page, const QString& path, QString* error)
{
    return writePdf(QVector<PageModel>{page}, path, error);
}

bool writePdf(const QVector<PageModel>& pages, const QString& path, QString* error)
{
    if (pages.isEmpty())
        return fail(error, QStringLiteral("Няма страници за запис."));
    QBuffer buffer;
    std::unique_ptr<QPdfWriter> writer;
    if (!openPdfWriter(buffer, writer, path, error))
        return false;
    QPainter painter;
    if (!painter.begin(writer.get())) {
        writer.reset();
        QFile::remove(path);
        return fail(error, pdfFailText(path));
    }
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0 && !writer->newPage())
            break; // the end tells the failure
        paintOnSheet(painter, pages[i], sheetSize().size(QPageSize::Point), pdfPrintableArea(),
                     writer->resolution());
    }
    return finishPdf(buffer, writer, painter, path, error);
}

// The job of a document printed page by page: the default printer's, or a
// PDF in printouts/ when the printer cannot take it. Each page is sent on
// when it is painted; nothing holds the pages.
struct SystemPrinter::Job {
    PrintQueueState queue;
    std::unique_ptr<QPrinter> printer;
    QBuffer pdfBytes; // the PDF until it is written whole; outlives its writer
    std::unique_ptr<QPdfWriter> pdf;
    QPagedPaintDevice* device = nullptr;
    QSizeF sheet;     // points
    QRectF printable; // points, sheet coordinates
    int resolution = 0;
    QString pdfPath;
    bool pagePainted = false;
    QPainter painter; // ended before the device goes

    bool toPrinter() const { return printer != nullptr; }

    // Ends the job without printing it; a PDF begun is dropped.
    void abandon()
    {
        if (printer)
            printer->abort();
        if (painter.isActive())
            painter.end();
        pdf.reset();
        if (!pdfPath.isEmpty() && QFileInfo(pdfPath).isFile())
            QFile::remove(pdfPath);
    }
};

SystemPrinter::SystemPrinter(QString dataFolder, Messages& messages, PrintQueueProbe queue)
    : folder_(std::move(dataFolder)), messages_(messages), queue_(std::move(queue))
{
}

SystemPrinter::~SystemPrinter()
{
    if (job_)
        job_->abandon();
}

bool SystemPrinter::printPage(const QString& documentName, const PageModel& page, QString* error)
{
    if (inDocument_)
        return printIntoJob(page, error);
    // A page on its own is a document of one page.
    startDocument(documentName);
    if (!printIntoJob(page, error)) {
        inDocument_ = false;
        return false;
    }
    return endDocument(error);
}

void SystemPrinter::startDocument(const QString& documentName)
{
    if (job_)
        job_->abandon();
    job_.reset();
    inDocument_ = true;
    document_ = documentName;
}

bool SystemPrinter::openJob(const QString& documentName, QString* error)
{
    job_ = std::make_unique<Job>();
    Job& job = *job_;
    QString chosen;
    if (!PrinterChoice::read(folder_, &chosen, error))
        return false;
    job.queue = queue_ ? queue_(chosen) : PrintQueueState{};
    const bool printable =
        job.queue.status == PrintQueueState::Ready || job.queue.status == PrintQueueState::Stopped;
    const QPrinterInfo info = printable ? QPrinterInfo::printerInfo(job.queue.printer) : QPrinterInfo();
    if (!info.isNull()) {
        job.printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        job.printer->setDocName(documentName);
        // The size alone: a whole layout would turn full-page mode off again
        // and, where the printer takes custom sizes, move the origin to the
        // printable area's corner. Full-page mode comes after it.
        job.printer->setPageSize(sheetSize());
        job.printer->setFullPage(true); // coordinates from the sheet's corner
        // The sheet and margins the printer took: A4 unless it has none.
        QPageLayout layout = job.printer->pageLayout();
        layout.setUnits(QPageLayout::Point);
        job.sheet = layout.fullRect().size();
        job.printable = QRectF(QPointF(0, 0), job.sheet) - layout.minimumMargins();
        job.device = job.printer.get();
        job.resolution = job.printer->resolution();
        if (!job.painter.begin(job.device))
            return fail(error, printerStartText(job.queue.printer));
        return true;
    }
    if (printable) // the queue went away since it was read
        job.queue.status = chosen.isEmpty() ? PrintQueueState::NoPrinter : PrintQueueState::Removed;
    QDir dir(folder_);
    if (!dir.mkpath(QStringLiteral("printouts")))
        return fail(error, QStringLiteral("Папката за документи не може да бъде създадена: %1")
                               .arg(native(dir.filePath(QStringLiteral("printouts")))));
    dir.cd(QStringLiteral("printouts"));
    const QString path = freePrintoutPath(dir, documentName);
    if (!openPdfWriter(job.pdfBytes, job.pdf, path, error))
        return false;
    job.pdfPath = path;
    job.sheet = sheetSize().size(QPageSize::Point);
    job.printable = pdfPrintableArea();
    job.device = job.pdf.get();
    job.resolution = job.pdf->resolution();
    if (!job.painter.begin(job.device))
        return fail(error, pdfFailText(path));
    return true;
}

bool SystemPrinter::printIntoJob(const PageModel& page, QString* error)
{
    auto abandon = [&](bool ok) {
        if (!ok && job_) {
            job_->abandon();
            job_.reset();
        }
        return ok;
    };
    if (!job_ && !abandon(openJob(document_, error)))
        return false;
    Job& job = *job_;
    if (job.pagePainted && !job.device->newPage())
        return abandon(fail(error, job.toPrinter() ? printerFailText(job.queue.printer) : pdfFailText(job.pdfPath)));
    paintOnSheet(job.painter, page, job.sheet, job.printable, job.resolution);
    job.pagePainted = true;
    if (job.printer && job.printer->printerState() == QPrinter::Error)
        return abandon(fail(error, printerFailText(job.queue.printer)));
    return true;
}

bool SystemPrinter::endDocument(QString* error)
{
    inDocument_ = false;
    if (!job_)
        return true; // no page printed, or the job was abandoned at a failed page
    const std::unique_ptr<Job> job = std::move(job_);
    if (job->toPrinter()) {
        const bool ended = job->painter.end();
        if (!ended || job->printer->printerState() == QPrinter::Error)
            return fail(error, printerFailText(job->queue.printer));
        if (job->queue.status == PrintQueueState::Stopped)
            messages_.inform(heldText(job->queue.printer));
        return true;
    }
    if (!finishPdf(job->pdfBytes, job->pdf, job->painter, job->pdfPath, error))
        return false;
    messages_.inform(savedToFileText(job->queue, job->pdfPath));
    return true;
}
