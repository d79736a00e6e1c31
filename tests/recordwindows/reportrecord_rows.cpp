#include "recordwindows/recordwindows.h"

std::vector<RecordWindowCase> reportRecordWindows()
{
    return {};
}
