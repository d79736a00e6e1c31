#include "recordwindows/recordwindows.h"

std::vector<RecordWindowCase> invoiceAndListWindows()
{
    return {};
}
