#pragma once

#include "pagemodel.h"

#include <QWidget>

#include <memory>

// The on-screen view of an open print template: a modeless top-level window
// captioned with the template's name that shows the page scaled to fit. It is
// not a working window of the program, so closing the program's windows
// leaves it open; closing it closes the template (see TemplateRegistry).
class PreviewWindow : public QWidget
{
    Q_OBJECT
public:
    PreviewWindow(const QString& templateName, std::shared_ptr<const PageModel> page);

    QString templateName() const { return name_; }
    const PageModel& page() const { return *page_; }

signals:
    // The user (or the program) closed the window.
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QString name_;
    std::shared_ptr<const PageModel> page_;
};
