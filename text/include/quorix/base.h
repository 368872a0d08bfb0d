// Core types of the object contract shared by quorixtext and every user of it:
// result codes, 16-byte interface ids, IUnknown, the counted Unknown base and locks.
#pragma once

#include "quorix/autoptr.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

// Marks the exported entry points of quorixtext (built with hidden visibility).
#define QUORIX_TEXT_API __attribute__((visibility("default")))

namespace Quorix {

using int8 = std::int8_t;
using uint8 = std::uint8_t;
using int16 = std::int16_t;
using uint16 = std::uint16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;
using uchar = char16_t;  // one UTF-16 code unit
using tresult = std::int32_t;

constexpr tresult kResultOk = 0;
constexpr tresult kResultFalse = 1;
constexpr tresult kNoInterface = static_cast<tresult>(0x80004002u);
constexpr tresult kResultFailed = static_cast<tresult>(0x80004005u);
constexpr tresult kNotImplemented = static_cast<tresult>(0x80004001u);
constexpr tresult kAborted = static_cast<tresult>(0x80004004u);
constexpr tresult kInvalidArgument = static_cast<tresult>(0x80070057u);
constexpr tresult kOutOfMemory = static_cast<tresult>(0x8007000Eu);
constexpr tresult kUnexpected = static_cast<tresult>(0x8000FFFFu);
constexpr tresult kClassNotRegistered = static_cast<tresult>(0x80040154u);

// Familiar short names for the same codes.
constexpr tresult S_OK = kResultOk;
constexpr tresult S_FALSE = kResultFalse;
constexpr tresult E_NOINTERFACE = kNoInterface;
constexpr tresult E_FAIL = kResultFailed;
constexpr tresult E_NOTIMPL = kNotImplemented;
constexpr tresult E_ABORT = kAborted;
constexpr tresult E_INVALIDARG = kInvalidArgument;
constexpr tresult E_OUTOFMEMORY = kOutOfMemory;
constexpr tresult E_UNEXPECTED = kUnexpected;

constexpr uint32 kDeadObjectMarker = 0xDEADBEEFu;

// Four-character code, first letter in the most significant byte.
constexpr uint32 fourCC(const char (&s)[5]) {
    return (uint32(uint8(s[0])) << 24) | (uint32(uint8(s[1])) << 16) | (uint32(uint8(s[2])) << 8) |
           uint32(uint8(s[3]));
}

class String;
class MutableCString;

// 16-byte identifier {uint32, uint16, uint16, 8 bytes}; compared as two 64-bit halves.
struct UID {
    uint32 data1 = 0;
    uint16 data2 = 0;
    uint16 data3 = 0;
    uint8 data4[8] = {};

    constexpr UID() = default;
    constexpr UID(uint32 d1, uint16 d2, uint16 d3, uint8 a, uint8 b, uint8 c, uint8 d, uint8 e, uint8 f,
                  uint8 g, uint8 h)
        : data1(d1), data2(d2), data3(d3), data4{a, b, c, d, e, f, g, h} {}

    bool equals(const UID& other) const {
        uint64 a[2], b[2];
        std::memcpy(a, this, 16);
        std::memcpy(b, &other, 16);
        return a[0] == b[0] && a[1] == b[1];
    }
    bool isValid() const { return !equals(UID()); }
    bool operator==(const UID& other) const { return equals(other); }
    bool operator!=(const UID& other) const { return !equals(other); }

    // Text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper-case hexadecimal), 38
    // characters with the braces. Compiled into every user with the other values.
    static constexpr int32 kTextBufferSize = 128;
    // Writes the 38 characters and a terminator; buffer has room for kTextBufferSize.
    void print(char* buffer) const;
    // Reads the text form (at most the pattern's digits per group, either case); false
    // and the id unchanged for null, empty or malformed text.
    bool scan(const char* text);
    const char* toCString(MutableCString& out) const;
    void toString(String& out) const;
    bool fromString(const String& text);
};
static_assert(sizeof(UID) == 16, "UID must be 16 bytes");

// Number of characters of the text form of UID, without the terminator.
constexpr int32 kUIDTextLength = 38;

// Declares the interface id of an interface as a static member.
#define QUORIX_DECLARE_IID(...) static constexpr ::Quorix::UID iid{__VA_ARGS__};

struct IUnknown {
    QUORIX_DECLARE_IID(0x00000000, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)
    virtual tresult queryInterface(const UID& iid, void** object) = 0;
    virtual uint32 retain() = 0;
    virtual uint32 release() = 0;

protected:
    ~IUnknown() = default;
};

// Counted base of every small object that is not an Object. The count starts at 1;
// the caller whose release sees the previous value 1 writes the dead-object marker
// into the count and destroys the object.
class Unknown : public IUnknown {
public:
    Unknown() = default;
    Unknown(const Unknown&) = delete;
    Unknown& operator=(const Unknown&) = delete;
    virtual ~Unknown() = default;

    tresult queryInterface(const UID& iid, void** object) override;
    uint32 retain() override { return refCount.fetch_add(1, std::memory_order_relaxed) + 1; }
    uint32 release() override {
        uint32 previous = refCount.fetch_sub(1, std::memory_order_acq_rel);
        if (previous == 1) {
            refCount.store(kDeadObjectMarker, std::memory_order_relaxed);
            delete this;
            return 0;
        }
        return previous - 1;
    }
    uint32 getRetainCount() const { return refCount.load(std::memory_order_relaxed); }
    // True when the caller's reference is the only one: then nobody else can add one, and
    // whatever the last other holder did before its release is seen.
    bool isSoleHolder() const { return refCount.load(std::memory_order_acquire) == 1; }

    IUnknown* unknown() { return static_cast<IUnknown*>(this); }

protected:
    std::atomic<uint32> refCount{1};
};

inline tresult Unknown::queryInterface(const UID& iid, void** object) {
    if (iid == IUnknown::iid) {
        *object = unknown();
        retain();
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

// For a class that derives from Unknown and further interfaces: forwards the common
// operations of every interface to the one counted object.
#define QUORIX_UNKNOWN_FORWARD(Base)        \
    QUORIX_RETAIN_RELEASE_FORWARD(Base)     \
    ::Quorix::tresult queryInterface(const ::Quorix::UID& iid, void** object) override;

// The counting pair alone, for a class that defines queryInterface in place or keeps the
// base's.
#define QUORIX_RETAIN_RELEASE_FORWARD(Base) \
    ::Quorix::uint32 retain() override {    \
        return Base::retain();              \
    }                                       \
    ::Quorix::uint32 release() override {   \
        return Base::release();             \
    }

// Helpers for queryInterface implementations.
#define QUORIX_QUERY_INTERFACE(iidArg, objArg, Interface) \
    if ((iidArg) == Interface::iid) {                     \
        *(objArg) = static_cast<Interface*>(this);        \
        this->retain();                                   \
        return ::Quorix::kResultOk;                       \
    }

// Releases an interface pointer and sets it to null.
template <class T>
inline void safeRelease(T*& p) {
    if (p) {
        p->release();
        p = nullptr;
    }
}

// The interface T of unknown with one reference for the caller; null when it has none.
template <class T>
inline T* queryInterfaceOf(IUnknown* unknown) {
    void* out = nullptr;
    if (unknown && unknown->queryInterface(T::iid, &out) == kResultOk)
        return static_cast<T*>(out);
    return nullptr;
}

// The same reference held by an AutoPtr.
template <class T>
inline AutoPtr<T> queryInterfacePtr(IUnknown* unknown) {
    return adopt(queryInterfaceOf<T>(unknown));
}

// The interface T of unknown without a reference of the caller's: the query's reference is
// given back at once, so whoever holds unknown answers for the result. Null when unknown has
// no such interface, or when the query's reference was the only one (an interface object
// made for the query alone cannot be borrowed).
template <class T>
inline Borrowed<T> queryBorrowed(IUnknown* unknown) {
    T* result = queryInterfaceOf<T>(unknown);
    if (result && result->release() == 0)
        return nullptr;
    return Borrowed<T>(result);
}

// Lock objects.
class Lock {
public:
    virtual ~Lock() = default;
    virtual void lock() = 0;
    virtual bool tryLock() = 0;
    virtual void unlock() = 0;
};

// Re-entrant for the owning thread, like the critical section it stands for.
class CriticalSectionLock : public Lock {
public:
    void lock() override { mutex.lock(); }
    bool tryLock() override { return mutex.try_lock(); }
    void unlock() override { mutex.unlock(); }

private:
    std::recursive_mutex mutex;
};

class ScopedLock {
public:
    explicit ScopedLock(Lock* l) : lockObject(l) {
        if (lockObject)
            lockObject->lock();
    }
    ~ScopedLock() {
        if (lockObject)
            lockObject->unlock();
    }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    Lock* lockObject;
};

}  // namespace Quorix
