// What scripts/server-create and scripts/server-move need done in C++:
//
//   fz_pgtool schema PROGRAM DATADIR ROLE
//       prints the statements that make the program's schemas from
//       DATADIR/<file>.sql (the translation the programs themselves use),
//       and the grants that let ROLE read and write their rows, nothing more;
//   fz_pgtool catalog
//       prints the statement that lists a database's tables and fields;
//   fz_pgtool upgrade PROGRAM DATADIR ROLE CATALOG ADDED
//       prints the statements that add what the program's database lacks
//       of its schemas (serverupgrade.h);
//   fz_pgtool verifier ROLE
//       reads a password from standard input and prints the SCRAM secret
//       the server keeps for it, so the password itself never reaches the
//       server or its log;
//   fz_pgtool move PROGRAM FOLDER DATADIR KEYWORD=VALUE...
//       moves FOLDER's data files into the empty database the keywords name,
//       in one transaction, checks every row against its file, then writes
//       FOLDER/server.conf;
//   fz_pgtool backup PROGRAM FOLDER DATADIR TARGET TAG
//       copies the data of the server FOLDER/server.conf names, as one
//       moment of it, into data files in the folder TARGET (which is there
//       and empty), each as ".NAME.db.partial-TAG" until it is whole;
//   fz_pgtool restore PROGRAM FOLDER DATADIR COPIES BEFORE TAG
//       puts the checked data files of COPIES back on that server in one
//       transaction, once no workstation is connected, after copying the
//       data it replaces into the folder BEFORE (there and empty).
//
// Every session of move and restore holds the workstations' lock alone
// for its whole work, so no workstation starts meanwhile.
// The scripts check what the user gave first; this tool checks it again.

#include "pgtoolshared.h"
#include "serverupgrade.h"
#include "transfer.h"

#include "platform/db/postgres/pgschema.h"
#include "platform/db/postgres/pgsession.h"
#include "platform/db/postgres/pgupgrade.h"
#include "platform/db/tableinfo.h"

#include <libpq-fe.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>

#include <unistd.h>

using namespace pgtool;

namespace
{

int schema(const QString& program, const QString& dataDir, const QString& role)
{
    const QString r = quotedName(role);
    QStringList out;
    for (const QString& file : filesOf(program)) {
        QFile f(QDir(dataDir).filePath(file + QStringLiteral(".sql")));
        if (!f.open(QIODevice::ReadOnly)) {
            complain(QStringLiteral("The schema %1 cannot be read: %2").arg(f.fileName(), f.errorString()));
            return 1;
        }
        const QByteArray script = f.readAll();
        if (f.error() != QFileDevice::NoError) {
            complain(QStringLiteral("The schema %1 cannot be read: %2").arg(f.fileName(), f.errorString()));
            return 1;
        }
        QStringList statements;
        QString error;
        if (!pgschema::translate(file, script, &statements, &error)) {
            complain(QStringLiteral("%1: %2").arg(f.fileName(), error));
            return 1;
        }
        out << statements;
        const QString s = quotedName(file);
        // Rows only: no CREATE on the schema, the key counters only read
        // and moved on by the key triggers that run as the role, and the
        // change log only read (its triggers run as the owner).
        out << QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(s, r)
            << QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %1 TO %2").arg(s, r)
            << QStringLiteral("REVOKE INSERT, DELETE ON %1.fz_keys FROM %2").arg(s, r)
            << QStringLiteral("REVOKE INSERT, UPDATE, DELETE ON %1.fz_changes, %1.fz_pruned FROM %2").arg(s, r);
        // The scratch lists are emptied at once, leaving no dead rows behind.
        if (const QString grant = pgschema::truncateGrant(file, role); !grant.isEmpty())
            out << grant;
    }
    for (const QString& statement : std::as_const(out))
        std::printf("%s;\n", statement.toUtf8().constData());
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

int verifier(const QString& role)
{
    std::string password;
    std::getline(std::cin, password);
    if (password.empty()) {
        complain(QStringLiteral("No password was given."));
        return 1;
    }
    // libpq wants a connection object only for its error text; this one is
    // never connected to anything.
    PGconn* conn = PQconnectStart("host=/nonexistent port=1");
    char* secret = conn ? PQencryptPasswordConn(conn, password.c_str(), role.toUtf8().constData(), "scram-sha-256")
                        : nullptr;
    std::fill(password.begin(), password.end(), '\0');
    if (!secret) {
        complain(QStringLiteral("The password could not be made into a secret: %1")
                     .arg(conn ? QString::fromUtf8(PQerrorMessage(conn)) : QStringLiteral("out of memory")));
        PQfinish(conn);
        return 1;
    }
    std::printf("%s\n", secret);
    PQfreemem(secret);
    PQfinish(conn);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // The tool's sessions are not a workstation's: they take the
    // workstations' lock alone, or not at all.
    PgSession::setWorkstation(false);
    // Its sessions are named by what it does and its process, so that one
    // that is still under way is told as that, never as a computer.
    QCoreApplication::setApplicationName(
        QStringLiteral("%1 %2")
            .arg(args.value(0) == QLatin1String("move") ? QStringLiteral("server-move") : args.value(0))
            .arg(::getpid()));
    // The commands check their program too: an unknown one would make
    // nothing, and tell it as done.
    if ((args.size() == 4 && args[0] == QLatin1String("schema")) ||
        (args.size() == 6 && args[0] == QLatin1String("upgrade")))
        if (filesOf(args[1]).isEmpty()) {
            complain(notAProgramText(args[1]));
            return 2;
        }
    if (args.size() == 4 && args[0] == QLatin1String("schema"))
        return schema(args[1], args[2], args[3]);
    if (args.size() == 1 && args[0] == QLatin1String("catalog")) {
        std::printf("%s;\n", qPrintable(pgupgrade::catalogQuery()));
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (args.size() == 6 && args[0] == QLatin1String("upgrade"))
        return upgrade(filesOf(args[1]), args[2], args[3], args[4], args[5]);
    if (args.size() == 2 && args[0] == QLatin1String("verifier"))
        return verifier(args[1]);
    if (args.size() >= 5 && args[0] == QLatin1String("move"))
        return Transfer(args[1], args[2], args[3]).run(args.mid(4));
    if (args.size() == 6 && args[0] == QLatin1String("backup"))
        return Transfer(args[1], args[2], args[3]).runBackup(args[4], args[5]);
    if (args.size() == 7 && args[0] == QLatin1String("restore"))
        return Transfer(args[1], args[2], args[3]).runRestore(args[4], args[5], args[6]);
    complain(QStringLiteral("usage: fz_pgtool schema PROGRAM DATADIR ROLE | verifier ROLE | "
                            "catalog | upgrade PROGRAM DATADIR ROLE CATALOG ADDED | "
                            "move PROGRAM FOLDER DATADIR KEYWORD=VALUE... | "
                            "backup PROGRAM FOLDER DATADIR TARGET TAG | "
                            "restore PROGRAM FOLDER DATADIR COPIES BEFORE TAG"));
    return 2;
}
