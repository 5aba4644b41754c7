#pragma once

#include "spa/host/interfaces.h"

#include "platform/db/connection.h"

#include <functional>
#include <memory>
#include <optional>

namespace console {

class SiblingModules;

// The security module: the suite's one shared connection, the login and the
// users.
//
// Two ways to log in:
// - the embedded default (the user's private server): Login connects as
//   the console's working account without asking anything;
// - a configured server: Login asks the password through the dialog service
//   and connects with it. A wrong password gives a message and another try;
//   Cancel gives up and leaves the connection closed. The password lives only
//   in the connection's parameters in memory (needed to reconnect): it is
//   never written to settings, logs or messages. A server that cannot be
//   trusted (its certificate) or offers no encryption ends the login with
//   a message, as Cancel does.
class SecurityModule final : public host::HostObject<host::ISecurityModule>
{
public:
    // params: where to connect, without password. askPassword: a configured
    // server. users: the users table (not owned; may be set later with
    // setUsers, and must outlive its use).
    SecurityModule(db::ConnectionParams params, bool askPassword, SiblingModules *users);

    // Runs after each successful connect in Login (the console applies the
    // schemas there). An error it throws reaches the caller of Login.
    void setOnConnected(std::function<void()> handler) { m_onConnected = std::move(handler); }
    void setUsers(SiblingModules *users) { m_users = users; }

    // The parameters of the next Login. The embedded default's carry the
    // password of its working account, made by the console for this run and
    // kept in memory only, as a typed one is.
    void setLoginParams(db::ConnectionParams params) { m_params = std::move(params); }
    // The login of the person in the users table, when it is not the
    // account's name: on the embedded default the OS user, whose console
    // works as the working account.
    void setUserLogin(const QString &login) { m_userLogin = login; }

    // The users table's login (the account's name unless set otherwise).
    QString loginName() const { return m_userLogin.isEmpty() ? m_params.user : m_userLogin; }
    const db::ConnectionParams &connectionParams() const { return m_params; }
    bool isLoggedIn() const;

    // ISecurityModule
    db::Connection *GetConnection() override;
    // Does nothing when the connection is up already.
    void Login() override;
    // By id: the users table's row with user.UserID. Otherwise the logged-in
    // user's row, looked up by login name and created on first use (names
    // from the OS account for the OS user). False when not logged in or when
    // the id is unknown.
    bool GetUser(host::TUserDesc &user, bool byId) override;
    // An account that holds spa_manager is a manager, one that holds only
    // spa_front_desk the front desk, and one with neither (an administrator's
    // or one made with plain grants) acts with its own grants and counts as a
    // manager. The session takes the role it found (SET ROLE), also in the
    // connections opened beside the interface with connectionParams().
    Role GetRole() override { return m_role; }

private:
    ~SecurityModule() override;

    enum class Attempt { Connected, Retry, GiveUp };
    Attempt tryConnect(const QString &password);
    host::TUserDesc currentUser();
    void takeRole();

    db::ConnectionParams m_params;
    bool m_askPassword;
    SiblingModules *m_users;
    std::unique_ptr<db::Connection> m_connection;
    std::function<void()> m_onConnected;
    std::optional<host::TUserDesc> m_currentUser;
    QString m_userLogin;
    Role m_role = Role::Manager;
};

} // namespace console
