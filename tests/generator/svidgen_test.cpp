// Tedora's records window: moving through the selection, rewriting and
// deleting its records, and writing FISKAL.SER in the order of the log dates.
#include "support/tedoraharness.h"

#include "platform/ui/windowregistry.h"
#include "reports/file/reportfile.h"

#include <QDir>
#include <QFile>
#include <QPointer>

#include <gtest/gtest.h>

namespace
{

// `text` filled with blanks or cut to `width` characters.
QString fitted(const QString& text, int width)
{
    return text.leftJustified(width, u' ', true);
}

// A stored report: the tag is its tax number and part of its firm name.
struct Report {
    QString tag;
    QString date;  // the event date, dd.mm.yyyy
    int event = 1; // 1 issue, 2 conclusion, 3 termination
    QString reason = " ";
};

// The eleven lines as the entry window stores them.
QStringList linesOf(const Report& r)
{
    const QString dates = fitted(r.event == 1 ? r.date : "", 10) + fitted(r.event == 2 ? r.date : "", 10) +
                          fitted(r.event == 3 ? r.date : "", 10);
    return {
        "01" + fitted(r.tag, 10) + fitted("", 10) + fitted("121212121", 9),
        "02" + fitted("Фирма " + r.tag, 50) + fitted("София", 25) + fitted("ул. Роза 1", 50) +
            fitted("Иван Петров", 50),
        "03" + fitted("Магазин", 50) + fitted("София", 25) + fitted("ул. Лале 2", 50) + fitted("02 111", 15),
        "04" + fitted("ТДД Средец", 25),
        "05" + fitted("Модел №1", 30) + fitted("ЦРУ 5", 30),
        "06" + fitted("", 240),
        "07" + fitted("123", 6) + fitted("01.01.2004", 10),
        "08" + fitted("AB123456", 8) + "00001234",
        "09" + fitted("Сервиз ООД", 50) + fitted("Варна", 25) + fitted("ул. Море 3", 50) +
            fitted("052 600", 15),
        "10" + fitted("Петър", 50),
        "11" + dates + (r.event == 3 ? r.reason : " "),
    };
}

// Appends the report; returns its key.
int addReport(TedoraProgram& p, const Report& r)
{
    const QStringList lines = linesOf(r);
    p.sql("free.db",
          "INSERT INTO tdd_spr (id1, id2, id3, id4, id5, id6, id7, id8, id9, id10, id11, data_log) "
          "VALUES ('" +
              lines.join("', '") + "', '" + fitted(r.date, 10) + "')");
    return p.sql("free.db", "SELECT max(tdd_id) FROM tdd_spr").value(0).value(0).toInt();
}

// id1..id11 and data_log of a stored row; empty when the row is gone.
QStringList storedRow(TedoraProgram& p, int key)
{
    QStringList fields;
    for (const QVariant& v :
         p.sql("free.db", QString("SELECT id1, id2, id3, id4, id5, id6, id7, id8, id9, id10, id11, data_log "
                                  "FROM tdd_spr WHERE tdd_id = %1")
                              .arg(key))
             .value(0))
        fields.append(v.toString());
    return fields;
}

QStringList storedLines(const Report& r)
{
    return linesOf(r) << fitted(r.date, 10);
}

// Opens the records window as the period window hands a selection over.
QWidget* openRecords(TedoraProgram& p, const QVector<int>& keys)
{
    p.state().ReportRecordIds = keys;
    p.state().ReportRecordCount = int(keys.size());
    p.state().ReportPeriodFrom = "01.03.2004 г.";
    p.state().ReportPeriodTo = "31.03.2004 г.";
    return p.open("svidGen");
}

QString shownTag(QWidget* w)
{
    return text(w, "dan_nmb").trimmed();
}

// The report file's bytes: the MIK code page of the Cyrillic letters and "№".
QByteArray mik(const QString& text)
{
    QByteArray bytes;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'№')
            bytes += 'N';
        else if (u >= u'А' && u <= u'я')
            bytes += char(0x80 + (u - u'А'));
        else
            bytes += char(u);
    }
    return bytes;
}

QByteArray fileLines(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += mik(line) + "\r\n";
    return bytes;
}

QByteArray reportFile(TedoraProgram& p)
{
    QFile file(tddFilePath(p.folder()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The number of records in the file's header, and the tags in file order.
QString headerCount(const QByteArray& file)
{
    return QString::fromLatin1(file.left(file.indexOf("\r\n")).right(4));
}

QStringList fileTags(const QByteArray& file)
{
    QStringList tags;
    for (const QByteArray& line : file.split('\n'))
        if (line.startsWith("01"))
            tags.append(QString::fromLatin1(line.mid(2, 10)).trimmed());
    return tags;
}

} // namespace

class TedoraRecords : public EngineTest
{
};
FZ_ON_BOTH_ENGINES(TedoraRecords);

TEST_P(TedoraRecords, OpensOnlyOnASelectionAndShowsItsFirstRecord)
{
    TedoraProgram p;
    const int a = addReport(p, {"A", "05.03.2004"});
    const int b = addReport(p, {"B", "01.03.2004", 3, "2"});
    EXPECT_EQ(openRecords(p, {}), nullptr);

    QWidget* w = openRecords(p, {b, a});
    ASSERT_NE(w, nullptr);
    // The whole stored record, cut back into the boxes untrimmed.
    EXPECT_EQ(text(w, "dan_nmb"), fitted("B", 10));
    EXPECT_EQ(text(w, "firma"), fitted("Фирма B", 50));
    EXPECT_EQ(text(w, "nmb_fp"), "00001234");
    EXPECT_EQ(text(w, "s_tehn"), fitted("Петър", 50));
    EXPECT_EQ(text(w, "s_data"), "01.03.2004");
    EXPECT_TRUE(checked(w, "Option3"));
    EXPECT_EQ(text(w, "s_reason"), "2");
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

TEST_P(TedoraRecords, MovesFollowTheSelectionAndReplaceUnsavedEdits)
{
    TedoraProgram p;
    const int a = addReport(p, {"A", "01.03.2004"});
    const int b = addReport(p, {"B", "02.03.2004"});
    const int c = addReport(p, {"C", "03.03.2004"});
    QWidget* w = openRecords(p, {c, a, b});
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(shownTag(w), "C");

    const struct {
        const char* button;
        QString tag;
    } steps[] = {
        {"Next", "A"}, {"Next", "B"}, {"Next", "B"},  {"Prev", "A"}, {"Prev", "C"},
        {"Prev", "C"}, {"Last", "B"}, {"First", "C"}, {"Last", "B"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.button);
        setText(w, "firma", "не записано");
        click(w, s.button);
        EXPECT_EQ(shownTag(w), s.tag);
        EXPECT_EQ(text(w, "firma"), fitted("Фирма " + s.tag, 50));
    }
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

TEST_P(TedoraRecords, UpdateRewritesTheShownRecordInPlace)
{
    TedoraProgram p;
    const Report ra{"A", "05.03.2004"};
    const Report rb{"B", "06.03.2004"};
    const int a = addReport(p, ra);
    const int b = addReport(p, rb);
    QWidget* w = openRecords(p, {a, b});
    ASSERT_NE(w, nullptr);

    // Saving a record as shown stores it unchanged.
    p.messages().answer(true);
    click(w, "Update");
    EXPECT_EQ(p.messages().shown(), QStringList{"Данните ще бъдат записани. Сигурни ли сте?"});
    EXPECT_EQ(storedRow(p, a), storedLines(ra));

    // A termination dated outside the period: the record stays selected.
    click(w, "Next");
    setText(w, "firma", "  Нова фирма ");
    setChecked(w, "Option3", true);
    // Typed into the blank the box showed for a certificate issue.
    setText(w, "s_reason", " 2");
    setText(w, "s_data", "5.4.2004");
    p.messages().answer(true);
    click(w, "Update");
    Report changed{"B", "05.04.2004", 3, "2"};
    QStringList expected = storedLines(changed);
    expected[1] = "02" + fitted("Нова фирма", 50) + expected[1].mid(52);
    EXPECT_EQ(storedRow(p, b), expected);
    EXPECT_EQ(storedRow(p, a), storedLines(ra));
    EXPECT_EQ(p.sql("free.db", "SELECT count(*) FROM tdd_spr").value(0).value(0).toInt(), 2);
    EXPECT_EQ(text(w, "firma"), fitted("Нова фирма", 50));
    EXPECT_EQ(p.state().ReportRecordIds, (QVector<int>{a, b}));
}

TEST_P(TedoraRecords, UpdateStoresNothingOnNoOrAFailedCheck)
{
    TedoraProgram p;
    const Report ra{"A", "05.03.2004"};
    const int a = addReport(p, ra);
    QWidget* w = openRecords(p, {a});
    ASSERT_NE(w, nullptr);

    setText(w, "firma", "Друга");
    p.messages().answer(false);
    click(w, "Update");
    EXPECT_EQ(text(w, "firma"), "Друга");

    // The technician is a text box here, with its own message.
    setText(w, "s_tehn", "   ");
    click(w, "Update");
    EXPECT_EQ(p.messages().shown(),
              (QStringList{"Данните ще бъдат записани. Сигурни ли сте?", "Въведете сервизен техник."}));
    EXPECT_EQ(storedRow(p, a), storedLines(ra));
}

TEST_P(TedoraRecords, DeleteRemovesTheShownRecordAndShowsItsSuccessor)
{
    TedoraProgram p;
    const int a = addReport(p, {"A", "01.03.2004"});
    const int b = addReport(p, {"B", "02.03.2004"});
    const int c = addReport(p, {"C", "03.03.2004"});
    const int d = addReport(p, {"D", "04.03.2004"});
    QWidget* w = openRecords(p, {a, b, c, d});
    ASSERT_NE(w, nullptr);

    click(w, "Next");
    p.messages().answer(false);
    click(w, "deleter");
    EXPECT_EQ(storedRow(p, b).size(), 12);
    EXPECT_EQ(shownTag(w), "B");

    // In the middle: the record that followed.
    p.messages().answer(true);
    click(w, "deleter");
    EXPECT_EQ(p.messages().shown(), (QStringList(2, "Записът ще бъде изтрит. Сигурни ли сте?")));
    EXPECT_TRUE(storedRow(p, b).isEmpty());
    EXPECT_EQ(shownTag(w), "C");
    EXPECT_EQ(p.state().ReportRecordIds, (QVector<int>{a, c, d}));
    EXPECT_EQ(p.state().ReportRecordCount, 3);

    // At the end: the new last record.
    click(w, "Last");
    p.messages().answer(true);
    click(w, "deleter");
    EXPECT_TRUE(storedRow(p, d).isEmpty());
    EXPECT_EQ(shownTag(w), "C");
    click(w, "Prev");
    EXPECT_EQ(shownTag(w), "A");

    p.messages().clear();
    click(w, "file_gen");
    const QByteArray file = reportFile(p);
    EXPECT_EQ(headerCount(file), "0002");
    EXPECT_EQ(fileTags(file), (QStringList{"A", "C"}));
}

TEST_P(TedoraRecords, DeletingTheLastSelectedRecordClosesTheWindowWithoutAFile)
{
    TedoraProgram p;
    const int a = addReport(p, {"A", "01.03.2004"});
    const int other = addReport(p, {"B", "02.03.2004"});
    QPointer<QWidget> w = openRecords(p, {a});
    ASSERT_FALSE(w.isNull());
    for (const char* move : {"First", "Prev", "Next", "Last"}) {
        click(w, move);
        EXPECT_EQ(shownTag(w), "A") << move;
    }
    p.messages().answer(true);
    click(w, "deleter");
    settle();
    EXPECT_TRUE(w.isNull());
    EXPECT_FALSE(p.state().windows().isOpen("svidGen"));
    EXPECT_TRUE(storedRow(p, a).isEmpty());
    EXPECT_EQ(storedRow(p, other).size(), 12);
    EXPECT_EQ(p.state().ReportRecordCount, 0);
    EXPECT_EQ(p.messages().shown(), QStringList{"Записът ще бъде изтрит. Сигурни ли сте?"});
    EXPECT_FALSE(QFile::exists(tddFilePath(p.folder())));
}

TEST_P(TedoraRecords, TheFileHoldsTheStoredLinesInLogDateOrderInMik)
{
    TedoraProgram p;
    FirmSettings& firm = p.state().firm;
    firm.FirmTaxNo = "1234567890";
    firm.FirmBulstat = "987654321";
    firm.FirmNameDoc = "Сервиз ООД";
    firm.FirmAddress = "София, ул. Роза 1";
    firm.ServicePhone = "02 123";
    const Report ra{"А№1", "05.03.2004"}; // Cyrillic А and the number sign
    const Report rb{"Бя", "01.03.2004", 2};
    const int a = addReport(p, ra);
    const int b = addReport(p, rb);
    QWidget* w = openRecords(p, {a, b});
    ASSERT_NE(w, nullptr);

    click(w, "file_gen");
    const QString header = "00"
                           "1234567890"
                           "987654321" +
                           fitted("Сервиз ООД", 50) + fitted("София, ул. Роза 1", 80) + fitted("02 123", 15) +
                           QString(30, u' ') +
                           "01.03.2004"
                           "31.03.2004"
                           "0002";
    const QByteArray expected =
        fileLines(QStringList{header} + linesOf(rb) + linesOf(ra) + QStringList{"99"});
    EXPECT_EQ(reportFile(p), expected);
    EXPECT_EQ(mik("А№Бя"), QByteArray("\x80N\x81\xBF"));
    EXPECT_EQ(p.messages().shown(), QStringList{"Справката за ТДД е във файла " +
                                                QDir::toNativeSeparators(tddFilePath(p.folder()))});

    // The window stays as it was; writing again gives the same file.
    EXPECT_TRUE(p.state().windows().isOpen("svidGen"));
    EXPECT_EQ(shownTag(w), "А№1");
    EXPECT_EQ(p.state().ReportRecordIds, (QVector<int>{b, a}));
    QFile::remove(tddFilePath(p.folder()));
    click(w, "file_gen");
    EXPECT_EQ(reportFile(p), expected);
}

TEST_P(TedoraRecords, RecordsOfOneDayKeepTheirOrderAndTheRecordShownStaysTheOneSaved)
{
    TedoraProgram p;
    const Report ra{"A", "05.03.2004"};
    const Report rb{"B", "01.03.2004"};
    const int a = addReport(p, ra);
    const int b = addReport(p, rb);
    const int c = addReport(p, {"C", "5.3.2004"});
    QWidget* w = openRecords(p, {a, b, c});
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(shownTag(w), "A");

    click(w, "file_gen");
    const QByteArray file = reportFile(p);
    EXPECT_EQ(file.count("\r\n"), 11 * 3 + 2);
    EXPECT_EQ(headerCount(file), "0003");
    EXPECT_EQ(fileTags(file), (QStringList{"B", "A", "C"}));

    // A save after writing rewrites the record shown, now second in the selection.
    setText(w, "mol1", "Нов управител");
    p.messages().answer(true);
    click(w, "Update");
    EXPECT_EQ(storedRow(p, a)[1].mid(127), fitted("Нов управител", 50));
    EXPECT_EQ(storedRow(p, b), storedLines(rb));
    click(w, "Next");
    EXPECT_EQ(shownTag(w), "C");
    click(w, "First");
    EXPECT_EQ(shownTag(w), "B");
}

// The entry window deletes the record this window shows: Update and deleter
// say so, store and ask nothing, and go on with the next record.
// A save over a record another workstation changed after the window showed
// it asks after the save's own question: "Не" stores nothing and shows the
// record as stored, after which a save asks no more; "Да" stores the boxes.
TEST_P(TedoraRecords, ASaveOverAnotherWorkstationsChangeAsksFirst)
{
    const QString sure = "Данните ще бъдат записани. Сигурни ли сте?";
    const QString changed =
        "Записът е променен от друго работно място, след като е показан тук. Да се запише ли върху промените му?";
    TedoraProgram p;
    const int a = addReport(p, {"A", "05.03.2004"});
    QWidget* w = openRecords(p, {a});
    ASSERT_NE(w, nullptr);
    auto otherSetsFirm = [&p](const QString& firm) {
        p.sql("free.db", "UPDATE tdd_spr SET id2 = '02" + fitted(firm, 50) + "' || substr(id2, 53)");
    };
    auto storedFirm = [&p, a] { return storedRow(p, a).value(1).mid(2, 50).trimmed(); };

    otherSetsFirm("Друга фирма");
    setText(w, "firma", "Моя фирма");
    p.messages().answer(true);
    p.messages().answer(false);
    click(w, "Update");
    EXPECT_EQ(p.messages().shown(), (QStringList{sure, changed}));
    EXPECT_EQ(storedFirm(), "Друга фирма");
    EXPECT_EQ(text(w, "firma").trimmed(), "Друга фирма");

    p.messages().clear();
    setText(w, "firma", "Моя фирма");
    p.messages().answer(true);
    click(w, "Update");
    EXPECT_EQ(p.messages().shown(), QStringList{sure});
    EXPECT_EQ(storedFirm(), "Моя фирма");

    p.messages().clear();
    otherSetsFirm("Трета фирма");
    p.messages().answer(true);
    p.messages().answer(true);
    click(w, "Update");
    EXPECT_EQ(p.messages().shown(), (QStringList{sure, changed}));
    EXPECT_EQ(storedFirm(), "Моя фирма");
}

TEST_P(TedoraRecords, UpdateOrDeleteOfARecordDeletedElsewhereDropsItAndShowsTheNext)
{
    TedoraProgram p;
    const int a = addReport(p, {"A", "01.03.2004"});
    const int b = addReport(p, {"B", "02.03.2004"});
    const int c = addReport(p, {"C", "03.03.2004"});
    const int d = addReport(p, {"D", "04.03.2004"});
    QPointer<QWidget> w = openRecords(p, {a, b, c, d});
    ASSERT_NE(w, nullptr);
    auto deleteRow = [&p](int key) { p.sql("free.db", QString("DELETE FROM tdd_spr WHERE tdd_id = %1").arg(key)); };
    const QStringList gone = {
        "Справката вече не съществува (изтрита е междувременно) и е премахната от избраните справки."};

    // Deleted while shown, with edits typed over it.
    click(w, "Next");
    ASSERT_EQ(shownTag(w), "B");
    deleteRow(b);
    setText(w, "firma", "Нова фирма");
    p.messages().clear();
    click(w, "Update");
    EXPECT_EQ(p.messages().shown(), gone);
    EXPECT_EQ(p.state().ReportRecordIds, (QVector<int>{a, c, d}));
    EXPECT_EQ(shownTag(w), "C");
    EXPECT_EQ(p.sql("free.db", "SELECT count(*) FROM tdd_spr").value(0).value(0).toInt(), 3);

    // Deleted before it was shown; the last position shows the new last one.
    deleteRow(d);
    click(w, "Last");
    p.messages().clear();
    click(w, "deleter");
    EXPECT_EQ(p.messages().shown(), gone);
    EXPECT_EQ(p.state().ReportRecordIds, (QVector<int>{a, c}));
    EXPECT_EQ(shownTag(w), "C");
    EXPECT_EQ(storedRow(p, c), storedLines({"C", "03.03.2004"}));

    // The last selected record gone: the window closes, and no file is written.
    deleteRow(a);
    deleteRow(c);
    click(w, "Update");
    click(w, "deleter");
    settle();
    EXPECT_EQ(w, nullptr);
    EXPECT_EQ(p.state().ReportRecordCount, 0);
    EXPECT_FALSE(QFile::exists(tddFilePath(p.folder())));
}

TEST_P(TedoraRecords, ARecordDeletedElsewhereLeavesTheSelection)
{
    TedoraProgram p;
    const int a = addReport(p, {"A", "01.03.2004"});
    const int b = addReport(p, {"B", "02.03.2004"});
    QWidget* w = openRecords(p, {a, b});
    ASSERT_NE(w, nullptr);
    p.sql("free.db", QString("DELETE FROM tdd_spr WHERE tdd_id = %1").arg(a));

    // Shown as an empty report, never as another record.
    click(w, "First");
    EXPECT_EQ(shownTag(w), "");
    click(w, "file_gen");
    const QByteArray file = reportFile(p);
    EXPECT_EQ(headerCount(file), "0001");
    EXPECT_EQ(fileTags(file), QStringList{"B"});
    EXPECT_EQ(p.state().ReportRecordIds, QVector<int>{b});
    // With the empty entry gone the window shows the record now at its place.
    EXPECT_EQ(shownTag(w), "B");
    p.messages().answer(true);
    click(w, "deleter");
    EXPECT_TRUE(storedRow(p, b).isEmpty());
}
