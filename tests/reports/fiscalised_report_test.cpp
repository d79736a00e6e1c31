#include "fiscalised_fixture.h"

#include "platform/print/pagepainter.h"
#include "platform/print/templateregistry.h"
#include "register/fiscorastate.h"
#include "reports/fiscalisedlist.h"
#include "reports/sprtdd.h"

namespace
{

QString cell(const char* base, int row)
{
    return sprTDDRowField(QString::fromUtf8(base), row);
}

} // namespace

class FiscalisedReport : public FiscalisedFixture
{
protected:
    static QString day(int k) { return QDate(2004, 1, 1).addDays(k - 1).toString("dd.MM.yyyy"); }

    // `n` contracts, contract k fiscalised on day k of 2004, so a list runs
    // from the latest contract down to contract 1.
    void contracts(int n)
    {
        for (int k = 1; k <= n; ++k)
            addContract(day(k), QString::number(k));
    }

    // The list of the contracts fiscalised on days 1 to n.
    void listOf(int n)
    {
        build(day(1), day(n));
        ASSERT_EQ(p.state().FiscalisedCount, n);
    }

    void firm()
    {
        FirmSettings& f = p.state().firm;
        f.TddTown = "Варна";
        f.FirmNameDoc = "Сервиз ООД";
        f.FirmAddress = "Варна, ул. Първа 1";
        f.FirmTaxNo = "1031234567";
        f.ServiceAddress = "ул. Втора 2";
        f.ServicePhone = "052/123456";
        f.CertNumbers = "№ 12/2003";
    }

    // At each "Next Page": the first and the last row number the open preview shows.
    void watchPreview()
    {
        p.messages().onShow([this](const QString& text) {
            const PageModel* page = p.state().templates().find(kSprTDD);
            if (text == "Next Page" && page && p.state().templates().isShown(kSprTDD))
                waits << page->field(cell("Nmb1", 1)) + "-" + page->field(cell("Nmb1", 17));
        });
    }

    const PageModel* shownPage()
    {
        EXPECT_TRUE(p.state().templates().isShown(kSprTDD));
        return p.state().templates().find(kSprTDD);
    }

    QStringList waits;
};

TEST_F(FiscalisedReport, PrintsSeventeenDevicesAPageNumberedOnAsOneJob)
{
    firm();
    contracts(35);
    listOf(35);
    press("Gener");

    const auto& pages = p.printer().pages();
    ASSERT_EQ(pages.size(), 3);
    for (const auto& page : pages) {
        EXPECT_EQ(page.document, "SprTDD");
        EXPECT_EQ(page.job, pages[0].job); // one print job
        EXPECT_EQ(page.field("start2"), "На вниманието на ТДД - Варна");
        EXPECT_EQ(page.field("start3"),
                  "    от Сервиз ООД , Варна, ул. Първа 1.  Данъчен номер : 1031234567. "
                  "Адрес на сервиза : ул. Втора 2, тел.:052/123456. Удостоверения № 12/2003.");
        EXPECT_EQ(page.field("spr11"), "01.01.2004 г.");
        EXPECT_EQ(page.field("spr12"), "04.02.2004 г.");
        EXPECT_EQ(page.field(cell("Nmb1", 0)), "№");
        EXPECT_EQ(page.field(cell("Adres_Obekt1", 0)), "Адрес на Обекта");
    }
    // The heading's fixed texts, by their design names.
    QStringList labels;
    for (const PageItem& item : pages[0].page.items())
        if (item.kind == PageItem::Kind::Text && item.font.bold && item.font.points == 9.75)
            labels << item.name + "=" + item.text;
    EXPECT_EQ(labels, (QStringList{"Label2=Справка за Фискализираните Касови Апарати за периода ",
                                   "Label3=от", "Label4=до"}));
    // Position k in the list: contract 36 - k, fiscalised on its day.
    for (int k = 1; k <= 35; ++k) {
        const auto& page = pages[(k - 1) / 17];
        const int r = (k - 1) % 17 + 1;
        const QString c = QString::number(36 - k);
        EXPECT_EQ(page.field(cell("Nmb1", r)), QString::number(k));
        EXPECT_EQ(page.field(cell("Data_Fisk1", r)), day(36 - k));
        EXPECT_EQ(page.field(cell("Number_EKA1", r)), "EKA-" + c);
        EXPECT_EQ(page.field(cell("Adres_Obekt1", r)), "ул. " + c);
    }
    const auto& last = pages[2];
    EXPECT_EQ(last.field(cell("Model1", 1)), "Датекс");
    EXPECT_EQ(last.field(cell("Number_FP1", 1)), "FP-1");
    EXPECT_EQ(last.field(cell("Dan_sl1", 1)), "Варна");
    EXPECT_EQ(last.field(cell("Ime_Obekt1", 1)), "Обект 1");
    EXPECT_EQ(last.field(cell("Ime_Firma1", 1)), "Фирма 1");
    EXPECT_EQ(last.field(cell("Adres_Firma1", 1)), "гр. 1");
    EXPECT_EQ(last.field(cell("Dan_Number1", 1)), "1234");
    for (int r = 2; r <= 17; ++r)
        for (const QString& base : sprTDDRowBases())
            EXPECT_EQ(last.field(sprTDDRowField(base, r)), "") << base.toStdString() << r;
    EXPECT_FALSE(p.state().templates().isOpen(kSprTDD));
    EXPECT_TRUE(p.messages().shown().isEmpty());

    // A second print is a job of its own.
    press("Gener");
    ASSERT_EQ(pages.size(), 6);
    EXPECT_NE(pages[3].job, pages[0].job);
}

TEST_F(FiscalisedReport, PreviewWaitsOnNextPageAfterEachFullPage)
{
    contracts(34);
    watchPreview();
    const struct {
        int count;
        QStringList waits;  // first-last row number shown at each "Next Page"
        QString lastFirst;  // the first row of the page left open
        QString lastSecond; // its second row
    } cases[] = {
        {17, {"1-17"}, "1", "2"}, // a multiple of 17 ends on its last page, after "Next Page"
        {18, {"1-17"}, "18", ""}, // a partial last page, without a message
        {34, {"1-17", "18-34"}, "18", "19"},
        {3, {}, "1", "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        listOf(c.count);
        waits.clear();
        p.messages().clear();
        press("preview");
        EXPECT_EQ(waits, c.waits);
        EXPECT_EQ(p.messages().shown(), QStringList(c.waits.size(), "Next Page"));
        const PageModel* page = shownPage();
        ASSERT_TRUE(page);
        EXPECT_EQ(page->field(cell("Nmb1", 1)), c.lastFirst);
        EXPECT_EQ(page->field(cell("Nmb1", 2)), c.lastSecond);
        if (c.count == 3) {
            EXPECT_EQ(page->field(cell("Ime_Obekt1", 4)), ""); // the earlier preview's rows are gone
    }
    EXPECT_TRUE(p.printer().pages().isEmpty());
        }
}

TEST_F(FiscalisedReport, PrintsTheListAsCorrectedAndNeverRebuildsIt)
{
    contracts(10);
    listOf(10);
    press("preview");
    ASSERT_EQ(shownPage()->field(cell("Nmb1", 10)), "10");

    // Drop the third entry (contract 8) and correct the one that follows it
    // and is shown then (contract 7).
    for (int i = 0; i < 7; ++i)
        press("MovePrev");
    press("FiskDrop");
    ASSERT_EQ(shownBoxes(), (QStringList{"ул. 7", "Варна"}));
    setText(panel(), "Adres_Obekt2", "ул. Поправена 7");
    setText(panel(), "Dan_sl2", "Добрич");
    press("Update");
    // A row that went missing from the table is left out, not printed twice.
    p.sql("sets.db", "DELETE FROM Spravka WHERE Number = 5");
    // Another period typed but not saved changes nothing printed.
    setText(panel(), "spr1", "01.03.2005");

    press("preview");
    const PageModel* page = shownPage();
    const QStringList expected{"1", "2", "3", "4", "6", "7", "8", "9", "", ""};
    for (int r = 1; r <= 10; ++r)
        EXPECT_EQ(page->field(cell("Nmb1", r)), expected[r - 1]) << r;
    EXPECT_EQ(page->field(cell("Ime_Obekt1", 3)), "Обект 7");
    EXPECT_EQ(page->field(cell("Adres_Obekt1", 3)), "ул. Поправена 7");
    EXPECT_EQ(page->field(cell("Dan_sl1", 3)), "Добрич");
    EXPECT_EQ(page->field(cell("Ime_Obekt1", 5)), "Обект 4"); // position 6 after the missing 5
    EXPECT_EQ(page->field(cell("Ime_Obekt1", 9)), "");
    EXPECT_EQ(page->field("spr11"), "01.01.2004 г.");

    press("Gener");
    ASSERT_EQ(p.printer().pages().size(), 1);
    EXPECT_EQ(p.printer().pages()[0].field(cell("Nmb1", 8)), "9");
    EXPECT_FALSE(p.state().templates().isOpen(kSprTDD)); // printing closed the preview

    // The list, the shown entry and the table are as they were.
    EXPECT_EQ(p.state().FiscalisedCount, 9);
    EXPECT_EQ(p.state().FiscalisedPosition, 3);
    EXPECT_EQ(shownBoxes(), (QStringList{"ул. Поправена 7", "Добрич"}));
    setText(panel(), "Adres_Obekt2", "ул. Поправена 7а");
    press("Update");
    EXPECT_EQ(p.sql("sets.db", "SELECT Adres_Obekt FROM Spravka WHERE Number = 7")[0][0], "ул. Поправена 7а");
    EXPECT_EQ(spravkaRows().size(), 9);
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

TEST_F(FiscalisedReport, AnUnreadableSavedDateClosesThePreviewAndStops)
{
    contracts(3);
    listOf(3);
    press("preview");
    ASSERT_TRUE(shownPage());

    const char* savedPeriods[][2] = {{"'31.02.2004'", "'31.12.2004'"}, {"'01.01.2004'", "NULL"}};
    for (const auto& period : savedPeriods) {
        p.sql("sets.db", QString("UPDATE Path SET spr1 = %1, spr2 = %2").arg(period[0], period[1]));
        for (const char* button : {"preview", "Gener"}) {
            p.messages().clear();
            press(button);
            EXPECT_EQ(p.messages().shown(), QStringList{"Грешна дата."}) << button;
            EXPECT_FALSE(p.state().templates().isOpen(kSprTDD));
        }
    }
    // Also with an empty list.
    press("FiskDrop");
    press("FiskDrop");
    press("FiskDrop");
    ASSERT_EQ(p.state().FiscalisedCount, 0);
    p.messages().clear();
    press("preview");
    EXPECT_EQ(p.messages().shown(), QStringList{"Грешна дата."});
    EXPECT_TRUE(p.printer().pages().isEmpty());
}

TEST_F(FiscalisedReport, AnEmptyListGivesNothingAndNoMessage)
{
    // Before any list is built, and after a period without devices.
    p.sql("sets.db", "UPDATE Path SET spr1 = '01.01.2004', spr2 = '31.01.2004'");
    press("Gener");
    press("preview");
    contracts(2);
    closePanel();
    build("01.01.2005", "31.01.2005");
    ASSERT_EQ(count(), "Няма фискализирани.");
    press("Gener");
    press("preview");
    EXPECT_TRUE(p.printer().pages().isEmpty());
    EXPECT_FALSE(p.state().templates().isShown(kSprTDD));
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

TEST_F(FiscalisedReport, AFiveDigitPositionPrintsWhole)
{
    // A list of 10000 entries of which only the last still has its row.
    p.sql("sets.db", "INSERT INTO Spravka (Number, Data_Fisk) VALUES (10000, '01.01.2004')");
    FiscoraState& s = p.state();
    for (int n = 1; n <= 10000; ++n)
        s.FiscalisedNumbers.append(n);
    s.FiscalisedCount = s.FiscalisedPosition = 10000;
    QString error;
    auto spravka = Database::openTable(p.folder(), "sets.db", "Spravka", &error);
    ASSERT_TRUE(spravka) << error.toStdString();

    FillFiscalisedReport(s, "01.01.2004", "31.12.2004", *spravka, ReportOutput::Print);
    ASSERT_EQ(p.printer().pages().size(), 1);
    const PageItem* number = p.printer().pages()[0].page.item(cell("Nmb1", 1));
    ASSERT_TRUE(number);
    EXPECT_EQ(number->text, "10000");
    EXPECT_EQ(layoutLines(number->text, number->font, number->width, number->height), QStringList{"10000"});
    EXPECT_EQ(p.printer().pages()[0].field(cell("Data_Fisk1", 1)), "01.01.2004");
    EXPECT_EQ(p.printer().pages()[0].field(cell("Nmb1", 2)), "");
}
