#include "testpage.h"

#include "platform/print/printer.h"
#include "support/faults.h"
#include "platform/ui/messages.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// Runs a poppler tool on a file and gives its output; empty when it fails.
QString runTool(const QString& tool, QStringList args)
{
    QProcess process;
    process.start(tool, args);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString pdfText(const QString& path)
{
    return runTool("pdftotext", {"-enc", "UTF-8", path, "-"});
}

bool havePoppler()
{
    return !QStandardPaths::findExecutable("pdftotext").isEmpty() &&
           !QStandardPaths::findExecutable("pdfinfo").isEmpty() &&
           !QStandardPaths::findExecutable("pdffonts").isEmpty();
}

} // namespace

TEST(WritePdf, PagesHoldTheirTextsAsTextAtTrueSizeOnA4)
{
    if (!havePoppler())
        GTEST_SKIP() << "poppler-utils not installed";
    QTemporaryDir dir;
    PageModel first = testPage();
    first.setField("Owner", "ЕТ „Слънце“ – Иван Петров");
    first.setField("Number", "0017");
    PageModel second = testPage();
    second.setField("Owner", "Втора страница");
    const QString path = dir.filePath("two.pdf");
    QString error;
    ASSERT_TRUE(writePdf(QVector<PageModel>{first, second}, path, &error)) << error.toStdString();

    const QStringList pages = pdfText(path).split('\f');
    ASSERT_GE(pages.size(), 2);
    // The field over the dotted blank and the dots both come through.
    EXPECT_TRUE(pages[0].contains("ЕТ „Слънце“ – Иван Петров")) << pages[0].toStdString();
    EXPECT_TRUE(pages[0].contains("Собственост на ....")) << pages[0].toStdString();
    EXPECT_TRUE(pages[0].contains("0017"));
    EXPECT_TRUE(pages[0].contains("Вариант №1"));
    EXPECT_FALSE(pages[0].contains("Втора страница"));
    EXPECT_TRUE(pages[1].contains("Втора страница"));
    EXPECT_TRUE(pages[1].contains("Number")); // its design text

    const QString info = runTool("pdfinfo", {path});
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+2\\b"))) << info.toStdString();
    // The sheet is A4; the 10845 x 15330 twip page (542.25 x 766.5 points)
    // sits on it at its true size, centred.
    const auto size = QRegularExpression("Page size:\\s+([\\d.]+) x ([\\d.]+) pts").match(info);
    ASSERT_TRUE(size.hasMatch()) << info.toStdString();
    EXPECT_NEAR(size.captured(1).toDouble(), 595.28, 1.0);
    EXPECT_NEAR(size.captured(2).toDouble(), 841.89, 1.0);
    const QString boxes = runTool("pdftotext", {"-bbox", "-f", "1", "-l", "1", path, "-"});
    const auto word = QRegularExpression("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\"[^>]*>Собственост</word>")
                          .match(boxes);
    ASSERT_TRUE(word.hasMatch()) << boxes.toStdString();
    // The text starts 420 twips (21 points) from the page's left edge.
    EXPECT_NEAR(word.captured(1).toDouble(), (595.28 - 542.25) / 2 + 21, 1.5);
    EXPECT_NEAR(word.captured(2).toDouble(), (841.89 - 766.5) / 2 + 81, 3.0);

    // Every font is embedded: the lines after the header end in "yes" for emb.
    const QStringList fonts = runTool("pdffonts", {path}).split('\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(fonts.isEmpty());
    for (const QString& line : fonts)
        EXPECT_TRUE(line.contains(QRegularExpression("\\byes\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+\\s*$")))
            << line.toStdString();
}

TEST(WritePdf, AFileCutOffIsNotAWholePdf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("page.pdf");
    ASSERT_TRUE(writePdf(testPage(), path));
    EXPECT_TRUE(isCompletePdf(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // What a full disk leaves: the start of the file, or nothing.
    for (qint64 size : {file.size() / 2, qint64(0)}) {
        ASSERT_TRUE(file.resize(size));
        EXPECT_FALSE(isCompletePdf(path)) << size;
    }
    EXPECT_FALSE(isCompletePdf(dir.filePath("none.pdf")));
}

TEST(WritePdf, AnUnwritablePathIsAnErrorWithAText)
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    EXPECT_FALSE(writePdf(testPage(), dir.filePath("file/page.pdf"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(writePdf(QVector<PageModel>{}, dir.filePath("none.pdf"), &error));
}

class NoPrinter : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    RecordedMessages messages;
};

TEST_F(NoPrinter, PagesGoIntoNewPdfFilesAndTheUserIsTold)
{
    SystemPrinter printer(dir.path(), messages, noPrinterInstalled);
    PageModel page = testPage();
    page.setField("Owner", "Иван Петров");
    QString error;
    ASSERT_TRUE(printer.printPage("Dogovor", page, &error)) << error.toStdString();
    ASSERT_TRUE(printer.printPage("Dogovor", page, &error)) << error.toStdString();
    // A name that is no file name stays inside printouts/.
    ASSERT_TRUE(printer.printPage("../Дог ов/ор", page, &error)) << error.toStdString();

    const QDir printouts(dir.filePath("printouts"));
    const QStringList files = printouts.entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 3) << files.join(' ').toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
    const QRegularExpression dated("^Dogovor-\\d{8}-\\d{6}(-\\d+)?\\.pdf$");
    EXPECT_EQ(files.filter(dated).size(), 2) << files.join(' ').toStdString();

    ASSERT_EQ(messages.shown.size(), 3);
    for (const QString& text : messages.shown) {
        const QString prefix = "Няма инсталиран принтер. Документът е записан във файл: ";
        ASSERT_TRUE(text.startsWith(prefix)) << text.toStdString();
        const QString path = text.mid(prefix.size());
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
        EXPECT_EQ(QFileInfo(path).dir(), printouts);
        if (havePoppler()) {
            EXPECT_TRUE(pdfText(path).contains("Иван Петров"));
        }
    }
}

TEST_F(NoPrinter, AFolderThatCannotHoldPrintoutsIsAnError)
{
    QFile blocker(dir.filePath("printouts"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SystemPrinter printer(dir.path(), messages, noPrinterInstalled);
    QString error;
    EXPECT_FALSE(printer.printPage("Dogovor", testPage(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(messages.shown.isEmpty()); // the caller shows the error
}

// A full disk cuts the PDF short: the print is a failure, the user is not
// told of a file, and no part of one is left, for a page or a whole job.
TEST_F(NoPrinter, APdfThatCannotBeWrittenWholeIsAFailureAndLeavesNoFile)
{
    SystemPrinter printer(dir.path(), messages, noPrinterInstalled);
    ASSERT_TRUE(QDir(dir.path()).mkpath("printouts"));
    QString pageError, jobError;
    {
        FileSizeLimit full(1024);
        if (!full.set())
            GTEST_SKIP() << "the file size limit of this process cannot be set";
        EXPECT_FALSE(printer.printPage("Dogovor", testPage(), &pageError));
        printer.startDocument("Dosie");
        EXPECT_TRUE(printer.printPage("Dosie", testPage(), &jobError));
        EXPECT_TRUE(printer.printPage("Dosie", testPage(), &jobError));
        EXPECT_FALSE(printer.endDocument(&jobError));
    }
    for (const QString& error : {pageError, jobError}) {
        EXPECT_TRUE(error.startsWith("Файлът ") && error.endsWith(".pdf не може да бъде записан."))
            << error.toStdString();
        EXPECT_TRUE(error.contains("printouts")) << error.toStdString();
    }
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_EQ(QDir(dir.filePath("printouts")).entryList(QDir::Files | QDir::Hidden), QStringList());

    // With room again the same printer writes whole files.
    ASSERT_TRUE(printer.printPage("Dogovor", testPage(), &pageError)) << pageError.toStdString();
    EXPECT_EQ(QDir(dir.filePath("printouts")).entryList(QDir::Files).size(), 1);
}
