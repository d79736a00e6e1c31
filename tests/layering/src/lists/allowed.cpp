// Includes the lists may use.
#include "common/procedures.h"
#include "listeditor.h"
