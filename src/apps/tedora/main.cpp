#include "generator/tedorastate.h"
#include "platform/ui/clock.h"
#include "platform/ui/messages.h"
#include "platform/ui/translation.h"
#include "platform/ui/windowregistry.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    installQtBulgarian();
    QApplication::setApplicationName(QStringLiteral("Tedora"));

    // The data files lie beside the program.
    const QString folder = QCoreApplication::applicationDirPath();
    QtMessages messages(QStringLiteral("Tedora"));
    Clock clock;
    tedora::TedoraState state(folder, messages, clock);
    tedora::registerTedora(state);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/generator/icons/tedora.svg")));

    // A missing data file has been reported by the main window; the program ends.
    if (!state.windows().openOrRaise(QStringLiteral("Servise")))
        return 1;
    return app.exec();
}
