// The reports panel's three lists of contracts expiring in the period.
#include "reports/maint2.h"

#include "common/procedures.h"
#include "platform/ui/reading.h"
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
    ExpiryPeriod period;
    ListPeriod list;
    list.check = [&](QDate& from, QDate& to) {
        period = typedExpiryPeriod();
        if (period.failed)
            return false;
        if (period.usable()) {
            from = reading::readDate(period.values[0].second.toString());
            to = reading::readDate(period.values[1].second.toString());
        }
        return true;
    };
    list.store = [&] { return storeExpiryPeriod(period); };
    list.show = [&] {
        BadPeriod = false;
        showExpiryPeriod(period);
    };
    const bool opened = listExpiringContracts(kind, list);
    if (opened)
        Exits_Click();
}
