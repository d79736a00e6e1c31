// Nor in the angle form, nor a shared piece allowed only to the other engine.
#include <platform/db/database.h>
#include "platform/db/tablecolumn.h"
