// The shared test helpers every window test relies on.
#include "support/testbase.h"

#include "platform/db/database.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextEdit>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace
{

TEST(ScriptedMessages, RecordsEveryTextAndAnswersInTurn)
{
    // Queued answers are consumed in order by ask, inform consumes none, and shown lists every
    // text in the order given, questions included.
    ScriptedMessages messages;
    messages.answer(true);
    messages.answer(false);
    messages.inform(QStringLiteral("Грешна дата."));
    EXPECT_TRUE(messages.ask(QStringLiteral("Първи?")));
    EXPECT_FALSE(messages.ask(QStringLiteral("Втори?")));
    EXPECT_EQ(messages.pendingAnswers(), 0);
    EXPECT_EQ(messages.shown(), QStringList({"Грешна дата.", "Първи?", "Втори?"}));

    bool answer = true;
    // With the queue empty, ask fails the test with the question's text and returns false, yet
    // still records the text, hence four shown entries.
    EXPECT_NONFATAL_FAILURE(answer = messages.ask(QStringLiteral("Желаете ли изход от програмата.")),
                            "Желаете ли изход от програмата.");
    EXPECT_FALSE(answer);
    EXPECT_EQ(messages.shown().size(), 4);
}

// A question with a check box records its option under its text and gives
// the tick queued with the answer; a folder chooser picks the queued folder,
// an empty one is a cancel, and one with nothing queued fails the test.
TEST(ScriptedMessages, AnswerTheCheckBoxAndTheFolderChooserFromTheQueue)
{
    ScriptedMessages messages;
    // Queues a "no" answer with the check box ticked; the answer(true) below carries no tick.
    messages.answer(false, true);
    messages.answer(true);
    bool ticked = false;
    EXPECT_FALSE(messages.ask(QStringLiteral("Пренасяне?"), QStringLiteral("Не питай повече"), &ticked));
    EXPECT_TRUE(ticked);
    // ticked is written on every ask, so the earlier true is overwritten with false.
    EXPECT_TRUE(messages.ask(QStringLiteral("Пак?"), QStringLiteral("Не питай повече"), &ticked));
    EXPECT_FALSE(ticked);
    // The recorded text shows the option as an unticked box on a second line, whatever tick was
    // queued.
    EXPECT_EQ(messages.shown(),
              QStringList({"Пренасяне?\n[ ] Не питай повече", "Пак?\n[ ] Не питай повече"}));

    messages.answerFolder(QStringLiteral("/стара/папка"));
    messages.answerFolder(QString());
    // Folder answers count among the pending answers like any other.
    EXPECT_EQ(messages.pendingAnswers(), 2);
    EXPECT_EQ(messages.chooseFolder(QStringLiteral("Папка"), QString()), QStringLiteral("/стара/папка"));
    EXPECT_EQ(messages.chooseFolder(QStringLiteral("Папка"), QString()), QString());
    QString folder = QStringLiteral("x");
    // With nothing queued, the chooser fails the test naming its title and returns an empty path;
    // the title is still recorded in choosers.
    EXPECT_NONFATAL_FAILURE(folder = messages.chooseFolder(QStringLiteral("Трета папка"), QString()),
                            "Трета папка");
    EXPECT_TRUE(folder.isEmpty());
    EXPECT_EQ(messages.choosers(), QStringList({"Папка", "Папка", "Трета папка"}));
}

// A message or question while a write of the program holds a data file
// fails the test; one held back until the write has ended does not.
TEST(ScriptedMessages, FailAMessageWhileAWriteHoldsAFileAndShowWhatWasHeldBackAfter)
{
    QTemporaryDir folder;
    makeDatabaseFiles(folder.path());
    QString error;
    const std::unique_ptr<Recordset> periods =
        Database::openTable(folder.path(), QStringLiteral("sets.db"), QStringLiteral("Path"), &error);
    ASSERT_TRUE(periods) << error.toStdString();
    ScriptedMessages messages;
    {
        // While the transaction is begun the write holds sets.db, and any message shown then fails
        // the test with a text naming the held file.
        Transaction t(*periods);
        ASSERT_TRUE(t.begun());
        EXPECT_NONFATAL_FAILURE(messages.inform(QStringLiteral("Грешна дата.")), "sets.db is held");
        // An answer is queued so the failure comes from the held file and not from an empty queue.
        messages.answer(true);
        EXPECT_NONFATAL_FAILURE(messages.ask(QStringLiteral("Сигурни ли сте?")), "sets.db is held");
    }
    // Clears what was recorded, so the second block's expectations see only its own messages.
    messages.clear();
    {
        // outer is declared before t, so t is destroyed first: the write has ended before the
        // held-back messages are released.
        const Messages::Deferred outer(messages);
        Transaction t(*periods);
        ASSERT_TRUE(t.begun());
        messages.inform(QStringLiteral("Първо"));
        {
            // A nested hold: when it ends the outer one still holds, so nothing is shown yet.
            const Messages::Deferred inner(messages);
            messages.inform(QStringLiteral("Второ"));
        }
        EXPECT_EQ(messages.shown(), QStringList());
        // Ending the write here still shows nothing; the messages wait for the outer hold to end,
        // then appear in the order given.
        t.rollback();
    }
    EXPECT_EQ(messages.shown(), QStringList({"Първо", "Второ"}));
}

// A window with one control of each kind the helpers drive.
struct Form {
    // Each control is a child of window, which deletes them; the object names set in the
    // constructor are what the helpers look up.
    QWidget window;
    QLineEdit* line = new QLineEdit(&window);
    QComboBox* editable = new QComboBox(&window);
    QComboBox* closed = new QComboBox(&window);
    QTextEdit* rich = new QTextEdit(&window);
    QPlainTextEdit* plain = new QPlainTextEdit(&window);
    QLabel* label = new QLabel(QStringLiteral("Етикет"), &window);
    QPushButton* button = new QPushButton(QStringLiteral("Запис"), &window);
    QCheckBox* check = new QCheckBox(&window);
    // The two option buttons share a parent, so as auto-exclusive radio buttons only one can be
    // ticked.
    QRadioButton* option1 = new QRadioButton(&window);
    QRadioButton* option2 = new QRadioButton(&window);

    Form()
    {
        window.setObjectName(QStringLiteral("Form"));
        line->setObjectName(QStringLiteral("line"));
        editable->setObjectName(QStringLiteral("editable"));
        editable->setEditable(true);
        editable->addItems({QStringLiteral("1(Първи)"), QStringLiteral("2(Втори)")});
        closed->setObjectName(QStringLiteral("closed"));
        closed->addItems({QStringLiteral("Иван"), QStringLiteral("Петър")});
        rich->setObjectName(QStringLiteral("rich"));
        plain->setObjectName(QStringLiteral("plain"));
        label->setObjectName(QStringLiteral("label"));
        button->setObjectName(QStringLiteral("button"));
        check->setObjectName(QStringLiteral("check"));
        option1->setObjectName(QStringLiteral("Option1"));
        option2->setObjectName(QStringLiteral("Option2"));
    }
};

TEST(Controls, TypedTextReachesTheWindowAsTyping)
{
    Form f;
    QStringList edited;
    QObject::connect(f.line, &QLineEdit::textEdited, [&](const QString& t) { edited.append(t); });
    f.line->setMaxLength(5);
    f.line->setText(QStringLiteral("old"));
    // The whole text arrives as one edit. The old text is replaced, the box's limit cuts the new
    // one to five letters, and textEdited fires once with the final text.
    setText(&f.window, QStringLiteral("line"), QStringLiteral("Софийска"));
    EXPECT_EQ(f.line->text(), QStringLiteral("Софий")); // the box's limit applies
    EXPECT_EQ(edited, QStringList({"Софий"}));

    QStringList comboEdited;
    QObject::connect(f.editable, &QComboBox::editTextChanged,
                     [&](const QString& t) { comboEdited.append(t); });
    setText(&f.window, QStringLiteral("editable"), QStringLiteral("свой вариант"));
    EXPECT_EQ(text(&f.window, QStringLiteral("editable")), QStringLiteral("свой вариант"));
    EXPECT_TRUE(comboEdited.contains(QStringLiteral("свой вариант")));

    // A non-editable pick list is set by choosing the matching item; a text with no item fails the
    // test naming it and leaves the selection as it was.
    setText(&f.window, QStringLiteral("closed"), QStringLiteral("Петър"));
    EXPECT_EQ(f.closed->currentIndex(), 1);
    EXPECT_NONFATAL_FAILURE(setText(&f.window, QStringLiteral("closed"), QStringLiteral("Гошо")), "Гошо");
    EXPECT_EQ(f.closed->currentIndex(), 1);

    setText(&f.window, QStringLiteral("rich"), QStringLiteral("ред 1\nред 2"));
    setText(&f.window, QStringLiteral("plain"), QStringLiteral("бележка"));

    const struct {
        const char* name;
        const char* text;
    } shown[] = {
        {"line", "Софий"},    {"editable", "свой вариант"}, {"closed", "Петър"}, {"rich", "ред 1\nред 2"},
        {"plain", "бележка"}, {"label", "Етикет"},          {"button", "Запис"},
    };
    for (const auto& s : shown)
        EXPECT_EQ(text(&f.window, QString::fromUtf8(s.name)), QString::fromUtf8(s.text)) << s.name;
}

TEST(Controls, MissingOrWrongControlsFailTheTest)
{
    Form f;
    // Each helper fails the test naming the missing or unsuitable control: no such name, a label
    // given text, a button asked whether it is ticked.
    EXPECT_NONFATAL_FAILURE(EXPECT_EQ(controlWidget(&f.window, QStringLiteral("Number_EKA")), nullptr),
                            "Number_EKA");
    EXPECT_NONFATAL_FAILURE(click(&f.window, QStringLiteral("Nowhere")), "Nowhere");
    EXPECT_NONFATAL_FAILURE(setText(&f.window, QStringLiteral("label"), QStringLiteral("x")), "label");
    EXPECT_NONFATAL_FAILURE(checked(&f.window, QStringLiteral("button")), "button");
    // control<T> returns the named child as the requested type.
    EXPECT_EQ(control<QLineEdit>(&f.window, QStringLiteral("line")), f.line);
}

TEST(Controls, ClicksAndTicksAsTheUserDoes)
{
    Form f;
    int pressed = 0;
    QObject::connect(f.button, &QPushButton::clicked, [&] { ++pressed; });
    click(&f.window, QStringLiteral("button"));
    EXPECT_EQ(pressed, 1);

    // A label reacts to the mouse itself.
    struct Watch : QObject {
        QList<QEvent::Type> seen;
        // Records only press and release, and returns false so the label still receives them.
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease)
                seen.append(e->type());
            return false;
        }
    } watch;
    f.label->installEventFilter(&watch);
    click(&f.window, QStringLiteral("label"));
    // click delivers a real press and release to the label, not just a clicked signal.
    EXPECT_EQ(watch.seen, QList<QEvent::Type>({QEvent::MouseButtonPress, QEvent::MouseButtonRelease}));

    int ticked = 0;
    QObject::connect(f.check, &QCheckBox::clicked, [&] { ++ticked; });
    setChecked(&f.window, QStringLiteral("check"), true);
    EXPECT_TRUE(checked(&f.window, QStringLiteral("check")));
    setChecked(&f.window, QStringLiteral("check"), true); // already ticked: no click
    setChecked(&f.window, QStringLiteral("check"), false);
    EXPECT_FALSE(checked(&f.window, QStringLiteral("check")));
    // setChecked clicks only when the state differs, so three calls give two clicks.
    EXPECT_EQ(ticked, 2);

    setChecked(&f.window, QStringLiteral("Option2"), true);
    setChecked(&f.window, QStringLiteral("Option1"), true);
    EXPECT_FALSE(checked(&f.window, QStringLiteral("Option2")));
    // An option button is unticked only by ticking another one.
    EXPECT_NONFATAL_FAILURE(setChecked(&f.window, QStringLiteral("Option1"), false), "Option1");
}

TEST(Controls, SettleRunsDeferredDeletes)
{
    QPointer<QWidget> window = new QWidget;
    // With WA_DeleteOnClose, close only schedules the deletion; settle must run the posted
    // deferred delete for the QPointer to go null.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    window->close();
    settle();
    EXPECT_TRUE(window.isNull());
}

} // namespace
