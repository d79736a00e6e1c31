/*
 * Keeps a program's working windows: factories keyed by lower-cased name create windows in
 * openOrRaise, and each WorkingWindow attaches itself when built and detaches when destroyed.
 * alive_ thus lists every existing window, while open_ maps names to windows not yet closed;
 * closed and shown take a window out of open_ and put it back. An application-wide event filter
 * watches WindowActivate and fires Form_Activate only when the active working window changes,
 * tracked in lastActive_.
 */
#include "platform/ui/windowregistry.h"

#include "platform/ui/workingwindow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSet>

#include <utility>

namespace
{

QString key(const QString& name)
{
    // Names ignore letter case, so "Servise" and "servise" share one factory and one open window.
    return name.toLower();
}

const char* const kProgramWindow = "fzProgramWindow";

} // namespace

WindowRegistry::WindowRegistry()
{
    // Without an application yet, attach installs the filter later.
    installFilter();
}

WindowRegistry::~WindowRegistry()
{
    // Windows hold a reference to their registry: none may outlive it.
    destroyAll();
    if (filterInstalled_ && QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

void WindowRegistry::installFilter()
{
    if (filterInstalled_ || !QCoreApplication::instance())
        return;
    QCoreApplication::instance()->installEventFilter(this);
    filterInstalled_ = true;
}

void WindowRegistry::registerWindow(const QString& name, Factory factory)
{
    factories_.insert(key(name), std::move(factory));
}

void WindowRegistry::markProgramWindow(QWidget* window)
{
    window->setProperty(kProgramWindow, true);
}

bool WindowRegistry::isRegistered(const QString& name) const
{
    return factories_.contains(key(name));
}

WorkingWindow* WindowRegistry::openOrRaise(const QString& name)
{
    if (WorkingWindow* open = find(name)) {
        raiseWindow(open);
        return open;
    }
    const auto factory = factories_.constFind(key(name));
    if (factory == factories_.constEnd() || !*factory)
        return nullptr;
    // A QPointer, so a window that Form_Load closes and deletes reads as null afterwards.
    QPointer<WorkingWindow> window = (*factory)();
    if (!window)
        return nullptr;
    // Known by the name it was opened under, whatever its design name.
    open_.insert(key(name), window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // open_ already holds the window here, so Form_Load can find it by name; after a refusal the
    // destructor's detach removes every entry for it.
    if (!window->Form_Load()) {
        delete window.data();
        return nullptr;
    }
    // Form_Load may have closed the window itself.
    if (!window || !isOpenWindow(window))
        return nullptr;
    raiseWindow(window);
    return window;
}

WorkingWindow* WindowRegistry::find(const QString& name) const
{
    return open_.value(key(name), nullptr);
}

void WindowRegistry::raiseWindow(WorkingWindow* window)
{
    // Plain show would leave a minimised window minimised.
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}

void WindowRegistry::bringForward(WorkingWindow* window)
{
    if (!window)
        return;
    // The check below reads null if the window is destroyed while it is being shown.
    QPointer<WorkingWindow> guard = window;
    raiseWindow(window);
    // The window manager may refuse the activation, or deliver it later: fire
    // here, and the real activation that may follow finds it already last.
    if (guard && lastActive_ != guard) {
        lastActive_ = guard;
        guard->Form_Activate();
    }
}

void WindowRegistry::closeAll(const QStringList& order, WorkingWindow* except)
{
    // Each window is asked once, even when it refuses and is also an "other".
    QSet<WorkingWindow*> asked;
    auto closeOne = [&](WorkingWindow* window) {
        if (!window || window == except || asked.contains(window) || !isOpenWindow(window))
            return;
        asked.insert(window);
        window->close();
    };
    for (const QString& name : order)
        closeOne(find(name));

    // Copied into guarded pointers because a close handler may destroy windows and change alive_;
    // destroyed ones become null and closeOne skips them.
    QList<QPointer<WorkingWindow>> others;
    for (WorkingWindow* window : std::as_const(alive_))
        others.append(window);
    for (const QPointer<WorkingWindow>& window : std::as_const(others))
        closeOne(window.data());
}

void WindowRegistry::destroyAll()
{
    // Newest first; the loop ends because each deletion shrinks alive_.
    while (!alive_.isEmpty())
        delete alive_.last(); // the destructor detaches it
}

bool WindowRegistry::isOpenWindow(WorkingWindow* window) const
{
    // Searched by value because one window may sit under two keys: its design name and the name it
    // was opened under.
    for (auto it = open_.cbegin(); it != open_.cend(); ++it) {
        if (it.value() == window)
            return true;
    }
    return false;
}

void WindowRegistry::forget(WorkingWindow* window)
{
    // Every entry goes, for the same reason: both keys may point at this window.
    for (auto it = open_.begin(); it != open_.end();) {
        if (it.value() == window)
            it = open_.erase(it);
        else
            ++it;
    }
    if (lastActive_ == window)
        lastActive_ = nullptr;
}

void WindowRegistry::attach(WorkingWindow* window)
{
    installFilter();
    alive_.append(window);
    const QString name = key(window->designName());
    // A second window with the same design name does not replace the first in open_.
    if (!open_.contains(name))
        open_.insert(name, window);
}

void WindowRegistry::detach(WorkingWindow* window)
{
    alive_.removeAll(window);
    forget(window);
}

void WindowRegistry::closed(WorkingWindow* window)
{
    forget(window);
}

void WindowRegistry::shown(WorkingWindow* window)
{
    // Only a living window that has left open_ (closed, then shown again) is taken back, under its
    // design name.
    if (!alive_.contains(window) || isOpenWindow(window))
        return;
    const QString name = key(window->designName());
    if (!open_.contains(name))
        open_.insert(name, window);
}

bool WindowRegistry::eventFilter(QObject* watched, QEvent* event)
{
    // An open working window fires; a marked program window clears lastActive_ so coming back from
    // it fires again; anything else, such as a message box, leaves lastActive_ as it is.
    if (event->type() == QEvent::WindowActivate && watched->isWidgetType()) {
        auto* window = qobject_cast<WorkingWindow*>(watched);
        if (window && window->isWindow() && alive_.contains(window) && isOpenWindow(window))
            activated(window);
        else if (!window && watched->property(kProgramWindow).toBool())
            lastActive_ = nullptr;
    }
    // The event is never consumed.
    return QObject::eventFilter(watched, event);
}

void WindowRegistry::activated(WorkingWindow* window)
{
    // Message boxes and other windows never become lastActive, so coming back
    // from one (or from another application) does not fire again.
    if (lastActive_ == window)
        return;
    lastActive_ = window;
    window->Form_Activate();
}
