#pragma once

// A console for tests: records what a module asks of it and answers through
// fake sibling modules whose answers a test scripts in advance.
//
//   auto console = spatest::FakeConsole::create();
//   console->partner->willSelect({QStringLiteral("Ana"), 7});
//   console->product->installed = false;   // the product module is missing
//   ... run the module code with console.get() as its IConsole ...
//   EXPECT_EQ(console->partner->selectCalls, 1);
//
// Every module is installed by default; a call with nothing scripted answers
// as a user who cancels (false, record untouched).

#include "spa/host/interfaces.h"

#include <QString>
#include <QUuid>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace spatest {

// Answers given one per call, in order; an empty script or a scripted
// cancel gives "the user cancelled".
template<class T>
class Script
{
public:
    void push(std::optional<T> answer) { m_answers.push_back(std::move(answer)); }
    std::optional<T> next()
    {
        std::optional<T> answer;
        if (!m_answers.empty()) {
            answer.swap(m_answers.front());
            m_answers.pop_front();
        }
        return answer;
    }
    bool empty() const { return m_answers.empty(); }
    void clear() { m_answers.clear(); }

private:
    std::deque<std::optional<T>> m_answers;
};

class FakePartnerModule final : public host::HostObject<host::IPartnerModule>
{
public:
    bool installed = true;
    int selectCalls = 0;
    QString typedAhead; // what the last chooser was given to start its search with
    Script<host::TPartnerDesc> selectAnswers;

    void willSelect(const host::TPartnerDesc &partner) { selectAnswers.push(partner); }
    void willCancel() { selectAnswers.push(std::nullopt); }

    bool SelectPartner(host::TPartnerDesc &partner) override;
};

class FakeEmployeeModule final : public host::HostObject<host::IEmployeeModule>
{
public:
    bool installed = true;
    int selectCalls = 0;
    QString typedAhead; // what the last chooser was given to start its search with
    Script<host::TEmployeeDesc> selectAnswers;

    void willSelect(const host::TEmployeeDesc &employee) { selectAnswers.push(employee); }
    void willCancel() { selectAnswers.push(std::nullopt); }

    bool SelectEmployee(host::TEmployeeDesc &employee) override;
};

class FakeProductModule final : public host::HostObject<host::IProductModule>
{
public:
    struct FindCall
    {
        QString text;
        bool byCode;
        bool byBarCode;
        bool operator==(const FindCall &) const = default;
    };

    bool installed = true;
    int selectProductCalls = 0;
    int selectProductsCalls = 0;
    std::vector<FindCall> findCalls;
    Script<host::TProductDesc> selectProductAnswers;
    Script<host::TProductDescArr> selectProductsAnswers;
    // FindProducts results by (text, byCode, byBarCode); others find nothing.
    std::map<std::tuple<QString, bool, bool>, host::TProductDescArr> findResults;

    void willSelectProduct(const host::TProductDesc &product) { selectProductAnswers.push(product); }
    void willCancelProduct() { selectProductAnswers.push(std::nullopt); }
    void willSelectProducts(const host::TProductDescArr &products) { selectProductsAnswers.push(products); }
    void willCancelProducts() { selectProductsAnswers.push(std::nullopt); }
    void willFind(const QString &text, bool byCode, bool byBarCode, host::TProductDescArr found)
    {
        findResults[{text, byCode, byBarCode}] = std::move(found);
    }

    bool SelectProduct(host::TProductDesc &product) override;
    host::TProductDescArr FindProducts(const QString &text, bool byCode, bool byBarCode) override;
    bool SelectProducts(host::TProductDescArr &products) override;
};

class FakeCategoryPrModule final : public host::HostObject<host::ICategoryPrModule>
{
public:
    struct Choice
    {
        QString names;
        host::TIntArray ids;
    };

    bool installed = true;
    std::vector<bool> selectCalls; // the multi flag of each call
    Script<Choice> selectAnswers;

    void willSelect(const QString &names, const host::TIntArray &ids) { selectAnswers.push(Choice{names, ids}); }
    void willCancel() { selectAnswers.push(std::nullopt); }

    bool SelectCategories(QString &names, host::TIntArray &ids, bool multi) override;
};

class FakeSecurityModule final : public host::HostObject<host::ISecurityModule>
{
public:
    struct GetUserCall
    {
        int userId; // the UserID passed in
        bool byId;
        bool operator==(const GetUserCall &) const = default;
    };

    bool installed = true;
    db::Connection *connection = nullptr; // what GetConnection gives
    int getConnectionCalls = 0;
    int loginCalls = 0;
    std::function<void()> onLogin;          // e.g. opens the connection
    std::optional<host::TUserDesc> currentUser; // GetUser(.., false)
    std::map<int, host::TUserDesc> usersById;   // GetUser(.., true)
    std::vector<GetUserCall> getUserCalls;

    void addUser(const host::TUserDesc &user) { usersById[user.UserID] = user; }

    db::Connection *GetConnection() override;
    void Login() override;
    bool GetUser(host::TUserDesc &user, bool byId) override;
    Role role = Role::Manager; // what GetRole gives
    Role GetRole() override { return role; }
};

class FakeConsole final : public host::HostObject<host::IConsole>
{
public:
    struct WizardCall
    {
        QString name;
        QString params;
        ui::DBGrid *activeGrid; // the console's active grid during the call
    };

    static host::HostRef<FakeConsole> create() { return host::makeRef<FakeConsole>(); }

    FakeConsole();

    // The fake sibling modules; switch one off with `installed = false`.
    host::HostRef<FakePartnerModule> partner;
    host::HostRef<FakeEmployeeModule> employee;
    host::HostRef<FakeProductModule> product;
    host::HostRef<FakeCategoryPrModule> category;
    host::HostRef<FakeSecurityModule> security;

    // Every module off (or on) at once.
    void setAllInstalled(bool installed);
    // A further module answered for iid (in place of or besides the fakes).
    void addModule(const QUuid &iid, host::HostRef<host::IInterface> module);

    // What the console saw.
    std::vector<WizardCall> wizardCalls;
    std::vector<ui::DBGrid *> setActiveGridCalls;
    std::vector<QUuid> moduleRequests; // every GetModule id, in order
    int moduleRequestCount(const QUuid &iid) const;
    ui::DBGrid *activeGrid = nullptr; // what GetActiveGrid answers

    void RunWizard(const QString &name, const QString &params) override;
    ui::DBGrid *GetActiveGrid() override;
    bool GetModule(const QUuid &iid, host::IInterface **module) override;
    void SetActiveGrid(ui::DBGrid *grid) override;

private:
    std::vector<std::pair<QUuid, host::HostRef<host::IInterface>>> m_extraModules;
};

} // namespace spatest
