#pragma once

// The interfaces between the host console, its snap-in modules and the sibling
// modules, with their identifiers.
//
// Lifetime rules (the same on both sides of the plug-in boundary):
// - Every object that implements an interface is reference counted. It is
//   created with a count of 0 and deletes itself when Release() brings the
//   count back to 0. Wrap it in a HostRef (host::makeRef) at once.
// - A pointer handed out through an out-parameter (QueryInterface, GetModule)
//   or as a function result typed as an interface (GetSnapinFactory,
//   CreateSnapin) carries one reference that the receiver owns and must
//   Release(): take it with HostRef::adopt() or HostRef::put().
// - A pointer passed in as an argument (CreateSnapin(console), Load(snapin)) is
//   borrowed for the call; keep it beyond the call only through a HostRef,
//   which adds a reference of its own.
// - Everything else handed out (datasets, grids, action lists, connections,
//   widgets) is not reference counted: it belongs to its giver and stays valid
//   as long as the giving object lives.

#include "spa/host/records.h"

#include <QPixmap>
#include <QString>
#include <QUuid>

#include <atomic>
#include <type_traits>
#include <utility>

class QWidget;

namespace db {
class Connection;
class Dataset;
} // namespace db

namespace ui {
class ActionList;
class DBGrid;
} // namespace ui

namespace host {

// The base of every interface. QueryInterface answers a pointer to the
// interface with the given id (AddRef'ed) and true, or false and null.
struct IInterface
{
    static constexpr QUuid IID{0x00000000, 0x0000, 0x0000, 0xC0, 0x00,
                               0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

    virtual bool QueryInterface(const QUuid &iid, void **out) = 0;
    virtual void AddRef() = 0;
    virtual void Release() = 0;

protected:
    // Objects die through Release(), never through delete on an interface.
    virtual ~IInterface() = default;
};

// An owning, intrusive reference to an interface or to an object that
// implements one. Copying adds a reference, destruction releases it.
template<class T>
class HostRef
{
public:
    HostRef() = default;
    HostRef(std::nullptr_t) {}
    // Shares: adds a reference of its own to a pointer the caller keeps.
    HostRef(T *p) : m_p(p)
    {
        if (m_p)
            m_p->AddRef();
    }
    HostRef(const HostRef &other) : HostRef(other.m_p) {}
    HostRef(HostRef &&other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    template<class U, class = std::enable_if_t<std::is_convertible_v<U *, T *>>>
    HostRef(const HostRef<U> &other) : HostRef(static_cast<T *>(other.get()))
    {
    }
    ~HostRef() { reset(); }

    HostRef &operator=(HostRef other) noexcept
    {
        std::swap(m_p, other.m_p);
        return *this;
    }

    // Takes over a reference the caller already owns (an out-parameter or a
    // function result), without adding one.
    static HostRef adopt(T *p)
    {
        HostRef r;
        r.m_p = p;
        return r;
    }
    // Gives up the reference without releasing it; the caller owns it now.
    [[nodiscard]] T *detach() { return std::exchange(m_p, nullptr); }

    void reset()
    {
        if (T *p = std::exchange(m_p, nullptr))
            p->Release();
    }
    // For out-parameters that come AddRef'ed: releases what is held and gives
    // the address to fill (GetModule(iid, ref.put())).
    T **put()
    {
        reset();
        return &m_p;
    }

    T *get() const { return m_p; }
    T *operator->() const { return m_p; }
    T &operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    bool operator==(const HostRef &other) const { return m_p == other.m_p; }
    bool operator==(std::nullptr_t) const { return m_p == nullptr; }

private:
    T *m_p = nullptr;
};

// The reference-counting implementation for objects that answer the listed
// interfaces (each derived from IInterface) and IInterface itself. A class
// that hands out further interfaces (for example from objects it holds)
// overrides QueryInterface and falls back to this one.
//
//   class TThing : public host::HostObject<IViewer, INavigable> { ... };
//   host::HostRef<IViewer> v = host::makeRef<TThing>();
template<class... Interfaces>
class HostObject : public Interfaces...
{
    static_assert(sizeof...(Interfaces) > 0, "name at least one interface");

public:
    HostObject() = default;
    HostObject(const HostObject &) = delete;
    HostObject &operator=(const HostObject &) = delete;

    bool QueryInterface(const QUuid &iid, void **out) override
    {
        if (!out)
            return false;
        *out = nullptr;
        if (iid == IInterface::IID) {
            *out = primaryInterface();
        } else {
            ((iid == Interfaces::IID ? (*out = static_cast<Interfaces *>(this), true) : false)
             || ...);
        }
        if (!*out)
            return false;
        AddRef();
        return true;
    }
    void AddRef() override { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    void Release() override
    {
        if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    int refCount() const { return m_refCount.load(std::memory_order_relaxed); }

protected:
    ~HostObject() override = default;

private:
    template<class First, class...>
    struct FirstOf
    {
        using type = First;
    };
    IInterface *primaryInterface()
    {
        using First = typename FirstOf<Interfaces...>::type;
        return static_cast<First *>(this);
    }

    std::atomic<int> m_refCount{0};
};

// Creates a reference-counted object and gives the first reference to it.
template<class T, class... Args>
HostRef<T> makeRef(Args &&...args)
{
    return HostRef<T>(new T(std::forward<Args>(args)...));
}

// A raw pointer for returning an interface result or filling an
// out-parameter: adds the reference the receiver will own.
template<class T>
T *handOut(const HostRef<T> &ref)
{
    return HostRef<T>(ref).detach();
}

// Asks an object for an interface by its id; null when it does not answer it.
template<class T, class U>
HostRef<T> queryInterface(U *object)
{
    void *out = nullptr;
    if (!object || !object->QueryInterface(T::IID, &out))
        return {};
    return HostRef<T>::adopt(static_cast<T *>(out));
}
template<class T, class U>
HostRef<T> queryInterface(const HostRef<U> &object)
{
    return queryInterface<T>(object.get());
}

struct ISnapin;
struct ISnapinFactory;

// The host console as its modules see it.
struct IConsole : IInterface
{
    static constexpr QUuid IID{0x544AAD07, 0x104B, 0x48D9, 0x8A, 0x50,
                               0x89, 0x58, 0xE0, 0xBD, 0x50, 0x44};

    // Runs the named wizard (the print wizard: _CMN_PRINT_WIZ_NAME) with a
    // parameter text such as "title:...;header:".
    virtual void RunWizard(const QString &name, const QString &params) = 0;
    // The grid the console's own print and grid commands act on; may be null.
    virtual ui::DBGrid *GetActiveGrid() = 0;
    // The installed module that answers the interface iid: true and *module
    // set to that interface (upcast to IInterface, AddRef'ed: the caller
    // releases it), or false and null when no such module is installed.
    // host::getModule<T>() wraps this with the right cast and HostRef.
    virtual bool GetModule(const QUuid &iid, IInterface **module) = 0;
    // Makes a grid (or none: nullptr) the active grid. The console does not
    // own the grid; whoever registers a grid clears it before the grid dies.
    virtual void SetActiveGrid(ui::DBGrid *grid) = 0;
};

// Looks a sibling module up by its interface: null when it is not installed.
template<class T>
HostRef<T> getModule(IConsole *console)
{
    if (!console)
        return {};
    HostRef<IInterface> found;
    if (!console->GetModule(T::IID, found.put()) || !found)
        return {};
    // The module answers T; asking again gives a correctly typed pointer
    // whatever base the console upcast through.
    return queryInterface<T>(found);
}

// The module's snap-in: what the console shows in its tree of modules.
struct ISnapin : IInterface
{
    static constexpr QUuid IID{0x29852A3B, 0xD98D, 0x4928, 0xB6, 0xE0,
                               0x19, 0xC5, 0x87, 0xCB, 0xFB, 0x58};

    virtual db::Dataset *GetDataSet() = 0; // owned by the module
    virtual QString GetDescription() = 0;
    virtual QPixmap GetImage() = 0; // 16x16
    virtual QString GetName() = 0;
    virtual int GetSnapinType() = 0;
};

// The module's entry object, returned by GetSnapinFactory (plugin.h).
struct ISnapinFactory : IInterface
{
    static constexpr QUuid IID{0xD6441FCB, 0xAF27, 0x428D, 0x9D, 0x61,
                               0xAD, 0xB2, 0xFC, 0x04, 0x27, 0x39};

    // The module's snap-in for this console, AddRef'ed for the caller (adopt
    // it). The console is borrowed; the module keeps its own reference.
    virtual ISnapin *CreateSnapin(IConsole *console) = 0;
};

// What the console shows in its viewer pane. Asked from the snap-in.
struct IViewer : IInterface
{
    static constexpr QUuid IID{0x308DC058, 0x773F, 0x4EB7, 0xA0, 0x4E,
                               0x67, 0x72, 0xC8, 0xA3, 0x5D, 0x60};

    // Called when the console loads the snap-in into the viewer pane.
    virtual void Load(ISnapin *snapin) = 0;
    // Puts the viewer's window into the pane (creating it on first use).
    virtual void Show(QWidget *pane) = 0;
    // Takes the window out of the pane again; the window stays alive.
    virtual void Hide() = 0;
    // The actions the console merges into its menus; owned by the viewer,
    // null until the window exists.
    virtual ui::ActionList *GetActionList() = 0;
    // The viewer's window, null until first shown; owned by the viewer.
    virtual QWidget *Frame() = 0;
};

// What the console shows in its navigator pane. Asked from the snap-in.
struct INavigable : IInterface
{
    static constexpr QUuid IID{0xAAFF7BDF, 0x545F, 0x48E3, 0x94, 0x86,
                               0x96, 0x55, 0x67, 0x89, 0x06, 0xC3};

    virtual void ShowNavigator(QWidget *pane) = 0;
    virtual void HideNavigator() = 0;
};

// --- sibling modules: each call that fills a record gives true when the user
// chose something (the record is filled) and false when the user cancelled.

struct IPartnerModule : IInterface
{
    static constexpr QUuid IID{0x4C48317F, 0x19A9, 0x439E, 0xBC, 0x43,
                               0xE5, 0xF1, 0x3D, 0xB4, 0x96, 0x2C};

    virtual bool SelectPartner(TPartnerDesc &partner) = 0;
};

struct IEmployeeModule : IInterface
{
    static constexpr QUuid IID{0x8324FD38, 0xEC88, 0x40D3, 0x94, 0x12,
                               0x6D, 0x0D, 0xEF, 0xFD, 0xAB, 0x99};

    virtual bool SelectEmployee(TEmployeeDesc &employee) = 0;
};

struct IProductModule : IInterface
{
    static constexpr QUuid IID{0x0C33E181, 0x9974, 0x44A7, 0x86, 0xFB,
                               0x42, 0x2B, 0x45, 0x4F, 0x6E, 0xD8};

    virtual bool SelectProduct(TProductDesc &product) = 0;
    // Products whose code (byCode), bar code (byBarCode) or, with neither
    // flag, name matches the text.
    virtual TProductDescArr FindProducts(const QString &text, bool byCode, bool byBarCode) = 0;
    // The user picks several products; true and the array filled, or false.
    virtual bool SelectProducts(TProductDescArr &products) = 0;
};

struct ICategoryPrModule : IInterface
{
    static constexpr QUuid IID{0xB5D10788, 0xCBBB, 0x49B0, 0xA5, 0xC9,
                               0x50, 0x1B, 0x4F, 0xAF, 0x7E, 0x43};

    // The user picks product categories (several when multi): true with
    // their ids and their names as one text.
    virtual bool SelectCategories(QString &names, TIntArray &ids, bool multi) = 0;
};

struct ISecurityModule : IInterface
{
    static constexpr QUuid IID{0x3495C3AC, 0xF17F, 0x440C, 0x85, 0x71,
                               0x96, 0xAA, 0xA0, 0x91, 0xCA, 0xF2};

    // The suite's shared connection, owned by the security module; it may not
    // be connected until Login() has run.
    virtual db::Connection *GetConnection() = 0;
    // Logs the user in and connects the shared connection.
    virtual void Login() = 0;
    // The user with user.UserID (byId) or the logged-in user (!byId): true
    // and the record filled, or false when there is no such user.
    virtual bool GetUser(TUserDesc &user, bool byId) = 0;

    // What the logged-in user may do, from the roles the database gives the
    // account: the front desk keeps work orders, the manager also keeps the
    // profit rules, recalculates stored percentages and deletes work orders.
    // The server refuses what the role may not do; modules disable it.
    enum class Role { FrontDesk, Manager };
    virtual Role GetRole() = 0;
};

} // namespace host
