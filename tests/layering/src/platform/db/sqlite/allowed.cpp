// An engine may use its own headers and the pieces the front shares with it.
#include "connection.h"
#include "platform/db/engine.h"
#include "platform/db/failuretext.h"
#include <QString>
#include <sqlite3.h>
