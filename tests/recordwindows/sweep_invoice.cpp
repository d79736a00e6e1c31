#include "recordwindows/sweep.h"

std::vector<SweepAction> invoiceActions()
{
    return {};
}
