// The atom table (named subjects) and the object table (objects by name).
#include "service.h"

#include <map>
#include <mutex>
#include <string>

namespace Quorix::System {
namespace {

// A named subject; its observers live in the signal handler.
class Atom : public IAtom, public ISubject {
public:
    explicit Atom(const char* name) : name(name) {}
    Atom(const Atom&) = delete;
    Atom& operator=(const Atom&) = delete;
    virtual ~Atom() { GetSignalHandler()->cancelSignals(static_cast<ISubject*>(this)); }

    tresult queryInterface(const UID& iid, void** object) override {
        if (iid == IAtom::iid || iid == IUnknown::iid)
            *object = static_cast<IAtom*>(this);
        else if (iid == ISubject::iid)
            *object = static_cast<ISubject*>(this);
        else {
            *object = nullptr;
            return kNoInterface;
        }
        retain();
        return kResultOk;
    }
    uint32 retain() override { return count.fetch_add(1, std::memory_order_relaxed) + 1; }
    uint32 release() override {
        uint32 previous = count.fetch_sub(1, std::memory_order_acq_rel);
        if (previous == 1) {
            count.store(kDeadObjectMarker, std::memory_order_relaxed);
            delete this;
            return 0;
        }
        return previous - 1;
    }

    const char* getName() override { return name.c_str(); }

    void addObserver(IObserver* observer) override { GetSignalHandler()->addObserver(this, observer); }
    void removeObserver(IObserver* observer) override { GetSignalHandler()->removeObserver(this, observer); }
    void signal(const IMessage& message) override { GetSignalHandler()->signal(this, message); }
    void deferSignal(IMessage* message) override { GetSignalHandler()->deferSignal(this, message); }

private:
    std::atomic<uint32> count{1};
    std::string name;
};

class AtomTable : public StaticService<IAtomTable> {
public:
    IAtom* lookup(const char* name) override {
        if (!name)
            return nullptr;
        std::lock_guard<std::mutex> guard(lock);
        auto found = atoms.find(name);
        if (found == atoms.end())
            found = atoms.emplace(name, new Atom(name)).first;  // the table keeps this reference
        found->second->retain();
        return found->second;
    }

    void shutdown() {
        std::map<std::string, Atom*> released;
        {
            std::lock_guard<std::mutex> guard(lock);
            released.swap(atoms);
        }
        for (auto& entry : released)
            entry.second->release();
    }

private:
    std::mutex lock;
    std::map<std::string, Atom*> atoms;
};

class ObjectTable : public StaticService<IObjectTable> {
public:
    tresult registerObject(IUnknown* object, const char* name) override {
        if (!object || !name)
            return kInvalidArgument;
        std::lock_guard<std::mutex> guard(lock);
        if (objects.count(name))
            return kResultFalse;
        object->retain();
        objects.emplace(name, object);
        return kResultOk;
    }

    tresult unregisterObject(const char* name) override {
        if (!name)
            return kInvalidArgument;
        IUnknown* object = nullptr;
        {
            std::lock_guard<std::mutex> guard(lock);
            auto found = objects.find(name);
            if (found == objects.end())
                return kResultFalse;
            object = found->second;
            objects.erase(found);
        }
        object->release();
        return kResultOk;
    }

    IUnknown* getObjectByName(const char* name) override {
        if (!name)
            return nullptr;
        std::lock_guard<std::mutex> guard(lock);
        auto found = objects.find(name);
        return found == objects.end() ? nullptr : found->second;
    }

    void shutdown() {
        std::map<std::string, IUnknown*> released;
        {
            std::lock_guard<std::mutex> guard(lock);
            released.swap(objects);
        }
        for (auto& entry : released)
            entry.second->release();
    }

private:
    std::mutex lock;
    std::map<std::string, IUnknown*> objects;
};

AtomTable& atomTable() {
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
