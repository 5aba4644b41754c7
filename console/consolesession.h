#pragma once

#include "console/consoleoptions.h"
#include "console/schemaversions.h"

#include "spa/host/interfaces.h"

#include <QString>

#include <memory>
#include <vector>

namespace console {

class Console;
class EmbeddedDatabase;
class MainWindow;
class ModuleLoader;
class SecurityModule;
class SiblingModules;

// One run of the console: the database (the embedded default or a configured
// server), the security and sibling modules, the IConsole, the snap-in
// modules and the main window, brought up in that order and taken down in
// the reverse one.
class ConsoleSession
{
public:
    ConsoleSession(ConsoleOptions options, DatabaseConfig database);
    ~ConsoleSession(); // shutdown()

    ConsoleSession(const ConsoleSession &) = delete;
    ConsoleSession &operator=(const ConsoleSession &) = delete;

    // Starts the database, loads the modules, logs in and shows the main
    // window. Problems are shown to the user (and written to stderr); the
    // console comes up all the same, without a connection (the "Prijava"
    // command asks again) or without the modules that failed. A private
    // server that does not start is the exception: one message offers to try
    // again or to quit.
    // Returns false when the console is to end at once: the user chose to
    // quit there, or a termination signal arrived. No main window is shown
    // then; call shutdown().
    bool start();
    // The whole run: start(), the event loop, shutdown(). Returns the exit
    // code: the event loop's (0 also after a termination signal), or
    // kQuitAfterFailedStart when the user quit after a failed start.
    int exec();
    // Hides the modules' windows, unloads the modules, closes the connection
    // and stops the private server. Safe to call twice.
    void shutdown();

    // Logs in (at start, and on "Prijava"); once logged in the main window
    // activates the modules.
    void login();

    static constexpr int kQuitAfterFailedStart = 1;

    MainWindow *mainWindow() const { return m_window.get(); }
    Console *console() const { return m_console.get(); }
    SecurityModule *security() const { return m_security.get(); }
    SiblingModules *siblings() const { return m_siblings.get(); }
    ModuleLoader *loader() const { return m_loader.get(); }

private:
    bool startDatabase();
    void loadModules();
    void prepareEmbedded();
    void prepareDatabase();
    std::vector<SchemaComponent> schemaComponents() const;
    void showStatus();

    ConsoleOptions m_options;
    DatabaseConfig m_database;
    std::unique_ptr<EmbeddedDatabase> m_embedded;
    host::HostRef<SecurityModule> m_security;
    std::unique_ptr<SiblingModules> m_siblings;
    host::HostRef<Console> m_console;
    std::unique_ptr<ModuleLoader> m_loader;
    std::unique_ptr<MainWindow> m_window;
    bool m_schemaReady = false; // the sibling tables have the version this console needs
};

} // namespace console
