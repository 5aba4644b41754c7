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
//   4. reads the module's schema: GetModuleSchemaName() and
//      GetModuleSchemaStep(1), (2), ... up to the first null, when exported;
//      otherwise GetModuleSchema()'s SQL as its only step, named after the
//      library's file (libname.so: "name"). The administrator's
//      --upgrade-schema applies the pending steps and records the versions;
//      at login the console only compares the recorded version with the
//      module's last step and does not start a module whose schema differs;
//   5. on exit releases every reference it holds into the module (snap-in,
//      viewer, navigator, factory), calls SpaModuleShutdown() when exported,
//      and only then unloads the library.
//
// In a module, one source file writes:
//   SPA_MODULE_EXPORT_VERSION()
//   SPA_MODULE_EXPORT host::ISnapinFactory *GetSnapinFactory() { ... }
//   SPA_MODULE_EXPORT void SpaModuleStartup() { ... }
//   SPA_MODULE_EXPORT void SpaModuleShutdown() { ... }
//   SPA_MODULE_EXPORT_SCHEMA(text) // optional, the schema as one step
//   SPA_MODULE_EXPORT const char *GetModuleSchemaName() { ... } // optional,
//   SPA_MODULE_EXPORT const char *GetModuleSchemaStep(int version) { ... } // together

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
inline constexpr char kSchemaNameSymbol[] = "GetModuleSchemaName";
inline constexpr char kSchemaStepSymbol[] = "GetModuleSchemaStep";
inline constexpr char kStartupSymbol[] = "SpaModuleStartup";
inline constexpr char kShutdownSymbol[] = "SpaModuleShutdown";

// Required: the host interface version the module was built against.
using VersionFunction = int (*)();
// Required: the module's one factory, AddRef'ed for the caller; every call
// gives the same factory.
using FactoryFunction = ISnapinFactory *(*)();
// Optional: the module's schema as one step (idempotent statements
// separated by ";"); null or empty for none.
using SchemaFunction = const char *(*)();
// Optional, and used in place of SchemaFunction when both are exported: the
// schema's component name (its row in the version table, e.g. "spa") and the
// SQL of the step that takes it from version - 1 to version (1, 2, ...),
// null past the last step. Every step must be idempotent: DDL commits
// implicitly, and an upgrade cut off in a step runs it again. The texts must
// outlive the module's use.
using SchemaNameFunction = const char *(*)();
using SchemaStepFunction = const char *(*)(int version);
// Optional: called once after loading and once before unloading.
using StartupFunction = void (*)();
using ShutdownFunction = void (*)();

} // namespace host::plugin

// Declarations of what a module exports (defined by the module, never by the
// console, which resolves them by name).
SPA_MODULE_EXPORT int SpaHostInterfaceVersion();
SPA_MODULE_EXPORT host::ISnapinFactory *GetSnapinFactory();
SPA_MODULE_EXPORT const char *GetModuleSchema();
SPA_MODULE_EXPORT const char *GetModuleSchemaName();
SPA_MODULE_EXPORT const char *GetModuleSchemaStep(int version);
SPA_MODULE_EXPORT void SpaModuleStartup();
SPA_MODULE_EXPORT void SpaModuleShutdown();
