#include "apps/fiscora/registration/registration.h"
#include "common/datafolder.h"
#include "import/offer/importoffer.h"
#include "platform/print/printer.h"
#include "platform/ui/clock.h"
#include "platform/ui/messages.h"
#include "platform/ui/translation.h"
#include "platform/ui/windowregistry.h"
#include "register/fiscorastate.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    installQtBulgarian();
    QApplication::setApplicationName(QStringLiteral("Fiscora"));
    // The icon and menu entry the package installs.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/fiscora.svg")));
    QApplication::setDesktopFileName(QStringLiteral("org.fiscora.Fiscora"));

    QtMessages messages(QStringLiteral("Fiscora"));
    // The data folder: beside a built program, the user's own for an installed
    // one (made from the shipped files at the first start). A data file of an
    // earlier version gets what its schema has gained; one not of its schema
    // is refused before any window reads it, and so is a server that lacks
    // what the schemas gained.
    QString folder;
    if (!openDataFolder(QStringLiteral("fiscora"), QCoreApplication::applicationDirPath(),
                        QStringLiteral(":/data"), messages, &folder))
        return 1;
    Clock clock;
    SystemPrinter printer(folder, messages);
    FiscoraState state(folder, messages, clock, printer);
    registerFiscora(state);

    // A missing data file has been reported by the main window; the program ends.
    if (!state.windows().openOrRaise(QStringLiteral("Servise")))
        return 1;
    // For the start-up benchmark: once the shown window's first events are
    // handled, say so and end, without the exit question.
    if (qEnvironmentVariableIsSet("FISCORA_EXIT_WHEN_SHOWN")) {
        QTimer::singleShot(0, &app, [] {
            std::puts("shown");
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
    } else {
        // On data that hold nothing yet, the offer to bring over the old
        // program's data, once the main window is shown.
        QTimer::singleShot(0, &app,
                           [&state] { importoffer::offerAtStart(state, oldimport::Program::Fiscora); });
    }
    return app.exec();
}
