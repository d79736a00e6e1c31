// Nor does a window, in either form, by any of the libraries' headers.
#include <libpq-fe.h>
#  include <sqlite3.h>
#include <libpq/libpq-fs.h>
#include <QtSql/QSqlDatabase>
#include "sqlite3ext.h"
