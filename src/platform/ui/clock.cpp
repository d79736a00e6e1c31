#include "platform/ui/clock.h"

QDate Clock::today() const
{
    return fixedDay_ ? *fixedDay_ : QDate::currentDate();
}

QTime Clock::now() const
{
    return fixedTime_ ? *fixedTime_ : QTime::currentTime();
}

// Format strings of QDate and QTime do not depend on the locale for digits.
QString Clock::shortDate() const
{
    return today().toString(QStringLiteral("dd.MM.yyyy"));
}

QString Clock::timeText() const
{
    return now().toString(QStringLiteral("hh:mm:ss"));
}

void Clock::setToday(const QDate& day)
{
    fixedDay_ = day;
}

void Clock::setNow(const QTime& time)
{
    fixedTime_ = time;
}

void Clock::release()
{
    fixedDay_.reset();
    fixedTime_.reset();
}
