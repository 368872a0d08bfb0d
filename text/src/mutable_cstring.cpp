// The counted 8-bit text object behind IMutableCString.
#include "quorix/quorixtext.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace Quorix {
namespace {

class MutableCStringObject : public Unknown, public IMutableCString {
public:
    MutableCStringObject() = default;
    ~MutableCStringObject() override { std::free(block); }

    QUORIX_UNKNOWN_FORWARD(Unknown)

    // Blocks are whole multiples of 16 bytes with room for length characters and the terminator.
    bool resize(int32 length) override {
        if (length < 1) {
            std::free(block);
            block = nullptr;
            capacity = 0;
            return true;
        }
        uint32 newCapacity = static_cast<uint32>(((int64(length) + 1) & ~int64(15)) + 16);
        if (newCapacity == capacity)
            return true;
        char* newBlock = static_cast<char*>(std::realloc(block, newCapacity));
        if (!newBlock)
            return false;
        block = newBlock;
        capacity = newCapacity;
        return true;
    }

    char* text() override { return block; }

    IMutableCString* clone() override {
        auto* copy = new (std::nothrow) MutableCStringObject;
        if (!copy)
            return nullptr;
        // The holder may have written up to the capacity; never read past the block.
        size_t length = block ? strnlen(block, capacity) : 0;
        copy->assignText(block, length);
        return copy;
    }

    // Gives the object a copy of length bytes of text; keeps no block when that fails.
    void assignText(const char* source, size_t length) {
        if (length == 0 || length > size_t(INT32_MAX - 16))
            return;
        if (!resize(static_cast<int32>(length)))
            return;
        std::memcpy(block, source, length);
        block[length] = 0;
    }

private:
    char* block = nullptr;
    uint32 capacity = 0;
};

tresult MutableCStringObject::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IMutableCString)
    return Unknown::queryInterface(iid, object);
}

}  // namespace
}  // namespace Quorix

extern "C" Quorix::IMutableCString* CreateMutableCString(const char* text) {
    auto* object = new (std::nothrow) Quorix::MutableCStringObject;
    if (!object)
        return nullptr;
    if (text && text[0])
        object->assignText(text, std::strlen(text));
    return object;
}
