#include "recordwindows/sweep.h"

std::vector<SweepAction> reportActions()
{
    return {};
}
