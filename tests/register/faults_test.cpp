// The main window under real faults of base_kasi.db: another program's lock,
// damaged pages, a field missing from Kasi_all. Each is told with the file's
// name; the typed contract stays in the boxes and nothing wrong is stored.
#include "support/faults.h"
#include "support/harness.h"

#include <QDir>

#include <gtest/gtest.h>

namespace
{

const QString kBase = QStringLiteral("base_kasi.db");
const QString kBusy = "Файлът base_kasi.db е зает от друга програма и не може да бъде прочетен.";

QString basePath(TestProgram& p)
{
    return QDir(p.folder()).filePath(kBase);
}

// Contracts 1..count named "Фирма <n>", with long addresses so that the
// table spans many pages.
void addContracts(TestProgram& p, int count)
{
    p.sql(kBase, QString("INSERT INTO Kasi_all (Ime_Firma, Adres_Firma) "
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                         "SELECT 'Фирма ' || i, substr(replace(hex(zeroblob(300)), '0', 'ж'), 1, 300) FROM n")
                     .arg(count));
}

QString storedFirm(TestProgram& p, int number)
{
    return p.sql(kBase, QString("SELECT Ime_Firma FROM Kasi_all WHERE Number = %1").arg(number))
        .value(0)
        .value(0)
        .toString();
}

} // namespace

class MainWindowFaults : public EngineTest
{
};
FZ_ON_FILES(MainWindowFaults);

// Under another program's lock the moves, the search and the save each say
// so and change nothing; the typed contract is saved once the lock is gone.
TEST_P(MainWindowFaults, ALockStopsEveryCommandAndTheTypedContractIsKept)
{
    TestProgram p;
    addContracts(p, 3);
    QWidget* w = p.open("Servise");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(text(w, "Number"), "3");
    setText(w, "Ime_Firma", "Набрана фирма");
    {
        FileLock lock(basePath(p));
        ASSERT_TRUE(lock.held());
        for (const char* button : {"Prev", "First", "Next", "Last", "Update", "Duplicate"}) {
            SCOPED_TRACE(button);
            p.messages().clear();
            click(w, button);
            EXPECT_EQ(p.messages().shown(), QStringList{kBusy});
            EXPECT_EQ(text(w, "Number"), "3");
            EXPECT_EQ(text(w, "Ime_Firma"), "Набрана фирма");
        }
        p.messages().clear();
        setText(w, "Find", "Фирма 1");
        click(w, "FindPrevious");
        EXPECT_EQ(p.messages().shown(), QStringList{kBusy});
        EXPECT_EQ(text(w, "Ime_Firma"), "Набрана фирма");
    }
    EXPECT_EQ(storedFirm(p, 3), "Фирма 3");
    EXPECT_EQ(p.sql(kBase, "SELECT count(*) FROM Kasi_all").value(0).value(0).toInt(), 3);

    p.messages().clear();
    click(w, "Update");
    EXPECT_TRUE(p.messages().shown().isEmpty()) << p.messages().shown().join(" | ").toStdString();
    EXPECT_EQ(storedFirm(p, 3), "Набрана фирма");
}

// A save reads what it shows before its commit: another program that takes
// the file right after the commit neither stops the redraw nor hides what
// was stored, and the next save stores again.
TEST_P(MainWindowFaults, ASaveShowsTheContractReadBeforeItsCommit)
{
    LockAfterCommit other; // before the program opens its files
    ASSERT_TRUE(other.registered());
    TestProgram p;
    addContracts(p, 2);
    QWidget* w = p.open("Servise");
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(text(w, "Number"), "2");

    setText(w, "Ime_Firma", "  Първа фирма ");
    other.arm(basePath(p), "DELETE FROM Kasi_all");
    p.messages().clear();
    click(w, "Update");
    ASSERT_TRUE(other.held());
    EXPECT_TRUE(p.messages().shown().isEmpty()) << p.messages().shown().join(" | ").toStdString();
    EXPECT_EQ(text(w, "Ime_Firma"), "Първа фирма"); // as stored: trimmed
    other.release();
    EXPECT_EQ(storedFirm(p, 2), "Първа фирма");

    setText(w, "Ime_Firma", "Втора фирма");
    p.messages().clear();
    click(w, "Update");
    EXPECT_TRUE(p.messages().shown().isEmpty()) << p.messages().shown().join(" | ").toStdString();
    EXPECT_EQ(storedFirm(p, 2), "Втора фирма");
    EXPECT_EQ(text(w, "Ime_Firma"), "Втора фирма");
}

// What the window shows of a contract: its number, boxes, validity and counters.
QStringList shownContract(QWidget* w)
{
    QStringList shown;
    for (const char* name : {"Number", "Ime_Firma", "Dan_Number", "mol", "Expired1", "Label23", "Label22", "Label25"})
        shown << text(w, name);
    return shown;
}

// A move that goes through, whose contract another program then holds against
// reading (taken right after the move's own read): the window and its record
// set stay on the contract shown, so the save stores into it and Next goes to
// the one after it.
TEST_P(MainWindowFaults, AMoveWhoseContractCannotBeReadStaysOnTheContractShown)
{
    LockAfterCommit other; // before the program opens its files
    ASSERT_TRUE(other.registered());
    TestProgram p;
    addContracts(p, 4);
    p.sql(kBase, "UPDATE Kasi_all SET End_Data = '01.01.2030', mol = 'Старо', "
                 "Dan_Number = CASE Number WHEN 3 THEN '300' ELSE '100' END");
    QWidget* w = p.open("Servise");
    ASSERT_NE(w, nullptr);
    for (const char* button : {"Next", "Prev", "First", "Last"}) {
        SCOPED_TRACE(button);
        setText(w, "Search_dg", "2");
        click(w, "Search_dog");
        ASSERT_EQ(text(w, "Number"), "2");
        const QStringList before = shownContract(w);
        ASSERT_EQ(before.mid(4), (QStringList{"ВАЛИДЕН ДОГОВОР", "Брой Договори на ФУ : 0",
                                              "Брой ремонти за Договора : 0", "Брой ФУ на тази фирма : 3"}));
        p.messages().clear();
        EXPECT_TRUE(other.takeDuring(LockAfterCommit::After::Read, basePath(p), [&] { click(w, button); }));
        EXPECT_EQ(p.messages().shown(), QStringList{kBusy});
        EXPECT_EQ(shownContract(w), before);
    }

    // Once the file is free, the save stores into the contract shown and
    // Next goes to the one after it.
    p.messages().clear();
    setText(w, "mol", "Ново");
    click(w, "Update");
    EXPECT_TRUE(p.messages().shown().isEmpty()) << p.messages().shown().join(" | ").toStdString();
    QStringList stored;
    for (const auto& row : p.sql(kBase, "SELECT mol FROM Kasi_all ORDER BY Number"))
        stored << row.value(0).toString();
    EXPECT_EQ(stored, (QStringList{"Старо", "Ново", "Старо", "Старо"}));
    click(w, "Next");
    EXPECT_EQ(text(w, "Number"), "3");
    EXPECT_EQ(text(w, "Label25"), "Брой ФУ на тази фирма : 1");
}

// Damaged pages: the window does not show a contract it could not read, nor
// jump to another one, and says which file is damaged.
TEST_P(MainWindowFaults, DamagedPagesAreToldNeverAWrongContract)
{
    TestProgram p;
    addContracts(p, 300);
    ASSERT_TRUE(damagePages(basePath(p)));
    EXPECT_EQ(p.open("Servise"), nullptr);
    ASSERT_FALSE(p.messages().shown().isEmpty());
    EXPECT_EQ(p.messages().shown().last(), "Файлът base_kasi.db е повреден и не може да бъде прочетен.");
}

// A field missing from Kasi_all is named when the window opens; no save
// then stores a contract without what was typed for it.
TEST_P(MainWindowFaults, AMissingFieldIsNamedAndNoSaveStoresWithoutIt)
{
    TestProgram p;
    addContracts(p, 1);
    p.sql(kBase, "ALTER TABLE Kasi_all DROP COLUMN mol");
    const QString missing = "Таблицата Kasi_all на файла base_kasi.db няма поле mol. Данните няма да бъдат записани.";
    QWidget* w = p.open("Servise");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(p.messages().shown(), QStringList{missing});
    EXPECT_EQ(text(w, "Ime_Firma"), "Фирма 1");

    setText(w, "Ime_Firma", "Нова фирма");
    setText(w, "mol", "Иван Петров");
    for (const char* button : {"Update", "Duplicate", "AddNew"}) {
        SCOPED_TRACE(button);
        p.messages().clear();
        click(w, button);
        EXPECT_EQ(p.messages().shown(), QStringList{missing});
    }
    EXPECT_EQ(storedFirm(p, 1), "Фирма 1");
    EXPECT_EQ(p.sql(kBase, "SELECT count(*) FROM Kasi_all").value(0).value(0).toInt(), 1);
}

// Another program removes the contracts table while the window is open: the
// moves and the save say which table of which file, and keep the boxes.
TEST_P(MainWindowFaults, ATableRemovedUnderTheWindowIsToldAndTheBoxesKept)
{
    TestProgram p;
    addContracts(p, 2);
    QWidget* w = p.open("Servise");
    ASSERT_NE(w, nullptr);
    setText(w, "Ime_Firma", "Набрана фирма");
    p.sql(kBase, "DROP TABLE Kasi_all");
    for (const char* button : {"First", "Update"}) {
        SCOPED_TRACE(button);
        p.messages().clear();
        click(w, button);
        EXPECT_EQ(p.messages().shown(),
                  QStringList{"Таблицата Kasi_all във файла base_kasi.db не може да бъде прочетена."});
        EXPECT_EQ(text(w, "Ime_Firma"), "Набрана фирма");
    }
}
