// The picker reaches the engines through the rooms' one interface, never
// into a room.
#include "engineroom.h"
#include "recordset.h"
#include "platform/db/postgres/pgdata.h"
