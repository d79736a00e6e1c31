// Makes the guides' pictures from the programs' real windows: both programs
// run offscreen in temporary folders made from the shipped data files, with a
// few made-up contracts and the tests' fixed day (12.12.2026), and each
// window is painted into a PNG of the folder given.
//   fz_pictures FOLDER
#include "picture.h"

#include "support/harness.h"
#include "support/tedoraharness.h"
#include "platform/ui/windowregistry.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>

#include <cstdio>
#include <initializer_list>
#include <utility>

namespace
{
// The folder every picture goes into, set in main before any is made.
QString out;
// The pictures or windows that failed; any failure makes the exit code 1.
int failures = 0;

void save(const QImage& image, const char* name)
{
    // Each file made is named on standard output, and each failure on standard error through
    // savePicture.
    if (!savePicture(image, out, QString::fromLatin1(name)))
        ++failures;
    else
        std::printf("%s\n", qPrintable(QDir(out).filePath(QString::fromLatin1(name))));
}

// A window as its button opens it; counted as a failure when it does not open.
template <class Program> QWidget* opened(Program& p, const char* name)
{
    QWidget* w = p.open(QString::fromLatin1(name));
    settle();
    // A missing window counts once here. Every later use of the null pointer is skipped by its
    // caller without counting again.
    if (!w) {
        std::fprintf(stderr, "pictures: the window %s did not open\n", name);
        ++failures;
    }
    return w;
}

// Marks every visible button that has a tooltip, plus the controls `notes` names; does nothing for
// a window that did not open.
void marked(QWidget* w, const char* file, const QVector<Mark>& notes = {}, int column = 0)
{
    if (w)
        save(markedPicture(w, buttonMarks(w, notes, column)), file);
}

// Types each text into its box, as a user would.
void fill(QWidget* w, std::initializer_list<std::pair<const char*, const char*>> boxes)
{
    // Boxes are found by objectName, and the texts are taken as UTF-8, so Cyrillic literals come
    // through intact.
    for (const auto& [box, text] : boxes)
        setText(w, QString::fromLatin1(box), QString::fromUtf8(text));
}

// What a program said while its pictures were made, for whoever runs this.
void tell(const char* program, const QStringList& shown)
{
    for (const QString& text : shown)
        std::fprintf(stderr, "pictures: %s said: %s\n", program, qPrintable(text));
}

// Sends only a key press of Return to the box; a box that is not found is passed over without a
// failure.
void pressEnter(QWidget* w, const QString& box)
{
    if (auto* c = w->findChild<QWidget*>(box)) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(c, &press);
        settle();
    }
}

// Clicks `button` and answers Yes to what it asks.
template <class Program> void clickYes(Program& p, QWidget* w, const char* button)
{
    // Four Yes answers are given before the click, in case the button asks more than once.
    // clearAnswers afterwards drops the ones it did not use, so none of them answers a later
    // window's question.
    for (int i = 0; i < 4; ++i)
        p.messages().answer(true);
    click(w, QString::fromLatin1(button));
    settle();
    p.messages().clearAnswers();
}

// The made-up firm: its data, lists and contracts.
void fillFirm(TestProgram& p)
{
    p.sql("sets.db", "INSERT INTO FirmSettings (FirmName, FirmNameDoc, FirmAddress, FirmTown, FirmTaxNo,"
                     " FirmBulstat, FirmMol, ServicePhone, ServiceAddress, ServiceHead, Technician1, Technician2,"
                     " InvoiceIssuer, TddTown, VatBank, VatAccount, VatBankCode, ContractPhones) VALUES"
                     " ('Сервиз Пример ЕООД', 'Сервиз Пример ЕООД', 'гр. Пловдив, ул. Примерна 1', 'Пловдив', '2000000001',"
                     " '200000001', 'Иван Примеров', '032600600', 'гр. Пловдив, ул. Примерна 1', 'Иван Примеров',"
                     " 'Георги Иванов', 'Петър Николов', 'Мария Илиева', 'Пловдив', 'Примерна банка АД',"
                     " 'BG00XXXX00000000000001', 'XXXXBGSF', '032600600')");
    p.sql("list.db", "INSERT INTO models (model, svid_nmb, svid_data) VALUES"
                     " ('Пример ЕКАФП-10', '123456', '10.03.2020'), ('Пример ФПр-20', '234567', '05.06.2022')");
    p.sql("dann.db", "INSERT INTO models (model, svid_nmb) VALUES ('ТД на НАП Пловдив', 'бул. Цар Борис III Обединител 20'),"
                     " ('ТД на НАП София', 'ул. Аксаков 21')");
    p.sql("dann.db", "INSERT INTO serv (serv) VALUES ('Георги Иванов'), ('Петър Николов')");
    addContract(p, "Data = '20.11.2025', End_Data = '30.11.2026', Data_Fisk = '22.11.2025', Variantt = '1(Първи)',"
                   " Model = 'Пример ЕКАФП-10', Number_EKA = 'ПР001122', Number_FP = '36001122',"
                   " Ime_Firma = 'Кафе Ъгъла ЕТ', Adres_Firma = 'гр. Пловдив, ул. Райко Даскалов 3',"
                   " Ime_Obekt = 'Кафе Ъгъла', Adres_Obekt = 'гр. Пловдив, ул. Райко Даскалов 3',"
                   " Dan_Sl = 'ТД на НАП Пловдив', Dan_Number = '1000000002', bulst = '100000002',"
                   " Phone = '0888100200', mol = 'Стоян Колев'");
    addContract(p, "Data = '02.01.2026', End_Data = '31.12.2026', Data_Fisk = '05.01.2026', Variantt = '3(Трети)',"
                   " Model = 'Пример ФПр-20', Number_EKA = 'ПР004455', Number_FP = '36004455',"
                   " Ime_Firma = 'Аптека Здраве ООД', Adres_Firma = 'гр. Пловдив, бул. Руски 52',"
                   " Ime_Obekt = 'Аптека Здраве', Adres_Obekt = 'гр. Пловдив, бул. Руски 52',"
                   " Dan_Sl = 'ТД на НАП Пловдив', Dan_Number = '1000000003', bulst = '100000003',"
                   " Phone = '0877555444', phyn = 1, mol = 'Елена Димова'");
    // The third contract's number is kept, and the two dossier rows below are tied to it through
    // dognmbr.
    const int shown = addContract(
        p, "Data = '01.12.2026', End_Data = '30.11.2027', Data_Fisk = '03.12.2026', Variantt = '2(Втори)',"
           " Model = 'Пример ЕКАФП-10', Number_EKA = 'ПР007788', Number_FP = '36007788',"
           " Ime_Firma = 'Бакалия Зора ЕООД', Adres_Firma = 'гр. Пловдив, ул. Иван Вазов 14',"
           " Ime_Obekt = 'Магазин Зора', Adres_Obekt = 'гр. Пловдив, ул. Гладстон 7',"
           " Dan_Sl = 'ТД на НАП Пловдив', Dan_Number = '1000000004', bulst = '100000004',"
           " Phone = '0899123456', phyn = 1, mol = 'Зорница Петкова'");
    p.sql("sets.db", QStringLiteral("INSERT INTO dosie (datain, hourin, remont, dataend, hourend, dataout, hourout,"
                                    " dognmbr, servnmbr) VALUES"
                                    " ('03.12.2026', '09:30:00', 'Фискализация на ЕКАФП', '03.12.2026', '11:00:00',"
                                    " '03.12.2026', '11:15:00', '%1', ''),"
                                    " ('08.12.2026', '14:10:00', 'Смяна на ролката хартия, почистване',"
                                    " '08.12.2026', '14:40:00', '08.12.2026', '14:45:00', '%1', '')")
                         .arg(shown));
}

// The order matters: the firm-data picture is taken before fillFirm, so it shows the shipped
// files' values, and each window that stores something is pictured before its button is clicked.
void fiscoraPictures()
{
    TestProgram p;
    // The firm's data as the shipped files hold them, before anything is entered.
    marked(opened(p, "edit_firm"), "firm-data.png");
    fillFirm(p);

    QWidget* main = opened(p, "Servise");
    // Without the main window, none of this program's later pictures are made; opened has already
    // counted the one failure.
    if (!main)
        return;
    // With column 100, the buttons down the left side are numbered first. Search_dg gets an empty
    // note so it is marked even without a tooltip.
    marked(main, "main-window.png",
           {{QStringLiteral("phyn"), QStringLiteral("отметнато: телефонът се печата в договора и уведомлението")},
            {QStringLiteral("Search_dg"), QString()}},
           100);
    marked(opened(p, "maint3"), "lists.png");
    marked(opened(p, "edit_fu"), "device-models.png");
    marked(opened(p, "frmPrinter"), "printer.png");

    // The report record of the contract shown, stored as its button stores it.
    QWidget* record = opened(p, "svidMake");
    if (record) {
        marked(record, "report-record.png");
        // Clicked after its picture, so the picture shows the record before it is stored.
        clickYes(p, record, "Update");
    }

    QWidget* panel = opened(p, "maint");
    if (panel) {
        // The report periods are typed before Spravka is clicked. The window it opens is found by
        // name, and marked skips it without counting a failure when it is not there.
        fill(panel, {{"spr1", "01.12.2026"}, {"spr2", "31.12.2026"}, {"exp1", "01.11.2026"}, {"exp2", "31.12.2026"}});
        click(panel, "Spravka");
        settle();
        marked(p.state().windows().find(QStringLiteral("svidTdd")), "report-records.png");
        // Numbered as the first steps name them, the panel's groups in turn.
        save(markedPicture(panel, {{"spr1", "начало на периода на справката (дд.мм.гггг)"},
                                       {"spr2", "край на периода на справката"},
                                       {"sprcount1", "колко справки (или фискализирани ФУ) са намерени"},
                                       {"Spravka", "справките за периода: прозорецът със справките, после FISKAL.SER"},
                                       {"savepath", "записва четирите дати"},
                                       {"exp1", "начало на периода за договорите"},
                                       {"exp2", "край на периода за договорите"},
                                       {"expcount1", "колко договора са намерени"},
                                       {"Expired", "договорите, които изтичат през периода, с прегледа им"},
                                       {"Adres_Obekt2", "адресът на обекта на показаното ФУ"},
                                       {"Dan_sl2", "неговата данъчна дирекция"},
                                       {"FiskBuild", "ФУ, фискализирани през периода на справката"},
                                       {"MovePrev", "предишното ФУ от списъка"},
                                       {"MoveNext", "следващото ФУ от списъка"},
                                       {"Update", "записва двете полета над бутоните"},
                                       {"FiskDrop", "показаното ФУ не влиза в справката"},
                                       {"Gener", "отпечатва справката за фискализираните ФУ"},
                                       {"preview", "преглед на тази справка"},
                                       {"Iskane1", ""},
                                       {"Print_Dogovor", ""},
                                       {"Print_Dosie", ""},
                                       {"protfp1", ""},
                                       {"Molba1", "заявление за свидетелство на техник 1"},
                                       {"Molba2", "заявление за свидетелство на техник 2"},
                                       {"edit_f", "списъкът на моделите"},
                                       {"Factura", "регистърът на фактурите БЕЗ ДДС"},
                                       {"FactMake", ""},
                                       {"Exits", ""}}),
                 "tax-directorate-panel.png");
    }

    QWidget* reports = opened(p, "maint2");
    if (reports) {
        marked(reports, "reports-panel.png");
        fill(reports, {{"exp1", "01.11.2026"}, {"exp2", "31.12.2026"}});
        click(reports, "Expired");
        settle();
        marked(p.state().windows().find(QStringLiteral("Expir")), "expired-contracts.png");
    }

    QWidget* vat = opened(p, "factdds_make");
    if (vat) {
        // The invoice's first row is filled the way a user types it, and Enter in the price box
        // ends the row before the picture.
        fill(vat, {{"ime1(0)", "Абонаментно обслужване на ЕКАФП за 2027 г."},
                   {"br1(0)", "бр."},
                   {"kol1(0)", "1"},
                   {"edpr1(0)", "60,00"}});
        pressEnter(vat, "edpr1(0)");
        marked(vat, "vat-invoice.png");
        // Print is clicked after the picture, and its questions are answered Yes.
        clickYes(p, vat, "print");
    }
    marked(opened(p, "factdds_look"), "vat-invoices.png");
    marked(opened(p, "fact_make"), "plain-invoice.png");
    marked(opened(p, "Serv"), "service-protocol.png");
    marked(opened(p, "Progr"), "reprogramming-protocol.png");
    marked(opened(p, "protFpMake"), "memory-replacement-protocol.png");
    marked(opened(p, "Dosie_look"), "dossier.png");
    // The messages the program showed are reported on standard error only; they do not count as
    // failures.
    tell("Fiscora", p.messages().shown());
}

void tedoraPictures()
{
    TedoraProgram t;
    // The second program's firm data lives in free.db and is changed with UPDATE on its existing
    // row, not inserted.
    t.sql("free.db",
          "UPDATE serv SET Ime_Firma = 'Сервиз Пример ЕООД', Adres_Firma = 'гр. Пловдив, ул. Примерна 1',"
          " Adres_Obekt = 'гр. Пловдив, ул. Примерна 1', Dan_Number = '2000000001', bulst = '200000001',"
          " Phone = '032600600'");
    t.sql("list.db", "INSERT INTO models (model, svid_nmb, svid_data) VALUES ('Пример ЕКАФП-10', '123456', '10.03.2020')");
    t.sql("dann.db", "INSERT INTO serv (serv) VALUES ('Георги Иванов')");
    marked(opened(t, "Servise"), "tedora-main.png");
    marked(opened(t, "svidMake"), "tedora-report-record.png");
    marked(opened(t, "maint1"), "tedora-period.png");
    tell("Tedora", t.messages().shown());
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Fiscora"));
    // A missing or wrong argument exits with 2, apart from the 1 that failed pictures give.
    if (argc != 2 || !QDir(QString::fromLocal8Bit(argv[1])).exists()) {
        std::fprintf(stderr, "usage: fz_pictures FOLDER (an existing folder for the PNG files)\n");
        return 2;
    }
    out = QString::fromLocal8Bit(argv[1]);
    // The printer window lists no printer of this machine: the print system
    // it asks is one that is not there.
    qputenv("CUPS_SERVER", QDir(out).filePath(QStringLiteral(".no-print-server")).toLocal8Bit());
    // The second program's pictures are made even when the first's failed.
    fiscoraPictures();
    tedoraPictures();
    if (failures)
        std::fprintf(stderr, "pictures: %d pictures were not made\n", failures);
    return failures ? 1 : 0;
}
