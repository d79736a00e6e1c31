#pragma once

#include "import/oldimport.h"

#include <QString>
#include <QVector>

namespace oldimport
{

// A table of the old program that comes over, as the design names it.
struct OldTable {
    QString oldFile;  // "base_kasi.mdb"
    QString table;    // "Kasi_all", the same in the program's file
    QString target;   // "base_kasi.db"
    QString key;      // the key the old file's AutoNumber gives ("Number"); empty for a
                      // reference table, whose rows keep their order instead
    QString whatBg;   // what its rows are, for the refusal over data already there
    QString whatEn;
};

// The tables that come over into `program`, in the order they are brought.
const QVector<OldTable>& oldTables(Program program);

} // namespace oldimport
