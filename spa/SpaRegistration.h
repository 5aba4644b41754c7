#pragma once

#include "spa/host/interfaces.h"
#include "spa/host/plugin.h"

// The console the module works for: set by every CreateSnapin call, cleared at
// shut-down. Windows and the data module reach the console and the sibling
// modules through it.
extern host::HostRef<host::IConsole> GlobalConsole;

namespace SpaRegistration {

// The module's factory (the same on every call), AddRef'ed for the caller.
host::ISnapinFactory *GetSnapinFactory();

// Start-up: the factory, then the data module. Shut-down: the data module,
// then the factory and GlobalConsole.
void Startup();
void Shutdown();

} // namespace SpaRegistration
