// The registration certificate: its fill from the boxes of a report-record
// window, preview and print, and the page itself.
#include "support/harness.h"

#include "platform/print/templateregistry.h"
#include "reportrecords/svidetelstvo.h"

#include <QHash>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace
{

// A report-record window as the fill reads it: its boxes by name, the
// technician a typed pick list as in the entry window.
class ReportBoxes : public QWidget
{
public:
    // Creates one named QLineEdit per box, then an editable QComboBox for s_tehn, and only then
    // applies the given texts by object name; boxes not in texts stay empty.
    explicit ReportBoxes(const QHash<QString, QString>& texts)
    {
        for (const char* name :
             {"dan_nmb", "egene",    "bulst",      "firma",    "f_town",    "f_addres", "mol1",    "obekt",
              "ob_town", "ob_adres", "ob_phone",   "f_tdd",    "tdd_adres", "model",    "cru",     "kolonki",
              "sv_nmb",  "sv_data",  "nmb_eka",    "nmb_fp",   "s_name",    "s_town",   "s_adres", "s_phone",
              "s_data",  "dog_nmb",  "data_start", "data_end", "s_reason"})
            (new QLineEdit(this))->setObjectName(name);
        // Editable, so the technician's text can be set to any name as it would be typed, not only
        // a list entry.
        auto* technician = new QComboBox(this);
        technician->setEditable(true);
        technician->setObjectName("s_tehn");
        for (auto it = texts.cbegin(); it != texts.cend(); ++it)
            setText(this, it.key(), it.value());
    }
};

// A complete record as a window shows it, blanks around some values.
const QHash<QString, QString> kFull = {
    {"s_data", " 05.03.2024"},
    {"dan_nmb", "1234567890"},
    {"egene", "          "},
    {"bulst", "123456789"},
    {"firma", " Фирма ООД                    "},
    {"f_town", "София"},
    {"f_addres", "ул. Първа 1"},
    {"mol1", "Иван Иванов   "},
    {"obekt", "Магазин Север"},
    {"ob_town", "Пловдив"},
    {"ob_adres", "бул. Втори 2"},
    {"ob_phone", "032 123456"},
    {"f_tdd", "София   "},
    {"tdd_adres", "ул. Данъчна 1"},
    {"model", "Датекс"},
    {"cru", "ЦРУ 1"},
    {"kolonki", "Колонка 1, Колонка 2"},
    {"sv_nmb", "0123  "},
    {"sv_data", "1.2.2003"},
    {"nmb_eka", "DT123456"},
    {"nmb_fp", "00012345"},
    {"s_name", "Сервиз ЕООД"},
    {"s_town", "Варна"},
    {"s_adres", "ул. Морска 3"},
    {"s_phone", "02 999"},
    {"s_tehn", " Петър Петров "},
    {"dog_nmb", "17"},
    {"data_start", "05.03.2024"},
    {"data_end", "04.03.2027 г."},
    {"s_reason", "2"},
};

// The fields that kFull must produce: box texts trimmed, dates as dd.MM.yyyy with " г." (sv_data
// "1.2.2003" becomes "01.02.2003 г."), firm name, town and address joined by " , ", and the dotted
// tails of start3, lbl8 and lbl10 dropped.
const QHash<QString, QString> kFullFields = {
    {"start1", "05.03.2024 г."},
    {"start2", "1234567890"},
    {"start22", "123456789"},
    {"start3", "2.Собственост на "},
    {"start33", "Фирма ООД , София , ул. Първа 1"},
    {"start4", "Иван Иванов"},
    {"start5", "София , ул. Данъчна 1"},
    {"start6", "Датекс"},
    {"start7", "ЦРУ 1"},
    {"lbl8", "с бензино-(газо-) колонки тип "},
    {"start8", "Колонка 1, Колонка 2"},
    {"lbl10", " "},
    {"start11", "0123"},
    {"start111", "01.02.2003 г."},
    {"start12", "DT123456"},
    {"start13", "00012345"},
    {"start14", "Сервиз ЕООД , Варна , ул. Морска 3 , 02 999"},
    {"start15", "Петър Петров"},
    {"start16", "17"},
    {"start166", "05.03.2024 г."},
    {"start1666", "04.03.2027 г."},
};

// texts arrives by value, so only the copy changes and kFull stays as declared; keys in both maps
// take the value from changes.
QHash<QString, QString> with(QHash<QString, QString> texts, const QHash<QString, QString>& changes)
{
    texts.insert(changes);
    return texts;
}

// The field texts of the one page printed, or of the design where `expected` says "".
void expectFields(const CapturingPrinter::Page& page, const QHash<QString, QString>& expected,
                  const std::string& label)
{
    // Every field of the design is checked, so a field the fill wrote but the case did not list
    // fails against its design text.
    const PageModel design = svidetelstvoDesign();
    for (const QString& name : design.fieldNames()) {
        const QString want = expected.contains(name) ? expected.value(name) : design.field(name);
        EXPECT_EQ(page.field(name), want) << label << ": " << name.toStdString();
    }
}

// The message expected once for each date box that cannot be read.
const QString kDateError = "Грешна дата.";

} // namespace

class Svidetelstvo : public EngineTest
{
};
FZ_ON_BOTH_ENGINES(Svidetelstvo);

// Pins the page size in twips and that the design's field names are exactly the keys of
// kFullFields, so a field added to either side fails here.
TEST_P(Svidetelstvo, DesignHoldsTheFilledFieldsAndTheDottedBlanks)
{
    const PageModel page = svidetelstvoDesign();
    EXPECT_EQ(page.widthTwips(), 10845);
    EXPECT_EQ(page.heightTwips(), 15330);
    QStringList names = page.fieldNames();
    QStringList filled = kFullFields.keys();
    names.sort();
    filled.sort();
    EXPECT_EQ(names, filled);
    // Only the fields that stand for a dotted blank carry text of their own.
    EXPECT_EQ(page.field("start1"), QString(35, '.') + " г.");
    EXPECT_EQ(page.field("start3"), "2.Собственост на " + QString(121, '.'));
    EXPECT_EQ(page.field("lbl8"), "с бензино-(газо-) колонки тип " + QString(104, '.'));
    EXPECT_EQ(page.field("lbl10"), " " + QString(147, '.') + ",");
    int signatures = 0;
    // The bool adds 1 for each text item reading "подпис / печат".
    for (const PageItem& item : page.items())
        signatures += item.kind == PageItem::Kind::Text && item.text == "подпис / печат";
    EXPECT_EQ(signatures, 6); // five service firms and the directorate
}

// Prints straight from the boxes: exactly one page is captured under the document name
// "Svidetelstvo", no message appears, and the template is not left open afterwards.
TEST_P(Svidetelstvo, PrintsEveryFieldFromTheBoxesTrimmed)
{
    TestProgram p;
    ReportBoxes boxes(kFull);
    PrintCertificate(p.state(), &boxes);
    ASSERT_EQ(p.printer().pages().size(), 1);
    EXPECT_EQ(p.printer().pages()[0].document, "Svidetelstvo");
    expectFields(p.printer().pages()[0], kFullFields, "full");
    EXPECT_TRUE(p.messages().shown().isEmpty());
    EXPECT_FALSE(p.state().templates().isOpen("Svidetelstvo"));
}

// With only the report date set, start1 is filled and every other field keeps its design text;
// empty dates are reported, but empty plain boxes are not.
TEST_P(Svidetelstvo, BlankBoxesLeaveTheDesignAndEachUnreadDateIsToldOnce)
{
    TestProgram p;
    ReportBoxes boxes({{"s_data", "12.12.2026"}});
    PrintCertificate(p.state(), &boxes);
    ASSERT_EQ(p.printer().pages().size(), 1);
    expectFields(p.printer().pages()[0], {{"start1", "12.12.2026 г."}}, "blank");
    // The approval certificate's date, the contract's start and its end.
    EXPECT_EQ(p.messages().shown(), QStringList(3, kDateError));
}

// Each case changes a few boxes of kFull; a field listed with "" expects its design text, a field
// listed with text expects that text, and every other field expects its value from kFullFields.
TEST_P(Svidetelstvo, FieldsAreWrittenOnlyWhenAllTheirBoxesAreThere)
{
    const struct {
        const char* label;
        QHash<QString, QString> changes;
        QHash<QString, QString> fields; // "": as designed
        int dateErrors;
    } cases[] = {
        {"personal number instead",
         {{"dan_nmb", " "}, {"egene", "9001011234"}},
         {{"start2", "9001011234"}},
         0},
        {"both numbers", {{"egene", "9001011234"}}, {}, 0},
        {"no bulstat", {{"bulst", "  "}}, {{"start2", ""}, {"start22", ""}}, 0},
        {"no number", {{"dan_nmb", ""}}, {{"start2", ""}, {"start22", ""}}, 0},
        {"firm without town", {{"f_town", " "}}, {{"start3", ""}, {"start33", ""}}, 0},
        {"no manager", {{"mol1", ""}}, {{"start4", ""}}, 0},
        {"service without phone",
         {{"s_phone", " "}},
         {{"start14", "Сервиз ЕООД , Варна , ул. Морска 3 , "}},
         0},
        {"service without town", {{"s_town", ""}}, {{"start14", ""}}, 0},
        {"directorate only", {{"tdd_adres", " "}}, {{"start5", "София"}}, 0},
        {"address only", {{"f_tdd", ""}}, {{"start5", " , ул. Данъчна 1"}}, 0},
        {"no columns", {{"kolonki", "  "}}, {{"lbl8", ""}, {"start8", ""}, {"lbl10", ""}}, 0},
        {"approval date blank", {{"sv_data", ""}}, {{"start11", ""}, {"start111", ""}}, 1},
        {"approval number blank", {{"sv_nmb", ""}}, {{"start11", ""}, {"start111", ""}}, 0},
        {"contract end unreadable",
         {{"data_end", "31.02.2027"}},
         {{"start16", ""}, {"start166", ""}, {"start1666", ""}},
         1},
        {"no contract number", {{"dog_nmb", " "}}, {{"start16", ""}, {"start166", ""}, {"start1666", ""}}, 0},
        {"report date unreadable", {{"s_data", "abc"}}, {{"start1", ""}}, 1},
        {"no technician", {{"s_tehn", ""}}, {{"start15", ""}}, 0},
    };
    // Read once, to resolve the "" entries of every case.
    const PageModel design = svidetelstvoDesign();
    for (const auto& c : cases) {
        // A fresh program per case, so each starts with no captured pages and no messages.
        TestProgram p;
        ReportBoxes boxes(with(kFull, c.changes));
        PrintCertificate(p.state(), &boxes);
        ASSERT_EQ(p.printer().pages().size(), 1) << c.label;
        QHash<QString, QString> expected = kFullFields;
        for (auto it = c.fields.cbegin(); it != c.fields.cend(); ++it)
            expected.insert(it.key(), it.value().isEmpty() ? design.field(it.key()) : it.value());
        expectFields(p.printer().pages()[0], expected, c.label);
        EXPECT_EQ(p.messages().shown(), QStringList(c.dateErrors, kDateError)) << c.label;
    }
}

// Previews twice after blanking boxes, then prints from a second window, checking that no earlier
// fill leaks into a later one.
TEST_P(Svidetelstvo, EveryFillStartsFromTheDesign)
{
    TestProgram p;
    TemplateRegistry& templates = p.state().templates();
    ReportBoxes entry(kFull);
    PreviewCertificate(p.state(), &entry);
    ASSERT_TRUE(templates.isShown("Svidetelstvo"));
    EXPECT_EQ(templates.find("Svidetelstvo")->field("start33"), "Фирма ООД , София , ул. Първа 1");
    // A QPointer goes null if the window is destroyed, so the later comparison also fails when the
    // preview is closed and a new one opened.
    const QPointer<QWidget> preview = templates.previewWindow("Svidetelstvo");

    // A box blanked since the first preview prints as designed, and a lone
    // directorate address does not pile up over repeated fills.
    setText(&entry, "f_town", "");
    // With no directorate, start5 is " , ул. Данъчна 1" on each of the two fills, not that text
    // doubled.
    setText(&entry, "f_tdd", "");
    for (int fill = 0; fill < 2; ++fill) {
        PreviewCertificate(p.state(), &entry);
        settle();
        ASSERT_TRUE(templates.isShown("Svidetelstvo"));
        EXPECT_TRUE(preview &&
                    templates.previewWindow("Svidetelstvo") == preview); // stays, shows the new fill
        const PageModel* page = templates.find("Svidetelstvo");
        EXPECT_EQ(page->field("start33"), "");
        EXPECT_EQ(page->field("start3"), svidetelstvoDesign().field("start3"));
        EXPECT_EQ(page->field("start5"), " , ул. Данъчна 1");
    }

    // Printing from another window carries nothing of the preview.
    ReportBoxes browser({{"s_data", "01.01.2025"},
                         {"model", "Друг модел"},
                         {"sv_data", "01.01.2000"},
                         {"data_start", "01.01.2025"},
                         {"data_end", "31.12.2025"}});
    // This window sets only dates and a model; sv_nmb and dog_nmb are empty, so the certificate
    // and contract lines stay as designed, and all its dates are readable, so no message appears.
    PrintCertificate(p.state(), &browser);
    ASSERT_EQ(p.printer().pages().size(), 1);
    expectFields(p.printer().pages()[0], {{"start1", "01.01.2025 г."}, {"start6", "Друг модел"}},
                 "second window");
    settle();
    // Printing leaves the template neither open nor shown, although a preview of it was showing
    // before.
    EXPECT_FALSE(templates.isOpen("Svidetelstvo"));
    EXPECT_FALSE(templates.isShown("Svidetelstvo"));
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

// Skipped when pdftotext is not on the path; otherwise writes the captured page to a PDF and
// searches its extracted UTF-8 text.
TEST_P(Svidetelstvo, PageCarriesItsTextsAsText)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "poppler-utils not installed";
    TestProgram p;
    ReportBoxes boxes(
        with(kFull, {{"firma", "Много дълго име на фирмата на собственика, което не се събира на "
                               "един ред в полето и затова се пренася"}}));
    PrintCertificate(p.state(), &boxes);
    const QString path = p.folder() + "/svidetelstvo.pdf";
    ASSERT_TRUE(p.printer().writePdf(path));
    QProcess tool;
    tool.start("pdftotext", {"-enc", "UTF-8", "-layout", path, "-"});
    // Waits up to 30000 ms for the tool to finish.
    ASSERT_TRUE(tool.waitForFinished(30000));
    // The extraction may close up letter-spaced words: compare without blanks.
    const QString page = QString::fromUtf8(tool.readAllStandardOutput()).remove(' ');
    for (const char* expected : {"СВИДЕТЕЛСТВО", "зарегистрациянафискалноустройство", "СервизЕООД,Варна",
                                 "ПетърПетров", "05.03.2024г.", "Многодългоиме", "Данъченорган:"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(expected))) << expected;
    // Six signature captions, as the design test counts.
    EXPECT_EQ(page.count("подпис/печат"), 6);
}
