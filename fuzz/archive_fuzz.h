// Pieces of the archive fuzz targets (one target per program includes this once): a stored class
// that the loads allow, a registered class that they never allow, and the checks every loaded
// tree must pass.
#pragma once

#include "fuzz_support.h"

#include "quorix/memorystream.h"
#include "quorix/object/attributequeue.h"
#include "quorix/object/storage.h"
#include "quorix/storage/archive.h"

#include <cstring>
#include <cstdint>
#include <string>

namespace Quorix::Fuzz {

// The class a document may create: keeps a label and a count.
class FuzzItem : public Object {
public:
    DECLARE_CLASS(FuzzItem, Object)
    using Object::save;
    bool save(const Storage& storage) const override {
        storage.getAttributes()->setString("label", label);
        storage.getAttributes()->setInt("count", count);
        return true;
    }
    bool load(const Storage& storage) override {
        label = storage.getAttributes()->getString("label");
        count = storage.getAttributes()->getInt("count");
        return true;
    }
    String label;
    int64 count = 0;
};

// Registered, never allowed: a document that names it must not get one made.
class ForbiddenItem : public FuzzItem {
public:
    DECLARE_CLASS(ForbiddenItem, FuzzItem)
    ForbiddenItem() { FUZZ_CHECK(false, "a class outside the allowed ones was created"); }
};

DEFINE_CLASS_PERSISTENT(FuzzItem, Object, "FuzzItem")
DEFINE_CLASS(ForbiddenItem, FuzzItem)

inline const AllowedClasses& allowedClasses() {
    static const AllowedClasses allowed({"FuzzItem"});
    return allowed;
}

// Every object of a loaded tree is a list, a queue or of the allowed class, and the tree nests
// no deeper than maxDepth levels (the root list is the first level).
inline void checkValue(const Variant& value, int32 depth, const MetaClass* allowed = &FuzzItem::metaClass,
                       int32 maxDepth = Archive::kMaxDepth) {
    if (!value.isObject())
        return;
    if (Attributes* list = Archive::asAttributes(value)) {
        FUZZ_CHECK(depth + 1 <= maxDepth, "nesting beyond the limit");
        for (int32 i = 0, count = list->countAttributes(); i < count; i++)
            checkValue(list->getAttributeAt(i)->getValue(), depth + 1, allowed, maxDepth);
    } else if (AttributeQueue* queue = Archive::asQueue(value)) {
        FUZZ_CHECK(depth + 1 <= maxDepth, "nesting beyond the limit");
        for (Object* element : *queue)
            checkValue(static_cast<Attribute*>(element)->getValue(), depth + 1, allowed, maxDepth);
    } else if (Object* object = nativeObjectCast(value.objectValue())) {
        FUZZ_CHECK(object->isClass(allowed), "object of a class outside the allowed ones");
    }
}

inline void checkTree(Attributes& root, int32 maxDepth = Archive::kMaxDepth) {
    for (int32 i = 0, count = root.countAttributes(); i < count; i++)
        checkValue(root.getAttributeAt(i)->getValue(), 1, &FuzzItem::metaClass, maxDepth);
}

using ArchiveMaker = Archive* (*)(IStream* stream);

// The tree a document loads to (one reference; never null), and whether the load succeeded.
inline Attributes* load(ArchiveMaker make, int32 flags, const void* data, size_t size, bool& loaded) {
    MemoryStream stream;
    if (size)
        stream.write(data, int32(size));
    stream.seek(0, IStream::kSeekSet);
    Archive* archive = make(&stream);
    archive->flags = flags;
    auto* tree = new Attributes;
    loaded = archive->load("Root", *tree, allowedClasses());
    delete archive;
    checkTree(*tree);
    return tree;
}

inline bool save(ArchiveMaker make, int32 flags, Attributes& tree, std::string& out) {
    MemoryStream stream;
    Archive* archive = make(&stream);
    archive->flags = flags;
    bool saved = archive->save("Root", tree);
    delete archive;
    out = Test::bytesOf(stream);
    return saved;
}

// Loads the input; a tree that saves must load again from what was written, and from then on
// saving and loading reach a fixed point (the first pass may turn texts into the values they
// stand for, such as "-0" into 0).
inline void loadAndRoundTrip(ArchiveMaker make, int32 flags, const uint8_t* data, size_t size) {
    bool loaded = false;
    Attributes* tree = load(make, flags, data, size, loaded);
    std::string first;
    if (save(make, flags, *tree, first)) {
        Attributes* again = load(make, flags, first.data(), first.size(), loaded);
        FUZZ_CHECK(loaded, "a saved tree does not load");
        std::string second;
        FUZZ_CHECK(save(make, flags, *again, second), "a loaded tree does not save");
        Attributes* third = load(make, flags, second.data(), second.size(), loaded);
        FUZZ_CHECK(loaded, "a saved tree does not load");
        std::string last;
        FUZZ_CHECK(save(make, flags, *third, last), "a loaded tree does not save");
        FUZZ_CHECK(last == second, "saving and loading reach no fixed point");
        third->release();
        again->release();
    }
    tree->release();
}

}  // namespace Quorix::Fuzz
