#pragma once

// What several console tests share: a password account on the test's
// database, and console options for a private data folder.

#include "console/consoleoptions.h"
#include "console/mainwindow.h"
#include "console/moduleloader.h"
#include "console/modules/siblingmodules.h"
#include "console/schemaversions.h"
#include "platform/db/connection.h"
#include "tests/support/testdatabase.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QString>

#include <stdexcept>

namespace consoletest {

// A server account with a password and rights on the test's database,
// dropped again at the end.
class PasswordAccount
{
public:
    // privileges: what the account may do on the test's database.
    PasswordAccount(spatest::TestDatabase &database, const QString &password, const QString &prefix,
                    const QString &privileges = QStringLiteral("ALL"))
        : m_database(database)
        , m_user(QStringLiteral("%1_%2").arg(prefix).arg(QCoreApplication::applicationPid()))
    {
        db::Connection &admin = database.connection();
        admin.execute(QStringLiteral("DROP USER IF EXISTS '%1'@'localhost'").arg(m_user));
        admin.execute(QStringLiteral("CREATE USER '%1'@'localhost' IDENTIFIED BY '%2'").arg(m_user, password));
        admin.execute(QStringLiteral("GRANT %1 ON `%2`.* TO '%3'@'localhost'").arg(privileges, database.name(), m_user));
    }
    ~PasswordAccount()
    {
        m_database.connection().execute(QStringLiteral("DROP USER IF EXISTS '%1'@'localhost'").arg(m_user));
    }
    PasswordAccount(const PasswordAccount &) = delete;
    PasswordAccount &operator=(const PasswordAccount &) = delete;

    // The account's parameters without the password, which is asked at login.
    db::ConnectionParams params() const
    {
        db::ConnectionParams params = m_database.params();
        params.user = m_user;
        params.password.clear();
        return params;
    }
    QString user() const { return m_user; }

private:
    spatest::TestDatabase &m_database;
    QString m_user;
};

// Upgrades the database to the schema of the console and of the module in
// this file, as an administrator's --upgrade-schema does.
// The loaded module's action of that name in the console's "Akcije" menu.
inline QAction *viewerAction(console::MainWindow &window, const char *name)
{
    for (QAction *action : window.actionsMenu()->actions()) {
        if (action->objectName() == QLatin1String(name))
            return action;
    }
    return nullptr;
}

inline std::vector<console::AppliedStep> upgradeFor(db::Connection &connection, const QString &modulePath)
{
    std::vector<console::SchemaComponent> components{console::SiblingModules::schema()};
    QString error;
    if (const std::optional<console::SchemaComponent> module = console::ModuleLoader::readModuleSchema(modulePath, &error))
        components.push_back(*module);
    else
        throw std::runtime_error(error.toStdString());
    return console::upgradeSchema(connection, components);
}

// A console on its own private data folder that loads only the given module.
inline console::ConsoleOptions optionsFor(const QString &dataDir, const QString &module)
{
    console::ConsoleOptions options;
    options.dataDir = dataDir;
    options.noModuleDirs = true;
    options.modulePaths = {module};
    return options;
}

} // namespace consoletest
