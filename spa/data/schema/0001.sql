-- Step 1 of the spa module's schema (component "spa"): the module's tables.
-- Every statement creates only what is missing, so the step also runs on a
-- database made before the schema had versions, and a step cut off in the
-- middle is completed by running it again.

-- Work orders. The number is unique: the application checks it before saving,
-- but two workstations can both pass that check, and the index is what keeps
-- the numbers unique.
CREATE TABLE IF NOT EXISTS spadocument (
    spadocumentid BIGINT NOT NULL AUTO_INCREMENT,
    documentdatetime DATETIME NOT NULL,
    number VARCHAR(30) NOT NULL,
    partnerid BIGINT NULL,
    comment VARCHAR(255) NULL,
    paymentvalue DOUBLE NOT NULL DEFAULT 0,
    userid BIGINT NULL,
    PRIMARY KEY (spadocumentid),
    UNIQUE KEY spadocument_number (number),
    KEY spadocument_datetime (documentdatetime),
    KEY spadocument_partner (partnerid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Work-order items. Items go with their work order: the foreign key removes
-- them when the work order is deleted, so no orphan items remain. Defaults
-- give a new item quantity 1, rebate 0 of type "P", no employee (0) and a
-- profit percentage of 0 until the editor fills them.
CREATE TABLE IF NOT EXISTS spadocumentitem (
    spadocumentitemid BIGINT NOT NULL AUTO_INCREMENT,
    spadocumentid BIGINT NOT NULL,
    productid BIGINT NOT NULL DEFAULT 0,
    productname VARCHAR(100) NOT NULL DEFAULT '',
    rebate DOUBLE NOT NULL DEFAULT 0,
    rebatetype VARCHAR(1) NOT NULL DEFAULT 'P',
    quantity DOUBLE NOT NULL DEFAULT 1,
    price DOUBLE NOT NULL DEFAULT 0,
    itemvalue DOUBLE NOT NULL DEFAULT 0,
    taxid BIGINT NOT NULL DEFAULT 0,
    taxvalue DOUBLE NOT NULL DEFAULT 0,
    sort INT NOT NULL DEFAULT 0,
    employeeid BIGINT NOT NULL DEFAULT 0,
    profitpercent DOUBLE NOT NULL DEFAULT 0,
    PRIMARY KEY (spadocumentitemid),
    KEY spadocumentitem_document (spadocumentid),
    KEY spadocumentitem_employee (employeeid),
    CONSTRAINT spadocumentitem_document_fk FOREIGN KEY (spadocumentid)
        REFERENCES spadocument (spadocumentid) ON DELETE CASCADE
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- An employee's profit percentage for every product of a category.
CREATE TABLE IF NOT EXISTS spaemployeecategorypr (
    employeeid BIGINT NOT NULL,
    categoryprid BIGINT NOT NULL,
    profitpercent DOUBLE NOT NULL DEFAULT 0,
    PRIMARY KEY (employeeid, categoryprid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- An employee's profit percentage for one product.
CREATE TABLE IF NOT EXISTS spaemployeeproduct (
    employeeid BIGINT NOT NULL,
    productid BIGINT NOT NULL,
    profitpercent DOUBLE NOT NULL DEFAULT 0,
    PRIMARY KEY (employeeid, productid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Indexes added after the first release. CREATE TABLE IF NOT EXISTS leaves an
-- existing table as it is, so each index is created here when the table has
-- none of that name. The check goes through information_schema, which every
-- MySQL-compatible server has.
--
-- A partner's work orders in a date range (the partner detail) are read from
-- this index alone, in date order within the partner.
SET @spa_index = (SELECT IF(COUNT(*) = 0,
    'CREATE INDEX spadocument_partner_datetime ON spadocument (partnerid, documentdatetime)', 'DO 0')
    FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE()
    AND TABLE_NAME = 'spadocument' AND INDEX_NAME = 'spadocument_partner_datetime');
PREPARE spa_index_step FROM @spa_index;
EXECUTE spa_index_step;
DEALLOCATE PREPARE spa_index_step;

-- The payments per partner are summed from this index alone, already in
-- partner order (no scan of the rows, no temporary table).
SET @spa_index = (SELECT IF(COUNT(*) = 0,
    'CREATE INDEX spadocument_partner_payment ON spadocument (partnerid, paymentvalue)', 'DO 0')
    FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE()
    AND TABLE_NAME = 'spadocument' AND INDEX_NAME = 'spadocument_partner_payment');
PREPARE spa_index_step FROM @spa_index;
EXECUTE spa_index_step;
DEALLOCATE PREPARE spa_index_step;

-- The invoiced values join every work order with its items and read only
-- the value and the tax of each: this index holds all three, so the items'
-- rows are never read.
SET @spa_index = (SELECT IF(COUNT(*) = 0,
    'CREATE INDEX spadocumentitem_document_value ON spadocumentitem (spadocumentid, itemvalue, taxvalue)', 'DO 0')
    FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE()
    AND TABLE_NAME = 'spadocumentitem' AND INDEX_NAME = 'spadocumentitem_document_value');
PREPARE spa_index_step FROM @spa_index;
EXECUTE spa_index_step;
DEALLOCATE PREPARE spa_index_step;
