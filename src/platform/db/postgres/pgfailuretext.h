#pragma once

#include <QString>

struct pg_conn;

// What a user can mend of a refused connection, told as such (a password
// that was never sent, an encryption the server does not offer); empty for
// any other refusal.
QString refusedConnectionText(pg_conn* conn, const QString& server);
