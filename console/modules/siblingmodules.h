#pragma once

#include "console/schemaversions.h"

#include "spa/host/interfaces.h"
#include "spa/host/records.h"

#include <QPointer>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class QDialog;
class QWidget;

namespace db {
class Connection;
}

namespace console {

class PartnerModule;
class EmployeeModule;
class ProductModule;

// What the sibling modules share: the database connection and the way their
// chooser windows are shown. By default they go through the application's
// dialog service; tests may replace runDialog to drive a chooser directly
// without a blocking exec().
struct SiblingContext
{
    using RunDialog = std::function<int(QDialog &)>;

    db::Connection *connection = nullptr;
    RunDialog runDialog;            // empty: ui::dialogs().execModal()
    QPointer<QWidget> dialogParent; // null: the application's active window

    int run(QDialog &dialog) const;
    QWidget *parentWidget() const;
};

// The console's sibling modules (partners, products and product categories,
// employees) over their tables, and the users table for the security module.
// Every lookup and chooser reads the database when it is called, so the
// connection may be opened after construction.
class SiblingModules final
{
public:
    explicit SiblingModules(db::Connection *connection);
    ~SiblingModules();
    SiblingModules(const SiblingModules &) = delete;
    SiblingModules &operator=(const SiblingModules &) = delete;

    // The sibling tables' schema steps (component "console"), from
    // console/modules/schema/NNNN.sql.
    static SchemaComponent schema();
    // Runs every step of schema() without recording versions (test fixtures
    // that need the tables; the console upgrades through upgradeSchema()).
    void applySchema();
    // Fills the demo data set (partners, taxes, products, categories,
    // employees) when all of those tables are empty, in one transaction; true
    // when it did. Tables that already hold anything are never touched.
    bool loadDemoData();
    // The same on any connection (the embedded default's administrator's:
    // the working account may only read these tables).
    static bool loadDemoData(db::Connection &connection);

    // The module answering iid (IPartnerModule, IProductModule,
    // ICategoryPrModule, IEmployeeModule), upcast to IInterface and AddRef'ed
    // for the caller; false and null for any other id.
    bool getModule(const QUuid &iid, host::IInterface **out);

    void setRunDialog(SiblingContext::RunDialog run);
    void setDialogParent(QWidget *parent);

    // Users by their login (exact, case-sensitive) or id; empty when absent.
    std::optional<host::TUserDesc> userByLogin(const QString &login) const;
    std::optional<host::TUserDesc> userById(int userId) const;
    // Adds a user; throws DatabaseError when the login is taken.
    host::TUserDesc createUser(const QString &login, const QString &firstName,
                               const QString &lastName);

private:
    std::shared_ptr<SiblingContext> m_context;
    host::HostRef<PartnerModule> m_partners;
    host::HostRef<EmployeeModule> m_employees;
    host::HostRef<ProductModule> m_products;
};

// The partner module: SelectPartner shows a chooser of all partners by name.
class PartnerModule final : public host::HostObject<host::IPartnerModule>
{
public:
    explicit PartnerModule(std::shared_ptr<SiblingContext> context);
    bool SelectPartner(host::TPartnerDesc &partner) override;

private:
    std::shared_ptr<SiblingContext> m_context;
};

// The employee module: SelectEmployee shows a chooser of all employees.
class EmployeeModule final : public host::HostObject<host::IEmployeeModule>
{
public:
    explicit EmployeeModule(std::shared_ptr<SiblingContext> context);
    bool SelectEmployee(host::TEmployeeDesc &employee) override;

private:
    std::shared_ptr<SiblingContext> m_context;
};

// The product module, which also owns the product categories.
//
// FindProducts matching, always ordered by name (then id):
// - by name (neither flag): the text is a part of the name;
// - by code: the code starts with the text;
// - by bar code: the bar code equals the text; an empty text finds nothing.
// Name and code compare case-insensitively in the Serbian alphabet (č, ć and
// c are different letters). The text is taken literally: "%" and "_" are no
// wildcards. byCode wins when both flags are set. TaxRate comes from the
// product's tax (0 when it has none).
class ProductModule final : public host::HostObject<host::IProductModule, host::ICategoryPrModule>
{
public:
    explicit ProductModule(std::shared_ptr<SiblingContext> context);

    bool SelectProduct(host::TProductDesc &product) override;
    host::TProductDescArr FindProducts(const QString &text, bool byCode, bool byBarCode) override;
    // Several at once; the array gets them in the list's order.
    bool SelectProducts(host::TProductDescArr &products) override;
    // names: the chosen categories' names joined by ", "; ids in the same order.
    bool SelectCategories(QString &names, host::TIntArray &ids, bool multi) override;

private:
    bool chooseProducts(const QString &caption, bool multi, host::TProductDescArr &chosen);

    std::shared_ptr<SiblingContext> m_context;
};

// "abc" as a LIKE pattern that matches the text literally, with "!" as the
// escape character (written ESCAPE '!').
QString escapeLike(const QString &text);

} // namespace console
