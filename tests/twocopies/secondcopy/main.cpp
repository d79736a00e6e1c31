// A second copy of Fiscora for the tests of two copies on one program folder:
// the real main window, offscreen, on the folder named on the command line,
// driven by line commands on standard input. Each command is answered by one
// line on standard output, so the test waits for answers, never for time.
//
// The fields of a command and of an answer are separated by tabs:
//   show N          types N into Search_dg and clicks Search_dog
//   set NAME TEXT   types TEXT into the box NAME
//   click NAME [N]  clicks the button NAME (N times, one after the other)
//   text NAME       answers the text that NAME shows
//   checked NAME    answers 1 or 0
//   messages        answers the messages shown since it was last asked
//   answer 1|0      queues Yes (1) or No (0) for the next question asked
//   open NAME       opens (or raises) the window NAME, which later commands
//                   drive; "open Servise" goes back to the main window
//   quit
// and those of a workstation (workstationcommands.h).
// An answer is "ok" with the values asked for, or "error" with what went
// wrong (an unknown command, a control that is not there). The start is
// answered by "ready", or by "error" with the messages when the window did
// not open.
#include "support/harness.h"
#include "workstations/driver/workstationcommands.h"

#include <QApplication>

#include <gtest/gtest-spi.h>

#include <iostream>
#include <string>

namespace
{

// What the harness reported as failed since the last answer, on one line.
QString failuresSince(const testing::TestPartResultArray& failures, int& seen)
{
    QStringList texts;
    for (; seen < failures.size(); ++seen)
        texts << QString::fromStdString(failures.GetTestPartResult(seen).message()).simplified();
    return texts.join(QLatin1Char(' '));
}

void answer(const QStringList& fields)
{
    std::cout << fields.join(QLatin1Char('\t')).toStdString() << '\n' << std::flush;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Fiscora"));
    if (QApplication::arguments().size() != 2) {
        answer({QStringLiteral("error"), QStringLiteral("usage: fiscora_secondcopy FOLDER")});
        return 2;
    }
    // The harness reports what it cannot do as a test failure; here it goes
    // into the answer instead of onto the output.
    testing::TestPartResultArray failures;
    testing::ScopedFakeTestPartResultReporter reporter(
        testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    int seen = 0;

    TestProgram program(QApplication::arguments().at(1));
    QWidget* window = program.open(QStringLiteral("Servise"));
    if (!window) {
        answer(QStringList{QStringLiteral("error")} + program.messages().shown());
        return 1;
    }
    answer({QStringLiteral("ready")});

    std::string line;
    while (std::getline(std::cin, line)) {
        const QStringList command = QString::fromStdString(line).split(QLatin1Char('\t'));
        const QString& verb = command.first();
        const QString name = command.value(1);
        QStringList values;
        bool known = true;
        if (verb == QLatin1String("show") && command.size() == 2) {
            setText(window, QStringLiteral("Search_dg"), name);
            click(window, QStringLiteral("Search_dog"));
        } else if (verb == QLatin1String("set") && command.size() == 3) {
            setText(window, name, command.at(2));
        } else if (verb == QLatin1String("click") && (command.size() == 2 || command.size() == 3)) {
            const int times = command.size() == 3 ? command.at(2).toInt() : 1;
            for (int i = 0; i < times; ++i)
                click(window, name);
        } else if (verb == QLatin1String("text") && command.size() == 2) {
            values << text(window, name);
        } else if (verb == QLatin1String("checked") && command.size() == 2) {
            values << (checked(window, name) ? QStringLiteral("1") : QStringLiteral("0"));
        } else if (verb == QLatin1String("messages") && command.size() == 1) {
            values = program.messages().shown();
            program.messages().clear();
        } else if (verb == QLatin1String("answer") && command.size() == 2 &&
                   (name == QLatin1String("1") || name == QLatin1String("0"))) {
            program.messages().answer(name == QLatin1String("1"));
        } else if (verb == QLatin1String("open") && command.size() == 2) {
            if (QWidget* opened = program.open(name))
                window = opened;
            else
                values << QStringLiteral("not opened");
        } else if (verb == QLatin1String("quit") && command.size() == 1) {
            answer({QStringLiteral("ok")});
            return 0;
        } else {
            known = workstationCommand(program, window, command, &values);
        }
        const QString failed = failuresSince(failures, seen);
        if (!known)
            answer({QStringLiteral("error"),
                    QStringLiteral("unknown command: ") + command.join(QLatin1Char(' '))});
        else if (!failed.isEmpty())
            answer({QStringLiteral("error"), failed});
        else
            answer(QStringList{QStringLiteral("ok")} + values);
    }
    return 0;
}
