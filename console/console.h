#pragma once

#include "console/printwizard.h"

#include "spa/host/interfaces.h"

#include <QPointer>

#include <functional>
#include <vector>

namespace ui {
class DBGrid;
}

namespace console {

// The console as its modules see it (IConsole): module lookup by interface
// id, the active grid and the print wizard.
class Console final : public host::HostObject<host::IConsole>
{
public:
    // Answers a module interface id: true and an AddRef'ed interface, or false.
    using ModuleSource = std::function<bool(const QUuid &iid, host::IInterface **out)>;

    Console();

    // Sources are asked in the order they were added.
    void addModuleSource(ModuleSource source);
    // Answers exactly the one interface id with the given object's interface.
    void addModule(const QUuid &iid, host::IInterface *module);

    PrintWizard &printWizard() { return m_printWizard; }
    // Runs when the active grid changes (the console's print command follows it).
    void setActiveGridChanged(std::function<void()> handler) { m_activeGridChanged = std::move(handler); }

    // IConsole
    // The print wizard (_CMN_PRINT_WIZ_NAME) prints the active grid; an
    // unknown wizard or no active grid is reported in an error message.
    void RunWizard(const QString &name, const QString &params) override;
    ui::DBGrid *GetActiveGrid() override;
    bool GetModule(const QUuid &iid, host::IInterface **module) override;
    void SetActiveGrid(ui::DBGrid *grid) override;

private:
    ~Console() override;

    std::vector<ModuleSource> m_sources;
    QPointer<ui::DBGrid> m_activeGrid; // a grid that dies stops being active
    PrintWizard m_printWizard;
    std::function<void()> m_activeGridChanged;
};

} // namespace console
