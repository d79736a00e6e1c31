// Nor the other engine's client library, by any of its headers.
#include <libpq-fe.h>
#include <postgresql/libpq-fe.h>
#include "pg_config.h"
