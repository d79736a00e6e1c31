// The one place that picks the engine includes both.
#include "platform/db/postgres/pgdata.h"
#include "platform/db/sqlite/sqlitedata.h"
#include "recordset.h"
