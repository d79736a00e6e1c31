/*
 * Declares the about box, an AboutBox whose four labels fillTexts fills with fixed text.
 */
#pragma once

#include "common/aboutbox.h"

class FiscoraState;

// Fiscora's about box.
class frmAbout : public AboutBox
{
    Q_OBJECT
public:
    explicit frmAbout(FiscoraState& state);

protected:
    void fillTexts() override;

private:
    QLabel* lblDescription = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblDisclaimer = nullptr;
};
