// Nor the other engine's client library.
#include <sqlite3.h>
#include <QSqlDatabase>
