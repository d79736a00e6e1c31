// The report file FISKAL.SER: the header's positions, a stored record's
// eleven lines, the bytes on disk (MIK, CR LF), the file without records,
// the selection of a period and its order by log date, and that a failed
// write leaves the earlier file alone.
#include "support/faults.h"
#include "support/harness.h"

#include "common/procedures.h"
#include "platform/db/database.h"
#include "reports/file/reportfile.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <memory>

#include <sys/resource.h>

#include <gtest/gtest.h>

namespace
{

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeRaw(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The file lines without their CR LF; fails on a bare LF or a missing last CR LF.
QList<QByteArray> fileLines(const QByteArray& bytes)
{
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    QList<QByteArray> lines = bytes.split('\n');
    lines.removeLast();
    for (QByteArray& line : lines) {
        EXPECT_TRUE(line.endsWith('\r')) << "bare LF in the file";
        line.chop(1);
    }
    return lines;
}

// Lowers the size a file of this process may reach, so writing fails even
// for root (a read-only folder does not stop root).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

const int kLineWidths[] = {31, 177, 142, 27, 62, 242, 18, 18, 142, 52, 33};

class ReportFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        FirmSettings& firm = p.state().firm;
        firm.FirmTaxNo = "  123456789 ";
        firm.FirmBulstat = "987654321";
        firm.FirmNameDoc = QString("Сервиз №1 ").repeated(6); // 60 characters
        firm.FirmAddress = "София, ул. Граф Игнатиев 12";
        firm.ServicePhone = "12345";
    }

    std::unique_ptr<Recordset> reports()
    {
        QString error;
        auto records = Database::openTable(p.folder(), "term.db", "tdd_spr", &error);
        EXPECT_TRUE(records) << error.toStdString();
        return records;
    }

    // The record's eleven lines as the file holds them (MIK bytes).
    QList<QByteArray> linesOf(Recordset& records, int id)
    {
        const ReadResult<QByteArray> bytes =
            tddFileBytes(p.state().firm, "", "", records, TddRecordStore::Fields, {id});
        EXPECT_FALSE(bytes.failed()) << records.errorText().toStdString();
        if (bytes.failed())
            return {};
        QList<QByteArray> lines = fileLines(bytes.value());
        EXPECT_EQ(lines.size(), 13);
        return lines.mid(1, lines.size() - 2);
    }

    void logged(int id, const QString& dataLog)
    {
        p.sql("term.db",
              QString("INSERT INTO tdd_spr (tdd_id, data_log) VALUES (%1, '%2')").arg(id).arg(dataLog));
    }

    TestProgram p;
};

TEST_F(ReportFileTest, HeaderHoldsEachFieldAtItsPositionAndWidth)
{
    const QString header = TddFileHeader(p.state().firm, "01.03.2004 г.", "31.03.2004", 12);
    ASSERT_EQ(header.size(), 220);
    const struct {
        int from, width;
        QString text;
    } fields[] = {
        {1, 2, "00"},
        {3, 10, "123456789 "},
        {13, 9, "987654321"},
        {22, 50, QString("Сервиз №1 ").repeated(5)},
        {72, 80, "София, ул. Граф Игнатиев 12" + blanks(80 - 27)},
        {152, 15, "12345" + blanks(10)},
        {167, 30, blanks(30)},
        {197, 10, "01.03.2004"},
        {207, 10, "31.03.2004"},
        {217, 4, "0012"},
    };
    for (const auto& f : fields)
        EXPECT_EQ(header.mid(f.from - 1, f.width), f.text) << "positions from " << f.from;
    EXPECT_EQ(TddFileHeader(p.state().firm, "", "", 0).mid(196), blanks(20) + "0000");
    EXPECT_EQ(TddFileTrailer(), "99");
}

TEST_F(ReportFileTest, RecordLinesComeFromTheStoredFieldsAtTheirWidths)
{
    // A certificate record with fields stored unpadded or with blanks around
    // them, and a termination record holding nothing but its event.
    p.sql("term.db", "INSERT INTO tdd_spr (tdd_id, id1, dan_nmb, egn, bulst, name_f, uprav, benz, nmb_sv, "
                     "data_sv, id8, nmb_fu, nmb_fp, id11, data_svid, data_dog, data_prekr, prekr_p, "
                     "id12, nmb_dog, data_log, tx1) VALUES (1, '01', '  123456789', '', 'BG1234567', "
                     "'Ая ООД', ' Иван Петров ', '" +
                         QString(300, u'К') +
                         "', '12', '01.02.2003', '08', 'DT123456', '1234', '11', '05.03.2004', "
                         "'          ', '          ', '0', '12', '77', '05.03.2004', 'ТДД София')");
    p.sql("term.db", "INSERT INTO tdd_spr (tdd_id, data_prekr, prekr_p) VALUES (2, '07.03.2004', '2')");
    auto records = reports();
    ASSERT_TRUE(records);

    const QList<QByteArray> certificate = linesOf(*records, 1);
    const QList<QByteArray> termination = linesOf(*records, 2);
    for (const QList<QByteArray>& lines : {certificate, termination}) {
        ASSERT_EQ(lines.size(), 11);
        for (int i = 0; i < 11; ++i) {
            EXPECT_EQ(lines[i].size(), kLineWidths[i]) << "line " << i + 1;
            EXPECT_EQ(lines[i].left(2), QByteArray::number(i + 1).rightJustified(2, '0'));
        }
    }

    EXPECT_EQ(certificate[0], ToMikText("01123456789 " + blanks(10) + "BG1234567"));
    EXPECT_EQ(certificate[1].mid(2, 50), ToMikText("Ая ООД" + blanks(44)));
    EXPECT_EQ(certificate[1].mid(127), ToMikText("Иван Петров" + blanks(39)));
    EXPECT_EQ(certificate[5], ToMikText("06" + QString(240, u'К')));
    EXPECT_EQ(certificate[6], ToMikText("0712    01.02.2003"));
    EXPECT_EQ(certificate[7], ToMikText("08DT12345600001234"));
    EXPECT_EQ(certificate[10], ToMikText("1105.03.2004" + blanks(20) + "0"));

    // Empty fields are blanks, an empty fiscal-memory number eight zeros.
    EXPECT_EQ(termination[0], ToMikText("01" + blanks(29)));
    EXPECT_EQ(termination[7], ToMikText("08" + blanks(8) + "00000000"));
    EXPECT_EQ(termination[10], ToMikText("11" + blanks(20) + "07.03.2004" + "2"));
}

TEST_F(ReportFileTest, FileHoldsMikBytesInLinesEndedByCrLf)
{
    p.sql("term.db", "INSERT INTO tdd_spr (tdd_id, name_f, tel_s) VALUES (1, 'Ая ООД', '№ 5')");
    p.sql("term.db", "INSERT INTO tdd_spr (tdd_id) VALUES (2)");
    auto records = reports();
    ASSERT_TRUE(records);
    const ReadResult<QByteArray> bytes =
        tddFileBytes(p.state().firm, "01.03.2004", "31.03.2004", *records, TddRecordStore::Fields, {1, 2});
    ASSERT_FALSE(bytes.failed()) << records->errorText().toStdString();
    QString error;
    ASSERT_TRUE(writeTddBytes(p.folder(), bytes.value(), &error)) << error.toStdString();
    const QList<QByteArray> written = fileLines(readFile(tddFilePath(p.folder())));
    ASSERT_EQ(written.size(), 2 + 2 * 11);
    EXPECT_EQ(written[0].size(), 220);
    EXPECT_EQ(written[0].mid(216), "0002");
    for (int r = 0; r < 2; ++r)
        for (int i = 0; i < 11; ++i)
            EXPECT_EQ(written[1 + r * 11 + i].size(), kLineWidths[i]) << "record " << r << " line " << i + 1;
    EXPECT_EQ(written.last(), "99");

    // Cyrillic lowered by 0x40 into MIK ("С" 0xD1 -> 0x91, "А" 0xC0 -> 0x80,
    // "я" 0xFF -> 0xBF), "№" written as "N".
    EXPECT_EQ(written[0].mid(21, 10), QByteArray("\x91\xA5\xB0\xA2\xA8\xA7 N1 "));
    EXPECT_EQ(written[2].mid(2, 6), QByteArray("\x80\xBF \x8E\x8E\x84"));
    EXPECT_EQ(written[9].mid(127), QByteArray("N 5") + QByteArray(12, ' '));
}

TEST_F(ReportFileTest, EmptyFileReplacesTheEarlierOneAndNamesItsPath)
{
    writeRaw(tddFilePath(p.folder()), QByteArray(5000, 'x'));

    EXPECT_TRUE(WriteEmptyTddFile(p.state(), "01.03.2004 г.", "31.03.2004"));

    const QByteArray bytes = readFile(tddFilePath(p.folder()));
    const QList<QByteArray> lines = fileLines(bytes);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], ToMikText(TddFileHeader(p.state().firm, "01.03.2004", "31.03.2004", 0)));
    EXPECT_TRUE(lines[0].endsWith("01.03.200431.03.20040000"));
    EXPECT_EQ(lines[1], "99");
    EXPECT_EQ(bytes.size(), 220 + 2 + 2 + 2);
    EXPECT_EQ(p.messages().shown(),
              QStringList{"Справката за ТДД е във файла " + QDir(p.folder()).absolutePath() + "/FISKAL.SER"});
}

TEST_F(ReportFileTest, FailedWriteKeepsTheEarlierFileAndLeavesNothingBehind)
{
    const QString path = tddFilePath(p.folder());
    const QByteArray earlier("earlier report\r\n");
    writeRaw(path, earlier);
    const QStringList before = QDir(p.folder()).entryList(QDir::Files | QDir::Hidden);
    const QByteArray bytes = ToMikText(TddFileHeader(p.state().firm, "01.03.2004", "31.03.2004", 0)) +
                             "\r\n" + ToMikText(TddFileTrailer()) + "\r\n";

    QString error;
    bool written = true;
    bool emptyWritten = true;
    {
        FileSizeLimit limit(100); // less than the 226 bytes of the file
        written = writeTddBytes(p.folder(), bytes, &error);
        emptyWritten = WriteEmptyTddFile(p.state(), "01.03.2004", "31.03.2004");
    }

    EXPECT_FALSE(written);
    EXPECT_FALSE(emptyWritten);
    EXPECT_EQ(readFile(path), earlier);
    EXPECT_EQ(QDir(p.folder()).entryList(QDir::Files | QDir::Hidden), before);
    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    EXPECT_EQ(p.messages().shown(), QStringList{error});

    // A folder that does not exist is a failure too, not a crash.
    EXPECT_FALSE(writeTddBytes(p.folder() + "/missing", bytes, &error));
}

TEST_F(ReportFileTest, PeriodSelectsByLogDateAndOrdersEarliestFirst)
{
    logged(1, "05.03.2004");
    logged(2, "04.03.2004");
    logged(3, "01.03.2004"); // first day
    logged(4, "31.03.2004"); // last day
    logged(5, "          ");
    logged(6, "01.04.2004");
    logged(7, "29.02.2004");
    logged(8, "10.03.2004");
    logged(9, "10.03.2004");
    logged(10, "10.03.2004");
    logged(11, "не е дата ");
    auto records = reports();
    ASSERT_TRUE(records);

    const QDate from(2004, 3, 1), to(2004, 3, 31);
    const QVector<int> selected = reportRecordsInPeriod(*records, from, to).value();
    EXPECT_EQ(selected, (QVector<int>{1, 2, 3, 4, 8, 9, 10}));
    auto fileOrder = [&](const QVector<int>& ids) {
        const ReadResult<TddFile> file =
            tddFileInOrder(p.state().firm, "", "", *records, TddRecordStore::Fields, ids);
        EXPECT_FALSE(file.failed()) << records->errorText().toStdString();
        return file.failed() ? QVector<int>{} : file.value().ids;
    };
    EXPECT_EQ(fileOrder(selected), (QVector<int>{3, 2, 1, 8, 9, 10, 4}));
    // Records of one date go by key, whatever order they were given in;
    // unreadable dates go last, by key; records gone from the table leave.
    EXPECT_EQ(fileOrder({10, 4, 9, 8}), (QVector<int>{8, 9, 10, 4}));
    EXPECT_EQ(fileOrder({11, 1, 99, 5, 2}), (QVector<int>{2, 1, 5, 11}));

    EXPECT_TRUE(reportRecordsInPeriod(*records, to, from).value().isEmpty());
    EXPECT_TRUE(reportRecordsInPeriod(*records, QDate(), to).value().isEmpty());
}

} // namespace

namespace
{

// What a pasted text can hold: a line break or a tab would split or shift a
// line of the fixed layout, a character outside the basic plane is one
// character written as one "?", and only blanks are trimmed.
TEST_F(ReportFileTest, PastedCharactersKeepEveryLineAtItsWidth)
{
    p.sql("term.db", QString("INSERT INTO tdd_spr (tdd_id, name_f, town_f, uprav, tel_o, data_log) VALUES "
                             "(1, 'Ред 1\r\nРед 2', 'Ба\U0001F600ня', '\tИван', '\u00a012\u00a0', '05.03.2004')"));
    p.sql("free.db", QString("INSERT INTO tdd_spr (tdd_id, id1, id2, data_log) VALUES "
                             "(1, '01\tx\r\ny', '02\U0001F600z', '05.03.2004')"));
    for (const auto& [file, store] : {std::pair{"term.db", TddRecordStore::Fields}, std::pair{"free.db", TddRecordStore::Lines}}) {
        QString error;
        auto records = Database::openTable(p.folder(), file, "tdd_spr", &error);
        ASSERT_TRUE(records) << error.toStdString();
        const ReadResult<QByteArray> bytes = tddFileBytes(p.state().firm, "", "", *records, store, {1});
        ASSERT_FALSE(bytes.failed()) << records->errorText().toStdString();
        QList<QByteArray> lines = fileLines(bytes.value());
        ASSERT_EQ(lines.size(), 13) << file;
        if (store == TddRecordStore::Lines) {
            EXPECT_EQ(lines[1], "01 x  y");
            EXPECT_EQ(lines[2], "02?z");
            continue;
        }
        for (int i = 0; i < 11; ++i)
            EXPECT_EQ(lines[1 + i].size(), kLineWidths[i]) << "line " << i + 1;
        EXPECT_EQ(lines[2].mid(2, 13), ToMikText("Ред 1  Ред 2 "));
        EXPECT_EQ(lines[2].mid(52, 25), ToMikText("Ба?ня") + QByteArray(20, ' '));
        EXPECT_EQ(lines[2].mid(127, 6), " " + ToMikText("Иван ")) << "a tab is a blank, not trimmed";
        // A no-break space is not a blank: it stays, as its own byte.
        EXPECT_EQ(lines[3].mid(127), "\xA0" "12\xA0" + QByteArray(11, ' '));
    }
    // The shared padding counts characters and trims blanks only.
    EXPECT_EQ(PadRight(4, "\U0001F600ab"), "\U0001F600ab ");
    EXPECT_EQ(PadRight(2, "\U0001F600ab"), "\U0001F600a");
    EXPECT_EQ(PadLeftZero(4, " \u00a012 "), "0\u00a012");
    EXPECT_EQ(PadRight(3, "\t1 "), "\t1 ");
}

TEST_F(ReportFileTest, BothProgramsRefuseMoreRecordsThanTheHeaderCounts)
{
    p.sql("free.db", "INSERT INTO tdd_spr (id1, data_log) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
                     "SELECT i + 1 FROM n WHERE i < 10000) SELECT '01', '02.03.2004' FROM n");
    QString error;
    auto records = Database::openTable(p.folder(), "free.db", "tdd_spr", &error);
    ASSERT_TRUE(records);
    QVector<int> ids = reportRecordsInPeriod(*records, QDate(2004, 3, 1), QDate(2004, 3, 31)).value();
    ASSERT_EQ(ids.size(), 10000);

    int count = int(ids.size());
    EXPECT_FALSE(
        WriteTddRecords(p.state(), "01.03.2004", "31.03.2004", *records, TddRecordStore::Lines, ids, count));
    ASSERT_EQ(p.messages().shown().size(), 1);
    EXPECT_TRUE(p.messages().shown().first().contains("10000")) << p.messages().shown().first().toStdString();
    EXPECT_FALSE(QFile::exists(tddFilePath(p.folder())));

    count = 9999;
    EXPECT_TRUE(
        WriteTddRecords(p.state(), "01.03.2004", "31.03.2004", *records, TddRecordStore::Lines, ids, count));
    const QList<QByteArray> lines = fileLines(readFile(tddFilePath(p.folder())));
    EXPECT_EQ(lines.size(), 2 + 9999 * 11);
    EXPECT_EQ(lines.first().mid(216), "9999");
}

} // namespace

// The records window writes the file from what it reads at the click: under
// another program's lock on term.db it names the file and keeps the earlier
// report; once the lock is gone, the same click writes it.
TEST_F(ReportFileTest, RecordsWindowUnderALockKeepsTheEarlierFile)
{
    p.sql("term.db", "INSERT INTO tdd_spr (tdd_id, name_f, data_log) VALUES (1, 'Алфа', '05.03.2004'), "
                     "(2, 'Бета', '06.03.2004')");
    p.state().ReportRecordIds = {1, 2};
    p.state().ReportRecordCount = 2;
    const QString path = tddFilePath(p.folder());
    const QByteArray earlier("earlier report\r\n");
    writeRaw(path, earlier);
    QWidget* w = p.open("svidTdd");
    ASSERT_NE(w, nullptr);
    p.messages().clear();
    {
        FileLock lock(QDir(p.folder()).filePath("term.db"));
        ASSERT_TRUE(lock.held());
        click(w, "file_gen");
        EXPECT_EQ(p.messages().shown(),
                  QStringList{"Файлът term.db е зает от друга програма и не може да бъде прочетен."});
        EXPECT_EQ(readFile(path), earlier);
    }
    p.messages().clear();
    click(w, "file_gen");
    EXPECT_EQ(p.messages().shown(), QStringList{"Справката за ТДД е във файла " + QDir::toNativeSeparators(path)});
    EXPECT_EQ(fileLines(readFile(path)).first().right(4), "0002");
}
