/*
 * Loads Qt's own Bulgarian "qtbase" translation from Qt's translations folder and installs it into
 * the running application.
 */
#include "platform/ui/translation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool installQtBulgarian()
{
    auto* app = QCoreApplication::instance();
    if (!app)
        return false;
    // Parented to the application so it lives as long as the application does; deleted at once
    // when loading fails.
    auto* translator = new QTranslator(app);
    if (!translator->load(QLocale(QLocale::Bulgarian, QLocale::Bulgaria), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}
