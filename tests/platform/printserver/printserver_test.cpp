// The program's printer against a real CUPS server of the test's own: what
// the server receives from it on queues with and without margins.
#include "serverfixture.h"

#include "platform/print/printer.h"
#include "platform/print/testpage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocumentFragment>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{

struct Word {
    QString text;
    QRectF box; // points from the sheet's top left corner
};

struct PrintedPage {
    QSizeF sheet; // points
    QVector<Word> words;

    QString text() const
    {
        QStringList texts;
        for (const Word& w : words)
            texts << w.text;
        return texts.join(' ');
    }
};

// The pages of a PDF with the box of every word, as poppler reads them.
QVector<PrintedPage> readPages(const QString& pdf, QString* error)
{
    QProcess tool;
    tool.start("pdftotext", {"-bbox", pdf, "-"});
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        *error = "pdftotext cannot read " + pdf + ": " + QString::fromLocal8Bit(tool.readAllStandardError());
        return {};
    }
    const QString xml = QString::fromUtf8(tool.readAllStandardOutput());
    static const QRegularExpression element(
        R"re(<page width="([\d.]+)" height="([\d.]+)">|<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    QVector<PrintedPage> pages;
    for (const auto& m : element.globalMatch(xml)) {
        if (!m.captured(1).isEmpty()) {
            pages.append({QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()), {}});
        } else if (!pages.isEmpty()) {
            const QRectF box(QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()),
                             QPointF(m.captured(5).toDouble(), m.captured(6).toDouble()));
            pages.last().words.append({QTextDocumentFragment::fromHtml(m.captured(7)).toPlainText(), box});
        }
    }
    if (pages.isEmpty())
        *error = "no page in " + pdf;
    return pages;
}

// As wide as the widest templates (542 points, wider than what 10 mm margins
// leave), with text up to 2 points from its left and right edges.
PageModel widePage()
{
    const FontSpec font;
    PageModel page(10840, 15600);
    page.addText("До", 40, 60, 3000, 255, font);
    page.addText("№___/___г.", 7800, 60, 3000, 255, font, Qt::AlignRight | Qt::AlignTop);
    page.addText("АБОНАТ:", 40, 15300, 3000, 255, font);
    page.addText("СЕРВИЗ:", 7800, 15300, 3000, 255, font, Qt::AlignRight | Qt::AlignTop);
    return page;
}

const QStringList kOwners = {"Първа", "Втора", "Трета"};

// The printer that the user's own settings name as the default. The server
// has a queue of that name, so a job that followed them would land there.
constexpr const char* kUsersPrinter = "users-own";

// The user's own settings, as a desktop may hold them: another default printer
// in the environment and in the user's and the system's lpoptions, which also
// set options of a queue of the test's (enough on its own to hide the
// server's default from a client that reads them).
bool plantUsersSettings(const QString& folder, QString* why)
{
    const QByteArray lpoptions = QByteArray("Default ") + kUsersPrinter + "\nDest a4 PageSize=Letter\n";
    const QDir root(folder);
    for (const char* file : {"home/.cups/lpoptions", "etc/lpoptions"}) {
        const QString path = root.filePath(file);
        QFile out(path);
        if (!root.mkpath(QFileInfo(path).path()) || !out.open(QIODevice::WriteOnly) ||
            out.write(lpoptions) != lpoptions.size() || !out.flush())
            return (*why = "cannot write " + path), false;
    }
    qputenv("HOME", QFile::encodeName(root.filePath("home")));
    qputenv("CUPS_SERVERROOT", QFile::encodeName(root.filePath("etc")));
    qputenv("LPDEST", kUsersPrinter);
    qputenv("PRINTER", kUsersPrinter);
    return true;
}

} // namespace

class PrintServerTest : public PrintServerFixture
{
protected:
    // One server for the tests of this process, started by a user whose own
    // settings name another printer, which the server has too.
    static void SetUpTestSuite()
    {
        user_ = new QTemporaryDir;
        startServer([](QString* why) { return plantUsersSettings(user_->path(), why); });
        if (ready_)
            ready_ = server_->addQueue(kUsersPrinter, a4QueuePpd(0, true), &why_);
    }
    static void TearDownTestSuite()
    {
        stopServer();
        delete user_;
        user_ = nullptr;
    }

    // Prints a document of three pages, one for each owner, as one job.
    static void printThreePages(SystemPrinter& printer)
    {
        QString error;
        printer.startDocument("SprTDD");
        for (const QString& owner : kOwners)
            ASSERT_TRUE(printer.printPage("SprTDD", testPageFor(owner), &error)) << error.toStdString();
        ASSERT_TRUE(printer.endDocument(&error)) << error.toStdString();
    }

    static QVector<PrintedPage> received(int job)
    {
        QString error;
        const QVector<PrintedPage> pages = readPages(server_->jobDocument(job), &error);
        EXPECT_FALSE(pages.isEmpty()) << error.toStdString();
        return pages;
    }

    static inline QTemporaryDir* user_ = nullptr;

    QTemporaryDir dir;
    RecordedMessages messages;
};

// Each page that fits goes on A4 at its true size with all its ink inside
// the queue's printable area, at the same place on the sheet whatever the
// margins; the pages of a document are one job.
TEST_F(PrintServerTest, EveryPageLiesInsideThePrintableAreaAtTheSamePlaceOnEveryQueue)
{
    QVector<InkedPage> onZeroMargins; // the wide page, then the three
    for (const Queue& q : kQueues) {
        SCOPED_TRACE(q.name);
        makeDefault(q.name);
        SystemPrinter printer(dir.path(), messages);
        QString error;
        ASSERT_TRUE(printer.printPage("Molba", widePage(), &error)) << error.toStdString();
        printThreePages(printer);
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('\n').toStdString();
        EXPECT_FALSE(QDir(dir.filePath("printouts")).exists());

        const QList<int> jobs = server_->jobs(q.name);
        ASSERT_EQ(jobs.size(), 2);
        ASSERT_EQ(received(jobs[0]).size(), 1);
        const QVector<PrintedPage> three = received(jobs[1]);
        ASSERT_EQ(three.size(), 3);
        for (qsizetype i = 0; i < three.size(); ++i)
            EXPECT_TRUE(three[i].text().contains(kOwners[i])) << three[i].text().toStdString();
        const QVector<InkedPage> pages = receivedInk(jobs[0]) + receivedInk(jobs[1]);
        ASSERT_EQ(pages.size(), 4);

        for (qsizetype i = 0; i < pages.size(); ++i) {
            const InkedPage& page = pages[i];
            SCOPED_TRACE("page " + std::to_string(i + 1) + " of the two jobs");
            EXPECT_NEAR(page.sheet.width(), 595.28, 0.5);
            EXPECT_NEAR(page.sheet.height(), 841.89, 0.5);
            EXPECT_TRUE(inkInside(page.ink, q.printable()))
                << "ink " << describe(page.ink) << ", printable " << describe(q.printable());
            if (onZeroMargins.size() < pages.size())
                continue;
            const QRectF there = onZeroMargins[i].ink;
            const QMarginsF moved(page.ink.left() - there.left(), page.ink.top() - there.top(),
                                  page.ink.right() - there.right(), page.ink.bottom() - there.bottom());
            EXPECT_LT(std::max({std::abs(moved.left()), std::abs(moved.top()), std::abs(moved.right()),
                                std::abs(moved.bottom())}),
                      0.5)
                << "ink " << describe(page.ink) << ", on the sheet without margins " << describe(there);
        }
        if (onZeroMargins.isEmpty())
            onZeroMargins = pages;
    }
}

// The user's own settings name another default printer (planted before the
// server started): the job still goes to the server's default queue.
TEST_F(PrintServerTest, TheUsersOwnPrintSettingsDoNotChooseThePrinter)
{
    makeDefault("a4");
    const QList<int> before = server_->jobs("a4");
    {
        SystemPrinter printer(dir.path(), messages);
        printThreePages(printer);
    }
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('\n').toStdString();
    EXPECT_TRUE(server_->jobs(kUsersPrinter).isEmpty());
    EXPECT_EQ(server_->jobs("a4").size(), before.size() + 1);
}

// A stopped queue keeps the job and the user is told; a queue that refuses
// jobs gets none, and the pages go into a PDF of the program's.
TEST_F(PrintServerTest, AStoppedQueueHoldsTheJobAndARefusingOneSendsThePagesToAFile)
{
    const struct {
        const char* what;
        const char* off;
        const char* on;
        bool held;
        QString told;
    } cases[] = {
        {"stopped", "cupsdisable", "cupsenable", true,
         "Принтерът \"a4\" е спрян. Документът е изпратен и чака в опашката му, докато принтерът бъде пуснат "
         "отново."},
        {"refusing", "cupsreject", "cupsaccept", false,
         "Принтерът \"a4\" не приема задания. Документът е записан във файл: "},
    };
    makeDefault("a4");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        ASSERT_TRUE(server_->run(c.off, {"a4"}, &error)) << error.toStdString();
        QTemporaryDir folder;
        RecordedMessages told;
        const QList<int> before = server_->jobs("a4");
        {
            SystemPrinter printer(folder.path(), told);
            printThreePages(printer);
        }
        const QList<int> jobs = server_->jobs("a4").mid(before.size());
        const QStringList files = QDir(folder.filePath("printouts")).entryList(QDir::Files);
        if (c.held) {
            ASSERT_EQ(jobs.size(), 1);
            EXPECT_EQ(server_->jobs("a4", true), jobs); // waiting, not printed
            EXPECT_EQ(received(jobs[0]).size(), 3);
            EXPECT_TRUE(files.isEmpty());
            EXPECT_EQ(told.shown, QStringList{c.told});
        } else {
            EXPECT_TRUE(jobs.isEmpty());
            ASSERT_EQ(files.size(), 1);
            const QString path = folder.filePath("printouts/" + files[0]);
            QString readError;
            EXPECT_EQ(readPages(path, &readError).size(), 3) << readError.toStdString();
            EXPECT_EQ(told.shown, QStringList{c.told + QDir::toNativeSeparators(path)});
        }
        ASSERT_TRUE(server_->run(c.on, {"a4"}, &error)) << error.toStdString();
    }
}
