-- Step 1 of the console's schema (component "console"): the tables of the
-- sibling modules, partners, taxes, products and their categories, employees
-- and users. Every statement creates only what is missing, so the step also
-- runs on a database made before the schema had versions, and a step cut off
-- in the middle is completed by running it again.
--
-- Texts use the Croatian collation, whose alphabet is that of Serbian Latin
-- script: names sort C, Č, Ć, D, Dž, Đ, ... and compare case-insensitively,
-- while č, ć and c stay different letters.

-- Partners (clients of the spa).
CREATE TABLE IF NOT EXISTS partner (
    partnerid BIGINT NOT NULL AUTO_INCREMENT,
    name VARCHAR(100) NOT NULL,
    address VARCHAR(100) NOT NULL DEFAULT '',
    city VARCHAR(50) NOT NULL DEFAULT '',
    taxnumber VARCHAR(20) NOT NULL DEFAULT '',
    phone VARCHAR(30) NOT NULL DEFAULT '',
    PRIMARY KEY (partnerid),
    KEY partner_name (name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_croatian_ci;

-- Tax rates in percent (20 means 20 %).
CREATE TABLE IF NOT EXISTS tax (
    taxid BIGINT NOT NULL AUTO_INCREMENT,
    name VARCHAR(50) NOT NULL,
    rate DOUBLE NOT NULL DEFAULT 0,
    PRIMARY KEY (taxid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_croatian_ci;

-- Products and services. Price is without tax; the product's tax rate comes
-- from its tax row.
CREATE TABLE IF NOT EXISTS product (
    productid BIGINT NOT NULL AUTO_INCREMENT,
    code VARCHAR(20) NOT NULL DEFAULT '',
    barcode VARCHAR(50) NOT NULL DEFAULT '',
    name VARCHAR(100) NOT NULL,
    extratext VARCHAR(100) NOT NULL DEFAULT '',
    price DOUBLE NOT NULL DEFAULT 0,
    taxid BIGINT NOT NULL DEFAULT 0,
    PRIMARY KEY (productid),
    KEY product_code (code),
    KEY product_barcode (barcode),
    KEY product_name (name),
    KEY product_tax (taxid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_croatian_ci;

-- Product categories.
CREATE TABLE IF NOT EXISTS categorypr (
    categoryprid BIGINT NOT NULL AUTO_INCREMENT,
    name VARCHAR(50) NOT NULL,
    PRIMARY KEY (categoryprid),
    KEY categorypr_name (name)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_croatian_ci;

-- Which categories a product belongs to (any number).
CREATE TABLE IF NOT EXISTS productcategorypr (
    productid BIGINT NOT NULL,
    categoryprid BIGINT NOT NULL,
    PRIMARY KEY (productid, categoryprid),
    KEY productcategorypr_category (categoryprid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_croatian_ci;

-- Employees (who perform the services).
CREATE TABLE IF NOT EXISTS employee (
    employeeid BIGINT NOT NULL AUTO_INCREMENT,
    firstname VARCHAR(25) NOT NULL DEFAULT '',
    lastname VARCHAR(25) NOT NULL DEFAULT '',
    PRIMARY KEY (employeeid),
    KEY employee_name (lastname, firstname)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_croatian_ci;

-- Users of the console. The login is the database account's name and, like
-- it, case-sensitive; no password is kept here.
CREATE TABLE IF NOT EXISTS users (
    userid BIGINT NOT NULL AUTO_INCREMENT,
    login VARCHAR(64) COLLATE utf8mb4_bin NOT NULL,
    firstname VARCHAR(25) NOT NULL DEFAULT '',
    lastname VARCHAR(25) NOT NULL DEFAULT '',
    PRIMARY KEY (userid),
    UNIQUE KEY users_login (login)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_croatian_ci;
