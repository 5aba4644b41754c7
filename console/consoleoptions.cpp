#include "console/consoleoptions.h"

#include "platform/db/privateserver.h"

#include <QCoreApplication>
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QIcon>
#include <QSettings>

namespace console {

QString programName()
{
    return QStringLiteral("spa-console");
}

QString programVersion()
{
    return QStringLiteral(SPA_CONSOLE_VERSION);
}

QString versionLine()
{
    return programName() + QLatin1Char(' ') + programVersion();
}

void applyDesktopIdentity()
{
    QCoreApplication::setApplicationVersion(programVersion());
    QGuiApplication::setDesktopFileName(QString::fromLatin1(kDesktopFileName));
    QIcon icon;
    for (const char *size : {"48", "128", "256"})
        icon.addFile(QStringLiteral(":/console/icons/spa-console-%1.png").arg(QLatin1String(size)));
    QGuiApplication::setWindowIcon(icon);
}

ParsedCommandLine parseCommandLine(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QCoreApplication::translate("ConsoleOptions", "Konzola poslovnog paketa sa modulima."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                                     QCoreApplication::translate("ConsoleOptions", "Prikaži ime i verziju programa."));
    parser.addOption(version);
    const QCommandLineOption module(QStringLiteral("module"),
                                    QCoreApplication::translate("ConsoleOptions", "Učitaj modul iz datoteke PATH (može više puta)."),
                                    QStringLiteral("PATH"));
    const QCommandLineOption noModuleDirs(QStringLiteral("no-module-dirs"),
                                          QCoreApplication::translate("ConsoleOptions", "Ne učitavaj module iz fascikli modula."));
    const QCommandLineOption dataDir(QStringLiteral("datadir"),
                                     QCoreApplication::translate("ConsoleOptions", "Fascikla podataka privatnog servera."),
                                     QStringLiteral("DIR"));
    const QCommandLineOption printPdf(QStringLiteral("print-pdf"),
                                      QCoreApplication::translate("ConsoleOptions", "Štampa se upisuje u PDF datoteku FILE."),
                                      QStringLiteral("FILE"));
    const QCommandLineOption host(QStringLiteral("host"),
                                  QCoreApplication::translate("ConsoleOptions", "Server baze podataka, ili spisak servera "
                                                                                "(HOST[:PORT],HOST[:PORT],...): "
                                                                                "koristi se prvi koji se javi."),
                                  QStringLiteral("HOST"));
    const QCommandLineOption port(QStringLiteral("port"), QCoreApplication::translate("ConsoleOptions", "Port servera."),
                                  QStringLiteral("PORT"));
    const QCommandLineOption socket(QStringLiteral("socket"), QCoreApplication::translate("ConsoleOptions", "Unix soket servera."),
                                    QStringLiteral("PATH"));
    const QCommandLineOption user(QStringLiteral("user"), QCoreApplication::translate("ConsoleOptions", "Korisnik baze podataka."),
                                  QStringLiteral("USER"));
    const QCommandLineOption database(QStringLiteral("database"),
                                      QCoreApplication::translate("ConsoleOptions", "Ime baze podataka."), QStringLiteral("NAME"));
    const QCommandLineOption sslCa(QStringLiteral("ssl-ca"),
                                   QCoreApplication::translate("ConsoleOptions", "Proveri sertifikat servera pomoću izdavaoca (CA) iz datoteke FILE."),
                                   QStringLiteral("FILE"));
        const QCommandLineOption upgradeSchema(
        QStringLiteral("upgrade-schema"),
        QCoreApplication::translate("ConsoleOptions", "Ažuriraj šemu baze podataka na verziju ovog programa "
                                                      "(nalogom koji sme da menja tabele) i izađi."));
    parser.addOptions({module, noModuleDirs, dataDir, printPdf, host, port, socket, user, database, sslCa, upgradeSchema});

    ParsedCommandLine result;
    if (!parser.parse(arguments)) {
        result.message = parser.errorText();
        return result;
    }
    if (parser.isSet(help)) {
        result.help = true;
        result.message = parser.helpText();
        return result;
    }
    if (parser.isSet(version)) {
        result.version = true;
        result.message = versionLine();
        return result;
    }
    if (!parser.positionalArguments().isEmpty()) {
        result.message = QCoreApplication::translate("ConsoleOptions", "Nepoznat argument: %1").arg(parser.positionalArguments().first());
        return result;
    }

    ConsoleOptions options;
    options.modulePaths = parser.values(module);
    options.noModuleDirs = parser.isSet(noModuleDirs);
    options.dataDir = parser.value(dataDir);
    options.printPdf = parser.value(printPdf);
    options.host = parser.value(host);
    if (const QString bad = db::serverListError(options.host); !bad.isEmpty()) {
        result.message = QCoreApplication::translate("ConsoleOptions", "Neispravan server u spisku --host: %1").arg(bad);
        return result;
    }
    options.socket = parser.value(socket);
    options.user = parser.value(user);
    options.database = parser.value(database);
    options.sslCa = parser.value(sslCa);
    options.upgradeSchema = parser.isSet(upgradeSchema);
    if (parser.isSet(port)) {
        bool ok = false;
        const uint value = parser.value(port).toUInt(&ok);
        if (!ok || value == 0 || value > 65535) {
            result.message = QCoreApplication::translate("ConsoleOptions", "Neispravan port: %1").arg(parser.value(port));
            return result;
        }
        options.port = value;
    }
    result.options = options;
    return result;
}

DatabaseConfig databaseConfig(const ConsoleOptions &options, const QSettings &settings)
{
    const auto pick = [&](const QString &option, const char *key) {
        return option.isEmpty() ? settings.value(QLatin1String("database/") + QLatin1String(key)).toString()
                                : option;
    };
    DatabaseConfig config;
    config.params.host = pick(options.host, "host");
    // A list written by hand (host=db1,db2) is read back as a string list.
    if (options.host.isEmpty() && settings.value(QStringLiteral("database/host")).userType() == QMetaType::QStringList)
        config.params.host = settings.value(QStringLiteral("database/host")).toStringList().join(QLatin1Char(','));
    config.params.socket = pick(options.socket, "socket");
    config.params.user = pick(options.user, "user");
    config.params.database = pick(options.database, "name");
    config.params.sslCa = pick(options.sslCa, "sslCa");
    config.params.allowUnencrypted = settings.value(QStringLiteral("database/allowUnencrypted"), false).toBool();
    if (options.port)
        config.params.port = *options.port;
    else
        config.params.port = settings.value(QStringLiteral("database/port")).toUInt();

    config.configured = !config.params.host.isEmpty() || !config.params.socket.isEmpty();
    if (config.params.database.isEmpty())
        config.params.database = QString::fromLatin1(kDefaultDatabase);
    if (config.params.user.isEmpty())
        config.params.user = db::PrivateServer::osUserName();
    return config;
}

} // namespace console
