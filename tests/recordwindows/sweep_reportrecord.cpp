#include "recordwindows/sweep.h"

std::vector<SweepAction> reportRecordActions()
{
    return {};
}
