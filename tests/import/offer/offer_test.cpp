// The offer at a program's start on empty data to bring the old program's
// data over: when it comes, declining it, not asking again, the folder
// chooser.
#include "import/offer/started.h"

#include "platform/ui/windowregistry.h"

#include <QFile>
#include <QTemporaryDir>

namespace
{

class ImportOffer : public EngineTest
{
};

} // namespace

// On empty data the offer asks once the main window is shown; Fiscora's ends
// with the reminder of the firm's data, Tedora's (whose firm record comes
// over) does not. Declined, it leaves the data, the folder and the window as
// they were. Once the data hold anything, it never comes.
TEST_P(ImportOffer, ComesOnEmptyDataOnlyAndDecliningChangesNothing)
{
    {
        Started p(Program::Fiscora);
        const QString shown = control<QLabel>(p.main(), "Number")->text();
        p.messages().answer(false);
        p.offer();
        ASSERT_EQ(p.messages().shown().size(), 1);
        EXPECT_TRUE(
            p.messages().shown()[0].startsWith("В данните на програмата още няма нито един договор."));
        EXPECT_TRUE(p.messages().shown()[0].endsWith("\n\n" + kReminder + kOption))
            << p.messages().shown()[0].toStdString();
        EXPECT_TRUE(p.messages().choosers().isEmpty());
        EXPECT_FALSE(QFile::exists(choiceFile(p)));
        EXPECT_EQ(p.mainRows(), 0);
        EXPECT_EQ(control<QLabel>(p.main(), "Number")->text(), shown);

        p.sql("base_kasi.db", "INSERT INTO Kasi_all (Number, Ime_Firma) VALUES (7, 'Алфа')");
        p.messages().clear();
        p.offer(); // a question now fails the test
        EXPECT_TRUE(p.messages().shown().isEmpty());
    }
    // Tedora: no report record and a blank firm record; either one filled
    // and nothing is asked.
    const struct {
        const char* name;
        const char* file;
        const char* change;
        bool asks;
    } tedoraCases[] = {
        {"as shipped", "", "", true},
        {"a firm record of blanks and no values", "free.db",
         "UPDATE serv SET Ime_Firma = NULL, Phone = '   ', bulst = ''", true},
        {"a report record", "free.db", "INSERT INTO tdd_spr (id1, data_log) VALUES ('01', '05.03.2024')",
         false},
        {"the firm's name", "free.db", "UPDATE serv SET Ime_Firma = 'Сервиз ЕООД'", false},
        {"the firm's phone only", "free.db", "UPDATE serv SET Phone = '02 999'", false},
    };
    for (const auto& c : tedoraCases) {
        SCOPED_TRACE(c.name);
        Started p(Program::Tedora);
        if (*c.file)
            p.sql(c.file, c.change);
        if (c.asks)
            p.messages().answer(false);
        p.offer();
        ASSERT_EQ(p.messages().shown().size(), c.asks ? 1 : 0);
        if (c.asks) {
            EXPECT_TRUE(p.messages().shown()[0].startsWith(
                "В данните на програмата още няма нито един запис за ТДД"));
            EXPECT_TRUE(p.messages().shown()[0].endsWith("Желаете ли да пренесете данните сега?" + kOption));
        }
        EXPECT_FALSE(QFile::exists(choiceFile(p)));
    }
}

// "Не питай повече" is the workstation's, kept in import.conf beside the
// data (none of them): the next start asks nothing, whether the offer was
// declined or taken. A choice that cannot be read is told, naming its file,
// and nothing is asked.
TEST_P(ImportOffer, NotAskingAgainIsKeptBesideTheDataAndHoldsAtTheNextStart)
{
    for (const bool taken : {false, true}) {
        SCOPED_TRACE(taken ? "taken" : "declined");
        Started p(Program::Fiscora);
        p.messages().answer(taken, true);
        if (taken)
            p.messages().answerFolder(QString()); // then the chooser is cancelled
        p.offer();
        EXPECT_EQ(p.messages().pendingAnswers(), 0);
        QFile file(choiceFile(p));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("offer = no\n"));
        p.messages().clear();
        p.offer();
        EXPECT_TRUE(p.messages().shown().isEmpty());
        EXPECT_EQ(p.mainRows(), 0);
    }
    Started p(Program::Tedora);
    ASSERT_TRUE(QDir(p.folder()).mkdir("import.conf"));
    p.offer();
    ASSERT_EQ(p.messages().shown().size(), 1);
    EXPECT_TRUE(p.messages().shown()[0].startsWith(
        "Изборът дали програмата да предлага пренасяне на данните от старата програма не може да бъде "
        "прочетен от файла " +
        QDir::toNativeSeparators(choiceFile(p))))
        << p.messages().shown()[0].toStdString();
}

// A folder without the old program's files is told, naming it, and the
// chooser comes again where it was; a cancel of the chooser ends the offer
// with nothing changed and the main window as it was.
TEST_P(ImportOffer, AFolderWithoutTheOldFilesIsToldAndTheChooserComesAgain)
{
    Started p(Program::Fiscora);
    QTemporaryDir elsewhere;
    QFile(elsewhere.filePath("base_kasi.db")).open(QIODevice::WriteOnly); // not an old file
    p.messages().answer(true);
    p.messages().answerFolder(elsewhere.path());
    p.messages().answerFolder(QString());
    p.offer();
    EXPECT_EQ(p.messages().pendingAnswers(), 0);
    EXPECT_EQ(p.messages().choosers(),
              QStringList({"Папка на старата програма", "Папка на старата програма"}));
    ASSERT_EQ(p.messages().shown().size(), 2);
    EXPECT_EQ(
        p.messages().shown()[1],
        "В папката " + QDir::toNativeSeparators(elsewhere.path()) +
            " няма файлове с данни на старата програма (като base_kasi.mdb). Изберете папката на старата "
            "програма, в която са те.");
    EXPECT_EQ(p.mainRows(), 0);
    EXPECT_TRUE(p.state().windows().isOpen("Servise"));
}

FZ_ON_BOTH_ENGINES(ImportOffer);
