// The server's engine may use its settings file's reader besides the shared
// pieces, and every header of its client library.
#include "pgconnection.h"
#include "platform/db/engine.h"
#include "platform/db/serversettings.h"
#include <libpq-fe.h>
#include <libpq/libpq-fs.h>
#include <postgres_ext.h>
#include <postgresql/libpq-events.h>
