#pragma once

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// The settings file of a program folder that keeps its data on a PostgreSQL
// server instead of in files: libpq's own connection keywords, one
// "keyword = value" a line ('#' starts a comment), e.g.
//
//     service = fiscora
// or
//     host = office-server
//     port = 5432
//     dbname = fiscora
//     user = fiscora
//
// A password never lives here: libpq takes it from ~/.pgpass or the
// service file.
class ServerSettings
{
public:
    static QString fileName() { return QStringLiteral("server.conf"); }
    // Whether `folder` names a server (holds the settings file).
    static bool present(const QString& folder);

    // Reads the folder's settings file; false with `error` (Bulgarian, naming
    // the file and the line) when it cannot be read or holds a keyword that
    // is not allowed.
    bool read(const QString& folder, QString* error);

    // The keywords and values in the order written.
    const std::vector<std::pair<QString, QString>>& entries() const { return entries_; }
    QString value(const QString& keyword) const;
    void set(const QString& keyword, const QString& value);

    // How messages name the server: the host (and port), or the service.
    QString serverName() const;
    // Identifies the connection: equal settings reach the same server.
    QString key() const;

private:
    std::vector<std::pair<QString, QString>> entries_;
};
