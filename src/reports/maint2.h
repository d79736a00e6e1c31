#pragma once

#include "common/procedures.h"
#include "reports/reportspanel.h"

enum class ExpiringListKind;

class QLineEdit;

// The reports panel: the contract-list period with the three lists of
// contracts expiring in it, the VAT-invoice register and four blank forms.
class maint2 : public ReportsPanel
{
    Q_OBJECT
public:
    explicit maint2(FiscoraState& state);

    // Stores exp1 and exp2; raises BadPeriod when the period cannot be used
    // (a box blank or unreadable: then nothing of the save is stored).
    void SaveExpiryPeriod();

    // Raised by SaveExpiryPeriod when the period cannot be used.
    bool BadPeriod = false;

    QLineEdit* exp1 = nullptr;
    QLineEdit* exp2 = nullptr;
    QLineEdit* expcount1 = nullptr;

protected:
    QStringList periodFields() const override;

private slots:
    void Factura_Click();
    // The contract lists (maint2_expired.cpp).
    void Expired_Click();
    void Expired2_Click();
    void Expired3_Click();

private:
    void buildControls();
    void listExpiring(ExpiringListKind kind);
    // The period as typed: the values to store (none when a date does not
    // read, after "Грешна дата."), or `failed` when it cannot be stored.
    struct ExpiryPeriod {
        PeriodValues values;
        bool failed = false;
        bool usable() const
        {
            return !values.isEmpty() && !isBlankValue(values[0].second) && !isBlankValue(values[1].second);
        }
    };
    ExpiryPeriod typedExpiryPeriod();
    bool storeExpiryPeriod(const ExpiryPeriod& period);
    void showExpiryPeriod(const ExpiryPeriod& period);
    // Raised with BadPeriod when sets.db could not be read or written.
    bool periodFailed_ = false;
};
