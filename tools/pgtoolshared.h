#pragma once

// What the parts of fz_pgtool share: its messages and the program's data files.

#include <QString>
#include <QStringList>

namespace pgtool
{

// A message to standard error, and one to standard output at once.
void complain(const QString& text);
void say(const QString& text);
// A command as the user types it: scripts/restore in a built checkout,
// fiscora-restore installed (the commands set FZ_COMMAND_PREFIX).
QString command(const char* name);
// The data files of "fiscora" or "tedora", by name without ".db".
QStringList filesOf(const QString& program);
// The refusal of a name that is neither program.
QString notAProgramText(const QString& program);

} // namespace pgtool
