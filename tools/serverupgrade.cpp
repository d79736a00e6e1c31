/*
 * Works out what a program's server database lacks of the schemas in its data folder, and prints
 * the SQL that adds it. upgrade reads the catalog file into rows, one per non-empty line, with
 * texts split on '|', and turns them into a pgupgrade::Catalog. upgradePlan then reads and parses
 * each file's .sql script, refuses a database that lacks the schema or its fz_changes log, and
 * asks pgupgrade::gained for the missing parts. A list of those parts is committed to the `added`
 * file before any statement is printed, so a refusal or a failed write prints nothing.
 */
#include "serverupgrade.h"

#include "platform/db/postgres/pgupgrade.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cstdio>

namespace
{

// Writes the reason to stderr and returns exit code 1, so callers can simply `return refuse(...)`.
int refuse(const QString& text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    return 1;
}

// True only when the file opens and is read to its end without error; an empty file gives true
// with empty bytes.
bool readAll(const QString& path, QByteArray* bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    *bytes = f.readAll();
    // readAll returns whatever it managed to read, so error() is what tells a read cut short from
    // a whole one.
    return f.error() == QFileDevice::NoError;
}

} // namespace

bool upgradePlan(const pgupgrade::Catalog& catalog, const QStringList& files, const QString& dataDir,
                 const QString& role, QStringList* statements, QStringList* added, QString* refusal)
{
    // Files are handled in order and the first refusal returns at once, leaving in `statements`
    // and `added` what the earlier files contributed.
    for (const QString& file : files) {
        // For example, the file "books" with dataDir "/d" gives "/d/books.sql".
        const QString path = QDir(dataDir).filePath(file + QStringLiteral(".sql"));
        QByteArray script;
        pgschema::Script read;
        QString error;
        if (!readAll(path, &script)) {
            *refusal = QStringLiteral("The schema %1 cannot be read.").arg(path);
            return false;
        }
        if (!pgschema::readScript(file, script, &read, &error)) {
            *refusal = QStringLiteral("%1: %2").arg(path, error);
            return false;
        }
        const auto there = catalog.schemas.find(file);
        // A command as the user types it (the scripts set FZ_COMMAND_PREFIX).
        const QString commands = qEnvironmentVariable("FZ_COMMAND_PREFIX", QStringLiteral("scripts/"));
        if (there == catalog.schemas.end()) {
            *refusal = QStringLiteral("The database %1 has no schema %2 (the program's data file %2): it was not "
                                      "made by %3 for this program.")
                           .arg(catalog.database, file, commands + QStringLiteral("server-create"));
            return false;
        }
        // A schema without the fz_changes table is refused rather than brought up to date.
        if (!there->second.fields.count(QStringLiteral("fz_changes"))) {
            *refusal = QStringLiteral("The schema %1 of the database %2 has no change log (the table fz_changes): "
                                      "it was made by an earlier version's set-up, which this command does not "
                                      "bring up: the database has to be made again with %3.")
                           .arg(file, catalog.database, commands + QStringLiteral("server-create"));
            return false;
        }
        // Compares the parsed script with the catalog's view of the schema; each kind of gain
        // becomes a readable line below, and its statements are appended in order.
        const pgupgrade::Gained gained = pgupgrade::gained(file, read, there->second, role);
        for (const QString& t : gained.tables)
            *added << QStringLiteral("the table %1.%2").arg(file, t);
        for (const QString& f : gained.fields)
            *added << QStringLiteral("the field %1.%2").arg(file, f);
        for (const QString& i : gained.indexes)
            *added << QStringLiteral("the index %1.%2").arg(file, i);
        // All of a file's new change logs share a single line, with the table names joined by ",
        // ".
        if (!gained.logs.isEmpty())
            *added << QStringLiteral("today's change log of the tables of %1 (%2)")
                          .arg(file, gained.logs.join(QStringLiteral(", ")));
        for (const QString& t : gained.rights)
            *added << QStringLiteral("the right of the role %1 to empty the list %2.%3 at once (TRUNCATE)")
                          .arg(role, file, t);
        *statements << gained.statements;
    }
    // Also true for an empty file list, which adds nothing.
    return true;
}

int upgrade(const QStringList& files, const QString& dataDir, const QString& role, const QString& catalogPath,
            const QString& addedPath)
{
    QByteArray listed;
    // A missing or unreadable catalog is refused before anything is parsed.
    if (!readAll(catalogPath, &listed))
        return refuse(QStringLiteral("The server's catalog cannot be read from %1.").arg(catalogPath));
    std::vector<QStringList> rows;
    // Blank lines, including the one after a trailing newline, are skipped; "a|b|c" becomes the
    // three texts a, b and c.
    for (const QByteArray& line : listed.split('\n'))
        if (!line.isEmpty())
            rows.push_back(QString::fromUtf8(line).split(QLatin1Char('|')));
    QStringList statements, added;
    QString refusal;
    if (!upgradePlan(pgupgrade::readCatalog(rows), files, dataDir, role, &statements, &added, &refusal))
        return refuse(refusal);
    // QSaveFile replaces the target only on commit(), so a failed write leaves any earlier file in
    // place.
    QSaveFile out(addedPath);
    // An empty list still commits an empty file; otherwise each entry goes on its own line,
    // followed by a final newline.
    if (!out.open(QIODevice::WriteOnly) || (!added.isEmpty() && out.write((added.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()) < 0) ||
        !out.commit())
        return refuse(QStringLiteral("%1 cannot be written.").arg(addedPath));
    // Statements are printed only after the list has been committed, each followed by ";" and a
    // newline.
    for (const QString& statement : std::as_const(statements))
        std::printf("%s;\n", statement.toUtf8().constData());
    // A failed flush or a stream error on stdout gives exit 1, so output that was cut short never
    // counts as success.
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
