#pragma once

#include "tests/support/fakeconsole.h"
#include "tests/support/testdatabase.h"

#include <QDateTime>
#include <QString>

#include <memory>

namespace db {
class Connection;
}

namespace spatest {

// Splits a SQL script into its statements (on ";" at the end of a statement,
// outside quotes and comments) and runs them one by one.
void runSqlScript(db::Connection &connection, const QByteArray &script);

// Everything a module test needs: a database of its own with the module's
// tables and the sibling tables the module reads, the module's data module in
// SpaDM connected to it, and a fake console in GlobalConsole whose security
// module hands out that connection and names the logged-in user (id 1,
// "Ana Anić").
class SpaFixture
{
public:
    SpaFixture();
    // The data module and console over a database that the test's parent
    // process set up (tables and rows are left as they are).
    explicit SpaFixture(const TestDatabase::Existing &database);
    ~SpaFixture();

    db::Connection &connection() { return m_db.connection(); }
    const db::ConnectionParams &params() const { return m_db.params(); }
    spatest::FakeConsole &console() { return *m_console; }

    // Rows of the sibling tables; each returns the new id.
    qint64 addPartner(const QString &name);
    qint64 addProduct(const QString &code, const QString &barcode, const QString &name, double price,
                      double taxRate, const QString &extraText = {});
    qint64 addCategory(const QString &name);
    void putInCategory(qint64 productId, qint64 categoryId);
    qint64 addEmployee(const QString &firstName, const QString &lastName);
    // Rows of the module's tables. An item keeps the percentage given, as an
    // item stored while other rules held keeps theirs (the server itself
    // stores the rules' percentage of the moment).
    qint64 addWorkOrder(const QString &number, const QDateTime &when, qint64 partnerId = 0, double payment = 0,
                        const QString &comment = {});
    qint64 addItem(qint64 workOrderId, qint64 productId, double itemValue, double taxValue, qint64 employeeId = 0,
                   double profitPercent = 0, int sort = 1);
    // An item's stored percentage as an item of the past may hold it (the
    // rules of its day); no workstation account can do this.
    void setStoredPercent(qint64 itemId, double profitPercent);
    void addCategoryRule(qint64 employeeId, qint64 categoryId, double percent);
    void addProductRule(qint64 employeeId, qint64 productId, double percent);

    // A single value read back with a statement.
    QVariant scalar(const QString &sql, const db::Params &params = {});

private:
    void connectModule();
    TestDatabase m_db;
    host::HostRef<spatest::FakeConsole> m_console;
    qint64 m_defaultTaxId = 0;
};

} // namespace spatest
