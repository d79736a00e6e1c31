/*
 * Checks WindowRegistry, which creates a working window per name from a registered factory and
 * raises the existing one instead of making another. It tracks the last active working window,
 * calls Form_Activate when the user returns to one, and closes windows in a given order. Probe
 * records loads, activations and closes. The fixture's add registers a counting factory, open
 * calls openOrRaise and then settle so show and activation events are delivered, and TearDown
 * destroys the registry before flushing deferred deletes.
 */
#include "platform/ui/windowregistry.h"

#include "platform/ui/messages.h"
#include "platform/ui/workingwindow.h"
#include "support/testbase.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace
{

// A working window that counts its loads and activations, can refuse to
// load or to close, and writes each close into a shared log.
class Probe : public WorkingWindow
{
public:
    // alive counts every live Probe, so a test can see that a refused window was destroyed.
    Probe(WindowRegistry& registry, const QString& name, QStringList* log = nullptr)
        : WorkingWindow(registry, name), log_(log)
    {
        edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("edit"));
        ++alive;
    }
    ~Probe() override { --alive; }
    static inline int alive = 0;
    // Returning loadOk false makes openOrRaise give up on this window and return null.
    bool Form_Load() override
    {
        ++loads;
        return loadOk;
    }
    void Form_Activate() override { ++activations; }

    QLineEdit* edit;
    bool loadOk = true;
    bool refuseClose = false;
    int loads = 0;
    int activations = 0;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // The close is logged before the decision, so a window that refuses still appears once in
        // the log.
        if (log_)
            log_->append(designName());
        if (refuseClose)
            event->ignore();
        else
            event->accept();
    }

private:
    QStringList* log_;
};

class WindowRegistryTest : public ::testing::Test
{
protected:
    // Registers `name`; the factory counts creations and applies `setup`.
    void add(const QString& name, std::function<void(Probe*)> setup = {})
    {
        // name and setup are captured by value because the factory runs long after add returns.
        registry->registerWindow(name, [this, name, setup] {
            ++created[name];
            auto* probe = new Probe(*registry, name, &closeLog);
            if (setup)
                setup(probe);
            return probe;
        });
    }
    Probe* open(const QString& name)
    {
        auto* probe = static_cast<Probe*>(registry->openOrRaise(name));
        settle();
        return probe;
    }
    // What a window manager does when the user clicks into a window.
    static void activate(QWidget* window)
    {
        window->activateWindow();
        settle();
    }
    void TearDown() override
    {
        // The registry goes first, taking its windows with it, then settle runs any deletes still
        // posted.
        registry.reset();
        settle();
    }

    std::unique_ptr<WindowRegistry> registry = std::make_unique<WindowRegistry>();
    QHash<QString, int> created;
    QStringList closeLog;
};

TEST_F(WindowRegistryTest, OpensOneInstancePerNameAndRaisesItUnchanged)
{
    add(QStringLiteral("svidMake"));
    // An unregistered name gives null.
    EXPECT_EQ(registry->openOrRaise(QStringLiteral("Nowhere")), nullptr);

    Probe* first = open(QStringLiteral("svidMake"));
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(first->loads, 1);
    first->edit->setText(QStringLiteral("typed"));

    // Names match without regard to letter case; raising reuses the window without a new load, so
    // typed text survives.
    Probe* again = open(QStringLiteral("SVIDMAKE"));
    EXPECT_EQ(again, first);
    EXPECT_EQ(created[QStringLiteral("svidMake")], 1);
    EXPECT_EQ(first->loads, 1);
    EXPECT_EQ(first->edit->text(), QStringLiteral("typed"));
    EXPECT_EQ(registry->find(QStringLiteral("svidmake")), first);
    EXPECT_TRUE(registry->isOpen(QStringLiteral("SvidMake")));
}

TEST_F(WindowRegistryTest, RefusedLoadLeavesNothingOpen)
{
    bool refuse = true;
    // refuse is read as each window is created, so flipping it later affects only the next
    // attempt.
    add(QStringLiteral("svidLook"), [&](Probe* p) { p->loadOk = !refuse; });

    EXPECT_EQ(registry->openOrRaise(QStringLiteral("svidLook")), nullptr);
    EXPECT_FALSE(registry->isOpen(QStringLiteral("svidLook")));
    // No settle has run, yet no Probe remains: the refused window is deleted at once, not left for
    // a deferred delete.
    EXPECT_EQ(Probe::alive, 0);

    // The next opening tries again with a new window.
    refuse = false;
    EXPECT_NE(open(QStringLiteral("svidLook")), nullptr);
    EXPECT_EQ(created[QStringLiteral("svidLook")], 2);
}

TEST_F(WindowRegistryTest, ClosedWindowIsNotOpenEvenBeforeItIsDeleted)
{
    add(QStringLiteral("Serv"));
    QPointer<Probe> old = open(QStringLiteral("Serv"));
    old->close();
    // The closed window still exists until settle runs its deferred delete, but already counts as
    // not open.
    EXPECT_FALSE(registry->isOpen(QStringLiteral("Serv")));

    // Opening again before the deferred delete must not raise the dying window.
    QPointer<Probe> fresh = static_cast<Probe*>(registry->openOrRaise(QStringLiteral("Serv")));
    EXPECT_NE(fresh, old);
    settle();
    EXPECT_TRUE(old.isNull());
    ASSERT_FALSE(fresh.isNull());
    EXPECT_TRUE(fresh->isVisible());
    EXPECT_EQ(registry->find(QStringLiteral("Serv")), fresh);
}

TEST_F(WindowRegistryTest, CloseAllClosesInOrderThenTheRestButNeverTheExcepted)
{
    for (const char* name : {"Servise", "maint", "Expir", "Dosie_look", "frmAbout"})
        add(QString::fromLatin1(name));
    QPointer<Probe> main = open(QStringLiteral("Servise"));
    QPointer<Probe> maint = open(QStringLiteral("maint"));
    QPointer<Probe> expir = open(QStringLiteral("Expir"));
    QPointer<Probe> about = open(QStringLiteral("frmAbout"));
    QPointer<Probe> dossier = open(QStringLiteral("Dosie_look"));
    expir->refuseClose = true;

    // fact_look was never opened and is skipped. Servise is named but is the excepted window
    // passed last, so it is not closed. maint, not named, is closed after the named ones.
    registry->closeAll({QStringLiteral("Dosie_look"), QStringLiteral("Expir"), QStringLiteral("fact_look"),
                        QStringLiteral("frmAbout"), QStringLiteral("Servise")},
                       main);
    settle();

    // The named ones in the given order, then the others; the refusing one is asked once.
    EXPECT_EQ(closeLog, QStringList({"Dosie_look", "Expir", "frmAbout", "maint"}));
    EXPECT_TRUE(dossier.isNull());
    EXPECT_TRUE(about.isNull());
    EXPECT_TRUE(maint.isNull());
    // Expir refused, so it stays alive and still counts as open.
    ASSERT_FALSE(expir.isNull());
    EXPECT_TRUE(registry->isOpen(QStringLiteral("Expir")));
    ASSERT_FALSE(main.isNull());
    EXPECT_TRUE(main->isVisible());
}

TEST_F(WindowRegistryTest, ActivationFiresOnStartUpAndOnReturnFromAnotherWorkingWindow)
{
    add(QStringLiteral("Servise"));
    add(QStringLiteral("svidMake"));
    Probe* main = open(QStringLiteral("Servise"));
    // Opening the first window counts as an activation on start-up.
    EXPECT_EQ(main->activations, 1);
    EXPECT_EQ(registry->lastActive(), main);

    Probe* record = open(QStringLiteral("svidMake"));
    EXPECT_EQ(record->activations, 1);

    // Coming back from another working window fires Form_Activate; activating the window that is
    // already active does not.
    activate(main);
    EXPECT_EQ(main->activations, 2);
    activate(main); // already the active one
    EXPECT_EQ(main->activations, 2);

    // Back to a window that is already open is a return too.
    open(QStringLiteral("svidMake"));
    EXPECT_EQ(record->activations, 2);

    // The window the user came from has closed.
    record->close();
    settle();
    // A return to main still fires after the other window has gone, giving 3.
    activate(main);
    EXPECT_EQ(main->activations, 3);
}

TEST_F(WindowRegistryTest, ActivationIgnoresMessageBoxesAndOtherWindows)
{
    add(QStringLiteral("Servise"));
    Probe* main = open(QStringLiteral("Servise"));
    ASSERT_EQ(main->activations, 1);

    // A real message box, answered as soon as it runs.
    QTimer::singleShot(0, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Ok)->click();
    });
    // A temporary QtMessages shows a real box; the singleShot above clicks Ok from within the
    // box's own event loop.
    QtMessages(QStringLiteral("Fiscora")).inform(QStringLiteral("Грешна дата."));
    activate(main);
    EXPECT_EQ(main->activations, 1);

    // A window that is not a working window: a dialog, or another application.
    for (int kind = 0; kind < 2; ++kind) {
        // kind 0 is a dialog, kind 1 a plain top-level widget; neither is a working window, so
        // returning to main from either leaves its count at 1 and lastActive on main.
        std::unique_ptr<QWidget> other =
            kind == 0 ? std::make_unique<QDialog>() : std::make_unique<QWidget>();
        other->show();
        activate(other.get());
        ASSERT_EQ(QApplication::activeWindow(), other.get());
        other->close();
        activate(main);
        EXPECT_EQ(main->activations, 1) << "kind " << kind;
        EXPECT_EQ(registry->lastActive(), main);
    }
}

TEST_F(WindowRegistryTest, BringForwardFiresWithoutWaitingForTheWindowManager)
{
    add(QStringLiteral("Servise"));
    add(QStringLiteral("spr_firm"));
    Probe* main = open(QStringLiteral("Servise"));
    Probe* list = open(QStringLiteral("spr_firm"));
    ASSERT_EQ(registry->lastActive(), list);
    ASSERT_EQ(main->activations, 1);

    // bringForward calls Form_Activate and updates lastActive at once. The window manager's
    // activation that follows must not count again, and bringing forward the window that is
    // already active fires nothing.
    registry->bringForward(main);
    EXPECT_EQ(main->activations, 2); // before any event is delivered
    EXPECT_EQ(registry->lastActive(), main);
    settle(); // the real activation follows and must not fire again
    EXPECT_EQ(main->activations, 2);
    EXPECT_EQ(QApplication::activeWindow(), main);

    registry->bringForward(main);
    settle();
    EXPECT_EQ(main->activations, 2);
}

TEST_F(WindowRegistryTest, WindowsGoWithTheirRegistry)
{
    add(QStringLiteral("maint"));
    add(QStringLiteral("maint2"));
    QPointer<Probe> open1 = open(QStringLiteral("maint"));
    QPointer<Probe> closing = open(QStringLiteral("maint2"));
    closing->close(); // its deletion is still pending
    // Resetting the registry deletes both windows before any settle, including the one whose
    // deferred delete is still pending.
    registry.reset();
    EXPECT_TRUE(open1.isNull());
    EXPECT_TRUE(closing.isNull());
    settle();
}

TEST_F(WindowRegistryTest, ReturnFromAPreviewOfTheProgramFiresActivation)
{
    add(QStringLiteral("Servise"));
    Probe* main = open(QStringLiteral("Servise"));
    ASSERT_EQ(main->activations, 1);
    QWidget preview;
    // Marking the preview as a program window makes a return from it count, unlike the plain
    // widget in the earlier test.
    WindowRegistry::markProgramWindow(&preview);
    preview.show();
    activate(&preview);
    ASSERT_EQ(QApplication::activeWindow(), &preview);
    activate(main);
    EXPECT_EQ(main->activations, 2);
}

TEST_F(WindowRegistryTest, AWindowWithoutCaptionShowsABlankTitleNotTheProgramName)
{
    add(QStringLiteral("Servise"));
    Probe* main = open(QStringLiteral("Servise"));
    ASSERT_TRUE(main->windowTitle().isEmpty());
    ASSERT_NE(main->windowHandle(), nullptr);
    // An empty title would let the desktop put the program name there.
    EXPECT_FALSE(main->windowHandle()->title().isEmpty());
    // The native title is therefore made of blanks only.
    EXPECT_TRUE(main->windowHandle()->title().trimmed().isEmpty());
}

} // namespace
