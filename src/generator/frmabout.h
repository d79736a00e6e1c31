#pragma once

#include "platform/ui/workingwindow.h"

class QLabel;

namespace tedora
{

class TedoraState;

// Tedora's about box: no title bar, cannot be moved, closed only by its own
// button or by the program's exit.
class frmAbout : public WorkingWindow
{
    Q_OBJECT
public:
    explicit frmAbout(TedoraState& state);
    bool Form_Load() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void Exits_Click();

private:
    QLabel* Image1 = nullptr;
    QLabel* lblDescription = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblFolder = nullptr;
    TedoraState& state_;
};

} // namespace tedora
