// The list editors edit_fu, edit_tdd and edit_tech.
#include "support/harness.h"

#include "common/procedures.h"
#include "platform/ui/windowregistry.h"
#include "support/faults.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace
{

// The given column of every row of a table (each list has an autonumber id),
// in table order.
QStringList column(TestProgram& p, const QString& file, const QString& table, const QString& field)
{
    QStringList values;
    for (const auto& row : p.sql(file, QStringLiteral("SELECT %1 FROM %2 ORDER BY id").arg(field, table)))
        values << (row[0].isNull() ? QStringLiteral("<null>") : row[0].toString());
    return values;
}

QStringList technicians(TestProgram& p)
{
    return column(p, "dann.db", "serv", "serv");
}

void addTechnicians(TestProgram& p, const QStringList& names)
{
    for (const QString& name : names)
        p.sql("dann.db", QStringLiteral("INSERT INTO serv (serv) VALUES ('%1')").arg(name));
}

} // namespace

class ListEditorWindow : public EngineTest
{
};
FZ_ON_BOTH_ENGINES(ListEditorWindow);

TEST_P(ListEditorWindow, OpensOnTheLastRowTrimmedAndShowsBlankFieldsAsOneBlank)
{
    TestProgram p;
    p.sql("list.db", "INSERT INTO models (model, svid_nmb, svid_data) VALUES ('Датекс', 'A1', '01.02.2003'),"
                     "('  Тремол ', NULL, '   ')");
    QWidget* w = p.open("edit_fu");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Редакция на моделите Фискални устройства");
    EXPECT_EQ(text(w, "model"), "Тремол");
    EXPECT_EQ(text(w, "sv_nmb"), " ");
    EXPECT_EQ(text(w, "sv_data"), " ");
    EXPECT_EQ(focusedBox(w), "model");

    // The blank field stops the save until a value is typed.
    click(w, "Update");
    EXPECT_EQ(p.messages().shown(), QStringList{"Въведете номер на свидетелството от ДАМТН."});
    EXPECT_EQ(focusedBox(w), "sv_nmb");
    EXPECT_EQ(column(p, "list.db", "models", "svid_nmb"), (QStringList{"A1", "<null>"}));
}

TEST_P(ListEditorWindow, ChecksRunInOrderAndTheSaveStoresTrimmedTexts)
{
    struct Step {
        const char* box; // typed before the click; nullptr for none
        const char* value;
        QStringList messages;
        const char* focus;
    };
    struct Case {
        const char* editor;
        const char* file;
        const char* table;
        QVector<Step> steps;
        QStringList fields; // the stored fields, in box order
        QStringList stored;
    };
    const QString date = "Въведете дата на свидетелството от ДАМТН.";
    const Case cases[] = {
        {"edit_fu",
         "list.db",
         "models",
         {{nullptr, nullptr, {"Въведете модел на Фискалното Устройство."}, "model"},
          {"model", "  O'Brien *?#[1]  ", {"Въведете номер на свидетелството от ДАМТН."}, "sv_nmb"},
          {"sv_nmb", " 12 ", {"Грешна дата.", date}, "sv_data"},
          {"sv_data", "31.02.2020", {"Грешна дата.", date}, "sv_data"},
          {"sv_data", "5.3.2004", {}, nullptr}},
         {"model", "svid_nmb", "svid_data"},
         {"O'Brien *?#[1]", "12", "05.03.2004"}},
        {"edit_tdd",
         "dann.db",
         "models",
         {{nullptr, nullptr, {"Въведете наименование на Териториалната Данъчна Дирекция."}, "model"},
          {"model", " ТДД [*] ", {"Въведете адрес на Териториалната Данъчна Дирекция."}, "sv_nmb"},
          {"sv_nmb", "София, ул. 1 ", {}, nullptr}},
         {"model", "svid_nmb"},
         {"ТДД [*]", "София, ул. 1"}},
        {"edit_tech",
         "dann.db",
         "serv",
         {{nullptr, nullptr, {"Въведете име на Сервизния техник."}, "model"},
          {"model", " Иван ", {}, nullptr}},
         {"serv"},
         {"Иван"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.editor);
        TestProgram p;
        QWidget* w = p.open(c.editor);
        ASSERT_NE(w, nullptr);
        for (const Step& s : c.steps) {
            if (s.box)
                setText(w, s.box, s.value);
            p.messages().clear();
            if (!s.focus)
                p.messages().answer(false);
            click(w, "Update");
            if (s.focus) {
                EXPECT_EQ(p.messages().shown(), s.messages) << s.value;
                EXPECT_EQ(focusedBox(w), s.focus) << s.value;
            } else {
                EXPECT_EQ(p.messages().shown(), QStringList{"Данните ще бъдат записани. Сигурни ли сте?"});
            }
        }
        // Answered No: nothing stored, but the date already shows its stored form.
        EXPECT_EQ(p.sql(c.file, QStringLiteral("SELECT COUNT(*) FROM %1").arg(c.table))[0][0].toInt(), 0);
        if (QString(c.editor) == "edit_fu") {
            EXPECT_EQ(text(w, "sv_data"), "05.03.2004");
        }

        p.messages().answer(true);
        click(w, "Update");
        const auto rows =
            p.sql(c.file, QStringLiteral("SELECT %1 FROM %2").arg(c.fields.join(", "), c.table));
        ASSERT_EQ(rows.size(), 1);
        QStringList stored;
        for (const QVariant& v : rows[0])
            stored << v.toString();
        EXPECT_EQ(stored, c.stored);
        // The boxes keep what was typed.
        EXPECT_EQ(text(w, "model"), c.steps[1].value);
    }

    // The name stored with quotes and wildcards is found as it is.
    TestProgram p;
    p.sql("dann.db", "INSERT INTO models (model, svid_nmb) VALUES ('ТДД 1', 'първи'), ('ТДД [*]', 'втори')");
    QString address;
    ASSERT_TRUE(TddAddressOf(p.folder(), "ТДД [*]", address));
    EXPECT_EQ(address, "втори");
}

TEST_P(ListEditorWindow, EmptyTableAsksNothingAndTheFirstSaveAppendsARowThatStaysCurrent)
{
    TestProgram p;
    QWidget* w = p.open("edit_tech");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(text(w, "model"), "");
    for (const char* button : {"First", "Prev", "Next", "Last", "deleter"})
        click(w, button); // an unexpected question would fail the test
    EXPECT_TRUE(p.messages().shown().isEmpty());

    setText(w, "model", "Иван");
    p.messages().answer(true);
    click(w, "Update");
    setText(w, "model", "Петър");
    p.messages().answer(true);
    click(w, "Update");
    EXPECT_EQ(technicians(p), QStringList{"Петър"});
}

TEST_P(ListEditorWindow, MovesStopAtTheEndsAndDropWhatWasTyped)
{
    TestProgram p;
    addTechnicians(p, {"А", "Б", "В"});
    QWidget* w = p.open("edit_tech");
    ASSERT_NE(w, nullptr);
    const struct {
        const char* button;
        const char* shown;
    } moves[] = {{"Next", "В"}, {"First", "А"}, {"Prev", "А"}, {"Next", "Б"}, {"Last", "В"}, {"Prev", "Б"}};
    for (const auto& m : moves) {
        setText(w, "model", "незаписано");
        click(w, m.button);
        EXPECT_EQ(text(w, "model"), m.shown) << m.button;
    }
    EXPECT_EQ(technicians(p), (QStringList{"А", "Б", "В"}));
}

TEST_P(ListEditorWindow, AddNewThenAMoveThenASaveAppendsTheShownValues)
{
    TestProgram p;
    p.sql("list.db", "INSERT INTO models (model, svid_nmb, svid_data) VALUES ('А', '1', '01.01.2001'),"
                     "('Б', '2', '02.02.2002')");
    QWidget* w = p.open("edit_fu");
    ASSERT_NE(w, nullptr);
    click(w, "AddNew");
    for (const char* box : {"model", "sv_nmb", "sv_data"})
        EXPECT_EQ(text(w, box), "") << box;
    click(w, "Prev");
    EXPECT_EQ(text(w, "model"), "А");

    p.messages().answer(true);
    click(w, "Update");
    EXPECT_EQ(column(p, "list.db", "models", "model"), (QStringList{"А", "Б", "А"}));

    // The appended row is now current: the next save rewrites it.
    setText(w, "model", "В");
    p.messages().answer(true);
    click(w, "Update");
    EXPECT_EQ(column(p, "list.db", "models", "model"), (QStringList{"А", "Б", "В"}));
    EXPECT_EQ(column(p, "list.db", "models", "svid_data"),
              (QStringList{"01.01.2001", "02.02.2002", "01.01.2001"}));

    // A save answered No after AddNew leaves the flag: a later save appends.
    click(w, "AddNew");
    setText(w, "model", "Г");
    setText(w, "sv_nmb", "4");
    setText(w, "sv_data", "04.04.2004");
    p.messages().answer(false);
    click(w, "Update");
    p.messages().answer(true);
    click(w, "Update");
    EXPECT_EQ(column(p, "list.db", "models", "model"), (QStringList{"А", "Б", "В", "Г"}));
}

TEST_P(ListEditorWindow, DeleteShowsTheNeighbourAndTheLastDeleteEmptiesTheEditor)
{
    TestProgram p;
    addTechnicians(p, {"А", "Б", "В"});
    QWidget* w = p.open("edit_tech");
    ASSERT_NE(w, nullptr);

    p.messages().answer(false);
    click(w, "deleter");
    EXPECT_EQ(p.messages().shown(), QStringList{"Записът ще бъде изтрит. Сигурни ли сте?"});
    EXPECT_EQ(technicians(p).size(), 3);

    click(w, "First");
    p.messages().answer(true);
    click(w, "deleter");
    EXPECT_EQ(text(w, "model"), "Б"); // the next row
    click(w, "Last");
    p.messages().answer(true);
    click(w, "deleter");
    EXPECT_EQ(text(w, "model"), "Б"); // the last row deleted: the one before it
    EXPECT_EQ(technicians(p), QStringList{"Б"});

    p.messages().answer(true);
    click(w, "deleter");
    EXPECT_EQ(text(w, "model"), "");
    EXPECT_TRUE(technicians(p).isEmpty());

    setText(w, "model", "Г");
    p.messages().answer(true);
    click(w, "Update");
    EXPECT_EQ(technicians(p), QStringList{"Г"});
}

TEST_P(ListEditorWindow, DeleteOnTheBlankBoxesOfANewRowDeletesNothing)
{
    TestProgram p;
    addTechnicians(p, {"А", "Б"});
    QWidget* w = p.open("edit_tech");
    ASSERT_NE(w, nullptr);
    click(w, "AddNew");
    click(w, "deleter"); // no question: the current row is not the one on screen
    EXPECT_TRUE(p.messages().shown().isEmpty());
    EXPECT_EQ(technicians(p), (QStringList{"А", "Б"}));

    // Once a row is shown again it is the one deleted; the new-row flag stays.
    click(w, "First");
    p.messages().answer(true);
    click(w, "deleter");
    EXPECT_EQ(technicians(p), QStringList{"Б"});
    EXPECT_EQ(text(w, "model"), "Б");
    p.messages().answer(true);
    click(w, "Update");
    EXPECT_EQ(technicians(p), (QStringList{"Б", "Б"}));
}

namespace
{

// The technicians' editor on "А", "Б", "В", the file taken by another
// program at a chosen moment.
struct LockedEditor : EngineTest {
    LockAfterCommit other; // before the editor opens its file
    TestProgram p;
    QWidget* w = nullptr;
    const QString busy = "Файлът dann.db е зает от друга програма и не може да бъде прочетен.";

    void SetUp() override
    {
        ASSERT_TRUE(other.registered());
        addTechnicians(p, {"А", "Б", "В"});
        w = p.open("edit_tech");
        ASSERT_NE(w, nullptr);
    }
    bool takenDuring(LockAfterCommit::After when, const std::function<void()>& act)
    {
        p.messages().clear();
        return other.takeDuring(when, QDir(p.folder()).filePath("dann.db"), act);
    }
};
FZ_ON_FILES(LockedEditor);

} // namespace

// Taken between the move and the read of the row reached: the editor stays
// on the row it shows, and the save goes into it.
TEST_P(LockedEditor, AStepThatCannotReadTheRowReachedStaysOnTheRowShown)
{
    click(w, "First");
    ASSERT_TRUE(takenDuring(LockAfterCommit::After::Read, [&] { click(w, "Next"); }));
    EXPECT_EQ(p.messages().shown(), QStringList{busy});
    EXPECT_EQ(text(w, "model"), "А");

    setText(w, "model", "Х");
    p.messages().answer(true);
    click(w, "Update");
    EXPECT_EQ(technicians(p), (QStringList{"Х", "Б", "В"}));
    click(w, "Next");
    EXPECT_EQ(text(w, "model"), "Б");
}

// Taken right after a save appended a row, or a delete removed one: nothing
// is read after the store, so nothing more is said; the boxes show the row
// appended, or the one after the row deleted, and the next save goes into it.
TEST_P(LockedEditor, ASaveOrDeleteWhoseFileIsTakenRightAfterActsOnTheRowShownNext)
{
    struct Case {
        const char* name;
        std::function<void()> act;
        QStringList stored;
        const char* shown;
        const char* typed;
        QStringList saved;
    } cases[] = {
        {"append",
         [&] {
             click(w, "AddNew");
             setText(w, "model", "Г");
             p.messages().answer(true);
             click(w, "Update");
         },
         {"А", "Б", "В", "Г"}, "Г", "Д", {"А", "Б", "В", "Д"}},
        {"delete",
         [&] {
             click(w, "First");
             p.messages().answer(true);
             click(w, "deleter");
         },
         {"Б", "В", "Д"}, "Б", "Е", {"Е", "В", "Д"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(takenDuring(LockAfterCommit::After::Commit, c.act));
        EXPECT_EQ(p.messages().shown().size(), 1); // the question alone
        EXPECT_EQ(technicians(p), c.stored);
        EXPECT_EQ(text(w, "model"), c.shown);

        p.messages().clear();
        setText(w, "model", c.typed);
        p.messages().answer(true);
        click(w, "Update");
        EXPECT_EQ(p.messages().shown().size(), 1);
        EXPECT_EQ(technicians(p), c.saved);
    }
}

// What only a file has: its absence, its locks, SQLite's own SQL.
class ListEditorWindowFiles : public EngineTest
{
};
FZ_ON_FILES(ListEditorWindowFiles);

TEST_P(ListEditorWindowFiles, MissingFileOrTableIsNamedAndTheEditorCloses)
{
    struct Case {
        const char* editor;
        const char* file;
        const char* dropTable; // nullptr: the file itself is missing
        const char* named;
    } cases[] = {
        {"edit_fu", "list.db", nullptr, "list.db"},
        {"edit_tdd", "dann.db", "models", "models"},
        {"edit_tech", "dann.db", "serv", "serv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.editor);
        TestProgram p;
        if (c.dropTable)
            p.sql(c.file, QStringLiteral("DROP TABLE %1").arg(c.dropTable));
        else
            ASSERT_TRUE(QFile::remove(p.folder() + "/" + c.file));
        EXPECT_EQ(p.open(c.editor), nullptr);
        EXPECT_FALSE(p.state().windows().isOpen(c.editor));
        ASSERT_EQ(p.messages().shown().size(), 1);
        EXPECT_TRUE(p.messages().shown()[0].contains(c.named)) << p.messages().shown()[0].toStdString();
    }
}

TEST_P(ListEditorWindow, MainWindowRefreshTakesTheEditedLists)
{
    TestProgram p;
    QWidget* main = p.open("Servise");
    ASSERT_NE(main, nullptr);

    QWidget* fu = p.open("edit_fu");
    setText(fu, "model", "Нов модел");
    setText(fu, "sv_nmb", "77");
    setText(fu, "sv_data", "1.1.2020");
    p.messages().answer(true);
    click(fu, "Update");
    QWidget* tech = p.open("edit_tech");
    setText(tech, "model", "Нов техник");
    p.messages().answer(true);
    click(tech, "Update");

    EXPECT_EQ(control<QComboBox>(main, "model")->findText("Нов модел"), -1);
    EXPECT_FALSE(p.state().TechnicianNames.contains("Нов техник"));
    click(main, "Refr");
    EXPECT_GE(control<QComboBox>(main, "model")->findText("Нов модел"), 0);
    EXPECT_EQ(p.state().TechnicianNames, QStringList{"Нов техник"});
}
