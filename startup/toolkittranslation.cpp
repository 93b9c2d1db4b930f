/*
 * Loads the translation first and installs it only on success; the application object must already
 * exist, since it becomes the translator's parent.
 */
#include "startup/toolkittranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

void installToolkitTranslation(const char *language)
{
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QStringLiteral("qtbase_") + QString::fromLatin1(language),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}
