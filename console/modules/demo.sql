-- A small demo data set for a new database: partners, taxes, spa products
-- and services with codes and EAN-13 bar codes, categories and employees.
-- Loaded only into empty tables (the ids below are fixed so that the
-- category assignments refer to the right rows).

INSERT INTO tax (taxid, name, rate) VALUES
    (1, 'Opšta stopa PDV', 20),
    (2, 'Posebna stopa PDV', 10),
    (3, 'Oslobođeno PDV', 0);

INSERT INTO partner (partnerid, name, address, city, taxnumber, phone) VALUES
    (1, 'Jovana Petrović', 'Knez Mihailova 12', 'Beograd', '', '064 111 2233'),
    (2, 'Đorđe Nikolić', 'Bulevar oslobođenja 45', 'Novi Sad', '', '063 222 3344'),
    (3, 'Milica Jovanović', 'Obrenovićeva 8', 'Niš', '', '065 333 4455'),
    (4, 'Nemanja Đukić', 'Kralja Petra I 21', 'Kragujevac', '', '062 444 5566'),
    (5, 'Ana Marković', 'Gospodar Jovanova 3', 'Čačak', '', '061 555 6677'),
    (6, 'Stefan Ilić', 'Dimitrija Tucovića 17', 'Užice', '', '064 666 7788'),
    (7, 'Jelena Šarić', 'Karađorđeva 30', 'Šabac', '', '063 777 8899'),
    (8, 'Marko Živković', 'Njegoševa 5', 'Beograd', '', '060 888 9900'),
    (9, 'Tamara Čolić', 'Žarka Zrenjanina 14', 'Zrenjanin', '', '069 999 0011'),
    (10, 'Dragan Ćosić', 'Cara Dušana 62', 'Smederevo', '', '066 123 4567'),
    (11, 'Salon lepote Ružica d.o.o.', 'Ćirila i Metodija 9', 'Novi Sad', '104567891', '021 456 789'),
    (12, 'Hotel Šumadija d.o.o.', 'Trg slobode 1', 'Aranđelovac', '101234567', '034 712 345');

INSERT INTO categorypr (categoryprid, name) VALUES
    (1, 'Masaže'),
    (2, 'Tretmani lica'),
    (3, 'Kozmetika'),
    (4, 'Wellness');

INSERT INTO product (productid, code, barcode, name, extratext, price, taxid) VALUES
    (1, 'M001', '8600123450014', 'Klasična masaža celog tela', '60 min', 3500, 1),
    (2, 'M002', '8600123450021', 'Relaks masaža leđa', '30 min', 2000, 1),
    (3, 'M003', '8600123450038', 'Masaža vrelim kamenjem', '75 min', 4800, 1),
    (4, 'M004', '8600123450045', 'Aromaterapijska masaža', '60 min', 4000, 1),
    (5, 'M005', '8600123450052', 'Sportska masaža', '45 min', 3200, 1),
    (6, 'M006', '8600123450069', 'Refleksologija stopala', '', 2500, 1),
    (7, 'T001', '8600123450076', 'Čišćenje lica', '', 3000, 1),
    (8, 'T002', '8600123450083', 'Hidratantni tretman lica', '', 3600, 1),
    (9, 'T003', '8600123450090', 'Anti-age tretman lica', 'sa serumom', 5200, 1),
    (10, 'T004', '8600123450106', 'Piling lica', '', 1800, 1),
    (11, 'T005', '8600123450113', 'Maska od gline', '', 1500, 1),
    (12, 'W001', '8600123450120', 'Sauna', 'dnevna karta', 1200, 1),
    (13, 'W002', '8600123450137', 'Turško kupatilo', '', 1400, 1),
    (14, 'W003', '8600123450144', 'Đakuzi', '30 min', 1000, 1),
    (15, 'K001', '8600123450151', 'Krema za lice', '50 ml', 2400, 1),
    (16, 'K002', '8600123450168', 'Ulje za masažu', '100 ml', 1300, 1),
    (17, 'K003', '8600123450175', 'Šampon sa žalfijom', '250 ml', 900, 1),
    (18, 'K004', '8600123450182', 'Losion za telo', '200 ml', 1100, 1),
    (19, 'K005', '8600123450199', 'Čaj od nane', '', 250, 2),
    (20, 'V001', '8600123450205', 'Poklon vaučer', 'vredi 6 meseci', 5000, 3);

INSERT INTO productcategorypr (productid, categoryprid) VALUES
    (1, 1), (2, 1), (3, 1), (3, 4), (4, 1), (4, 4), (5, 1), (6, 1),
    (7, 2), (8, 2), (9, 2), (10, 2), (10, 3), (11, 2),
    (12, 4), (13, 4), (14, 4),
    (15, 3), (15, 2), (16, 3), (16, 1), (17, 3), (18, 3),
    (19, 4), (20, 4);

INSERT INTO employee (employeeid, firstname, lastname) VALUES
    (1, 'Ivana', 'Stojanović'),
    (2, 'Nikola', 'Đorđević'),
    (3, 'Maja', 'Lukić'),
    (4, 'Snežana', 'Pavlović'),
    (5, 'Miloš', 'Čabarkapa');
