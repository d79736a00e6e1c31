// The blank forms of both panels and the certificate application Molba.
#include "support/harness.h"

#include "platform/print/pagepainter.h"
#include "platform/print/templateregistry.h"
#include "reports/molbatemplate.h"

#include <QFontMetricsF>
#include <QHash>
#include <QLineF>

#include <gtest/gtest.h>

namespace
{

class BlankForms : public EngineTest
{
protected:
    // Each field gets a distinct value so a printed line shows which setting it came from.
    // FirmName and FirmNameDoc differ, as do Technician1 and Technician2. The writes go through a
    // reference to p.state().firm, so every panel opened later in the test reads them.
    void SetUp() override
    {
        FirmSettings& f = p.state().firm;
        f.FirmName = "Бета ЕООД";
        f.FirmNameDoc = "Сервиз Бета ЕООД";
        f.ServiceHead = "Петър Стоянов";
        f.CertNumbers = "№ 101/2003";
        f.ServiceAddress = "София, ул. Опълченска 8";
        f.ContractPhones = "02 987";
        f.Technician1 = "Иван Техников";
        f.Technician2 = "Георги Монтьоров";
        f.TechnicianPhone = "0888 1";
        f.FirmTown = "София";
        f.FirmTaxNo = "1234567890";
        f.ServicePhone = "02 111";
    }

    // The one page a click printed, its fields by name.
    QHash<QString, QString> printed(QWidget* panel, const char* button)
    {
        // Clearing first leaves pages() holding only what this click printed. Without it, pages
        // from an earlier click would break the size check and first() would return an old page.
        p.printer().clear();
        click(panel, button);
        // This is EXPECT, not ASSERT, so a wrong count is reported with the button name and the
        // helper still returns. An empty printer gives an empty hash, which then fails the
        // callers' comparisons instead of reading first() on nothing.
        EXPECT_EQ(p.printer().pages().size(), 1) << button;
        QHash<QString, QString> fields;
        if (p.printer().pages().isEmpty())
            return fields;
        const PageModel& page = p.printer().pages().first().page;
        for (const QString& name : page.fieldNames())
            fields.insert(name, page.field(name));
        return fields;
    }

    // p is a fixture member, so each test gets a fresh TestProgram with SetUp's firm settings and
    // an empty printer history.
    TestProgram p;
};
FZ_ON_BOTH_ENGINES(BlankForms);

TEST_P(BlankForms, EachFormCarriesTheFirmsLinesAndNoContract)
{
    // Each row holds the button to click, the document name the printer must record for it, and
    // the fields with their exact expected text. An empty string means the field is printed blank,
    // not missing.
    const struct {
        const char* button;
        const char* document;
        QHash<QString, QString> fields;
    } forms[] = {
        {"Iskane1", "Iskane", {{"Model", " "}, {"Number_EKA", ""}, {"Number_FP", ""}}},
        {"Print_Dogovor",
         "Dogovor",
         {{"start2", "     1. Бета ЕООД, представляван от Петър Стоянов , наричан за краткост по-долу СЕРВИЗ и:"},
          {"start3", "Бета ЕООД Е УПЪЛНОМОЩЕН ОТ ДАМТН ДА ПОДДЪРЖА ЕЛЕКТРОННИ КАСОВИ АПАРАТИ С"},
          {"start33", "ФИСКАЛНА ПАМЕТ С УДОСТОВЕРЕНИЯ № 101/2003"},
          {"start4", "ЗА КОНТАКТИ : София, ул. Опълченска 8, тел.: 02 987"},
          {"Number", ""}, {"Data", ""}, {"Data1", ""}, {"Ime_Firma", ""}, {"Adres_Firma", ""}, {"Phone", ""},
          {"Model", ""}, {"Number_EKA", ""}, {"Adres_Obekt", ""}, {"Ime_Obekt", ""}, {"End_Data", ""},
          {"Variantt", ""}}},
        {"Print_Dosie",
         "Dosie",
         {{"Model", ""}, {"Dan_sl", ""}, {"Number_EKA", ""}, {"Number_FP", ""}, {"Ime_Firma", ""},
          {"Ime_Obekt", ""}, {"Data_Fisk", ""}}},
        {"protfp1",
         "protfp",
         {{"start2", "Сервизна Фирма : Сервиз Бета ЕООД, София, ул. Опълченска 8"},
          {"start3", "Иван Техников , тел.: 0888 1"},
          {"start4", "2.                         представител на Сервизна фирма гр. София"},
          {"obekt", ""}, {"mol1", ""}, {"egn", ""}, {"nmb_fp", ""}, {"oborotc", ""}}},
    };
    // Both panels are opened once. Each form is printed first from "maint2", and that page is the
    // reference for the print from "maint".
    QWidget* reports = p.open("maint2");
    QWidget* tax = p.open("maint");
    for (const auto& f : forms) {
        const QHash<QString, QString> page = printed(reports, f.button);
        EXPECT_EQ(p.printer().pages().value(0).document, f.document);
        for (auto it = f.fields.cbegin(); it != f.fields.cend(); ++it)
            EXPECT_EQ(page.value(it.key(), "<none>"), it.value()) << f.button << " " << it.key().toStdString();
        // The second print must give an identical hash, key for key and value for value, including
        // fields absent from the table. printed() clears the printer again, so the first page is
        // not counted twice.
        EXPECT_EQ(printed(tax, f.button), page) << "both panels print the same " << f.button;
        // A blank print must not leave its template open in the registry, or a later fill could
        // start from that page.
        EXPECT_FALSE(p.state().templates().isOpen(f.document)) << f.document;
    }
    // None of the eight prints (four forms, two panels) may raise a message.
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

TEST_P(BlankForms, ABlankOverAnOpenPreviewCarriesNoneOfItsDataAndClosesIt)
{
    TemplateRegistry& templates = p.state().templates();
    // ASSERT guards the dereference below. fill() returns the live page of the named template,
    // which the test then writes into directly.
    PageModel* dosie = templates.fill("Dosie");
    ASSERT_NE(dosie, nullptr);
    const QStringList filled = dosie->fieldNames();
    // Each field gets "чужд " plus its own name, so a failing expectation shows which field leaked
    // into the blank.
    for (const QString& name : filled)
        dosie->setField(name, "чужд " + name);
    // Both templates are left filled and previewed before any button is clicked. This is the state
    // a blank print has to discard.
    templates.preview("Dosie");
    PageModel* protfp = templates.fill("protfp");
    for (const QString& name : protfp->fieldNames())
        protfp->setField(name, "чужд " + name);
    templates.preview("protfp");

    QWidget* panel = p.open("maint2");
    for (const char* button : {"Print_Dosie", "protfp1"}) {
        // printed() checks each click gives one page, and every value on it must be free of the
        // filled-in prefix.
        const QHash<QString, QString> page = printed(panel, button);
        for (auto it = page.cbegin(); it != page.cend(); ++it)
            EXPECT_FALSE(it.value().startsWith("чужд")) << button << " " << it.key().toStdString();
    }
    // 7 + 15 * 7 - 1 evaluates to 111, so the check requires at least 112 field names on the
    // filled page.
    EXPECT_GT(filled.size(), 7 + 15 * 7 - 1) << "the dossier's rows are among its fields";
    // After the blank prints, neither template is still open, and the earlier Dosie preview is no
    // longer shown.
    EXPECT_FALSE(templates.isOpen("Dosie"));
    EXPECT_FALSE(templates.isOpen("protfp"));
    EXPECT_FALSE(templates.isShown("Dosie"));
}

TEST_P(BlankForms, TheApplicationNamesOneTechnicianAndNoDevice)
{
    QWidget* tax = p.open("maint");
    const QHash<QString, QString> first = printed(tax, "Molba1");
    EXPECT_EQ(p.printer().pages().value(0).document, "Molba");
    // start2 joins FirmNameDoc and ServiceAddress with a comma and no space. start3 combines
    // FirmTaxNo and ServicePhone. Device and contract fields print a single space, not an empty
    // string.
    const QHash<QString, QString> expected = {
        {"start2", "Сервиз Бета ЕООД,София, ул. Опълченска 8"},
        {"start3", "Дан.№ 1234567890 , тел.: 02 111"},
        {"Tehnik", "Иван Техников"},
        {"Model", " "}, {"Number_EKA", " "}, {"Number_FP", " "},
        {"Number", " "}, {"Data", " "}, {"End_Data", " "},
    };
    EXPECT_EQ(first, expected);

    // take() removes Tehnik from the second page and returns it, so the second page must name
    // Technician2. What remains must equal the first page minus its Tehnik, so the two buttons
    // differ only in that field.
    QHash<QString, QString> second = printed(tax, "Molba2");
    EXPECT_EQ(second.take("Tehnik"), "Георги Монтьоров");
    QHash<QString, QString> firstRest = first;
    firstRest.remove("Tehnik");
    EXPECT_EQ(second, firstRest);
    EXPECT_FALSE(p.state().templates().isOpen("Molba"));
}

// This is a plain TEST: it reads molbaDesign() directly, needs no program or engine, and runs
// once.
TEST(Molba, PageHoldsItsTextsAndFieldsInPlace)
{
    const PageModel page = molbaDesign();
    EXPECT_EQ(page.widthTwips(), 10845);
    EXPECT_EQ(page.heightTwips(), 15330);

    // Positions and widths are in twips, the same unit as the page size above, and sizes are in
    // points. underline is true only for the three firm lines.
    const struct {
        const char* name;
        int left, width;
        double points;
        bool underline;
    } fields[] = {
        {"start2", 4440, 6375, 9.75, true}, {"start3", 5400, 4635, 9.75, true},
        {"Tehnik", 120, 5235, 9.75, true},  {"Model", 600, 3615, 12, false},
        {"Number_EKA", 4920, 2295, 12, false}, {"Number_FP", 7560, 2775, 12, false},
        {"Number", 1800, 1335, 9.75, false}, {"Data", 3360, 1935, 9.75, false},
        {"End_Data", 6960, 2175, 9.75, false},
    };
    // The count of nine, together with the nine-row table, means every field on the page is
    // checked below.
    EXPECT_EQ(page.fieldNames().size(), 9);
    for (const auto& f : fields) {
        const PageItem* item = page.item(f.name);
        ASSERT_NE(item, nullptr) << f.name;
        EXPECT_EQ(item->left, f.left) << f.name;
        EXPECT_EQ(item->width, f.width) << f.name;
        EXPECT_EQ(item->font.family, "Arial");
        EXPECT_EQ(item->font.points, f.points) << f.name;
        EXPECT_TRUE(item->font.bold && item->font.italic) << f.name;
        EXPECT_EQ(item->font.underline, f.underline) << f.name;
        // The right edge must stay on the page. For start2: 4440 + 6375 = 10815, within 10845.
        EXPECT_LE(item->left + item->width, 10845) << f.name;
    }

    // Every fixed text once, top to bottom as the form reads.
    const char* texts[] = {
        "Попълва се от данъчнозадълженото лице",
        "ДО",
        "ТДД",
        "Данъчно подразделение",
        "гр.(с.)",
        "Входящ №_____________/______________________г.",
        "Приел молбата_________________________________",
        "(подпис / име)",
        "М О Л Б А",
        "от",
        "(собствено,бащино,фамилно име)",
        "ЕГН:",
        "в качеството си на",
        "(представляващ собственик или упълномощено лице)",
        "на",
        "(наименование на данъчнозадълженото лице)",
        "Номер от НДР_______________________________________  БУЛСТАТ_________________________________",
        "Регистарция по ДДС: 1 - Да; 2 - Не",
        "Населено място:______________________________________Община:_________________________________________",
        "Адрес на управление: ул.,№",
        "Телефон:_____________________Телекс:________________Факс:_________________e-mail:______________________",
        "Данъчно подразделение по месторегистрация:",
        "(наименование на данъчното подразделение)",
        "Моля да ми бъде издадено/преиздадено свидетелство за регистрация на фискално устройство поради",
        "(пускане в действие или промяна на данни в свидетелството за регистрация на фискалното устройство)",
        "в",
        "(наименование на търговския обект)",
        "Вид търговски обект:",
        "(хранителни/нехранителни стоки,заведение за общ.хранене,услуги-сервиз,ателие,аптека и други или "
        "бензино(газо)станция)",
        "Преобладаваща дейност:",
        "Населено място:",
        "Община:",
        "Адрес на обекта: ул.,№",
        "Телефон:",
        "Факс:",
        "(модел на фиск.у-во,за ЕСФП-с центр.рег.у-во-модел)",
        "(инд.№ фискално устройство)",
        "(инд.№ ФП)",
        "Въведена в експлоатация от сервизна фирма:",
        "(наименование,адрес,телефон на сервизната фирма)",
        "(собствено и фамилно име, ЕГН на сервизния техник)",
        "Договор №",
        "/",
        "Важи до",
        "Към настоящия момент фискалното устройство е / не е регистрирано в ДП към ТДД",
        "      Декларирам че посочената в този формуляр информация е вярна и точна. Известно ми е, че за "
        "неверни данни нося отговорност по НК.",
        "Дата:",
        "Подпис:",
        "(печат на данъчнозадълженото лице)",
        "Гр.",
    };
    // Only Text items are collected; Line items and fields are skipped.
    QStringList onPage;
    for (const PageItem& item : page.items())
        if (item.kind == PageItem::Kind::Text)
            onPage << item.text;
    for (const char* t : texts)
        EXPECT_EQ(onPage.count(QString::fromUtf8(t)), 1) << t;
    EXPECT_EQ(onPage.size(), int(std::size(texts)));

    // top() returns the top of the first Text item with exactly that text, or -1 when there is
    // none, which fails the equalities below.
    const auto top = [&page](const char* text) {
        for (const PageItem& item : page.items())
            if (item.kind == PageItem::Kind::Text && item.text == QString::fromUtf8(text))
                return item.top;
        return -1;
    };
    // Two texts share top 0.
    EXPECT_EQ(top("Попълва се от данъчнозадълженото лице"), 0);
    EXPECT_EQ(top("ДО"), 0);
    EXPECT_EQ(top("М О Л Б А"), 2580);
    EXPECT_EQ(top("Договор №"), 11880);
    EXPECT_EQ(top("Към настоящия момент фискалното устройство е / не е регистрирано в ДП към ТДД"), 12360);
    EXPECT_EQ(top("Дата:"), 14280);
    for (const PageItem& item : page.items())
        if (item.kind == PageItem::Kind::Text && item.text == "М О Л Б А") {
            EXPECT_TRUE(item.font.bold && item.font.points == 18);
        }
}

// What reaches paper: every fixed text whole (only a blank for hand entry
// may run out at its box's edge), and no ruled line through a text.
TEST(Molba, EveryFixedTextReachesThePageWholeAndNoRuleCrossesIt)
{
    const PageModel page = molbaDesign();
    // Each Line item becomes a rectangle from its left/top corner over its width and height.
    // normalized() makes negative extents positive, so a line running left or up still overlaps
    // correctly. A horizontal rule has zero height.
    QVector<QRectF> rules;
    for (const PageItem& item : page.items())
        if (item.kind == PageItem::Kind::Line)
            rules.append(QRectF(QPointF(item.left, item.top), QPointF(item.left + item.width, item.top + item.height))
                             .normalized());
    for (const PageItem& item : page.items()) {
        if (item.kind != PageItem::Kind::Text)
            continue;
        // Each text box must lie within the page horizontally.
        EXPECT_TRUE(item.left >= 0 && item.left + item.width <= page.widthTwips()) << item.text.toStdString();
        const QStringList lines = layoutLines(item.text, item.font, item.width, item.height, item.wrap);
        // Lines are joined with spaces and both sides are simplified, so wrapping and runs of
        // spaces do not count. Only lost or changed words make drawn differ from whole.
        const QString drawn = lines.join(' ').simplified();
        const QString whole = item.text.simplified();
        // The one allowed shortfall is a text ending in '_' whose drawn part also ends in '_' and
        // is a prefix of the whole: a blank cut at the box's edge. Any other difference must fail.
        if (!(whole.endsWith('_') && drawn.endsWith('_') && whole.startsWith(drawn))) {
            EXPECT_EQ(drawn, whole) << item.text.toStdString();
        }

        // The "ink" of each laid-out line runs from cap height above the baseline to the descent
        // below it, across the line's advance. Centered text starts half the spare width in: a
        // width of 1000 and an advance of 600 give x = left + 200.
        const QFontMetricsF fm(pageFont(item.font));
        double baseline = item.top + fm.ascent();
        for (const QString& line : lines) {
            const double advance = fm.horizontalAdvance(line);
            double x = item.left;
            if (item.align & Qt::AlignHCenter)
                x += (item.width - advance) / 2;
            const QRectF ink(x, baseline - fm.capHeight(), advance, fm.capHeight() + fm.descent());
            // The inequalities are strict, so a rule that only touches the ink's edge passes. A
            // zero-height rule fails when its y lies strictly between ink.top and ink.bottom.
            for (const QRectF& rule : rules)
                EXPECT_FALSE(rule.left() < ink.right() && rule.right() > ink.left() && rule.top() < ink.bottom() &&
                             rule.bottom() > ink.top())
                    << "a rule at " << rule.top() << " runs through " << line.toStdString();
            // Each following line of a wrapped text sits one lineSpacing lower.
            baseline += fm.lineSpacing();
        }
    }
}

} // namespace
