/*
 * Runs the console's account commands, which add, remove or list the server accounts that hold one
 * of two spa roles. Each command opens a connection, does its work with account statements and
 * hands back lines to print or an exit code with an error text. Who holds a role is worked out
 * from the server's own role grants, while a table in the module's database remembers adds that
 * were begun and not finished. All three commands consult both sources, so an interrupted add can
 * be finished, removed or listed. The order of the statements in an add matters: the table row
 * comes first and goes last, and the account is created locked.
 */
#include "console/accountcommands.h"

#include "console/errortext.h"
#include "console/terminal.h"

#include "platform/db/accounts.h"
#include "platform/db/connection.h"
#include "platform/db/errors.h"

#include <QCoreApplication>

#include <exception>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace console {

namespace {

constexpr char kFrontDesk[] = "spa_front_desk";
constexpr char kManager[] = "spa_manager";

// The server's numbers for a right the account lacks, an account that
// exists already, a role that does not exist.
constexpr unsigned kAccessDenied = 1045;
constexpr unsigned kDatabaseAccessDenied = 1044;
constexpr unsigned kTableAccessDenied = 1142;
constexpr unsigned kSpecificAccessDenied = 1227;
constexpr unsigned kAccessDeniedNoPassword = 1698;
constexpr unsigned kCannotUser = 1396;
constexpr unsigned kInvalidRole = 1959;
// Taken to mean a schema older than the table of unfinished adds. Listing and removing carry on
// without the table, while adding stops and asks for a schema upgrade.
constexpr unsigned kNoSuchTable = 1146;

// Callers use this to choose between a message that names the right to ask for and passing the
// error on unchanged, so a number left out here reaches the user as a bare server error.
bool isMissingRight(const db::DatabaseError &error)
{
    for (const unsigned number : {kAccessDenied, kDatabaseAccessDenied, kTableAccessDenied, kSpecificAccessDenied,
                                  kAccessDeniedNoPassword}) {
        if (error.number() == number)
            return true;
    }
    return false;
}

// Gives the server's text with its number in brackets, to go beside the translated message as the
// detail of a CommandError.
QString serverWords(const db::DatabaseError &error)
{
    return QStringLiteral("%1 (%2)").arg(error.text()).arg(error.number());
}

// Every role other than the manager's is described as reception, so a third role would need its
// own case here.
QString roleDescription(const QString &role)
{
    return role == QLatin1String(kManager) ? QCoreApplication::translate("AccountCommands", "menadžer") : QCoreApplication::translate("AccountCommands", "recepcija");
}

// Key of the maps below. User and host together name an account, so the same user at two hosts is
// two accounts with separate roles and separate unfinished rows.
struct Account
{
    QString user;
    QString host;
    bool operator<(const Account &other) const
    {
        return std::tie(user, host) < std::tie(other.user, other.host);
    }
};

// "user@host" as CURRENT_USER() gives it.
Account currentAccount(db::Connection &connection)
{
    // CURRENT_USER() is the account the server matched at login, which can differ from the name
    // and host the client came with. Rights and the check against removing oneself depend on the
    // matched one.
    const QString text = connection.query(QStringLiteral("SELECT CURRENT_USER()")).rows.at(0).text(0);
    // Splits at the last @ because a user name may contain one itself: "a@b@localhost" gives user
    // "a@b" and host "localhost".
    const qsizetype at = text.lastIndexOf(QLatin1Char('@'));
    return {text.left(at), text.mid(at + 1)};
}

// An account's spa role, and the role granted to it that leads there when
// that is not the spa role itself.
struct Holding
{
    QString role;
    // Empty when the spa role is granted directly; addAccount relies on that to know whether the
    // grant can be revoked from the account itself.
    QString through;
    bool adminOption = false; // may grant the role on
};

// Who holds which spa role, directly or through roles granted to roles.
std::map<Account, Holding> spaRoleHolders(db::Connection &admin)
{
    // Reads all grants once, splits them into grants to roles and grants to accounts, then follows
    // the role grants from each account. An account gets at most one Holding, and accounts that
    // reach neither spa role are left out of the map.
    db::RowSet rows;
    try {
        rows = admin.query(QStringLiteral("SELECT User, Host, Role, Admin_option FROM mysql.roles_mapping"));
    } catch (const db::DatabaseError &error) {
        if (!isMissingRight(error))
            throw;
        const Account self = currentAccount(admin);
        throw CommandError(QCoreApplication::translate("AccountCommands", "Nalog %1 ne sme da čita ko ima koju ulogu: treba mu pravo SELECT na tabelu mysql.roles_mapping.")
                               .arg(db::shownAccount(self.user, self.host)),
                           serverWords(error));
    }
    // Roles appear as grantees with an empty host.
    std::map<QString, std::vector<QString>> roleGrants;
    // For each account, the roles granted to it directly, each with whether it may grant that role
    // on.
    std::map<Account, std::vector<std::pair<QString, bool>>> accountGrants;
    for (const db::Record &row : rows.rows) {
        if (row.text(1).isEmpty())
            roleGrants[row.text(0)].push_back(row.text(2));
        else
            accountGrants[{row.text(0), row.text(1)}].emplace_back(row.text(2), row.text(3) == QLatin1String("Y"));
    }
    // Walks the role grants from one role with a stack until it meets the wanted one. With x
    // granted y and y granted spa_manager, starting at x visits x, then y, then spa_manager and
    // returns true.
    const auto reaches = [&](const QString &from, const QString &wanted) {
        std::set<QString> seen;
        std::vector<QString> open{from};
        while (!open.empty()) {
            const QString role = open.back();
            open.pop_back();
            if (role == wanted)
                return true;
            // A role reached a second time is not expanded again, which keeps the walk finite even
            // if grants formed a circle.
            if (!seen.insert(role).second)
                continue;
            if (const auto found = roleGrants.find(role); found != roleGrants.end())
                open.insert(open.end(), found->second.begin(), found->second.end());
        }
        return false;
    };
    std::map<Account, Holding> holders;
    for (const auto &[account, grants] : accountGrants) {
        // The manager role is tried first and the outer break stops there, so an account holding
        // both roles is reported as a manager only.
        for (const char *spaRole : {kManager, kFrontDesk}) {
            const QString wanted = QLatin1String(spaRole);
            std::optional<Holding> holding;
            // A direct grant wins over an indirect one wherever it stands in the list: it replaces
            // what was found and ends the search. Among indirect grants the first found is kept.
            for (const auto &[role, adminOption] : grants) {
                if (role == wanted) {
                    holding = Holding{wanted, QString(), adminOption};
                    break;
                }
                // The admin option is set to false here because the flag read belongs to the
                // intermediate role, not to the spa role it leads to.
                if (!holding && reaches(role, wanted))
                    holding = Holding{wanted, role, false};
            }
            if (holding) {
                holders[account] = *holding;
                break;
            }
        }
    }
    return holders;
}

// One line of the account list. The two remarks do not occur together, since a Holding through
// another role has no admin option.
QString holdingText(const Account &account, const Holding &holding)
{
    QString line = db::shownAccount(account.user, account.host) + QLatin1Char(' ') + holding.role;
    if (!holding.through.isEmpty())
        line += QLatin1Char(' ') + QCoreApplication::translate("AccountCommands", "(preko uloge %1)").arg(holding.through);
    if (holding.adminOption)
        line += QLatin1Char(' ') + QCoreApplication::translate("AccountCommands", "(sme da dodeljuje ulogu)");
    return line;
}

// The account must arrive already quoted, as it is pasted into the statement. IF EXISTS makes a
// missing account no error, and any other database error is swallowed.
void dropQuietly(db::Connection &admin, const QString &account)
{
    try {
        admin.execute(QStringLiteral("DROP USER IF EXISTS ") + account);
    } catch (const db::DatabaseError &) {
        // The failure being reported is the one that matters.
    }
}

// The table of unfinished adds, in the module's database: the account
// commands choose no database, as accounts belong to the whole server.
QString inUnfinished(const QString &database, QString sql)
{
    // Replaces the name wherever it occurs in the statement, so the statement text must use it for
    // the table alone. Bound values are passed separately and are not touched.
    return sql.replace(QStringLiteral("account_unfinished"),
                       db::quotedIdentifier(database) + QStringLiteral(".account_unfinished"));
}

// An account whose adding was begun and not finished: the role asked for
// and the last account statement done ("begun", "created", "granted",
// "default"). Without the table (a schema before it) there is none.
struct Unfinished
{
    QString role;
    QString step;
};

std::map<Account, Unfinished> unfinishedAccounts(db::Connection &admin, const QString &database)
{
    db::RowSet rows;
    try {
        rows = admin.query(inUnfinished(database, QStringLiteral("SELECT user, host, role, step FROM account_unfinished")));
    } catch (const db::DatabaseError &error) {
        // An empty map lets listing and removing work on a schema without the table. Other errors
        // are passed on, so a failed read is not mistaken for no unfinished adds.
        if (error.number() == kNoSuchTable)
            return {};
        throw;
    }
    std::map<Account, Unfinished> accounts;
    for (const db::Record &row : rows.rows)
        accounts[{row.text(0), row.text(1)}] = {row.text(2), row.text(3)};
    return accounts;
}

// Records progress only after the statement it names has succeeded. An error here is not caught by
// addAccount, so the row stays and the next add of the same account takes the finishing path.
void noteStep(db::Connection &admin, const QString &database, const QString &user, const QString &host, const char *step)
{
    admin.execute(inUnfinished(database, QStringLiteral("UPDATE account_unfinished SET step = :step WHERE user = :user AND host = :host")),
                  {{QStringLiteral("step"), QLatin1String(step)}, {QStringLiteral("user"), user}, {QStringLiteral("host"), host}});
}

// Deleting a row that is not there is no error, and neither is a missing table; other failures
// reach the caller.
void forgetUnfinished(db::Connection &admin, const QString &database, const QString &user, const QString &host)
{
    try {
        admin.execute(inUnfinished(database, QStringLiteral("DELETE FROM account_unfinished WHERE user = :user AND host = :host")),
                      {{QStringLiteral("user"), user}, {QStringLiteral("host"), host}});
    } catch (const db::DatabaseError &error) {
        if (error.number() != kNoSuchTable)
            throw;
    }
}

// Drops an account that this command made and could not finish, with its row.
void dropUnfinished(db::Connection &admin, const QString &database, const QString &user, const QString &host)
{
    // The account goes before its row: if the run is cut off between the two, the row still names
    // the account and the next add picks it up.
    dropQuietly(admin, db::quotedAccount(user, host));
    try {
        forgetUnfinished(admin, database, user, host);
    } catch (const db::DatabaseError &) {
        // The failure being reported is the one that matters; the row left
        // names an account that no longer exists, which the next add finishes.
    }
}

// The new account's password: from --password-file, from standard input
// when it is not a terminal, or typed twice on the terminal.
QString newPassword(const ConsoleOptions &options, const QString &shown)
{
    // The three sources are tried in a fixed order, and a password file wins even when standard
    // input is a pipe. All of them end at the same check for a missing or empty password.
    std::optional<QString> password;
    if (!options.passwordFile.isEmpty()) {
        QString error;
        password = readFirstLine(options.passwordFile, &error);
        // Only a failure with an error text is reported as an unreadable file; no password without
        // such a text falls through to the check at the end.
        if (!password && !error.isEmpty())
            throw CommandError(QCoreApplication::translate("AccountCommands", "Datoteka %1 ne može da se pročita: %2.").arg(options.passwordFile, error));
    } else if (!standardInputIsTerminal()) {
        password = readFirstLineOfStandardInput();
    } else {
        password = readHiddenLine(QCoreApplication::translate("AccountCommands", "Lozinka novog naloga %1: ").arg(shown));
        const std::optional<QString> again = password ? readHiddenLine(QCoreApplication::translate("AccountCommands", "Ponovite lozinku: ")) : std::nullopt;
        // Giving no second line counts as a mismatch too, because an empty optional differs from
        // one that holds a password.
        if (password && again != password)
            throw CommandError(QCoreApplication::translate("AccountCommands", "Lozinke se ne slažu, pa nalog nije napravljen."));
    }
    if (!password || password->isEmpty())
        throw CommandError(QCoreApplication::translate("AccountCommands", "Nalog mora imati lozinku, a nije data, pa nalog nije napravljen."));
    return *password;
}

} // namespace

// Takes the account through create, grant, default role and unlock, noting each finished step in
// the table. Returns the line to print; expected server refusals become a CommandError and other
// database errors pass through. The admin's parameters are needed only for the case where the new
// account must log in to set its own default role.
QStringList addAccount(db::Connection &admin, const db::ConnectionParams &adminParams, const QString &database,
                       const QString &user, const QString &host, const QString &role, const QString &password)
{
    const QString account = db::quotedAccount(user, host);
    const QString shown = db::shownAccount(user, host);
    const Account self = currentAccount(admin);
    const QString shownSelf = db::shownAccount(self.user, self.host);
    // The statement carries the password's hash, so the password itself does not appear in the SQL
    // text.
    const QString identified = QStringLiteral(" IDENTIFIED BY PASSWORD '%1'").arg(db::nativePasswordHash(password));
    // This must be read before the insert below. Afterwards the row would exist for every add, and
    // a first add would look like the finishing of an earlier one.
    const std::map<Account, Unfinished> unfinished = unfinishedAccounts(admin, database);
    const bool finishing = unfinished.count({user, host}) != 0;

    // The account statements commit one by one. The row below names the
    // account until the last one is done, and the account stays locked until
    // it holds its role, so a run cut off in the middle leaves nothing that
    // logs in with less or more than that, and the next run finishes it.
    try {
        // For an add that was cut off, the existing row takes the role asked for now, which may
        // differ from the earlier one, and keeps its recorded step.
        admin.execute(inUnfinished(database, QStringLiteral("INSERT INTO account_unfinished (user, host, role, startedat, startedby) "
                                                           "VALUES (:user, :host, :role, NOW(), CURRENT_USER()) "
                                                           "ON DUPLICATE KEY UPDATE role = VALUES(role), startedat = VALUES(startedat), "
                                                           "startedby = VALUES(startedby)")),
                      {{QStringLiteral("user"), user}, {QStringLiteral("host"), host}, {QStringLiteral("role"), role}});
    } catch (const db::DatabaseError &error) {
        // No account statement has run yet at this point, so there is nothing to undo.
        if (error.number() == kNoSuchTable)
            throw CommandError(QCoreApplication::translate("AccountCommands", "Šema baze podataka je starija od ovog programa, pa nalog %1 nije napravljen: "
                                  "prvo ažurirajte šemu (spa-console --upgrade-schema).").arg(shown),
                               serverWords(error));
        throw;
    }
    try {
        if (finishing) {
            // Made by the run that was cut off (or not yet, when it stopped
            // before): made again locked, with the password given now.
            admin.execute(QStringLiteral("CREATE USER IF NOT EXISTS ") + account + identified + QStringLiteral(" ACCOUNT LOCK"));
            // IF NOT EXISTS leaves an account that is already there as it was, so this statement
            // is what gives it the new password and the lock.
            admin.execute(QStringLiteral("ALTER USER ") + account + identified + QStringLiteral(" ACCOUNT LOCK"));
        } else {
            // Without IF NOT EXISTS on purpose: an account that this command did not begin must
            // make the statement fail, not have its password replaced.
            admin.execute(QStringLiteral("CREATE USER ") + account + identified + QStringLiteral(" ACCOUNT LOCK"));
        }
    } catch (const db::DatabaseError &error) {
        // On a first add the row must go, as the account was not made here. If it stayed for an
        // account that existed before, the next add would count as finishing and change that
        // account's password. When finishing, the row stays because the account may already be
        // there.
        if (!finishing)
            forgetUnfinished(admin, database, user, host);
        if (error.number() == kCannotUser)
            throw CommandError(QCoreApplication::translate("AccountCommands", "Nalog %1 već postoji, pa nije napravljen.").arg(shown), serverWords(error));
        if (isMissingRight(error))
            throw CommandError(QCoreApplication::translate("AccountCommands", "Nalog %1 ne sme da pravi naloge: treba mu pravo CREATE USER.").arg(shownSelf),
                               serverWords(error));
        throw;
    }
    noteStep(admin, database, user, host, "created");
    try {
        if (finishing) {
            // A run that was asked for the other role may have granted it.
            const std::map<Account, Holding> holders = spaRoleHolders(admin);
            const auto held = holders.find({user, host});
            // Only a direct grant of the other role is revoked. If the earlier run granted
            // spa_front_desk and this one asks for spa_manager, the first is taken away before the
            // second is granted; if the role is the same, nothing is revoked.
            if (held != holders.end() && held->second.role != role && held->second.through.isEmpty())
                admin.execute(QStringLiteral("REVOKE `%1` FROM %2").arg(held->second.role, account));
        }
        admin.execute(QStringLiteral("GRANT `%1` TO %2").arg(role, account));
    } catch (const db::DatabaseError &error) {
        // Without its role the account is of no use, so it is dropped with its row and the command
        // can be run again from the start.
        dropUnfinished(admin, database, user, host);
        if (error.number() == kInvalidRole)
            throw CommandError(QCoreApplication::translate("AccountCommands", "Uloga %1 ne postoji na serveru, pa nalog %2 nije napravljen: prvo ažurirajte šemu "
                                  "(spa-console --upgrade-schema).").arg(role, shown),
                               serverWords(error));
        if (isMissingRight(error))
            throw CommandError(QCoreApplication::translate("AccountCommands", "Nalog %1 ne sme da dodeljuje ulogu %2, pa nalog %3 nije napravljen. Ulogu dodeljuje "
                                  "nalog koji ju je napravio (onaj kojim je pokrenuto spa-console --upgrade-schema) "
                                  "ili nalog kome je data sa WITH ADMIN OPTION.").arg(shownSelf, role, shown),
                               serverWords(error));
        throw;
    }
    noteStep(admin, database, user, host, "granted");
    try {
        // A granted role is not active at login by itself. The default role makes the server
        // switch it on each time the account logs in.
        admin.execute(QStringLiteral("SET DEFAULT ROLE `%1` FOR %2").arg(role, account));
    } catch (const db::DatabaseError &error) {
        // Only a missing right leads to the second way below; any other failure undoes the add.
        if (!isMissingRight(error)) {
            dropUnfinished(admin, database, user, host);
            throw;
        }
        // The account may choose its own default role among its roles; it
        // logs in for that, so it is unlocked first (it holds its role).
        admin.execute(QStringLiteral("ALTER USER ") + account + QStringLiteral(" ACCOUNT UNLOCK"));
        // Keeps the way to the server from the admin's parameters and replaces the identity.
        // Database and role are cleared because the new account has no active role yet, so it
        // might not be let into that database, and the admin's role need not be one of its own.
        db::ConnectionParams own = adminParams;
        own.user = user;
        own.password = password;
        own.database.clear();
        own.role.clear();
        try {
            db::Connection connection;
            connection.open(own);
            connection.execute(QStringLiteral("SET DEFAULT ROLE `%1`").arg(role));
        } catch (const db::DatabaseError &ownError) {
            dropUnfinished(admin, database, user, host);
            // The detail carries both refusals, the admin's first and then the new account's,
            // since curing either one is enough.
            throw CommandError(QCoreApplication::translate("AccountCommands", "Nalog %1 nije napravljen: nalog %2 ne sme da mu postavi podrazumevanu ulogu, a novi "
                                  "nalog ne može odavde da se prijavi da je postavi sam. Pokrenite komandu sa računara "
                                  "sa kog se nalog prijavljuje, ili nalogom koji sme da menja bazu mysql (root).")
                                   .arg(shown, shownSelf),
                               serverWords(error) + QLatin1Char('\n') + serverWords(ownError));
        }
    }
    noteStep(admin, database, user, host, "default");
    // On the usual path this is the first moment the account can log in, with role and default
    // role both set. After the account's own login above it is already unlocked, and the statement
    // changes nothing.
    admin.execute(QStringLiteral("ALTER USER ") + account + QStringLiteral(" ACCOUNT UNLOCK"));
    // Last of all, so that a run stopped at any earlier step still leaves a row to be found.
    forgetUnfinished(admin, database, user, host);
    if (finishing)
        return {QCoreApplication::translate("AccountCommands", "Dovršen je nalog %1, čije je dodavanje ranije prekinuto: ima ulogu %2 (%3), koja mu je "
                                            "podrazumevana uloga, i lozinku datu sada.").arg(shown, role, roleDescription(role))};
    return {QCoreApplication::translate("AccountCommands", "Napravljen je nalog %1 sa ulogom %2 (%3), koja mu je podrazumevana uloga.").arg(shown, role, roleDescription(role))};
}

// Removes only accounts that hold a spa role or have an unfinished row, which keeps the command
// from dropping other accounts on the server.
QStringList removeAccount(db::Connection &admin, const QString &database, const QString &user, const QString &host)
{
    const QString shown = db::shownAccount(user, host);
    const std::map<Account, Holding> holders = spaRoleHolders(admin);
    const auto found = holders.find({user, host});
    const std::map<Account, Unfinished> unfinished = unfinishedAccounts(admin, database);
    const bool wasUnfinished = unfinished.count({user, host}) != 0;
    // Covers an add cut off before its role was granted. One cut off later is found among the
    // holders and takes the ordinary path below, which also deletes its row.
    if (found == holders.end() && wasUnfinished) {
        // Left locked by an add that was cut off: nothing logs in with it.
        dropQuietly(admin, db::quotedAccount(user, host));
        forgetUnfinished(admin, database, user, host);
        return {QCoreApplication::translate("AccountCommands", "Uklonjen je nalog %1, čije je dodavanje ranije prekinuto (bio je zaključan).").arg(shown)};
    }
    if (found == holders.end())
        throw CommandError(QCoreApplication::translate("AccountCommands", "Nalog %1 ne postoji ili nema ulogu %2 ni %3, pa ga ova komanda ne uklanja.")
                               .arg(shown, QLatin1String(kFrontDesk), QLatin1String(kManager)));
    const Account self = currentAccount(admin);
    // Both parts must match the account the server chose at login, so the same user name at
    // another host can still be removed.
    if (self.user == user && self.host == host)
        throw CommandError(QCoreApplication::translate("AccountCommands", "Nalog %1 je nalog kojim je komanda pokrenuta, pa se ne uklanja.").arg(shown));
    try {
        admin.execute(QStringLiteral("DROP USER ") + db::quotedAccount(user, host));
    } catch (const db::DatabaseError &error) {
        if (isMissingRight(error))
            throw CommandError(QCoreApplication::translate("AccountCommands", "Nalog %1 ne sme da uklanja naloge: treba mu pravo CREATE USER.")
                                   .arg(db::shownAccount(self.user, self.host)),
                               serverWords(error));
        throw;
    }
    // The row is deleted only after the drop succeeded; if the drop fails, the unfinished add
    // stays on record.
    if (wasUnfinished)
        forgetUnfinished(admin, database, user, host);
    return {QCoreApplication::translate("AccountCommands", "Uklonjen je nalog %1 (imao je ulogu %2).").arg(shown, found->second.role)};
}

QStringList listAccounts(db::Connection &admin, const QString &database)
{
    const std::map<Account, Holding> holders = spaRoleHolders(admin);
    const std::map<Account, Unfinished> unfinished = unfinishedAccounts(admin, database);
    QStringList lines;
    // An account cut off after its grant is in both maps. It is skipped here and listed below as
    // unfinished, so it appears once.
    for (const auto &[account, holding] : holders) {
        if (unfinished.count(account) == 0)
            lines << holdingText(account, holding);
    }
    // The role shown is the one asked for when the add was begun; the account may not hold it yet.
    for (const auto &[account, left] : unfinished)
        lines << QCoreApplication::translate("AccountCommands", "%1 %2 (dodavanje prekinuto, nalog je zaključan: dovršava ga --add-account, uklanja --remove-account)")
                     .arg(db::shownAccount(account.user, account.host), left.role);
    if (lines.isEmpty())
        return {QCoreApplication::translate("AccountCommands", "Nijedan nalog nema ulogu %1 ni %2.").arg(QLatin1String(kFrontDesk), QLatin1String(kManager))};
    return lines;
}

// Turns the outcome into a CommandRun: lines on success, exit code 1 and an error text on failure.
// Listing is checked first, then removing, and anything else is treated as an add, so the options
// must already name one of these commands.
CommandRun runAccountCommand(const ConsoleOptions &options, const QSettings &settings)
{
    CommandRun run;
    try {
        CommandConnection connection(options, settings, false);
        connection.open();
        db::Connection &admin = connection.connection();
        if (options.listAccounts) {
            run.lines = listAccounts(admin, connection.databaseName());
        } else if (!options.removeAccount.isEmpty()) {
            run.lines = removeAccount(admin, connection.databaseName(), options.removeAccount, options.accountHost);
        } else {
            // Asked for only once the connection is open, so nobody types a password for a server
            // that cannot be reached.
            const QString password = newPassword(options, db::shownAccount(options.addAccount, options.accountHost));
            run.lines = addAccount(admin, connection.params(), connection.databaseName(), options.addAccount, options.accountHost,
                                   options.accountRole, password);
        }
        connection.close();
    } catch (const CommandError &error) {
        // A CommandError already carries a text meant for the user and is shown as it is;
        // everything else goes through errorText to get one.
        run.exitCode = 1;
        run.error = error.text();
    } catch (...) {
        run.exitCode = 1;
        run.error = errorText(std::current_exception());
    }
    return run;
}

} // namespace console
