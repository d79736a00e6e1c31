// The lists window and the firm data editor.
#include "support/harness.h"

#include "common/firmsettings.h"
#include "lists/maint3.h"
#include "platform/ui/windowregistry.h"

#include <QPushButton>

#include <gtest/gtest.h>

class Maint3 : public EngineTest
{
};
FZ_ON_BOTH_ENGINES(Maint3);

TEST_P(Maint3, ButtonsOpenTheirEditorAndCloseTheListsWindow)
{
    const struct {
        const char* button;
        const char* editor;
        const char* tip;
    } buttons[] = {
        {"edit_ttds", "edit_tdd", "Редакция на адресите на ТДД"},
        {"edit_f", "edit_fu", "Редакция на моделите Фискални Устройства"},
        {"red_tech", "edit_tech", "Редакция на имената на сервизните техници"},
        {"edit_frm", "edit_firm", "Редакция на данните на фирмата"},
    };
    TestProgram p;
    QWidget* main = p.open("Servise");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(control<QPushButton>(main, "Nastr")->toolTip(), "Редактиране на списъци");
    click(main, "Nastr");
    EXPECT_TRUE(p.state().windows().isOpen("maint3"));
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.button);
        QWidget* lists = p.open("maint3");
        ASSERT_NE(lists, nullptr);
        EXPECT_EQ(lists->windowTitle(), "Списъци");
        EXPECT_EQ(control<QPushButton>(lists, b.button)->toolTip(), b.tip);
        click(lists, b.button);
        settle();
        EXPECT_FALSE(p.state().windows().isOpen("maint3"));
        EXPECT_TRUE(p.state().windows().isOpen(b.editor));
    }

    // An open editor is only brought forward, with what was typed in it.
    QWidget* fu = p.state().windows().find("edit_fu");
    setText(fu, "model", "незаписано");
    click(p.open("maint3"), "edit_f");
    EXPECT_EQ(p.state().windows().find("edit_fu"), fu);
    EXPECT_EQ(text(fu, "model"), "незаписано");

    click(p.open("maint3"), "Exits");
    settle();
    EXPECT_FALSE(p.state().windows().isOpen("maint3"));
    EXPECT_TRUE(p.messages().shown().isEmpty());
}

TEST_P(Maint3, TedoraOffersTechniciansAndModelsOnly)
{
    TestProgram p;
    auto* lists = new maint3(p.state(), ListsProgram::Tedora);
    EXPECT_EQ(lists->findChild<QWidget*>("edit_ttds"), nullptr);
    EXPECT_EQ(lists->findChild<QWidget*>("edit_frm"), nullptr);
    EXPECT_NE(lists->findChild<QWidget*>("edit_f"), nullptr);
    EXPECT_NE(lists->findChild<QWidget*>("red_tech"), nullptr);
    EXPECT_EQ(lists->palette().color(QPalette::Window), QColor(20, 110, 170));
    delete lists;
}

class EditFirm : public EngineTest
{
};
FZ_ON_BOTH_ENGINES(EditFirm);

TEST_P(EditFirm, ShowsTheSettingsAndSavesThemWithoutAQuestionForTheNextRefresh)
{
    TestProgram p;
    QWidget* main = p.open("Servise");
    ASSERT_NE(main, nullptr);
    QWidget* w = p.open("edit_firm");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Данни на фирмата");
    for (const QString& member : FirmSettings::memberNames())
        EXPECT_EQ(text(w, member), FirmSettings::labelText(member)) << member.toStdString();

    setText(w, "FirmName", "Сервиз ООД");
    setText(w, "VatAccount", "BG12 3456   ");
    setText(w, "FirmBank", "");
    click(w, "Update");
    EXPECT_TRUE(p.messages().shown().isEmpty());
    const auto row = p.sql("sets.db", "SELECT FirmName, VatAccount, FirmBank, FirmTown FROM FirmSettings");
    ASSERT_EQ(row.size(), 1);
    EXPECT_EQ(row[0][0].toString(), "Сервиз ООД");
    EXPECT_EQ(row[0][1].toString(), "BG12 3456   "); // blanks kept as typed
    EXPECT_EQ(row[0][2].toString(), "");
    EXPECT_EQ(row[0][3].toString(), "Град");

    // The program takes the new settings at the main window's refresh.
    EXPECT_EQ(main->windowTitle(), "\"СЕРВИЗНА ФИРМА\"");
    click(main, "Refr");
    EXPECT_EQ(main->windowTitle(), "Сервиз ООД");
    EXPECT_EQ(p.state().firm.VatAccount, "BG12 3456   ");

    // A second save rewrites the one row.
    setText(w, "FirmTown", "Варна");
    click(w, "Update");
    const auto rows = p.sql("sets.db", "SELECT FirmTown FROM FirmSettings");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0].toString(), "Варна");
}

// A save over the firm's data that another workstation changed since the
// editor showed or stored them asks first; "Не" stores nothing and shows
// them as stored now; a row removed meanwhile is told and not stored anew.
TEST_P(EditFirm, ASaveOverAnotherWorkstationsChangeAsksFirst)
{
    const QString changed = "Записът е променен от друго работно място, след като е показан тук. Да се "
                            "запише ли върху промените му?";
    TestProgram p;
    p.sql("sets.db", "INSERT INTO FirmSettings (FirmName, FirmTown) VALUES ('Първа', 'София')");
    QWidget* w = p.open("edit_firm");
    ASSERT_NE(w, nullptr);
    auto stored = [&p] {
        const auto rows = p.sql("sets.db", "SELECT FirmName, FirmTown FROM FirmSettings");
        QStringList all;
        for (const auto& row : rows)
            all << row[0].toString() + "/" + row[1].toString();
        return all;
    };

    p.sql("sets.db", "UPDATE FirmSettings SET FirmTown = 'Варна'");
    setText(w, "FirmName", "Втора");
    p.messages().answer(false);
    click(w, "Update");
    EXPECT_EQ(p.messages().shown(), QStringList{changed});
    EXPECT_EQ(stored(), QStringList{"Първа/Варна"});
    EXPECT_EQ(text(w, "FirmName"), "Първа");
    EXPECT_EQ(text(w, "FirmTown"), "Варна");

    p.messages().clear();
    setText(w, "FirmName", "Втора");
    click(w, "Update");
    EXPECT_TRUE(p.messages().shown().isEmpty());
    EXPECT_EQ(stored(), QStringList{"Втора/Варна"});

    // After its own save the editor compares with what it stored; "Да" stores the boxes.
    p.sql("sets.db", "UPDATE FirmSettings SET FirmTown = 'Русе'");
    setText(w, "FirmName", "Трета");
    p.messages().answer(true);
    click(w, "Update");
    EXPECT_EQ(p.messages().shown(), QStringList{changed});
    EXPECT_EQ(stored(), QStringList{"Трета/Варна"});

    p.messages().clear();
    p.sql("sets.db", "DELETE FROM FirmSettings");
    setText(w, "FirmName", "Изгубена");
    click(w, "Update");
    EXPECT_EQ(p.messages().shown(), QStringList{"Данните на фирмата вече не съществуват " +
                                                description(engine()).whereName("sets.db") + "."});
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_EQ(text(w, "FirmName"), "Изгубена");
}

// Two workstations open the firm's data on a data set that has no row yet
// and see the labels; A saves first. B's save then asks as over any change
// made elsewhere: "Не" keeps A's data and shows them (B's next save asks no
// more), "Да" stores B's boxes over them. The table keeps one row.
TEST_P(EditFirm, TheFirstRowAddedByAnotherWorkstationIsAskedAbout)
{
    const QString changed = "Записът е променен от друго работно място, след като е показан тук. Да се "
                            "запише ли върху промените му?";
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Да" : "Не");
        TestProgram a;
        TestProgram b(a.folder());
        ASSERT_TRUE(a.sql("sets.db", "SELECT id FROM FirmSettings").isEmpty());
        QWidget* wa = a.open("edit_firm");
        QWidget* wb = b.open("edit_firm");
        ASSERT_TRUE(wa && wb);
        ASSERT_EQ(text(wb, "FirmName"), FirmSettings::labelText("FirmName"));
        auto stored = [&a] {
            QStringList all;
            for (const auto& row : a.sql("sets.db", "SELECT FirmName, FirmTown FROM FirmSettings"))
                all << row[0].toString() + "/" + row[1].toString();
            return all;
        };

        setText(wa, "FirmName", "Фирма А");
        click(wa, "Update");
        ASSERT_EQ(stored(), QStringList{"Фирма А/Град"});

        setText(wb, "FirmName", "Фирма Б");
        setText(wb, "FirmTown", "Бургас");
        save(b, wb, yes);
        EXPECT_EQ(b.messages().shown(), QStringList{changed});
        b.messages().clear();
        const QStringList now{yes ? "Фирма Б/Бургас" : "Фирма А/Град"};
        EXPECT_EQ(stored(), now);
        EXPECT_EQ(text(wb, "FirmName") + "/" + text(wb, "FirmTown"), now.first());

        click(wb, "Update");
        EXPECT_EQ(b.messages().shown(), QStringList());
        EXPECT_EQ(stored(), now);
    }
}
