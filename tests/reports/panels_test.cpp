// The two report panels: opened from the main window, their controls, the
// saved periods they load and store, and what they open.
#include "support/harness.h"

#include "platform/ui/windowregistry.h"
#include "reports/maint.h"
#include "reports/maint2.h"

#include <QFile>
#include <QPushButton>

#include <gtest/gtest.h>

namespace
{

// Each test gets a fresh TestProgram in `p`; the helpers below read and write the single Path row
// of sets.db with SQL directly, so a test can set up or check stored periods without going through
// either panel.
class Panels : public EngineTest
{
protected:
    // The stored row of Path: spr1, spr2, exp1, exp2 (null as "<null>").
    QStringList storedPeriods()
    {
        // Exactly one Path row is expected; with none, `rows.value(0)` yields an empty row, so the
        // returned list is empty and the caller's comparison fails instead of indexing out of
        // range.
        const auto rows = p.sql("sets.db", "SELECT spr1, spr2, exp1, exp2 FROM Path");
        EXPECT_EQ(rows.size(), 1);
        QStringList out;
        for (const QVariant& v : rows.value(0))
            out += v.isNull() ? QStringLiteral("<null>") : v.toString();
        return out;
    }
    void storePeriods(const char* spr1, const char* spr2, const char* exp1, const char* exp2)
    {
        // A null pointer becomes SQL NULL and any other text is single-quoted, e.g.
        // storePeriods("05.03.2004", "  ", nullptr, "31.02.2004") stores exp1 as NULL but spr2 as
        // two spaces.
        auto quoted = [](const char* v) { return v ? QStringLiteral("'%1'").arg(QString::fromUtf8(v)) : QStringLiteral("NULL"); };
        p.sql("sets.db", QStringLiteral("UPDATE Path SET spr1 = %1, spr2 = %2, exp1 = %3, exp2 = %4")
                             .arg(quoted(spr1), quoted(spr2), quoted(exp1), quoted(exp2)));
    }
    // Texts come back in the order of `names`, so they compare position by position with an
    // expected list.
    QStringList boxes(QWidget* w, const QStringList& names)
    {
        QStringList out;
        for (const QString& n : names)
            out += text(w, n);
        return out;
    }

    TestProgram p;
};
FZ_ON_BOTH_ENGINES(Panels);

// Same order as the columns of storedPeriods, so box texts and stored values line up.
const QStringList kAllFour = {"spr1", "spr2", "exp1", "exp2"};

// A second click on the same button must hand back the very window already open, not a new one.
TEST_P(Panels, MainWindowOpensEachPanelOnceAndRaisesItAfterwards)
{
    QWidget* main = p.open("Servise");
    ASSERT_NE(main, nullptr);
    const struct {
        const char* button;
        const char* panel;
    } cases[] = {{"Spravki", "maint2"}, {"Spr_TDD", "maint"}};
    for (const auto& c : cases) {
        click(main, c.button);
        WorkingWindow* panel = p.state().windows().find(c.panel);
        ASSERT_NE(panel, nullptr) << c.panel;
        EXPECT_EQ(panel->windowTitle(), "Справки");
        // A marker typed into the box: if the second click reloaded the panel from sets.db, it
        // would be overwritten.
        setText(panel, "exp1", "typed");
        click(main, c.button);
        EXPECT_EQ(p.state().windows().find(c.panel), panel);
        EXPECT_EQ(text(panel, "exp1"), "typed") << "a raised panel is not loaded again";
    }
}

// Several buttons exist on both panels with the same tooltip; an empty tip means the button has
// none.
TEST_P(Panels, EveryControlHasItsNameAndTooltip)
{
    const struct {
        const char* panel;
        const char* name;
        const char* tip;
    } controls[] = {
        {"maint2", "Expired", "Показва справка за изтичащите договори през периода"},
        {"maint2", "Expired2", "Показва справка за активните договори изтичащи през периода"},
        {"maint2", "Expired3", "Показва справка за прекратените договори изтичащи през периода"},
        {"maint2", "Factura", "Преглед на издадените до момента Фактури"},
        {"maint2", "Iskane1", "Отпечатва празно Уведомление"},
        {"maint2", "Print_Dogovor", "Отпечатва празен договор"},
        {"maint2", "Print_Dosie", "Отпечатва празно досие"},
        {"maint2", "protfp1", "Отпечатва празен протокол за смяна на ФП"},
        {"maint2", "Exits", "Изход"},
        {"maint", "Spravka", "Генерира справка за ТДД"},
        {"maint", "savepath", "Запис на датите"},
        {"maint", "Expired", "Показва справка за изтеклите договори през периода"},
        {"maint", "FiskBuild", "Справка за фискализираните ФУ през периода"},
        {"maint", "FiskDrop", "Премахване на ФУ от справката"},
        {"maint", "MovePrev", ""},
        {"maint", "MoveNext", ""},
        {"maint", "Update", ""},
        {"maint", "Gener", ""},
        {"maint", "preview", ""},
        {"maint", "Iskane1", "Отпечатва празно Уведомление"},
        {"maint", "Print_Dogovor", "Отпечатва празен договор"},
        {"maint", "Print_Dosie", "Отпечатва празно досие"},
        {"maint", "protfp1", "Отпечатва празен протокол за смяна на ФП"},
        {"maint", "Molba1", ""},
        {"maint", "Molba2", ""},
        {"maint", "edit_f", "Редакция на моделите Фискални Устройства"},
        {"maint", "Factura", "Преглед на издадените до момента Фактури"},
        {"maint", "FactMake", "Издаване на Фактура без ДДС"},
        {"maint", "Exits", "Изход"},
    };
    for (const auto& c : controls) {
        QWidget* w = p.open(c.panel);
        auto* b = control<QPushButton>(w, c.name);
        ASSERT_NE(b, nullptr) << c.panel << " " << c.name;
        EXPECT_EQ(b->toolTip(), QString::fromUtf8(c.tip)) << c.panel << " " << c.name;
        EXPECT_TRUE(b->text().isEmpty()) << "picture buttons carry no caption";
    }
    const char* maint2Texts[][2] = {
        {"Label5", "Договори"}, {"Label1", "за периода"}, {"Label2", "от"}, {"Label3", "до"},
        {"Label6", "Отпечатване на"}, {"Label4", "празна бланка :"}};
    QWidget* reports = p.open("maint2");
    for (const auto& l : maint2Texts)
        EXPECT_EQ(text(reports, l[0]), QString::fromUtf8(l[1]));
    EXPECT_TRUE(control<QLineEdit>(reports, "expcount1")->isReadOnly());
    // At 15 twips a pixel, 4035 x 3900 twips is 269 x 260 pixels.
    EXPECT_EQ(reports->size(), QSize(269, 260)); // 4035 x 3900 twips
    QWidget* tax = p.open("maint");
    for (const char* name : {"spr1", "spr2", "exp1", "exp2", "Adres_Obekt2", "Dan_sl2"})
        EXPECT_FALSE(control<QLineEdit>(tax, name)->isReadOnly()) << name;
    for (const char* name : {"sprcount1", "expcount1"})
        EXPECT_TRUE(control<QLineEdit>(tax, name)->isReadOnly()) << name;
    // 8190 / 15 = 546 and 2295 / 15 = 153.
    EXPECT_EQ(tax->size(), QSize(546, 153)); // 8190 x 2295 twips
}

// Stored: a readable date, a blank of two spaces, NULL and the impossible 31.02.2004.
TEST_P(Panels, LoadShowsTheSavedDatesAndBlanksWhatIsNotADate)
{
    storePeriods("05.03.2004", "  ", nullptr, "31.02.2004");
    QWidget* tax = p.open("maint");
    // The readable date gains " г.", the blank and NULL show empty, and only the unreadable date
    // shows a single space and raises a message.
    EXPECT_EQ(boxes(tax, kAllFour), (QStringList{"05.03.2004 г.", "", "", " "}));
    EXPECT_EQ(p.messages().shown(), QStringList{"Грешна дата."});
    EXPECT_EQ(text(tax, "sprcount1"), "");

    p.messages().clear();
    // This panel loads only exp1 and exp2, with the same rules: NULL shows empty, the bad date a
    // space plus one message.
    QWidget* reports = p.open("maint2");
    EXPECT_EQ(boxes(reports, {"exp1", "exp2"}), (QStringList{"", " "}));
    EXPECT_EQ(p.messages().shown(), QStringList{"Грешна дата."});
}

// Unreadable dates store neither column; a blank one stores NULL beside the other date; a reversed
// period counts as good. spr1 and spr2 are never touched.
TEST_P(Panels, SaveExpiryPeriodStoresBothDatesOrNothing)
{
    const struct {
        const char* exp1;
        const char* exp2;
        QStringList stored; // exp1, exp2 after the save (before: 01.01.2001, 02.02.2002)
        QStringList shown;
        bool bad;
        int messages;
    } cases[] = {
        {"05.03.2004 г.", "5.4.04", {"05.03.2004", "05.04.2004"}, {"05.03.2004 г.", "05.04.2004 г."}, false, 0},
        {"05.03.2004", "31.02.2004", {"01.01.2001", "02.02.2002"}, {"05.03.2004", "31.02.2004"}, true, 1},
        {"  ", "05.03.2004", {"<null>", "05.03.2004"}, {"  ", "05.03.2004"}, true, 0},
        {"05.03.2004", "", {"05.03.2004", "<null>"}, {"05.03.2004 г.", ""}, true, 0},
        {"31.12.2004", "01.01.2004", {"31.12.2004", "01.01.2004"}, {"31.12.2004 г.", "01.01.2004 г."}, false, 0},
    };
    for (const auto& c : cases) {
        // Every case starts from the same four stored values on a freshly opened panel.
        storePeriods("10.10.2010", "11.11.2011", "01.01.2001", "02.02.2002");
        auto* w = p.open<maint2>("maint2");
        ASSERT_NE(w, nullptr);
        p.messages().clear();
        setText(w, "exp1", QString::fromUtf8(c.exp1));
        setText(w, "exp2", QString::fromUtf8(c.exp2));
        w->SaveExpiryPeriod();
        EXPECT_EQ(storedPeriods(), (QStringList{"10.10.2010", "11.11.2011"} + c.stored)) << c.exp1 << " " << c.exp2;
        EXPECT_EQ(boxes(w, {"exp1", "exp2"}), c.shown) << c.exp1 << " " << c.exp2;
        EXPECT_EQ(w->BadPeriod, c.bad) << c.exp1 << " " << c.exp2;
        EXPECT_EQ(p.messages().shown(), QStringList(c.messages, "Грешна дата."));
        // Closing and settling lets the next case open a new panel that loads the reset values.
        w->close();
        settle();
    }
}

// Unlike the expiry save, each of the four boxes is stored on its own: a readable date is stored,
// anything else becomes NULL and its box a single space.
TEST_P(Panels, SavePeriodDatesStoresEveryReadableDateAndGoesOn)
{
    auto* w = p.open<maint>("maint");
    ASSERT_NE(w, nullptr);
    setText(w, "spr1", "32.01.2004");
    setText(w, "spr2", "31.3.2004 г.");
    setText(w, "exp1", "");
    setText(w, "exp2", "1-1-05");
    click(w, "savepath");
    // 32.01.2004 is unreadable and gets the only message; the empty exp1 is stored as NULL
    // silently; "1-1-05" is read as 01.01.2005.
    EXPECT_EQ(storedPeriods(), (QStringList{"<null>", "31.03.2004", "<null>", "01.01.2005"}));
    EXPECT_EQ(boxes(w, kAllFour), (QStringList{" ", "31.03.2004 г.", " ", "01.01.2005 г."}));
    EXPECT_EQ(p.messages().shown(), QStringList{"Грешна дата."});

    p.messages().clear();
    for (const QString& name : kAllFour)
        setText(w, name, "x" + name);
    click(w, "savepath");
    EXPECT_EQ(storedPeriods(), QStringList(4, "<null>"));
    // Four unreadable boxes give four messages, one per box, and all four columns NULL.
    EXPECT_EQ(p.messages().shown(), QStringList(4, "Грешна дата."));

    // The other panel's later save is not shown here until it is opened anew,
    // and this one's next save stores what it shows.
    auto* reports = p.open<maint2>("maint2");
    setText(reports, "exp1", "01.02.2003");
    setText(reports, "exp2", "02.02.2003");
    reports->SaveExpiryPeriod();
    setText(w, "spr1", "01.01.2004");
    click(w, "savepath");
    EXPECT_EQ(storedPeriods(), (QStringList{"01.01.2004", "<null>", "<null>", "<null>"}));
}

// On files only: these set up their case with a file's own means (a removed
// file, a lock, SQLite's own SQL).
class PanelsFiles : public Panels
{
};
// Instantiates PanelsFiles on the files engine only.
FZ_ON_FILES(PanelsFiles);

TEST_P(PanelsFiles, AMissingRowIsAddedByTheFirstSaveAndAMissingFileIsNamed)
{
    // With the Path row gone the panel opens with four empty boxes, and the first save inserts the
    // row, leaving the unsaved columns NULL without a message.
    p.sql("sets.db", "DELETE FROM Path");
    auto* w = p.open<maint>("maint");
    EXPECT_EQ(boxes(w, kAllFour), QStringList(4, ""));
    setText(w, "spr1", "01.03.2004");
    click(w, "savepath");
    EXPECT_EQ(storedPeriods(), (QStringList{"01.03.2004", "<null>", "<null>", "<null>"}));
    EXPECT_TRUE(p.messages().shown().isEmpty());
    w->close();
    settle();

    // Without sets.db the panel still opens, with one message naming the file.
    ASSERT_TRUE(QFile::remove(p.folder() + "/sets.db"));
    w = p.open<maint>("maint");
    ASSERT_NE(w, nullptr) << "the blank forms still work without sets.db";
    ASSERT_EQ(p.messages().shown().size(), 1);
    EXPECT_TRUE(p.messages().shown().first().contains("sets.db")) << p.messages().shown().first().toStdString();
    p.messages().clear();
    setText(w, "spr1", "01.03.2004");
    setText(w, "spr2", "31.03.2004");
    // Spravka then reports the missing sets.db once and writes neither FISKAL.SER nor a new
    // sets.db.
    click(w, "Spravka");
    ASSERT_EQ(p.messages().shown().size(), 1);
    EXPECT_TRUE(p.messages().shown().first().contains("sets.db"));
    EXPECT_FALSE(QFile::exists(p.folder() + "/FISKAL.SER"));
    EXPECT_FALSE(QFile::exists(p.folder() + "/sets.db"));
}

TEST_P(Panels, ButtonsOpenTheirWindowsAndExitCloses)
{
    // edit_f opens edit_fu beside the panel; Factura and FactMake likewise leave maint open.
    QWidget* tax = p.open("maint");
    click(tax, "edit_f");
    EXPECT_TRUE(p.state().windows().isOpen("edit_fu"));
    EXPECT_TRUE(p.state().windows().isOpen("maint"));

    click(tax, "Factura");
    click(tax, "FactMake");
    settle();
    EXPECT_TRUE(p.state().windows().isOpen("maint"));

    QWidget* reports = p.open("maint2");
    // Exits closes only its own panel.
    click(reports, "Exits");
    click(tax, "Exits");
    settle();
    EXPECT_FALSE(p.state().windows().isOpen("maint2"));
    EXPECT_FALSE(p.state().windows().isOpen("maint"));

    // The reports panel hands over to the VAT-invoice register and closes.
    p.sql("maint.db", "INSERT INTO facturi (firma) VALUES ('Алфа')");
    reports = p.open("maint2");
    click(reports, "Factura");
    settle();
    EXPECT_TRUE(p.state().windows().isOpen("factdds_look"));
    EXPECT_FALSE(p.state().windows().isOpen("maint2"));
}

} // namespace
