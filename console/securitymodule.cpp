#include "console/securitymodule.h"

#include "console/logindialog.h"
#include "console/modules/siblingmodules.h"

#include "platform/db/errors.h"
#include "platform/db/privateserver.h"
#include "platform/ui/dialogs.h"

#include <QCoreApplication>
#include <QApplication>

#include <pwd.h>
#include <unistd.h>

namespace console {

namespace {

// The server's answers to a wrong user name or password.
constexpr unsigned kAccessDenied = 1045;
constexpr unsigned kAccessDeniedNoPassword = 1698;

bool isWrongLogin(const db::DatabaseError &error)
{
    return error.number() == kAccessDenied || error.number() == kAccessDeniedNoPassword;
}

// First and last name of the OS account (the first field of its GECOS
// entry); the login as first name when the account has none.
std::pair<QString, QString> namesFor(const QString &login)
{
    QString fullName;
    if (login == db::PrivateServer::osUserName()) {
        if (const passwd *account = ::getpwuid(::getuid()); account && account->pw_gecos)
            fullName = QString::fromLocal8Bit(account->pw_gecos).section(QLatin1Char(','), 0, 0).trimmed();
    }
    if (fullName.isEmpty())
        return {login, QString()};
    const int space = fullName.indexOf(QLatin1Char(' '));
    if (space < 0)
        return {fullName, QString()};
    return {fullName.left(space), fullName.mid(space + 1).trimmed()};
}

} // namespace

SecurityModule::SecurityModule(db::ConnectionParams params, bool askPassword, SiblingModules *users)
    : m_params(std::move(params))
    , m_askPassword(askPassword)
    , m_users(users)
    , m_connection(std::make_unique<db::Connection>())
{
    m_params.password.clear();
}

SecurityModule::~SecurityModule() = default;

bool SecurityModule::isLoggedIn() const
{
    return m_connection->isConnected();
}

db::Connection *SecurityModule::GetConnection()
{
    return m_connection.get();
}

void SecurityModule::Login()
{
    if (m_connection->isConnected())
        return;
    if (!m_askPassword) {
        // Socket authentication: errors (the server not running) go to the
        // general error display.
        m_connection->open(m_params);
    } else {
        const QString server = m_params.host.isEmpty() ? m_params.socket : m_params.host;
        for (;;) {
            LoginDialog dialog(m_params.user, server, QApplication::activeWindow());
            if (ui::dialogs().execModal(dialog) != QDialog::Accepted)
                return;
            const Attempt attempt = tryConnect(dialog.password());
            if (attempt == Attempt::GiveUp)
                return;
            if (attempt == Attempt::Connected)
                break;
        }
    }
    m_currentUser.reset();
    takeRole();
    if (m_onConnected)
        m_onConnected();
}

void SecurityModule::takeRole()
{
    const db::RowSet held = m_connection->query(QStringLiteral(
        "SELECT ROLE_NAME FROM information_schema.APPLICABLE_ROLES "
        "WHERE ROLE_NAME IN ('spa_manager', 'spa_front_desk')"));
    bool manager = false;
    bool frontDesk = false;
    for (const db::Record &row : held.rows) {
        manager = manager || row.text(0) == QLatin1String("spa_manager");
        frontDesk = frontDesk || row.text(0) == QLatin1String("spa_front_desk");
    }
    m_role = manager || !frontDesk ? Role::Manager : Role::FrontDesk;
    const QString role = manager ? QStringLiteral("spa_manager") : frontDesk ? QStringLiteral("spa_front_desk") : QString();
    if (!role.isEmpty())
        m_connection->setRole(role);
    m_params.role = role;
}

// One attempt with a password. A failure closes whatever the attempt left
// and tells the user why, without the password.
SecurityModule::Attempt SecurityModule::tryConnect(const QString &password)
{
    db::ConnectionParams params = m_params;
    params.password = password;
    try {
        m_connection->open(params);
        return Attempt::Connected;
    } catch (const db::TlsError &) {
        // The server cannot be trusted or offers no encryption, which another
        // password does not change: the sentence says what to do, the
        // library's words go to the details.
        m_connection->close();
        ui::showException(std::current_exception());
        return Attempt::GiveUp;
    } catch (const db::DatabaseError &error) {
        m_connection->close();
        const QString text = isWrongLogin(error)
                                 ? QCoreApplication::translate("SecurityModule", "Pogrešno korisničko ime ili lozinka.")
                                 : QCoreApplication::translate("SecurityModule", "Povezivanje sa serverom nije uspelo: %1").arg(error.text());
        ui::dialogs().message(ui::MessageKind::Error, text, ui::Buttons::Ok);
        return Attempt::Retry;
    }
}

bool SecurityModule::GetUser(host::TUserDesc &user, bool byId)
{
    if (!m_connection->isConnected() || !m_users)
        return false;
    if (byId) {
        const std::optional<host::TUserDesc> found = m_users->userById(user.UserID);
        if (!found)
            return false;
        user = *found;
        return true;
    }
    user = currentUser();
    return true;
}

host::TUserDesc SecurityModule::currentUser()
{
    if (!m_currentUser) {
        const QString login = loginName();
        m_currentUser = m_users->userByLogin(login);
        if (!m_currentUser) {
            const auto [first, last] = namesFor(login);
            m_currentUser = m_users->createUser(login, first, last);
        }
    }
    return *m_currentUser;
}

} // namespace console
