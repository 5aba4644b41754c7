#pragma once

#include "console/commandconnection.h"
#include "console/consoleoptions.h"

#include <QString>
#include <QStringList>

class QSettings;

namespace db {
class Connection;
struct ConnectionParams;
}

namespace console {

// `spa-console --add-account NAME --role front-desk|manager`,
// `--remove-account NAME` and `--list-accounts`, run without a window by an
// administrator on the connection of CommandConnection (no database chosen:
// accounts and roles belong to the whole server).
CommandRun runAccountCommand(const ConsoleOptions &options, const QSettings &settings);

// The commands on an administrator's open connection; each gives the lines
// that say what it did and throws CommandError when it cannot.

// Creates user@host with the password (sent only as its hash), grants it
// the role (spa_front_desk or spa_manager) and makes that its default role.
// SET DEFAULT ROLE ... FOR needs UPDATE on the mysql database, which the
// account that ran the upgrade lacks: then the new account sets its own
// default role over a login of its own (adminParams with its name and
// password). Whatever fails undoes the account: nothing half made stays.
// The statements commit one by one, so the account is made locked and named
// in database's table account_unfinished until its last statement; a run
// cut off in the middle is finished by the next run for the same account.
QStringList addAccount(db::Connection &admin, const db::ConnectionParams &adminParams, const QString &database,
                       const QString &user, const QString &host, const QString &role, const QString &password);
// Drops user@host, when it holds one of the two roles (not any other
// account, nor the administrator's own), or when an add of it was cut off.
QStringList removeAccount(db::Connection &admin, const QString &database, const QString &user, const QString &host);
// Every account that holds spa_front_desk or spa_manager, directly or
// through other roles, with the role it works with (the manager's when it
// holds both), and those whose add was cut off. Needs SELECT on
// mysql.roles_mapping.
QStringList listAccounts(db::Connection &admin, const QString &database);

} // namespace console
