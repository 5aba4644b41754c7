#pragma once

// The contract between the console and a loadable snap-in module: the plain C
// functions a module exports and the order in which the console calls them.
//
// The console, for each module library:
//   1. loads it (dlopen / QLibrary) and resolves SpaHostInterfaceVersion and
//      GetSnapinFactory; a module missing either, or reporting a version other
//      than SPA_HOST_INTERFACE_VERSION, is refused and unloaded untouched;
//   2. calls SpaModuleStartup() when exported: the module creates its
//      long-lived objects (factory, data module) now, with Qt running, not in
//      static initializers;
//   3. calls GetSnapinFactory() and adopts the factory reference it returns
//      (AddRef'ed, see interfaces.h), then CreateSnapin(console);
//   4. after connecting to the database, runs GetModuleSchema()'s SQL when
//      exported (idempotent statements separated by ";");
//   5. on exit releases every reference it holds into the module (snap-in,
//      viewer, navigator, factory), calls SpaModuleShutdown() when exported,
//      and only then unloads the library.
//
// In a module, one source file writes:
//   SPA_MODULE_EXPORT_VERSION()
//   SPA_MODULE_EXPORT host::ISnapinFactory *GetSnapinFactory() { ... }
//   SPA_MODULE_EXPORT void SpaModuleStartup() { ... }
//   SPA_MODULE_EXPORT void SpaModuleShutdown() { ... }
//   SPA_MODULE_EXPORT_SCHEMA(text) // optional

#include "spa/host/interfaces.h"

// Bumped whenever an interface, record or base class changes in a way that
// breaks modules built against an older host library.
#define SPA_HOST_INTERFACE_VERSION 1

#define SPA_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

// Exports SpaHostInterfaceVersion() with the version the module is built with.
#define SPA_MODULE_EXPORT_VERSION() \
    SPA_MODULE_EXPORT int SpaHostInterfaceVersion() { return SPA_HOST_INTERFACE_VERSION; }

// Exports GetModuleSchema() returning the given UTF-8 SQL text, which must
// outlive the module's use (a literal or a static buffer).
#define SPA_MODULE_EXPORT_SCHEMA(text) \
    SPA_MODULE_EXPORT const char *GetModuleSchema() { return (text); }

namespace host::plugin {

// Symbol names the console resolves.
inline constexpr char kVersionSymbol[] = "SpaHostInterfaceVersion";
inline constexpr char kFactorySymbol[] = "GetSnapinFactory";
inline constexpr char kSchemaSymbol[] = "GetModuleSchema";
inline constexpr char kStartupSymbol[] = "SpaModuleStartup";
inline constexpr char kShutdownSymbol[] = "SpaModuleShutdown";

// Required: the host interface version the module was built against.
using VersionFunction = int (*)();
// Required: the module's one factory, AddRef'ed for the caller; every call
// gives the same factory.
using FactoryFunction = ISnapinFactory *(*)();
// Optional: SQL the console applies after connecting (idempotent; statements
// separated by ";"); null or empty for none.
using SchemaFunction = const char *(*)();
// Optional: called once after loading and once before unloading.
using StartupFunction = void (*)();
using ShutdownFunction = void (*)();

} // namespace host::plugin

// Declarations of what a module exports (defined by the module, never by the
// console, which resolves them by name).
SPA_MODULE_EXPORT int SpaHostInterfaceVersion();
SPA_MODULE_EXPORT host::ISnapinFactory *GetSnapinFactory();
SPA_MODULE_EXPORT const char *GetModuleSchema();
SPA_MODULE_EXPORT void SpaModuleStartup();
SPA_MODULE_EXPORT void SpaModuleShutdown();
