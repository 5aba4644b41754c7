#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

namespace db {
class Connection;
}

namespace console {

// The schema of one component (the console's sibling tables, or one module's
// own tables) as ordered upgrade steps: steps[0] takes an empty database to
// version 1, steps[n - 1] version n - 1 to n. Every step is idempotent (MariaDB
// commits DDL implicitly, so a step cut off in the middle is completed by
// running it again).
struct SchemaComponent
{
    QString name;      // its row in schema_version: "console", "spa", ...
    QStringList steps; // the SQL of each step
    int latest() const { return int(steps.size()); }
};

// The component of the sibling modules' tables.
inline constexpr char kConsoleComponent[] = "console";

// The table that records each component's version.
inline constexpr char kVersionTable[] = "schema_version";

// The steps kept as resources <prefix>0001.sql, <prefix>0002.sql, ... up to
// the first one missing.
QStringList readSchemaSteps(const QString &prefix);

// A sentence for the user that says why the schema cannot be used or was not
// upgraded; details holds the server's words when there are any.
class SchemaError : public std::runtime_error
{
public:
    SchemaError(const QString &sentence, const QString &details = {});
    QString sentence() const { return m_sentence; }
    QString details() const { return m_details; }

private:
    QString m_sentence;
    QString m_details;
};

// The version of every component recorded in the database; empty when the
// version table does not exist (a new database, or one made before the
// schema had versions). Reads only: a workstation account may run it.
std::map<QString, int> readSchemaVersions(db::Connection &connection);

// Empty when the database has the version of `component` this program
// needs; otherwise the sentence that says which version was found, which is
// needed and what to do (run the upgrade, or use a newer program).
QString schemaMismatch(const SchemaComponent &component, std::optional<int> found);
// The same with the version looked up in `versions`.
QString schemaMismatch(const SchemaComponent &component, const std::map<QString, int> &versions);

struct AppliedStep
{
    QString component;
    int version = 0;
};

// Brings every component to its latest version: under a named lock held for
// the whole run (two upgrades of one database never both run a step), each
// pending step in order, each recorded in schema_version right after it
// succeeded. Components are upgraded in the order given (the console's
// first: modules' tables may refer to its tables). onApplied is told of each
// step as it is recorded. Throws SchemaError when another upgrade holds the
// lock for longer than lockTimeoutSeconds, when the database is newer than
// this program, or when a step fails (then the steps before it stay
// recorded, and the next run starts with the failed one).
std::vector<AppliedStep> upgradeSchema(db::Connection &connection, const std::vector<SchemaComponent> &components,
                                       const std::function<void(const AppliedStep &)> &onApplied = {},
                                       int lockTimeoutSeconds = 60);

} // namespace console
