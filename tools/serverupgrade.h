#pragma once

#include "platform/db/postgres/pgupgrade.h"

#include <QString>
#include <QStringList>

// fz_pgtool upgrade: what a program's database on the server lacks of the
// schemas `files` in `dataDir`, from the catalog the script read
// (pgupgrade::catalogQuery(), one row a line, "|" between its texts, in the
// file `catalog`): prints the statements that add it, to be run as the
// tables' owner in one transaction, and writes what they add, one a line,
// into the file `added`. Refuses with a reason (exit 1) a database that
// lacks a data file's schema or its change log.
int upgrade(const QStringList& files, const QString& dataDir, const QString& role, const QString& catalog,
            const QString& added);

// What that command adds, as it works it out: the statements into
// `statements` and what they add into `added`; false with `refusal` set
// when it refuses.
bool upgradePlan(const pgupgrade::Catalog& catalog, const QStringList& files, const QString& dataDir,
                 const QString& role, QStringList* statements, QStringList* added, QString* refusal);
