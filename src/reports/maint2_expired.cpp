// The reports panel's three lists of contracts expiring in the period.
#include "reports/maint2.h"

void maint2::Expired_Click()
{
}

void maint2::Expired2_Click()
{
}

void maint2::Expired3_Click()
{
}
