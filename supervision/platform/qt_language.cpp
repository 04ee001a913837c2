/*
 * Installs Qt's own translations for a language, keeping at most one translator for the process in
 * a static pointer: each call first removes and deletes the previous one, so a call for English or
 * C leaves none installed.
 */
#include "platform/qt_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tessaly::platform {

bool install_qt_translations(const QLocale& language)
{
    // One translator for the process, replaced when asked again.
    static QTranslator* installed = nullptr;
    if (installed) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    if (language.language() == QLocale::English || language.language() == QLocale::C)
        return false;
    auto* translator = new QTranslator;
    // The file is sought in Qt's translations folder as "qtbase_" plus the locale's UI language
    // names, e.g. qtbase_de_DE, then qtbase_de.
    if (!translator->load(language, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}

} // namespace tessaly::platform
