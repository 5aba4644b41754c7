-- Accounts that spa-console --add-account has begun and not finished. The
-- server commits each account statement on its own, so the command makes
-- the account locked and names it here first, notes each statement done,
-- and removes the row once the account is unlocked with its role. A run cut
-- off in the middle leaves the row and a locked account: the next
-- --add-account of that name finishes it, --remove-account removes it, and
-- --list-accounts shows it. Only the administrator who runs the commands
-- uses the table; no workstation role reads it.
CREATE TABLE IF NOT EXISTS account_unfinished (
    user VARCHAR(128) NOT NULL,
    host VARCHAR(255) NOT NULL,
    role VARCHAR(128) NOT NULL,
    step VARCHAR(20) NOT NULL DEFAULT 'begun',
    startedat DATETIME NOT NULL,
    startedby VARCHAR(384) NOT NULL DEFAULT '',
    PRIMARY KEY (user, host)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;
