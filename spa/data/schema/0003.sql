-- The record of every change to the commission rules and of every profit
-- recalculation: who (the account, USER()), when, and what. The rule
-- tables' triggers write it in the statement's own transaction, whatever
-- program makes the change; the recalculation writes its record through
-- spa_audit_recalculation just before it commits. Accounts only read it:
-- the triggers and the procedure write with their definer's rights.
CREATE TABLE IF NOT EXISTS spaaudit (
    id BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY,
    changedat DATETIME NOT NULL,
    changedby VARCHAR(190) NOT NULL,
    kind VARCHAR(20) NOT NULL,            -- rule-insert, rule-update, rule-delete, recalculation
    ruletable VARCHAR(10) NULL,           -- category, product; NULL for a recalculation
    employeeid BIGINT NULL,
    categoryprid BIGINT NULL,
    productid BIGINT NULL,
    oldpercent DOUBLE NULL,
    newpercent DOUBLE NULL,
    rangestart DATE NULL,
    rangeend DATE NULL,
    itemschanged BIGINT NULL,
    commissionbefore DOUBLE NULL,
    commissionafter DOUBLE NULL,
    KEY spaaudit_changedat (changedat)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

GRANT SELECT ON spaaudit TO spa_front_desk;

DROP TRIGGER IF EXISTS spaemployeecategorypr_audit_insert;
DROP TRIGGER IF EXISTS spaemployeecategorypr_audit_update;
DROP TRIGGER IF EXISTS spaemployeecategorypr_audit_delete;
DROP TRIGGER IF EXISTS spaemployeeproduct_audit_insert;
DROP TRIGGER IF EXISTS spaemployeeproduct_audit_update;
DROP TRIGGER IF EXISTS spaemployeeproduct_audit_delete;
DELIMITER //
CREATE TRIGGER spaemployeecategorypr_audit_insert AFTER INSERT ON spaemployeecategorypr FOR EACH ROW
    INSERT INTO spaaudit (changedat, changedby, kind, ruletable, employeeid, categoryprid, newpercent)
    VALUES (NOW(), USER(), 'rule-insert', 'category', NEW.employeeid, NEW.categoryprid, NEW.profitpercent)//
-- An update that leaves the row as it was changes nothing and is not recorded.
CREATE TRIGGER spaemployeecategorypr_audit_update AFTER UPDATE ON spaemployeecategorypr FOR EACH ROW
BEGIN
    IF NOT (NEW.employeeid <=> OLD.employeeid AND NEW.categoryprid <=> OLD.categoryprid
            AND NEW.profitpercent <=> OLD.profitpercent) THEN
        INSERT INTO spaaudit (changedat, changedby, kind, ruletable, employeeid, categoryprid, oldpercent, newpercent)
        VALUES (NOW(), USER(), 'rule-update', 'category', NEW.employeeid, NEW.categoryprid,
                OLD.profitpercent, NEW.profitpercent);
    END IF;
END//
CREATE TRIGGER spaemployeecategorypr_audit_delete AFTER DELETE ON spaemployeecategorypr FOR EACH ROW
    INSERT INTO spaaudit (changedat, changedby, kind, ruletable, employeeid, categoryprid, oldpercent)
    VALUES (NOW(), USER(), 'rule-delete', 'category', OLD.employeeid, OLD.categoryprid, OLD.profitpercent)//
CREATE TRIGGER spaemployeeproduct_audit_insert AFTER INSERT ON spaemployeeproduct FOR EACH ROW
    INSERT INTO spaaudit (changedat, changedby, kind, ruletable, employeeid, productid, newpercent)
    VALUES (NOW(), USER(), 'rule-insert', 'product', NEW.employeeid, NEW.productid, NEW.profitpercent)//
CREATE TRIGGER spaemployeeproduct_audit_update AFTER UPDATE ON spaemployeeproduct FOR EACH ROW
BEGIN
    IF NOT (NEW.employeeid <=> OLD.employeeid AND NEW.productid <=> OLD.productid
            AND NEW.profitpercent <=> OLD.profitpercent) THEN
        INSERT INTO spaaudit (changedat, changedby, kind, ruletable, employeeid, productid, oldpercent, newpercent)
        VALUES (NOW(), USER(), 'rule-update', 'product', NEW.employeeid, NEW.productid,
                OLD.profitpercent, NEW.profitpercent);
    END IF;
END//
CREATE TRIGGER spaemployeeproduct_audit_delete AFTER DELETE ON spaemployeeproduct FOR EACH ROW
    INSERT INTO spaaudit (changedat, changedby, kind, ruletable, employeeid, productid, oldpercent)
    VALUES (NOW(), USER(), 'rule-delete', 'product', OLD.employeeid, OLD.productid, OLD.profitpercent)//

-- The recalculation's record, written with the procedure's (its definer's)
-- rights; only a manager may call it. An employee id of 0 or NULL: all.
CREATE OR REPLACE PROCEDURE spa_audit_recalculation(IN p_start DATE, IN p_end DATE, IN p_employeeid BIGINT,
                                                    IN p_items BIGINT, IN p_before DOUBLE, IN p_after DOUBLE)
    MODIFIES SQL DATA SQL SECURITY DEFINER
BEGIN
    INSERT INTO spaaudit (changedat, changedby, kind, employeeid, rangestart, rangeend, itemschanged,
                          commissionbefore, commissionafter)
    VALUES (NOW(), USER(), 'recalculation', NULLIF(p_employeeid, 0), p_start, p_end, p_items, p_before, p_after);
END//
DELIMITER ;
GRANT EXECUTE ON PROCEDURE spa_audit_recalculation TO spa_manager;
