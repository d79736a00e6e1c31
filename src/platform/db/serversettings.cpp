/*
 * Parses a folder's settings file of "keyword = value" lines into an ordered list of connection
 * keywords and derives a display name and an identity string from that list. read() empties the
 * list first and fills it through set(), so a keyword given twice keeps its first position and
 * takes its last value. Any keyword outside a fixed set fails the whole read. serverName() and
 * key() only read the list, so they show whatever read() or set() last left there.
 */
#include "serversettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace
{

// The keywords a folder may give. Secrets (password, passfile) are left to
// libpq's own files; options and the database's search path are the program's.
const QStringList& allowedKeywords()
{
    static const QStringList keywords{
        QStringLiteral("service"),        QStringLiteral("host"),        QStringLiteral("hostaddr"),
        QStringLiteral("port"),           QStringLiteral("dbname"),      QStringLiteral("user"),
        QStringLiteral("sslmode"),        QStringLiteral("sslrootcert"), QStringLiteral("sslcert"),
        QStringLiteral("sslkey"),         QStringLiteral("sslcrl"),      QStringLiteral("connect_timeout"),
        QStringLiteral("target_session_attrs"),
    };
    return keywords;
}

} // namespace

bool ServerSettings::present(const QString& folder)
{
    return QFileInfo(QDir(folder).filePath(fileName())).isFile();
}

bool ServerSettings::read(const QString& folder, QString* error)
{
    entries_.clear();
    const QString path = QDir(folder).filePath(fileName());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Файлът %1 не може да бъде прочетен.").arg(path);
        return false;
    }
    // Splitting on '\n' alone leaves a '\r' at the end of Windows line endings, which trimmed()
    // then removes.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // Checked after readAll() because a read can fail after the open succeeded.
    if (file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("Файлът %1 не може да бъде прочетен.").arg(path);
        return false;
    }
    for (int i = 0; i < lines.size(); ++i) {
        // Messages number lines as i + 1, counting blank and comment lines, so the number matches
        // the line in an editor.
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // With no '=' the keyword is the whole line and serves only the check below; a line such
        // as "= x" gives an empty keyword and fails the same way.
        const QString keyword = eq < 0 ? line : line.left(eq).trimmed().toLower();
        if (eq < 0 || keyword.isEmpty()) {
            *error = QStringLiteral("Ред %1 на файла %2 не е от вида „име = стойност“.").arg(i + 1).arg(path);
            return false;
        }
        // Keywords are lowercased above, so "Host" matches "host"; password and passfile get their
        // own message, and every other unknown keyword gets the generic one.
        if (!allowedKeywords().contains(keyword)) {
            *error = keyword == QLatin1String("password") || keyword == QLatin1String("passfile")
                         ? QStringLiteral("Файлът %1 не може да съдържа парола (ред %2): паролата се пази "
                                          "във файла ~/.pgpass или във файла на услугата.")
                               .arg(path)
                               .arg(i + 1)
                         : QStringLiteral("Ред %1 на файла %2: непозната настройка %3.")
                               .arg(i + 1)
                               .arg(path, keyword);
            return false;
        }
        set(keyword, line.mid(eq + 1).trimmed());
    }
    // A file holding only blank or comment lines fails here.
    if (entries_.empty()) {
        *error = QStringLiteral("Файлът %1 не посочва сървър.").arg(path);
        return false;
    }
    return true;
}

QString ServerSettings::value(const QString& keyword) const
{
    // An absent keyword returns a null string, so callers cannot tell it from a keyword written
    // with an empty value.
    for (const auto& [k, v] : entries_)
        if (k == keyword)
            return v;
    return QString();
}

void ServerSettings::set(const QString& keyword, const QString& value)
{
    for (auto& [k, v] : entries_)
        if (k == keyword) {
            v = value;
            return;
        }
    entries_.emplace_back(keyword, value);
}

QString ServerSettings::serverName() const
{
    QString host = value(QStringLiteral("host"));
    if (host.isEmpty())
        host = value(QStringLiteral("hostaddr"));
    // A service is used only when neither host nor hostaddr is given, and then the port is
    // dropped: e.g. service "fiscora" gives "fiscora", host "office-server" with port "5432" gives
    // "office-server:5432", and nothing at all gives "localhost".
    if (host.isEmpty() && !value(QStringLiteral("service")).isEmpty())
        return value(QStringLiteral("service"));
    if (host.isEmpty())
        host = QStringLiteral("localhost");
    const QString port = value(QStringLiteral("port"));
    return port.isEmpty() ? host : host + QLatin1Char(':') + port;
}

QString ServerSettings::key() const
{
    // The entries go in their written order, so two files listing the same settings in a different
    // order give different keys, e.g. "host=a\nport=5432\n" versus "port=5432\nhost=a\n".
    QString k;
    for (const auto& [keyword, v] : entries_)
        k += keyword + QLatin1Char('=') + v + QLatin1Char('\n');
    return k;
}
