// Attribute lists to and from JSON events, for the tests and benchmarks of attribute lists:
// nested lists become objects, queues become arrays, and names are read as outside data
// (makeAttributeName), as the readers of files and messages read them.
#pragma once

#include "uncounted.h"
#include "quorix/object/attributequeue.h"
#include "quorix/memorystream.h"
#include "quorix/quorixtext.h"

#include <string>
#include <vector>

namespace Quorix::Test {

// Sends list as the members of the object currently open in handler.
inline void writeMembers(const Attributes& list, IJsonHandler& handler);

inline void writeValue(const char* name, const Variant& value, IJsonHandler& handler) {
    if (value.isObject())
        if (Object* object = nativeObjectCast(value.objectValue())) {
            if (auto* nested = dynamic_cast<Attributes*>(object)) {
                String key = String::fromUTF8(name);
                handler.beginObject(key);
                writeMembers(*nested, handler);
                handler.endObject(key);
                return;
            }
            if (auto* queue = dynamic_cast<AttributeQueue*>(object)) {
                String key = String::fromUTF8(name);
                handler.beginArray(key);
                for (int32 i = 0, count = queue->count(); i < count; i++)
                    writeValue("", queue->valueAt(i), handler);
                handler.endArray(key);
                return;
            }
        }
    handler.setValue(name, value);
}

inline void writeMembers(const Attributes& list, IJsonHandler& handler) {
    for (int32 i = 0; i < const_cast<Attributes&>(list).countAttributes(); i++) {
        AttributeEntry* entry = list.getAttributeAt(i);
        writeValue(entry->getName().text(), entry->getValue(), handler);
    }
}

// Writes list as one JSON object (compact) into stream.
inline bool writeAttributesJson(const Attributes& list, IStream& stream) {
    IJsonHandler* writer = JsonStringify(&stream, JsonFlags::kCompact);
    if (!writer)
        return false;
    String empty;
    writer->beginObject(empty);
    writeMembers(list, *writer);
    writer->endObject(empty);
    writer->release();
    return true;
}

// Builds Attributes from the events of a document whose root is an object.
class AttributesJsonReader : public Uncounted<IJsonHandler> {
public:
    AttributesJsonReader() = default;
    AttributesJsonReader(const AttributesJsonReader&) = delete;
    AttributesJsonReader& operator=(const AttributesJsonReader&) = delete;
    ~AttributesJsonReader() { safeRelease(root); }

    // The list read (one reference for the caller), or null.
    Attributes* takeRoot() {
        Attributes* result = root;
        root = nullptr;
        return result;
    }

    bool beginObject(const String& name) override {
        auto* list = new Attributes;
        if (stack.empty()) {
            safeRelease(root);
            root = list;
        } else {
            add(name, Variant(static_cast<IUnknown*>(list->asObject())), IAttributeList::kTakeOver);
        }
        stack.push_back(Frame{list, nullptr});
        return true;
    }
    bool endObject(const String&) override { return pop(); }
    bool beginArray(const String& name) override {
        if (stack.empty())
            return false;
        auto* queue = new AttributeQueue;
        add(name, Variant(static_cast<IUnknown*>(queue->asObject())), IAttributeList::kTakeOver);
        stack.push_back(Frame{nullptr, queue});
        return true;
    }
    bool endArray(const String&) override { return pop(); }
    bool setValue(const char* name, const Variant& value) override {
        return setValue(String::fromUTF8(name), value);
    }
    bool setValue(const String& name, const Variant& value) override {
        if (stack.empty())
            return false;
        add(name, value, 0);
        return true;
    }

private:
    struct Frame {
        Attributes* list;
        AttributeQueue* queue;
    };
    std::vector<Frame> stack;
    Attributes* root = nullptr;

    void add(const String& name, const Variant& value, int32 flags) {
        Frame& top = stack.back();
        if (top.queue)
            top.queue->addValue(value, flags);
        else
            top.list->setAttribute(makeAttributeName(name), value, flags);
    }

    bool pop() {
        if (stack.empty())
            return false;
        stack.pop_back();
        return true;
    }
};

// Reads a JSON object from stream (from its position) into a new list (one reference), or
// null when the text is no well-formed object.
inline Attributes* readAttributesJson(IStream& stream) {
    AttributesJsonReader reader;
    if (JsonParse(&stream, &reader) != kResultOk)
        return nullptr;
    return reader.takeRoot();
}

inline Attributes* readAttributesJson(const std::string& text) {
    MemoryStream stream;
    stream.write(text.data(), int32(text.size()));
    stream.seek(0, IStream::kSeekSet);
    return readAttributesJson(stream);
}

}  // namespace Quorix::Test
