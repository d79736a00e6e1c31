// An engine may not use the front it serves.
#include "platform/db/recordset.h"
