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

// The fields a window writes that its tables lack. The window checks each
// table it writes when it opens (the message names file, table and fields),
// and every save asks allowsSave() first, so nothing is stored while one is
// missing. A window names the fields from what it writes, so the two agree.
class WrittenFields
{
public:
    // Checks an open table; shows the message when a field is missing.
    void check(Messages& messages, const Recordset& rs, const QString& fileName, const QStringList& fields);
    // The same for a table the window opens only when it saves. A file or
    // table that cannot be opened now is left to the save, which names it.
    void check(Messages& messages, const QString& folder, const QString& fileName, const QString& table,
               const QStringList& fields);
    // True when every checked table has its fields; otherwise shows the
    // message again and answers false.
    bool allowsSave(Messages& messages) const;
    void clear() { text_.clear(); }

private:
    QString text_;
};
