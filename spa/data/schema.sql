-- Tables owned by the spa module. Safe to run on an existing database: every
-- statement creates only what is missing.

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
