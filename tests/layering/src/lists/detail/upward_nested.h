// A file of a subfolder belongs to the folder above it.
#include "reports/panels.h"
