/*
 * Drives copy B as a child process over a line protocol: each command goes out as tab-separated
 * fields ending in a newline, and each answer comes back as one line whose first field must be
 * "ok". The constructor starts the process and waits for its "ready" line. ask pairs send with
 * answer, while calling send and answer apart lets a test work copy A in between. Every wait is
 * bounded by kAnswerWait, and a missing or "error" answer fails the test without throwing.
 */
#include "secondcopy.h"

#include <gtest/gtest.h>

namespace
{

// Far longer than any command takes: reached only when the copy hangs.
constexpr int kAnswerWait = 60000;

} // namespace

SecondCopy::SecondCopy(const QString& folder)
{
    // The copy inherits the test's environment (offscreen, UTF-8); its
    // warnings go to the test's error output.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral(FZ_SECONDCOPY), {folder});
    if (!process_.waitForStarted()) {
        ADD_FAILURE() << "The second copy did not start: " << process_.errorString().toStdString();
        return;
    }
    const QString first = readLine();
    // ready_ stays false on an error line or on the empty line readLine gives on failure, and then
    // the destructor sends no quit.
    ready_ = first == QLatin1String("ready");
    if (!ready_)
        ADD_FAILURE() << "The second copy did not open its window: " << first.toStdString();
}

SecondCopy::~SecondCopy()
{
    // A copy that was killed or never started is not waited on again.
    if (process_.state() == QProcess::NotRunning)
        return;
    if (ready_)
        ask({QStringLiteral("quit")});
    // Closing standard input ends the copy's getline loop, so the copy exits even when it was
    // never asked to quit.
    process_.closeWriteChannel();
    if (!process_.waitForFinished(kAnswerWait)) {
        ADD_FAILURE() << "The second copy did not quit";
        process_.kill();
        process_.waitForFinished();
    }
}

void SecondCopy::kill()
{
    process_.kill();
    process_.waitForFinished(kAnswerWait);
    ready_ = false;
}

void SecondCopy::show(int number)
{
    ask({QStringLiteral("show"), QString::number(number)});
}

void SecondCopy::set(const QString& box, const QString& text)
{
    ask({QStringLiteral("set"), box, text});
}

void SecondCopy::click(const QString& button)
{
    ask({QStringLiteral("click"), button});
}

QString SecondCopy::text(const QString& control)
{
    return ask({QStringLiteral("text"), control}).value(0);
}

bool SecondCopy::checked(const QString& box)
{
    // Anything but "1", including the empty value of a failed answer, reads as unticked.
    return ask({QStringLiteral("checked"), box}).value(0) == QLatin1String("1");
}

QStringList SecondCopy::messages()
{
    return ask({QStringLiteral("messages")});
}

void SecondCopy::answerNext(bool yes)
{
    ask({QStringLiteral("answer"), yes ? QStringLiteral("1") : QStringLiteral("0")});
}

void SecondCopy::open(const QString& name)
{
    const QStringList failed = ask({QStringLiteral("open"), name});
    // The copy answers "ok" alone when the window opened and "ok" with "not opened" when it did
    // not, so any value left means failure.
    if (!failed.isEmpty())
        ADD_FAILURE() << "The second copy did not open " << name.toStdString();
}

void SecondCopy::send(const QStringList& command)
{
    process_.write((command.join(QLatin1Char('\t')) + QLatin1Char('\n')).toUtf8());
    process_.waitForBytesWritten(kAnswerWait);
}

QStringList SecondCopy::answer()
{
    // The empty line of a failed read splits into one empty field, so first() exists and the "ok"
    // check fails.
    QStringList fields = readLine().split(QLatin1Char('\t'));
    if (fields.first() != QLatin1String("ok")) {
        ADD_FAILURE() << "The second copy answered: " << fields.join(QLatin1Char(' ')).toStdString();
        return {};
    }
    fields.removeFirst();
    return fields;
}

QStringList SecondCopy::ask(const QStringList& command)
{
    send(command);
    return answer();
}

QString SecondCopy::readLine()
{
    while (!process_.canReadLine()) {
        // Checking the state first avoids waiting out the full kAnswerWait on a process that has
        // already ended.
        if (process_.state() == QProcess::NotRunning || !process_.waitForReadyRead(kAnswerWait)) {
            ADD_FAILURE() << "The second copy gave no answer (exit code " << process_.exitCode() << ")";
            return {};
        }
    }
    QString line = QString::fromUtf8(process_.readLine());
    // canReadLine guaranteed a whole line, so its last character is the newline.
    line.chop(1); // the newline
    return line;
}
