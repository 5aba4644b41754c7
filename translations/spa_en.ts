<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="sr_RS">
<context>
    <name>AccountCommands</name>
    <message>
        <source>menadžer</source>
        <translation>manager</translation>
    </message>
    <message>
        <source>recepcija</source>
        <translation>front desk</translation>
    </message>
    <message>
        <source>Nalog %1 ne sme da čita ko ima koju ulogu: treba mu pravo SELECT na tabelu mysql.roles_mapping.</source>
        <translation>The account %1 may not read who holds which role: it needs SELECT on the table mysql.roles_mapping.</translation>
    </message>
    <message>
        <source>(preko uloge %1)</source>
        <translation>(through the role %1)</translation>
    </message>
    <message>
        <source>(sme da dodeljuje ulogu)</source>
        <translation>(may grant the role)</translation>
    </message>
    <message>
        <source>Datoteka %1 ne može da se pročita: %2.</source>
        <translation>The file %1 cannot be read: %2.</translation>
    </message>
    <message>
        <source>Lozinka novog naloga %1: </source>
        <translation>Password of the new account %1: </translation>
    </message>
    <message>
        <source>Ponovite lozinku: </source>
        <translation>Repeat the password: </translation>
    </message>
    <message>
        <source>Lozinke se ne slažu, pa nalog nije napravljen.</source>
        <translation>The passwords do not match, so the account was not created.</translation>
    </message>
    <message>
        <source>Nalog mora imati lozinku, a nije data, pa nalog nije napravljen.</source>
        <translation>The account needs a password and none was given, so the account was not created.</translation>
    </message>
    <message>
        <source>Nalog %1 već postoji, pa nije napravljen.</source>
        <translation>The account %1 exists already, so it was not created.</translation>
    </message>
    <message>
        <source>Nalog %1 ne sme da pravi naloge: treba mu pravo CREATE USER.</source>
        <translation>The account %1 may not create accounts: it needs the CREATE USER privilege.</translation>
    </message>
    <message>
        <source>Uloga %1 ne postoji na serveru, pa nalog %2 nije napravljen: prvo ažurirajte šemu (spa-console --upgrade-schema).</source>
        <translation>The role %1 does not exist on the server, so the account %2 was not created: upgrade the schema first (spa-console --upgrade-schema).</translation>
    </message>
    <message>
        <source>Nalog %1 ne sme da dodeljuje ulogu %2, pa nalog %3 nije napravljen. Ulogu dodeljuje nalog koji ju je napravio (onaj kojim je pokrenuto spa-console --upgrade-schema) ili nalog kome je data sa WITH ADMIN OPTION.</source>
        <translation>The account %1 may not grant the role %2, so the account %3 was not created. The role is granted by the account that made it (the one that ran spa-console --upgrade-schema) or by an account given it WITH ADMIN OPTION.</translation>
    </message>
    <message>
        <source>Nalog %1 nije napravljen: nalog %2 ne sme da mu postavi podrazumevanu ulogu, a novi nalog ne može odavde da se prijavi da je postavi sam. Pokrenite komandu sa računara sa kog se nalog prijavljuje, ili nalogom koji sme da menja bazu mysql (root).</source>
        <translation>The account %1 was not created: the account %2 may not set its default role, and the new account cannot log in from here to set it itself. Run the command from a computer the account logs in from, or with an account that may change the mysql database (root).</translation>
    </message>
    <message>
        <source>Napravljen je nalog %1 sa ulogom %2 (%3), koja mu je podrazumevana uloga.</source>
        <translation>Created the account %1 with the role %2 (%3), which is its default role.</translation>
    </message>
    <message>
        <source>Nalog %1 ne postoji ili nema ulogu %2 ni %3, pa ga ova komanda ne uklanja.</source>
        <translation>The account %1 does not exist or holds neither %2 nor %3, so this command does not remove it.</translation>
    </message>
    <message>
        <source>Nalog %1 je nalog kojim je komanda pokrenuta, pa se ne uklanja.</source>
        <translation>The account %1 is the one that runs the command, so it is not removed.</translation>
    </message>
    <message>
        <source>Nalog %1 ne sme da uklanja naloge: treba mu pravo CREATE USER.</source>
        <translation>The account %1 may not remove accounts: it needs the CREATE USER privilege.</translation>
    </message>
    <message>
        <source>Uklonjen je nalog %1 (imao je ulogu %2).</source>
        <translation>Removed the account %1 (it held the role %2).</translation>
    </message>
    <message>
        <source>Nijedan nalog nema ulogu %1 ni %2.</source>
        <translation>No account holds %1 or %2.</translation>
    </message>
    <message>
        <source>Šema baze podataka je starija od ovog programa, pa nalog %1 nije napravljen: prvo ažurirajte šemu (spa-console --upgrade-schema).</source>
        <translation>The database schema is older than this program, so account %1 was not created: upgrade the schema first (spa-console --upgrade-schema).</translation>
    </message>
    <message>
        <source>Dovršen je nalog %1, čije je dodavanje ranije prekinuto: ima ulogu %2 (%3), koja mu je podrazumevana uloga, i lozinku datu sada.</source>
        <translation>Finished account %1, whose adding was cut off earlier: it has the role %2 (%3) as its default role, and the password given now.</translation>
    </message>
    <message>
        <source>Uklonjen je nalog %1, čije je dodavanje ranije prekinuto (bio je zaključan).</source>
        <translation>Removed account %1, whose adding was cut off earlier (it was locked).</translation>
    </message>
    <message>
        <source>%1 %2 (dodavanje prekinuto, nalog je zaključan: dovršava ga --add-account, uklanja --remove-account)</source>
        <translation>%1 %2 (adding cut off, the account is locked: --add-account finishes it, --remove-account removes it)</translation>
    </message>
</context>
<context>
    <name>BackgroundLoad</name>
    <message>
        <source>Učitavanje</source>
        <translation>Loading</translation>
    </message>
    <message>
        <source>Učitavanje podataka, sačekajte…</source>
        <translation>Loading data, please wait…</translation>
    </message>
    <message>
        <source>&amp;Prekini</source>
        <translation>&amp;Stop</translation>
    </message>
    <message>
        <source>Upisivanje</source>
        <translation>Saving</translation>
    </message>
    <message>
        <source>Upisivanje podataka, sačekajte…</source>
        <translation>Saving data, please wait…</translation>
    </message>
</context>
<context>
    <name>CommandConnection</name>
    <message>
        <source>Datoteka opcija %1 ne može da se pročita.</source>
        <translation>The option file %1 cannot be read.</translation>
    </message>
    <message>
        <source>Server %1 nije primio prijavu naloga %2. Lozinku dajte u datoteci opcija (--defaults-file, grupa [client] ili [spa-console]) ili je upišite na terminalu, ili se prijavite nalogom koji ulazi preko soketa.</source>
        <translation>The server %1 did not accept the login of the account %2. Give the password in an option file (--defaults-file, group [client] or [spa-console]) or type it on a terminal, or log in with an account that enters through the socket.</translation>
    </message>
    <message>
        <source>Lozinka naloga %1 na serveru %2: </source>
        <translation>Password of the account %1 on the server %2: </translation>
    </message>
    <message>
        <source>Lozinka nije upisana.</source>
        <translation>No password was typed.</translation>
    </message>
    <message>
        <source>Pogrešno korisničko ime ili lozinka.</source>
        <translation>Wrong user name or password.</translation>
    </message>
</context>
<context>
    <name>Console</name>
    <message>
        <source>Čarobnjak &quot;%1&quot; ne postoji.</source>
        <translation>There is no wizard &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>Nema aktivne tabele za štampu.</source>
        <translation>There is no active table to print.</translation>
    </message>
    <message>
        <source>Nema aktivne tabele za izvoz.</source>
        <translation>There is no active table to export.</translation>
    </message>
</context>
<context>
    <name>ConsoleOptions</name>
    <message>
        <source>Konzola poslovnog paketa sa modulima.</source>
        <translation>Console of the business suite with its modules.</translation>
    </message>
    <message>
        <source>Prikaži ime i verziju programa.</source>
        <translation>Show the name and version of the program.</translation>
    </message>
    <message>
        <source>Učitaj modul iz datoteke PATH (može više puta).</source>
        <translation>Load a module from the file PATH (may be given more than once).</translation>
    </message>
    <message>
        <source>Ne učitavaj module iz fascikli modula.</source>
        <translation>Do not load modules from the module folders.</translation>
    </message>
    <message>
        <source>Fascikla podataka privatnog servera.</source>
        <translation>Data folder of the private server.</translation>
    </message>
    <message>
        <source>Štampa se upisuje u PDF datoteku FILE.</source>
        <translation>Printing writes to the PDF file FILE.</translation>
    </message>
    <message>
        <source>Port servera.</source>
        <translation>Server port.</translation>
    </message>
    <message>
        <source>Unix soket servera.</source>
        <translation>Unix socket of the server.</translation>
    </message>
    <message>
        <source>Korisnik baze podataka.</source>
        <translation>Database user.</translation>
    </message>
    <message>
        <source>Ime baze podataka.</source>
        <translation>Database name.</translation>
    </message>
    <message>
        <source>Nepoznat argument: %1</source>
        <translation>Unknown argument: %1</translation>
    </message>
    <message>
        <source>Neispravan port: %1</source>
        <translation>Invalid port: %1</translation>
    </message>
    <message>
        <source>Proveri sertifikat servera pomoću izdavaoca (CA) iz datoteke FILE.</source>
        <translation>Check the server&apos;s certificate against the certificate authority (CA) in FILE.</translation>
    </message>
    <message>
        <source>Ažuriraj šemu baze podataka na verziju ovog programa (nalogom koji sme da menja tabele) i izađi.</source>
        <translation>Upgrade the database schema to this program&apos;s version (with an account that may change tables) and exit.</translation>
    </message>
    <message>
        <source>Server baze podataka, ili spisak servera (HOST[:PORT],HOST[:PORT],...): koristi se prvi koji se javi.</source>
        <translation>The database server, or a list of servers (HOST[:PORT],HOST[:PORT],...): the first that answers is used.</translation>
    </message>
    <message>
        <source>Neispravan server u spisku --host: %1</source>
        <translation>Invalid server in the --host list: %1</translation>
    </message>
    <message>
        <source>prazno je</source>
        <translation>it is empty</translation>
    </message>
    <message>
        <source>predugačko je</source>
        <translation>it is too long</translation>
    </message>
    <message>
        <source>sadrži kontrolni znak</source>
        <translation>it holds a control character</translation>
    </message>
    <message>
        <source>nije ispravan tekst</source>
        <translation>it is not valid text</translation>
    </message>
    <message>
        <source>Zadajte samo jednu od komandi --upgrade-schema, --add-account, --remove-account i --list-accounts.</source>
        <translation>Give only one of the commands --upgrade-schema, --add-account, --remove-account and --list-accounts.</translation>
    </message>
    <message>
        <source>Uz --add-account zadajte ulogu: --role front-desk ili --role manager.</source>
        <translation>Give --add-account a role: --role front-desk or --role manager.</translation>
    </message>
    <message>
        <source>--role ide samo uz --add-account.</source>
        <translation>--role goes with --add-account only.</translation>
    </message>
    <message>
        <source>Nepoznata uloga: %1 (front-desk ili manager).</source>
        <translation>Unknown role: %1 (front-desk or manager).</translation>
    </message>
    <message>
        <source>--account-host ide samo uz --add-account ili --remove-account.</source>
        <translation>--account-host goes with --add-account or --remove-account only.</translation>
    </message>
    <message>
        <source>--password-file ide samo uz --add-account.</source>
        <translation>--password-file goes with --add-account only.</translation>
    </message>
    <message>
        <source>--no-window ide samo uz --upgrade-schema (komande naloga rade uvek bez prozora).</source>
        <translation>--no-window goes with --upgrade-schema only (the account commands always run without a window).</translation>
    </message>
    <message>
        <source>Ime naloga se ne može upotrebiti: %1.</source>
        <translation>The account name cannot be used: %1.</translation>
    </message>
    <message>
        <source>Vrednost --account-host se ne može upotrebiti: %1.</source>
        <translation>The value of --account-host cannot be used: %1.</translation>
    </message>
    <message>
        <source>Napravi nalog NAME sa ulogom iz --role i lozinkom (upisanom dvaput na terminalu, iz --password-file ili sa standardnog ulaza kad on nije terminal) i izađi.</source>
        <translation>Create the account NAME with the role of --role and a password (typed twice on the terminal, from --password-file, or from standard input when it is not a terminal), then exit.</translation>
    </message>
    <message>
        <source>Uloga novog naloga: front-desk (recepcija) ili manager (menadžer).</source>
        <translation>The new account&apos;s role: front-desk or manager.</translation>
    </message>
    <message>
        <source>Ukloni nalog NAME koji ima ulogu spa centra i izađi.</source>
        <translation>Remove the account NAME that holds a spa centre role, then exit.</translation>
    </message>
    <message>
        <source>Prikaži naloge sa ulogom spa centra i izađi.</source>
        <translation>List the accounts that hold a spa centre role, then exit.</translation>
    </message>
    <message>
        <source>Računari sa kojih se nalog prijavljuje (deo naloga posle @; podrazumevano %: svi).</source>
        <translation>The computers the account logs in from (the part of the account after @; default %: all).</translation>
    </message>
    <message>
        <source>Lozinka novog naloga je prvi red datoteke FILE.</source>
        <translation>The new account&apos;s password is the first line of the file FILE.</translation>
    </message>
    <message>
        <source>Komande bez prozora čitaju server, nalog i lozinku administratora samo iz datoteke opcija FILE (grupe [client] i [spa-console]), a ne iz /etc/my.cnf, /etc/mysql/my.cnf i ~/.my.cnf.</source>
        <translation>Commands without a window read the administrator&apos;s server, account and password from the option file FILE only (groups [client] and [spa-console]), not from /etc/my.cnf, /etc/mysql/my.cnf and ~/.my.cnf.</translation>
    </message>
    <message>
        <source>Komande bez prozora ne čitaju datoteke opcija.</source>
        <translation>Commands without a window read no option files.</translation>
    </message>
    <message>
        <source>--upgrade-schema bez prozora: lozinka iz datoteke opcija ili sa terminala, ili prijava preko soketa bez lozinke.</source>
        <translation>--upgrade-schema without a window: the password from an option file or the terminal, or a login through the socket without one.</translation>
    </message>
    <message>
        <source>Lozinka se ne daje na komandnoj liniji, jer je tu vide i drugi korisnici računara. Program je traži na terminalu, ili je čita iz datoteke opcija (--defaults-file).</source>
        <translation>A password is never given on the command line, where the computer&apos;s other users see it. The program asks for it on the terminal, or reads it from an option file (--defaults-file).</translation>
    </message>
</context>
<context>
    <name>ConsoleSession</name>
    <message>
        <source>Korisnik: %1 (%2)</source>
        <translation>User: %1 (%2)</translation>
    </message>
    <message>
        <source>Korisnik: nije prijavljen</source>
        <translation>User: not logged in</translation>
    </message>
    <message>
        <source>lokalni server</source>
        <translation>local server</translation>
    </message>
    <message>
        <source>Baza: %1 (%2)</source>
        <translation>Database: %1 (%2)</translation>
    </message>
    <message>
        <source>NEŠIFROVANA veza</source>
        <translation>UNENCRYPTED connection</translation>
    </message>
    <message>
        <source>šifrovano: %1</source>
        <translation>encrypted: %1</translation>
    </message>
</context>
<context>
    <name>CsvExport</name>
    <message>
        <source>Datoteku %1 nije moguće upisati: %2</source>
        <translation>The file %1 cannot be written: %2</translation>
    </message>
    <message>
        <source>Izvoz u CSV</source>
        <translation>Export to CSV</translation>
    </message>
    <message>
        <source>CSV datoteke (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
</context>
<context>
    <name>DBNavigator</name>
    <message>
        <source>Prvi zapis</source>
        <translation>First record</translation>
    </message>
    <message>
        <source>Prethodni zapis</source>
        <translation>Previous record</translation>
    </message>
    <message>
        <source>Sledeći zapis</source>
        <translation>Next record</translation>
    </message>
    <message>
        <source>Poslednji zapis</source>
        <translation>Last record</translation>
    </message>
    <message>
        <source>Dodaj zapis</source>
        <translation>Add record</translation>
    </message>
    <message>
        <source>Izbriši zapis</source>
        <translation>Delete record</translation>
    </message>
    <message>
        <source>Potvrdi izmene</source>
        <translation>Save changes</translation>
    </message>
    <message>
        <source>Poništi izmene</source>
        <translation>Discard changes</translation>
    </message>
</context>
<context>
    <name>DbField</name>
    <message>
        <source>Vrednost &apos;%1&apos; nije ispravna za polje &apos;%2&apos;.</source>
        <translation>The value &apos;%1&apos; is not valid for the field &apos;%2&apos;.</translation>
    </message>
    <message>
        <source>Vrednost polja &apos;%1&apos; mora biti između %2 i %3.</source>
        <translation>The value of the field &apos;%1&apos; must be between %2 and %3.</translation>
    </message>
    <message>
        <source>Polje &apos;%1&apos; može imati najviše %2 znakova.</source>
        <translation>The field &apos;%1&apos; can hold at most %2 characters.</translation>
    </message>
</context>
<context>
    <name>DbTypes</name>
    <message>
        <source>Vrednost &apos;%1&apos; nije ispravan podatak tipa „%2“.</source>
        <translation>The value &apos;%1&apos; is not a valid %2.</translation>
    </message>
    <message>
        <source>ceo broj</source>
        <translation>integer</translation>
    </message>
    <message>
        <source>broj</source>
        <translation>number</translation>
    </message>
    <message>
        <source>datum i vreme</source>
        <translation>date and time</translation>
    </message>
    <message>
        <source>tekst</source>
        <translation>text</translation>
    </message>
</context>
<context>
    <name>Dialogs</name>
    <message>
        <source>Greška</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Upozorenje</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Obaveštenje</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Potvrda</source>
        <translation>Confirmation</translation>
    </message>
    <message>
        <source>&amp;U redu</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Otkaži</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>&amp;Da</source>
        <translation>&amp;Yes</translation>
    </message>
    <message>
        <source>&amp;Ne</source>
        <translation>&amp;No</translation>
    </message>
    <message>
        <source>Izaberite datum</source>
        <translation>Choose a date</translation>
    </message>
    <message>
        <source>Izaberite datum i vreme</source>
        <translation>Choose a date and time</translation>
    </message>
</context>
<context>
    <name>ErrorText</name>
    <message>
        <source>Operacija je prekinuta.</source>
        <translation>The operation was stopped.</translation>
    </message>
</context>
<context>
    <name>ErrorTexts</name>
    <message>
        <source>Podatak nije sačuvan jer drugi zapis već ima istu vrednost, a ona mora biti jedinstvena. Promenite vrednost i pokušajte ponovo.</source>
        <translation>The data was not saved because another record already has the same value, which must be unique. Change the value and try again.</translation>
    </message>
    <message>
        <source>Podatak nije sačuvan jer jedno obavezno polje nije popunjeno. Popunite ga i pokušajte ponovo.</source>
        <translation>The data was not saved because a required field is empty. Fill it in and try again.</translation>
    </message>
    <message>
        <source>Podatak nije sačuvan jer je upisani tekst predugačak. Skratite ga i pokušajte ponovo.</source>
        <translation>The data was not saved because the text entered is too long. Shorten it and try again.</translation>
    </message>
    <message>
        <source>Podatak nije sačuvan jer je upisani broj izvan dozvoljenog opsega. Ispravite ga i pokušajte ponovo.</source>
        <translation>The data was not saved because the number entered is out of the allowed range. Correct it and try again.</translation>
    </message>
    <message>
        <source>Podatak nije sačuvan jer se poziva na zapis koji više ne postoji (možda ga je drugi korisnik upravo obrisao). Osvežite pretragu i pokušajte ponovo.</source>
        <translation>The data was not saved because it refers to a record that no longer exists (another user may have just deleted it). Refresh the search and try again.</translation>
    </message>
    <message>
        <source>Zapis nije obrisan jer ga koriste drugi podaci. Prvo obrišite ili izmenite njih.</source>
        <translation>The record was not deleted because other data uses it. Delete or change that data first.</translation>
    </message>
    <message>
        <source>Iste podatke upravo menja drugi korisnik, pa ništa nije sačuvano. Pokušajte ponovo za nekoliko trenutaka.</source>
        <translation>Another user is changing the same data right now, so nothing was saved. Try again in a few moments.</translation>
    </message>
    <message>
        <source>Izmena se sudarila sa izmenom drugog korisnika, pa ništa nije sačuvano. Pokušajte ponovo.</source>
        <translation>The change collided with another user&apos;s change, so nothing was saved. Try again.</translation>
    </message>
    <message>
        <source>Vaš nalog nema pravo na ovu radnju u bazi podataka. Obratite se administratoru.</source>
        <translation>Your account is not allowed to do this in the database. Contact your administrator.</translation>
    </message>
    <message>
        <source>Prijava na server baze podataka nije uspela: korisničko ime ili lozinka nisu ispravni. Pokušajte ponovo.</source>
        <translation>Logging in to the database server failed: the user name or password is wrong. Try again.</translation>
    </message>
    <message>
        <source>Veza sa serverom baze podataka ne može da se uspostavi. Proverite da li server radi i da li je mreža dostupna, pa pokušajte ponovo.</source>
        <translation>The connection to the database server cannot be established. Check that the server is running and the network is available, then try again.</translation>
    </message>
    <message>
        <source>Veza sa serverom baze podataka je prekinuta ili server ne odgovara, pa radnja nije završena. Proverite mrežu i server, pa pokušajte ponovo; sledeći pokušaj ponovo uspostavlja vezu.</source>
        <translation>The connection to the database server was lost or the server does not answer, so the action was not completed. Check the network and the server, then try again; the next attempt connects again.</translation>
    </message>
    <message>
        <source>Baza podataka nije izvršila radnju. Pokušajte ponovo; ako se greška ponovi, obratite se administratoru i navedite detalje.</source>
        <translation>The database did not carry out the action. Try again; if the error happens again, contact your administrator and give the details.</translation>
    </message>
    <message>
        <source>Greška %1</source>
        <translation>Error %1</translation>
    </message>
    <message>
        <source>Program je naišao na grešku i radnja nije završena. Pokušajte ponovo; ako se greška ponovi, obratite se podršci i navedite detalje.</source>
        <translation>The program ran into an error and the action was not completed. Try again; if the error happens again, contact support and give the details.</translation>
    </message>
    <message>
        <source>Radnja nije završena zbog nepoznate greške.</source>
        <translation>The action was not completed because of an unknown error.</translation>
    </message>
    <message>
        <source>Veza sa serverom baze podataka nije uspostavljena jer server ne nudi šifrovanu vezu (TLS), a podaci i lozinka ne smeju da idu mrežom nezaštićeni: neka administrator serveru da sertifikat ili u podešavanjima izričito dozvoli nešifrovanu vezu (database/allowUnencrypted=true).</source>
        <translation>The connection to the database server was not made because the server offers no encrypted connection (TLS), and data and passwords must not cross the network unprotected: ask the administrator to give the server a certificate, or to allow an unencrypted connection explicitly in the settings (database/allowUnencrypted=true).</translation>
    </message>
    <message>
        <source>Veza sa serverom baze podataka je odbijena jer njegov sertifikat nije potpisan poverenim izdavaocem (CA) ili ne glasi na ime tog servera: proverite ime servera i datoteku izdavaoca (--ssl-ca) i obratite se administratoru.</source>
        <translation>The connection to the database server was refused because its certificate is not signed by a trusted authority (CA) or is not issued for that server&apos;s name: check the server name and the authority file (--ssl-ca) and contact the administrator.</translation>
    </message>
    <message>
        <source>Veza sa serverom baze podataka je prekinuta baš dok je server upisivao izmene, pa se ne zna da li su sačuvane. Prozor čuva sve što ste uneli: pokušajte ponovo, pa će program prvo proveriti da li je upis već sačuvan i neće ga upisati dvaput.</source>
        <translation>The connection to the database server was lost just while the server was writing the changes, so it is not known whether they were saved. The window keeps everything you entered: try again, and the program will first check whether the entry is already saved and will not write it twice.</translation>
    </message>
    <message>
        <source>Server baze podataka ne može da učita okidače tabele stavki radnih naloga (spadocumentitem), pa ništa nije sačuvano, a taj server odbija i svaki sledeći upis stavki. Neka administrator na tom serveru izvrši FLUSH LOCAL TABLES spadocumentitem, pa pokušajte ponovo.</source>
        <translation>The database server cannot load the triggers of the work-order items table (spadocumentitem), so nothing was saved, and that server refuses every further write of items. Have the administrator run FLUSH LOCAL TABLES spadocumentitem on that server, then try again.</translation>
    </message>
</context>
<context>
    <name>ExportButton</name>
    <message>
        <source>&amp;CSV</source>
        <translation>E&amp;xport</translation>
    </message>
    <message>
        <source>Izvoz tabele u CSV datoteku za tabelarne programe</source>
        <translation>Export the table to a CSV file for spreadsheets</translation>
    </message>
</context>
<context>
    <name>HostTexts</name>
    <message>
        <source>Modul &quot;%s&quot; nije dostupan.</source>
        <translation>The module &quot;%s&quot; is not available.</translation>
    </message>
    <message>
        <source>Polje &quot;%s&quot; mora imati vrednost.</source>
        <translation>The field &quot;%s&quot; must have a value.</translation>
    </message>
    <message>
        <source>Polje &quot;%s&quot; nema ispravnu vrednost.</source>
        <translation>The field &quot;%s&quot; does not have a valid value.</translation>
    </message>
    <message>
        <source>Da li želite da obrišete izabrani zapis?</source>
        <translation>Do you want to delete the selected record?</translation>
    </message>
    <message>
        <source>Sačuvati izmene?</source>
        <translation>Save the changes?</translation>
    </message>
    <message>
        <source>Partneri</source>
        <translation>Partners</translation>
    </message>
    <message>
        <source>Proizvodi</source>
        <translation>Products</translation>
    </message>
    <message>
        <source>Zaposleni</source>
        <translation>Employees</translation>
    </message>
    <message>
        <source>Sigurnost</source>
        <translation>Security</translation>
    </message>
</context>
<context>
    <name>ModuleLoader</name>
    <message>
        <source>Modul %1 ne postoji.</source>
        <translation>The module %1 does not exist.</translation>
    </message>
    <message>
        <source>Datoteka %1 se ne može učitati kao modul: %2</source>
        <translation>The file %1 cannot be loaded as a module: %2</translation>
    </message>
    <message>
        <source>Datoteka %1 nije modul konzole: nema funkciju %2.</source>
        <translation>The file %1 is not a console module: it has no function %2.</translation>
    </message>
    <message>
        <source>Modul %1 je napravljen za verziju interfejsa %2, a konzola podržava verziju %3.</source>
        <translation>The module %1 was built for interface version %2, but the console supports version %3.</translation>
    </message>
    <message>
        <source>Modul %1 nema ulaznu funkciju %2.</source>
        <translation>The module %1 has no entry function %2.</translation>
    </message>
    <message>
        <source>Modul %1 nije pokrenut: %2</source>
        <translation>The module %1 was not started: %2</translation>
    </message>
    <message>
        <source>Modul %1 nije uredno zaustavljen: %2</source>
        <translation>The module %1 was not stopped cleanly: %2</translation>
    </message>
</context>
<context>
    <name>PrintWizard</name>
    <message>
        <source>Sačuvaj PDF</source>
        <translation>Save PDF</translation>
    </message>
    <message>
        <source>Štampa nije moguća: %1</source>
        <translation>Printing is not possible: %1</translation>
    </message>
    <message>
        <source>Strana %1 od %2</source>
        <translation>Page %1 of %2</translation>
    </message>
    <message>
        <source>Štampa</source>
        <translation>Print</translation>
    </message>
</context>
<context>
    <name>PrivateServer</name>
    <message>
        <source>u PATH-u ni u fasciklama %1</source>
        <translation>in PATH or in the folders %1</translation>
    </message>
    <message>
        <source>u fascikli %1</source>
        <translation>in the folder %1</translation>
    </message>
    <message>
        <source>Programi MariaDB servera (%1) nisu pronađeni %2; instalirajte pakete mariadb-server-core i mariadb-client ili u promenljivoj SPA_MARIADB_BINDIR navedite fasciklu u kojoj se nalaze.</source>
        <translation>The MariaDB server programs (%1) were not found %2; install the packages mariadb-server-core and mariadb-client or name the folder that holds them in the variable SPA_MARIADB_BINDIR.</translation>
    </message>
    <message>
        <source>Program %1 ne može da se pokrene: %2.</source>
        <translation>The program %1 cannot be started: %2.</translation>
    </message>
    <message>
        <source>Fascikla soketa %1 ne može da se napravi.</source>
        <translation>The socket folder %1 cannot be created.</translation>
    </message>
    <message>
        <source>deo putanje je datoteka, a ne fascikla</source>
        <translation>a part of the path is a file, not a folder</translation>
    </message>
    <message>
        <source>nema prava pristupa</source>
        <translation>permission denied</translation>
    </message>
    <message>
        <source>fascikla iznad nje ne postoji</source>
        <translation>the folder above it does not exist</translation>
    </message>
    <message>
        <source>sistem datoteka je samo za čitanje</source>
        <translation>the file system is read-only</translation>
    </message>
    <message>
        <source>na disku nema mesta</source>
        <translation>the disk is full</translation>
    </message>
    <message>
        <source>putanja je predugačka</source>
        <translation>the path is too long</translation>
    </message>
    <message>
        <source>Privremena fascikla servera %1 ne može da se napravi: %2.</source>
        <translation>The server&apos;s temporary folder %1 cannot be created: %2.</translation>
    </message>
    <message>
        <source>Putanja soketa %1 je predugačka (%2 bajtova; putanja unix soketa mora biti kraća od %3 bajtova).</source>
        <translation>The socket path %1 is too long (%2 bytes; a unix socket path must stay below %3 bytes).</translation>
    </message>
    <message>
        <source>Na %1 već odgovara drugi server; izaberite drugu putanju soketa.</source>
        <translation>Another server answers on %1; choose another socket path.</translation>
    </message>
    <message>
        <source>Fascikla s podacima %1 ne može da se napravi: postoji datoteka tog imena.</source>
        <translation>The data folder %1 cannot be created: a file of that name exists.</translation>
    </message>
    <message>
        <source>Fascikla %1 ne može da se napravi: %2.</source>
        <translation>The folder %1 cannot be created: %2.</translation>
    </message>
    <message>
        <source>Pripremljena fascikla s podacima %1 ne može da se kopira u %2 (%3).</source>
        <translation>The prepared data folder %1 cannot be copied to %2 (%3).</translation>
    </message>
    <message>
        <source>Datoteka %1 ne može da se upiše.</source>
        <translation>The file %1 cannot be written.</translation>
    </message>
    <message>
        <source>Fascikla s podacima %1 ne može da se napravi: %2.</source>
        <translation>The data folder %1 cannot be created: %2.</translation>
    </message>
    <message>
        <source>Program mariadb-install-db nije napravio datoteke baze u fascikli %1.
%2</source>
        <translation>mariadb-install-db could not create the database files in %1.
%2</translation>
    </message>
    <message>
        <source>MariaDB server se zaustavio tokom pokretanja.</source>
        <translation>The MariaDB server stopped during start-up.</translation>
    </message>
    <message>
        <source>MariaDB server nije odgovorio u roku od %1 s.</source>
        <translation>The MariaDB server did not answer within %1 s.</translation>
    </message>
    <message>
        <source>MariaDB server (pid %1) ne može da se zaustavi.</source>
        <translation>The MariaDB server (pid %1) cannot be stopped.</translation>
    </message>
</context>
<context>
    <name>SchemaUpgrade</name>
    <message>
        <source>Šema nije ažurirana, jer se modul ne može pročitati: %1</source>
        <translation>The schema was not upgraded because a module cannot be read: %1</translation>
    </message>
    <message>
        <source>Prijava je otkazana, pa šema baze podataka nije ažurirana.</source>
        <translation>The login was cancelled, so the database schema was not upgraded.</translation>
    </message>
    <message>
        <source>Šema „%1“: izvršen korak %2.</source>
        <translation>Schema “%1”: step %2 applied.</translation>
    </message>
    <message>
        <source>Šema baze podataka je već ažurna (%1).</source>
        <translation>The database schema is already up to date (%1).</translation>
    </message>
</context>
<context>
    <name>SchemaVersions</name>
    <message>
        <source>Šemu ove baze podataka upravo ažurira neko drugi; pokušajte ponovo kad to ažuriranje završi.</source>
        <translation>Someone else is upgrading this database&apos;s schema right now; try again when that upgrade has finished.</translation>
    </message>
    <message>
        <source>Baza podataka nema zapisanu verziju šeme „%1“, a ovaj program traži verziju %2; administrator je pravi ili ažurira komandom spa-console --upgrade-schema.</source>
        <translation>The database has no recorded version of the “%1” schema, and this program needs version %2; an administrator creates or upgrades it with the command spa-console --upgrade-schema.</translation>
    </message>
    <message>
        <source>Šema „%1“ u bazi podataka je verzije %2, a ovaj program traži verziju %3; administrator je ažurira komandom spa-console --upgrade-schema.</source>
        <translation>The “%1” schema in the database is version %2, and this program needs version %3; an administrator upgrades it with the command spa-console --upgrade-schema.</translation>
    </message>
    <message>
        <source>Šema „%1“ u bazi podataka je verzije %2, a ovaj program zna samo do verzije %3; koristite noviji program.</source>
        <translation>The “%1” schema in the database is version %2, and this program knows only up to version %3; use a newer program.</translation>
    </message>
    <message>
        <source>Korak %2 šeme „%1“ nije izvršen, a koraci pre njega jesu; otklonite uzrok i ponovo pokrenite spa-console --upgrade-schema.</source>
        <translation>Step %2 of the “%1” schema did not run, though the steps before it did; remove the cause and run spa-console --upgrade-schema again.</translation>
    </message>
    <message>
        <source>Ažuriranje šeme baze podataka nije uspelo; ponovo pokrenite spa-console --upgrade-schema da ga završi.</source>
        <translation>The database schema upgrade failed; run spa-console --upgrade-schema again to complete it.</translation>
    </message>
    <message>
        <source>Nije izabrana baza podataka čija se šema ažurira.</source>
        <translation>No database is selected whose schema is to be upgraded.</translation>
    </message>
</context>
<context>
    <name>SecurityModule</name>
    <message>
        <source>Pogrešno korisničko ime ili lozinka.</source>
        <translation>Wrong user name or password.</translation>
    </message>
    <message>
        <source>Povezivanje sa serverom nije uspelo: %1</source>
        <translation>Connecting to the server failed: %1</translation>
    </message>
</context>
<context>
    <name>SiblingModules</name>
    <message>
        <source>Izaberite partnera</source>
        <translation>Choose a partner</translation>
    </message>
    <message>
        <source>Naziv</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Mesto</source>
        <translation>City</translation>
    </message>
    <message>
        <source>Izaberite zaposlenog</source>
        <translation>Choose an employee</translation>
    </message>
    <message>
        <source>Prezime</source>
        <translation>Last name</translation>
    </message>
    <message>
        <source>Ime</source>
        <translation>First name</translation>
    </message>
    <message>
        <source>Šifra</source>
        <translation>Code</translation>
    </message>
    <message>
        <source>Cena</source>
        <translation>Price</translation>
    </message>
    <message>
        <source>Izaberite proizvod</source>
        <translation>Choose a product</translation>
    </message>
    <message>
        <source>Izaberite proizvode</source>
        <translation>Choose products</translation>
    </message>
    <message>
        <source>Izaberite kategorije</source>
        <translation>Choose categories</translation>
    </message>
</context>
<context>
    <name>SpaResourceString</name>
    <message>
        <source>Polje &quot;%s&quot;: drugi radni nalog već ima taj broj. Upišite drugi broj.</source>
        <translation>Field &quot;%s&quot;: another work order already has this number. Enter a different number.</translation>
    </message>
    <message>
        <source>Broj %1 je u međuvremenu dobio drugi radni nalog, pa je ovaj radni nalog sačuvan pod brojem %2.</source>
        <translation>The number %1 was given to another work order in the meantime, so this work order was saved under the number %2.</translation>
    </message>
    <message>
        <source>Stavka %1 nema izabran proizvod. Izaberite proizvod (Ctrl+Space ili &quot;...&quot; u koloni &quot;Proizvod&quot;) ili obrišite stavku.</source>
        <translation>Item %1 has no product chosen. Choose a product (Ctrl+Space or &quot;...&quot; in the &quot;Product&quot; column) or delete the item.</translation>
    </message>
    <message>
        <source>Polje &quot;%1&quot; mora sadržati datum u obliku gggg-mm-dd, na primer %2.</source>
        <translation>The field &quot;%1&quot; must hold a date in the form yyyy-mm-dd, for example %2.</translation>
    </message>
    <message>
        <source>Izmenjeno stavki: %1.</source>
        <translation>Items changed: %1.</translation>
    </message>
    <message>
        <source>Podaci su se posle pregleda promenili: pregled je najavio izmenu %1 stavki.</source>
        <translation>The data changed after the preview: the preview announced changes to %1 items.</translation>
    </message>
    <message>
        <source>Pregled preračuna</source>
        <translation>Recalculation preview</translation>
    </message>
    <message>
        <source>Stavki u periodu: %1, za izmenu: %2. Provizija pre preračuna: %3, posle: %4.</source>
        <translation>Items in the period: %1, to change: %2. Commission before the recalculation: %3, after: %4.</translation>
    </message>
    <message>
        <source>(bez zaposlenog)</source>
        <translation>(no employee)</translation>
    </message>
    <message>
        <source>(nepoznat zaposleni, šifra %1)</source>
        <translation>(unknown employee, code %1)</translation>
    </message>
    <message>
        <source>Zaposleni</source>
        <translation>Employee</translation>
    </message>
    <message>
        <source>Stavki</source>
        <translation>Items</translation>
    </message>
    <message>
        <source>Za izmenu</source>
        <translation>To change</translation>
    </message>
    <message>
        <source>Provizija pre</source>
        <translation>Commission before</translation>
    </message>
    <message>
        <source>Provizija posle</source>
        <translation>Commission after</translation>
    </message>
    <message>
        <source>Proizvodi</source>
        <translation>Products</translation>
    </message>
    <message>
        <source>Preračun je izvršen.</source>
        <translation>The recalculation is done.</translation>
    </message>
    <message>
        <source>Spa</source>
        <translation>Spa</translation>
    </message>
    <message>
        <source>Upravljanje Spa centrom</source>
        <translation>Spa centre management</translation>
    </message>
    <message>
        <source>Broj</source>
        <translation>Number</translation>
    </message>
    <message>
        <source>Od datuma</source>
        <translation>From date</translation>
    </message>
    <message>
        <source>Do datuma</source>
        <translation>To date</translation>
    </message>
    <message>
        <source>Partner</source>
        <translation>Partner</translation>
    </message>
    <message>
        <source>Komentar</source>
        <translation>Comment</translation>
    </message>
    <message>
        <source>Polje &quot;Tip rabata&quot; mora imati vrednost!</source>
        <translation>The field &quot;Discount type&quot; must have a value!</translation>
    </message>
    <message>
        <source>Procenat profita po kategoriji</source>
        <translation>Profit percentage by category</translation>
    </message>
    <message>
        <source>Molimo unesite procenat profita za izabranu kategoriju proizvoda</source>
        <translation>Please enter the profit percentage for the chosen product category</translation>
    </message>
    <message>
        <source>Neispravna vrednost procenta profita.</source>
        <translation>Invalid profit percentage.</translation>
    </message>
    <message>
        <source>Procenat profita po proizvodu</source>
        <translation>Profit percentage by product</translation>
    </message>
    <message>
        <source>Molimo unesite procenat profita za izabrani proizvod</source>
        <translation>Please enter the profit percentage for the chosen product</translation>
    </message>
    <message>
        <source>Kategorije</source>
        <translation>Categories</translation>
    </message>
    <message>
        <source>Radni nalog %1 je sačuvan još pri prethodnom pokušaju: veza sa serverom je prekinuta tek pošto ga je server upisao. Nije sačuvan još jednom; prozor prikazuje sačuvani radni nalog.</source>
        <translation>Work order %1 was saved by the previous attempt: the connection to the server was lost only after the server had written it. It was not saved again; the window shows the saved work order.</translation>
    </message>
    <message>
        <source>Radni nalog nije sačuvan, a prozor nije mogao da se vrati u stanje pre pokušaja. Izmene su i dalje nesačuvane: pokušajte ponovo sa &quot;U redu&quot;; ako se ova poruka ponovi, zatvorite prozor sa &quot;Otkaži&quot; i unesite radni nalog ponovo.</source>
        <translation>The work order was not saved, and the window could not be put back as it was before the attempt. The changes are still unsaved: try again with &quot;OK&quot;; if this message comes again, close the window with &quot;Cancel&quot; and enter the work order again.</translation>
    </message>
    <message>
        <source>Preračun je izvršen još pri prethodnom pokušaju: veza sa serverom je prekinuta tek pošto ga je server upisao. Nije ponovljen. Izmenjeno stavki: %1.</source>
        <translation>The recalculation was done by the previous attempt: the connection to the server was lost only after the server had written it. It was not repeated. Items changed: %1.</translation>
    </message>
    <message>
        <source>Preskočeno stavki iz zaključenih obračuna provizije: %1 (njihov procenat ostaje kakav je bio).</source>
        <translation>Items of closed commission settlements skipped: %1 (their percentage stays as it was).</translation>
    </message>
</context>
<context>
    <name>StartFailure</name>
    <message>
        <source>Fascikla servera ne može da se napravi ili koristi (fascikla s podacima: %1). Proverite putanju i prava pristupa, ili pokrenite konzolu s opcijom --datadir i drugom fasciklom.</source>
        <translation>The server folder cannot be created or used (data folder: %1). Check the path and the access rights, or start the console with the option --datadir and another folder.</translation>
    </message>
    <message>
        <source>Server je prijavio grešku (fascikla s podacima: %1). Poslednji redovi njegovog dnevnika grešaka (%2) su u detaljima; otklonite uzrok koji navode.</source>
        <translation>The server reported an error (data folder: %1). The last lines of its error log (%2) are in the details; remove the cause they name.</translation>
    </message>
    <message>
        <source>Nepoznata greška.</source>
        <translation>Unknown error.</translation>
    </message>
    <message>
        <source>Lokalni server baze podataka nije pokrenut. </source>
        <translation>The local database server did not start. </translation>
    </message>
    <message>
        <source>

Kada otklonite uzrok, izaberite „Pokušaj ponovo“; „Izađi“ zatvara konzolu.</source>
        <translation>

When you have removed the cause, choose &quot;Try again&quot;; &quot;Quit&quot; closes the console.</translation>
    </message>
    <message>
        <source>Programi MariaDB servera (mariadbd, mariadb-install-db, mariadb-admin) nisu pronađeni. Instalirajte pakete mariadb-server-core i mariadb-client, ili u promenljivoj SPA_MARIADB_BINDIR navedite fasciklu u kojoj se nalaze.</source>
        <translation>The MariaDB server programs (mariadbd, mariadb-install-db, mariadb-admin) were not found. Install the packages mariadb-server-core and mariadb-client, or name the folder that holds them in the variable SPA_MARIADB_BINDIR.</translation>
    </message>
</context>
<context>
    <name>TSpaAppointmentForm</name>
    <message>
        <source>Termin br. %1</source>
        <translation>Appointment no. %1</translation>
    </message>
    <message>
        <source>Novi termin</source>
        <translation>New appointment</translation>
    </message>
    <message>
        <source>Klijent</source>
        <translation>Client</translation>
    </message>
    <message>
        <source>Izaberi klijenta</source>
        <translation>Choose client</translation>
    </message>
    <message>
        <source>&amp;Klijent</source>
        <translation>Cl&amp;ient</translation>
    </message>
    <message>
        <source>Zaposleni</source>
        <translation>Employee</translation>
    </message>
    <message>
        <source>Izaberi zaposlenog</source>
        <translation>Choose employee</translation>
    </message>
    <message>
        <source>&amp;Zaposleni</source>
        <translation>E&amp;mployee</translation>
    </message>
    <message>
        <source>Usluge</source>
        <translation>Services</translation>
    </message>
    <message>
        <source>Dodaj &amp;uslugu</source>
        <translation>&amp;Add service</translation>
    </message>
    <message>
        <source>Uk&amp;loni uslugu</source>
        <translation>&amp;Remove service</translation>
    </message>
    <message>
        <source>U&amp;sluge</source>
        <translation>&amp;Services</translation>
    </message>
    <message>
        <source>Početak</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>&amp;Početak</source>
        <translation>S&amp;tart</translation>
    </message>
    <message>
        <source> min</source>
        <translation> min</translation>
    </message>
    <message>
        <source>Trajanje</source>
        <translation>Length</translation>
    </message>
    <message>
        <source>&amp;Trajanje</source>
        <translation>&amp;Length</translation>
    </message>
    <message>
        <source>Napomena</source>
        <translation>Note</translation>
    </message>
    <message>
        <source>N&amp;apomena</source>
        <translation>&amp;Note</translation>
    </message>
    <message>
        <source>U r&amp;edu</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Otkaži</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>Dodaj uslugu</source>
        <translation>Add service</translation>
    </message>
    <message>
        <source>Ukloni uslugu</source>
        <translation>Remove service</translation>
    </message>
    <message>
        <source>%1 (%2 min)</source>
        <translation>%1 (%2 min)</translation>
    </message>
    <message>
        <source>Dodajte bar jednu uslugu.</source>
        <translation>Add at least one service.</translation>
    </message>
    <message>
        <source>Zakazati u %1?</source>
        <translation>Book at %1?</translation>
    </message>
</context>
<context>
    <name>TSpaAuditForm</name>
    <message>
        <source>Promene procenata</source>
        <translation>Percentage changes</translation>
    </message>
    <message>
        <source>Zaposleni</source>
        <translation>Employee</translation>
    </message>
    <message>
        <source>Izaberi zaposlenog</source>
        <translation>Choose employee</translation>
    </message>
    <message>
        <source>Svi zaposleni</source>
        <translation>All employees</translation>
    </message>
    <message>
        <source>novo pravilo</source>
        <translation>new rule</translation>
    </message>
    <message>
        <source>izmena pravila</source>
        <translation>rule changed</translation>
    </message>
    <message>
        <source>brisanje pravila</source>
        <translation>rule deleted</translation>
    </message>
    <message>
        <source>preračun</source>
        <translation>recalculation</translation>
    </message>
    <message>
        <source>(zaposleni %1)</source>
        <translation>(employee %1)</translation>
    </message>
    <message>
        <source>(kategorija %1)</source>
        <translation>(category %1)</translation>
    </message>
    <message>
        <source>(proizvod %1)</source>
        <translation>(product %1)</translation>
    </message>
    <message>
        <source>Promena: %1</source>
        <translation>Changes: %1</translation>
    </message>
    <message>
        <source>zaključen obračun</source>
        <translation>settlement closed</translation>
    </message>
    <message>
        <source>ponovo otvoren obračun</source>
        <translation>settlement reopened</translation>
    </message>
    <message>
        <source>razlog: %1</source>
        <translation>reason: %1</translation>
    </message>
</context>
<context>
    <name>TSpaBook</name>
    <message>
        <source>Zakazan</source>
        <translation>Booked</translation>
    </message>
    <message>
        <source>Stigao</source>
        <translation>Arrived</translation>
    </message>
    <message>
        <source>Naplaćen</source>
        <translation>Checked out</translation>
    </message>
    <message>
        <source>Nije došao</source>
        <translation>No-show</translation>
    </message>
    <message>
        <source>Otkazan</source>
        <translation>Cancelled</translation>
    </message>
    <message>
        <source>Izaberite zaposlenog.</source>
        <translation>Choose an employee.</translation>
    </message>
    <message>
        <source>Unesite početak termina.</source>
        <translation>Enter the start of the appointment.</translation>
    </message>
    <message>
        <source>Trajanje termina mora biti od 1 do %1 minuta.</source>
        <translation>An appointment lasts from 1 to %1 minutes.</translation>
    </message>
    <message>
        <source>Termin je u međuvremenu promenjen ili obrisan; osvežite raspored.</source>
        <translation>The appointment was changed or deleted meanwhile; refresh the book.</translation>
    </message>
    <message>
        <source>Termin više nije označen kao „Stigao” (promenjen je u međuvremenu); radni nalog nije sačuvan. Otkažite ga i osvežite raspored.</source>
        <translation>The appointment is no longer marked “Arrived” (it was changed meanwhile); the work order was not saved. Cancel it and refresh the book.</translation>
    </message>
    <message>
        <source>Zaposleni već ima termin u to vreme: %1, %2–%3 (termin br. %4).</source>
        <translation>The employee already has an appointment at that time: %1, %2–%3 (appointment no. %4).</translation>
    </message>
    <message>
        <source>bez klijenta</source>
        <translation>no client</translation>
    </message>
    <message>
        <source>Zaposleni već ima termin u to vreme.</source>
        <translation>The employee already has an appointment at that time.</translation>
    </message>
    <message>
        <source>Prvi slobodan termin: %1.</source>
        <translation>First free start: %1.</translation>
    </message>
    <message>
        <source>U narednih %1 dana nema slobodnog termina te dužine.</source>
        <translation>There is no free time of that length in the next %1 days.</translation>
    </message>
</context>
<context>
    <name>TSpaBookForm</name>
    <message>
        <source>Raspored</source>
        <translation>Appointments</translation>
    </message>
    <message>
        <source>&lt; &amp;Prethodni</source>
        <translation>&lt; &amp;Previous</translation>
    </message>
    <message>
        <source>&amp;Danas</source>
        <translation>&amp;Today</translation>
    </message>
    <message>
        <source>&amp;Sledeći &gt;</source>
        <translation>Ne&amp;xt &gt;</translation>
    </message>
    <message>
        <source>Datu&amp;m...</source>
        <translation>&amp;Date...</translation>
    </message>
    <message>
        <source>N&amp;edelja</source>
        <translation>&amp;Week</translation>
    </message>
    <message>
        <source>&amp;Zakaži</source>
        <translation>&amp;Book</translation>
    </message>
    <message>
        <source>St&amp;igao</source>
        <translation>&amp;Arrived</translation>
    </message>
    <message>
        <source>&amp;Naplati</source>
        <translation>&amp;Check out</translation>
    </message>
    <message>
        <source>Ni&amp;je došao</source>
        <translation>No-s&amp;how</translation>
    </message>
    <message>
        <source>Otkaži &amp;termin</source>
        <translation>Ca&amp;ncel appointment</translation>
    </message>
    <message>
        <source>Dnevni &amp;list</source>
        <translation>Day &amp;sheet</translation>
    </message>
    <message>
        <source>Nis&amp;u došli</source>
        <translation>No-shows &amp;list</translation>
    </message>
    <message>
        <source>&amp;Radno vreme</source>
        <translation>Wor&amp;king hours</translation>
    </message>
    <message>
        <source>Trajanje uslu&amp;ge</source>
        <translation>Service len&amp;gth</translation>
    </message>
    <message>
        <source>Zatvori</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Zat&amp;vori</source>
        <translation>Clos&amp;e</translation>
    </message>
    <message>
        <source>&amp;Otvori</source>
        <translation>&amp;Open</translation>
    </message>
    <message>
        <source>D&amp;an</source>
        <translation>Da&amp;y</translation>
    </message>
    <message>
        <source>%1, nedelja %2 – %3</source>
        <translation>%1, week %2 – %3</translation>
    </message>
    <message>
        <source>Učitavanje je prekinuto; „Danas”, „Prethodni” ili „Sledeći” učitava ponovo.</source>
        <translation>Loading was stopped; “Today”, “Previous” or “Next” loads again.</translation>
    </message>
    <message>
        <source>Termina: %1</source>
        <translation>Appointments: %1</translation>
    </message>
    <message>
        <source>: slobodno (Enter zakazuje)</source>
        <translation>: free (Enter books)</translation>
    </message>
    <message>
        <source>Termin je „%1” i više se ne menja.</source>
        <translation>The appointment is “%1” and no longer changes.</translation>
    </message>
    <message>
        <source>Termin je u međuvremenu promenjen; raspored je osvežen.</source>
        <translation>The appointment was changed meanwhile; the book has been refreshed.</translation>
    </message>
    <message>
        <source>Otkazati termin: %1?</source>
        <translation>Cancel the appointment: %1?</translation>
    </message>
    <message>
        <source>Klijent nije došao: %1?</source>
        <translation>The client did not come: %1?</translation>
    </message>
    <message>
        <source>Naplaćuje se termin klijenta koji je stigao („Stigao”); ovaj termin je „%1”.</source>
        <translation>Only an appointment whose client has arrived (“Arrived”) is checked out; this one is “%1”.</translation>
    </message>
    <message>
        <source>obrisan</source>
        <translation>deleted</translation>
    </message>
    <message>
        <source>Usluga „%1” više nije među proizvodima; naplatite je u radnom nalogu.</source>
        <translation>The service “%1” is no longer among the products; charge it in a work order.</translation>
    </message>
    <message>
        <source>Radno vreme</source>
        <translation>Working hours</translation>
    </message>
    <message>
        <source>Radno vreme (od-do, na primer 08:00-20:00):</source>
        <translation>Working hours (from-to, for example 08:00-20:00):</translation>
    </message>
    <message>
        <source>Radno vreme se piše kao „08:00-20:00”, u četvrtima sata, s početkom pre kraja.</source>
        <translation>Working hours are written as “08:00-20:00”, in quarter hours, the start before the end.</translation>
    </message>
    <message>
        <source>Trajanje usluge</source>
        <translation>Service length</translation>
    </message>
    <message>
        <source>Uobičajeno trajanje usluge „%1” u minutima:</source>
        <translation>The usual length of the service “%1” in minutes:</translation>
    </message>
    <message>
        <source>Trajanje je ceo broj minuta od 5 do %1.</source>
        <translation>The length is a whole number of minutes from 5 to %1.</translation>
    </message>
    <message>
        <source>Zakazati u %1?</source>
        <translation>Book at %1?</translation>
    </message>
</context>
<context>
    <name>TSpaBookListForm</name>
    <message>
        <source>Dnevni list</source>
        <translation>Day sheet</translation>
    </message>
    <message>
        <source>Nisu došli</source>
        <translation>No-shows</translation>
    </message>
    <message>
        <source>Zaposleni</source>
        <translation>Employee</translation>
    </message>
    <message>
        <source>Izaberi zaposlenog</source>
        <translation>Choose employee</translation>
    </message>
    <message>
        <source>Svi zaposleni</source>
        <translation>All employees</translation>
    </message>
    <message>
        <source>Termina: %1, ukupno %2 h %3 min</source>
        <translation>Appointments: %1, in all %2 h %3 min</translation>
    </message>
    <message>
        <source>Nedolazaka: %1</source>
        <translation>No-shows: %1</translation>
    </message>
</context>
<context>
    <name>TSpaBookModel</name>
    <message>
        <source>slobodno</source>
        <translation>free</translation>
    </message>
    <message>
        <source>(bez klijenta)</source>
        <translation>(no client)</translation>
    </message>
    <message>
        <source>%1, %2, %3, %4%5</source>
        <translation>%1, %2, %3, %4%5</translation>
    </message>
    <message>
        <source>ponedeljak</source>
        <translation>Monday</translation>
    </message>
    <message>
        <source>utorak</source>
        <translation>Tuesday</translation>
    </message>
    <message>
        <source>sreda</source>
        <translation>Wednesday</translation>
    </message>
    <message>
        <source>četvrtak</source>
        <translation>Thursday</translation>
    </message>
    <message>
        <source>petak</source>
        <translation>Friday</translation>
    </message>
    <message>
        <source>subota</source>
        <translation>Saturday</translation>
    </message>
    <message>
        <source>nedelja</source>
        <translation>Sunday</translation>
    </message>
    <message>
        <source>pon</source>
        <translation>Mon</translation>
    </message>
    <message>
        <source>uto</source>
        <translation>Tue</translation>
    </message>
    <message>
        <source>sre</source>
        <translation>Wed</translation>
    </message>
    <message>
        <source>čet</source>
        <translation>Thu</translation>
    </message>
    <message>
        <source>pet</source>
        <translation>Fri</translation>
    </message>
    <message>
        <source>sub</source>
        <translation>Sat</translation>
    </message>
    <message>
        <source>ned</source>
        <translation>Sun</translation>
    </message>
</context>
<context>
    <name>TSpaCommissionForm</name>
    <message>
        <source>Ukupno: stavki %1, vrednost %2, zarada %3</source>
        <translation>Total: %1 items, value %2, commission %3</translation>
    </message>
    <message>
        <source>Zarada zaposlenih</source>
        <translation>Employee commission</translation>
    </message>
    <message>
        <source>Zaposleni</source>
        <translation>Employee</translation>
    </message>
    <message>
        <source>Izaberi zaposlenog</source>
        <translation>Choose employee</translation>
    </message>
    <message>
        <source>Svi zaposleni</source>
        <translation>All employees</translation>
    </message>
    <message>
        <source>Zarada po zaposlenima</source>
        <translation>Commission per employee</translation>
    </message>
    <message>
        <source>(bez zaposlenog)</source>
        <translation>(no employee)</translation>
    </message>
    <message>
        <source>(zaposleni %1)</source>
        <translation>(employee %1)</translation>
    </message>
</context>
<context>
    <name>TSpaCommissionItemsForm</name>
    <message>
        <source>Zarada: %1</source>
        <translation>Commission: %1</translation>
    </message>
    <message>
        <source>Stavke zaposlenog</source>
        <translation>Employee&apos;s items</translation>
    </message>
</context>
<context>
    <name>TSpaDM</name>
    <message>
        <source>Datum i vreme</source>
        <translation>Date and time</translation>
    </message>
    <message>
        <source>Broj</source>
        <translation>Number</translation>
    </message>
    <message>
        <source>Komentar</source>
        <translation>Comment</translation>
    </message>
    <message>
        <source>Plaćanje</source>
        <translation>Payment</translation>
    </message>
    <message>
        <source>Proizvod</source>
        <translation>Product</translation>
    </message>
    <message>
        <source>Rabat</source>
        <translation>Discount</translation>
    </message>
    <message>
        <source>Količina</source>
        <translation>Quantity</translation>
    </message>
    <message>
        <source>Cena</source>
        <translation>Price</translation>
    </message>
    <message>
        <source>Vrednost</source>
        <translation>Value</translation>
    </message>
    <message>
        <source>Porez</source>
        <translation>Tax</translation>
    </message>
    <message>
        <source>R.b.</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>Procenat</source>
        <translation>Percent</translation>
    </message>
    <message>
        <source>Vred.+PDV</source>
        <translation>Value+VAT</translation>
    </message>
    <message>
        <source>Kod</source>
        <translation>Code</translation>
    </message>
    <message>
        <source>Zaposleni</source>
        <translation>Employee</translation>
    </message>
    <message>
        <source>Kategorija proizvoda</source>
        <translation>Product category</translation>
    </message>
    <message>
        <source>Saldo</source>
        <translation>Balance</translation>
    </message>
    <message>
        <source>TR</source>
        <translation>DT</translation>
    </message>
    <message>
        <source>Samo menadžer sme da menja procente profita, da ih preračunava i da briše radne naloge.</source>
        <translation>Only a manager may change profit percentages, recalculate them and delete work orders.</translation>
    </message>
    <message>
        <source>Stavki</source>
        <translation>Items</translation>
    </message>
    <message>
        <source>Zarada</source>
        <translation>Commission</translation>
    </message>
    <message>
        <source>Klijent</source>
        <translation>Client</translation>
    </message>
    <message>
        <source>Rb.</source>
        <translation>No.</translation>
    </message>
    <message>
        <source>Opis</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Duguje</source>
        <translation>Debit</translation>
    </message>
    <message>
        <source>Potražuje</source>
        <translation>Credit</translation>
    </message>
    <message>
        <source>Vreme</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Nalog</source>
        <translation>Account</translation>
    </message>
    <message>
        <source>Promena</source>
        <translation>Change</translation>
    </message>
    <message>
        <source>Kat./proizvod</source>
        <translation>Cat./product</translation>
    </message>
    <message>
        <source>Stari %</source>
        <translation>Old %</translation>
    </message>
    <message>
        <source>Novi %</source>
        <translation>New %</translation>
    </message>
    <message>
        <source>Period</source>
        <translation>Period</translation>
    </message>
    <message>
        <source>Zarada pre</source>
        <translation>Commission before</translation>
    </message>
    <message>
        <source>Zarada posle</source>
        <translation>Commission after</translation>
    </message>
    <message>
        <source>Osnovica</source>
        <translation>Base</translation>
    </message>
    <message>
        <source>Provizija</source>
        <translation>Commission</translation>
    </message>
    <message>
        <source>Obračun</source>
        <translation>Settlement</translation>
    </message>
    <message>
        <source>Od datuma</source>
        <translation>From date</translation>
    </message>
    <message>
        <source>Do datuma</source>
        <translation>To date</translation>
    </message>
    <message>
        <source>Zaključen</source>
        <translation>Closed</translation>
    </message>
    <message>
        <source>Period je zaključen obračunom provizije, pa stavke, datum i brisanje ovog radnog naloga nisu dozvoljeni, a u taj period ne može da se doda ni stavka ni radni nalog. Ispravku unesite kao nov radni nalog u otvorenom periodu (povraćaj sa negativnom količinom).</source>
        <translation>The period is closed by a commission settlement, so this work order's items, date and deletion cannot be changed, and no item or work order can be added to that period. Enter the correction as a new work order in an open period (a return with a negative quantity).</translation>
    </message>
    <message>
        <source>Obračun nije zaključen jer se period preklapa sa već zaključenim obračunom. Izaberite period posle poslednjeg obračuna.</source>
        <translation>The settlement was not closed because the period overlaps a settlement already closed. Choose a period after the last settlement.</translation>
    </message>
    <message>
        <source>Obračun nije zaključen jer period nije ispravan: početak mora biti pre kraja, a period najviše godinu dana.</source>
        <translation>The settlement was not closed because the period is not valid: the start must come before the end, and a period is at most a year.</translation>
    </message>
    <message>
        <source>Obračun nije ponovo otvoren jer postoji noviji zaključen obračun. Prvo ponovo otvorite sve novije.</source>
        <translation>The settlement was not reopened because a later settlement is still closed. Reopen every later one first.</translation>
    </message>
    <message>
        <source>Obračun nije ponovo otvoren jer razlog nije naveden. Upišite razlog.</source>
        <translation>The settlement was not reopened because no reason was given. Enter the reason.</translation>
    </message>
    <message>
        <source>Obračun nije ponovo otvoren jer više ne postoji (možda ga je drugi korisnik upravo ponovo otvorio). Osvežite spisak obračuna.</source>
        <translation>The settlement was not reopened because it no longer exists (perhaps another user has just reopened it). Refresh the list of settlements.</translation>
    </message>
    <message>
        <source>Vezu sa obračunom provizije upisuju samo zaključenje i ponovno otvaranje obračuna.</source>
        <translation>Only closing and reopening a settlement write the link to a commission settlement.</translation>
    </message>
    <message>
        <source>Iz rasporeda</source>
        <translation>From the book</translation>
    </message>
    <message>
        <source>Početak</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Kraj</source>
        <translation>End</translation>
    </message>
    <message>
        <source>Usluge</source>
        <translation>Services</translation>
    </message>
    <message>
        <source>Stanje</source>
        <translation>State</translation>
    </message>
    <message>
        <source>Napomena</source>
        <translation>Note</translation>
    </message>
</context>
<context>
    <name>TSpaDetailForm</name>
    <message>
        <source>Radni nalog</source>
        <translation>Work order</translation>
    </message>
    <message>
        <source>Broj*</source>
        <translation>Number*</translation>
    </message>
    <message>
        <source>Datum*</source>
        <translation>Date*</translation>
    </message>
    <message>
        <source>Partner</source>
        <translation>Partner</translation>
    </message>
    <message>
        <source>Komentar</source>
        <translation>Comment</translation>
    </message>
    <message>
        <source>Plaćanje</source>
        <translation>Payment</translation>
    </message>
    <message>
        <source>Ukupno:</source>
        <translation>Total:</translation>
    </message>
    <message>
        <source>Ukupno sa PDV:</source>
        <translation>Total with VAT:</translation>
    </message>
    <message>
        <source>Dodaj stavku</source>
        <translation>Add item</translation>
    </message>
    <message>
        <source>Novi broj</source>
        <translation>New number</translation>
    </message>
    <message>
        <source>Izaberi datum</source>
        <translation>Choose date</translation>
    </message>
    <message>
        <source>Izaberi partnera</source>
        <translation>Choose partner</translation>
    </message>
    <message>
        <source>Plaćanje jednako ukupnom iznosu sa PDV</source>
        <translation>Payment equal to the total with VAT</translation>
    </message>
    <message>
        <source>Stavke radnog naloga</source>
        <translation>Work order items</translation>
    </message>
    <message>
        <source>&amp;Dodaj stavku</source>
        <translation>Add &amp;item</translation>
    </message>
    <message>
        <source>Zaključeno obračunom provizije %1: menja se samo plaćanje. Ispravku unesite kao nov radni nalog u otvorenom periodu.</source>
        <translation>Closed by commission settlement %1: only the payment can change. Enter a correction as a new work order in an open period.</translation>
    </message>
</context>
<context>
    <name>TSpaNavigatorForm</name>
    <message>
        <source>Uslovi pretrage</source>
        <translation>Search conditions</translation>
    </message>
    <message>
        <source>Pretraga je prekinuta, pa lista nema redova. Za novi pokušaj izaberite „%1“.</source>
        <translation>The search was stopped, so the list has no rows. To try again, choose “%1”.</translation>
    </message>
    <message>
        <source>Pretraga nije uspela, pa lista nema redova. Za novi pokušaj izaberite „%1“.</source>
        <translation>The search failed, so the list has no rows. To try again, choose “%1”.</translation>
    </message>
</context>
<context>
    <name>TSpaPartnerDetailForm</name>
    <message>
        <source>Partner</source>
        <translation>Partner</translation>
    </message>
    <message>
        <source>&amp;Prikaži</source>
        <translation>&amp;Show</translation>
    </message>
    <message>
        <source>Od datuma</source>
        <translation>From date</translation>
    </message>
    <message>
        <source>Do datuma</source>
        <translation>To date</translation>
    </message>
    <message>
        <source>Š&amp;tampaj</source>
        <translation>&amp;Print</translation>
    </message>
    <message>
        <source>&amp;Zatvori</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>Izaberi datum od</source>
        <translation>Choose start date</translation>
    </message>
    <message>
        <source>Izaberi datum do</source>
        <translation>Choose end date</translation>
    </message>
    <message>
        <source>Radni nalozi partnera</source>
        <translation>Partner&apos;s work orders</translation>
    </message>
    <message>
        <source>&amp;Kartica</source>
        <translation>S&amp;tatement</translation>
    </message>
</context>
<context>
    <name>TSpaPartnerForm</name>
    <message>
        <source>Partneri</source>
        <translation>Partners</translation>
    </message>
    <message>
        <source>Partner</source>
        <translation>Partner</translation>
    </message>
    <message>
        <source>Š&amp;tampaj</source>
        <translation>&amp;Print</translation>
    </message>
    <message>
        <source>&amp;Zatvori</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>Izaberi partnera</source>
        <translation>Choose partner</translation>
    </message>
    <message>
        <source>Salda partnera</source>
        <translation>Partner balances</translation>
    </message>
    <message>
        <source>&amp;Kartica</source>
        <translation>S&amp;tatement</translation>
    </message>
    <message>
        <source>&amp;Osveži</source>
        <translation>&amp;Refresh</translation>
    </message>
</context>
<context>
    <name>TSpaPaySlipForm</name>
    <message>
        <source>Platni listić: %1</source>
        <translation>Pay slip: %1</translation>
    </message>
    <message>
        <source>Stavke platnog listića</source>
        <translation>Pay slip items</translation>
    </message>
    <message>
        <source>%1, %2: %3</source>
        <translation>%1, %2: %3</translation>
    </message>
</context>
<context>
    <name>TSpaProfitForm</name>
    <message>
        <source>Procenat profita</source>
        <translation>Profit percentage</translation>
    </message>
    <message>
        <source>Š&amp;tampaj</source>
        <translation>&amp;Print</translation>
    </message>
    <message>
        <source>Zaposleni</source>
        <translation>Employee</translation>
    </message>
    <message>
        <source>Preračunaj</source>
        <translation>Recalculate</translation>
    </message>
    <message>
        <source>Od datuma</source>
        <translation>From date</translation>
    </message>
    <message>
        <source>Do datuma</source>
        <translation>To date</translation>
    </message>
    <message>
        <source>&amp;Zatvori</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>Izaberi zaposlenog</source>
        <translation>Choose employee</translation>
    </message>
    <message>
        <source>Izaberi datum od</source>
        <translation>Choose start date</translation>
    </message>
    <message>
        <source>Izaberi datum do</source>
        <translation>Choose end date</translation>
    </message>
    <message>
        <source>Procenti po kategorijama proizvoda</source>
        <translation>Percentages by product category</translation>
    </message>
    <message>
        <source>Procenti po proizvodima</source>
        <translation>Percentages by product</translation>
    </message>
    <message>
        <source>&amp;Dodaj</source>
        <translation>&amp;Add</translation>
    </message>
    <message>
        <source>&amp;Uredi</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>&amp;Izbriši</source>
        <translation>De&amp;lete</translation>
    </message>
    <message>
        <source>D&amp;odaj</source>
        <translation>A&amp;dd</translation>
    </message>
    <message>
        <source>U&amp;redi</source>
        <translation>Ed&amp;it</translation>
    </message>
    <message>
        <source>Iz&amp;briši</source>
        <translation>Dele&amp;te</translation>
    </message>
    <message>
        <source>Šta&amp;mpaj</source>
        <translation>Pri&amp;nt</translation>
    </message>
    <message>
        <source>&amp;Preračunaj</source>
        <translation>&amp;Recalculate</translation>
    </message>
    <message>
        <source>CS&amp;V</source>
        <translation>Exp&amp;ort</translation>
    </message>
</context>
<context>
    <name>TSpaRecalcPreviewForm</name>
    <message>
        <source>&amp;Upiši</source>
        <translation>&amp;Write</translation>
    </message>
    <message>
        <source>Š&amp;tampaj</source>
        <translation>&amp;Print</translation>
    </message>
    <message>
        <source>&amp;Otkaži</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>Stavke sa novim procentom zarade</source>
        <translation>Items with a new profit percentage</translation>
    </message>
</context>
<context>
    <name>TSpaReportFrame</name>
    <message>
        <source>&amp;Prikaži</source>
        <translation>&amp;Show</translation>
    </message>
    <message>
        <source>Od datuma</source>
        <translation>From date</translation>
    </message>
    <message>
        <source>Izaberi datum od</source>
        <translation>Choose start date</translation>
    </message>
    <message>
        <source>Do datuma</source>
        <translation>To date</translation>
    </message>
    <message>
        <source>Izaberi datum do</source>
        <translation>Choose end date</translation>
    </message>
    <message>
        <source>Š&amp;tampaj</source>
        <translation>&amp;Print</translation>
    </message>
    <message>
        <source>&amp;Zatvori</source>
        <translation>&amp;Close</translation>
    </message>
    <message>
        <source>Datum nije ispravan: upišite ga kao gggg-mm-dd ili ga izaberite sa &quot;...&quot;.</source>
        <translation>The date is not valid: type it as yyyy-mm-dd or choose it with &quot;...&quot;.</translation>
    </message>
    <message>
        <source>Datum do je pre datuma od.</source>
        <translation>The end date is before the start date.</translation>
    </message>
    <message>
        <source>&amp;Osveži</source>
        <translation>&amp;Refresh</translation>
    </message>
    <message>
        <source>Učitavanje je prekinuto, pa tabela nema redova. Za novi pokušaj izaberite „%1“.</source>
        <translation>The load was stopped, so the table has no rows. To try again, choose “%1”.</translation>
    </message>
    <message>
        <source>Učitavanje nije uspelo, pa tabela nema redova. Za novi pokušaj izaberite „%1“.</source>
        <translation>The load failed, so the table has no rows. To try again, choose “%1”.</translation>
    </message>
</context>
<context>
    <name>TSpaSelectProductForm</name>
    <message>
        <source>Izaberite proizvod</source>
        <translation>Choose a product</translation>
    </message>
    <message>
        <source>Traži:</source>
        <translation>Search:</translation>
    </message>
    <message>
        <source>Proizvodi</source>
        <translation>Products</translation>
    </message>
</context>
<context>
    <name>TSpaSettlementForm</name>
    <message>
        <source>stavki %1, osnovica %2, provizija %3</source>
        <translation>items %1, base %2, commission %3</translation>
    </message>
    <message>
        <source>Obračun provizije %1</source>
        <translation>Commission settlement %1</translation>
    </message>
    <message>
        <source>Obračun provizije</source>
        <translation>Commission settlement</translation>
    </message>
    <message>
        <source>Provizija po zaposlenima</source>
        <translation>Commission per employee</translation>
    </message>
    <message>
        <source>Platni &amp;listić</source>
        <translation>Pa&amp;y slip</translation>
    </message>
    <message>
        <source>Za&amp;ključi</source>
        <translation>Clos&amp;e period</translation>
    </message>
    <message>
        <source>Ponovo &amp;otvori</source>
        <translation>&amp;Reopen</translation>
    </message>
    <message>
        <source>O&amp;bračuni</source>
        <translation>Settle&amp;ments</translation>
    </message>
    <message>
        <source>Samo menadžer sme da zaključuje i ponovo otvara obračun provizije.</source>
        <translation>Only a manager may close and reopen a commission settlement.</translation>
    </message>
    <message>
        <source>Zaključen obračun: %1</source>
        <translation>Closed settlement: %1</translation>
    </message>
    <message>
        <source>Pregled, još nije zaključeno: %1</source>
        <translation>Preview, not closed yet: %1</translation>
    </message>
    <message>
        <source>Zaključiti obračun provizije za period %1? Stavke tog perioda posle toga ne mogu da se menjaju dok se obračun ponovo ne otvori.</source>
        <translation>Close the commission settlement for the period %1? The items of that period cannot change afterwards until the settlement is reopened.</translation>
    </message>
    <message>
        <source>Ponovo otvori obračun</source>
        <translation>Reopen settlement</translation>
    </message>
    <message>
        <source>Razlog ponovnog otvaranja obračuna %1 (%2):</source>
        <translation>Reason for reopening settlement %1 (%2):</translation>
    </message>
</context>
<context>
    <name>TSpaSettlementListForm</name>
    <message>
        <source>Obračuni provizije</source>
        <translation>Commission settlements</translation>
    </message>
    <message>
        <source>Zaključeni obračuni</source>
        <translation>Closed settlements</translation>
    </message>
    <message>
        <source>Otvo&amp;ri</source>
        <translation>Ope&amp;n</translation>
    </message>
    <message>
        <source>Obračuna: %1, provizija ukupno %2</source>
        <translation>Settlements: %1, commission in total %2</translation>
    </message>
</context>
<context>
    <name>TSpaStatementForm</name>
    <message>
        <source>Kartica partnera</source>
        <translation>Partner statement</translation>
    </message>
    <message>
        <source>Partner</source>
        <translation>Partner</translation>
    </message>
    <message>
        <source>Izaberi partnera</source>
        <translation>Choose partner</translation>
    </message>
    <message>
        <source>Promene na kartici partnera</source>
        <translation>Partner statement lines</translation>
    </message>
    <message>
        <source>Početno stanje</source>
        <translation>Opening balance</translation>
    </message>
    <message>
        <source>Radni nalog</source>
        <translation>Work order</translation>
    </message>
    <message>
        <source>Plaćanje</source>
        <translation>Payment</translation>
    </message>
    <message>
        <source>Stanje na kraju</source>
        <translation>Closing balance</translation>
    </message>
    <message>
        <source>Kartica partnera: %1</source>
        <translation>Partner statement: %1</translation>
    </message>
</context>
<context>
    <name>TSpaViewerForm</name>
    <message>
        <source>Dodaj</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Uredi</source>
        <translation>Edit</translation>
    </message>
    <message>
        <source>Izbriši</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Partneri</source>
        <translation>Partners</translation>
    </message>
    <message>
        <source>Profit</source>
        <translation>Profit</translation>
    </message>
    <message>
        <source>Komande radnih naloga</source>
        <translation>Work order commands</translation>
    </message>
    <message>
        <source>Radni nalozi</source>
        <translation>Work orders</translation>
    </message>
    <message>
        <source>Zarada</source>
        <translation>Commission</translation>
    </message>
    <message>
        <source>Promene</source>
        <translation>Changes</translation>
    </message>
    <message>
        <source>Obračun</source>
        <translation>Settlement</translation>
    </message>
    <message>
        <source>Raspored</source>
        <translation>Appointments</translation>
    </message>
</context>
<context>
    <name>ValueListEditor</name>
    <message>
        <source>Ključ</source>
        <translation>Key</translation>
    </message>
    <message>
        <source>Vrednost</source>
        <translation>Value</translation>
    </message>
</context>
<context>
    <name>console::ChooserDialog</name>
    <message>
        <source>&amp;Traži:</source>
        <translation>&amp;Search:</translation>
    </message>
    <message>
        <source>&amp;U redu</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Otkaži</source>
        <translation>&amp;Cancel</translation>
    </message>
</context>
<context>
    <name>console::HelpWindow</name>
    <message>
        <source>Uputstvo</source>
        <translation>User guide</translation>
    </message>
    <message>
        <source>Pretraga (Enter: dalje)</source>
        <translation>Search (Enter: next)</translation>
    </message>
    <message>
        <source>Nije pronađeno: „%1“</source>
        <translation>Not found: “%1”</translation>
    </message>
</context>
<context>
    <name>console::LoginDialog</name>
    <message>
        <source>Prijava</source>
        <translation>Log in</translation>
    </message>
    <message>
        <source>Server:</source>
        <translation>Server:</translation>
    </message>
    <message>
        <source>Korisnik:</source>
        <translation>User:</translation>
    </message>
    <message>
        <source>Lozinka:</source>
        <translation>Password:</translation>
    </message>
    <message>
        <source>&amp;U redu</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Otkaži</source>
        <translation>&amp;Cancel</translation>
    </message>
</context>
<context>
    <name>console::MainWindow</name>
    <message>
        <source>Konzola</source>
        <translation>Console</translation>
    </message>
    <message>
        <source>Nema učitanih modula.</source>
        <translation>No modules are loaded.</translation>
    </message>
    <message>
        <source>&amp;Konzola</source>
        <translation>&amp;Console</translation>
    </message>
    <message>
        <source>&amp;Prijava...</source>
        <translation>&amp;Log in...</translation>
    </message>
    <message>
        <source>Š&amp;tampa...</source>
        <translation>&amp;Print...</translation>
    </message>
    <message>
        <source>&amp;Izlaz</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>&amp;Akcije</source>
        <translation>&amp;Actions</translation>
    </message>
    <message>
        <source>&amp;Moduli</source>
        <translation>&amp;Modules</translation>
    </message>
    <message>
        <source>&amp;Prikaz</source>
        <translation>&amp;View</translation>
    </message>
    <message>
        <source>&amp;Navigator</source>
        <translation>&amp;Navigator</translation>
    </message>
    <message>
        <source>P&amp;omoć</source>
        <translation>&amp;Help</translation>
    </message>
    <message>
        <source>&amp;Uputstvo</source>
        <translation>&amp;User guide</translation>
    </message>
    <message>
        <source>&amp;O programu</source>
        <translation>&amp;About</translation>
    </message>
    <message>
        <source>O &amp;Qt-u</source>
        <translation>About &amp;Qt</translation>
    </message>
    <message>
        <source>Niste prijavljeni. Prijavite se komandom „Prijava“ u meniju „Konzola“.</source>
        <translation>You are not logged in. Log in with &quot;Log in&quot; in the &quot;Console&quot; menu.</translation>
    </message>
    <message>
        <source>Spa centar (%1)
Verzija %2

Radni nalozi, procenti zarade zaposlenih i salda partnera spa centra.</source>
        <translation>Spa centre (%1)
Version %2

The spa centre&apos;s work orders, employees&apos; earning percentages and partner balances.</translation>
    </message>
    <message>
        <source>Moduli</source>
        <translation>Modules</translation>
    </message>
    <message>
        <source>Izvoz u &amp;CSV...</source>
        <translation>Export to &amp;CSV...</translation>
    </message>
    <message>
        <source>Izvoz aktivne tabele u CSV datoteku za tabelarne programe</source>
        <translation>Export the active table to a CSV file for spreadsheets</translation>
    </message>
    <message>
        <source>Nema aktivne tabele za izvoz.</source>
        <translation>There is no active table to export.</translation>
    </message>
    <message>
        <source>Uputstvo nije instalirano (traži se datoteka %1 u share/doc/spa-console).</source>
        <translation>The user guide is not installed (the file %1 is looked for in share/doc/spa-console).</translation>
    </message>
    <message>
        <source>Uputstvo %1 nije moguće pročitati.</source>
        <translation>The user guide %1 cannot be read.</translation>
    </message>
</context>
<context>
    <name>console::StartFailureDialog</name>
    <message>
        <source>&amp;Pokušaj ponovo</source>
        <translation>&amp;Try again</translation>
    </message>
    <message>
        <source>&amp;Izađi</source>
        <translation>&amp;Quit</translation>
    </message>
    <message>
        <source>Lokalni server baze podataka</source>
        <translation>Local database server</translation>
    </message>
    <message>
        <source>&amp;Detalji:</source>
        <translation>&amp;Details:</translation>
    </message>
</context>
<context>
    <name>host::TCustomDetailForm</name>
    <message>
        <source>Opšte</source>
        <translation>General</translation>
    </message>
    <message>
        <source>&amp;U redu</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Primeni</source>
        <translation>&amp;Apply</translation>
    </message>
    <message>
        <source>&amp;Otkaži</source>
        <translation>&amp;Cancel</translation>
    </message>
</context>
<context>
    <name>host::TCustomNavigatorForm</name>
    <message>
        <source>&amp;Traži</source>
        <translation>&amp;Find</translation>
    </message>
</context>
<context>
    <name>host::TCustomViewerForm</name>
    <message>
        <source>Kolone...</source>
        <translation>Columns...</translation>
    </message>
    <message>
        <source>Kolone</source>
        <translation>Columns</translation>
    </message>
    <message>
        <source>&amp;U redu</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Otkaži</source>
        <translation>&amp;Cancel</translation>
    </message>
</context>
<context>
    <name>ui::DBGrid</name>
    <message>
        <source>Izaberi</source>
        <translation>Choose</translation>
    </message>
</context>
</TS>
