#pragma once

#include <QDate>
#include <QString>
#include <QTime>

#include <optional>

// Today's date and the time of day. Tests fix them.
class Clock
{
public:
    QDate today() const;
    QTime now() const;
    // The system short date, dd.mm.yyyy, and time, hh:mm:ss.
    QString shortDate() const;
    QString timeText() const;

    void setToday(const QDate& day);
    void setNow(const QTime& time);
    void release(); // back to the real clock

private:
    std::optional<QDate> fixedDay_;
    std::optional<QTime> fixedTime_;
};
