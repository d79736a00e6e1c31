#include "largestdataset.h"

#include "platform/db/database.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <random>

namespace
{

// Word pools for the generated texts; each must stay non-empty, since pick calls below(size) and
// below(0) has no valid range. A firm name joins one of these 24 words, one of 9 kinds and one of
// 4 legal forms, giving 864 combinations.
const QStringList firmWords = {
    QStringLiteral("Слънце"),  QStringLiteral("Балкан"),  QStringLiteral("Родопа"),
    QStringLiteral("Изгрев"),  QStringLiteral("Дъбрава"), QStringLiteral("Тракия"),
    QStringLiteral("Дунав"),   QStringLiteral("Звезда"),  QStringLiteral("Здраве"),
    QStringLiteral("Искра"),   QStringLiteral("Мелник"),  QStringLiteral("Калина"),
    QStringLiteral("Елица"),   QStringLiteral("Стрела"),  QStringLiteral("Меркурий"),
    QStringLiteral("Компас"),  QStringLiteral("Вега"),    QStringLiteral("Орхидея"),
    QStringLiteral("Явор"),    QStringLiteral("Бряст"),   QStringLiteral("Сокол"),
    QStringLiteral("Пеликан"), QStringLiteral("Марица"),  QStringLiteral("Янтра")};
const QStringList firmKinds = {
    QStringLiteral("Търговия"), QStringLiteral("Строй"), QStringLiteral("Агро"),
    QStringLiteral("Фарма"),    QStringLiteral("Транс"), QStringLiteral("Инвест"),
    QStringLiteral("Маркет"),   QStringLiteral("Трейд"), QStringLiteral("Консулт")};
const QStringList legalForms = {QStringLiteral("ЕООД"), QStringLiteral("ООД"), QStringLiteral("ЕТ"),
                                QStringLiteral("АД")};
const QStringList siteKinds = {QStringLiteral("Магазин"),          QStringLiteral("Кафе-аперитив"),
                               QStringLiteral("Аптека"),           QStringLiteral("Бензиностанция"),
                               QStringLiteral("Павилион"),         QStringLiteral("Ресторант"),
                               QStringLiteral("Хранителни стоки"), QStringLiteral("Книжарница"),
                               QStringLiteral("Автосервиз"),       QStringLiteral("Фризьорски салон")};
// 27 towns. Each contract, address and report record draws its town from here.
const QStringList towns = {
    QStringLiteral("София"),          QStringLiteral("Пловдив"),   QStringLiteral("Варна"),
    QStringLiteral("Бургас"),         QStringLiteral("Русе"),      QStringLiteral("Стара Загора"),
    QStringLiteral("Плевен"),         QStringLiteral("Сливен"),    QStringLiteral("Добрич"),
    QStringLiteral("Шумен"),          QStringLiteral("Перник"),    QStringLiteral("Хасково"),
    QStringLiteral("Ямбол"),          QStringLiteral("Пазарджик"), QStringLiteral("Благоевград"),
    QStringLiteral("Велико Търново"), QStringLiteral("Враца"),     QStringLiteral("Габрово"),
    QStringLiteral("Видин"),          QStringLiteral("Кърджали"),  QStringLiteral("Кюстендил"),
    QStringLiteral("Монтана"),        QStringLiteral("Ловеч"),     QStringLiteral("Силистра"),
    QStringLiteral("Търговище"),      QStringLiteral("Разград"),   QStringLiteral("Смолян")};
// 18 streets; address() and the report rows append a house number from 1 to 180 to the picked
// street.
const QStringList streets = {
    QStringLiteral("ул. Васил Левски"),       QStringLiteral("бул. България"),
    QStringLiteral("ул. Раковски"),           QStringLiteral("ул. Шипка"),
    QStringLiteral("бул. Христо Ботев"),      QStringLiteral("ул. Иван Вазов"),
    QStringLiteral("ул. Цар Симеон"),         QStringLiteral("ул. Гурко"),
    QStringLiteral("бул. Дондуков"),          QStringLiteral("ул. Славянска"),
    QStringLiteral("ул. Отец Паисий"),        QStringLiteral("бул. Цариградско шосе"),
    QStringLiteral("ул. Хан Аспарух"),        QStringLiteral("ул. Стефан Караджа"),
    QStringLiteral("ул. Алеко Константинов"), QStringLiteral("ж.к. Младост, бл."),
    QStringLiteral("ж.к. Люлин, бл."),        QStringLiteral("ул. Никола Вапцаров")};
const QStringList firstNames = {
    QStringLiteral("Иван"),  QStringLiteral("Георги"), QStringLiteral("Димитър"),  QStringLiteral("Николай"),
    QStringLiteral("Петър"), QStringLiteral("Христо"), QStringLiteral("Стоян"),    QStringLiteral("Тодор"),
    QStringLiteral("Васил"), QStringLiteral("Атанас"), QStringLiteral("Красимир"), QStringLiteral("Пламен")};
const QStringList surnames = {
    QStringLiteral("Петров"),   QStringLiteral("Иванов"),  QStringLiteral("Георгиев"),
    QStringLiteral("Димитров"), QStringLiteral("Николов"), QStringLiteral("Стоянов"),
    QStringLiteral("Христов"),  QStringLiteral("Тодоров"), QStringLiteral("Колев"),
    QStringLiteral("Маринов"),  QStringLiteral("Ангелов"), QStringLiteral("Илиев")};
const QStringList models = {QStringLiteral("КА-100"), QStringLiteral("КА-200 М"),   QStringLiteral("ФП-55"),
                            QStringLiteral("ЕК-01"),  QStringLiteral("ЕК-03 Плюс"), QStringLiteral("МК-12"),
                            QStringLiteral("ТК-7"),   QStringLiteral("ЕСФП-2")};
// Repair texts for the remont column of the dossier lines.
const QStringList repairs = {QStringLiteral("Профилактика"),
                             QStringLiteral("Смяна на печатащата глава"),
                             QStringLiteral("Препрограмиране на данъчните групи"),
                             QStringLiteral("Смяна на захранването"),
                             QStringLiteral("Почистване и настройка"),
                             QStringLiteral("Смяна на клавиатурата"),
                             QStringLiteral("Смяна на фискалната памет"),
                             QStringLiteral("Проверка след ремонт"),
                             QStringLiteral("Смяна на дисплея"),
                             QStringLiteral("Смяна на акумулатора")};

// Every helper draws through below, so each call uses up engine output in call order; that order
// is what keeps the data set the same for one size.
class Random
{
public:
    // Uniform in [0, n-1]; n must be at least 1. For example below(4) gives 0, 1, 2 or 3, so
    // `below(4) ? a : b` picks a three times in four.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(engine_); }
    const QString& pick(const QStringList& list) { return list[below(int(list.size()))]; }
    // n characters, each '0' to '9', with leading zeros allowed: digits(3) may give "047".
    QString digits(int n)
    {
        QString s;
        for (int i = 0; i < n; ++i)
            s += QChar(u'0' + below(10));
        return s;
    }
    // Day 1–28 is valid in every month, month 1–12, and the year lies in [fromYear,
    // fromYear+years-1]. In C++17 each chained arg's object is evaluated before its argument, so
    // the draws go day, month, year: draws 4, 2, 1 with date(2001, 8) give "05.03.2002".
    QString date(int fromYear, int years)
    {
        return QStringLiteral("%1.%2.%3")
            .arg(1 + below(28), 2, 10, QLatin1Char('0'))
            .arg(1 + below(12), 2, 10, QLatin1Char('0'))
            .arg(fromYear + below(years));
    }
    // "hh:mm" with hours 08–17 and minutes 00–59.
    QString time()
    {
        return QStringLiteral("%1:%2")
            .arg(8 + below(10), 2, 10, QLatin1Char('0'))
            .arg(below(60), 2, 10, QLatin1Char('0'));
    }
    QString firm()
    {
        return pick(firmWords) + QLatin1Char(' ') + pick(firmKinds) + QLatin1Char(' ') + pick(legalForms);
    }
    QString person() { return pick(firstNames) + QLatin1Char(' ') + pick(surnames); }
    // Town, street and a house number 1–180, so a site can be given a town other than the firm's.
    QString address(const QString& town)
    {
        return town + QStringLiteral(", ") + pick(streets) + QLatin1Char(' ') +
               QString::number(1 + below(180));
    }
    // Half the numbers are "0", two digits, a space and six digits, the other half "088" and seven
    // digits; both hold ten digits.
    QString phone()
    {
        return below(2) ? QStringLiteral("0") + digits(2) + QLatin1Char(' ') + digits(6)
                        : QStringLiteral("088") + digits(7);
    }

private:
    // Fixed seed, so every Random starts the same sequence.
    std::mt19937 engine_{20050301};
};

// Cuts the text to `width` and then pads it with spaces to exactly `width`: padded("abc", 5) gives
// "abc  ", and a 60-character firm padded to 50 loses its last 10.
QString padded(const QString& text, int width)
{
    return text.left(width).leftJustified(width, QLatin1Char(' '));
}

// Calls row(i) for i = 1..rows and runs insert with its values, all inside one transaction. The
// first failed insert rolls back and returns false, so a table is filled completely or not at all.
// With rows 0 only BEGIN and COMMIT run.
bool fill(Database& db, const QString& insert, int rows, const std::function<QVariantList(int)>& row)
{
    if (!db.exec(QStringLiteral("BEGIN")))
        return false;
    for (int i = 1; i <= rows; ++i)
        if (!db.exec(insert, row(i))) {
            db.exec(QStringLiteral("ROLLBACK"));
            return false;
        }
    return db.exec(QStringLiteral("COMMIT"));
}

} // namespace

bool generateDataSet(const QString& folder, int contractCount)
{
    // The product is taken in qint64 because 100000 × 100000 overflows int. Division truncates:
    // 100000 contracts give 10^10 / 32767 = 305185 dossier lines and 3×10^9 / 32767 = 91555 report
    // records. LargestContractCount gives exactly 100000 and 30000.
    const int dossierLineCount = int(qint64(contractCount) * LargestDossierLineCount / LargestContractCount);
    const int reportRecordCount = int(qint64(contractCount) * LargestReportRecordCount / LargestContractCount);
    const QDir data(QStringLiteral(FZ_DATA_DIR));
    const QDir out(folder);
    // Every schema in FZ_DATA_DIR, in name order, becomes <completeBaseName>.db, so term.sql
    // becomes term.db. An existing file stops the run with false, after any earlier files were
    // already created; the null error pointer means no message.
    const QStringList schemas = data.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    for (const QString& schema : schemas) {
        const QString file = out.filePath(QFileInfo(schema).completeBaseName() + QStringLiteral(".db"));
        if (QFileInfo::exists(file) || !Database::createFromSchema(data.filePath(schema), file, nullptr))
            return false;
    }
    // The one generator for all three tables; see the overview on order.
    Random rnd;

    Database kasi;
    // Opens the base_kasi.db just created. The insert below lists 20 columns against 20
    // placeholders, and the lambda returns 20 values in the same order.
    if (!kasi.open(folder, QStringLiteral("base_kasi.db")))
        return false;
    const bool contracts = fill(
        kasi,
        QStringLiteral(
            "INSERT INTO Kasi_all (Data, Data_Fisk, Variantt, End_Data, Model, Number_EKA, Number_FP, "
            "Ime_Obekt, Adres_Obekt, Dan_Sl, Dan_Number, Phone, Ime_Firma, Adres_Firma, phyn, mol, bulst, "
            "yn1, yn2, tx1) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
        contractCount, [&](int) {
            const QString town = rnd.pick(towns);
            // The site lies in the firm's town three times in four; otherwise its town is drawn
            // again.
            const QString siteTown = rnd.below(4) ? town : rnd.pick(towns);
            // Contracts are signed in 2000–2007. End_Data keeps the "dd.mm." of signedOn and adds
            // the next year, so "14.06.2003" gives "14.06.2004".
            const int year = 2000 + rnd.below(8);
            const QString signedOn = rnd.date(year, 1);
            // One draw in five. It sets both yn1 and tx1, so the two agree: a notified contract
            // has a date in the following year in tx1, the others a single space.
            const bool notified = rnd.below(5) == 0;
            // A braced list evaluates its elements left to right, which fixes the order of the rnd
            // calls inside each row.
            return QVariantList{
                signedOn,
                rnd.date(year, 1),
                QString::number(1 + rnd.below(3)),
                signedOn.left(6) + QString::number(year + 1),
                rnd.pick(models),
                QStringLiteral("ДТ") + rnd.digits(6),
                QStringLiteral("02") + rnd.digits(6),
                rnd.pick(siteKinds) + QStringLiteral(" \"") + rnd.pick(firmWords) + QLatin1Char('"'),
                rnd.address(siteTown),
                town,
                rnd.digits(10),
                rnd.phone(),
                rnd.firm(),
                rnd.address(town),
                rnd.below(10) == 0 ? 1 : 0,
                rnd.person(),
                rnd.digits(9),
                notified ? 1 : 0,
                rnd.below(12) == 0 ? 1 : 0,
                notified ? rnd.date(year + 1, 1) + QStringLiteral(" г.") : QStringLiteral(" ")};
        });
    if (!contracts)
        return false;

    Database sets;
    if (!sets.open(folder, QStringLiteral("sets.db")))
        return false;
    const bool dossier =
        fill(sets,
             QStringLiteral(
                 "INSERT INTO dosie (datain, hourin, remont, dataend, hourend, dataout, hourout, dognmbr, "
                 "servnmbr) VALUES (?,?,?,?,?,?,?,?,?)"),
             dossierLineCount, [&](int i) {
                 // One date in 2001–2008 serves as the in, end and out date of the line; only the
                 // three times differ.
                 const QString in = rnd.date(2001, 8);
                 // dognmbr is drawn from 1..contractCount. servnmbr is 1 + i/3 on two lines in
                 // three and a space otherwise: i = 1, 2 give 1 and i = 3..5 give 2, so one number
                 // covers about three consecutive lines.
                 return QVariantList{in + QStringLiteral(" г."),
                                     rnd.time(),
                                     rnd.pick(repairs),
                                     in + QStringLiteral(" г."),
                                     rnd.time(),
                                     in + QStringLiteral(" г."),
                                     rnd.time(),
                                     QString::number(1 + rnd.below(contractCount)),
                                     rnd.below(3) ? QString::number(1 + i / 3) : QStringLiteral(" ")};
             });
    if (!dossier)
        return false;

    Database term;
    if (!term.open(folder, QStringLiteral("term.db")))
        return false;
    // 45 tdd_spr columns. marks gets one placeholder per field, and the lambda must return 45
    // values in this order.
    const QStringList fields = {
        QStringLiteral("id1"),      QStringLiteral("dan_nmb"),    QStringLiteral("egn"),
        QStringLiteral("bulst"),    QStringLiteral("id2"),        QStringLiteral("name_f"),
        QStringLiteral("town_f"),   QStringLiteral("adres_f"),    QStringLiteral("uprav"),
        QStringLiteral("id3"),      QStringLiteral("obekt"),      QStringLiteral("town_o"),
        QStringLiteral("adres_o"),  QStringLiteral("tel_o"),      QStringLiteral("id4"),
        QStringLiteral("tdd_f"),    QStringLiteral("id5"),        QStringLiteral("model"),
        QStringLiteral("cru"),      QStringLiteral("id6"),        QStringLiteral("benz"),
        QStringLiteral("id7"),      QStringLiteral("nmb_sv"),     QStringLiteral("data_sv"),
        QStringLiteral("id8"),      QStringLiteral("nmb_fu"),     QStringLiteral("nmb_fp"),
        QStringLiteral("id9"),      QStringLiteral("name_s"),     QStringLiteral("town_s"),
        QStringLiteral("adres_s"),  QStringLiteral("tel_s"),      QStringLiteral("id10"),
        QStringLiteral("tehn"),     QStringLiteral("id11"),       QStringLiteral("data_svid"),
        QStringLiteral("data_dog"), QStringLiteral("data_prekr"), QStringLiteral("prekr_p"),
        QStringLiteral("id12"),     QStringLiteral("nmb_dog"),    QStringLiteral("data_start"),
        QStringLiteral("data_end"), QStringLiteral("data_log"),   QStringLiteral("tx1")};
    QStringList marks;
    for (int i = 0; i < fields.size(); ++i)
        marks << QStringLiteral("?");
    const bool reports =
        fill(term,
             QStringLiteral("INSERT INTO tdd_spr (%1) VALUES (%2)")
                 .arg(fields.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
             reportRecordCount, [&](int) {
                 const QString town = rnd.pick(towns);
                 const QString siteTown = rnd.pick(towns);
                 const QString day = rnd.date(2002, 6);
                 // Picks which of data_svid, data_dog and data_prekr holds `day`; the other two
                 // get ten spaces, the same width as a dd.mm.yyyy date. prekr_p is 1–4 only when
                 // event is 2, otherwise "0".
                 const int event = rnd.below(3);
                 const QString blank10 = QString(10, QLatin1Char(' '));
                 // The id fields hold the fixed markers "01" to "12". Free texts are padded to
                 // widths of 50, 25, 30 or 15 characters, and the id9 block holds the same fixed
                 // firm values on every record.
                 return QVariantList{
                     QStringLiteral("01"),
                     rnd.digits(10),
                     blank10,
                     rnd.digits(9),
                     QStringLiteral("02"),
                     padded(rnd.firm(), 50),
                     padded(town, 25),
                     padded(rnd.pick(streets) + QLatin1Char(' ') + QString::number(1 + rnd.below(180)), 50),
                     padded(rnd.person(), 50),
                     QStringLiteral("03"),
                     padded(rnd.pick(siteKinds), 50),
                     padded(siteTown, 25),
                     padded(rnd.pick(streets) + QLatin1Char(' ') + QString::number(1 + rnd.below(180)), 50),
                     padded(rnd.phone(), 15),
                     QStringLiteral("04"),
                     padded(town, 25),
                     QStringLiteral("05"),
                     padded(rnd.pick(models), 30),
                     QString(30, QLatin1Char(' ')),
                     QStringLiteral("06"),
                     QString(240, QLatin1Char(' ')),
                     QStringLiteral("07"),
                     padded(rnd.digits(4), 6),
                     rnd.date(1998, 4),
                     QStringLiteral("08"),
                     QStringLiteral("ДТ") + rnd.digits(6),
                     QStringLiteral("02") + rnd.digits(6),
                     QStringLiteral("09"),
                     padded(QStringLiteral("\"СЕРВИЗНА ФИРМА\""), 50),
                     padded(QStringLiteral("София"), 25),
                     padded(QStringLiteral("ул. Шипка 12"), 50),
                     padded(QStringLiteral("02 9876543"), 15),
                     QStringLiteral("10"),
                     padded(rnd.person(), 50),
                     QStringLiteral("11"),
                     event == 0 ? day : blank10,
                     event == 1 ? day : blank10,
                     event == 2 ? day : blank10,
                     event == 2 ? QString::number(1 + rnd.below(4)) : QStringLiteral("0"),
                     QStringLiteral("12"),
                     QString::number(1 + rnd.below(contractCount)),
                     day,
                     rnd.date(2003, 6),
                     day,
                     padded(town + QStringLiteral(", ул. Данъчна 1"), 50)};
             });
    // Contracts and dossier already returned early on failure, so this result alone decides the
    // outcome.
    return reports;
}
