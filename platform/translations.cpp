#include "platform/translations.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

void InstallTranslations()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    auto *game = new QTranslator(app);
    if (game->load(QStringLiteral(":/i18n/tilvane_fa.qm")))
        QCoreApplication::installTranslator(game);
    else
        delete game;
    auto *qt = new QTranslator(app);
    if (qt->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qt);
    else
        delete qt;
    // A right-to-left translation of Qt's would turn every window of the
    // game around; they are placed by position, the same in every language.
    // The windows that show sentences take their direction themselves.
    if (qobject_cast<QGuiApplication *>(app))
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

Qt::LayoutDirection GameTextDirection()
{
    // The Persian text is shown whenever it was loaded; the English source
    // reads left to right.
    return QCoreApplication::translate("Translation", "LTR") == QLatin1String("RTL") ? Qt::RightToLeft
                                                                                     : Qt::LeftToRight;
}
