#pragma once

#include "platform/db/recordset.h"

#include <QStringList>

class Messages;

// Shows the record set's failure (its text names the file) and answers
// false, so a step reads `if (!rs.moveNext()) return showFailure(msg, rs);`.
bool showFailure(Messages& messages, const Recordset& rs);

// The message naming the fields of `fields` that the table lacks, with its
// file and table; empty when it has them all. A window checks the fields it
// writes when it opens, shows this text, and saves nothing while it is set.
QString missingFieldsText(const Recordset& rs, const QString& fileName, const QStringList& fields);
