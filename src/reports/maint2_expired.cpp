// The reports panel's three lists of contracts expiring in the period.
#include "reports/maint2.h"

#include "reports/expiringlist.h"

void maint2::Expired_Click()
{
    listExpiring(ExpiringListKind::All);
}

void maint2::Expired2_Click()
{
    listExpiring(ExpiringListKind::Active);
}

void maint2::Expired3_Click()
{
    listExpiring(ExpiringListKind::Terminated);
}

void maint2::listExpiring(ExpiringListKind kind)
{
    // A list with rows hands over to the browser, and the panel closes.
    const bool opened = listExpiringContracts(kind, [this](bool& accepted) {
        SaveExpiryPeriod();
        accepted = !BadPeriod;
        return !periodFailed_;
    });
    if (opened)
        Exits_Click();
}
