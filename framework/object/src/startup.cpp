// Start-up and shut-down hooks.
#include "quorix/object/startup.h"
#include "quorix/object/classregistry.h"
#include "quorix/system/system.h"

namespace Quorix {

namespace {

// Inserts entry before the first entry of a greater priority. The list has no insertion
// in the middle, so the tail from that point is taken off and put back behind entry.
template <class Entry>
void insertByPriority(LinkedList<Entry>& list, const Entry& entry) {
    auto* position = list.getHead();
    while (position && position->item.priority <= entry.priority)
        position = position->next;
    if (!position) {
        list.append(entry);
        return;
    }
    auto* keep = position->previous;  // null when the entry goes first
    Vector<Entry> tail(8);
    for (auto* node = position; node; node = node->next)
        if (!tail.add(node->item)) {
            list.append(entry);  // out of memory: keep every hook, if out of order
            return;
        }
    while (list.getTail() != keep)
        list.removeNode(list.getTail());
    list.append(entry);
    for (const Entry& item : tail)
        list.append(item);
}

// Moves every entry of from to the end of to.
template <class Entry>
void moveEntries(LinkedList<Entry>& from, LinkedList<Entry>& to) {
    while (auto* node = from.getHead()) {
        to.append(node->item);
        from.removeNode(node);
    }
}

}  // namespace

Initializer::Initializer(InitializerFunction function, const char* name, int32 priority)
    : function(function), priority(priority), name(name) {
    addInitializer(function, name, priority);
}

Terminator::Terminator(TerminatorFunction function, int32 priority) : function(function), priority(priority) {
    addTerminator(function, priority);
}

void addInitializer(InitializerFunction function, const char* name, int32 priority) {
    if (!function)
        return;
    InitializerEntry entry;
    entry.function = function;
    entry.priority = priority;
    entry.name = name;
    insertByPriority(ClassRegistry::instance().initializers, entry);
}

void addTerminator(TerminatorFunction function, int32 priority) {
    if (!function)
        return;
    TerminatorEntry entry;
    entry.function = function;
    entry.priority = priority;
    insertByPriority(ClassRegistry::instance().terminators, entry);
}

bool runInitializers() {
    ClassRegistry& registry = ClassRegistry::instance();
    registry.started = true;

    // Run from a copy: a hook may register further hooks, which must not disturb the walk.
    Vector<InitializerEntry> pending(8);
    for (auto* node = registry.initializers.getHead(); node; node = node->next)
        pending.add(node->item);
    for (const InitializerEntry& entry : pending) {
        if (!entry.function())
            return false;
        registry.doneInitializers.append(entry);
    }
    registry.initializers.removeAll();
    return true;
}

void terminate() {
    if (ClassRegistry::isDestroyed())
        return;
    ClassRegistry& registry = ClassRegistry::instance();

    Vector<TerminatorEntry> pending(8);
    for (auto* node = registry.terminators.getTail(); node; node = node->previous)
        pending.add(node->item);
    for (const TerminatorEntry& entry : pending) {
        entry.function();
        registry.doneTerminators.prepend(entry);
    }
    registry.terminators.removeAll();

    ClassRegistry::releaseObjects(registry.keptUntilTerminate);

    // Back to pending, so that a later start runs every hook again. After an incomplete
    // start the pending list still holds every start-up hook; the done list is dropped.
    if (registry.initializers.isEmpty())
        moveEntries(registry.doneInitializers, registry.initializers);
    else
        registry.doneInitializers.removeAll();
    moveEntries(registry.doneTerminators, registry.terminators);

    ISignalHandler* handler = GetSignalHandler();
    registry.observerObject.cancelSignals();
    handler->cancelMessages(registry.observerObject.asObserver());
}

}  // namespace Quorix
