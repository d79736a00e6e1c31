/*
 * Shared helpers of every engine: fail stores a text in the mutable error and returns false, so an
 * engine call can end with return fail(...). The other methods word failures from info().name and
 * place(): place().named in parentheses, place().in where the text reads as inside the data.
 */
#include "engine.h"

namespace db
{

bool SetEngine::fail(const QString& text) const
{
    // error is mutable, so const reads can report failures too.
    error = text;
    return false;
}

QString SetEngine::noCurrentText() const
{
    return QStringLiteral("Няма текущ запис в таблицата %1 (%2).").arg(info().name, place().named);
}

QString SetEngine::goneText() const
{
    return QStringLiteral("Записът вече не съществува в таблицата %1 (%2).").arg(info().name, place().named);
}

QString SetEngine::unknownFieldText(const QString& field) const
{
    return QStringLiteral("Полето %1 липсва в таблицата %2 (%3).").arg(field, info().name, place().named);
}

QString SetEngine::notEditingText() const
{
    return QStringLiteral("Записът не е отворен за промяна (таблица %1, %2).")
        .arg(info().name, place().named);
}

QString SetEngine::unreadableText() const
{
    return QStringLiteral("Таблицата %1 %2 не може да бъде прочетена.").arg(info().name, place().in);
}

QString SetEngine::refusedText(const QString& outcome) const
{
    // The outcome follows, such as outcomeText(true) for a removal.
    return QStringLiteral("Стойностите не отговарят на полетата на таблицата %1 %2. ")
               .arg(info().name, place().in) +
           outcome;
}

QString SetEngine::outcomeText(bool removing)
{
    return removing ? QStringLiteral("Записът не е изтрит.") : QStringLiteral("Записът не е съхранен.");
}

QString SetEngine::mixedText(const SetEngine& other) const
{
    // Names both tables with their places and always ends with the not-stored outcome.
    return QStringLiteral("Таблицата %1 (%2) не може да бъде попълнена от таблицата %3 (%4): данните им са "
                          "на различни места. Записът не е съхранен.")
        .arg(info().name, place().named, other.info().name, other.place().named);
}

} // namespace db
