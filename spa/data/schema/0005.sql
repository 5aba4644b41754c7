-- Step 5: the stored percentage is the rules', whoever writes.
--
-- An item's percentage is never typed: the editor takes it from the rules
-- when the employee is chosen, and the recalculation writes the rules' value
-- with two decimals. The server now holds exactly that for every account, by
-- construction rather than by recognising accounts:
--   * an item inserted, or given another employee or product, stores the
--     rules' percentage for its employee and product (the value as the rules
--     hold it, or its two-decimal form as the recalculation writes it; any
--     other value is replaced by the rules' value);
--   * a percentage changes alone (employee and product as they were) only
--     inside spa_recalculate_profit, which writes the rules' values and its
--     audit record from the rows it changed, in one transaction;
--   * no account writes audit rows, and the workstation roles create no
--     temporary tables (one named like the audit table would hide it from
--     the triggers).

-- The rule: the largest product rule of the employee for the product when
-- positive, else the largest category rule over the product's categories
-- when positive, else 0.
DROP FUNCTION IF EXISTS spa_rule_percent;
DROP FUNCTION IF EXISTS spa_percent_allowed;
DROP FUNCTION IF EXISTS spa_percent_written;
DELIMITER //
CREATE FUNCTION spa_rule_percent(p_employeeid BIGINT, p_productid BIGINT) RETURNS DOUBLE
    READS SQL DATA SQL SECURITY DEFINER
BEGIN
    DECLARE product DOUBLE;
    DECLARE category DOUBLE;
    SELECT MAX(profitpercent) INTO product FROM spaemployeeproduct
        WHERE employeeid = p_employeeid AND productid = p_productid;
    IF product > 0 THEN
        RETURN product;
    END IF;
    SELECT MAX(sec.profitpercent) INTO category FROM spaemployeecategorypr AS sec
        INNER JOIN productcategorypr AS pcp ON pcp.categoryprid = sec.categoryprid
        WHERE sec.employeeid = p_employeeid AND pcp.productid = p_productid;
    IF category > 0 THEN
        RETURN category;
    END IF;
    RETURN 0;
END//
-- The value a recalculation writes for a rule: two decimals, rounded from the
-- double's exact binary value, half up, as the rules window has always
-- written it (1.005 is 1.00499999999999989... and gives 1.00; 12.345 is
-- 12.34500000000000063... and gives 12.35; 0.125 is exact and gives 0.13).
-- The server's own ROUND goes by other rules, so the exact value is taken
-- apart here: a positive double times 2^s, for s that makes it a whole
-- number of 53 to 55 bits, is exact in an unsigned integer, and the
-- rounding is integer arithmetic. LOG2 may be off by one near a power of
-- two; one bit more is taken for that. Below 0.004 the value is 0.00; from
-- 1e12 on no percentage is meant (the server's ROUND is left to it).
CREATE FUNCTION spa_percent_written(p_rule DOUBLE) RETURNS DOUBLE
    DETERMINISTIC NO SQL SQL SECURITY DEFINER
BEGIN
    DECLARE shift INT;
    DECLARE whole BIGINT UNSIGNED;
    IF p_rule IS NULL OR p_rule <= 0 THEN
        RETURN p_rule;
    END IF;
    IF p_rule < 0.004 THEN
        RETURN 0;
    END IF;
    IF p_rule >= 1e12 THEN
        RETURN ROUND(p_rule, 2);
    END IF;
    SET shift = 52 - (FLOOR(LOG2(p_rule)) - 1);
    SET whole = CAST(p_rule * POW(2, shift) AS UNSIGNED);
    RETURN CAST(((whole * 100 + (CAST(1 AS UNSIGNED) << (shift - 1))) DIV (CAST(1 AS UNSIGNED) << shift)) / 100
                AS DOUBLE);
END//
-- A stored value that stands for the rule: the rule's value as it is (the
-- editor's), or as the recalculation writes it.
CREATE FUNCTION spa_percent_allowed(p_stored DOUBLE, p_rule DOUBLE) RETURNS BOOLEAN
    DETERMINISTIC NO SQL SQL SECURITY DEFINER
    RETURN p_stored <=> p_rule OR p_stored <=> spa_percent_written(p_rule)//
DELIMITER ;

-- The connections inside a recalculation: spa_recalculate_profit adds its
-- own connection's row at its start and removes it before it commits, so
-- the row is never seen by another transaction. The items' trigger counts
-- there what each changed item's commission was and becomes (in cents, by
-- the reports' rule), so that the audit record is made of the rows that
-- changed. No account may write it.
CREATE TABLE IF NOT EXISTS spa_recalculation_run (
    connectionid BIGINT UNSIGNED NOT NULL PRIMARY KEY,
    itemschanged BIGINT NOT NULL DEFAULT 0,
    commissionbefore DECIMAL(65,2) NOT NULL DEFAULT 0,
    commissionafter DECIMAL(65,2) NOT NULL DEFAULT 0
) ENGINE=InnoDB;

DROP TRIGGER IF EXISTS spadocumentitem_profit_guard;
DROP FUNCTION IF EXISTS spa_front_desk_only;
DROP TRIGGER IF EXISTS spadocumentitem_profit_insert;
DROP TRIGGER IF EXISTS spadocumentitem_profit_update;
DELIMITER //
CREATE TRIGGER spadocumentitem_profit_insert BEFORE INSERT ON spadocumentitem FOR EACH ROW
BEGIN
    DECLARE rule DOUBLE DEFAULT spa_rule_percent(NEW.employeeid, NEW.productid);
    IF NOT spa_percent_allowed(NEW.profitpercent, rule) THEN
        SET NEW.profitpercent = rule;
    END IF;
END//
CREATE TRIGGER spadocumentitem_profit_update BEFORE UPDATE ON spadocumentitem FOR EACH ROW
BEGIN
    DECLARE rule DOUBLE;
    IF NOT (NEW.employeeid <=> OLD.employeeid AND NEW.productid <=> OLD.productid) THEN
        SET rule = spa_rule_percent(NEW.employeeid, NEW.productid);
        IF NOT spa_percent_allowed(NEW.profitpercent, rule) THEN
            SET NEW.profitpercent = rule;
        END IF;
    ELSEIF NOT (NEW.profitpercent <=> OLD.profitpercent) THEN
        UPDATE spa_recalculation_run
            SET itemschanged = itemschanged + 1,
                commissionbefore = commissionbefore + CAST({{itemCommission:OLD}} AS DECIMAL(65,2)),
                commissionafter = commissionafter + CAST({{itemCommission:NEW}} AS DECIMAL(65,2))
            WHERE connectionid = CONNECTION_ID();
        IF ROW_COUNT() = 0 THEN
            SIGNAL SQLSTATE '42000'
                SET MESSAGE_TEXT = 'Stored profit percentages change only through the recalculation', MYSQL_ERRNO = 1142;
        END IF;
    END IF;
END//
DELIMITER ;

-- The recalculation of a date range (whole days; an employee id of 0 or NULL:
-- every employee) and its audit record, in one transaction of its own: the
-- items whose stored percentage does not stand for the rules' value get the
-- rules' value with two decimals; the record counts the rows changed and
-- the range's commission (in cents, as the reports sum it) before and after,
-- as the changed rows tell.
-- p_token: the run's token, kept in its record, by which a caller whose
-- reply to the call was lost finds out whether the run is stored (the
-- record's unique key refuses a second run with the same token).
-- p_changed: the number of items changed. Refused inside a transaction of
-- the caller's, which its own start would commit.
DROP PROCEDURE IF EXISTS spa_audit_recalculation;
DROP PROCEDURE IF EXISTS spa_recalculate_profit;
DELIMITER //
CREATE PROCEDURE spa_recalculate_profit(IN p_start DATE, IN p_end DATE, IN p_employeeid BIGINT,
                                        IN p_token CHAR(32), OUT p_changed BIGINT)
    MODIFIES SQL DATA SQL SECURITY DEFINER
BEGIN
    DECLARE v_from DATETIME;
    DECLARE v_to DATETIME;
    DECLARE v_employee BIGINT DEFAULT IF(p_employeeid > 0, p_employeeid, 0);
    DECLARE v_before DOUBLE;
    DECLARE v_after DOUBLE;
    DECLARE EXIT HANDLER FOR SQLEXCEPTION
    BEGIN
        ROLLBACK;
        RESIGNAL;
    END;
    IF @@in_transaction THEN
        SIGNAL SQLSTATE '25000'
            SET MESSAGE_TEXT = 'The recalculation runs in a transaction of its own', MYSQL_ERRNO = 1568;
    END IF;
    IF p_start IS NULL OR p_end IS NULL THEN
        SIGNAL SQLSTATE '22004' SET MESSAGE_TEXT = 'The recalculation needs a whole date range', MYSQL_ERRNO = 1048;
    END IF;
    SET v_from = CAST(p_start AS DATETIME);
    SET v_to = CAST(p_end AS DATETIME) + INTERVAL 1 DAY;
    START TRANSACTION;
    INSERT INTO spa_recalculation_run (connectionid) VALUES (CONNECTION_ID());
    UPDATE spadocumentitem AS sdi
        INNER JOIN spadocument AS sd ON sd.spadocumentid = sdi.spadocumentid
        LEFT JOIN (SELECT employeeid, productid, MAX(profitpercent) AS percent,
                          spa_percent_written(MAX(profitpercent)) AS written
                   FROM spaemployeeproduct GROUP BY employeeid, productid) AS pr
            ON pr.employeeid = sdi.employeeid AND pr.productid = sdi.productid
        LEFT JOIN (SELECT sec.employeeid, pcp.productid, MAX(sec.profitpercent) AS percent,
                          spa_percent_written(MAX(sec.profitpercent)) AS written
                   FROM spaemployeecategorypr AS sec INNER JOIN productcategorypr AS pcp
                   ON pcp.categoryprid = sec.categoryprid GROUP BY sec.employeeid, pcp.productid) AS cr
            ON cr.employeeid = sdi.employeeid AND cr.productid = sdi.productid
        SET sdi.profitpercent = CASE WHEN pr.percent > 0 THEN pr.written WHEN cr.percent > 0 THEN cr.written ELSE 0 END
        WHERE sd.documentdatetime >= v_from AND sd.documentdatetime < v_to
          AND (v_employee = 0 OR sdi.employeeid = v_employee)
          AND NOT (sdi.profitpercent <=> CASE WHEN pr.percent > 0 THEN pr.percent
                                              WHEN cr.percent > 0 THEN cr.percent ELSE 0 END
                   OR sdi.profitpercent <=> CASE WHEN pr.percent > 0 THEN pr.written
                                                 WHEN cr.percent > 0 THEN cr.written ELSE 0 END);
    -- The range as it is now (its items are locked by the update's reading
    -- or by this one), and as it was: now less what the changed rows became
    -- plus what they were.
    SELECT COALESCE({{sumOfItemCommissions:sdi}}, 0) INTO v_after
        FROM spadocumentitem AS sdi INNER JOIN spadocument AS sd ON sd.spadocumentid = sdi.spadocumentid
        WHERE sd.documentdatetime >= v_from AND sd.documentdatetime < v_to
          AND (v_employee = 0 OR sdi.employeeid = v_employee)
        LOCK IN SHARE MODE;
    SELECT itemschanged, CAST(CAST(v_after AS DECIMAL(65,2)) - commissionafter + commissionbefore AS DOUBLE)
        INTO p_changed, v_before
        FROM spa_recalculation_run WHERE connectionid = CONNECTION_ID();
    INSERT INTO spaaudit (changedat, changedby, kind, employeeid, rangestart, rangeend, itemschanged,
                          commissionbefore, commissionafter, runtoken)
    VALUES (NOW(), USER(), 'recalculation', NULLIF(v_employee, 0), p_start, p_end, p_changed,
            v_before, v_after, NULLIF(p_token, ''));
    DELETE FROM spa_recalculation_run WHERE connectionid = CONNECTION_ID();
    COMMIT;
END//
DELIMITER ;
GRANT EXECUTE ON PROCEDURE spa_recalculate_profit TO spa_manager;

-- Nothing of a workstation's may shadow a table of the module's.
DELIMITER //
BEGIN NOT ATOMIC
    DECLARE CONTINUE HANDLER FOR 1141 BEGIN END; -- not granted (any more)
    REVOKE CREATE TEMPORARY TABLES ON * FROM spa_manager;
END//
DELIMITER ;

-- The numbering's own row: a save of a new work order locks it (SELECT
-- ... FOR UPDATE) just before it takes its number, so that workstations
-- take turns there. Nothing writes it, so the lock holds up no other save,
-- nor anything a cluster applies.
CREATE TABLE IF NOT EXISTS spanumbering (
    id TINYINT NOT NULL PRIMARY KEY
) ENGINE=InnoDB;
INSERT IGNORE INTO spanumbering (id) VALUES (1);
GRANT SELECT ON spanumbering TO spa_front_desk;
