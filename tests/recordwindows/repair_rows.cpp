#include "recordwindows/recordwindows.h"

std::vector<RecordWindowCase> repairWindows()
{
    return {};
}
