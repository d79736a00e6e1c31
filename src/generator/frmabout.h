/*
 * Declares the about window, which keeps the icon, description and version labels it fills.
 */
#pragma once

#include "common/aboutbox.h"

namespace tedora
{

class TedoraState;

// Tedora's about box.
class frmAbout : public AboutBox
{
    Q_OBJECT
public:
    explicit frmAbout(TedoraState& state);

protected:
    void fillTexts() override;

private:
    QLabel* Image1 = nullptr;
    QLabel* lblDescription = nullptr;
    QLabel* lblVersion = nullptr;
};

} // namespace tedora
