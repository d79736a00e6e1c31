#include "platform/print/templateregistry.h"

#include "platform/print/previewwindow.h"
#include "platform/print/printer.h"
#include "platform/ui/messages.h"

// An open template: its page and, once previewed, its window. The window
// shares the page, so it never outlives what it paints.
struct TemplateRegistry::Open {
    QString name;
    std::shared_ptr<PageModel> page;
    QPointer<PreviewWindow> window;
};

namespace
{
QString keyOf(const QString& name)
{
    return name.toLower();
}
} // namespace

TemplateRegistry::TemplateRegistry(Printer& printer) : printer_(&printer) {}

TemplateRegistry::~TemplateRegistry()
{
    for (const auto& open : std::as_const(open_)) {
        if (open->window) {
            QObject::disconnect(open->window, nullptr, nullptr, nullptr);
            delete open->window.data();
        }
    }
}

void TemplateRegistry::registerTemplate(const QString& name, Design design)
{
    designs_.insert(keyOf(name), std::move(design));
}

bool TemplateRegistry::isRegistered(const QString& name) const
{
    return designs_.contains(keyOf(name));
}

PageModel* TemplateRegistry::fill(const QString& name)
{
    const QString key = keyOf(name);
    if (const auto it = open_.constFind(key); it != open_.constEnd())
        return it.value()->page.get();
    const auto design = designs_.constFind(key);
    if (design == designs_.constEnd() || !design.value())
        return nullptr;
    auto open = std::make_shared<Open>();
    open->name = name;
    open->page = std::make_shared<PageModel>(design.value()());
    open_.insert(key, open);
    return open->page.get();
}

PageModel* TemplateRegistry::find(const QString& name)
{
    const auto it = open_.constFind(keyOf(name));
    return it == open_.constEnd() ? nullptr : it.value()->page.get();
}

bool TemplateRegistry::isOpen(const QString& name) const
{
    return open_.contains(keyOf(name));
}

void TemplateRegistry::previewPageAndWait(const QString& name, Messages& messages)
{
    preview(name);
    messages.inform(QStringLiteral("Next Page"));
}

void TemplateRegistry::preview(const QString& name)
{
    // Showing a template that nobody filled yet shows its design.
    if (!fill(name))
        return;
    const QString key = keyOf(name);
    const std::shared_ptr<Open> open = open_.value(key);
    if (!open->window) {
        auto* window = new PreviewWindow(open->name, open->page);
        open->window = window;
        QObject::connect(window, &PreviewWindow::closed, window, [this, key, window] {
            // Only the window of the template that is open now closes it.
            const auto it = open_.constFind(key);
            if (it != open_.constEnd() && it.value()->window == window)
                open_.erase(it);
        });
    }
    open->window->show();
    open->window->raise();
    open->window->activateWindow();
    open->window->update();
}

bool TemplateRegistry::isShown(const QString& name) const
{
    const auto it = open_.constFind(keyOf(name));
    return it != open_.constEnd() && it.value()->window && it.value()->window->isVisible();
}

QWidget* TemplateRegistry::previewWindow(const QString& name) const
{
    const auto it = open_.constFind(keyOf(name));
    return it == open_.constEnd() ? nullptr : it.value()->window.data();
}

bool TemplateRegistry::print(const QString& name, QString* error, OnFailure onFailure)
{
    // Printing a template that nobody filled prints its design.
    const PageModel* page = fill(name);
    if (!page) {
        if (error)
            *error = QStringLiteral("Непознат шаблон за печат: %1").arg(name);
        return false;
    }
    const std::shared_ptr<Open> open = open_.value(keyOf(name));
    const bool ok = printer_->printPage(open->name, *page, error);
    // Closed also after a failure, unless the caller keeps it: the next fill
    // starts from the design, as every caller expects of a template it has printed.
    if (ok || onFailure == OnFailure::Close)
        close(name);
    return ok;
}

void TemplateRegistry::close(const QString& name)
{
    const auto it = open_.find(keyOf(name));
    if (it == open_.end())
        return;
    const std::shared_ptr<Open> open = it.value();
    open_.erase(it);
    if (open->window) {
        // Hidden now, deleted once the event loop turns; the page stays alive with it.
        QObject::disconnect(open->window, &PreviewWindow::closed, nullptr, nullptr);
        open->window->hide();
        open->window->deleteLater();
    }
}
