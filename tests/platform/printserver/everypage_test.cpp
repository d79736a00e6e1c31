// Every page Fiscora prints, sent by the program's printer to the 10 mm
// queues of a print server of the test's own, with all its ink measured from
// what the server received. (Tedora prints nothing.)
#include "serverfixture.h"

#include "platform/print/pagepainter.h"
#include "platform/print/printer.h"
#include "platform/print/sheet.h"
#include "platform/print/templateregistry.h"
#include "platform/print/testpage.h"
#include "support/harness.h"

#include <QMap>
#include <QMarginsF>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{

// Long enough to wrap in any field of any page, as a firm's or a site's
// name and address can be.
const QString kLong = QStringLiteral("ЕТ „Стефанова-Александрова – Търговия и Услуги“ ЕООД, гр. Велико Търново, "
                                     "ул. „Цар Иван Асен II“ № 128, вх. Б, ет. 4, ап. 17, тел. 0888 123 456");

// The sheet of the queues as the printer takes it from them (points).
constexpr QSizeF kQueueSheet(595, 842);
// How far a measured edge may lie from where it was meant to go: the pixel
// that measuring rounds to and one more that the renderer may snap glyphs
// and lines to.
constexpr double kInkSlack = 2 * kInkPixel;

// Every template of Fiscora by its design name.
const char* const kTemplates[] = {"Dogovor",   "Iskane",       "Dosie",       "Prot_progr", "Prot_serv", "protfp",
                                  "Svidetelstvo", "Factura_dds", "Factura", "Molba",      "SprTDD"};

void fillFirm(FirmSettings& f)
{
    f.FirmName = "Сервиз Бета-Електроникс Интернешънъл ЕООД";
    f.FirmNameDoc = f.FirmName;
    f.ServiceHead = "Петър Стоянов Александров";
    f.CertNumbers = "№ 101/2003, № 102/2004 и № 1034/2011";
    f.ServiceAddress = "гр. Велико Търново, ул. „Опълченска“ № 128, ет. 3";
    f.FirmAddress = f.ServiceAddress;
    f.ContractPhones = "02 987 65 43, 0888 123 456";
    f.Technician1 = "Иван Димитров Техников";
    f.Technician2 = "Георги Петров Монтьоров";
    f.TechnicianPhone = "0888 123 456";
    f.FirmTown = "Велико Търново";
    f.FirmTaxNo = "1234567890";
    f.ServicePhone = "062 123 456";
    f.TddTown = "Велико Търново";
}

// A page as the program handed it to its printer.
struct Captured {
    QString document;
    PageModel page;
};

// The pages of every print of Fiscora, job by job: the main window's three
// prints of a contract with long texts, the blank forms of the reports panel
// and the certificate application, then every template filled with a long
// text in each of its fields.
QVector<QVector<Captured>> printEveryPage()
{
    TestProgram p;
    fillFirm(p.state().firm);
    p.sql("base_kasi.db",
          "INSERT INTO Kasi_all (Data, End_Data, Data_Fisk, Variantt, Model, Number_EKA, Number_FP, Dan_Sl,"
          " Dan_Number, bulst, Ime_Firma, Adres_Firma, Ime_Obekt, Adres_Obekt, Phone, phyn, mol) VALUES"
          " ('05.03.2024', '04.03.2027', '06.03.2024', '2(Втори)', 'Датекс DP-50 Мини Плюс', 'DT12345678',"
          " '0212345678', 'Велико Търново', '1234567890', '831234567',"
          " 'ЕТ „Стефанова-Александрова – Търговия и Услуги“ ЕООД',"
          " 'гр. Велико Търново, ул. „Цар Иван Асен II“ № 128, вх. Б, ет. 4, ап. 17',"
          " 'Денонощен магазин за хранителни стоки „При Гошо и Пешо“',"
          " 'гр. Горна Оряховица, ж.к. „Пролет“, бл. 12, вх. В, партер', '0888 123 456, 062 654 321', 1,"
          " 'Александра Стефанова Александрова')");
    QWidget* contract = p.open("Servise");
    for (const char* button : {"Print_Dogovor", "Iskane1", "Print_Dosie"})
        click(contract, button);
    QWidget* reports = p.open("maint2");
    for (const char* button : {"Iskane1", "Print_Dogovor", "Print_Dosie", "protfp1"})
        click(reports, button);
    click(p.open("maint"), "Molba1");

    TemplateRegistry& templates = p.state().templates();
    for (const char* name : kTemplates) {
        PageModel* page = templates.fill(name);
        EXPECT_TRUE(page) << name;
        if (!page)
            continue;
        for (const QString& field : page->fieldNames())
            page->setField(field, kLong);
        QString error;
        EXPECT_TRUE(templates.print(name, &error)) << name << ": " << error.toStdString();
    }
    EXPECT_TRUE(p.messages().shown().isEmpty()) << p.messages().shown().join('\n').toStdString();

    QMap<int, QVector<Captured>> jobs;
    for (const CapturingPrinter::Page& page : p.printer().pages())
        jobs[page.job].append({page.document, page.page});
    return jobs.values().toVector();
}

class EveryPage : public PrintServerFixture
{
protected:
    static void SetUpTestSuite() { startServer(); }
    static void TearDownTestSuite() { stopServer(); }
};

} // namespace

// Each page lies inside the printable area, ink and all: one that fits at
// its true size, one wider or taller than the area shrunk to fit it. Where
// the ink lies is what the printer worked out from the page.
TEST_F(EveryPage, NoPageOfFiscoraPutsInkOutsideTheArea10MmMarginsLeave)
{
    const QVector<QVector<Captured>> jobs = printEveryPage();
    qsizetype pageCount = 0;
    for (const auto& job : jobs)
        pageCount += job.size();
    ASSERT_EQ(pageCount, 3 + 5 + std::size(kTemplates));

    for (const Queue& q : kQueues) {
        if (q.margin == 0)
            continue;
        SCOPED_TRACE(q.name);
        makeDefault(q.name);
        const QList<int> before = server_->jobs(q.name);
        QTemporaryDir dir;
        RecordedMessages messages;
        {
            SystemPrinter printer(dir.path(), messages);
            for (const auto& job : jobs) {
                QString error;
                printer.startDocument(job.first().document);
                for (const Captured& c : job)
                    ASSERT_TRUE(printer.printPage(c.document, c.page, &error)) << error.toStdString();
                ASSERT_TRUE(printer.endDocument(&error)) << error.toStdString();
            }
        }
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.join('\n').toStdString();
        const QList<int> sent = server_->jobs(q.name).mid(before.size());
        ASSERT_EQ(sent.size(), jobs.size());
        for (qsizetype j = 0; j < jobs.size(); ++j) {
            const QVector<InkedPage> pages = receivedInk(sent[j]);
            ASSERT_EQ(pages.size(), jobs[j].size());
            for (qsizetype i = 0; i < pages.size(); ++i) {
                const Captured& c = jobs[j][i];
                SCOPED_TRACE(c.document.toStdString() + ", page " + std::to_string(i + 1) + " of job " +
                             std::to_string(j + 1));
                const QRectF ink = pages[i].ink;
                EXPECT_TRUE(inkInside(ink, q.printable()))
                    << "ink " << describe(ink) << ", printable " << describe(q.printable());

                // True size where the ink fits, else shrunk just enough.
                const QRectF model = inkBounds(c.page);
                const QRectF inkPoints(model.topLeft() / 20, model.size() / 20);
                const double scale = std::min({1.0, q.printable().width() / inkPoints.width(),
                                               q.printable().height() / inkPoints.height()});
                EXPECT_NEAR(ink.width(), inkPoints.width() * scale, kInkSlack) << describe(ink);
                EXPECT_NEAR(ink.height(), inkPoints.height() * scale, kInkSlack) << describe(ink);
                // Where the printer meant the ink to go is where it went, so
                // what it measured on the page is what the page marks.
                const QRectF placed = placeOnSheet(QSizeF(c.page.widthTwips(), c.page.heightTwips()) / 20,
                                                   inkPoints, q.printable(), kQueueSheet);
                const QRectF meant(placed.topLeft() + inkPoints.topLeft() * scale, inkPoints.size() * scale);
                const QMarginsF off(ink.left() - meant.left(), ink.top() - meant.top(),
                                    ink.right() - meant.right(), ink.bottom() - meant.bottom());
                EXPECT_LT(std::max({std::abs(off.left()), std::abs(off.top()), std::abs(off.right()),
                                    std::abs(off.bottom())}),
                          kInkSlack)
                    << "ink " << describe(ink) << ", meant " << describe(meant);
            }
        }
    }
}
