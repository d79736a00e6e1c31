// Tedora's period window: the stored period, its save rules and the selection
// of the report records of a period for the records window.
#include "support/tedoraharness.h"

#include "platform/ui/windowregistry.h"
#include "reports/file/reportfile.h"

#include <QDir>
#include <QFile>
#include <QPointer>

#include <gtest/gtest.h>

namespace
{

// Appends a record with the log date given as an SQL value and a tax number
// in its first line, so the records window shows which record it is.
void addRecord(TedoraProgram& p, const QString& dataLog, const QString& taxNumber = "X")
{
    // The first line of the record is "01", then the tax number padded to ten characters, then 19
    // blanks. For "R1" that gives "01R1        " followed by the blanks, so the records window's
    // dan_nmb box shows "R1" padded to ten. The log date is pasted in as SQL, so callers pass
    // quoted text or NULL.
    const QString id1 = "01" + taxNumber.leftJustified(10) + QString(19, u' ');
    p.sql("free.db", QString("INSERT INTO tdd_spr (id1, data_log) VALUES ('%1', %2)").arg(id1, dataLog));
}

// The March 2004 table: keys 1 to 7 in table order.
void addMarchRecords(TedoraProgram& p)
{
    // Keys follow the order of these inserts. A March selection (1.3 to 31.3) takes R1, R5 and R6
    // in that order. It leaves out R2 (the day before), R3 (no date), R4 (only blanks) and R7 (the
    // day after).
    addRecord(p, "'31.03.2004'", "R1"); // the end day
    addRecord(p, "'29.02.2004'", "R2"); // the day before
    addRecord(p, "NULL", "R3");
    addRecord(p, "'          '", "R4");
    addRecord(p, "'01.03.2004'", "R5"); // the start day
    addRecord(p, "'15.03.2004'", "R6");
    addRecord(p, "'01.04.2004'", "R7"); // the day after
}

// Reads the first row of Path in sets.db. If the table has no rows, value(0) gives an empty
// vector.
QVector<QVariant> storedPeriod(TedoraProgram& p)
{
    return p.sql("sets.db", "SELECT spr1, spr2 FROM Path").value(0);
}

// Both values are pasted in as SQL, so callers pass quoted dates or NULL. There is no WHERE
// clause, so every row of Path is changed.
void setStoredPeriod(TedoraProgram& p, const QString& from, const QString& to)
{
    p.sql("sets.db", QString("UPDATE Path SET spr1 = %1, spr2 = %2").arg(from, to));
}

// The report file sits in the program folder, and tddFilePath builds its path.
QString reportFile(TedoraProgram& p)
{
    return tddFilePath(p.folder());
}

// This is the text shown after a file is written, with the path in the platform's native
// separators, as the program shows it.
QString fileMessage(TedoraProgram& p)
{
    return "Справката за ТДД е във файла " + QDir::toNativeSeparators(reportFile(p));
}

// The period window, gone when the selection handed over and closed it.
QPointer<QWidget> selectPeriod(TedoraProgram& p, const QString& from, const QString& to)
{
    // The helper returns a value, so a missing window is recorded with EXPECT and a null pointer
    // is returned; ASSERT cannot be used in a function that returns a value.
    QPointer<QWidget> w = p.open("maint1");
    EXPECT_NE(w, nullptr);
    if (!w)
        return nullptr;
    setText(w, "spr1", from);
    setText(w, "spr2", to);
    click(w, "Spravka");
    // Waits for the period window to hand over and close before returning. This lets callers test
    // w.isNull() to see whether the period window closed.
    settle();
    return w;
}

} // namespace

// Each test in this class runs once for every engine that FZ_ON_BOTH_ENGINES sets up. engine()
// names the current one where a message depends on where the data lives.
class TedoraPeriod : public EngineTest
{
};
FZ_ON_BOTH_ENGINES(TedoraPeriod);

// Each case pairs a stored SQL value with the text shown in the start box. A readable date shows
// as "dd.MM.yyyy г.". NULL and blank text show as empty. An unreadable date shows one blank after
// a "Грешна дата." message.
TEST_P(TedoraPeriod, LoadShowsTheStoredDates)
{
    const struct {
        QString stored;
        QString shown;
        bool message;
    } cases[] = {
        {"'01.03.2004'", "01.03.2004 г.", false},
        {"NULL", "", false},
        {"'   '", "", false},
        {"'32.13.2004'", " ", true}, // unreadable: a blank after the message
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        TedoraProgram p;
        setStoredPeriod(p, c.stored, "'31.03.2004'");
        QWidget* w = p.open("maint1");
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->windowTitle(), "ТДД");
        EXPECT_EQ(text(w, "spr1"), c.shown);
        EXPECT_EQ(text(w, "spr2"), "31.03.2004 г.");
        EXPECT_EQ(text(w, "sprcount1"), "");
        EXPECT_EQ(p.messages().shown(), c.message ? QStringList{"Грешна дата."} : QStringList{});
    }
}

// With no row in Path there is no period to show. The window does not open, and the message names
// the table and, through whereName, the place the engine keeps sets.db.
TEST_P(TedoraPeriod, WithoutThePeriodRowItSaysWhereAndDoesNotOpen)
{
    TedoraProgram p;
    p.sql("sets.db", "DELETE FROM Path");
    EXPECT_EQ(p.open("maint1"), nullptr);
    EXPECT_EQ(p.messages().shown(),
              QStringList{"Таблицата Path " + description(engine()).whereName("sets.db") + " няма ред за периода."});
}

// Each button's face must equal the window's own background and be clearly blue: more than 60
// above the red channel.
TEST_P(TedoraPeriod, ButtonsWearTheWindowsBlue)
{
    TedoraProgram p;
    QWidget* w = p.open("maint1");
    ASSERT_NE(w, nullptr);
    for (const char* name : {"Spravka", "Exits"}) {
        QWidget* button = controlWidget(w, name);
        const QColor face = button->palette().color(QPalette::Button);
        EXPECT_EQ(face, w->palette().color(QPalette::Window)) << name;
        EXPECT_GT(face.blue(), face.red() + 60) << name << " " << face.name().toStdString();
        EXPECT_TRUE(button->styleSheet().isEmpty()) << name; // a style sheet would override the palette
    }
}

// In each case at least one date cannot be read. The period stored beforehand, the record count of
// 5, the typed texts and the absence of a records window and report file must all stay as they
// were.
TEST_P(TedoraPeriod, AnUnreadableDateStoresNeitherAndSelectsNothing)
{
    const struct {
        QString from, to;
    } cases[] = {{"1.3.2004", "31.13.2004"}, {"abc", "31.3.2004"}, {"abc", "xyz"}};
    for (const auto& c : cases) {
        SCOPED_TRACE((c.from + " / " + c.to).toStdString());
        TedoraProgram p;
        addMarchRecords(p);
        setStoredPeriod(p, "'01.01.2000'", "'31.01.2000'");
        p.state().ReportRecordCount = 5;
        QPointer<QWidget> w = selectPeriod(p, c.from, c.to);
        // One message per click: the end box is not read after a bad start.
        EXPECT_EQ(p.messages().shown(), QStringList{"Грешна дата."});
        EXPECT_EQ(storedPeriod(p), (QVector<QVariant>{"01.01.2000", "31.01.2000"}));
        EXPECT_EQ(text(w, "spr1"), c.from);
        EXPECT_EQ(text(w, "spr2"), c.to);
        EXPECT_EQ(p.state().ReportRecordCount, 5);
        EXPECT_FALSE(p.state().windows().isOpen("svidGen"));
        EXPECT_FALSE(QFile::exists(reportFile(p)));
    }
}

// An empty or blank-only box stores NULL for its side without a message. In the first case the end
// box keeps "31.3.2004" as typed, while "31.03.2004" is stored. In the second case the start box
// is formatted and the blank end box stays as typed.
TEST_P(TedoraPeriod, AnEmptyBoxStoresNoValueAndSelectsNothingWithoutAMessage)
{
    const struct {
        QString from, to;
        QVariant storedFrom, storedTo;
        QString shownFrom, shownTo;
    } cases[] = {
        // The end box is not shown again after an empty start.
        {"", "31.3.2004", QVariant(), "31.03.2004", "", "31.3.2004"},
        {"1.3.2004", "   ", "01.03.2004", QVariant(), "01.03.2004 г.", "   "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.from + " / " + c.to).toStdString());
        TedoraProgram p;
        addMarchRecords(p);
        p.state().ReportRecordCount = 5;
        QPointer<QWidget> w = selectPeriod(p, c.from, c.to);
        EXPECT_TRUE(p.messages().shown().isEmpty());
        const QVector<QVariant> stored = storedPeriod(p);
        // NULL and empty text both convert to "", so null-ness is compared on its own before the
        // text is compared.
        EXPECT_EQ(stored.value(0).isNull(), c.storedFrom.isNull());
        EXPECT_EQ(stored.value(0).toString(), c.storedFrom.toString());
        EXPECT_EQ(stored.value(1).isNull(), c.storedTo.isNull());
        EXPECT_EQ(stored.value(1).toString(), c.storedTo.toString());
        EXPECT_EQ(text(w, "spr1"), c.shownFrom);
        EXPECT_EQ(text(w, "spr2"), c.shownTo);
        EXPECT_EQ(text(w, "sprcount1"), "");
        EXPECT_EQ(p.state().ReportRecordCount, 5);
        EXPECT_FALSE(QFile::exists(reportFile(p)));

        // The next opening shows the empty box empty.
        click(w, "Exits");
        settle();
        QWidget* again = p.open("maint1");
        ASSERT_NE(again, nullptr);
        // Only the box that was left empty is checked after reopening.
        EXPECT_EQ(text(again, c.from.trimmed().isEmpty() ? "spr1" : "spr2"), "");
    }
}

// Both bounds are inclusive, and records come in table order. Years with two digits ("15.03.04")
// and the separators "/" and "-" are read too. After the selection, the period window closes and
// the records window opens.
TEST_P(TedoraPeriod, SelectionTakesTheBoundsInclusiveInTableOrderAndHandsOver)
{
    const struct {
        QString from, to;
        QVector<int> ids;
        QString shownFrom, shownTo;
    } cases[] = {
        {"1.3.2004", "31.3.2004", {1, 5, 6}, "01.03.2004 г.", "31.03.2004 г."},
        {"15.03.04", "15.3.2004", {6}, "15.03.2004 г.", "15.03.2004 г."},
        {"31/3/2004", "1-4-2004", {1, 7}, "31.03.2004 г.", "01.04.2004 г."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.from + " / " + c.to).toStdString());
        TedoraProgram p;
        addMarchRecords(p);
        QPointer<QWidget> w = selectPeriod(p, c.from, c.to);
        EXPECT_TRUE(p.messages().shown().isEmpty());
        EXPECT_EQ(p.state().ReportRecordIds, c.ids);
        EXPECT_EQ(p.state().ReportRecordCount, c.ids.size());
        EXPECT_EQ(p.state().ReportPeriodFrom, c.shownFrom);
        EXPECT_EQ(p.state().ReportPeriodTo, c.shownTo);
        // The first ten characters of the shown text are stored: "01.03.2004 г." is stored as
        // "01.03.2004".
        EXPECT_EQ(storedPeriod(p), (QVector<QVariant>{c.shownFrom.left(10), c.shownTo.left(10)}));

        // The period window has closed; the records window shows the first key.
        EXPECT_TRUE(w.isNull());
        EXPECT_FALSE(p.state().windows().isOpen("maint1"));
        WorkingWindow* records = p.state().windows().find("svidGen");
        ASSERT_NE(records, nullptr);
        EXPECT_EQ(
            records->windowTitle(),
            QString("Брой записи за периода от %1 до %2 : %3").arg(c.shownFrom, c.shownTo).arg(c.ids.size()));
        // dan_nmb holds the tax-number part of the record's first line, here "R" plus the key,
        // padded to ten characters.
        EXPECT_EQ(text(records, "dan_nmb"), QString("R%1").arg(c.ids.first()).leftJustified(10));
        EXPECT_FALSE(QFile::exists(reportFile(p)));
    }
}

// The case with records gives a start date after the end date, so nothing matches. Both cases
// write a file with only a header, keep the period window open and show "Няма записи.".
TEST_P(TedoraPeriod, NoRecordInThePeriodOrTableWritesTheEmptyFileAndStaysOpen)
{
    for (const bool emptyTable : {false, true}) {
        SCOPED_TRACE(emptyTable ? "empty table" : "start after end");
        TedoraProgram p;
        if (!emptyTable)
            addMarchRecords(p);
        p.state().firm.FirmTaxNo = "1234567890";
        p.state().firm.FirmBulstat = "123456789";
        p.state().firm.FirmNameDoc = "Service Ltd";
        p.state().firm.FirmAddress = "Sofia, 1 Rose St";
        p.state().firm.ServicePhone = "02 123";
        p.state().ReportRecordIds = {42};
        p.state().ReportRecordCount = 1;

        QPointer<QWidget> w = selectPeriod(p, "31.3.2004", "1.3.2004");
        EXPECT_TRUE(p.state().windows().isOpen("maint1"));
        EXPECT_FALSE(p.state().windows().isOpen("svidGen"));
        EXPECT_EQ(text(w, "sprcount1"), "Няма записи.");
        EXPECT_EQ(text(w, "spr1"), "31.03.2004 г.");
        EXPECT_EQ(text(w, "spr2"), "01.03.2004 г.");
        EXPECT_EQ(p.messages().shown(), QStringList{fileMessage(p)});
        // A table with records always sets the count anew; an empty one
        // leaves the selection as it was.
        EXPECT_EQ(p.state().ReportRecordCount, emptyTable ? 1 : 0);
        EXPECT_EQ(p.state().ReportRecordIds, QVector<int>{42});

        QFile file(reportFile(p));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The header layout: "00", tax number 10, Bulstat 9, name 50, address 80, phone 15, 30
        // blanks, from 10, to 10 and a four-digit count. By this layout the phone starts at 151
        // and the count at 2+10+9+50+80+15+30+10+10 = 216.
        const QByteArray header = "00"
                                  "1234567890"
                                  "123456789" +
                                  QByteArray("Service Ltd").leftJustified(50) +
                                  QByteArray("Sofia, 1 Rose St").leftJustified(80) +
                                  QByteArray("02 123").leftJustified(15) + QByteArray(30, ' ') +
                                  "31.03.2004"
                                  "01.03.2004"
                                  "0000";
        // The header is followed by CRLF, then the closing line "99" and another CRLF.
        EXPECT_EQ(file.readAll(), header + "\r\n99\r\n");
    }
}

// A new selection reuses the open records window instead of building it again. When a selection
// finds nothing, that window closes.
TEST_P(TedoraPeriod, ASelectionWhileTheRecordsWindowIsOpenReplacesItsSelection)
{
    TedoraProgram p;
    addMarchRecords(p);
    selectPeriod(p, "1.3.2004", "31.3.2004");
    QPointer<WorkingWindow> records = p.state().windows().find("svidGen");
    ASSERT_FALSE(records.isNull());
    click(records, "Last");
    EXPECT_EQ(text(records, "dan_nmb"), QString("R6").leftJustified(10));

    // The same window, not loaded again, on the new selection's first record.
    selectPeriod(p, "31.3.2004", "1.4.2004");
    ASSERT_FALSE(records.isNull());
    EXPECT_EQ(p.state().windows().find("svidGen"), records.data());
    EXPECT_EQ(p.state().ReportRecordIds, (QVector<int>{1, 7}));
    EXPECT_EQ(records->windowTitle(), "Брой записи за периода от 31.03.2004 г. до 01.04.2004 г. : 2");
    EXPECT_EQ(text(records, "dan_nmb"), QString("R1").leftJustified(10));
    click(records, "Next");
    EXPECT_EQ(text(records, "dan_nmb"), QString("R7").leftJustified(10));

    // A record entered meanwhile (in the entry window) joins the next selection
    // of the open window, on screen and in the file.
    addRecord(p, "'20.03.2004'", "R8");
    selectPeriod(p, "1.3.2004", "31.3.2004");
    ASSERT_FALSE(records.isNull());
    EXPECT_EQ(p.state().ReportRecordIds, (QVector<int>{1, 5, 6, 8}));
    click(records, "Last");
    EXPECT_EQ(text(records, "dan_nmb"), QString("R8").leftJustified(10));
    p.messages().clear();
    click(records, "file_gen");
    QFile file(reportFile(p));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    // The count sits at offset 216 of the header: four selected records give "0004".
    EXPECT_EQ(written.mid(216, 4), "0004");
    // "01R8" plus padding is the start of R8's first line, so the new record's line is in the
    // file.
    EXPECT_TRUE(written.contains("01R8        "));
    p.messages().clear();

    // A new selection that finds nothing leaves the records window nothing to
    // show: it closes, and the empty file is written.
    QPointer<QWidget> w = selectPeriod(p, "1.1.2005", "31.1.2005");
    EXPECT_TRUE(records.isNull());
    EXPECT_EQ(text(w, "sprcount1"), "Няма записи.");
    EXPECT_EQ(p.state().ReportRecordCount, 0);
    EXPECT_EQ(p.messages().shown(), QStringList{fileMessage(p)});
}

// What only a file has: its absence, its locks, SQLite's own SQL.
class TedoraPeriodFiles : public EngineTest
{
};
// These tests run only on the file engine, where a database file can be removed.
FZ_ON_FILES(TedoraPeriodFiles);

// In the first block sets.db is missing before the window opens. In the second block free.db is
// removed after the window opened but before the selection. Each block must show exactly one
// message naming its file.
TEST_P(TedoraPeriodFiles, MissingFilesAreReportedByName)
{
    {
        TedoraProgram p;
        ASSERT_TRUE(QFile::remove(QDir(p.folder()).filePath("sets.db")));
        EXPECT_EQ(p.open("maint1"), nullptr);
        ASSERT_EQ(p.messages().shown().size(), 1);
        EXPECT_TRUE(p.messages().shown().first().contains("sets.db"));
    }
    {
        TedoraProgram p;
        QWidget* w = p.open("maint1");
        ASSERT_TRUE(QFile::remove(QDir(p.folder()).filePath("free.db")));
        setText(w, "spr1", "1.3.2004");
        setText(w, "spr2", "31.3.2004");
        click(w, "Spravka");
        ASSERT_EQ(p.messages().shown().size(), 1);
        EXPECT_TRUE(p.messages().shown().first().contains("free.db"));
        EXPECT_TRUE(p.state().windows().isOpen("maint1"));
        EXPECT_FALSE(QFile::exists(reportFile(p)));
    }
}
