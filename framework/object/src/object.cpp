// Object: counting, interfaces and the defaults of the virtual operations.
#include "quorix/object/object.h"
#include "objectheap.h"
#include "quorix/quorixtext.h"
#include "quorix/system/system.h"

#include <cstdint>

namespace Quorix {

namespace {

// The program's own tag: the address of this constant.
const char kNativeTag = 0;

Object* createObject() {
    return new Object;
}

}  // namespace

MetaClass Object::metaClass(nullptr, "Object", createObject);

const void* Object::nativeTag() {
    return &kNativeTag;
}

Object::~Object() {
    static ISignalHandler* const handler = GetSignalHandler();  // the same to the end of the process
    handler->cancelSignalsMarked(asSubject(), changeMark);
    handler->cancelMessages(asObserver());
    handler->removeObservers(asSubject());
}

void* Object::operator new(std::size_t size) noexcept {
    return ObjectHeap::allocate(size);
}

void Object::operator delete(void* block, std::size_t size) {
    ObjectHeap::free(block, size);
}

tresult Object::queryInterface(const UID& iid, void** object) {
    if (iid == INativeObject::iid) {
        *object = asNativeObject();  // no reference
        return kResultOk;
    }
    if (iid == ISubject::iid || iid == IUnknown::iid)
        *object = asSubject();
    else if (iid == IObserver::iid)
        *object = asObserver();
    else if (iid == IObject::iid)
        *object = asObject();
    else if (iid == ISubjectChangeMark::iid) {
        *object = &changeMark;  // for the signal handler, no reference
        return kResultOk;
    } else {
        *object = nullptr;
        return kNoInterface;
    }
    retain();
    return kResultOk;
}

uint32 Object::retain() {
    return refCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32 Object::release() {
    // The only holder needs no atomic read-modify-write: nobody else can add a reference, and
    // the acquiring read sees whatever the other holders did before their releases.
    uint32 previous = refCount.load(std::memory_order_acquire);
    if (previous != 1)
        previous = refCount.fetch_sub(1, std::memory_order_acq_rel);
    if (previous == 1) {
        // While a notice of the object waits or is being told, the delivering thread may take over.
        static ISignalHandler* const handler = GetSignalHandler();  // the same to the end of the process
        refCount.store(1, std::memory_order_relaxed);
        if (handler->takeLastReference(asUnknown(), changeMark))
            return 0;
        refCount.store(kDeadObjectMarker, std::memory_order_relaxed);
        delete this;
        return 0;
    }
    return previous - 1;
}

MetaClass* Object::getClass() const {
    return &metaClass;
}

bool Object::isClass(const MetaClass* record) const {
    return record == &metaClass;
}

bool Object::canCast(const MetaClass* record) const {
    return isSubclassOf(&metaClass, record);
}

Object* Object::clone() const {
    return new Object;
}

void Object::deferChanged() {
    deferChangedNotice();
}

void Object::cancelSignals() {
    GetSignalHandler()->cancelSignalsMarked(asSubject(), changeMark);
}

bool Object::equals(const Object& other) const {
    return this == &other;
}

int32 Object::compare(const Object& other) const {
    auto a = reinterpret_cast<std::uintptr_t>(this);
    auto b = reinterpret_cast<std::uintptr_t>(&other);
    return a < b ? -1 : (a > b ? 1 : 0);
}

bool Object::load(const Storage&) {
    return true;
}

bool Object::save(const OutputStorage&) const {
    return false;
}

bool Object::save(const Storage&) const {
    return true;
}

bool Object::toString(String&, int32) const {
    return false;
}

int32 Object::getHashCode(int32 size) const {
    if (size == 0)
        return 0;
    auto value = static_cast<int32>((reinterpret_cast<std::uintptr_t>(this) >> 6) & 0x1FFFFFF);
    return value % size;
}

Object* Object::getNativeObject(const void* tag) {
    return tag == nativeTag() ? this : nullptr;
}

void Object::addObserver(IObserver* observer) {
    GetSignalHandler()->addObserver(asSubject(), observer);
}

void Object::removeObserver(IObserver* observer) {
    GetSignalHandler()->removeObserver(asSubject(), observer);
}

void Object::signal(const IMessage& message) {
    GetSignalHandler()->signal(asSubject(), message);
}

void Object::deferSignal(AutoPtr<IMessage>&& message) {
    GetSignalHandler()->deferSignal(asSubject(), message.detach());  // the handler's reference now
}

void Object::deferSignal(IMessage* message) {
    deferSignal(adopt(message));
}

void Object::notify(ISubject*, const IMessage&) {}

ITypeInfo* Object::getTypeInfo() {
    return getClass();
}

bool Object::getProperty(Variant&, const CString&) {
    return false;
}

bool Object::setProperty(const CString&, const Variant&) {
    return false;
}

bool Object::getPropertyNames(IPropertyCollector& collector) {
    bool found = false;
    for (const MetaClass* record = getClass(); record; record = record->parent) {
        const PropertyDefinition* table = record->properties;
        if (!table || !table->name)
            continue;
        found = true;
        for (; table->name; table++)
            collector.addProperty(*table);
    }
    return found;
}

bool Object::invokeMethod(Variant&, const IMessage&) {
    return false;
}

bool isSameObject(IUnknown* a, IUnknown* b) {
    if (!a || !b)
        return a == b;
    return queryInterfacePtr<IUnknown>(a) == queryInterfacePtr<IUnknown>(b);
}

Object* nativeObjectCast(IUnknown* unknown) {
    if (!unknown)
        return nullptr;
    void* out = nullptr;
    if (unknown->queryInterface(INativeObject::iid, &out) != kResultOk || !out)
        return nullptr;
    // The native-object interface is handed out without a reference.
    return static_cast<INativeObject*>(out)->getNativeObject(Object::nativeTag());
}

}  // namespace Quorix
