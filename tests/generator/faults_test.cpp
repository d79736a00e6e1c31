// Tedora under real faults of its files: another program's lock, damaged
// pages, a field missing from a table. Each is told with the file's name,
// and nothing is written after it; an earlier FISKAL.SER stays as it was.
#include "support/faults.h"
#include "support/tedoraharness.h"

#include "platform/ui/windowregistry.h"
#include "reports/file/reportfile.h"

#include <QDir>
#include <QFile>
#include <QPointer>

#include <gtest/gtest.h>

namespace
{

const QString kBusy = "Файлът free.db е зает от друга програма и не може да бъде прочетен.";
const QString kDamaged = "Файлът free.db е повреден и не може да бъде прочетен.";
const QByteArray kEarlierFile = "00 an earlier report\r\n99\r\n";

QString freeDb(TedoraProgram& p)
{
    return QDir(p.folder()).filePath("free.db");
}

// March 2004 records, each long enough that the table spans many pages.
QVector<int> addRecords(TedoraProgram& p, int count)
{
    p.sql("free.db", QString("INSERT INTO tdd_spr (id1, id2, data_log) "
                             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                             "SELECT '01' || printf('%10d', i), "
                             "'02' || substr(replace(hex(zeroblob(300)), '0', 'ж'), 1, 300), '15.03.2004' FROM n")
                         .arg(count));
    QVector<int> keys;
    for (const auto& row : p.sql("free.db", "SELECT tdd_id FROM tdd_spr ORDER BY tdd_id"))
        keys << row.value(0).toInt();
    return keys;
}

void writeEarlierFile(TedoraProgram& p)
{
    QFile file(tddFilePath(p.folder()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kEarlierFile);
}

QByteArray reportFileNow(TedoraProgram& p)
{
    QFile file(tddFilePath(p.folder()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

QPointer<QWidget> selectMarch(TedoraProgram& p)
{
    QPointer<QWidget> w = p.open("maint1");
    EXPECT_NE(w, nullptr);
    if (!w)
        return w;
    setText(w, "spr1", "1.3.2004");
    setText(w, "spr2", "31.3.2004");
    click(w, "Spravka");
    settle();
    return w;
}

} // namespace

class TedoraFaults : public EngineTest
{
};
FZ_ON_FILES(TedoraFaults);

// The period's selection reads free.db: locked or damaged, it selects
// nothing and writes no empty report over the earlier one.
TEST_P(TedoraFaults, ASelectionThatCannotReadWritesNoFile)
{
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged pages" : "locked by another program");
        TedoraProgram p;
        addRecords(p, 300);
        writeEarlierFile(p);
        std::unique_ptr<FileLock> lock;
        if (damaged)
            ASSERT_TRUE(damagePages(freeDb(p)));
        else
            ASSERT_TRUE((lock = std::make_unique<FileLock>(freeDb(p)))->held());

        QPointer<QWidget> w = selectMarch(p);
        EXPECT_EQ(p.messages().shown(), QStringList{damaged ? kDamaged : kBusy});
        EXPECT_EQ(reportFileNow(p), kEarlierFile);
        EXPECT_FALSE(p.state().windows().isOpen("svidGen"));
        EXPECT_TRUE(p.state().windows().isOpen("maint1"));
    }
}

// The records window holds its selection; the file is written from what it
// reads at the click. A lock taken meanwhile stops it before any byte.
TEST_P(TedoraFaults, FileGenUnderALockKeepsTheEarlierFileAndTheSelection)
{
    TedoraProgram p;
    const QVector<int> keys = addRecords(p, 3);
    writeEarlierFile(p);
    p.state().ReportRecordIds = keys;
    p.state().ReportRecordCount = int(keys.size());
    QWidget* w = p.open("svidGen");
    ASSERT_NE(w, nullptr);
    {
        FileLock lock(freeDb(p));
        ASSERT_TRUE(lock.held());
        click(w, "file_gen");
        EXPECT_EQ(p.messages().shown(), QStringList{kBusy});
        EXPECT_EQ(reportFileNow(p), kEarlierFile);
        EXPECT_EQ(p.state().ReportRecordIds, keys);
    }
    // Once the other program lets go, the same click writes the file.
    p.messages().clear();
    click(w, "file_gen");
    EXPECT_EQ(p.messages().shown(),
              QStringList{"Справката за ТДД е във файла " + QDir::toNativeSeparators(tddFilePath(p.folder()))});
    EXPECT_TRUE(reportFileNow(p).contains("0003"));
}

// A delete reads the record it shows next before its commit: another
// program that takes the file right after the commit meets nothing of the
// click; the deleted record has left the selection and its count, nothing
// else is deleted, and the steps go on from the record that followed it.
TEST_P(TedoraFaults, ADeleteReadsTheNextRecordBeforeItsCommit)
{
    LockAfterCommit other; // before the program opens its files
    ASSERT_TRUE(other.registered());
    TedoraProgram p;
    addRecords(p, 4);
    selectMarch(p);
    QWidget* w = p.state().windows().find("svidGen");
    ASSERT_NE(w, nullptr);
    auto shown = [w] { return text(w, "dan_nmb").trimmed(); };
    click(w, "Next");
    ASSERT_EQ(shown(), "2");

    other.arm(freeDb(p), "DELETE FROM tdd_spr");
    p.messages().clear();
    clickAnswering(p.messages(), w, "deleter", true);
    ASSERT_TRUE(other.held());
    other.release();
    EXPECT_EQ(p.messages().shown(), (QStringList{"Записът ще бъде изтрит. Сигурни ли сте?"}));
    EXPECT_EQ(shown(), "3");
    EXPECT_EQ(p.sql("free.db", "SELECT group_concat(tdd_id) FROM tdd_spr").value(0).value(0).toString(), "1,3,4");
    EXPECT_EQ(p.state().ReportRecordIds, (QVector<int>{1, 3, 4}));
    EXPECT_EQ(w->windowTitle(), "Брой записи за периода от 01.03.2004 г. до 31.03.2004 г. : 3");

    p.messages().clear();
    click(w, "Next");
    EXPECT_EQ(shown(), "4");
    click(w, "Prev");
    click(w, "Prev");
    EXPECT_EQ(shown(), "1");
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

// A field of the firm's record missing from serv is named at start, and the
// save stores nothing, so no typed box is dropped without a word.
TEST_P(TedoraFaults, AFieldMissingFromTheFirmRecordIsNamedAndTheSaveStoresNothing)
{
    TedoraProgram p;
    p.sql("free.db", "UPDATE serv SET Ime_Firma = 'Сервиз'");
    p.sql("free.db", "ALTER TABLE serv DROP COLUMN Phone");
    const QString missing = "Таблицата serv на файла free.db няма поле Phone. Данните няма да бъдат записани.";
    QWidget* w = p.open("Servise");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(p.messages().shown(), QStringList{missing});
    EXPECT_EQ(text(w, "Ime_Firma"), "Сервиз");

    p.messages().clear();
    setText(w, "Ime_Firma", "Нов сервиз");
    setText(w, "Phone", "02 999");
    click(w, "Update");
    EXPECT_EQ(p.messages().shown(), QStringList{missing});
    EXPECT_EQ(p.sql("free.db", "SELECT Ime_Firma FROM serv").value(0).value(0).toString(), "Сервиз");
}

namespace
{

// A line field missing from tdd_spr is named when a report window opens, and
// its save stores nothing.
TEST_P(TedoraFaults, AFieldMissingFromTheReportTableIsNamedAtOpeningAndTheSaveStoresNothing)
{
    const struct {
        const char* window;
        const char* dropped;
    } cases[] = {{"svidMake", "id3"}, {"svidGen", "data_log"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        TedoraProgram p;
        const QVector<int> keys = addRecords(p, 1);
        p.sql("free.db", QString("ALTER TABLE tdd_spr DROP COLUMN %1").arg(c.dropped));
        const QString missing =
            QString("Таблицата tdd_spr на файла free.db няма поле %1. Данните няма да бъдат записани.").arg(c.dropped);
        const auto rows = p.sql("free.db", "SELECT * FROM tdd_spr");
        p.state().ReportRecordIds = keys;
        p.state().ReportRecordCount = int(keys.size());
        QWidget* w = p.open(c.window);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(p.messages().shown().contains(missing)) << p.messages().shown().join('\n').toStdString();

        p.messages().clear();
        click(w, "Update");
        EXPECT_EQ(p.messages().shown().value(0), missing);
        EXPECT_EQ(p.sql("free.db", "SELECT * FROM tdd_spr"), rows);
    }
}

} // namespace
