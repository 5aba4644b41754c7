-- Two roles held by the database itself. The front desk keeps work orders
-- and reads everything else; the manager also keeps the profit rules,
-- recalculates stored percentages and deletes work orders. The module's own
-- step grants its tables; this one the console's. An administrator gives an
-- account one of them (GRANT spa_front_desk TO ...; SET DEFAULT ROLE ...).
CREATE ROLE IF NOT EXISTS spa_front_desk;
CREATE ROLE IF NOT EXISTS spa_manager;
GRANT spa_front_desk TO spa_manager;

-- Every login reads the versions (the upgrade makes this table before any
-- step; a database set up step by step by hand gets it here).
CREATE TABLE IF NOT EXISTS schema_version (
    component VARCHAR(64) NOT NULL,
    version INT NOT NULL,
    appliedat DATETIME NOT NULL,
    appliedby VARCHAR(190) NOT NULL DEFAULT '',
    PRIMARY KEY (component)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin;
GRANT SELECT ON schema_version TO spa_front_desk;
GRANT SELECT ON partner TO spa_front_desk;
GRANT SELECT ON tax TO spa_front_desk;
GRANT SELECT ON product TO spa_front_desk;
GRANT SELECT ON categorypr TO spa_front_desk;
GRANT SELECT ON productcategorypr TO spa_front_desk;
GRANT SELECT ON employee TO spa_front_desk;
-- A user's first login adds the user's row.
GRANT SELECT, INSERT ON users TO spa_front_desk;
