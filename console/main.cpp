// spa-console: the host console that loads the snap-in modules.

#include "console/accountcommands.h"
#include "console/consoleapplication.h"
#include "console/consoleoptions.h"
#include "console/consolesession.h"
#include "console/schemaupgradecommand.h"
#include "platform/db/types.h"
#include "platform/ui/translations.h"
#include "platform/ui/windowstate.h"

#include <QCoreApplication>
#include <QSettings>

#include <cstdio>
#include <memory>
#include <cstring>

namespace {

// --help and --version are answered without a display.
bool asksForHelp(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            return false;
        for (const char *help : {"-h", "--help", "-?", "--help-all", "-v", "--version"}) {
            if (std::strcmp(argv[i], help) == 0)
                return true;
        }
    }
    return false;
}

// The account commands, and --upgrade-schema --no-window, run without a
// display (a server reached over ssh has none).
bool asksForCommandWithoutWindow(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            return false;
        for (const char *command : {"--add-account", "--remove-account", "--list-accounts", "--no-window"}) {
            const std::size_t length = std::strlen(command);
            if (std::strncmp(argv[i], command, length) == 0 && (argv[i][length] == '\0' || argv[i][length] == '='))
                return true;
        }
    }
    return false;
}

int printRun(const console::CommandRun &run)
{
    for (const QString &line : run.lines)
        std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
    if (!run.error.isEmpty())
        std::fprintf(stderr, "spa-console: %s\n", run.error.toLocal8Bit().constData());
    return run.exitCode;
}

int printParseResult(const console::ParsedCommandLine &parsed)
{
    const bool asked = parsed.help || parsed.version;
    std::fprintf(asked ? stdout : stderr, "%s\n", parsed.message.toLocal8Bit().constData());
    return asked ? 0 : 2;
}

} // namespace

int main(int argc, char **argv)
{
    db::useCachedLocalTimeZone();
    // Data under ~/.local/share/spa (the private server in .../spa/mariadb).
    QCoreApplication::setApplicationName(QStringLiteral("spa"));
    // The options are listed without a display, before any window system
    // is opened.
    if (asksForHelp(argc, argv)) {
        const QCoreApplication core(argc, argv);
        ui::installTranslations(ui::languageFromEnvironment());
        const console::ParsedCommandLine parsed = console::parseCommandLine(QCoreApplication::arguments());
        if (!parsed.options)
            return printParseResult(parsed);
    }
    if (asksForCommandWithoutWindow(argc, argv)) {
        const QCoreApplication core(argc, argv);
        ui::installTranslations(ui::languageFromEnvironment());
        const console::ParsedCommandLine parsed = console::parseCommandLine(QCoreApplication::arguments());
        if (!parsed.options)
            return printParseResult(parsed);
        if (parsed.options->withoutWindow()) {
            const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("spa"),
                                     QStringLiteral("spa-console"));
            return printRun(parsed.options->accountCommand() ? console::runAccountCommand(*parsed.options, settings)
                                                             : console::runSchemaUpgradeWithoutWindow(*parsed.options, settings));
        }
    }
    console::ConsoleApplication app(argc, argv);
    // The language (LC_ALL, LC_MESSAGES, LANG) before any text is made: the
    // module reads its texts through the same translators.
    ui::installTranslations(ui::languageFromEnvironment());
    // The window icon, and the menu entry's name so the task bar shows the
    // console under its entry.
    console::applyDesktopIdentity();
    // SIGINT/SIGTERM end the event loops (modal windows are closed), so the
    // private server is stopped and the modules are unloaded as on a normal
    // exit.
    console::quitOnTerminationSignals();

    const console::ParsedCommandLine parsed = console::parseCommandLine(app.arguments());
    if (!parsed.options)
        return printParseResult(parsed);

    // ~/.config/spa/spa-console.conf
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("spa"),
                             QStringLiteral("spa-console"));
    // Window sizes, places, splitters and column widths go to the same file.
    ui::WindowState::setSettingsProvider([] {
        return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("spa"),
                                           QStringLiteral("spa-console"));
    });
    if (parsed.options->upgradeSchema) {
        return printRun(console::runSchemaUpgrade(*parsed.options, console::databaseConfig(*parsed.options, settings)));
    }
    console::ConsoleSession session(*parsed.options, console::databaseConfig(*parsed.options, settings));
    return session.exec();
}
