#pragma once

#include "pagemodel.h"

#include <QHash>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class Messages;
class Printer;
class PreviewWindow;
class QWidget;

// The print templates of one program; each exists at most once. Filling writes
// into the open template or creates it from its design; preview shows it in a
// window that stays open (later fills write over it); print sends the page to
// the printer and closes the template.
class TemplateRegistry
{
public:
    using Design = std::function<PageModel()>;

    explicit TemplateRegistry(Printer& printer);
    ~TemplateRegistry();

    void registerTemplate(const QString& name, Design design);
    bool isRegistered(const QString& name) const;

    // The open template, or a new one from its design. nullptr when unregistered.
    PageModel* fill(const QString& name);
    PageModel* find(const QString& name);
    bool isOpen(const QString& name) const;

    // Shows the open template in its preview window (created or raised). The
    // window shows later fills when preview is called again.
    void preview(const QString& name);
    bool isShown(const QString& name) const;

    // One page of a multi-page preview: shows the template and waits on the
    // message "Next Page" (OK) before the caller fills the next page.
    void previewPageAndWait(const QString& name, Messages& messages);
    // The template's preview window, or nullptr when it has none.
    QWidget* previewWindow(const QString& name) const;

    // Prints the open template's page and closes it (and its preview window).
    // After a failed print the template is closed too, unless `onFailure`
    // keeps it open as it stands.
    enum class OnFailure { Close, KeepOpen };
    bool print(const QString& name, QString* error = nullptr, OnFailure onFailure = OnFailure::Close);

    // Closes the template and its preview window, if open.
    void close(const QString& name);

    void setPrinter(Printer& printer) { printer_ = &printer; }
    Printer& printer() const { return *printer_; }

private:
    struct Open;
    Printer* printer_;
    QHash<QString, Design> designs_;
    QHash<QString, std::shared_ptr<Open>> open_;
};
