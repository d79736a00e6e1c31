// A file of the front may not reach into an engine: only the picker does.
#include "platform/db/sqlite/connection.h"
