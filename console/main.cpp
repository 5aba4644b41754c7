// spa-console: the host console that loads the snap-in modules.

#include "console/consoleapplication.h"
#include "console/consoleoptions.h"
#include "console/consolesession.h"
#include "platform/db/types.h"

#include <QSettings>

#include <cstdio>

int main(int argc, char **argv)
{
    db::useCachedLocalTimeZone();
    // Data under ~/.local/share/spa (the private server in .../spa/mariadb).
    QCoreApplication::setApplicationName(QStringLiteral("spa"));
    console::ConsoleApplication app(argc, argv);
    // SIGINT/SIGTERM end the event loop, so the private server is stopped
    // and the modules are unloaded as on a normal exit.
    console::quitOnTerminationSignals();

    const console::ParsedCommandLine parsed = console::parseCommandLine(app.arguments());
    if (!parsed.options) {
        std::fprintf(parsed.help ? stdout : stderr, "%s\n", parsed.message.toLocal8Bit().constData());
        return parsed.help ? 0 : 2;
    }

    // ~/.config/spa/spa-console.conf
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("spa"),
                             QStringLiteral("spa-console"));
    console::ConsoleSession session(*parsed.options, console::databaseConfig(*parsed.options, settings));
    session.start();
    const int code = app.exec();
    session.shutdown();
    return code;
}
