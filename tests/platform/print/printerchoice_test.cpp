// The workstation's choice of printer: kept in the data folder's own file,
// read back as written, and what the printer does with it.
#include "testpage.h"

#include "platform/print/printer.h"
#include "platform/print/printerchoice.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(PrinterChoice, IsTheSystemsDefaultUntilChosenAndReadsBackAsWritten)
{
    QTemporaryDir dir;
    QString printer = "left over", error;
    ASSERT_TRUE(PrinterChoice::read(dir.path(), &printer, &error)) << error.toStdString();
    EXPECT_EQ(printer, "");
    for (const QString& name : {QString("Офис-лазер"), QString("a4"), QString()}) {
        ASSERT_TRUE(PrinterChoice::write(dir.path(), name, &error)) << error.toStdString();
        ASSERT_TRUE(PrinterChoice::read(dir.path(), &printer, &error)) << error.toStdString();
        EXPECT_EQ(printer, name);
    }
    // Written by hand, with a comment and blanks.
    QFile file(dir.filePath("printer.conf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("# the invoices' printer\n  printer =   Фактури  \n");
    file.close();
    ASSERT_TRUE(PrinterChoice::read(dir.path(), &printer, &error));
    EXPECT_EQ(printer, "Фактури");
}

// A choice that cannot be read or kept is told with the file's name; a
// document is not printed anywhere but where the user chose.
TEST(PrinterChoice, AChoiceThatCannotBeReadOrWrittenIsToldAndNothingIsPrinted)
{
    QTemporaryDir dir;
    const QString path = QDir::toNativeSeparators(dir.filePath("printer.conf"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("printer.conf")); // a folder where the file would be
    QString printer, error;
    EXPECT_FALSE(PrinterChoice::read(dir.path(), &printer, &error));
    EXPECT_TRUE(error.startsWith("Изборът на принтер не може да бъде прочетен от файла " + path))
        << error.toStdString();
    error.clear();
    EXPECT_FALSE(PrinterChoice::write(dir.path(), "a4", &error));
    EXPECT_TRUE(error.startsWith("Изборът на принтер не е записан: файлът " + path)) << error.toStdString();

    RecordedMessages messages;
    bool asked = false;
    SystemPrinter systemPrinter(dir.path(), messages, [&](const QString&) {
        asked = true;
        return PrintQueueState{PrintQueueState::Ready, "a4"};
    });
    error.clear();
    EXPECT_FALSE(systemPrinter.printPage("Dogovor", testPageFor("Иван Петров"), &error));
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    EXPECT_FALSE(asked);
    EXPECT_FALSE(QDir(dir.filePath("printouts")).exists());
}

// Each job asks for the queue the folder's choice names at that moment.
TEST(PrinterChoice, EachJobAsksForTheQueueChosenThen)
{
    QTemporaryDir dir;
    RecordedMessages messages;
    QStringList asked;
    SystemPrinter printer(dir.path(), messages, [&](const QString& chosen) {
        asked << chosen;
        return PrintQueueState{};
    });
    QString error;
    ASSERT_TRUE(printer.printPage("Dogovor", testPageFor("Първа"), &error)) << error.toStdString();
    ASSERT_TRUE(PrinterChoice::write(dir.path(), "Офис", &error));
    ASSERT_TRUE(printer.printPage("Dogovor", testPageFor("Втора"), &error)) << error.toStdString();
    EXPECT_EQ(asked, QStringList({"", "Офис"}));
}

// A print system that cannot be asked is an error, never an empty list.
TEST(PrinterChoice, APrintSystemThatCannotBeAskedIsAnErrorNotAnEmptyList)
{
    QTemporaryDir dir;
    qputenv("CUPS_SERVER", QFile::encodeName(dir.filePath("no-such-server.sock")));
    QStringList names = {"left over"};
    QString defaultName, error;
    EXPECT_FALSE(systemPrinterNames(&names, &defaultName, &error));
    EXPECT_TRUE(names.isEmpty()) << error.toStdString();
    // Told as no print system, without the system error of the connection.
    EXPECT_EQ(error, "Няма връзка със системата за печат (CUPS): тя не е инсталирана или не работи, затова "
                     "принтерите не могат да бъдат показани. Инсталирайте я (sudo apt-get install cups) или я "
                     "стартирайте (sudo systemctl start cups).");
}
