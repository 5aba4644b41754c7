-- Each save of a work order writes a token of its own (128 random bits as
-- 32 hex digits) into its header, and each recalculation into its audit
-- record. When the reply to a commit is lost, the program looks the token
-- up before it tries again: found, the save or the run is stored and is not
-- made twice. The unique keys refuse a second copy should a retry come
-- through all the same. Rows written before this step have none.
ALTER TABLE spadocument
    ADD COLUMN IF NOT EXISTS savetoken CHAR(32) CHARACTER SET ascii COLLATE ascii_bin NULL,
    ADD UNIQUE KEY IF NOT EXISTS spadocument_savetoken (savetoken);

ALTER TABLE spaaudit
    ADD COLUMN IF NOT EXISTS runtoken CHAR(32) CHARACTER SET ascii COLLATE ascii_bin NULL,
    ADD UNIQUE KEY IF NOT EXISTS spaaudit_runtoken (runtoken);

-- The recalculation's record now carries the run's token.
DROP PROCEDURE IF EXISTS spa_audit_recalculation;
DELIMITER //
CREATE PROCEDURE spa_audit_recalculation(IN p_start DATE, IN p_end DATE, IN p_employeeid BIGINT,
                                         IN p_items BIGINT, IN p_before DOUBLE, IN p_after DOUBLE,
                                         IN p_token CHAR(32))
    MODIFIES SQL DATA SQL SECURITY DEFINER
BEGIN
    INSERT INTO spaaudit (changedat, changedby, kind, employeeid, rangestart, rangeend, itemschanged,
                          commissionbefore, commissionafter, runtoken)
    VALUES (NOW(), USER(), 'recalculation', NULLIF(p_employeeid, 0), p_start, p_end, p_items, p_before, p_after,
            NULLIF(p_token, ''));
END//
DELIMITER ;
GRANT EXECUTE ON PROCEDURE spa_audit_recalculation TO spa_manager;
