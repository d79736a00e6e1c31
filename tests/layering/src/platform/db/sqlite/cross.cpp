// One engine may not use the other.
#include "platform/db/postgres/pgconnection.h"
