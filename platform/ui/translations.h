#pragma once

#include <QLocale>
#include <QString>

namespace ui {

// The program's two languages: Serbian (Latin script), whose texts are the
// sources in the code, and English, from translations/spa_en.ts.
enum class Language { Serbian, English };

// The language the environment asks for: the first of LC_ALL, LC_MESSAGES
// and LANG that is set (as the C library reads them), else the system
// locale. English locales ("en", "en_US.UTF-8", ...) give English; anything
// else, "C" and "POSIX" included, gives Serbian.
Language languageFromEnvironment();
Language languageOfLocaleName(const QString &name);

// The locale that goes with a language: sr_RS in Latin script or en_US.
QLocale localeFor(Language language);

// Makes the application speak `language`: sets the default QLocale (dates,
// numbers, month and day names) and installs the translators, Qt's own texts
// first (from QLibraryInfo's translations folder, where the system ships
// them; for Serbian the program's own Latin qtbase_sr on top), then the
// program's. Calling it again replaces the translators installed before.
// Needs a QCoreApplication.
void installTranslations(Language language);

// The language of the last installTranslations call; before any, the
// environment's.
Language currentLanguage();

} // namespace ui
