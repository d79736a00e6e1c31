#include "recordwindows/sweep.h"

std::vector<SweepAction> listActions()
{
    return {};
}
