#pragma once

#include <QString>

namespace db {

// Server accounts, for statements that name one (CREATE USER, GRANT, DROP
// USER): those take no placeholders, so the names are quoted into the text.

// Longest user name and host name that MariaDB takes for an account.
inline constexpr int kMaxUserNameLength = 128;
inline constexpr int kMaxHostNameLength = 255;

// Why a text cannot be the user part or the host part of a MariaDB account.
enum class AccountNameProblem {
    None,
    Empty,
    TooLong,          // see the limits above
    ControlCharacter, // a control or format character (NUL, a line break, ...)
    NotText,          // cannot be written as UTF-8
};
// Any character but the ones above, '@' and quotes included, is allowed:
// quotedAccount() quotes it.
AccountNameProblem userNameProblem(const QString &user);
// The host part ('%', 'localhost', '192.168.1.%', ...).
AccountNameProblem hostNameProblem(const QString &host);

// A name (a database, a user, a host) as a quoted identifier: in backticks,
// a backtick in it doubled.
QString quotedIdentifier(const QString &name);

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
