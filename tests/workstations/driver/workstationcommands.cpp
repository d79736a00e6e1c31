#include "workstations/driver/workstationcommands.h"

#include "invoices/vat/factura_dds.h"
#include "repairs/protserv.h"
#include "support/harness.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace
{

// Opens a window that issues a numbered document, types `boxes` (name,
// text, name, text ...), clicks `button` to store and print it, runs `then`
// on the window and closes it; answers the number on the printed page,
// which every copy on the page (fields `numbers`) carries.
QString issueAndPrint(TestProgram& program, const QString& window, const QStringList& boxes, const QString& button,
                      const QStringList& numbers, const std::function<void(QWidget*)>& then = {})
{
    QWidget* w = program.open(window);
    if (!w) {
        ADD_FAILURE() << window.toStdString() << " did not open";
        return {};
    }
    for (qsizetype i = 0; i + 1 < boxes.size(); i += 2)
        setText(w, boxes[i], boxes[i + 1]);
    const qsizetype before = program.printer().pages().size();
    click(w, button);
    QString number;
    if (program.printer().pages().size() != before + 1)
        ADD_FAILURE() << window.toStdString() << " printed " << program.printer().pages().size() - before
                      << " pages";
    else
        for (const QString& field : numbers) {
            const QString printed = program.printer().pages().last().field(field);
            if (printed.isEmpty() || (!number.isEmpty() && printed != number))
                ADD_FAILURE() << window.toStdString() << " printed the number \"" << printed.toStdString()
                              << "\" in " << field.toStdString();
            number = printed;
        }
    if (then)
        then(w);
    w->close();
    settle();
    return number;
}

void round(TestProgram& program, QWidget* main, const QString& tag, QStringList* values)
{
    const qsizetype before = program.messages().shown().size();
    click(main, QStringLiteral("AddNew"));
    const QString contract = text(main, QStringLiteral("Number")).trimmed();
    setText(main, QStringLiteral("Ime_Firma"), tag);
    click(main, QStringLiteral("Update"));
    const QString vat = issueAndPrint(program, QStringLiteral("factdds_make"), {}, QStringLiteral("print"),
                                      {facturaField(QStringLiteral("fnmb1"), 0), facturaField(QStringLiteral("fnmb1"), 1)});
    const QString plain = issueAndPrint(program, QStringLiteral("fact_make"), {QStringLiteral("alll"), QStringLiteral("10")},
                                        QStringLiteral("print"), {QStringLiteral("fnmb1"), QStringLiteral("fnmb2")});
    // A service protocol, and its dossier line saved after the print.
    const QString protocol = issueAndPrint(
        program, QStringLiteral("Serv"), {QStringLiteral("Problem"), tag}, QStringLiteral("Prints"),
        {protServField(QStringLiteral("nbr"), 0), protServField(QStringLiteral("nbr"), 1)}, [&tag](QWidget* w) {
            setText(w, QStringLiteral("remont1"), tag);
            click(w, QStringLiteral("Update"));
        });
    const QStringList shown = program.messages().shown().mid(before);
    if (!shown.isEmpty())
        ADD_FAILURE() << "round " << tag.toStdString() << " showed: " << shown.join(QLatin1Char('|')).toStdString();
    *values << contract << vat << plain << protocol;
}

// Makes the file `marker` once the program begins to wait for another
// program's hold on the data file `path`; watched from a thread of its own,
// since the copy is inside a click then and cannot answer.
void markFirstWait(const QString& path, const QString& marker)
{
    static std::jthread watcher;
    const int before = Database::busyWaits(path);
    watcher = std::jthread([path, marker, before](std::stop_token stop) {
        while (!stop.stop_requested()) {
            if (Database::busyWaits(path) > before) {
                QFile f(marker);
                if (!f.open(QIODevice::WriteOnly))
                    std::abort(); // the test would wait for nothing
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
}

} // namespace

bool workstationCommand(TestProgram& program, QWidget* mainWindow, const QStringList& command, QStringList* values)
{
    const QString& verb = command.first();
    if (verb == QLatin1String("wait") && command.size() == 2) {
        Database::setBusyWait(command.at(1).toInt());
        return true;
    }
    if (verb == QLatin1String("markwait") && command.size() == 3) {
        markFirstWait(QDir(program.folder()).filePath(command.at(1)), command.at(2));
        return true;
    }
    if (verb == QLatin1String("round") && command.size() == 2) {
        round(program, mainWindow, command.at(1), values);
        return true;
    }
    return false;
}
