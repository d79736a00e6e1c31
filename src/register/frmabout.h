#pragma once

#include "platform/ui/workingwindow.h"

class FiscoraState;
class QLabel;

// The about box: no title bar, cannot be moved, closed only by its own
// button or by the program's exit.
class frmAbout : public WorkingWindow
{
    Q_OBJECT
public:
    explicit frmAbout(FiscoraState& state);
    bool Form_Load() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void Exits_Click();

private:
    QLabel* lblDescription = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblDisclaimer = nullptr;
    QLabel* lblFolder = nullptr;
    FiscoraState& state_;
};
