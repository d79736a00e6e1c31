#pragma once

#include <QString>

class Messages;

namespace tedora
{

// Tedora's form of the document date: as the shared FormatDocDate
// ("dd.mm.yyyy г." from the first 10 characters, "Грешна дата." and 1 when
// they are no date), but the output is emptied first, so a failed reading
// leaves it empty. Call it qualified, tedora::FormatDocDate: the shared one
// has the same arguments.
int FormatDocDate(Messages& messages, const QString& text, QString& output);

} // namespace tedora
