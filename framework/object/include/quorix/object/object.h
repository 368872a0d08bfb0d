// Object: the root of every framework class. A counted object that answers four
// interfaces (INativeObject, ISubject, IObserver, IObject) and carries the virtual
// operations every class inherits or overrides.
//
// A class with a record of its own declares it with DECLARE_CLASS (see metaclass.h) and
// overrides further operations as needed. A class with further interfaces tests their ids
// first and then falls back on Object's rule:
//   tresult queryInterface(const UID& iid, void** object) override {
//       QUORIX_QUERY_INTERFACE(iid, object, IUrl)
//       return Object::queryInterface(iid, object);
//   } A class that overrides one of the two save
// overloads should add "using Object::save;" (or its base's) to keep the other visible.
//
// Signals: an Object is a subject; addObserver / removeObserver / signal / deferSignal /
// deferChanged forward to the system library's signal handler with the object's ISubject
// pointer (deferChanged with the object's change mark, so that a notice still pending is found
// without a look-up). Observers override notify(ISubject*, const IMessage&). A deferred message is
// handed over as an AutoPtr (deferSignal(adopt(new Message(...)))); the raw form of the
// interface is left to callers that hold only an ISubject.
#pragma once

#include "quorix/object/metaclass.h"
#include "quorix/system/changemark.h"

#include <atomic>
#include <cstddef>

namespace Quorix {

class Storage;
class OutputStorage;

class Object : public INativeObject, public ISubject, public IObserver, public IObject {
public:
    Object() = default;
    // A copy is a new object with a count of 1 of its own.
    Object(const Object&) {}
    Object& operator=(const Object&) { return *this; }
    // When the object is destroyed, nothing the signal handler still holds for it
    // (deferred signals, posted messages) is delivered any more, and the handler forgets
    // the observers that are still registered with it.
    virtual ~Object();

    // Memory of objects comes from the process-wide heap of quorixtext; small objects are
    // kept in free lists of their size when they die and reused. Null when memory runs out
    // (the new-expression then gives null). size is that of the object's own class.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block, std::size_t size);

    static MetaClass metaClass;  // "Object"

    // The program's own tag for getNativeObject.
    static const void* nativeTag();

    // IUnknown (one count for all interfaces)
    tresult queryInterface(const UID& iid, void** object) override;
    uint32 retain() override;
    // The release that takes the count from 1 to 0 writes the dead-object marker into the
    // count and destroys the object, unless the signal handler takes over the last reference
    // while something of the object is being told (see ISignalHandler::takeLastReference).
    uint32 release() override;

    // Main virtual operations, in table order after the destructor.
    virtual MetaClass* getClass() const;
    virtual bool isClass(const MetaClass* record) const;
    virtual bool canCast(const MetaClass* record) const;
    virtual Object* clone() const;  // a new object with one reference
    virtual void deferChanged();
    virtual bool equals(const Object& other) const;
    virtual int32 compare(const Object& other) const;
    virtual bool load(const Storage& storage);
    virtual bool save(const OutputStorage& storage) const;
    virtual bool save(const Storage& storage) const;
    virtual bool toString(String& text, int32 flags = 0) const;
    virtual int32 getHashCode(int32 size) const;

    // INativeObject
    Object* getNativeObject(const void* tag) override;

    // ISubject
    void addObserver(IObserver* observer) override;
    void removeObserver(IObserver* observer) override;
    void signal(const IMessage& message) override;
    // Takes the caller's reference; the message is delivered from the event loop, then released.
    void deferSignal(AutoPtr<IMessage>&& message);
    // Nothing deferred for the object so far (signals, change notices) is delivered.
    void cancelSignals();

    // IObserver: does nothing
    void notify(ISubject* subject, const IMessage& message) override;

    // IObject
    ITypeInfo* getTypeInfo() override;
    bool getProperty(Variant& value, const CString& name) override;
    bool setProperty(const CString& name, const Variant& value) override;
    bool getPropertyNames(IPropertyCollector& collector) override;
    bool invokeMethod(Variant& result, const IMessage& message) override;

    // The interface slots of the object (no reference added). The IUnknown of an Object
    // is its ISubject.
    IUnknown* asUnknown() { return static_cast<ISubject*>(this); }
    INativeObject* asNativeObject() { return this; }
    ISubject* asSubject() { return this; }
    IObserver* asObserver() { return this; }
    IObject* asObject() { return this; }

    uint32 getRetainCount() const { return refCount.load(std::memory_order_relaxed); }

protected:
    // Queues the "changed" notice through the object's mark (see deferChanged); a notice still
    // pending on the delivering thread is found inline.
    void deferChangedNotice() { System::deferChangedWithMark(asSubject(), changeMark); }

private:
    // ISubject's form, for callers that hold only the interface: takes over the reference
    // that message stands for.
    void deferSignal(IMessage* message) override;

    std::atomic<uint32> refCount{1};
    // Whether and where the signal handler holds a change notice of the object (in the room
    // that the count leaves before the end of the object).
    std::atomic<uint32> changeMark{0};
};

// Identity across interfaces: compares the IUnknown answers of both. Two nulls are the
// same object, a null and a non-null are not.
bool isSameObject(IUnknown* a, IUnknown* b);

// The native-object cast: the Object of this program that implements the interface, or
// null (null pointer, foreign object). No reference is added.
Object* nativeObjectCast(IUnknown* unknown);

// The same, further cast to a class of the program (null when the object is not one).
template <class T>
inline T* nativeCast(IUnknown* unknown) {
    return dynamic_cast<T*>(nativeObjectCast(unknown));
}

}  // namespace Quorix
