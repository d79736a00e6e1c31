// The currency of an invoice follows its date: issued before 01.01.2026 in
// leva, from that day on in euro, and never changed by a later print, a
// reprint or a correction.
#include "vat_fixture.h"

#include "invoices/plain/factura.h"

#include <QProcess>
#include <QStandardPaths>

namespace
{

struct Side {
    QDate day;
    const char* date;  // as stored
    const char* words; // of the total 1,21
    const char* vatCaption;
    const char* plainCaption;
};
// The last day of the lev and the first of the euro; the total 1,21 shows
// the gender of one in both.
const Side kSides[] = {
    {QDate(2025, 12, 31), "31.12.2025", "един лев и двадесет и една стотинки.", "стойност лв.",
     "СТОЙНОСТ ЛВ."},
    {QDate(2026, 1, 1), "01.01.2026", "едно евро и двадесет и един цента.", "стойност EUR", "СТОЙНОСТ EUR"},
};

// Every text the page carries, fixed and filled, by name where it has one.
QStringList pageTexts(const PageModel& page)
{
    QStringList texts;
    for (const PageItem& item : page.items())
        if (item.kind == PageItem::Kind::Text || item.kind == PageItem::Kind::Field)
            texts << item.name + u'=' + item.text;
    return texts;
}

// The printed pages as the PDF carries them, without blanks (the extraction
// may close up or spread letters); empty when poppler's tool is missing.
QString pdfText(const CapturingPrinter& printer, const QString& folder)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        return {};
    const QString path = folder + "/invoice.pdf";
    EXPECT_TRUE(printer.writePdf(path));
    QProcess tool;
    tool.start("pdftotext", {"-enc", "UTF-8", path, "-"});
    EXPECT_TRUE(tool.waitForFinished(30000));
    const QString text = QString::fromUtf8(tool.readAllStandardOutput()).remove(' ').remove('\n');
    EXPECT_FALSE(text.isEmpty()) << "no text in " << path.toStdString();
    return text;
}

QString squeezed(const char* text)
{
    return QString::fromUtf8(text).remove(' ');
}

// An invoice issued on 31.12.2025 from `issue`, printed again after midnight
// from the same window (it keeps its day) and reprinted from the register
// in 2026: every page carries the texts of the first. Gives the register.
QWidget* printAcrossTheEuro(TestProgram& p, QWidget* issue, const char* registerName)
{
    click(issue, "print");
    EXPECT_EQ(p.printer().pages().size(), 1);
    const QStringList first = pageTexts(p.printer().pages().value(0).page);

    p.clock().setToday(QDate(2026, 1, 1));
    click(issue, "print");
    EXPECT_EQ(text(issue, "data"), "31.12.2025 г.");
    issue->close();
    settle();

    p.clock().setToday(QDate(2026, 3, 2));
    QWidget* look = p.open(registerName);
    EXPECT_NE(look, nullptr);
    if (!look)
        return nullptr;
    EXPECT_EQ(text(look, "slov1"), kSides[0].words);
    click(look, "print");
    EXPECT_EQ(p.printer().pages().size(), 3);
    for (qsizetype page = 1; page < p.printer().pages().size(); ++page)
        EXPECT_EQ(pageTexts(p.printer().pages()[page].page), first) << "page " << page;
    return look;
}

// ------------------------------------------------------------------ VAT invoices

struct VatCurrency : VatInvoiceTest {
    QWidget* issue(const QDate& day)
    {
        p.clock().setToday(day);
        QWidget* w = openIssue();
        EXPECT_NE(w, nullptr);
        type(w, "ime1(0)", "Ремонт");
        type(w, "edpr1(0)", "1,01");
        return w;
    }
    QString caption(int copy)
    {
        return p.printer().pages().last().page.fixedText(facturaField("valuta", copy));
    }
};
FZ_ON_BOTH_ENGINES(VatCurrency);

TEST_P(VatCurrency, PrintedOnEitherSideOfTheEuroItsWordsAndLabelAreInTheCurrencyOfItsDay)
{
    for (const Side& side : kSides) {
        SCOPED_TRACE(side.date);
        p.sql("maint.db", "DELETE FROM facturi");
        p.printer().clear();
        QWidget* w = issue(side.day);
        click(w, "print");

        EXPECT_EQ(text(w, "slov1"), side.words);
        EXPECT_EQ(rows("data, alll, slov1").value(0), (QVector<QVariant>{side.date, "1,21", side.words}));
        ASSERT_EQ(p.printer().pages().size(), 1);
        for (int copy : {0, 1}) {
            EXPECT_EQ(printed("slov11", copy), side.words);
            EXPECT_EQ(printed("data1", copy), QString(side.date) + " г.");
            EXPECT_EQ(caption(copy), side.vatCaption);
        }
        const QString pdf = pdfText(p.printer(), p.folder());
        if (!pdf.isEmpty()) {
            EXPECT_EQ(pdf.count(squeezed(side.vatCaption)), 2) << pdf.toStdString();
            EXPECT_EQ(pdf.count(squeezed(side.words)), 2) << pdf.toStdString();
        }
        w->close();
        settle();
    }
    EXPECT_TRUE(p.messages().shown().isEmpty()) << p.messages().shown().join('|').toStdString();
}

TEST_P(VatCurrency, AnInvoiceOf2025StaysInLevaThroughLaterPrintsReprintsAndCorrections)
{
    QWidget* look = printAcrossTheEuro(p, issue(QDate(2025, 12, 31)), "factdds_look");
    ASSERT_NE(look, nullptr);

    // Corrected: the new total is spelled in leva.
    type(look, "kol1(0)", "2");
    pressEnter(look, "kol1(0)");
    EXPECT_EQ(text(look, "slov1"), "два лева и четиридесет и две стотинки.");
    click(look, "print");
    EXPECT_EQ(caption(0), "стойност лв.");
    EXPECT_EQ(printed("slov11", 1), "два лева и четиридесет и две стотинки.");
    EXPECT_EQ(rows("data, alll, slov1"),
              (QVector<QVector<QVariant>>{{"31.12.2025", "2,42", "два лева и четиридесет и две стотинки."}}));
    EXPECT_TRUE(p.messages().shown().isEmpty()) << p.messages().shown().join('|').toStdString();
}

TEST_P(VatCurrency, AnInvoiceFirstPrintedInEuroTakesEachLaterDayAndStaysInEuro)
{
    QWidget* w = issue(QDate(2026, 1, 1));
    click(w, "print");
    p.clock().setToday(QDate(2026, 1, 2));
    click(w, "print");
    EXPECT_EQ(rows("data, slov1"), (QVector<QVector<QVariant>>{{"02.01.2026", kSides[1].words}}));
    EXPECT_EQ(caption(1), "стойност EUR");
}

// A window opened on the last day of the lev and printed on the first of the
// euro issues a euro invoice: the words follow the day of the print.
TEST_P(VatCurrency, AWindowOpenedIn2025AndFirstPrintedIn2026IssuesAnEuroInvoice)
{
    QWidget* w = issue(QDate(2025, 12, 31));
    pressEnter(w, "edpr1(0)");
    EXPECT_EQ(text(w, "slov1"), kSides[0].words);
    p.clock().setToday(QDate(2026, 1, 1));
    click(w, "print");
    EXPECT_EQ(text(w, "slov1"), kSides[1].words);
    EXPECT_EQ(text(w, "data"), "01.01.2026 г.");
    EXPECT_EQ(rows("data, slov1"), (QVector<QVector<QVariant>>{{"01.01.2026", kSides[1].words}}));
    EXPECT_EQ(printed("slov11"), kSides[1].words);
    EXPECT_EQ(caption(0), "стойност EUR");
}

// The register spells and labels each stored invoice in its own currency:
// by its date, and where that does not read, by the words it was stored with.
TEST_P(VatCurrency, TheRegisterKeepsEachStoredInvoiceInItsOwnCurrency)
{
    const struct {
        const char* date;
        const char* words;
        bool euro;
    } cases[] = {
        {"'05.03.2004'", "NULL", false},
        {"'31.12.2025'", "'сто евро и нула цента.'", false},
        {"'01.01.2026'", "NULL", true},
        {"'12.12.2026'", "'сто лева и нула стотинки.'", true},
        {"'по-късно'", "'сто евро и нула цента.'", true},
        {"NULL", "'сто лева и нула стотинки.'", false},
        {"NULL", "'словом'", false},
    };
    p.clock().setToday(QDate(2026, 6, 1));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.date) + " " + c.words);
        p.sql("maint.db", "DELETE FROM facturi");
        addInvoice("data, kol1, edpr1, slov1", QStringLiteral("%1, '1', '1,01', %2").arg(c.date, c.words));
        QWidget* look = openRegister();
        ASSERT_NE(look, nullptr);
        click(look, "print");
        const Side& side = kSides[c.euro ? 1 : 0];
        EXPECT_EQ(printed("slov11"), side.words);
        EXPECT_EQ(caption(0), side.vatCaption);
        EXPECT_EQ(rows("slov1").value(0).value(0), side.words);
        look->close();
        settle();
        p.messages().clear(); // an unreadable date says "Грешна дата." when shown
    }
}

// ---------------------------------------------------------------- plain invoices

struct PlainCurrency : EngineTest {
    TestProgram p;
    QWidget* w = nullptr;

    void SetUp() override
    {
        p.sql("base_kasi.db",
              "INSERT INTO Kasi_all (Number, Ime_Firma, Dan_Number) VALUES (5, 'Звезда ЕООД', '1')");
        ASSERT_NE(p.open("Servise"), nullptr);
        p.messages().clear();
    }
    void issue(const QDate& day)
    {
        p.clock().setToday(day);
        w = p.open("fact_make");
        ASSERT_NE(w, nullptr);
        setText(w, "ime1", "Ремонт");
        setText(w, "alll", "1.21");
    }
    void enterTotal(QWidget* window, const QString& total)
    {
        setText(window, "alll", total);
        emit control<QLineEdit>(window, "alll")->returnPressed();
    }
    QVector<QVector<QVariant>> stored()
    {
        return p.sql("base_kasi.db", "SELECT data, alll, slov1 FROM facturi ORDER BY fnmb");
    }
    QString printed(const char* field) { return p.printer().pages().last().field(field); }
    QString caption(int copy)
    {
        return p.printer().pages().last().page.fixedText(facturaPairName("Label15", copy));
    }
};
FZ_ON_BOTH_ENGINES(PlainCurrency);

TEST_P(PlainCurrency, PrintedOnEitherSideOfTheEuroItsWordsAndLabelAreInTheCurrencyOfItsDay)
{
    for (const Side& side : kSides) {
        SCOPED_TRACE(side.date);
        p.sql("base_kasi.db", "DELETE FROM facturi");
        p.printer().clear();
        issue(side.day);
        click(w, "print");

        EXPECT_EQ(text(w, "slov1"), side.words);
        EXPECT_EQ(stored(), (QVector<QVector<QVariant>>{{side.date, "1,21 ", side.words}}));
        ASSERT_EQ(p.printer().pages().size(), 1);
        for (const char* field : {"slov11", "slov12"})
            EXPECT_EQ(printed(field), side.words) << field;
        EXPECT_EQ(printed("data1"), QString(side.date) + " г.");
        EXPECT_EQ(caption(0), side.plainCaption);
        EXPECT_EQ(caption(1), side.plainCaption);
        const QString pdf = pdfText(p.printer(), p.folder());
        if (!pdf.isEmpty()) {
            EXPECT_EQ(pdf.count(squeezed(side.plainCaption)), 2) << pdf.toStdString();
            EXPECT_EQ(pdf.count(squeezed(side.words)), 2) << pdf.toStdString();
        }
        w->close();
        settle();
    }
    EXPECT_TRUE(p.messages().shown().isEmpty()) << p.messages().shown().join('|').toStdString();
}

TEST_P(PlainCurrency, AnInvoiceOf2025StaysInLevaThroughLaterPrintsReprintsAndCorrections)
{
    issue(QDate(2025, 12, 31));
    QWidget* look = printAcrossTheEuro(p, w, "fact_look");
    ASSERT_NE(look, nullptr);

    // Corrected: the new total is spelled in leva.
    enterTotal(look, "2,42");
    EXPECT_EQ(text(look, "slov1"), "два лева и четиридесет и две стотинки.");
    click(look, "print");
    EXPECT_EQ(caption(1), "СТОЙНОСТ ЛВ.");
    EXPECT_EQ(printed("slov12"), "два лева и четиридесет и две стотинки.");
    EXPECT_EQ(stored(), (QVector<QVector<QVariant>>{
                            {"31.12.2025", "2,42 ", "два лева и четиридесет и две стотинки."}}));
    EXPECT_TRUE(p.messages().shown().isEmpty()) << p.messages().shown().join('|').toStdString();
}

TEST_P(PlainCurrency, AWindowOpenedIn2025AndFirstPrintedIn2026IssuesAnEuroInvoice)
{
    issue(QDate(2025, 12, 31));
    enterTotal(w, "1.21");
    EXPECT_EQ(text(w, "slov1"), kSides[0].words);
    p.clock().setToday(QDate(2026, 1, 1));
    click(w, "print");
    EXPECT_EQ(text(w, "slov1"), kSides[1].words);
    EXPECT_EQ(stored(), (QVector<QVector<QVariant>>{{"01.01.2026", "1,21 ", kSides[1].words}}));
    EXPECT_EQ(caption(0), "СТОЙНОСТ EUR");

    // Its later prints take each new day and stay in euro.
    p.clock().setToday(QDate(2026, 1, 2));
    click(w, "print");
    EXPECT_EQ(stored(), (QVector<QVector<QVariant>>{{"02.01.2026", "1,21 ", kSides[1].words}}));
    EXPECT_EQ(printed("slov11"), kSides[1].words);
}

TEST_P(PlainCurrency, TheRegisterKeepsAnEuroInvoiceInEuro)
{
    p.sql("base_kasi.db", "INSERT INTO facturi (fnmb, data, alll, slov1) VALUES (3, '02.01.2026', '1,21 ',"
                          " 'едно евро и двадесет и един цента.')");
    QWidget* look = p.open("fact_look");
    ASSERT_NE(look, nullptr);
    enterTotal(look, "2");
    EXPECT_EQ(text(look, "slov1"), "две евро и нула цента.");
    click(look, "Preview");
    ASSERT_NE(p.state().templates().find(kFactura), nullptr);
    EXPECT_EQ(p.state().templates().find(kFactura)->fixedText("Label15(0)"), "СТОЙНОСТ EUR");
}

} // namespace
