// The tax-directorate panel's list of contracts expiring in the period.
#include "reports/maint.h"

#include "platform/ui/reading.h"
#include "reports/expiringlist.h"

void maint::Expired_Click()
{
    // The panel stays open whatever the list holds.
    PeriodValues values;
    ListPeriod period;
    period.check = [&](QDate& from, QDate& to) {
        if (!typedPeriodDates(values))
            return false;
        from = reading::readDate(values[2].second.toString());
        to = reading::readDate(values[3].second.toString());
        return true;
    };
    period.store = [&] { return storePeriods(values); };
    period.show = [&] { showPeriodDates(values); };
    listExpiringContracts(ExpiringListKind::TaxOfficeAll, period);
}
