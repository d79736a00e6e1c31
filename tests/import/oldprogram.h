#pragma once

// The old program's data files the import's tests bring in (old-program/),
// what must arrive of them, and a program folder of the test's own on the
// test's engine to bring them into.

#include "import/oldimport.h"
#include "support/engine.h"

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>

// old-program/<kind>/<program>: "plain", "odd".
QString oldFolder(const QString& kind, const QString& program);
// old-program/<kind>/expected.json, or next-numbers.json.
QJsonObject oldJson(const QString& kind, const QString& name);

// Each file's bytes under a folder (the old files, a program's data files).
QHash<QString, QByteArray> folderBytes(const QString& folder);

// A fresh program folder on an engine: empty data files, or a fresh
// database of the test cluster named by its server.conf.
class DataFolder
{
public:
    explicit DataFolder(Engine engine);
    ~DataFolder();
    QString path() const { return dir_.path(); }
    Engine engine() const { return engine_; }
    // Every row of `table` of data file `file`, the fields in that order, in table order.
    QVector<QVector<QVariant>> rows(const QString& file, const QString& table, const QStringList& fields) const;
    // The number of rows of each table the import fills, by "file/table".
    QHash<QString, int> counts() const;

private:
    QTemporaryDir dir_;
    Engine engine_;
    QString database_;
};

oldimport::ImportResult importInto(const QString& program, const QString& old, const QString& target,
                                   const oldimport::Progress& progress = {});
