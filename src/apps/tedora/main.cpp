#include "common/datafolder.h"
#include "import/offer/importoffer.h"
#include "generator/tedorastate.h"
#include "platform/ui/clock.h"
#include "platform/ui/messages.h"
#include "platform/ui/translation.h"
#include "platform/ui/windowregistry.h"

#include <QApplication>
#include <QIcon>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    installQtBulgarian();
    QApplication::setApplicationName(QStringLiteral("Tedora"));
    QApplication::setDesktopFileName(QStringLiteral("org.fiscora.Tedora"));

    QtMessages messages(QStringLiteral("Tedora"));
    // The data folder: beside a built program, the user's own for an installed
    // one (made from the shipped files at the first start). A data file of an
    // earlier version gets what its schema has gained; one not of its schema
    // is refused before any window reads it, and so is a server that lacks
    // what the schemas gained.
    QString folder;
    if (!openDataFolder(QStringLiteral("tedora"), QCoreApplication::applicationDirPath(),
                        QStringLiteral(":/data"), messages, &folder))
        return 1;
    Clock clock;
    tedora::TedoraState state(folder, messages, clock);
    tedora::registerTedora(state);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/generator/icons/tedora.svg")));

    // A missing data file has been reported by the main window; the program ends.
    if (!state.windows().openOrRaise(QStringLiteral("Servise")))
        return 1;
    // As Fiscora's: once the shown window's first events are handled, say so and end.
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
                           [&state] { importoffer::offerAtStart(state, oldimport::Program::Tedora); });
    }
    return app.exec();
}
