// The sibling modules' data side: schema and demo data, product lookup rules,
// the users table and the SQL script splitter.

#include "console/modules/siblingmodules.h"
#include "platform/db/sqlscript.h"

#include "platform/db/connection.h"
#include "tests/support/testdatabase.h"

#include <gtest/gtest.h>

// The tests run the sibling modules' data side against a test database, and the SQL splitter on
// plain strings. A SiblingModules object is built on a connection, and applySchema has to run
// before anything touches a table; after that the tests either write rows themselves or load the
// demo data. Products are searched through the interface that productModule obtains, on the same
// connection, so session settings changed by a test reach the search too. The QString printer
// stays outside the unnamed namespace because GoogleTest finds it by argument-dependent lookup.
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

using console::SiblingModules;

// The table name is pasted into the SQL text, since an identifier cannot be a bound parameter;
// callers pass fixed names only.
qlonglong count(db::Connection &c, const QString &table)
{
    return c.query(QStringLiteral("SELECT COUNT(*) FROM ") + table).rows.at(0).int64(0);
}

// getModule hands over a counted reference, which adopt takes without adding another;
// queryInterface then gives the typed reference that is returned. When the lookup is refused the
// result is empty, so callers check it before use.
host::HostRef<host::IProductModule> productModule(SiblingModules &modules)
{
    host::IInterface *found = nullptr;
    if (!modules.getModule(host::IProductModule::IID, &found))
        return {};
    return host::queryInterface<host::IProductModule>(host::HostRef<host::IInterface>::adopt(found));
}

TEST(SiblingSchema, AppliesTwiceAndLoadsDemoOnce)
{
    spatest::TestDatabase db;
    SiblingModules modules(&db.connection());
    modules.applySchema();
    ASSERT_NO_THROW(modules.applySchema());

    ASSERT_TRUE(modules.loadDemoData());
    const QStringList tables = {"tax", "partner", "product", "categorypr",
                                "productcategorypr", "employee"};
    // Counts kept from the first load show whether a second one adds rows even though it reports
    // false. The check for more than zero keeps the later comparison from passing on empty tables.
    std::vector<qlonglong> before;
    for (const QString &t : tables) {
        before.push_back(count(db.connection(), t));
        EXPECT_GT(before.back(), 0) << t.toStdString();
    }
    EXPECT_FALSE(modules.loadDemoData());
    for (int i = 0; i < tables.size(); ++i)
        EXPECT_EQ(count(db.connection(), tables[i]), before[std::size_t(i)]) << tables[i].toStdString();

    // Every category assignment names an existing product and category.
    EXPECT_EQ(db.connection()
                  .query("SELECT COUNT(*) FROM productcategorypr pc "
                         "LEFT JOIN product p ON p.productid = pc.productid "
                         "LEFT JOIN categorypr c ON c.categoryprid = pc.categoryprid "
                         "WHERE p.productid IS NULL OR c.categoryprid IS NULL")
                  .rows.at(0).int64(0),
              0);
}

TEST(SiblingSchema, DemoLeavesExistingDataAlone)
{
    spatest::TestDatabase db;
    SiblingModules modules(&db.connection());
    modules.applySchema();
    // One row in partner is enough to hold back the whole demo load: product, still empty, must
    // stay empty too.
    db.connection().execute("INSERT INTO partner (name) VALUES ('Postojeći partner')");

    EXPECT_FALSE(modules.loadDemoData());
    EXPECT_EQ(count(db.connection(), "partner"), 1);
    EXPECT_EQ(count(db.connection(), "product"), 0);
}

class FindProductsTest : public ::testing::Test
{
protected:
    // Ids are fixed so that tests can name them. The four backslashes in the source are two in the
    // SQL and one in the stored row, which holds only while the session lacks
    // NO_BACKSLASH_ESCAPES; the rows must therefore go in before a test changes sql_mode.
    void SetUp() override
    {
        modules.applySchema();
        db.connection().execute("INSERT INTO tax (taxid, name, rate) VALUES (1, 'Opšta', 20), "
                                "(2, 'Posebna', 10)");
        // taxid 9 has no tax row.
        db.connection().execute(
            "INSERT INTO product (productid, code, barcode, name, extratext, price, taxid) VALUES "
            "(1, 'MA-01', '8600000000011', 'Masaža leđa', '30 min', 2000, 1),"
            "(2, 'MA-02', '8600000000028', 'Čokoladna masaža', '', 3500.5, 2),"
            "(3, 'LI-01', '8600000000035', 'Čišćenje lica', '', 3000, 1),"
            "(4, 'X%1', '8600000000042', 'Popust 50% paket', '', 100, 1),"
            "(5, 'X_1', '8600000000059', 'Set_za_negu', '', 100, 1),"
            "(6, 'P-50', '8600000000066', 'Paket 50 min', '', 100, 1),"
            "(7, 'CA-01', '8600000000073', 'Cvetni čaj', '', 250, 9),"
            "(8, 'AK-1', '8600000000080', 'Akcija!', '', 100, 1),"
            "(9, 'KU-1', '8600000000097', 'Kutija S\\\\M', '', 100, 1),"
            "(10, 'B\\\\1', '8600000000103', 'O''Neil krema', '', 100, 1)");
        products = productModule(modules);
        // A fatal failure in SetUp keeps the test body from running, so names() never works on an
        // empty reference.
        ASSERT_TRUE(products);
    }

    // Keeps the order FindProducts returned, so comparing the lists checks the sorting as well.
    // With both flags false the search is by name.
    QStringList names(const QString &text, bool byCode, bool byBarCode)
    {
        QStringList out;
        for (const host::TProductDesc &p : products->FindProducts(text, byCode, byBarCode))
            out.append(p.Name);
        return out;
    }

    // The order of these members matters: modules takes its connection from db when constructed,
    // and destruction runs in reverse, so the database goes last.
    spatest::TestDatabase db;
    SiblingModules modules{&db.connection()};
    host::HostRef<host::IProductModule> products;
};

TEST_F(FindProductsTest, MatchesByTheDocumentedRules)
{
    enum Kind { Name, Code, BarCode };
    struct Case
    {
        const char *what;
        QString text;
        Kind kind;
        QStringList expected;
    };
    // The rows are chosen so that a wrong rule gives a different list. "masa" expects product 2
    // before product 1, which id order would reverse. "50%" would also find "Paket 50 min" if the
    // percent sign were a wildcard, and the code "X_" would also find X%1. "A-0" occurs inside
    // MA-01 but does not start it.
    const std::vector<Case> cases = {
        {"part of the name, ordered by name", "masa", Name, {"Čokoladna masaža", "Masaža leđa"}},
        {"case-insensitive with Serbian letters", "MASAŽA", Name, {"Čokoladna masaža", "Masaža leđa"}},
        {"Đ matches đ", "LEĐA", Name, {"Masaža leđa"}},
        {"č is not c", "caj", Name, {}},
        {"č matches č", "ČAJ", Name, {"Cvetni čaj"}},
        {"% is literal", "50%", Name, {"Popust 50% paket"}},
        {"_ is literal", "_", Name, {"Set_za_negu"}},
        {"! is literal", "!", Name, {"Akcija!"}},
        {"backslash is literal", "S\\M", Name, {"Kutija S\\M"}},
        {"a lone backslash", "\\", Name, {"Kutija S\\M"}},
        {"a single quote", "o'n", Name, {"O'Neil krema"}},
        {"no hit", "nema", Name, {}},
        {"code prefix, any case", "ma", Code, {"Čokoladna masaža", "Masaža leđa"}},
        {"code is a prefix, not a part", "A-0", Code, {}},
        {"% in a code is literal", "X%", Code, {"Popust 50% paket"}},
        {"_ in a code is literal", "X_", Code, {"Set_za_negu"}},
        {"backslash in a code is literal", "b\\", Code, {"O'Neil krema"}},
        {"backslash then a letter in a code", "B\\1", Code, {"O'Neil krema"}},
        {"bar code exact", "8600000000011", BarCode, {"Masaža leđa"}},
        {"bar code is not a prefix", "860000000001", BarCode, {}},
        {"empty bar code finds nothing", "", BarCode, {}},
    };
    // The same matches with NO_BACKSLASH_ESCAPES in the session's sql_mode.
    for (const char *mode : {"", "NO_BACKSLASH_ESCAPES"}) {
        SCOPED_TRACE(std::string("sql_mode extra: ") + mode);
        if (*mode) {
            // CONCAT_WS skips NULL, so NULLIF avoids a leading comma when the mode was empty, and
            // modes already set are kept. Nothing resets the session afterwards, so the unchanged
            // mode has to come first in the loop.
            db.connection().execute("SET SESSION sql_mode = CONCAT_WS(',', "
                                    "NULLIF(@@SESSION.sql_mode, ''), 'NO_BACKSLASH_ESCAPES')");
            ASSERT_TRUE(db.connection().query("SELECT @@SESSION.sql_mode").rows.at(0).text(0).contains(mode));
        }
        for (const Case &c : cases) {
            SCOPED_TRACE(c.what);
            // Name turns into two false flags; Code and BarCode each set just their own.
            EXPECT_EQ(names(c.text, c.kind == Code, c.kind == BarCode), c.expected);
        }
    }
}

TEST_F(FindProductsTest, FillsTheWholeRecordWithTheTaxRate)
{
    const host::TProductDescArr found = products->FindProducts("MA-02", true, false);
    ASSERT_EQ(found.size(), 1u);
    host::TProductDesc expected;
    expected.ProductID = 2;
    expected.Code = "MA-02";
    expected.BarCode = "8600000000028";
    expected.Name = "Čokoladna masaža";
    expected.Price = 3500.5;
    expected.TaxID = 2;
    expected.TaxRate = 10;
    EXPECT_EQ(found.front(), expected);

    EXPECT_EQ(products->FindProducts("MA-01", true, false).at(0).ExtraText, "30 min");
    // A product whose tax row is missing has no tax.
    const host::TProductDesc noTax = products->FindProducts("8600000000073", false, true).at(0);
    // The product is still found and keeps its tax id 9; only the rate falls back to 0. A plain
    // inner join to tax would lose the row.
    EXPECT_EQ(noTax.TaxID, 9);
    EXPECT_EQ(noTax.TaxRate, 0);
}

TEST(SiblingUsers, CreatesAndFindsUsersByExactLogin)
{
    spatest::TestDatabase db;
    SiblingModules modules(&db.connection());
    modules.applySchema();

    const host::TUserDesc ana = modules.createUser("ana", "Ana", "Đurić");
    EXPECT_GT(ana.UserID, 0);
    EXPECT_EQ(modules.userByLogin("ana"), ana);
    EXPECT_EQ(modules.userById(ana.UserID), ana);
    EXPECT_EQ(modules.userByLogin("ANA"), std::nullopt);
    // Under LIKE this pattern would match "ana".
    EXPECT_EQ(modules.userByLogin("an%"), std::nullopt);
    // Has to come before the next user is created, who may be given this very id.
    EXPECT_EQ(modules.userById(ana.UserID + 1), std::nullopt);

    // Logins differ by case like the database accounts they stand for.
    EXPECT_NO_THROW(modules.createUser("ANA", "Ana", "Druga"));
    // The exact login is already taken, so the insert must fail instead of making a second row.
    EXPECT_THROW(modules.createUser("ana", "Ana", "Treća"), db::DatabaseError);
}

TEST(SiblingModulesLookup, AnswersOnlyItsInterfaces)
{
    // No connection is needed to look up an interface, so the lookup must not touch the database.
    SiblingModules modules(nullptr);
    for (const QUuid &iid : {host::IPartnerModule::IID, host::IEmployeeModule::IID,
                             host::IProductModule::IID, host::ICategoryPrModule::IID}) {
        host::IInterface *found = nullptr;
        ASSERT_TRUE(modules.getModule(iid, &found)) << iid.toString().toStdString();
        ASSERT_NE(found, nullptr);
        // The pointer is the asked interface's, upcast: asking it again works.
        host::HostRef<host::IInterface> ref = host::HostRef<host::IInterface>::adopt(found);
        // QueryInterface adds a reference of its own, released below; ref gives back the one from
        // getModule.
        void *again = nullptr;
        ASSERT_TRUE(found->QueryInterface(iid, &again));
        static_cast<host::IInterface *>(again)->Release();
    }
    // Starts as a non-null value that is never dereferenced, so the last check proves that a
    // refused lookup writes null.
    host::IInterface *none = reinterpret_cast<host::IInterface *>(1);
    EXPECT_FALSE(modules.getModule(host::ISecurityModule::IID, &none));
    EXPECT_EQ(none, nullptr);
}

TEST(SiblingModulesLookup, ModuleOutlivesTheModulesObject)
{
    spatest::TestDatabase db;
    host::HostRef<host::IProductModule> kept;
    {
        SiblingModules modules(&db.connection());
        modules.applySchema();
        modules.loadDemoData();
        // The reference leaves the block while modules is destroyed and db lives on, so the
        // product module must not reach its connection through the destroyed object.
        kept = productModule(modules);
    }
    ASSERT_TRUE(kept);
    EXPECT_FALSE(kept->FindProducts("masa", false, false).empty());
}

TEST(SqlScript, SplitsAtStatementEnds)
{
    struct Case
    {
        QString script;
        QStringList expected;
    };
    // A block comment becomes one space, which with the spaces around it makes three in "SELECT 1
    // + 2". Two dashes with no space after them are arithmetic, so "3--1" stays whole. DELIMITER
    // lines are consumed, not returned, and the quoted '//' does not end the trigger. The last
    // statement needs no delimiter, and empty ones are dropped.
    const std::vector<Case> cases = {
        {"SELECT 1; SELECT 2;", {"SELECT 1", "SELECT 2"}},
        {"SELECT 'a;b'; SELECT \"c;\"; SELECT `d;`", {"SELECT 'a;b'", "SELECT \"c;\"", "SELECT `d;`"}},
        {"SELECT 'it''s;' ; SELECT 'x\\';'", {"SELECT 'it''s;'", "SELECT 'x\\';'"}},
        {"-- a comment; still comment\nSELECT 1;\n# hash; comment\nSELECT 2",
         {"SELECT 1", "SELECT 2"}},
        {"SELECT 1 /* c; */ + 2;", {"SELECT 1   + 2"}},
        {"SELECT 3--1;", {"SELECT 3--1"}},
        {" ; ;\n", {}},
        {"SELECT 1;\nDELIMITER //\nCREATE TRIGGER t BEGIN SET @a = 1; SET @b = '//'; END//\nDELIMITER ;\nSELECT 2;",
         {"SELECT 1", "CREATE TRIGGER t BEGIN SET @a = 1; SET @b = '//'; END", "SELECT 2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script.toStdString());
        EXPECT_EQ(db::splitSqlScript(c.script), c.expected);
    }
}

} // namespace
