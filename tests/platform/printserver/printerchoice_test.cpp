// The workstation's choice of printer against a print server of the test's
// own: the window that lists its queues and keeps the choice, and where the
// jobs go then.
#include "serverfixture.h"

#include "support/harness.h"

#include "platform/print/printer.h"
#include "platform/print/printerchoice.h"
#include "platform/print/testpage.h"
#include "platform/ui/windowregistry.h"
#include "register/frmprinter.h"

#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

class PrinterChoiceServer : public PrintServerFixture
{
protected:
    static void SetUpTestSuite()
    {
        startServer();
        if (ready_)
            ready_ = server_->addQueue("invoices", a4QueuePpd(0, true), &why_);
    }
    static void TearDownTestSuite() { stopServer(); }

    static QStringList entries(QWidget* window)
    {
        QStringList texts;
        const auto* list = control<QListWidget>(window, "Printers");
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }
    static QString chosenEntry(QWidget* window)
    {
        const QListWidgetItem* item = control<QListWidget>(window, "Printers")->currentItem();
        return item ? item->text() : QString();
    }
    static QString keptChoice(const QString& folder)
    {
        QString printer = "<unread>", error;
        EXPECT_TRUE(PrinterChoice::read(folder, &printer, &error)) << error.toStdString();
        return printer;
    }
};

} // namespace

// The main window's button opens the window; it lists the system's default
// printer first, then every queue by name, and keeps the choice in the
// workstation's own folder, where reopening finds it.
TEST_F(PrinterChoiceServer, TheWindowListsTheQueuesAndKeepsTheWorkstationsChoice)
{
    makeDefault("a4");
    TestProgram p;
    QWidget* main = p.open("Servise");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(control<QPushButton>(main, "Printer")->toolTip(), "Избор на принтер");
    click(main, "Printer");
    QWidget* window = p.state().windows().find("frmPrinter");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Избор на принтер");
    const QStringList all = {"Принтерът по подразбиране на системата (a4)", "a4", "a4-10mm", "a4-10mm-fixed",
                             "invoices"};
    EXPECT_EQ(entries(window), all);
    EXPECT_EQ(chosenEntry(window), all[0]);

    control<QListWidget>(window, "Printers")->setCurrentRow(all.indexOf("invoices"));
    click(window, "Update");
    EXPECT_FALSE(p.state().windows().isOpen("frmPrinter"));
    EXPECT_EQ(keptChoice(p.folder()), "invoices");
    EXPECT_TRUE(p.messages().shown().isEmpty()) << p.messages().shown().join('\n').toStdString();

    window = p.open("frmPrinter");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(chosenEntry(window), "invoices");
    // Leaving by "Изход" keeps the choice as it was.
    control<QListWidget>(window, "Printers")->setCurrentRow(1);
    click(window, "Exits");
    EXPECT_EQ(keptChoice(p.folder()), "invoices");

    // Another workstation (its own folder) keeps its own choice.
    TestProgram other;
    EXPECT_EQ(keptChoice(other.folder()), "");
    QWidget* elsewhere = other.open("frmPrinter");
    ASSERT_NE(elsewhere, nullptr);
    EXPECT_EQ(chosenEntry(elsewhere), all[0]);

    // A chosen printer no longer on the system is shown as such and chosen.
    QString error;
    ASSERT_TRUE(PrinterChoice::write(p.folder(), "gone", &error));
    window = p.open("frmPrinter");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(entries(window), all + QStringList{"gone (вече не е в системата)"});
    EXPECT_EQ(chosenEntry(window), "gone (вече не е в системата)");
    // A long name is shown whole, within the list's width.
    const QString longName = "Kancelaria-vtori-etazh-cvetna-lazerna-HP-Color-LaserJet-Pro-MFP-M479fdw-v-koridora";
    ASSERT_TRUE(PrinterChoice::write(p.folder(), longName, &error));
    window->close();
    window = p.open("frmPrinter");
    ASSERT_NE(window, nullptr);
    auto* list = control<QListWidget>(window, "Printers");
    const QListWidgetItem* last = list->item(list->count() - 1);
    EXPECT_EQ(last->text(), longName + " (вече не е в системата)");
    EXPECT_EQ(last->toolTip(), last->text());
    EXPECT_TRUE(list->wordWrap());
    EXPECT_EQ(list->textElideMode(), Qt::ElideNone);
    const QRect shown = list->visualItemRect(last);
    EXPECT_LE(shown.right(), list->viewport()->width()) << shown.right();
    EXPECT_GT(shown.height(), list->visualItemRect(list->item(1)).height()); // on more than one line
    // Back to the system's default.
    control<QListWidget>(window, "Printers")->setCurrentRow(0);
    click(window, "Update");
    EXPECT_EQ(keptChoice(p.folder()), "");
}

// The chosen queue gets the job and the default none; a chosen queue that
// refuses jobs, or one removed since it was chosen, gets none, and the
// document goes into a PDF with the reason told, naming the printer.
TEST_F(PrinterChoiceServer, TheChosenQueueGetsTheJobAndOneThatCannotTakeItSendsThePagesToAFile)
{
    makeDefault("a4");
    const QString pdfTold = "Документът е записан във файл: ";
    const struct {
        const char* what;
        const char* chosen;
        const char* before; // the CUPS command run on the chosen queue first
        QString told;       // empty: printed on the chosen queue
    } cases[] = {
        {"chosen", "a4-10mm", nullptr, {}},
        {"the system's default", "", nullptr, {}},
        {"refusing", "a4-10mm", "cupsreject", "Принтерът \"a4-10mm\" не приема задания. " + pdfTold},
        {"removed", "invoices", "lpadmin",
         "Избраният принтер \"invoices\" вече не е в системата: изберете друг с бутона \"Избор на принтер\". " +
             pdfTold},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString queue = *c.chosen ? QString::fromLatin1(c.chosen) : QStringLiteral("a4");
        QString error;
        if (c.before) {
            const QStringList args = QString::fromLatin1(c.before) == "lpadmin" ? QStringList{"-x", queue}
                                                                                 : QStringList{queue};
            ASSERT_TRUE(server_->run(c.before, args, &error)) << error.toStdString();
        }
        QTemporaryDir folder;
        ASSERT_TRUE(PrinterChoice::write(folder.path(), c.chosen, &error)) << error.toStdString();
        QHash<QString, int> jobsBefore;
        for (const char* q : {"a4", "a4-10mm", "a4-10mm-fixed"})
            jobsBefore[q] = server_->jobs(q).size();
        RecordedMessages told;
        {
            SystemPrinter printer(folder.path(), told);
            printer.startDocument("SprTDD");
            for (const char* owner : {"Първа", "Втора"})
                ASSERT_TRUE(printer.printPage("SprTDD", testPageFor(QString::fromUtf8(owner)), &error))
                    << error.toStdString();
            ASSERT_TRUE(printer.endDocument(&error)) << error.toStdString();
        }
        const QStringList files = QDir(folder.filePath("printouts")).entryList(QDir::Files);
        for (auto it = jobsBefore.begin(); it != jobsBefore.end(); ++it) {
            const int sent = c.told.isEmpty() && it.key() == queue ? 1 : 0;
            EXPECT_EQ(server_->jobs(it.key()).size(), it.value() + sent) << it.key().toStdString();
        }
        if (c.told.isEmpty()) {
            EXPECT_TRUE(told.shown.isEmpty()) << told.shown.join('\n').toStdString();
            EXPECT_TRUE(files.isEmpty());
        } else {
            ASSERT_EQ(files.size(), 1);
            const QString path = folder.filePath("printouts/" + files[0]);
            EXPECT_TRUE(isCompletePdf(path));
            EXPECT_EQ(told.shown, QStringList{c.told + QDir::toNativeSeparators(path)});
        }
        if (QString::fromLatin1(c.before ? c.before : "") == "cupsreject") {
            ASSERT_TRUE(server_->run("cupsaccept", {queue}, &error)) << error.toStdString();
        }
    }
}
