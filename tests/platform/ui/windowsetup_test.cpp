/*
 * Checks the window helpers. setUpFixedWindow sizes a window from twips and fixes its size, flags,
 * title and background, and centreOnScreen places it. controlText reads what a named control
 * shows. polishControls changes how text boxes and pick lists behave, including for text and items
 * added after it ran.
 */
#include "platform/ui/twips.h"
#include "platform/ui/windowsetup.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QWidget>

#include <gtest/gtest.h>

namespace
{

TEST(SetUpFixedWindow, FixesSizeFlagsTitleAndBackground)
{
    QWidget w;
    // 1500 by 3000 twips come out as 100 by 200 pixels, 15 twips a pixel. Minimum and maximum are
    // both set to that size, so the window cannot be resized.
    setUpFixedWindow(&w, QStringLiteral("Заглавие"), 1500, 3000, QColor(250, 168, 10));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Заглавие"));
    EXPECT_EQ(w.minimumSize(), QSize(100, 200));
    EXPECT_EQ(w.maximumSize(), QSize(100, 200));
    const Qt::WindowFlags flags = w.windowFlags();
    EXPECT_TRUE(w.isWindow());
    // The window gets a title bar, system menu, minimise and close buttons, but no maximise
    // button.
    for (Qt::WindowType hint :
         {Qt::MSWindowsFixedSizeDialogHint, Qt::WindowTitleHint, Qt::WindowSystemMenuHint,
          Qt::WindowMinimizeButtonHint, Qt::WindowCloseButtonHint})
        EXPECT_TRUE(flags.testFlag(hint)) << hint;
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    // Giving a colour turns on autofill, so the palette's window colour is actually painted.
    EXPECT_TRUE(w.autoFillBackground());
    EXPECT_EQ(w.palette().color(QPalette::Window), QColor(250, 168, 10));
}

TEST(SetUpFixedWindow, EmptyTitleAndNoColourLeaveThemAlone)
{
    QWidget w;
    w.setWindowTitle(QStringLiteral("Старо"));
    const QColor before = w.palette().color(QPalette::Window);
    // An empty title and no colour leave the previous title, palette and autofill untouched; 1500
    // twips each way give 100 by 100 pixels.
    setUpFixedWindow(&w, QString(), 1500, 1500);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Старо"));
    EXPECT_FALSE(w.autoFillBackground());
    EXPECT_EQ(w.palette().color(QPalette::Window), before);
    EXPECT_EQ(w.size(), QSize(100, 100));
}

TEST(CentreOnScreen, PutsTheWindowInTheMiddleOfTheScreen)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        GTEST_SKIP() << "no screen";
    QWidget w;
    setUpFixedWindow(&w, QStringLiteral("x"), 3000, 1500);
    centreOnScreen(&w);
    // 3000 by 1500 twips make a 200 by 100 window; its centre must match the centre of the
    // screen's available area, not its full geometry.
    const QPoint middle = w.pos() + w.rect().center();
    EXPECT_EQ(middle, screen->availableGeometry().center());
}

TEST(ControlText, ReadsWhatEachKindOfControlShows)
{
    QWidget window;
    (new QLineEdit(QStringLiteral(" ред "), &window))->setObjectName(QStringLiteral("edit"));
    auto* plain = new QPlainTextEdit(&window);
    plain->setObjectName(QStringLiteral("plain"));
    plain->setPlainText(QStringLiteral("a\nb"));
    auto* rich = new QTextEdit(&window);
    rich->setObjectName(QStringLiteral("rich"));
    rich->setPlainText(QStringLiteral("c\nd"));
    auto* chosen = new QComboBox(&window);
    chosen->setObjectName(QStringLiteral("chosen"));
    chosen->addItems({QStringLiteral("едно"), QStringLiteral("две")});
    chosen->setCurrentIndex(1);
    auto* typed = new QComboBox(&window);
    typed->setObjectName(QStringLiteral("typed"));
    typed->setEditable(true);
    typed->addItem(QStringLiteral("едно"));
    typed->setEditText(QStringLiteral("друго"));
    auto* inner = new QWidget(&window);
    (new QLabel(QStringLiteral("етикет"), inner))->setObjectName(QStringLiteral("label"));
    (new QPushButton(QStringLiteral("бутон"), &window))->setObjectName(QStringLiteral("button"));

    // A line edit keeps its surrounding blanks, and a pick list gives its current item, an
    // editable one its typed text. The label sits inside a nested widget, so the search reaches
    // grandchildren. A button and a missing name both give an empty string.
    const struct {
        const char* name;
        const char* text;
    } cases[] = {
        {"edit", " ред "},  {"plain", "a\nb"},   {"rich", "c\nd"}, {"chosen", "две"},
        {"typed", "друго"}, {"label", "етикет"}, {"button", ""},   {"missing", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(controlText(&window, QString::fromLatin1(c.name)), QString::fromUtf8(c.text));
    }
    // A null window, or a null control passed directly, gives an empty string.
    EXPECT_EQ(controlText(nullptr, QStringLiteral("edit")), QString());
    EXPECT_EQ(controlText(static_cast<const QObject*>(nullptr)), QString());
    EXPECT_EQ(controlText(chosen), QStringLiteral("две"));
}

// A window filled by the program shows the start of each box's text; what the
// user types keeps the caret where it is.
TEST(PolishControls, FilledBoxesShowTheStartOfTheirText)
{
    QWidget w;
    auto* box = new QLineEdit(&w);
    box->setGeometry(0, 0, 40, 20);
    auto* combo = new QComboBox(&w);
    combo->setEditable(true);
    box->setText(QStringLiteral("Магазин за хранителни стоки"));
    // polishControls moves the caret to the start after each text set by the program, so a narrow
    // box shows the start of a long text.
    polishControls(&w);
    EXPECT_EQ(box->cursorPosition(), 0);

    // Texts set after polishControls ran are handled too, including trailing blanks and the
    // combo's edit line.
    box->setText(QStringLiteral("Иван Петров        "));
    EXPECT_EQ(box->cursorPosition(), 0);
    combo->setEditText(QStringLiteral("Дълго име на модел"));
    EXPECT_EQ(combo->lineEdit()->cursorPosition(), 0);
    // The same text again (a contract shown anew) still shows its start.
    combo->setEditText(QStringLiteral("Дълго име на модел"));
    box->setText(box->text());
    EXPECT_EQ(combo->lineEdit()->cursorPosition(), 0);
    EXPECT_EQ(box->cursorPosition(), 0);

    // The window is shown and the box focused so that insert counts as the user typing; the caret
    // then stays at the end.
    w.show();
    w.activateWindow();
    QCoreApplication::processEvents();
    box->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(box->hasFocus());
    box->end(false);
    box->insert(QStringLiteral("а")); // typing marks the box modified
    EXPECT_EQ(box->cursorPosition(), box->text().size());
}

TEST(PolishControls, PickListPopupIsAsWideAsItsLongestItem)
{
    QWidget w;
    auto* combo = new QComboBox(&w);
    combo->setGeometry(0, 0, 60, 20);
    combo->setEditable(true);
    // The program's boxes are coloured through style sheets.
    combo->setStyleSheet(QStringLiteral("QComboBox { background-color: rgb(218, 233, 232); }"));
    polishControls(&w);
    const QString longest = QStringLiteral("Търговски обект с много дълго наименование");
    combo->addItems({QStringLiteral("А"), longest}); // items added after the window was set up
    w.show();
    combo->showPopup();
    // The popup's view must be at least as wide as the longest item in its own font, though that
    // item came after polishControls and the box is only 60 pixels wide.
    const int needed = combo->view()->fontMetrics().horizontalAdvance(longest);
    EXPECT_GE(combo->view()->width(), needed);
    combo->hidePopup();
}

// The open list highlights the item the box shows, whatever blanks or letter
// case the box adds, and none for a text that is in no item.
TEST(PolishControls, AnOpenedPickListHighlightsTheItemItsBoxShows)
{
    QWidget w;
    auto* combo = new QComboBox(&w);
    combo->setEditable(true);
    polishControls(&w);
    combo->addItems({QStringLiteral("Бургас"), QStringLiteral("Варна"), QStringLiteral("София")});
    w.show();
    const struct {
        const char* shown;
        int row;
    } cases[] = {{"София", 2}, {" софия ", 2}, {"Варна", 1}, {"Пловдив", -1}, {" ", -1}, {"Бургас", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        combo->setEditText(QString::fromUtf8(c.shown));
        combo->showPopup();
        QCoreApplication::processEvents();
        EXPECT_EQ(combo->view()->currentIndex().row(), c.row);
        EXPECT_EQ(combo->view()->selectionModel()->selectedIndexes().size(), c.row >= 0 ? 1 : 0);
        combo->hidePopup();
        // Opening and closing the list must not replace the box's text with the matching item.
        EXPECT_EQ(combo->currentText(), QString::fromUtf8(c.shown));
    }
}

} // namespace
