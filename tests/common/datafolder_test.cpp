// Where a program's data live, built or installed, and the first start of an
// installed program: its folder made from the shipped files.
#include "common/datafolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

#include <unistd.h>

namespace
{

// Sets (or unsets) an environment variable for the life of the object.
class EnvironmentValue
{
public:
    EnvironmentValue(const char* name, std::optional<QString> value) : name_(name)
    {
        if (qEnvironmentVariableIsSet(name))
            old_ = qEnvironmentVariable(name);
        set(value);
    }
    ~EnvironmentValue() { set(old_); }
    EnvironmentValue(const EnvironmentValue&) = delete;
    EnvironmentValue& operator=(const EnvironmentValue&) = delete;

private:
    void set(const std::optional<QString>& value)
    {
        if (value)
            qputenv(name_, value->toLocal8Bit());
        else
            qunsetenv(name_);
    }
    const char* name_;
    std::optional<QString> old_;
};

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) &&
           file.write(bytes) == bytes.size() && file.flush();
}

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

// What the installed package's shell commands compute for the same folder.
QString shellDataFolder(const QString& program)
{
    const QString variable = program.toUpper() + "_DATA";
    QProcess shell;
    shell.start("bash", {"-c", QString("printf %s \"${%1:-${XDG_DATA_HOME:-$HOME/.local/share}/%2}\"")
                                   .arg(variable, program)});
    shell.waitForFinished();
    return QString::fromLocal8Bit(shell.readAllStandardOutput());
}

} // namespace

// Built: the program folder, whatever the environment says. Installed: the
// variable when set and not empty, else the user's own data folder, as
// the package's shell commands find it.
TEST(DataFolder, IsTheProgramFolderWhenBuiltAndTheUsersOwnOrTheNamedOneWhenInstalled)
{
    QTemporaryDir root;
    const QString home = root.filePath("home"), xdg = root.filePath("xdg"), named = root.filePath("firm/data");
    const struct {
        const char* what;
        const char* program;
        const char* shipped; // the program whose shipped files share/fiscora holds; none when built
        std::optional<QString> variable, otherVariable, xdgDataHome;
        QString expected; // empty: the program folder
    } cases[] = {
        {"built", "fiscora", nullptr, std::nullopt, std::nullopt, std::nullopt, {}},
        {"built, the variable set", "fiscora", nullptr, named, std::nullopt, xdg, {}},
        {"built beside the other program's shipped files", "fiscora", "tedora", std::nullopt, std::nullopt,
         std::nullopt, {}},
        {"installed", "fiscora", "fiscora", std::nullopt, std::nullopt, std::nullopt,
         home + "/.local/share/fiscora"},
        {"installed, XDG_DATA_HOME set", "fiscora", "fiscora", std::nullopt, std::nullopt, xdg, xdg + "/fiscora"},
        {"installed, the variable empty", "fiscora", "fiscora", QString(), std::nullopt, xdg, xdg + "/fiscora"},
        {"installed, the variable set", "fiscora", "fiscora", named, std::nullopt, xdg, named},
        {"installed, the variable set with a trailing slash", "fiscora", "fiscora", named + "/", std::nullopt,
         std::nullopt, named},
        {"Tedora installed, Fiscora's variable set", "tedora", "tedora", std::nullopt, named, std::nullopt,
         home + "/.local/share/tedora"},
        {"Tedora installed, its variable set", "tedora", "tedora", named, std::nullopt, xdg, named},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString program = QString::fromLatin1(c.program);
        const QString other = program == "fiscora" ? "tedora" : "fiscora";
        QTemporaryDir layout;
        const QString bin = layout.filePath("bin");
        ASSERT_TRUE(QDir().mkpath(bin));
        if (c.shipped) {
            ASSERT_TRUE(QDir().mkpath(layout.filePath("share/fiscora/" + QString::fromLatin1(c.shipped))));
        }
        EnvironmentValue homeValue("HOME", home);
        EnvironmentValue xdgValue("XDG_DATA_HOME", c.xdgDataHome);
        EnvironmentValue own(qPrintable(program.toUpper() + "_DATA"), c.variable);
        EnvironmentValue others(qPrintable(other.toUpper() + "_DATA"), c.otherVariable);

        const DataFolder folder = locateDataFolder(program, bin);
        EXPECT_EQ(folder.path, c.expected.isEmpty() ? bin : c.expected);
        EXPECT_EQ(folder.installed(), !c.expected.isEmpty());
        if (folder.installed()) {
            EXPECT_EQ(folder.shipped, layout.filePath("share/fiscora/" + program));
            EXPECT_EQ(QDir::cleanPath(shellDataFolder(program)), folder.path);
        }
    }
}

// The first start makes the folder and copies the shipped data files into
// it; a file there is never written over, and each later start copies only
// what is missing.
TEST(DataFolder, TheFirstStartCopiesTheShippedFilesAndNeverWritesOverOne)
{
    QTemporaryDir root;
    const DataFolder folder{root.filePath("home/.local/share/fiscora"), root.filePath("share/fiscora/fiscora")};
    ASSERT_TRUE(writeFile(folder.shipped + "/base_kasi.db", "shipped contracts"));
    ASSERT_TRUE(writeFile(folder.shipped + "/sets.db", "shipped settings"));
    ASSERT_TRUE(writeFile(folder.shipped + "/README", "not a data file"));
    QString error;
    ASSERT_TRUE(prepareDataFolder(folder, &error)) << error.toStdString();
    EXPECT_EQ(QDir(folder.path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"base_kasi.db", "sets.db"}));
    EXPECT_EQ(bytesOf(folder.path + "/base_kasi.db"), "shipped contracts");
    EXPECT_TRUE(QFileInfo(folder.path + "/sets.db").isWritable());

    // The user's data, one file lost; a newer package ships another file.
    ASSERT_TRUE(writeFile(folder.path + "/base_kasi.db", "the firm's contracts"));
    ASSERT_TRUE(QFile::remove(folder.path + "/sets.db"));
    ASSERT_TRUE(writeFile(folder.shipped + "/term.db", "shipped records"));
    ASSERT_TRUE(prepareDataFolder(folder, &error)) << error.toStdString();
    EXPECT_EQ(bytesOf(folder.path + "/base_kasi.db"), "the firm's contracts");
    EXPECT_EQ(bytesOf(folder.path + "/sets.db"), "shipped settings");
    EXPECT_EQ(bytesOf(folder.path + "/term.db"), "shipped records");

    // A folder that names a server gets no files.
    const DataFolder server{root.filePath("server"), folder.shipped};
    ASSERT_TRUE(writeFile(server.path + "/server.conf", "service = fiscora\n"));
    ASSERT_TRUE(prepareDataFolder(server, &error)) << error.toStdString();
    EXPECT_EQ(QDir(server.path).entryList(QDir::Files | QDir::Hidden), QStringList{"server.conf"});

    // A built program's folder is left as it is.
    const DataFolder built{root.filePath("build/fiscora"), {}};
    ASSERT_TRUE(prepareDataFolder(built, &error));
    EXPECT_FALSE(QFileInfo::exists(built.path));
}

// A folder that cannot be made, or a file that cannot be copied into it, is
// told with the folder or file and what to do; nothing else is made.
TEST(DataFolder, AFolderThatCannotBeMadeOrFilledIsToldAndNothingIsHarmed)
{
    QTemporaryDir root;
    const QString shipped = root.filePath("share/fiscora/fiscora");
    ASSERT_TRUE(writeFile(shipped + "/base_kasi.db", "shipped contracts"));
    ASSERT_TRUE(writeFile(root.filePath("a file"), "the user's"));
    const QString readOnly = root.filePath("read-only");
    ASSERT_TRUE(QDir().mkpath(readOnly));
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const bool root_ = ::geteuid() == 0; // whom no folder's rights stop

    const struct {
        const char* what;
        QString path;
        QString told;
    } cases[] = {
        {"a file in its path", root.filePath("a file/fiscora"),
         "Папката с данните " + root.filePath("a file/fiscora") +
             " не може да бъде създадена: " + root.filePath("a file") +
             " е файл, а не папка. Преместете файла или посочете друга папка с "
             "променливата FISCORA_DATA и стартирайте програмата отново."},
        {"a file of its name", root.filePath("a file"),
         "Папката с данните " + root.filePath("a file") +
             " не може да бъде създадена: " + root.filePath("a file") +
             " е файл, а не папка. Преместете файла или посочете друга папка с променливата FISCORA_DATA и "
             "стартирайте програмата отново."},
        // No file can be made there, whoever runs the test.
        {"a folder where no file can be made", "/proc/self/fdinfo",
         "Файлът base_kasi.db не може да бъде копиран в папката с данните /proc/self/fdinfo ("},
        {"a read-only parent", readOnly + "/fiscora",
         root_ ? QString()
               : "Папката с данните " + readOnly +
                     "/fiscora не може да бъде създадена. Проверете дали имате "
                     "право да пишете в " +
                     readOnly +
                     " (или посочете друга папка с променливата FISCORA_DATA) "
                     "и стартирайте програмата отново."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.told.isEmpty())
            continue; // the test runs as root
        QString error;
        EXPECT_FALSE(prepareDataFolder(DataFolder{c.path, shipped}, &error));
        EXPECT_TRUE(error.startsWith(c.told)) << error.toStdString();
    }
    EXPECT_EQ(bytesOf(root.filePath("a file")), "the user's");
    EXPECT_TRUE(QDir(readOnly).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_EQ(QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({"a file", "read-only", "share"}));
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
