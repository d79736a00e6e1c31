// An engine may use its own headers, the pieces the front shares with it,
// and its own client library, in either form.
#include "connection.h"
#include "platform/db/engine.h"
#include "platform/db/engineroom.h"
#include "platform/db/failuretext.h"
#include <QString>
#include <sqlite3.h>
#include "sqlite3ext.h"
#include <QSqlQuery>
#include <QtSql/QSqlError>
