#include "app/applicationsetup.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void ApplicationSetup::apply(QCoreApplication& app)
{
    // Only the name: a display name would be appended to every window title.
    QCoreApplication::setApplicationName(QStringLiteral("Marvento"));
    auto* translator = new QTranslator(&app);
    if (translator->load(QStringLiteral("qtbase_ru"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator; // English standard buttons are better than none
}

void ApplicationSetup::useRussianLocale()
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}
