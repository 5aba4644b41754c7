#include "translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QList>
#include <QPointer>
#include <QTranslator>

#include <optional>

namespace ui {

namespace {

// The translators of the last installTranslations call, owned by the
// application object (gone with it, hence the guarded pointers).
QList<QPointer<QTranslator>> &installed()
{
    static QList<QPointer<QTranslator>> translators;
    return translators;
}

void add(QTranslator *translator)
{
    QCoreApplication::installTranslator(translator);
    installed().append(translator);
}

// A translation compiled into the program (":/i18n/<name>.qm").
void addOwn(const QString &name)
{
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(name, QStringLiteral(":/i18n")))
        add(translator);
    else
        delete translator;
}

// Qt's own translation for the locale, when the system ships one.
void addQt(const QLocale &locale)
{
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        add(translator);
    else
        delete translator;
}

std::optional<Language> &installedLanguage()
{
    static std::optional<Language> language;
    return language;
}

} // namespace

Language currentLanguage()
{
    return installedLanguage().value_or(languageFromEnvironment());
}

Language languageOfLocaleName(const QString &name)
{
    const QString language = name.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0)
                                 .section(QLatin1Char('_'), 0, 0).section(QLatin1Char('-'), 0, 0);
    return language.compare(QLatin1String("en"), Qt::CaseInsensitive) == 0 ? Language::English
                                                                            : Language::Serbian;
}

Language languageFromEnvironment()
{
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return languageOfLocaleName(value);
    }
    return languageOfLocaleName(QLocale::system().name());
}

QLocale localeFor(Language language)
{
    return language == Language::English ? QLocale(QLocale::English, QLocale::UnitedStates)
                                         : QLocale(QLocale::Serbian, QLocale::LatinScript, QLocale::Serbia);
}

void installTranslations(Language language)
{
    for (const QPointer<QTranslator> &translator : std::as_const(installed())) {
        if (translator) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }
    installed().clear();
    installedLanguage() = language;

    const QLocale locale = localeFor(language);
    QLocale::setDefault(locale);
    addQt(locale);
    if (language == Language::Serbian) {
        // Debian ships no Serbian Qt translation; ours is in Latin script,
        // as the program's texts are. Installed last, it is asked first.
        addOwn(QStringLiteral("qtbase_sr"));
    } else {
        addOwn(QStringLiteral("spa_en"));
    }
}

} // namespace ui
