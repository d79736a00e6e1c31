#pragma once

#include <QString>
#include <QWidget>

class WindowRegistry;

// A top-level modeless window of the program, known to the registry by its
// design name ("Servise", "svidMake", ...). Created with WA_DeleteOnClose.
class WorkingWindow : public QWidget
{
    Q_OBJECT
public:
    WorkingWindow(WindowRegistry& registry, const QString& designName, QWidget* parent = nullptr);
    ~WorkingWindow() override;

    QString designName() const { return designName_; }

    // Runs once after creation, before the window is first shown. A window
    // that returns false is not shown and is destroyed (e.g. nothing to browse).
    virtual bool Form_Load() { return true; }

    // Runs when the window becomes the active window of the program coming
    // from another working window of the program or from start-up; never when
    // a message box closes or the user returns from another application.
    virtual void Form_Activate() {}

    // Lets go of every data file the window keeps open (and the program's
    // state keeps for it), so that the data can be replaced whole meanwhile
    // (an import). The window keeps showing what it showed; Form_Load reads
    // the data again.
    virtual void releaseData() {}

protected:
    WindowRegistry& windows() const { return registry_; }
    // Tells the registry when the window has closed or is shown again.
    bool event(QEvent* event) override;

private:
    WindowRegistry& registry_;
    QString designName_;
    bool polished_ = false;
};
