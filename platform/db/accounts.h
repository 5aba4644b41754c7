#pragma once

#include <QString>

namespace db {

// Server accounts, for statements that name one (CREATE USER, GRANT, DROP
// USER): those take no placeholders, so the names are quoted into the text.

// Longest user name and host name that MariaDB takes for an account.
inline constexpr int kMaxUserNameLength = 128;
inline constexpr int kMaxHostNameLength = 255;

// Empty when `user` can be the user part of a MariaDB account; otherwise
// why not (empty, too long, a control character). Any other character,
// '@' and quotes included, is allowed: quotedAccount() quotes it.
QString userNameProblem(const QString &user);
// The same for the host part ('%', 'localhost', '192.168.1.%', ...).
QString hostNameProblem(const QString &host);

// `user`@`host`, each quoted as an identifier (a backquote doubled), which
// the server reads the same whatever its sql_mode (backslashes and double
// quotes mean nothing there). The names must have passed the checks above.
QString quotedAccount(const QString &user, const QString &host);
// 'user'@'host' for messages.
QString shownAccount(const QString &user, const QString &host);

// The mysql_native_password hash of a password ("*" and 40 hexadecimal
// digits), for IDENTIFIED BY PASSWORD: the password itself is never sent
// to the server nor written into a statement.
QString nativePasswordHash(const QString &password);

} // namespace db
