// The tax-directorate panel's list of contracts expiring in the period.
#include "reports/maint.h"

void maint::Expired_Click()
{
}
