// The tax-directorate panel's list of contracts expiring in the period.
#include "reports/maint.h"

#include "reports/expiringlist.h"

void maint::Expired_Click()
{
    // The panel stays open whatever the list holds.
    listExpiringContracts(ExpiringListKind::TaxOfficeAll, [this](bool&) { return SavePeriodDates(); });
}
