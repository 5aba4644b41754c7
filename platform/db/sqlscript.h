#pragma once

#include <QString>
#include <QStringList>

namespace db {

class Connection;

// The statements of a SQL script, split at semicolons that end a statement.
// Semicolons inside quoted strings, backquoted names and comments ("-- ...",
// "# ...", "/* ... */") do not split; comments are dropped, and empty
// statements are left out. A line "DELIMITER xx" (as the mariadb client
// reads it) makes "xx" end statements instead, until the next such line.
QStringList splitSqlScript(const QString &script);

// Runs every statement of a script, one after the other; the first failing
// statement throws its DatabaseError and the rest do not run.
void runSqlScript(db::Connection &connection, const QString &script);

// The UTF-8 text of a resource or file; empty when it cannot be read.
QString readTextResource(const QString &path);

} // namespace db
