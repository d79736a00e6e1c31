// reports may use its own subfolder reports/file and the register.
#include "reports/file/reportfile.h"
#include "register/servise.h"
