#include "datacopy/copycheck.h"

#include "support/testbase.h"

#include <sqlite3.h>

#include <QFile>

void addContracts(const QString& folder, int count)
{
    // Lengths like a firm's real contracts, so a copy handles as many bytes
    // as it would there; every value differs from the next contract's. The
    // count is joined in, not put by arg(): printf's "%010d" would read as a
    // place for it.
    runSql(folder, QStringLiteral("base_kasi.db"),
           QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ") +
               QString::number(count) +
               QStringLiteral(
                   ") "
                   "INSERT INTO Kasi_all (Data, Data_Fisk, Variantt, End_Data, Model, Number_EKA, Number_FP, "
                   "Ime_Obekt, Adres_Obekt, Dan_Sl, Dan_Number, Phone, Ime_Firma, Adres_Firma, phyn, mol, "
                   "bulst, yn1, yn2, tx1) "
                   "SELECT printf('%02d.%02d.%d', 1 + i % 28, 1 + i % 12, 2000 + i % 8), "
                   "printf('%02d.%02d.%d', 1 + i % 27, 1 + i % 11, 2000 + i % 8), '1', "
                   "printf('%02d.%02d.%d', 1 + i % 28, 1 + i % 12, 2001 + i % 8), 'КА-200 М', "
                   "printf('ДТ%06d', i), printf('02%06d', i), 'Магазин \"Изгрев ' || i || '\"', "
                   "'Пловдив, ул. Васил Левски ' || (1 + i % 180), 'Пловдив', printf('%010d', i), "
                   "printf('088%07d', i), 'Балкан Търговия ' || i || ' ООД', "
                   "'София, бул. Христо Ботев ' || (1 + i % 180), 0, 'Иван Петров', printf('%09d', i), 0, 0, "
                   "' ' "
                   "FROM n"));
}

SqliteFile::SqliteFile(const QString& path) : path_(path)
{
    const QByteArray name = QFile::encodeName(path);
    if (sqlite3_open_v2(name.constData(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        fail(QStringLiteral("open"));
}

SqliteFile::~SqliteFile()
{
    sqlite3_close(db_);
}

bool SqliteFile::fail(const QString& what)
{
    error_ = QStringLiteral("%1: %2: %3").arg(path_, what, QString::fromUtf8(sqlite3_errmsg(db_)));
    return false;
}

bool SqliteFile::exec(const QString& sql)
{
    if (!error_.isEmpty())
        return false;
    return sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK || fail(sql);
}

bool SqliteFile::rows(const QString& sql, QStringList* out)
{
    out->clear();
    if (!error_.isEmpty())
        return false;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        return fail(sql);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        QStringList values;
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            values << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
        *out << values.join(QLatin1Char('|'));
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE || fail(sql);
}

QString integrityOf(const QString& path)
{
    SqliteFile file(path);
    QStringList findings;
    if (!file.rows(QStringLiteral("PRAGMA integrity_check"), &findings))
        return file.error();
    return findings.join(QLatin1Char('\n'));
}

bool contractRows(const QString& path, QStringList* rows, QString* error)
{
    SqliteFile file(path);
    if (file.rows(QStringLiteral("SELECT * FROM Kasi_all ORDER BY Number"), rows))
        return true;
    *error = file.error();
    return false;
}

bool contentsOf(const QString& path, QStringList* contents, QString* error)
{
    SqliteFile file(path);
    QStringList tables;
    if (!file.rows(QStringLiteral("SELECT type, name, sql FROM sqlite_schema ORDER BY name"), contents) ||
        !file.rows(QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name"),
                   &tables)) {
        *error = file.error();
        return false;
    }
    for (const QString& table : tables) {
        QStringList rows;
        if (!file.rows(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table), &rows)) {
            *error = file.error();
            return false;
        }
        *contents << table + QStringLiteral(": ") + QString::number(rows.size()) << rows;
    }
    return true;
}
