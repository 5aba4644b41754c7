-- The appointment book: who comes when, for which services, with which
-- employee, and the work order the visit became.

-- A service's usual length in minutes (a product of the product module);
-- a service without a row takes the book's default.
CREATE TABLE IF NOT EXISTS spaservicelength (
    productid BIGINT NOT NULL,
    minutes INT NOT NULL,
    PRIMARY KEY (productid),
    CONSTRAINT spaservicelength_minutes CHECK (minutes BETWEEN 5 AND 720)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- One appointment. States: booked, arrived, done (checked out into the work
-- order spadocumentid), noshow, cancelled. The start has whole minutes.
CREATE TABLE IF NOT EXISTS spaappointment (
    spaappointmentid BIGINT NOT NULL AUTO_INCREMENT,
    employeeid BIGINT NOT NULL,
    partnerid BIGINT NULL,
    starttime DATETIME NOT NULL,
    minutes INT NOT NULL,
    state VARCHAR(10) CHARACTER SET ascii COLLATE ascii_bin NOT NULL DEFAULT 'booked',
    note VARCHAR(255) NULL,
    spadocumentid BIGINT NULL,
    PRIMARY KEY (spaappointmentid),
    UNIQUE KEY spaappointment_document (spadocumentid),
    KEY spaappointment_start (starttime, employeeid),
    KEY spaappointment_employee (employeeid, starttime),
    KEY spaappointment_state (state, starttime),
    CONSTRAINT spaappointment_document_fk FOREIGN KEY (spadocumentid)
        REFERENCES spadocument (spadocumentid) ON DELETE SET NULL,
    CONSTRAINT spaappointment_minutes CHECK (minutes BETWEEN 1 AND 720),
    CONSTRAINT spaappointment_whole_minute CHECK (SECOND(starttime) = 0),
    CONSTRAINT spaappointment_states CHECK (state IN ('booked', 'arrived', 'done', 'noshow', 'cancelled')),
    CONSTRAINT spaappointment_employee CHECK (employeeid > 0)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- The services of an appointment, in their order.
CREATE TABLE IF NOT EXISTS spaappointmentservice (
    spaappointmentserviceid BIGINT NOT NULL AUTO_INCREMENT,
    spaappointmentid BIGINT NOT NULL,
    productid BIGINT NOT NULL,
    productname VARCHAR(100) NOT NULL DEFAULT '',
    minutes INT NOT NULL DEFAULT 0,
    sort INT NOT NULL DEFAULT 0,
    PRIMARY KEY (spaappointmentserviceid),
    KEY spaappointmentservice_appointment (spaappointmentid, sort),
    CONSTRAINT spaappointmentservice_appointment_fk FOREIGN KEY (spaappointmentid)
        REFERENCES spaappointment (spaappointmentid) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- The book's time, one row per employee and 15-minute slot that an
-- appointment touches, written only by the appointment table's triggers.
-- Two appointments of one employee that overlap need a slot in common, so
-- the second is a write of the same primary key as the first: the server
-- refuses it (1062), and a cluster's certification, which compares only
-- writes, refuses the later of two nodes (1213). A cancelled or no-show
-- appointment holds no slots; a move or a stretch rewrites them in the
-- statement that changes the appointment, and a deleted appointment's go
-- with it.
CREATE TABLE IF NOT EXISTS spaappointmentslot (
    employeeid BIGINT NOT NULL,
    slotstart DATETIME NOT NULL,
    spaappointmentid BIGINT NOT NULL,
    PRIMARY KEY (employeeid, slotstart),
    KEY spaappointmentslot_appointment (spaappointmentid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- The triggers read no table, not even through a foreign key: they look at
-- NEW and OLD and write the slot rows of their own appointment, each by its
-- whole primary key (a delete of an existing row locks that row only, never
-- a gap), with their definer's rights (the accounts only read the slots).
-- On a cluster a trigger that reads a table can leave a local transaction
-- and the node's applier waiting for each other.
DROP TRIGGER IF EXISTS spaappointment_slots_insert;
DROP TRIGGER IF EXISTS spaappointment_slots_update;
DROP TRIGGER IF EXISTS spaappointment_slots_delete;
DELIMITER //
CREATE TRIGGER spaappointment_slots_insert AFTER INSERT ON spaappointment FOR EACH ROW
BEGIN
    DECLARE slot DATETIME DEFAULT NEW.starttime - INTERVAL (MINUTE(NEW.starttime) MOD 15) MINUTE;
    IF NEW.state IN ('booked', 'arrived', 'done') THEN
        WHILE slot < NEW.starttime + INTERVAL NEW.minutes MINUTE DO
            INSERT INTO spaappointmentslot (employeeid, slotstart, spaappointmentid)
                VALUES (NEW.employeeid, slot, NEW.spaappointmentid);
            SET slot = slot + INTERVAL 15 MINUTE;
        END WHILE;
    END IF;
END//
CREATE TRIGGER spaappointment_slots_update AFTER UPDATE ON spaappointment FOR EACH ROW
BEGIN
    DECLARE held BOOL DEFAULT OLD.state IN ('booked', 'arrived', 'done');
    DECLARE holds BOOL DEFAULT NEW.state IN ('booked', 'arrived', 'done');
    DECLARE moved BOOL DEFAULT NOT (NEW.employeeid <=> OLD.employeeid AND NEW.starttime <=> OLD.starttime
                                    AND NEW.minutes <=> OLD.minutes AND NEW.spaappointmentid <=> OLD.spaappointmentid);
    DECLARE slot DATETIME DEFAULT OLD.starttime - INTERVAL (MINUTE(OLD.starttime) MOD 15) MINUTE;
    IF held AND (moved OR NOT holds) THEN
        WHILE slot < OLD.starttime + INTERVAL OLD.minutes MINUTE DO
            DELETE FROM spaappointmentslot
                WHERE employeeid = OLD.employeeid AND slotstart = slot AND spaappointmentid = OLD.spaappointmentid;
            SET slot = slot + INTERVAL 15 MINUTE;
        END WHILE;
    END IF;
    IF holds AND (moved OR NOT held) THEN
        SET slot = NEW.starttime - INTERVAL (MINUTE(NEW.starttime) MOD 15) MINUTE;
        WHILE slot < NEW.starttime + INTERVAL NEW.minutes MINUTE DO
            INSERT INTO spaappointmentslot (employeeid, slotstart, spaappointmentid)
                VALUES (NEW.employeeid, slot, NEW.spaappointmentid);
            SET slot = slot + INTERVAL 15 MINUTE;
        END WHILE;
    END IF;
END//
CREATE TRIGGER spaappointment_slots_delete AFTER DELETE ON spaappointment FOR EACH ROW
BEGIN
    DECLARE slot DATETIME DEFAULT OLD.starttime - INTERVAL (MINUTE(OLD.starttime) MOD 15) MINUTE;
    IF OLD.state IN ('booked', 'arrived', 'done') THEN
        WHILE slot < OLD.starttime + INTERVAL OLD.minutes MINUTE DO
            DELETE FROM spaappointmentslot
                WHERE employeeid = OLD.employeeid AND slotstart = slot AND spaappointmentid = OLD.spaappointmentid;
            SET slot = slot + INTERVAL 15 MINUTE;
        END WHILE;
    END IF;
END//
DELIMITER ;

-- The front desk books, changes and checks out appointments and reads the
-- service lengths; the manager also sets the lengths and deletes
-- appointments.
GRANT SELECT ON spaservicelength TO spa_front_desk;
GRANT SELECT, INSERT, UPDATE ON spaappointment TO spa_front_desk;
GRANT SELECT, INSERT, UPDATE, DELETE ON spaappointmentservice TO spa_front_desk;
GRANT SELECT ON spaappointmentslot TO spa_front_desk;
GRANT INSERT, UPDATE, DELETE ON spaservicelength TO spa_manager;
GRANT DELETE ON spaappointment TO spa_manager;
