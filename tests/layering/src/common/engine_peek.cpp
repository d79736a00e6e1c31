// Nothing above the record-set layer reaches an engine.
#include "platform/db/postgres/pgconnection.h"
#include "platform/db/database.h"
