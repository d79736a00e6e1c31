#include "recordwindows/sweep.h"

std::vector<SweepAction> tedoraActions()
{
    return {};
}
