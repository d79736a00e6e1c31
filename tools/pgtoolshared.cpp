/*
 * Writes the tool's messages, builds the name of a command the user is told to type, and maps a
 * program name to its data files. An unknown program gets an empty list, which callers take as a
 * refusal (see notAProgramText).
 */
#include "pgtoolshared.h"

#include <cstdio>

namespace pgtool
{

void complain(const QString& text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
}

void say(const QString& text)
{
    std::printf("%s\n", qPrintable(text));
    // Flushed at once, so a line on standard output is not held in a buffer behind later lines on
    // standard error.
    std::fflush(stdout);
}

QString command(const char* name)
{
    // Without FZ_COMMAND_PREFIX the name is the checkout's script, e.g. "restore" becomes
    // "scripts/restore".
    return qEnvironmentVariable("FZ_COMMAND_PREFIX", QStringLiteral("scripts/")) + QLatin1String(name);
}

QStringList filesOf(const QString& program)
{
    if (program == QLatin1String("fiscora"))
        return {QStringLiteral("base_kasi"), QStringLiteral("maint"), QStringLiteral("term"),
                QStringLiteral("sets"),      QStringLiteral("dann"),  QStringLiteral("list")};
    if (program == QLatin1String("tedora"))
        return {QStringLiteral("free"), QStringLiteral("sets"), QStringLiteral("dann"), QStringLiteral("list")};
    return {};
}

QString notAProgramText(const QString& program)
{
    return QStringLiteral("\"%1\" is not a program: fiscora or tedora.").arg(program);
}

} // namespace pgtool
