// Both programs write FISKAL.SER in one format: the same records, entered
// through each program's report-record window with the same firm, lists and
// clock, give files that are equal byte for byte, except the last character
// of line "11" of a record that is no termination (Fiscora "0", Tedora " ").
#include "support/harness.h"
#include "support/tedoraharness.h"

#include "reports/file/reportfile.h"
#include "platform/ui/windowregistry.h"

#include <QFile>
#include <QHash>

#include <iterator>

#include <gtest/gtest.h>

namespace
{

const QDate kToday(2026, 3, 20);

// The firm as typed into each program's firm window.
const QString kFirmName = "Сервиз Бета ЕООД";
const QString kFirmAddress = "София, ул. Граф Игнатиев 12";
const QString kServiceAddress = "Пловдив, ул. Марица 7";
const QString kFirmPhone = "032 556677";
const QString kFirmTaxNo = "1234567890";
const QString kFirmBulstat = "121212121";

enum Event { Issue = 1, Conclusion = 2, Termination = 3 };

// A report record: the boxes typed over the preset, the event and, for a
// termination, the reason's digit. nmb_eka tells the records apart in the file.
struct Entry {
    const char* what;
    Event event;
    char reason; // '1', '2', '3'; 0 for no termination
    QHash<QString, QString> boxes;
};

// What every record types; each entry changes some of it.
const QHash<QString, QString> kBoxes = {
    {"dan_nmb", "1234567890"},
    {"egene", ""},
    {"bulst", "123456789"},
    {"firma", "Фирма Алфа ООД"},
    {"f_town", "София"},
    {"f_addres", "ул. Шипка 3"},
    {"mol1", "Иван Петров"},
    {"obekt", "Магазин №1"},
    {"ob_town", "Варна"},
    {"ob_adres", "ул. Раковски 10"},
    {"ob_phone", "052 112233"},
    {"f_tdd", "ТДД Варна"},
    {"model", "Тремол М20"},
    {"cru", ""},
    {"kolonki", ""},
    {"sv_nmb", "1234"},
    {"sv_data", "12.3.2020"},
    {"nmb_fp", "123"},
    {"s_tehn", "Петър Димов"},
};

const QString kLong = QString("Дълго име Ъъ ").repeated(25); // 325 characters

const Entry kEntries[] = {
    {"issue of a certificate", Issue, 0, {{"nmb_eka", "ZK000001"}, {"s_data", "05.03.2026"}}},
    {"conclusion with an ЕГН",
     Conclusion,
     0,
     {{"nmb_eka", "ZK000002"},
      {"dan_nmb", ""},
      {"egene", "8001011234"},
      {"s_data", "4.3.26"},
      {"cru", "ЦРУ 5"},
      {"kolonki", "2 колонки"}}},
    {"termination for theft", Termination, '1', {{"nmb_eka", "ZK000003"}, {"s_data", "10.03.2026"}}},
    {"termination for loss", Termination, '2', {{"nmb_eka", "ZK000004"}, {"s_data", "10.03.2026"}}},
    {"termination for destruction", Termination, '3', {{"nmb_eka", "ZK000005"}, {"s_data", "1-3-2026"}}},
    {"long texts cut at their widths",
     Issue,
     0,
     {{"nmb_eka", "ZK000006"},
      {"firma", "  " + kLong},
      {"f_addres", kLong},
      {"mol1", kLong},
      {"obekt", kLong},
      {"ob_adres", kLong},
      {"f_tdd", kLong},
      {"cru", kLong},
      {"kolonki", kLong},
      {"dan_nmb", "123456789012"},
      {"bulst", "BG1234567890"},
      {"nmb_fp", "1234567890"},
      {"sv_nmb", "12345678"},
      {"ob_phone", "0888 123 456 789 000"},
      {"s_data", "31.03.2026"}}},
    {"today's date for an empty one", Conclusion, 0, {{"nmb_eka", "ZK000007"}, {"s_data", ""}}},
    {"outside the period", Issue, 0, {{"nmb_eka", "ZK000008"}, {"s_data", "01.04.2026"}}},
};
const int kInPeriod = int(std::size(kEntries)) - 1;

const QString kQuestion = "Данните ще бъдат записани. Сигурни ли сте?";
const QString kFromDate = "01.03.2026";
const QString kToDate = "31.03.2026";

// The same lists in each program's folder.
template <class Program> void addLists(Program& p)
{
    p.sql("dann.db", "INSERT INTO serv (serv) VALUES ('Иван Колев'), ('Петър Димов')");
    p.sql("list.db",
          "INSERT INTO models (model, svid_nmb, svid_data) VALUES ('Тремол М20', '1234', '12.03.2020')");
}

// Types the entry into a report-record window and saves it.
template <class Program> void enter(Program& p, QWidget* w, const Entry& e, const QString& reason)
{
    QHash<QString, QString> boxes = kBoxes;
    boxes.insert(e.boxes);
    for (auto it = boxes.cbegin(); it != boxes.cend(); ++it)
        setText(w, it.key(), it.value());
    setChecked(w, QString("Option%1").arg(int(e.event)), true);
    if (e.event == Termination)
        setText(w, "s_reason", reason);
    p.messages().clear();
    save(p, w);
    // An empty date is not read: today's date takes its place.
    const QStringList expected =
        boxes.value("s_data").isEmpty() ? QStringList{"Грешна дата.", kQuestion} : QStringList{kQuestion};
    EXPECT_EQ(p.messages().shown(), expected) << e.what;
}

// The open window of that name; a failure when it is not open.
template <class Program> QWidget* opened(Program& p, const QString& name)
{
    settle();
    QWidget* w = p.state().windows().find(name);
    if (!w)
        ADD_FAILURE() << "the window " << name.toStdString() << " is not open";
    return w;
}

// What happens between two files written from one records window.
enum class Rewrite { No, AfterAMovedDate };

// The period's file as the user writes it: the period window from the main
// window, the period typed, its selection in the records window, and there
// the file button. With AfterAMovedDate the file is written once more after
// the record of ZK000005 was given the day of ZK000003 and ZK000004 (the
// later file is answered). Answers the file's bytes.
template <class Program>
QByteArray writeReportFile(Program& p, QWidget* main, const QString& periodWindow,
                           const QString& recordsWindow, const QString& recordsFile, Rewrite rewrite)
{
    click(main, "Spr_TDD");
    QWidget* period = opened(p, periodWindow);
    if (!period)
        return {};
    setText(period, "spr1", kFromDate);
    setText(period, "spr2", kToDate);
    click(period, "Spravka");
    QWidget* records = opened(p, recordsWindow);
    if (!records)
        return {};
    p.messages().clear();
    click(records, "file_gen");
    if (rewrite == Rewrite::AfterAMovedDate) {
        p.sql(recordsFile, "UPDATE tdd_spr SET data_log = '10.03.2026' WHERE tdd_id = 5");
        p.messages().clear();
        click(records, "file_gen");
    }
    EXPECT_EQ(p.messages().shown().size(), 1);
    EXPECT_TRUE(p.messages().shown().value(0).endsWith("FISKAL.SER"))
        << p.messages().shown().value(0).toStdString();
    QFile file(tddFilePath(p.folder()));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << file.fileName().toStdString() << ": " << file.errorString().toStdString();
        return {};
    }
    return file.readAll();
}

// Fiscora: the firm in its firm window, the records through its entry window
// opened from the main window for the contract it shows, the file through
// the tax-directorate panel and its records window.
QByteArray fiscoraFile(Rewrite rewrite = Rewrite::No)
{
    TestProgram p;
    p.clock().setToday(kToday);
    addLists(p);
    addContract(p,
                "Data = '01.03.2026', End_Data = '28.02.2027', Model = 'Тремол М20', Number_EKA = 'ZK1', "
                "Number_FP = '1', Dan_Sl = 'ТДД Варна', Dan_Number = '999', Ime_Firma = 'Договорна', "
                "Adres_Firma = 'Русе, ул. Дунав 1', Ime_Obekt = 'Кафе', Adres_Obekt = 'Русе, пл. Свобода 2', "
                "mol = 'Мария', bulst = '999'");

    QWidget* firm = p.open("edit_firm");
    if (!firm)
        return {};
    const QPair<const char*, QString> firmBoxes[] = {
        {"FirmName", kFirmName},       {"FirmNameDoc", kFirmName},
        {"FirmAddress", kFirmAddress}, {"ServiceAddress", kServiceAddress},
        {"ServicePhone", kFirmPhone},  {"FirmTaxNo", kFirmTaxNo},
        {"FirmBulstat", kFirmBulstat},
    };
    for (const auto& [box, value] : firmBoxes)
        setText(firm, box, value);
    click(firm, "Update");
    click(firm, "Exits");
    settle();

    QWidget* main = p.open("Servise");
    if (!main)
        return {};
    for (const Entry& e : kEntries) {
        click(main, "TDD");
        QWidget* w = opened(p, "svidMake");
        if (!w)
            return {};
        setText(w, "tdd_adres", "ул. Данъчна 1"); // Fiscora's own box
        const QStringList reasons = {"1 - Кражба на ФУ", "2 - Загубване на ФУ", "3 - Унищожаване на ФУ"};
        enter(p, w, e, e.reason ? reasons.value(e.reason - '1') : QString());
        click(w, "Exits");
        settle();
    }

    return writeReportFile(p, main, "maint", "svidTdd", "term.db", rewrite);
}

// Tedora: the firm in its main window, the records through its entry window
// one after another, the file through its period window and records window.
QByteArray tedoraFile(Rewrite rewrite = Rewrite::No)
{
    TedoraProgram p;
    p.clock().setToday(kToday);
    addLists(p);

    QWidget* main = p.open("Servise");
    if (!main)
        return {};
    const QPair<const char*, QString> firmBoxes[] = {
        {"Ime_Firma", kFirmName}, {"Adres_Firma", kFirmAddress}, {"Adres_Obekt", kServiceAddress},
        {"Phone", kFirmPhone},    {"Dan_Number", kFirmTaxNo},    {"bulst", kFirmBulstat},
    };
    for (const auto& [box, value] : firmBoxes)
        setText(main, box, value);
    click(main, "Update");

    click(main, "TDD");
    QWidget* w = opened(p, "svidMake");
    if (!w)
        return {};
    for (const Entry& e : kEntries) {
        click(w, "AddNew");
        enter(p, w, e, e.reason ? QString(QChar(e.reason)) : QString());
    }

    return writeReportFile(p, main, "maint1", "svidGen", "free.db", rewrite);
}

QList<QByteArray> lines(const QByteArray& file)
{
    QList<QByteArray> list = file.split('\n');
    if (!list.isEmpty() && list.last().isEmpty())
        list.removeLast();
    return list; // each keeps its CR
}

QString byteText(const QByteArray& line, qsizetype at)
{
    if (at >= line.size())
        return "the line's end";
    return QString("0x%1").arg(uchar(line[at]), 2, 16, QChar('0'));
}

// Every line where the files differ beyond the one allowed character, with
// the record (by its device number), the line's code and the first byte that
// differs; empty when they agree. A record line "11" that is no termination
// must end in "0" in Fiscora's file and in a blank in Tedora's.
QStringList differences(const QByteArray& fiscora, const QByteArray& tedora,
                        const QList<QByteArray>& terminations)
{
    const QList<QByteArray> f = lines(fiscora);
    const QList<QByteArray> t = lines(tedora);
    QStringList found;
    if (f.size() != t.size())
        found << QString("Fiscora's file has %1 lines, Tedora's %2").arg(f.size()).arg(t.size());
    for (qsizetype i = 0; i < qMin(f.size(), t.size()); ++i) {
        const QByteArray& a = f[i];
        QByteArray b = t[i];
        QString where = QString("line %1 (\"%2\")").arg(i + 1).arg(QString::fromLatin1(a.left(2)));
        const bool recordLine = i >= 1 && i < f.size() - 1;
        if (recordLine) {
            const qsizetype first = i - (i - 1) % 11;
            const QByteArray device = f.value(first + 7).mid(2, 8);
            where += QString(" of record %1").arg(QString::fromLatin1(device));
            if ((i - 1) % 11 == 10 && !terminations.contains(device)) {
                // The one promised difference, at the character before CR.
                if (a.size() >= 2 && b.size() == a.size() && a.right(2) == "0\r" && b.right(2) == " \r")
                    b[b.size() - 2] = '0';
                else
                    found << where + ": expected Fiscora's last character \"0\" and Tedora's blank";
            }
        }
        if (a == b)
            continue;
        qsizetype at = 0;
        while (at < a.size() && at < b.size() && a[at] == b[at])
            ++at;
        found << QString("%1, byte %2: Fiscora %3, Tedora %4")
                     .arg(where)
                     .arg(at + 1)
                     .arg(byteText(a, at), byteText(b, at));
    }
    return found;
}

// The device numbers' last digits of the file's records, in file order.
QByteArray devicesOf(const QByteArray& file)
{
    const QList<QByteArray> written = lines(file);
    QByteArray devices;
    for (qsizetype line = 1 + 7; line < written.size() - 1; line += 11)
        devices += written[line].mid(9, 1);
    return devices;
}

QList<QByteArray> terminationDevices()
{
    QList<QByteArray> terminations;
    for (const Entry& e : kEntries)
        if (e.event == Termination)
            terminations << e.boxes.value("nmb_eka").toLatin1();
    return terminations;
}

// The programs' data on a server for as long as it lives.
struct OnServer {
    OnServer() { testEngine() = Engine::Server; }
    ~OnServer() { testEngine() = Engine::Files; }
};

} // namespace

TEST(BothPrograms, TheSameRecordsGiveTheSameReportFile)
{
    const QByteArray fiscora = fiscoraFile();
    const QByteArray tedora = tedoraFile();

    // Not two empty files agreeing: every record of the period is there, in
    // the order of its event date, and the header counts them.
    const QList<QByteArray> written = lines(fiscora);
    ASSERT_EQ(written.size(), 2 + kInPeriod * 11) << fiscora.toStdString();
    const QString period = kFromDate + kToDate + QString("%1\r").arg(kInPeriod, 4, 10, QChar('0'));
    EXPECT_TRUE(written.first().endsWith(period.toLatin1())) << written.first().toStdString();
    EXPECT_EQ(devicesOf(fiscora), "5213476");

    const QStringList found = differences(fiscora, tedora, terminationDevices());
    EXPECT_TRUE(found.isEmpty()) << found.join("\n").toStdString();
}

// The file's order is the data's own (log date, then key), never the order
// an earlier file left the selection in: a record moved onto a day of two
// others goes among them by its key. So the same records give the same
// bytes on a server as on files, in both programs.
TEST(BothPrograms, TheSameRecordsGiveTheSameBytesOnAServerAsOnFiles)
{
    const QByteArray fiscora = fiscoraFile(Rewrite::AfterAMovedDate);
    const QByteArray tedora = tedoraFile(Rewrite::AfterAMovedDate);
    QByteArray fiscoraServer, tedoraServer;
    {
        OnServer server;
        fiscoraServer = fiscoraFile(Rewrite::AfterAMovedDate);
        tedoraServer = tedoraFile(Rewrite::AfterAMovedDate);
    }
    ASSERT_EQ(lines(fiscora).size(), 2 + kInPeriod * 11);
    EXPECT_EQ(devicesOf(fiscora), "2134576");
    EXPECT_EQ(fiscoraServer, fiscora);
    EXPECT_EQ(tedoraServer, tedora);
    const QStringList found = differences(fiscora, tedora, terminationDevices());
    EXPECT_TRUE(found.isEmpty()) << found.join("\n").toStdString();
}
