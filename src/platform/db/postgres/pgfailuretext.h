#pragma once

#include <QString>

struct pg_conn;

// A connection the server refused, or no server answered: the cause, what
// to do, and the server that refused (of several, the one, or each tried).
QString refusedConnectionText(pg_conn* conn, const QString& server);

// The server a connection reached, as the texts name it: of several that
// the settings name (`named` joins them), the one reached.
QString serverReached(pg_conn* conn, const QString& named);
