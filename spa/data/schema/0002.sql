-- The module's tables for the two roles (see the console's step 2, which
-- creates them too, whichever runs first).
CREATE ROLE IF NOT EXISTS spa_front_desk;
CREATE ROLE IF NOT EXISTS spa_manager;
GRANT spa_front_desk TO spa_manager;

-- The front desk: work orders and their items, reading the rules.
GRANT SELECT, INSERT, UPDATE ON spadocument TO spa_front_desk;
GRANT SELECT, INSERT, UPDATE, DELETE ON spadocumentitem TO spa_front_desk;
GRANT SELECT ON spaemployeecategorypr TO spa_front_desk;
GRANT SELECT ON spaemployeeproduct TO spa_front_desk;

-- The manager: also deleting work orders, the profit rules and the
-- recalculation (which works in a temporary table of its session).
GRANT DELETE ON spadocument TO spa_manager;
GRANT INSERT, UPDATE, DELETE ON spaemployeecategorypr TO spa_manager;
GRANT INSERT, UPDATE, DELETE ON spaemployeeproduct TO spa_manager;
GRANT CREATE TEMPORARY TABLES ON * TO spa_manager;

-- Grants cannot tell a recalculation from editing an item, so the server
-- checks it here: a stored percentage changes without its item's employee
-- or product changing only for a manager. An account that holds neither
-- role (an administrator's, or one made with plain grants) is left to its
-- grants. Who holds which role is read with the trigger's (the
-- administrator's) rights; the cheap comparisons come first, so that only a
-- changed percentage costs a look-up, and a manager's costs one (about 30 us
-- an item of a recalculation).
DROP TRIGGER IF EXISTS spadocumentitem_profit_guard;
DROP FUNCTION IF EXISTS spa_front_desk_only;
DELIMITER //
CREATE TRIGGER spadocumentitem_profit_guard BEFORE UPDATE ON spadocumentitem FOR EACH ROW
BEGIN
    IF NOT (NEW.profitpercent <=> OLD.profitpercent)
        AND NEW.employeeid <=> OLD.employeeid AND NEW.productid <=> OLD.productid
        AND NOT EXISTS (SELECT 1 FROM mysql.roles_mapping
                        WHERE User = SUBSTRING_INDEX(USER(), '@', 1) AND Role = 'spa_manager')
        AND EXISTS (SELECT 1 FROM mysql.roles_mapping
                    WHERE User = SUBSTRING_INDEX(USER(), '@', 1) AND Role = 'spa_front_desk') THEN
        SIGNAL SQLSTATE '42000'
            SET MESSAGE_TEXT = 'Only a manager may change stored profit percentages', MYSQL_ERRNO = 1142;
    END IF;
END//
DELIMITER ;
