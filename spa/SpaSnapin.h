#pragma once

#include "spa/host/snapinbase.h"

// The module's snap-in: what the console lists under the name "Spa". It hands
// out its viewer (the work-order list) and its navigator (the search panel).
class TSpaSnapin final : public host::TCustomSnapin
{
public:
    explicit TSpaSnapin(host::IConsole *console);

    bool QueryInterface(const QUuid &iid, void **out) override;

protected:
    ~TSpaSnapin() override;

private:
    host::HostRef<host::IViewer> FViewer;
    host::HostRef<host::INavigable> FNavigator;
};

// The work-order list in the console's viewer pane.
class TSpaViewer final : public host::TCustomViewer
{
public:
    explicit TSpaViewer(host::IConsole *console);

    // Makes sure the data module has a connected connection, taking it from
    // the security module and logging in when needed.
    void Load(host::ISnapin *snapin) override;
    // While the list is on screen its grid is the console's active grid.
    void Show(QWidget *pane) override;
    void Hide() override;

protected:
    ~TSpaViewer() override;
    void InternalCreateFrame() override;
    void InternalDestroyFrame() override;
};

// The search panel in the console's navigator pane.
class TSpaNavigator final : public host::TCustomNavigator
{
public:
    explicit TSpaNavigator(host::IConsole *console);

protected:
    ~TSpaNavigator() override;
    void InternalCreateFrame() override;
    void InternalDestroyFrame() override;
};

// The type code of the module's snap-in and viewer.
inline constexpr int SpaSnapinType = 2029;
