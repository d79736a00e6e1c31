#include "recordwindows/sweep.h"

std::vector<SweepAction> repairActions()
{
    return {};
}
