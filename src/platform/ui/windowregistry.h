#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "platform/ui/workingwindow.h"

#include <functional>

class WorkingWindow;

// The open working windows of one program: one instance per design name,
// open-or-raise, lookup by name, close-all at exit and the activation that
// drives Form_Activate.
class WindowRegistry : public QObject
{
    Q_OBJECT
public:
    using Factory = std::function<WorkingWindow*()>;

    // Marks a top-level window that is the program's own but not a working
    // window (a print preview): coming back from it counts as coming from
    // another window of the program.
    static void markProgramWindow(QWidget* window);

    WindowRegistry();
    ~WindowRegistry() override;

    void registerWindow(const QString& name, Factory factory);
    bool isRegistered(const QString& name) const;

    // Creates, loads and shows the window when it is not open; an open one is
    // only raised, unchanged. Returns nullptr for an unregistered name or a
    // window whose Form_Load refused.
    WorkingWindow* openOrRaise(const QString& name);

    // The open window of that name, or nullptr.
    WorkingWindow* find(const QString& name) const;
    template <class T> T* findAs(const QString& name) const { return qobject_cast<T*>(find(name)); }
    bool isOpen(const QString& name) const { return find(name) != nullptr; }

    // Shows, raises and activates a window the program itself brings forward;
    // fires its Form_Activate when it was not the active working window, even
    // when the window manager refuses to activate it.
    void bringForward(WorkingWindow* window);

    // Closes every open working window except `except`: those named in
    // `order` first, in that order, then all others.
    void closeAll(const QStringList& order, WorkingWindow* except);

    // The working window that was active last (nullptr before any).
    WorkingWindow* lastActive() const { return lastActive_; }

    // Deletes every window of this registry now, open or closing. The
    // destructor does it too; call it earlier when the windows need program
    // state that goes away before the registry.
    void destroyAll();

    // Called by WorkingWindow; not for general use.
    void attach(WorkingWindow* window);
    void detach(WorkingWindow* window);
    void closed(WorkingWindow* window); // accepted close: no longer open
    void shown(WorkingWindow* window);  // shown again after a close

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void activated(WorkingWindow* window);
    void installFilter();
    bool isOpenWindow(WorkingWindow* window) const;
    void forget(WorkingWindow* window);
    static void raiseWindow(WorkingWindow* window);

    QHash<QString, Factory> factories_;   // keys in lower case
    QHash<QString, WorkingWindow*> open_; // keys in lower case
    QList<WorkingWindow*> alive_;         // every window not yet destroyed, oldest first
    QPointer<WorkingWindow> lastActive_;
    bool filterInstalled_ = false;
};
