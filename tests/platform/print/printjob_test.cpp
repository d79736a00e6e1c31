/*
 * Tests how SystemPrinter groups pages into print jobs and what it does when no queue can take
 * them. Pages printed between startDocument and endDocument go into one PDF under printouts/, and
 * the user is told once, at endDocument. A failed first page leaves no file and no message. Each
 * queue state that cannot take a job sends the page to a PDF, and the message gives the reason and
 * the file's path.
 */
#include "testpage.h"

#include "platform/print/printer.h"
#include "platform/ui/messages.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class PrintJob : public ::testing::Test
{
protected:
    // File names only, without the folder; the list is empty while printouts/ does not exist.
    QStringList printouts() const { return QDir(dir.filePath("printouts")).entryList(QDir::Files); }

    QTemporaryDir dir;
    RecordedMessages messages;
};

TEST_F(PrintJob, TheDocumentsPagesGoIntoOnePdfAndTheUserIsToldOnce)
{
    SystemPrinter printer(dir.path(), messages, noPrinterInstalled);
    // From here on, pages are held in one job until endDocument instead of each becoming its own
    // file.
    printer.startDocument("SprTDD");
    QString error;
    for (const char* owner : {"Първа", "Втора", "Трета"})
        ASSERT_TRUE(printer.printPage("SprTDD", testPageFor(QString::fromUtf8(owner)), &error))
            << error.toStdString();
    EXPECT_TRUE(messages.shown.isEmpty()); // nothing is told before the end
    ASSERT_TRUE(printer.endDocument(&error)) << error.toStdString();

    ASSERT_EQ(printouts().size(), 1);
    // The message gives the path with native separators, so the expected text converts the joined
    // path the same way.
    const QString path = dir.filePath("printouts/" + printouts()[0]);
    EXPECT_EQ(messages.shown, QStringList{"Няма инсталиран принтер. Документът е записан във файл: " +
                                          QDir::toNativeSeparators(path)});
    // The page check runs only where pdftotext is installed; form feeds split the pages, which
    // must keep the order they were printed in.
    if (!QStandardPaths::findExecutable("pdftotext").isEmpty()) {
        QProcess tool;
        tool.start("pdftotext", {"-enc", "UTF-8", path, "-"});
        ASSERT_TRUE(tool.waitForFinished(30000));
        const QStringList pages = QString::fromUtf8(tool.readAllStandardOutput()).split('\f');
        ASSERT_GE(pages.size(), 3);
        EXPECT_TRUE(pages[0].contains("Първа"));
        EXPECT_TRUE(pages[1].contains("Втора"));
        EXPECT_TRUE(pages[2].contains("Трета"));
    }

    // After the document a page is a job of its own again; an empty document is none.
    ASSERT_TRUE(printer.printPage("Dogovor", testPageFor("Отделна"), &error));
    // An empty document writes no file and tells nothing, so the counts stay at 2: the three-page
    // document and the single page.
    printer.startDocument("SprTDD");
    ASSERT_TRUE(printer.endDocument(&error));
    EXPECT_EQ(printouts().size(), 2);
    EXPECT_EQ(messages.shown.size(), 2);
}

TEST_F(PrintJob, AFailedFirstPageAbandonsTheJobWithoutAFile)
{
    // A plain file named printouts keeps the folder from being made, so the first page cannot be
    // written.
    QFile blocker(dir.filePath("printouts"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SystemPrinter printer(dir.path(), messages, noPrinterInstalled);
    printer.startDocument("SprTDD");
    QString error;
    EXPECT_FALSE(printer.printPage("SprTDD", testPageFor("Първа"), &error));
    EXPECT_TRUE(error.contains("printouts")) << error.toStdString();
    // Ending the abandoned job still succeeds; the page's error has already been given to the
    // caller.
    EXPECT_TRUE(printer.endDocument(&error));
    EXPECT_TRUE(messages.shown.isEmpty()); // the caller shows the page's error
}

// Whatever keeps the default queue from taking the job, the pages go into a
// PDF and the user is told why and where.
TEST(PrintQueue, AQueueThatCannotTakeTheJobSendsThePagesToAFileAndSaysWhy)
{
    const struct {
        PrintQueueState queue;
        QString told;
    } cases[] = {
        {{PrintQueueState::NoPrinter, {}}, "Няма инсталиран принтер. Документът е записан във файл: "},
        {{PrintQueueState::NoDefault, {}},
         "Няма избран принтер по подразбиране. Документът е записан във файл: "},
        {{PrintQueueState::Rejecting, "Офис"},
         "Принтерът \"Офис\" не приема задания. Документът е записан във файл: "},
        {{PrintQueueState::Removed, "Склад"},
         "Избраният принтер \"Склад\" вече не е в системата: изберете друг с бутона \"Избор на принтер\". "
         "Документът "
         "е записан във файл: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told.toStdString());
        QTemporaryDir dir;
        RecordedMessages messages;
        // Whatever name is chosen, the queue answers with this case's state.
        SystemPrinter printer(dir.path(), messages, [&](const QString&) { return c.queue; });
        QString error;
        ASSERT_TRUE(printer.printPage("Dogovor", testPageFor("Иван Петров"), &error)) << error.toStdString();
        const QStringList files = QDir(dir.filePath("printouts")).entryList(QDir::Files);
        ASSERT_EQ(files.size(), 1);
        const QString path = dir.filePath("printouts/" + files[0]);
        EXPECT_TRUE(isCompletePdf(path));
        EXPECT_EQ(messages.shown, QStringList{c.told + QDir::toNativeSeparators(path)});
    }
}
