#include "platform/ui/workingwindow.h"

#include "platform/ui/windowregistry.h"
#include "platform/ui/windowsetup.h"

#include <QEvent>
#include <QWindow>

WorkingWindow::WorkingWindow(WindowRegistry& registry, const QString& designName, QWidget* parent)
    : QWidget(parent, Qt::Window), registry_(registry), designName_(designName)
{
    setObjectName(designName);
    registry_.attach(this);
}

WorkingWindow::~WorkingWindow()
{
    registry_.detach(this);
}

bool WorkingWindow::event(QEvent* event)
{
    const bool result = QWidget::event(event);
    // A window whose close was refused stays open; one that closed is gone
    // for the registry even before its deferred deletion.
    if (event->type() == QEvent::Close && event->isAccepted())
        registry_.closed(this);
    else if (event->type() == QEvent::Show) {
        if (!polished_) {
            polished_ = true;
            polishControls(this);
        }
        // The desktop would put the program's name on a window without a
        // caption; such a window shows an empty title bar instead.
        if (windowTitle().isEmpty() && windowHandle())
            windowHandle()->setTitle(QStringLiteral(" "));
        registry_.shown(this);
    }
    return result;
}
