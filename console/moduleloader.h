#pragma once

#include "console/schemaversions.h"

#include "spa/host/interfaces.h"
#include "spa/host/plugin.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class QLibrary;

namespace console {

// A module the console loaded and accepted, with the references the console
// holds into it. The snap-in, viewer and navigator live in the module's code:
// they are released before the library is unloaded.
struct LoadedModule
{
    LoadedModule();
    ~LoadedModule();

    QString path;
    std::unique_ptr<QLibrary> library;
    host::HostRef<host::ISnapinFactory> factory;
    host::HostRef<host::ISnapin> snapin;
    host::HostRef<host::IViewer> viewer;       // null when the snap-in has no viewer
    host::HostRef<host::INavigable> navigator; // null when it has no navigator
    SchemaComponent schema;                     // the module's schema steps, may be none
    host::plugin::ShutdownFunction shutdown = nullptr;
    bool viewerLoaded = false; // IViewer::Load has run (on first activation)
};

// Finds, checks, starts and finally unloads the snap-in modules.
//
// A file is used only when it loads as a library, exports
// SpaHostInterfaceVersion with the console's version and exports
// GetSnapinFactory; anything else is refused with one message naming the
// file and is unloaded without having had any of its functions called.
class ModuleLoader
{
public:
    // The console is borrowed; modules keep references of their own.
    explicit ModuleLoader(host::IConsole *console);
    ~ModuleLoader(); // unloadAll()

    ModuleLoader(const ModuleLoader &) = delete;
    ModuleLoader &operator=(const ModuleLoader &) = delete;

    // <bindir>/../modules (the build tree and an installed tree) and
    // <bindir>/../lib/spa/modules (<prefix>/lib/spa/modules when installed).
    static QStringList defaultModuleDirs();

    // Loads every shared library (*.so) of the folder in name order; a
    // missing folder is no error.
    void loadDirectory(const QString &dir);
    // Loads one module. False, with the reason added to errors(), when the
    // file is refused or its start-up fails. A file already loaded is skipped.
    bool loadModule(const QString &path);

    const std::vector<std::unique_ptr<LoadedModule>> &modules() const { return m_modules; }
    // Unloads one module (as unloadAll does), e.g. one whose schema in the
    // database is not the one it needs. The caller must have taken its
    // windows out of its panes first.
    void unloadModule(const LoadedModule *module);

    // The schema steps of the module in this file without starting it: the
    // file is checked as loadModule checks it, its schema functions are
    // read, and it is unloaded again. Nothing, and the reason in error, when
    // the file is refused.
    static std::optional<SchemaComponent> readModuleSchema(const QString &path, QString *error);
    // The schema of a loaded library (see plugin.h).
    static SchemaComponent schemaOf(QLibrary &library, const QString &path);
    // One message per refused file, in the order they were met.
    QStringList errors() const { return m_errors; }

    // Releases every reference into each module, calls its SpaModuleShutdown
    // and unloads it, in the reverse order of loading. The caller must have
    // taken the modules' windows out of its panes first.
    void unloadAll();

private:
    bool refuse(const QString &message);
    static void unload(LoadedModule &module);
    // Why this loaded library is not a module of this console; empty when it is.
    static QString refusal(QLibrary &library, const QString &path);
    bool startModule(LoadedModule &module);
    static void release(LoadedModule &module);

    host::IConsole *m_console;
    std::vector<std::unique_ptr<LoadedModule>> m_modules;
    QStringList m_errors;
};

} // namespace console
