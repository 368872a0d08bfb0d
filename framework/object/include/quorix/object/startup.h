// Start-up and shut-down hooks.
//
// A unit that needs work done once the framework is up declares a static hook record:
//
//   static bool registerHandlers() { ...; return true; }
//   static void unregisterHandlers() { ... }
//   static Quorix::Initializer handlersInit(registerHandlers, "Handlers", 100);
//   static Quorix::Terminator handlersTerm(unregisterHandlers, 100);
//
// The records enter the class registry's hook lists as they are built (priority order,
// registration order among equal priorities). runInitializers runs the start-up hooks in
// ascending priority; terminate runs the shut-down hooks in descending priority.
#pragma once

#include "quorix/base.h"

namespace Quorix {

using InitializerFunction = bool (*)();  // true on success
using TerminatorFunction = void (*)();

// Start-up hook record.
struct Initializer {
    Initializer(InitializerFunction function, const char* name, int32 priority = 0);
    Initializer(const Initializer&) = delete;
    Initializer& operator=(const Initializer&) = delete;

    InitializerFunction function;
    int32 priority;
    const char* name;
};

// Shut-down hook record.
struct Terminator {
    Terminator(TerminatorFunction function, int32 priority = 0);
    Terminator(const Terminator&) = delete;
    Terminator& operator=(const Terminator&) = delete;

    TerminatorFunction function;
    int32 priority;
};

// Enter a hook into the registry's pending lists (the record constructors call these):
// before the first hook of a greater priority, else at the end.
void addInitializer(InitializerFunction function, const char* name, int32 priority);
void addTerminator(TerminatorFunction function, int32 priority);

// Marks the framework started, then runs the pending start-up hooks in order. A hook
// that answers false ends the run with false: it and the hooks after it stay pending.
// After a complete run the hooks are kept as done and the pending list is empty.
bool runInitializers();

// Runs the shut-down hooks in descending priority (reverse registration order among
// equal priorities), releases the objects kept until terminate and restores the hook
// lists, so that a later start runs every hook again. Nothing happens once the class
// registry has been destroyed.
void terminate();

}  // namespace Quorix
