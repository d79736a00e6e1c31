#include "generator/tedoradates.h"

#include "common/procedures.h"

namespace tedora
{

int FormatDocDate(Messages& messages, const QString& text, QString& output)
{
    // A copy, so a caller that passes one text for both still has its date read.
    const QString date = text;
    output.clear();
    return ::FormatDocDate(messages, date, output);
}

} // namespace tedora
