#include "platform/print/printer.h"

#include "platform/print/pagepainter.h"
#include "platform/ui/messages.h"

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

bool printToDefault(const QPrinterInfo& info, const QString& documentName, const PageModel& page,
                    QString* error)
{
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(documentName);
    printer.setFullPage(true);
    printer.setPageSize(pageSizeOf(page));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&printer))
        return fail(error,
                    QStringLiteral("Принтерът \"%1\" не може да започне печат.").arg(info.printerName()));
    paintPage(painter, page, printer.pageLayout().fullRectPixels(printer.resolution()));
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        return fail(error, QStringLiteral("Грешка при печат на принтера \"%1\".").arg(info.printerName()));
    return true;
}

} // namespace

SystemPrinter::SystemPrinter(QString programFolder, Messages& messages)
    : folder_(std::move(programFolder)), messages_(messages)
{
}

bool SystemPrinter::printPage(const QString& documentName, const PageModel& page, QString* error)
{
    QString text;
    bool ok = false;
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (!QPrinterInfo::availablePrinters().isEmpty() && !info.isNull()) {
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
                messages_.inform(QStringLiteral("Няма инсталиран принтер. Документът е записан във файл: %1")
                                     .arg(QDir::toNativeSeparators(path)));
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
    QPdfWriter writer(path);
    writer.setCreator(QCoreApplication::applicationName());
    writer.setTitle(QFileInfo(path).completeBaseName());
    writer.setPageLayout(pageLayoutOf(pages.first()));
    QPainter painter;
    if (!painter.begin(&writer))
        return fail(error,
                    QStringLiteral("Файлът %1 не може да бъде записан.").arg(QDir::toNativeSeparators(path)));
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0) {
            writer.setPageLayout(pageLayoutOf(pages[i]));
            writer.newPage();
        }
        paintPage(painter, pages[i], writer.pageLayout().fullRectPixels(writer.resolution()));
    }
    if (!painter.end())
        return fail(error,
                    QStringLiteral("Файлът %1 не може да бъде записан.").arg(QDir::toNativeSeparators(path)));
    return true;
}
