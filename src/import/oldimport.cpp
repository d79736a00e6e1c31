#include "import/oldimport.h"

namespace oldimport
{

ImportResult importOldData(const Options& options)
{
    Q_UNUSED(options);
    ImportResult r;
    r.failure.kind = Failure::NoOldFiles;
    return r;
}

bool heldData(Program, const QString&, Language, QStringList* held, QString*)
{
    held->clear();
    return true;
}

QStringList oldFilesIn(Program, const QString&)
{
    return {};
}

QString reportText(const ImportResult& result, Program, Language language)
{
    return finalLine(result, language);
}

QString finalLine(const ImportResult& result, Language language)
{
    if (result.changed)
        return language == Language::English ? QStringLiteral("The data came over.")
                                             : QStringLiteral("Данните са пренесени.");
    return language == Language::English ? QStringLiteral("Nothing was changed.")
                                         : QStringLiteral("Нищо не е променено.");
}

} // namespace oldimport
