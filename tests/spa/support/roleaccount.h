#pragma once

#include "platform/db/connection.h"
#include "tests/spa/support/spafixture.h"

#include <QCoreApplication>
#include <QString>

namespace spatest {

// An account of the test's own that holds one of the database's roles,
// connected with it taken (SET ROLE, as the console's login does), without
// it as the account's default. Accounts are the server's: the name carries
// the test program's id, so that programs running at once keep apart.
class RoleAccount
{
public:
    RoleAccount(SpaFixture &fx, const char *role)
        : m_fx(fx)
        , m_user(QStringLiteral("%1_%2").arg(QLatin1String(role)).arg(QCoreApplication::applicationPid()))
    {
        db::Connection &admin = fx.connection();
        admin.execute(QStringLiteral("DROP USER IF EXISTS '%1'@'localhost'").arg(m_user));
        admin.execute(QStringLiteral("CREATE USER '%1'@'localhost' IDENTIFIED BY 'lozinka'").arg(m_user));
        admin.execute(QStringLiteral("GRANT %1 TO '%2'@'localhost'").arg(QLatin1String(role), m_user));
        db::ConnectionParams params = fx.params();
        params.user = m_user;
        params.password = QStringLiteral("lozinka");
        params.role = QLatin1String(role);
        connection.open(params);
    }
    ~RoleAccount()
    {
        connection.close();
        m_fx.connection().execute(QStringLiteral("DROP USER IF EXISTS '%1'@'localhost'").arg(m_user));
    }
    RoleAccount(const RoleAccount &) = delete;
    RoleAccount &operator=(const RoleAccount &) = delete;

    const QString &user() const { return m_user; }

    db::Connection connection;

private:
    SpaFixture &m_fx;
    QString m_user;
};

} // namespace spatest
