// The atom table (named subjects) and the object table (objects by name).
#include "service.h"

#include <map>
#include <mutex>
#include <string>

namespace Quorix::System {
namespace {

// Empties a table under its lock, then releases the references it kept, in name order,
// outside the lock.
template <class T>
void releaseAll(std::mutex& lock, std::map<std::string, AutoPtr<T>>& table) {
    // Releasing the last reference runs the object's destructor, which may call back into the
    // table. The mutex is not recursive, so this must not happen while the lock is held.
    std::map<std::string, AutoPtr<T>> released;
    {
        std::lock_guard<std::mutex> guard(lock);
        released.swap(table);
    }
    // The map would drop its references at the end of the function anyway; the loop fixes the
    // order as that of the names.
    for (auto& entry : released)
        entry.second.reset();
}

// A named subject; its observers live in the signal handler.
class Atom : public Unknown, public IAtom, public ISubject {
public:
    explicit Atom(const char* name) : name(name) {}
    // The cast picks the ISubject base, the same pointer that this converts to in the calls below,
    // so the signal handler is given one address for the subject throughout.
    ~Atom() override { GetSignalHandler()->cancelSignals(static_cast<ISubject*>(this)); }

    QUORIX_UNKNOWN_FORWARD(Unknown)

    const char* getName() override { return name.c_str(); }

    void addObserver(IObserver* observer) override { GetSignalHandler()->addObserver(this, observer); }
    void removeObserver(IObserver* observer) override { GetSignalHandler()->removeObserver(this, observer); }
    void signal(const IMessage& message) override { GetSignalHandler()->signal(this, message); }
    void deferSignal(IMessage* message) override { GetSignalHandler()->deferSignal(this, message); }

private:
    std::string name;
};

tresult Atom::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IAtom)
    QUORIX_QUERY_INTERFACE(iid, object, ISubject)
    return Unknown::queryInterface(iid, object);
}

class AtomTable : public StaticService<IAtomTable> {
public:
    // The atom is made on first use, and the same name gives the same object until shutdown. The
    // caller gets a reference of its own and must release it; the table keeps another, so an atom
    // outlives its last caller.
    IAtom* lookup(const char* name) override {
        if (!name)
            return nullptr;
        std::lock_guard<std::mutex> guard(lock);
        auto found = atoms.find(name);
        if (found == atoms.end())
            found = atoms.emplace(name, adopt(new Atom(name))).first;
        found->second->retain();
        return found->second.get();
    }

    void shutdown() { releaseAll(lock, atoms); }

private:
    std::mutex lock;
    std::map<std::string, AutoPtr<Atom>> atoms;
};

class ObjectTable : public StaticService<IObjectTable> {
public:
    tresult registerObject(IUnknown* object, const char* name) override {
        if (!object || !name)
            return kInvalidArgument;
        std::lock_guard<std::mutex> guard(lock);
        // The first registration of a name wins: a second one answers kResultFalse and leaves the
        // registered object in place.
        if (objects.count(name))
            return kResultFalse;
        objects.emplace(name, share(object));
        return kResultOk;
    }

    tresult unregisterObject(const char* name) override {
        if (!name)
            return kInvalidArgument;
        AutoPtr<IUnknown> object;  // released outside the lock
        {
            std::lock_guard<std::mutex> guard(lock);
            auto found = objects.find(name);
            if (found == objects.end())
                return kResultFalse;
            object = std::move(found->second);
            objects.erase(found);
        }
        return kResultOk;
    }

    // Unlike AtomTable::lookup, this does not retain the object: the pointer holds only while the
    // table or somebody else keeps a reference.
    IUnknown* getObjectByName(const char* name) override {
        if (!name)
            return nullptr;
        std::lock_guard<std::mutex> guard(lock);
        auto found = objects.find(name);
        return found == objects.end() ? nullptr : found->second.get();
    }

    // The host name and the path together form the registered name: host "Main" with path "Panel"
    // looks up "Main/Panel", the host alone looks up "Main". A Url without a protocol is taken as
    // an object Url.
    IUnknown* getObjectByUrl(const IUrl& url) override {
        const String& protocol = url.getProtocol();
        if (!protocol.isEmpty() && toUTF8(protocol) != "object")
            return nullptr;
        std::string name = toUTF8(url.getHostName());
        if (!url.getPath().isEmpty()) {
            name += '/';
            name += toUTF8(url.getPath());
        }
        return getObjectByName(name.c_str());
    }

    void shutdown() { releaseAll(lock, objects); }

private:
    std::mutex lock;
    std::map<std::string, AutoPtr<IUnknown>> objects;
};

AtomTable& atomTable() {
    // Never deleted, so that calls made while static objects are destroyed still find a table.
    static AtomTable* table = new AtomTable;
    return *table;
}

ObjectTable& objectTable() {
    static ObjectTable* table = new ObjectTable;
    return *table;
}

}  // namespace

void shutdownAtoms() {
    atomTable().shutdown();
}

void shutdownObjectTable() {
    objectTable().shutdown();
}

}  // namespace Quorix::System

Quorix::IAtomTable* GetAtomTable() {
    return &Quorix::System::atomTable();
}

Quorix::IObjectTable* GetObjectTable() {
    return &Quorix::System::objectTable();
}
