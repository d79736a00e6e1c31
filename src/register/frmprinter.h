#pragma once

#include "platform/ui/workingwindow.h"

class FiscoraState;
class QListWidget;

// The choice of the printer this workstation prints to: the system's default
// printer first, then the print system's printers by their names. The choice
// is kept in the data folder (platform/print/printerchoice.h) and read by
// every print job that follows.
class frmPrinter : public WorkingWindow
{
    Q_OBJECT
public:
    explicit frmPrinter(FiscoraState& state);
    bool Form_Load() override;

    // The entry of the system's default printer, before its name.
    static QString defaultEntry();

private slots:
    void Update_Click();
    void Exits_Click();

private:
    FiscoraState& state_;

public:
    QListWidget* Printers = nullptr;
};
