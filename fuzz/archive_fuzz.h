// Pieces of the archive fuzz targets (one target per program includes this once): a stored class
// that the loads allow, a registered class that they never allow, and the checks every loaded
// tree must pass.
#pragma once

#include "fuzz_support.h"

#include "quorix/autoptr.h"
#include "quorix/memorystream.h"
#include "quorix/object/attributequeue.h"
#include "quorix/object/storage.h"
#include "quorix/storage/archive.h"

#include <cstring>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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

// Every object of a loaded tree is a list, a queue, an Attribute entry or of the allowed class,
// and the tree nests no deeper than maxDepth levels (the root list is the first level).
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
        for (int32 i = 0, count = queue->count(); i < count; i++)
            checkValue(queue->valueAt(i), depth + 1, allowed, maxDepth);
    } else if (Object* object = nativeObjectCast(value.objectValue())) {
        if (auto* entry = dynamic_cast<Attribute*>(object))
            checkValue(entry->getValue(), depth + 1, allowed, maxDepth);
        else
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

//------------------------------------------------------------------------------------------
// Trees built from a recipe
//------------------------------------------------------------------------------------------

// What a built tree may hold: objects (FuzzItems), and what the format keeps of a queue that a
// list holds (queues inside queues keep everything): plain values there (the binary form holds
// objects only) and the queue when it is empty (the XML form writes nothing for it).
struct TreeRules {
    bool objects = true;
    bool plainInListQueues = true;
    bool emptyListQueues = true;
};

// A tree of what the format keeps, built from bytes as a recipe: each byte adds a number, a
// text or a FuzzItem to the innermost open container, opens a queue or a list in it, or
// closes it. Lists hold their plain values before their other entries, as the XML form writes
// them; texts never read as numbers. The root is a list that is never closed.
class TreeBuilder {
public:
    explicit TreeBuilder(const TreeRules& rules) : rules(rules) { frames.emplace_back(); }

    AutoPtr<Attributes> build(const uint8_t* data, size_t size) {
        for (size_t i = 0; i < size; i++)
            step(data[i]);
        while (frames.size() > 1)
            close();
        return adopt(static_cast<Attributes*>(make(frames.back()).detach()));
    }

private:
    static constexpr size_t kMaxFrames = 24;

    struct Value {
        int kind = 0;  // 1 int, 2 float, 3 text, 4 object
        int64 number = 0;
        double real = 0;
        String text;
        AutoPtr<Object> object;
        bool container = false;  // named when its container was opened
        std::string name;        // in a list
    };

    struct Frame {
        bool isList = true;
        bool inList = false;  // a queue that a list holds
        std::vector<Value> plain;
        std::vector<Value> others;  // a queue keeps all its entries here, in order
        std::string name;           // the name under which a list holds this container
        bool unnamedTaken = false;  // a list's queue under the empty name
    };

    TreeRules rules;
    std::vector<Frame> frames;

    void step(uint8_t byte) {
        int32 argument = byte / 8;
        Value value;
        switch (byte % 8) {
            case 0:
                value.kind = 1;
                value.number = argument - 7;
                break;
            case 1:
                value.kind = 2;
                value.real = (argument + 0.5) / 4;  // exact in 32 bits, never whole
                break;
            case 2:
                value.kind = 3;
                value.text = String::fromASCII(("s" + std::to_string(argument)).c_str());
                break;
            case 3: {
                if (!rules.objects)
                    return;
                auto item = adopt(new FuzzItem);
                item->label = String::fromASCII(("i" + std::to_string(argument)).c_str());
                item->count = argument;
                value.kind = 4;
                value.object = std::move(item);
                break;
            }
            case 4:
            case 5:
                if (frames.size() < kMaxFrames)
                    open(byte % 8 == 5, argument);
                return;
            default:
                if (frames.size() > 1)
                    close();
                return;
        }
        add(std::move(value));
    }

    void open(bool isList, int32 argument) {
        Frame& parent = frames.back();
        Frame frame;
        frame.isList = isList;
        frame.inList = parent.isList && !isList;
        if (parent.isList) {
            bool unnamed = !isList && argument % 4 == 0 && !parent.unnamedTaken;
            parent.unnamedTaken = parent.unnamedTaken || unnamed;
            frame.name = unnamed ? std::string() : "o" + std::to_string(parent.others.size());
        }
        frames.push_back(std::move(frame));
    }

    void close() {
        Frame frame = std::move(frames.back());
        frames.pop_back();
        if (frame.inList && frame.others.empty() && !rules.emptyListQueues)
            return;
        Value value;
        value.kind = 4;
        value.object = make(frame);
        value.container = true;
        value.name = frame.name;
        add(std::move(value));
    }

    void add(Value value) {
        Frame& frame = frames.back();
        if (!frame.isList) {
            if (value.kind != 4 && frame.inList && !rules.plainInListQueues)
                return;
            frame.others.push_back(std::move(value));
        } else if (value.kind == 4) {
            if (!value.container)
                value.name = "o" + std::to_string(frame.others.size());
            frame.others.push_back(std::move(value));
        } else {
            value.name = "p" + std::to_string(frame.plain.size());
            frame.plain.push_back(std::move(value));
        }
    }

    static Variant variantOf(const Value& value) {
        switch (value.kind) {
            case 1:
                return Variant(value.number);
            case 2:
                return Variant(value.real);
            case 3:
                return Variant(value.text);  // the container takes its own reference
            default:
                return Variant(static_cast<IUnknown*>(value.object ? value.object->asObject() : nullptr));
        }
    }

    static AutoPtr<Object> make(const Frame& frame) {
        if (!frame.isList) {
            auto queue = adopt(new AttributeQueue);
            for (const Value& value : frame.others)
                queue->addValue(variantOf(value), IAttributeList::kShare);
            return queue;
        }
        auto list = adopt(new Attributes);
        for (const auto* values : {&frame.plain, &frame.others})
            for (const Value& value : *values)
                list->setAttribute(value.name.c_str(), variantOf(value), IAttributeList::kShare);
        return list;
    }
};

// Whether two values are the same: numbers and texts exactly, lists and queues entry by entry,
// FuzzItems by label and count. detail says where they differ.
inline bool sameValue(const Variant& a, const Variant& b, std::string& detail) {
    if (a.getKind() != b.getKind()) {
        detail = "kinds " + std::to_string(a.getKind()) + " and " + std::to_string(b.getKind());
        return false;
    }
    if (!a.isObject()) {
        bool same = a.isFloat() ? a.floatValue() == b.floatValue() : a == b;
        if (!same)
            detail = "values " + toUTF8(a.asString()) + " and " + toUTF8(b.asString());
        return same;
    }
    if (AttributeQueue* first = Archive::asQueue(a)) {
        AttributeQueue* second = Archive::asQueue(b);
        if (!second || second->count() != first->count()) {
            detail = "a queue of " + std::to_string(first->count()) + " entries and something else";
            return false;
        }
        for (int32 i = 0; i < first->count(); i++)
            if (!sameValue(first->valueAt(i), second->valueAt(i), detail)) {
                detail += " in queue entry " + std::to_string(i);
                return false;
            }
        return true;
    }
    if (Attributes* first = Archive::asAttributes(a)) {
        Attributes* second = Archive::asAttributes(b);
        int32 count = first->countAttributes();
        if (!second || second->countAttributes() != count) {
            detail = "a list of " + std::to_string(count) + " entries and something else";
            return false;
        }
        for (int32 i = 0; i < count; i++) {
            AttributeEntry* x = first->getAttributeAt(i);
            AttributeEntry* y = second->getAttributeAt(i);
            if (std::strcmp(x->getName().text(), y->getName().text()) != 0) {
                detail = std::string("names ") + x->getName().text() + " and " + y->getName().text();
                return false;
            }
            if (!sameValue(x->getValue(), y->getValue(), detail)) {
                detail += std::string(" under ") + x->getName().text();
                return false;
            }
        }
        return true;
    }
    auto* first = nativeCast<FuzzItem>(a.objectValue());
    auto* second = nativeCast<FuzzItem>(b.objectValue());
    if (!first || !second || first->label != second->label || first->count != second->count) {
        detail = "two different objects";
        return false;
    }
    return true;
}

// The tree that the bytes build saves, loads again and comes back the same: queues inside
// queues at any depth, empty ones too, as the format keeps them.
inline void checkBuiltTree(ArchiveMaker make, int32 flags, const TreeRules& rules, const uint8_t* data,
                           size_t size) {
    AutoPtr<Attributes> tree = TreeBuilder(rules).build(data, size);
    std::string document;
    FUZZ_CHECK(save(make, flags, *tree, document), "a built tree does not save");
    bool loaded = false;
    auto back = adopt(load(make, flags, document.data(), document.size(), loaded));
    FUZZ_CHECK(loaded, "a built tree does not load");
    if (flags & Archive::kDeclareNamespace)
        back->removeAttribute("xmlns:x");
    std::string detail;
    Variant expected(static_cast<IUnknown*>(tree->asObject()));
    Variant actual(static_cast<IUnknown*>(back->asObject()));
    FUZZ_CHECK(sameValue(expected, actual, detail),
               "a built tree comes back changed: " + detail + "\n" + document.substr(0, 4000));
}

}  // namespace Quorix::Fuzz
