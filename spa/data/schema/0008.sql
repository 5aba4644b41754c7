-- Money kept at write time. Every item keeps its value, its value with tax
-- and its commission in cents, computed by the module's one money rule when
-- the item is written; the triggers below compute them for every writer,
-- and recompute them on every change, so no writer can store others.
-- The sums the reports read all day are kept beside them, in the same
-- transaction as the write:
--   * spadocumenttotal: a work order's items, their value with tax and its
--     payment (beside the work order, not in it, so that the work-order
--     list reads no more than before);
--   * spapartnertotal: a partner's work orders, value with tax and payments;
--   * spaemployeeday: an employee's items, value and commission of a day.
-- A report then reads a row per work order, partner or employee-day, not
-- every item behind them. Only the triggers write these tables (with their
-- definer's rights); no account may.
--
-- A work order under a save's placeholder number ('#' and the save's token)
-- is a save in progress: its items count in its own total, and the whole
-- work order enters the partner's and the employees' totals only when it
-- takes its number, in the save's last statement. So a save writing its
-- items holds no row that another save needs, as before.
--
-- The partner's and the employee-day's totals are kept in eight rows each,
-- the work order's id modulo 8 naming the row: on a cluster, saves of one
-- partner or one employee on one day at different sites then write the same
-- row only one time in eight. A report sums the eight.
--
-- How the totals stay right beside other writers: whoever changes an item
-- reads its work order with a shared lock, and a change of a work order
-- (which holds that row) reads its items with a shared lock too, so the two
-- take turns; the totals themselves are changed by differences, each
-- applied to the row as it stands.

ALTER TABLE spadocumentitem
    ADD COLUMN IF NOT EXISTS valuecents DECIMAL(38,0) NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS totalcents DECIMAL(38,0) NOT NULL DEFAULT 0,
    ADD COLUMN IF NOT EXISTS commissioncents DECIMAL(38,0) NOT NULL DEFAULT 0;

CREATE TABLE IF NOT EXISTS spadocumenttotal (
    spadocumentid BIGINT NOT NULL,
    items BIGINT NOT NULL DEFAULT 0,
    totalcents DECIMAL(38,0) NOT NULL DEFAULT 0,
    paymentcents DECIMAL(38,0) NOT NULL DEFAULT 0,
    PRIMARY KEY (spadocumentid),
    CONSTRAINT spadocumenttotal_document_fk FOREIGN KEY (spadocumentid)
        REFERENCES spadocument (spadocumentid) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE IF NOT EXISTS spapartnertotal (
    partnerid BIGINT NOT NULL,
    slot TINYINT UNSIGNED NOT NULL,
    workorders BIGINT NOT NULL DEFAULT 0,
    totalcents DECIMAL(38,0) NOT NULL DEFAULT 0,
    paymentcents DECIMAL(38,0) NOT NULL DEFAULT 0,
    PRIMARY KEY (partnerid, slot)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- By day first: the commission of every employee over a range reads the
-- range's rows only; one employee's come by the second key.
CREATE TABLE IF NOT EXISTS spaemployeeday (
    day DATE NOT NULL,
    employeeid BIGINT NOT NULL,
    slot TINYINT UNSIGNED NOT NULL,
    items BIGINT NOT NULL DEFAULT 0,
    valuecents DECIMAL(38,0) NOT NULL DEFAULT 0,
    commissioncents DECIMAL(38,0) NOT NULL DEFAULT 0,
    PRIMARY KEY (day, employeeid, slot),
    KEY spaemployeeday_employee (employeeid, day)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

GRANT SELECT ON spadocumenttotal TO spa_front_desk;
GRANT SELECT ON spapartnertotal TO spa_front_desk;
GRANT SELECT ON spaemployeeday TO spa_front_desk;

DROP TRIGGER IF EXISTS spadocumentitem_kept_insert;
DROP TRIGGER IF EXISTS spadocumentitem_kept_update;
DROP TRIGGER IF EXISTS spadocumentitem_kept_delete;
DROP TRIGGER IF EXISTS spadocument_kept_insert;
DROP TRIGGER IF EXISTS spadocument_kept_counted;
DROP TRIGGER IF EXISTS spadocument_kept_update;
DROP TRIGGER IF EXISTS spadocument_kept_delete;

-- What the data held before this step, counted once. The step runs with the
-- module closed (it is a schema upgrade), before the triggers exist, so
-- nothing is counted twice.
UPDATE spadocumentitem AS sdi SET sdi.valuecents = {{valueCents:sdi}}, sdi.totalcents = {{totalCents:sdi}},
    sdi.commissioncents = {{commissionCents:sdi}};
DELETE FROM spadocumenttotal;
INSERT INTO spadocumenttotal (spadocumentid, items, totalcents, paymentcents)
    SELECT sd.spadocumentid, COUNT(sdi.spadocumentitemid), COALESCE(SUM(sdi.totalcents), 0), {{paymentCents:sd}}
    FROM spadocument AS sd LEFT JOIN spadocumentitem AS sdi ON sdi.spadocumentid = sd.spadocumentid
    GROUP BY sd.spadocumentid;
DELETE FROM spapartnertotal;
INSERT INTO spapartnertotal (partnerid, slot, workorders, totalcents, paymentcents)
    SELECT sd.partnerid, sd.spadocumentid MOD 8, COUNT(*), SUM(t.totalcents), SUM(t.paymentcents)
    FROM spadocument AS sd INNER JOIN spadocumenttotal AS t ON t.spadocumentid = sd.spadocumentid
    WHERE sd.partnerid > 0 AND sd.number NOT LIKE '#%'
    GROUP BY sd.partnerid, sd.spadocumentid MOD 8;
DELETE FROM spaemployeeday;
INSERT INTO spaemployeeday (day, employeeid, slot, items, valuecents, commissioncents)
    SELECT DATE(sd.documentdatetime), sdi.employeeid, sd.spadocumentid MOD 8, COUNT(*), SUM(sdi.valuecents),
           SUM(sdi.commissioncents)
    FROM spadocumentitem AS sdi INNER JOIN spadocument AS sd ON sd.spadocumentid = sdi.spadocumentid
    WHERE sd.number NOT LIKE '#%'
    GROUP BY DATE(sd.documentdatetime), sdi.employeeid, sd.spadocumentid MOD 8;

DELIMITER //
-- Created after the percentage's trigger, so it runs after it and sees the
-- stored percentage.
CREATE TRIGGER spadocumentitem_kept_insert BEFORE INSERT ON spadocumentitem FOR EACH ROW
BEGIN
    DECLARE v_day DATE DEFAULT NULL;
    DECLARE v_partner BIGINT;
    DECLARE v_counted BOOLEAN;
    SET NEW.valuecents = {{valueCents:NEW}}, NEW.totalcents = {{totalCents:NEW}},
        NEW.commissioncents = {{commissionCents:NEW}};
    SELECT DATE(documentdatetime), partnerid, number NOT LIKE '#%' INTO v_day, v_partner, v_counted
        FROM spadocument WHERE spadocumentid = NEW.spadocumentid LOCK IN SHARE MODE;
    IF v_day IS NOT NULL THEN -- (no work order: the foreign key refuses the item)
        INSERT INTO spadocumenttotal (spadocumentid, items, totalcents) VALUES (NEW.spadocumentid, 1, NEW.totalcents)
            ON DUPLICATE KEY UPDATE items = items + 1, totalcents = totalcents + NEW.totalcents;
        IF v_counted THEN
            IF v_partner > 0 THEN
                INSERT INTO spapartnertotal (partnerid, slot, totalcents)
                    VALUES (v_partner, NEW.spadocumentid MOD 8, NEW.totalcents)
                    ON DUPLICATE KEY UPDATE totalcents = totalcents + NEW.totalcents;
            END IF;
            INSERT INTO spaemployeeday (day, employeeid, slot, items, valuecents, commissioncents)
                VALUES (v_day, NEW.employeeid, NEW.spadocumentid MOD 8, 1, NEW.valuecents, NEW.commissioncents)
                ON DUPLICATE KEY UPDATE items = items + 1, valuecents = valuecents + NEW.valuecents,
                    commissioncents = commissioncents + NEW.commissioncents;
        END IF;
    END IF;
END//
CREATE TRIGGER spadocumentitem_kept_update BEFORE UPDATE ON spadocumentitem FOR EACH ROW
BEGIN
    DECLARE v_old_day DATE DEFAULT NULL;
    DECLARE v_old_partner BIGINT;
    DECLARE v_old_counted BOOLEAN DEFAULT FALSE;
    DECLARE v_new_day DATE DEFAULT NULL;
    DECLARE v_new_partner BIGINT;
    DECLARE v_new_counted BOOLEAN DEFAULT FALSE;
    SET NEW.valuecents = {{valueCents:NEW}}, NEW.totalcents = {{totalCents:NEW}},
        NEW.commissioncents = {{commissionCents:NEW}};
    IF NOT (NEW.spadocumentid <=> OLD.spadocumentid AND NEW.employeeid <=> OLD.employeeid
            AND NEW.valuecents <=> OLD.valuecents AND NEW.totalcents <=> OLD.totalcents
            AND NEW.commissioncents <=> OLD.commissioncents) THEN
        SELECT DATE(documentdatetime), partnerid, number NOT LIKE '#%' INTO v_old_day, v_old_partner, v_old_counted
            FROM spadocument WHERE spadocumentid = OLD.spadocumentid LOCK IN SHARE MODE;
        IF NEW.spadocumentid <=> OLD.spadocumentid THEN
            SET v_new_day = v_old_day, v_new_partner = v_old_partner, v_new_counted = v_old_counted;
        ELSE
            SELECT DATE(documentdatetime), partnerid, number NOT LIKE '#%' INTO v_new_day, v_new_partner, v_new_counted
                FROM spadocument WHERE spadocumentid = NEW.spadocumentid LOCK IN SHARE MODE;
        END IF;
        -- The work orders' and the partners' totals.
        IF NEW.spadocumentid <=> OLD.spadocumentid THEN
            IF NOT (NEW.totalcents <=> OLD.totalcents) THEN
                UPDATE spadocumenttotal SET totalcents = totalcents - OLD.totalcents + NEW.totalcents
                    WHERE spadocumentid = OLD.spadocumentid;
                IF v_old_counted AND v_old_partner > 0 THEN
                    UPDATE spapartnertotal SET totalcents = totalcents - OLD.totalcents + NEW.totalcents
                        WHERE partnerid = v_old_partner AND slot = OLD.spadocumentid MOD 8;
                END IF;
            END IF;
        ELSE
            UPDATE spadocumenttotal SET items = items - 1, totalcents = totalcents - OLD.totalcents
                WHERE spadocumentid = OLD.spadocumentid;
            INSERT INTO spadocumenttotal (spadocumentid, items, totalcents)
                VALUES (NEW.spadocumentid, 1, NEW.totalcents)
                ON DUPLICATE KEY UPDATE items = items + 1, totalcents = totalcents + NEW.totalcents;
            IF v_old_counted AND v_old_partner > 0 THEN
                UPDATE spapartnertotal SET totalcents = totalcents - OLD.totalcents
                    WHERE partnerid = v_old_partner AND slot = OLD.spadocumentid MOD 8;
            END IF;
            IF v_new_counted AND v_new_partner > 0 THEN
                INSERT INTO spapartnertotal (partnerid, slot, totalcents)
                    VALUES (v_new_partner, NEW.spadocumentid MOD 8, NEW.totalcents)
                    ON DUPLICATE KEY UPDATE totalcents = totalcents + NEW.totalcents;
            END IF;
        END IF;
        -- The employees' days: one row changed in place where the item stays
        -- in it (a recalculation's change), else out of one and into another.
        IF v_old_counted AND v_new_counted AND NEW.employeeid <=> OLD.employeeid AND v_new_day <=> v_old_day
            AND NEW.spadocumentid MOD 8 = OLD.spadocumentid MOD 8 THEN
            UPDATE spaemployeeday SET valuecents = valuecents - OLD.valuecents + NEW.valuecents,
                    commissioncents = commissioncents - OLD.commissioncents + NEW.commissioncents
                WHERE day = v_old_day AND employeeid = OLD.employeeid AND slot = OLD.spadocumentid MOD 8;
        ELSE
            IF v_old_counted THEN
                UPDATE spaemployeeday SET items = items - 1, valuecents = valuecents - OLD.valuecents,
                        commissioncents = commissioncents - OLD.commissioncents
                    WHERE day = v_old_day AND employeeid = OLD.employeeid AND slot = OLD.spadocumentid MOD 8;
            END IF;
            IF v_new_counted THEN
                INSERT INTO spaemployeeday (day, employeeid, slot, items, valuecents, commissioncents)
                    VALUES (v_new_day, NEW.employeeid, NEW.spadocumentid MOD 8, 1, NEW.valuecents, NEW.commissioncents)
                    ON DUPLICATE KEY UPDATE items = items + 1, valuecents = valuecents + NEW.valuecents,
                        commissioncents = commissioncents + NEW.commissioncents;
            END IF;
        END IF;
    END IF;
END//
-- An item deleted with its work order is not seen here (a foreign key's
-- delete runs no trigger): the work order's delete below takes its items
-- out of the totals.
CREATE TRIGGER spadocumentitem_kept_delete BEFORE DELETE ON spadocumentitem FOR EACH ROW
BEGIN
    DECLARE v_day DATE DEFAULT NULL;
    DECLARE v_partner BIGINT;
    DECLARE v_counted BOOLEAN DEFAULT FALSE;
    SELECT DATE(documentdatetime), partnerid, number NOT LIKE '#%' INTO v_day, v_partner, v_counted
        FROM spadocument WHERE spadocumentid = OLD.spadocumentid LOCK IN SHARE MODE;
    UPDATE spadocumenttotal SET items = items - 1, totalcents = totalcents - OLD.totalcents
        WHERE spadocumentid = OLD.spadocumentid;
    IF v_counted THEN
        IF v_partner > 0 THEN
            UPDATE spapartnertotal SET totalcents = totalcents - OLD.totalcents
                WHERE partnerid = v_partner AND slot = OLD.spadocumentid MOD 8;
        END IF;
        UPDATE spaemployeeday SET items = items - 1, valuecents = valuecents - OLD.valuecents,
                commissioncents = commissioncents - OLD.commissioncents
            WHERE day = v_day AND employeeid = OLD.employeeid AND slot = OLD.spadocumentid MOD 8;
    END IF;
END//

-- After the insert, when the work order has its id.
CREATE TRIGGER spadocument_kept_counted AFTER INSERT ON spadocument FOR EACH ROW
BEGIN
    DECLARE v_payment DECIMAL(38,0) DEFAULT {{paymentCents:NEW}};
    INSERT INTO spadocumenttotal (spadocumentid, paymentcents) VALUES (NEW.spadocumentid, v_payment)
        ON DUPLICATE KEY UPDATE paymentcents = v_payment;
    IF NEW.partnerid > 0 AND NEW.number NOT LIKE '#%' THEN
        INSERT INTO spapartnertotal (partnerid, slot, workorders, paymentcents)
            VALUES (NEW.partnerid, NEW.spadocumentid MOD 8, 1, v_payment)
            ON DUPLICATE KEY UPDATE workorders = workorders + 1, paymentcents = paymentcents + v_payment;
    END IF;
END//
-- A work order moved to another partner or day, taking its number (or, from
-- another writer, a placeholder), or paid anew moves its figures: out of
-- the totals as they were counted, into them as they are now.
CREATE TRIGGER spadocument_kept_update BEFORE UPDATE ON spadocument FOR EACH ROW
BEGIN
    DECLARE v_old_counted BOOLEAN DEFAULT OLD.number NOT LIKE '#%';
    DECLARE v_new_counted BOOLEAN DEFAULT NEW.number NOT LIKE '#%';
    DECLARE v_total DECIMAL(38,0) DEFAULT 0;
    DECLARE v_old_payment DECIMAL(38,0) DEFAULT 0;
    DECLARE v_new_payment DECIMAL(38,0) DEFAULT 0;
    DECLARE v_done BOOLEAN DEFAULT FALSE;
    DECLARE v_employee BIGINT;
    DECLARE v_items BIGINT;
    DECLARE v_value DECIMAL(38,0);
    DECLARE v_commission DECIMAL(38,0);
    DECLARE v_items_of CURSOR FOR
        SELECT employeeid, COUNT(*), SUM(valuecents), SUM(commissioncents) FROM spadocumentitem
            WHERE spadocumentid = OLD.spadocumentid GROUP BY employeeid LOCK IN SHARE MODE;
    DECLARE CONTINUE HANDLER FOR NOT FOUND SET v_done = TRUE;
    IF NOT (v_old_counted <=> v_new_counted AND NEW.partnerid <=> OLD.partnerid
            AND NEW.paymentvalue <=> OLD.paymentvalue) THEN
        SELECT totalcents, paymentcents INTO v_total, v_old_payment FROM spadocumenttotal
            WHERE spadocumentid = OLD.spadocumentid FOR UPDATE;
        SET v_new_payment = {{paymentCents:NEW}};
        IF NOT (NEW.paymentvalue <=> OLD.paymentvalue) THEN
            UPDATE spadocumenttotal SET paymentcents = v_new_payment WHERE spadocumentid = OLD.spadocumentid;
        END IF;
        IF v_old_counted AND v_new_counted AND NEW.partnerid <=> OLD.partnerid THEN
            IF OLD.partnerid > 0 THEN
                UPDATE spapartnertotal SET paymentcents = paymentcents - v_old_payment + v_new_payment
                    WHERE partnerid = OLD.partnerid AND slot = OLD.spadocumentid MOD 8;
            END IF;
        ELSE
            IF v_old_counted AND OLD.partnerid > 0 THEN
                UPDATE spapartnertotal SET workorders = workorders - 1, totalcents = totalcents - v_total,
                        paymentcents = paymentcents - v_old_payment
                    WHERE partnerid = OLD.partnerid AND slot = OLD.spadocumentid MOD 8;
            END IF;
            IF v_new_counted AND NEW.partnerid > 0 THEN
                INSERT INTO spapartnertotal (partnerid, slot, workorders, totalcents, paymentcents)
                    VALUES (NEW.partnerid, NEW.spadocumentid MOD 8, 1, v_total, v_new_payment)
                    ON DUPLICATE KEY UPDATE workorders = workorders + 1, totalcents = totalcents + v_total,
                        paymentcents = paymentcents + v_new_payment;
            END IF;
        END IF;
    END IF;
    IF NOT (v_old_counted <=> v_new_counted AND DATE(NEW.documentdatetime) <=> DATE(OLD.documentdatetime))
        AND (v_old_counted OR v_new_counted) THEN
        SET v_done = FALSE;
        OPEN v_items_of;
        each_employee: LOOP
            FETCH v_items_of INTO v_employee, v_items, v_value, v_commission;
            IF v_done THEN
                LEAVE each_employee;
            END IF;
            IF v_old_counted THEN
                UPDATE spaemployeeday SET items = items - v_items, valuecents = valuecents - v_value,
                        commissioncents = commissioncents - v_commission
                    WHERE day = DATE(OLD.documentdatetime) AND employeeid = v_employee
                    AND slot = OLD.spadocumentid MOD 8;
            END IF;
            IF v_new_counted THEN
                INSERT INTO spaemployeeday (day, employeeid, slot, items, valuecents, commissioncents)
                    VALUES (DATE(NEW.documentdatetime), v_employee, NEW.spadocumentid MOD 8, v_items, v_value,
                            v_commission)
                    ON DUPLICATE KEY UPDATE items = items + v_items, valuecents = valuecents + v_value,
                        commissioncents = commissioncents + v_commission;
            END IF;
        END LOOP;
        CLOSE v_items_of;
    END IF;
END//
-- The items go with the work order by the foreign key, which runs no
-- trigger: their figures leave the totals here.
CREATE TRIGGER spadocument_kept_delete BEFORE DELETE ON spadocument FOR EACH ROW
BEGIN
    DECLARE v_total DECIMAL(38,0) DEFAULT 0;
    DECLARE v_payment DECIMAL(38,0) DEFAULT 0;
    DECLARE v_done BOOLEAN DEFAULT FALSE;
    DECLARE v_employee BIGINT;
    DECLARE v_items BIGINT;
    DECLARE v_value DECIMAL(38,0);
    DECLARE v_commission DECIMAL(38,0);
    DECLARE v_items_of CURSOR FOR
        SELECT employeeid, COUNT(*), SUM(valuecents), SUM(commissioncents) FROM spadocumentitem
            WHERE spadocumentid = OLD.spadocumentid GROUP BY employeeid LOCK IN SHARE MODE;
    DECLARE CONTINUE HANDLER FOR NOT FOUND SET v_done = TRUE;
    IF OLD.number NOT LIKE '#%' THEN
        IF OLD.partnerid > 0 THEN
            SELECT totalcents, paymentcents INTO v_total, v_payment FROM spadocumenttotal
                WHERE spadocumentid = OLD.spadocumentid FOR UPDATE;
            UPDATE spapartnertotal SET workorders = workorders - 1, totalcents = totalcents - v_total,
                    paymentcents = paymentcents - v_payment
                WHERE partnerid = OLD.partnerid AND slot = OLD.spadocumentid MOD 8;
        END IF;
        SET v_done = FALSE;
        OPEN v_items_of;
        each_employee: LOOP
            FETCH v_items_of INTO v_employee, v_items, v_value, v_commission;
            IF v_done THEN
                LEAVE each_employee;
            END IF;
            UPDATE spaemployeeday SET items = items - v_items, valuecents = valuecents - v_value,
                    commissioncents = commissioncents - v_commission
                WHERE day = DATE(OLD.documentdatetime) AND employeeid = v_employee AND slot = OLD.spadocumentid MOD 8;
        END LOOP;
        CLOSE v_items_of;
    END IF;
END//
DELIMITER ;
