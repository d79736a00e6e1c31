// The server's engine may use its settings file's reader besides the shared pieces.
#include "pgconnection.h"
#include "platform/db/engine.h"
#include "platform/db/serversettings.h"
#include <libpq-fe.h>
