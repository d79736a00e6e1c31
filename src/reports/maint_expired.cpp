// The tax-directorate panel's list of contracts expiring in the period.
#include "reports/maint.h"

#include "reports/expiringlist.h"

void maint::Expired_Click()
{
    // A period that could not be stored (its file reported) builds nothing;
    // the panel stays open whatever the list holds.
    if (SavePeriodDates() && expiredWritable())
        BuildExpiringList(state_, this, ExpiringListKind::TaxOfficeAll);
}
