// reports/file is a folder of its own below reports: it may not use reports.
#include "reports/panels.h"
