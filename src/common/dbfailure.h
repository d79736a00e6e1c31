#pragma once

#include "platform/db/recordset.h"

#include <QStringList>
#include <QVector>

class Messages;
class Transaction;

// Shows the record set's failure (its text names the file) and answers
// false, so a step reads `if (!rs.moveNext()) return showFailure(msg, rs);`.
bool showFailure(Messages& messages, const Recordset& rs);

// The failure of a save that stored nothing (a data file it could not
// open), with "Записът не е съхранен." after it as every save's failure has.
QString notStoredText(const QString& failure);

// A click whose write failed: undoes it first, so no file is held while
// the message is on screen, then shows `text`. Answers false.
bool tellAfterRollback(Messages& messages, Transaction& t, const QString& text);

// The message naming the fields of `fields` that the table lacks, with its
// file and table; empty when it has them all. A window checks the fields it
// writes when it opens, shows this text, and saves nothing while it is set.
QString missingFieldsText(const Recordset& rs, const QStringList& fields);

// The fields a window writes that its tables lack. The window checks each
// table it writes when it opens (the message names file, table and fields),
// and every save asks allowsSave() first, so nothing is stored while one is
// missing. A window names the fields from what it writes, so the two agree.
class WrittenFields
{
public:
    // Checks an open table; shows the message when a field is missing.
    void check(Messages& messages, const Recordset& rs, const QStringList& fields);
    // The same for a table the window opens only when it saves. A file or
    // table that cannot be read now is a failed read: its message names the
    // file and the answer is false (a window then does not open). The check
    // stays due, and allowsSave() makes it before anything is stored.
    [[nodiscard]] bool check(Messages& messages, const QString& folder, const QString& fileName,
                             const QString& table, const QStringList& fields);
    // A check of a table whose file the window has just reported unreadable:
    // made by allowsSave(), so the file is not named twice now.
    void checkLater(const QString& folder, const QString& fileName, const QString& table,
                    const QStringList& fields)
    {
        due_.append(Due{folder, fileName, table, fields});
    }
    // True when every checked table has its fields; otherwise shows the
    // message again (or the failure of a check still due) and answers false.
    // A click asks it before its transaction begins.
    bool allowsSave(Messages& messages);
    void clear()
    {
        text_.clear();
        due_.clear();
    }

private:
    struct Due {
        QString folder, fileName, table;
        QStringList fields;
    };
    QString text_;
    QVector<Due> due_; // checks whose table could not be read
};
