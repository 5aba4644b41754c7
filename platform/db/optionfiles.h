#pragma once

#include <QString>
#include <QStringList>

#include <map>

namespace db {

// MariaDB's option files (my.cnf), read as its client programs read them,
// so that a command finds the connection and the password where the
// administrator keeps them for the plain client.
//
// The console reads them itself rather than handing them to libmariadb
// (MYSQL_READ_DEFAULT_FILE), which applies them only inside the connect
// call: the server must be known before connecting, because a server over
// the network is reached only encrypted, with its certificate checked.

// The files the client programs read when given none, in their order:
// /etc/my.cnf, /etc/mysql/my.cnf, ~/.my.cnf. Missing ones are skipped.
QStringList defaultOptionFiles();

// The options of the `groups` ("client", ...) in `files`: one value per
// option, the last one read winning (files in order, lines in order), as
// the client programs take them. Names have '_' as '-' and lose a "loose-"
// prefix ("ssl_ca" and "loose-ssl-ca" are "ssl-ca"); an option without a
// value has an empty one. Values are unquoted ('…' or "…") and their escapes
// (\n, \t, \r, \b, \s, \\, \', \") read; '#' outside quotes starts a
// comment. "!include FILE" and "!includedir DIR" (its *.cnf files in name
// order) are followed. Files that do not exist or cannot be read are
// skipped: the caller checks one named by the user first.
std::map<QString, QString> readOptionFiles(const QStringList &files, const QStringList &groups);

} // namespace db
