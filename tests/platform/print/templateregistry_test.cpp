/*
 * Tests a TemplateRegistry built over a RecordingPrinter, which keeps each page handed to it
 * instead of printing it. The fixture registers one template, "Test", whose design is testPage.
 * Each test drives fill, find, print, preview, close and previewPageAndWait, and checks four
 * rules: names match whatever their case; every fill writes into the one open page until print or
 * close discards it; a preview window follows that page; and the window goes away with it. Pending
 * deferred deletes are delivered before each check that a window is gone, because no event loop
 * runs here.
 */
#include "testpage.h"

#include "platform/print/previewwindow.h"
#include "platform/print/printer.h"
#include "platform/print/templateregistry.h"
#include "platform/ui/messages.h"

#include <QApplication>
#include <QPointer>

#include <gtest/gtest.h>

namespace
{

// Keeps each page it is given in `printed`, paired with its document name. While `failWith` holds
// text, every page is refused and that text comes back as the error.
class RecordingPrinter : public Printer
{
public:
    bool printPage(const QString& documentName, const PageModel& page, QString* error) override
    {
        // A non-empty failWith fails the call before anything is recorded, so a test can check
        // that a failed print still closes the template.
        if (!failWith.isEmpty()) {
            // The error is written only when the caller passes somewhere to put it.
            if (error)
                *error = failWith;
            return false;
        }
        // The struct holds the PageModel by value, so later fills of the registry cannot change a
        // page already recorded.
        printed.append({documentName, page});
        return true;
    }
    struct Printed {
        QString document;
        PageModel page;
    };
    QVector<Printed> printed;
    QString failWith;
};

// Delivers the DeferredDelete events posted for closed windows, so QPointer checks see them gone
// without an event loop running.
void deleteClosedWindows()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Each matching PreviewWindow adds 1 to the count. A result of 1 after a second preview shows the
// window was reused, not duplicated.
int previewWindowsTitled(const QString& title)
{
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        n += qobject_cast<PreviewWindow*>(w) && w->windowTitle() == title;
    return n;
}

// The printer member is declared before the registry, so it is constructed first and destroyed
// after the registry that is given it.
class Templates : public ::testing::Test
{
protected:
    Templates() { registry.registerTemplate("Test", testPage); }
    ~Templates() override { deleteClosedWindows(); }

    RecordingPrinter printer;
    TemplateRegistry registry{printer};
};

} // namespace

// find("Test") is null here because nothing has been filled or previewed yet: find yields only an
// open template, not a merely registered one.
TEST_F(Templates, UnregisteredNamesAreRefusedQuietly)
{
    EXPECT_TRUE(registry.isRegistered("test"));
    EXPECT_FALSE(registry.isRegistered("Other"));
    EXPECT_EQ(registry.fill("Other"), nullptr);
    EXPECT_EQ(registry.find("Test"), nullptr);
    QString error;
    EXPECT_FALSE(registry.print("Other", &error));
    EXPECT_FALSE(error.isEmpty());
    registry.preview("Other");
    registry.close("Other");
    EXPECT_FALSE(registry.isShown("Other"));
    EXPECT_TRUE(printer.printed.isEmpty());
}

TEST_F(Templates, FillsWriteIntoTheOneOpenTemplate)
{
    PageModel* first = registry.fill("Test");
    ASSERT_NE(first, nullptr);
    first->setField("Owner", "Първи собственик");
    first->setField("Number", "17");

    // A differently cased name returns the very same page object, so the Owner written through
    // `first` is still there.
    PageModel* second = registry.fill("TEST");
    EXPECT_EQ(second, first);
    EXPECT_EQ(registry.find("test"), first);
    second->setField("Number", "18");
    EXPECT_EQ(second->field("Owner"), "Първи собственик");
    EXPECT_EQ(second->field("Number"), "18");
}

TEST_F(Templates, PrintSendsThePageAndTheNextFillStartsFromTheDesign)
{
    registry.fill("Test")->setField("Owner", "Иван Петров");
    ASSERT_TRUE(registry.print("Test"));

    ASSERT_EQ(printer.printed.size(), 1);
    EXPECT_EQ(printer.printed[0].document, "Test");
    EXPECT_EQ(printer.printed[0].page.field("Owner"), "Иван Петров");
    // A field nobody filled prints the design text given to it in testPage, here "Number".
    EXPECT_EQ(printer.printed[0].page.field("Number"), "Number");
    EXPECT_FALSE(registry.isOpen("Test"));

    // Printing discarded the filled page, so this fill starts again from the design.
    PageModel* fresh = registry.fill("Test");
    EXPECT_EQ(fresh->field("Owner"), "");
    EXPECT_EQ(fresh->field("Number"), "Number");
}

TEST_F(Templates, PrintingATemplateNobodyFilledPrintsTheDesign)
{
    ASSERT_TRUE(registry.print("Test"));
    ASSERT_EQ(printer.printed.size(), 1);
    EXPECT_EQ(printer.printed[0].page.field("Number"), "Number");
    EXPECT_FALSE(registry.isOpen("Test"));
}

TEST_F(Templates, AFailedPrintReportsTheErrorAndStillCloses)
{
    printer.failWith = "Принтерът е изключен.";
    registry.fill("Test")->setField("Owner", "Иван Петров");
    QString error;
    EXPECT_FALSE(registry.print("Test", &error));
    EXPECT_EQ(error, "Принтерът е изключен.");
    EXPECT_FALSE(registry.isOpen("Test"));
    // The failed print still discarded the filled page: the next fill has no Owner.
    EXPECT_EQ(registry.fill("Test")->field("Owner"), "");
}

TEST_F(Templates, PreviewShowsOneWindowThatFollowsLaterFills)
{
    registry.fill("Test")->setField("Owner", "Първи");
    registry.preview("Test");
    QPointer<QWidget> window = registry.previewWindow("Test");
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->windowTitle(), "Test");
    EXPECT_FALSE(window->inherits("WorkingWindow")); // survives the close-all at exit
    EXPECT_TRUE(registry.isShown("Test"));

    registry.fill("Test")->setField("Number", "42");
    // Previewing again with the template open reuses the window, and the window shows the page as
    // refilled.
    registry.preview("Test");
    EXPECT_EQ(registry.previewWindow("Test"), window.data());
    EXPECT_EQ(previewWindowsTitled("Test"), 1);
    const PageModel& shown = static_cast<PreviewWindow*>(window.data())->page();
    EXPECT_EQ(shown.field("Owner"), "Първи");
    EXPECT_EQ(shown.field("Number"), "42");
    window->repaint(); // paints without trouble offscreen
}

TEST_F(Templates, ClosingThePreviewWindowClosesTheTemplate)
{
    registry.fill("Test")->setField("Owner", "Първи");
    registry.preview("Test");
    QPointer<QWidget> window = registry.previewWindow("Test");
    ASSERT_TRUE(window);

    // The window is only destroyed once the deferred delete is delivered, which is why the pointer
    // check comes after deleteClosedWindows.
    window->close();
    deleteClosedWindows();
    EXPECT_FALSE(window);
    EXPECT_FALSE(registry.isOpen("Test"));
    EXPECT_EQ(registry.fill("Test")->field("Owner"), "");
}

TEST_F(Templates, PrintAndCloseRemoveThePreviewWindow)
{
    for (const bool printIt : {true, false}) {
        SCOPED_TRACE(printIt ? "print" : "close");
        registry.fill("Test")->setField("Owner", "Показан");
        registry.preview("Test");
        QPointer<QWidget> window = registry.previewWindow("Test");
        ASSERT_TRUE(window);

        // The loop runs once each way, so exactly one page reaches the printer across both passes.
        if (printIt)
            ASSERT_TRUE(registry.print("Test"));
        else
            registry.close("Test");
        EXPECT_FALSE(registry.isShown("Test"));
        EXPECT_FALSE(registry.isOpen("Test"));
        deleteClosedWindows();
        EXPECT_FALSE(window);

        // A new preview after that is a new window over the design.
        registry.preview("Test");
        EXPECT_EQ(registry.find("Test")->field("Owner"), "");
        EXPECT_TRUE(registry.isShown("Test"));
        registry.close("Test");
    }
    ASSERT_EQ(printer.printed.size(), 1);
    EXPECT_EQ(printer.printed[0].page.field("Owner"), "Показан");
}

// No fixture here, so the registry's scope can end while its preview window is still shown.
TEST(TemplateRegistry, DestroyingTheRegistryRemovesItsPreviewWindows)
{
    RecordingPrinter printer;
    QPointer<QWidget> window;
    {
        TemplateRegistry registry(printer);
        registry.registerTemplate("Test", testPage);
        registry.preview("Test");
        window = registry.previewWindow("Test");
        ASSERT_TRUE(window);
    }
    deleteClosedWindows();
    EXPECT_FALSE(window);
}

namespace
{

// Records the texts shown and, at each one, what the open preview shows.
class PageWatchingMessages : public Messages
{
public:
    explicit PageWatchingMessages(TemplateRegistry& registry) : registry_(registry) {}
    QStringList shown, owners;

protected:
    void showMessage(const QString& text) override
    {
        shown << text;
        const PageModel* page = registry_.find("Test");
        // An entry is empty unless the template is both open and shown, so a blank owner means the
        // wait happened with no page on screen.
        owners << (page && registry_.isShown("Test") ? page->field("Owner") : QString());
    }
    // Any question is answered no.
    bool showQuestion(const QString&) override { return false; }

private:
    TemplateRegistry& registry_;
};

} // namespace

TEST_F(Templates, AMultiPagePreviewWaitsOnNextPageAfterEachShownPage)
{
    PageWatchingMessages messages(registry);
    for (const QString owner : {"Първа страница", "Втора страница"}) {
        registry.fill("Test")->setField("Owner", owner);
        // Each call shows the page, then waits on a "Next Page" message; the final preview reuses
        // that same window.
        registry.previewPageAndWait("Test", messages);
    }
    registry.fill("Test")->setField("Owner", "Последна");
    registry.preview("Test");
    EXPECT_EQ(messages.shown, QStringList({"Next Page", "Next Page"}));
    // Each wait happens with its own page on the screen.
    EXPECT_EQ(messages.owners, QStringList({"Първа страница", "Втора страница"}));
    EXPECT_EQ(previewWindowsTitled("Test"), 1);
    EXPECT_EQ(registry.find("Test")->field("Owner"), "Последна");
    registry.close("Test");
}
