// The front calls no engine's library: only the rooms do.
#include <sqlite3.h>
#include "libpq-fe.h"
