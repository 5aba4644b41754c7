-- Commission settlements. A settlement fixes the commission of a period
-- (whole days, from-to): one line per employee (items, value base and
-- commission in cents, as the commission report sums them), and the link of
-- every item and work order of the period to it. A linked item or work order
-- is locked by the triggers below, for every account; only the definer's
-- procedures spa_settlement_close and spa_settlement_reopen write the links,
-- the settlements, their lines and their audit, and no account may write
-- those tables itself.
--
-- How a save that lands while a period closes is kept out of it: on a
-- cluster only writes to the same row conflict, so every way into a period
-- writes a row that the close writes too.
--   * A work order dated (new, or moved) into a day writes one of that day's
--     rows of spasettledday, all of which the close marks; the write is
--     refused once the day is marked.
--   * A new item writes its work order's row (itemwrites), which the close
--     links; the write is refused once the work order is linked.
--   * A change to an item or a work order writes that row itself, which the
--     close links; once linked, the triggers refuse the change.
-- So a concurrent save either commits before the close (and the close, which
-- reads the rows it writes, includes it) or collides with it (one of the two
-- is rolled back and tried again, then refused by the lock). Close and
-- reopen also write one common row (spasettlementorder), so that two of them
-- never decide on the same state at once.
-- The triggers read no table on the path of an ordinary save: only when the
-- link itself changes, which only the procedures do, they read the
-- settlement's state.

CREATE TABLE IF NOT EXISTS spasettlement (
    spasettlementid BIGINT NOT NULL AUTO_INCREMENT,
    periodstart DATE NOT NULL,
    periodend DATE NOT NULL,
    closedat DATETIME NOT NULL,
    closedby VARCHAR(190) NOT NULL,
    state VARCHAR(10) NOT NULL,         -- closing, closed, reopening (the first and last inside the procedures)
    items BIGINT NOT NULL DEFAULT 0,
    basevalue DOUBLE NOT NULL DEFAULT 0,
    commission DOUBLE NOT NULL DEFAULT 0,
    closetoken CHAR(32) CHARACTER SET ascii COLLATE ascii_bin NULL,
    PRIMARY KEY (spasettlementid),
    UNIQUE KEY spasettlement_closetoken (closetoken),
    KEY spasettlement_periodstart (periodstart)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS spasettlementline (
    spasettlementid BIGINT NOT NULL,
    employeeid BIGINT NOT NULL,          -- 0: the items of no employee
    items BIGINT NOT NULL,
    basevalue DOUBLE NOT NULL,
    commission DOUBLE NOT NULL,
    PRIMARY KEY (spasettlementid, employeeid),
    CONSTRAINT spasettlementline_settlement_fk FOREIGN KEY (spasettlementid)
        REFERENCES spasettlement (spasettlementid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Eight rows per day. A save writes the one its work order's `dayslot`
-- (0-7) names, and the editor takes a random one for each save: on a
-- cluster, saves of one day at different sites then collide with each other
-- only one time in eight, and with the close, which writes all eight, always.
-- `saves` only makes each dating a write to the row. No index on the
-- settlement: every statement finds its rows by the key, and locks only them.
CREATE TABLE IF NOT EXISTS spasettledday (
    day DATE NOT NULL,
    slot TINYINT UNSIGNED NOT NULL,
    spasettlementid BIGINT NULL,
    saves BIGINT NOT NULL DEFAULT 0,
    PRIMARY KEY (day, slot)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- The days' rows for the year before this step and the three after it are
-- made in advance (each close makes those of the three years after its
-- period), so that a save writes a row that exists and locks only that row:
-- inserting a missing one would lock the gap before it, and saves of
-- different days would wait for each other.
SET STATEMENT max_recursive_iterations = 20000 FOR INSERT IGNORE INTO spasettledday (day, slot)
    WITH RECURSIVE days (day) AS (SELECT CURDATE() - INTERVAL 1 YEAR UNION ALL
                                  SELECT day + INTERVAL 1 DAY FROM days WHERE day < CURDATE() + INTERVAL 3 YEAR),
    slots (slot) AS (SELECT 0 UNION ALL SELECT slot + 1 FROM slots WHERE slot < 7)
    SELECT day, slot FROM days CROSS JOIN slots;

CREATE TABLE IF NOT EXISTS spasettlementorder (
    id INT NOT NULL PRIMARY KEY,
    changes BIGINT NOT NULL DEFAULT 0
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
INSERT IGNORE INTO spasettlementorder (id, changes) VALUES (1, 0);

ALTER TABLE spadocument
    ADD COLUMN IF NOT EXISTS spasettlementid BIGINT NULL,
    ADD COLUMN IF NOT EXISTS dayslot TINYINT UNSIGNED NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS itemwrites BIGINT NOT NULL DEFAULT 0,
    ADD KEY IF NOT EXISTS spadocument_settlement (spasettlementid);
ALTER TABLE spadocumentitem
    ADD COLUMN IF NOT EXISTS spasettlementid BIGINT NULL,
    ADD KEY IF NOT EXISTS spadocumentitem_settlement (spasettlementid);

SET @spa_fk = (SELECT IF(COUNT(*) = 0,
    'ALTER TABLE spadocument ADD CONSTRAINT spadocument_settlement_fk FOREIGN KEY (spasettlementid) REFERENCES spasettlement (spasettlementid)',
    'DO 0') FROM information_schema.TABLE_CONSTRAINTS WHERE CONSTRAINT_SCHEMA = DATABASE()
    AND TABLE_NAME = 'spadocument' AND CONSTRAINT_NAME = 'spadocument_settlement_fk');
PREPARE spa_fk_step FROM @spa_fk;
EXECUTE spa_fk_step;
DEALLOCATE PREPARE spa_fk_step;
SET @spa_fk = (SELECT IF(COUNT(*) = 0,
    'ALTER TABLE spadocumentitem ADD CONSTRAINT spadocumentitem_settlement_fk FOREIGN KEY (spasettlementid) REFERENCES spasettlement (spasettlementid)',
    'DO 0') FROM information_schema.TABLE_CONSTRAINTS WHERE CONSTRAINT_SCHEMA = DATABASE()
    AND TABLE_NAME = 'spadocumentitem' AND CONSTRAINT_NAME = 'spadocumentitem_settlement_fk');
PREPARE spa_fk_step FROM @spa_fk;
EXECUTE spa_fk_step;
DEALLOCATE PREPARE spa_fk_step;

-- The audit of a close and a reopen: the settlement, the period (rangestart,
-- rangeend), its items (itemschanged), its commission (commissionafter) and
-- the reason given for a reopen.
ALTER TABLE spaaudit
    ADD COLUMN IF NOT EXISTS settlementid BIGINT NULL,
    ADD COLUMN IF NOT EXISTS reason VARCHAR(255) NULL;

GRANT SELECT ON spasettlement TO spa_front_desk;
GRANT SELECT ON spasettlementline TO spa_front_desk;

-- The refusals. The texts are keys that the program turns into a sentence
-- in the user's language; the plain client shows them as they are.
DROP TRIGGER IF EXISTS spadocument_settlement_insert;
DROP TRIGGER IF EXISTS spadocument_settlement_update;
DROP TRIGGER IF EXISTS spadocument_settlement_delete;
DROP TRIGGER IF EXISTS spadocumentitem_settlement_insert;
DROP TRIGGER IF EXISTS spadocumentitem_settlement_update;
DROP TRIGGER IF EXISTS spadocumentitem_settlement_delete;
DELIMITER //
CREATE TRIGGER spadocument_settlement_insert BEFORE INSERT ON spadocument FOR EACH ROW
BEGIN
    IF NEW.spasettlementid IS NOT NULL THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'spa-settlement-link: only a settlement links a work order', MYSQL_ERRNO = 1644;
    END IF;
    IF NEW.number LIKE '#%' THEN
        -- A new work order under the number a save holds until its last
        -- statement: the settlements are only looked at here (a row that
        -- no save writes), and the day's row is written when the work order
        -- takes its number (the update below), so that a save holds nothing
        -- another save may want until its items are in.
        IF EXISTS (SELECT 1 FROM spasettlement WHERE periodstart <= DATE(NEW.documentdatetime)
                   AND periodend >= DATE(NEW.documentdatetime)) THEN
            SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'spa-period-closed: the day is in a closed settlement', MYSQL_ERRNO = 1644;
        END IF;
    ELSE
        UPDATE spasettledday SET saves = saves + 1
            WHERE day = DATE(NEW.documentdatetime) AND slot = NEW.dayslot MOD 8 AND spasettlementid IS NULL;
        IF ROW_COUNT() = 0 THEN
            -- Settled, or a day out of the rows made in advance.
            INSERT INTO spasettledday (day, slot) VALUES (DATE(NEW.documentdatetime), NEW.dayslot MOD 8)
                ON DUPLICATE KEY UPDATE day = day;
            UPDATE spasettledday SET saves = saves + 1
                WHERE day = DATE(NEW.documentdatetime) AND slot = NEW.dayslot MOD 8 AND spasettlementid IS NULL;
            IF ROW_COUNT() = 0 THEN
                SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'spa-period-closed: the day is in a closed settlement', MYSQL_ERRNO = 1644;
            END IF;
        END IF;
    END IF;
END//
CREATE TRIGGER spadocument_settlement_update BEFORE UPDATE ON spadocument FOR EACH ROW
BEGIN
    DECLARE v_state VARCHAR(10) DEFAULT NULL;
    IF NOT (NEW.spasettlementid <=> OLD.spasettlementid) THEN
        -- Only a close (to a settlement being closed) or a reopen (from one
        -- being reopened) moves the link, and nothing else with it.
        IF NEW.spasettlementid IS NOT NULL THEN
            SELECT state INTO v_state FROM spasettlement WHERE spasettlementid = NEW.spasettlementid;
        ELSE
            SELECT IF(state = 'reopening', 'closing', state) INTO v_state FROM spasettlement
                WHERE spasettlementid = OLD.spasettlementid;
        END IF;
        IF NOT (v_state <=> 'closing') OR (OLD.spasettlementid IS NOT NULL AND NEW.spasettlementid IS NOT NULL)
            OR NOT (NEW.documentdatetime <=> OLD.documentdatetime) THEN
            SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'spa-settlement-link: only a settlement links a work order', MYSQL_ERRNO = 1644;
        END IF;
    ELSEIF NOT (NEW.documentdatetime <=> OLD.documentdatetime)
        OR (OLD.number LIKE '#%' AND NOT (NEW.number LIKE '#%')) THEN
        -- Dated anew, or a new work order taking its number (see the insert).
        IF OLD.spasettlementid IS NOT NULL THEN
            SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'spa-period-closed: the work order is in a closed settlement', MYSQL_ERRNO = 1644;
        END IF;
        UPDATE spasettledday SET saves = saves + 1
            WHERE day = DATE(NEW.documentdatetime) AND slot = NEW.dayslot MOD 8 AND spasettlementid IS NULL;
        IF ROW_COUNT() = 0 THEN
            INSERT INTO spasettledday (day, slot) VALUES (DATE(NEW.documentdatetime), NEW.dayslot MOD 8)
                ON DUPLICATE KEY UPDATE day = day;
            UPDATE spasettledday SET saves = saves + 1
                WHERE day = DATE(NEW.documentdatetime) AND slot = NEW.dayslot MOD 8 AND spasettlementid IS NULL;
            IF ROW_COUNT() = 0 THEN
                SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'spa-period-closed: the day is in a closed settlement', MYSQL_ERRNO = 1644;
            END IF;
        END IF;
    END IF;
END//
CREATE TRIGGER spadocument_settlement_delete BEFORE DELETE ON spadocument FOR EACH ROW
BEGIN
    IF OLD.spasettlementid IS NOT NULL THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'spa-period-closed: the work order is in a closed settlement', MYSQL_ERRNO = 1644;
    END IF;
END//
CREATE TRIGGER spadocumentitem_settlement_insert BEFORE INSERT ON spadocumentitem FOR EACH ROW
BEGIN
    IF NEW.spasettlementid IS NOT NULL THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'spa-settlement-link: only a settlement links an item', MYSQL_ERRNO = 1644;
    END IF;
    UPDATE spadocument SET itemwrites = itemwrites + 1
        WHERE spadocumentid = NEW.spadocumentid AND spasettlementid IS NULL;
    IF ROW_COUNT() = 0 THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'spa-period-closed: the work order is in a closed settlement', MYSQL_ERRNO = 1644;
    END IF;
END//
CREATE TRIGGER spadocumentitem_settlement_update BEFORE UPDATE ON spadocumentitem FOR EACH ROW
BEGIN
    DECLARE v_state VARCHAR(10) DEFAULT NULL;
    DECLARE v_same BOOLEAN DEFAULT NEW.spadocumentid <=> OLD.spadocumentid AND NEW.productid <=> OLD.productid
        AND NEW.quantity <=> OLD.quantity AND NEW.price <=> OLD.price AND NEW.rebate <=> OLD.rebate
        AND NEW.rebatetype <=> OLD.rebatetype AND NEW.itemvalue <=> OLD.itemvalue AND NEW.taxid <=> OLD.taxid
        AND NEW.taxvalue <=> OLD.taxvalue AND NEW.employeeid <=> OLD.employeeid
        AND NEW.profitpercent <=> OLD.profitpercent;
    IF NOT (NEW.spasettlementid <=> OLD.spasettlementid) THEN
        IF NEW.spasettlementid IS NOT NULL THEN
            SELECT state INTO v_state FROM spasettlement WHERE spasettlementid = NEW.spasettlementid;
        ELSE
            SELECT IF(state = 'reopening', 'closing', state) INTO v_state FROM spasettlement
                WHERE spasettlementid = OLD.spasettlementid;
        END IF;
        IF NOT (v_state <=> 'closing') OR (OLD.spasettlementid IS NOT NULL AND NEW.spasettlementid IS NOT NULL)
            OR NOT v_same THEN
            SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'spa-settlement-link: only a settlement links an item', MYSQL_ERRNO = 1644;
        END IF;
    ELSEIF OLD.spasettlementid IS NOT NULL THEN
        IF NOT v_same THEN
            SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'spa-period-closed: the item is in a closed settlement', MYSQL_ERRNO = 1644;
        END IF;
    ELSEIF NOT (NEW.spadocumentid <=> OLD.spadocumentid) THEN
        -- Moved to another work order: as a new item of that one.
        UPDATE spadocument SET itemwrites = itemwrites + 1
            WHERE spadocumentid = NEW.spadocumentid AND spasettlementid IS NULL;
        IF ROW_COUNT() = 0 THEN
            SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'spa-period-closed: the work order is in a closed settlement', MYSQL_ERRNO = 1644;
        END IF;
    END IF;
END//
CREATE TRIGGER spadocumentitem_settlement_delete BEFORE DELETE ON spadocumentitem FOR EACH ROW
BEGIN
    IF OLD.spasettlementid IS NOT NULL THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'spa-period-closed: the item is in a closed settlement', MYSQL_ERRNO = 1644;
    END IF;
END//

-- The close, in the caller's transaction (all of it is stored with the
-- commit, or nothing). The figures are the commission report's: the same
-- money expressions, filled in when the step is read.
CREATE OR REPLACE PROCEDURE spa_settlement_close(IN p_start DATE, IN p_end DATE, IN p_token CHAR(32))
    MODIFIES SQL DATA SQL SECURITY DEFINER
BEGIN
    DECLARE v_id BIGINT;
    DECLARE v_day DATE;
    IF p_start IS NULL OR p_end IS NULL OR p_end < p_start OR DATEDIFF(p_end, p_start) > 365 THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'spa-settlement-period: the period is not a range of at most a year', MYSQL_ERRNO = 1644;
    END IF;
    UPDATE spasettlementorder SET changes = changes + 1 WHERE id = 1;
    INSERT INTO spasettlement (periodstart, periodend, closedat, closedby, state, closetoken)
        VALUES (p_start, p_end, NOW(), USER(), 'closing', NULLIF(p_token, ''));
    SET v_id = LAST_INSERT_ID();
    SET v_day = p_start;
    WHILE v_day <= p_end DO
        UPDATE spasettledday SET spasettlementid = v_id WHERE day = v_day AND spasettlementid IS NULL;
        IF ROW_COUNT() < 8 THEN
            INSERT INTO spasettledday (day, slot) VALUES (v_day, 0), (v_day, 1), (v_day, 2), (v_day, 3), (v_day, 4),
                (v_day, 5), (v_day, 6), (v_day, 7) ON DUPLICATE KEY UPDATE day = day;
            UPDATE spasettledday SET spasettlementid = v_id WHERE day = v_day AND spasettlementid IS NULL;
        END IF;
        IF (SELECT COUNT(*) FROM spasettledday WHERE day = v_day AND spasettlementid = v_id) < 8 THEN
            SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'spa-settlement-overlap: the period overlaps a settlement', MYSQL_ERRNO = 1644;
        END IF;
        SET v_day = v_day + INTERVAL 1 DAY;
    END WHILE;
    -- The rows of the three years after the period, for the saves to come.
    SET STATEMENT max_recursive_iterations = 20000 FOR INSERT IGNORE INTO spasettledday (day, slot)
        WITH RECURSIVE days (day) AS (SELECT p_end + INTERVAL 1 DAY UNION ALL
                                      SELECT day + INTERVAL 1 DAY FROM days WHERE day < p_end + INTERVAL 3 YEAR),
        slots (slot) AS (SELECT 0 UNION ALL SELECT slot + 1 FROM slots WHERE slot < 7)
        SELECT day, slot FROM days CROSS JOIN slots;
    UPDATE spadocument SET spasettlementid = v_id
        WHERE documentdatetime >= p_start AND documentdatetime < p_end + INTERVAL 1 DAY;
    UPDATE spadocumentitem AS sdi INNER JOIN spadocument AS sd ON sd.spadocumentid = sdi.spadocumentid
        SET sdi.spasettlementid = v_id WHERE sd.spasettlementid = v_id;
    INSERT INTO spasettlementline (spasettlementid, employeeid, items, basevalue, commission)
        SELECT v_id, sdi.employeeid, COUNT(*), {{sumOfItemValues:sdi}}, {{sumOfItemCommissions:sdi}}
        FROM spadocumentitem AS sdi WHERE sdi.spasettlementid = v_id GROUP BY sdi.employeeid;
    UPDATE spasettlement AS s SET s.state = 'closed',
        s.items = (SELECT COALESCE(SUM(l.items), 0) FROM spasettlementline AS l WHERE l.spasettlementid = v_id),
        s.basevalue = (SELECT COALESCE(ROUND(SUM(l.basevalue), 2), 0) FROM spasettlementline AS l WHERE l.spasettlementid = v_id),
        s.commission = (SELECT COALESCE(ROUND(SUM(l.commission), 2), 0) FROM spasettlementline AS l WHERE l.spasettlementid = v_id)
        WHERE s.spasettlementid = v_id;
    INSERT INTO spaaudit (changedat, changedby, kind, settlementid, rangestart, rangeend, itemschanged, commissionafter,
                          runtoken)
        SELECT NOW(), USER(), 'settlement-close', v_id, p_start, p_end, items, commission, NULL
        FROM spasettlement WHERE spasettlementid = v_id;
END//

-- The reopen of the settlement with the latest period, with a reason; an
-- older one only once every later one is reopened.
CREATE OR REPLACE PROCEDURE spa_settlement_reopen(IN p_id BIGINT, IN p_reason VARCHAR(255))
    MODIFIES SQL DATA SQL SECURITY DEFINER
BEGIN
    DECLARE v_start DATE DEFAULT NULL;
    IF TRIM(COALESCE(p_reason, '')) = '' THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'spa-settlement-reason: a reopen needs a reason', MYSQL_ERRNO = 1644;
    END IF;
    UPDATE spasettlementorder SET changes = changes + 1 WHERE id = 1;
    SELECT periodstart INTO v_start FROM spasettlement WHERE spasettlementid = p_id AND state = 'closed' FOR UPDATE;
    IF v_start IS NULL THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'spa-settlement-missing: no such settlement', MYSQL_ERRNO = 1644;
    END IF;
    IF EXISTS (SELECT 1 FROM spasettlement WHERE periodstart > v_start LOCK IN SHARE MODE) THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'spa-settlement-not-latest: a later settlement is still closed', MYSQL_ERRNO = 1644;
    END IF;
    INSERT INTO spaaudit (changedat, changedby, kind, settlementid, rangestart, rangeend, itemschanged, commissionbefore,
                          reason)
        SELECT NOW(), USER(), 'settlement-reopen', spasettlementid, periodstart, periodend, items, commission,
               LEFT(TRIM(p_reason), 255)
        FROM spasettlement WHERE spasettlementid = p_id;
    UPDATE spasettlement SET state = 'reopening' WHERE spasettlementid = p_id;
    UPDATE spadocumentitem SET spasettlementid = NULL WHERE spasettlementid = p_id;
    UPDATE spadocument SET spasettlementid = NULL WHERE spasettlementid = p_id;
    UPDATE spasettledday SET spasettlementid = NULL
        WHERE day >= v_start AND day <= (SELECT periodend FROM spasettlement WHERE spasettlementid = p_id)
        AND spasettlementid = p_id;
    DELETE FROM spasettlementline WHERE spasettlementid = p_id;
    DELETE FROM spasettlement WHERE spasettlementid = p_id;
END//
DELIMITER ;
GRANT EXECUTE ON PROCEDURE spa_settlement_close TO spa_manager;
GRANT EXECUTE ON PROCEDURE spa_settlement_reopen TO spa_manager;

-- The recalculation leaves the items of a closed settlement alone (their
-- triggers would refuse the change): the procedure of step 5 with that one
-- condition more.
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
          AND sdi.spasettlementid IS NULL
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
