#pragma once

#include "console/commandconnection.h"
#include "console/consoleoptions.h"

#include <QString>
#include <QStringList>

class QSettings;

namespace console {

// What `spa-console --upgrade-schema` did: one line per step applied (or
// one line saying the schema is current), or the one sentence saying why it
// failed; the exit code is 0 or 1.
using SchemaUpgradeRun = CommandRun;

// The administrator's upgrade: connects as at login (the password asked in
// the login window for a configured server; the private server is started
// and stopped again for the embedded default), reads the schema steps of
// the console and of every module the console would load (module folders
// and --module files, without starting the modules) and applies the pending
// ones (see upgradeSchema()). A module file that cannot be read as a module
// stops the upgrade before anything is done.
SchemaUpgradeRun runSchemaUpgrade(const ConsoleOptions &options, const DatabaseConfig &database);
// The same without a window (--no-window), on the connection of
// CommandConnection: the password from the option files or the terminal,
// or none with socket authentication.
SchemaUpgradeRun runSchemaUpgradeWithoutWindow(const ConsoleOptions &options, const QSettings &settings);

} // namespace console
