// XML parser: expat in its UTF-16 form behind IXmlParser.
#include "xml_parser.h"
#include "text_slot.h"

#include "quorix/containers.h"
#include "quorix/quorixtext.h"

// expat with 16-bit XML_Char (libexpatw).
#ifndef XML_UNICODE
#define XML_UNICODE
#endif
#include <expat.h>

#include <cstring>
#include <deque>
#include <new>
#include <optional>
#include <vector>

static_assert(sizeof(XML_Char) == sizeof(Quorix::uchar), "expat must be built for UTF-16 characters");

namespace Quorix {

std::string buildEntityDeclarations(int32 lineFormat) {
    static const struct {
        const char* name;
        const char* code;
    } entities[] = {
        {"tab", "9"},   {"nl", "10"},     {"cr", "13"},      {"nbsp", "160"},    {"copy", "169"},
        {"reg", "174"}, {"euro", "8364"}, {"trade", "8482"}, {"heart", "10084"},
    };
    const char* lineEnd = lineFormat == LineFormat::kCRLF ? "\r\n"
                          : lineFormat == LineFormat::kCR ? "\r"
                                                          : "\n";
    std::string text;
    for (const auto& entity : entities) {
        text += "<!ENTITY ";
        text += entity.name;
        text += " \"&#";
        text += entity.code;
        text += ";\">";
        text += lineEnd;
    }
    return text;
}

namespace {

constexpr int kPieceSize = 8192;

const uchar* units(const XML_Char* s) {
    return reinterpret_cast<const uchar*>(s);
}

// A new string object with the units (no detour through the shared empty string's count).
String makeString(const uchar* chars, int32 length) {
    auto object = adopt(GetEmptyString()->clone());
    if (object && length > 0 && object->assign(chars, length) != kResultOk)
        object.reset();
    return String(object.detach());
}

String toString(const XML_Char* s) {
    if (!s)
        return String();
    int32 length = 0;
    while (s[length])
        length++;
    return makeString(units(s), length);
}

// The text that answers every external entity reference, made once per process.
const std::string& entityDeclarations() {
    static const std::string text = buildEntityDeclarations(LineFormat::kCRLF);
    return text;
}

// Names repeat throughout a document: the most recent String of each hash slot is handed out
// again instead of making a new string object for every element and attribute.
class NameCache {
public:
    // The reference stays valid until nextElement: a slot that the current element uses is
    // not taken over by another name, which gets a string of its own instead.
    const String& get(const XML_Char* name) {
        const uchar* chars = units(name);
        int32 length = 0;
        while (chars[length])
            length++;
        // The first and the last four units (all of a name of up to eight) and the length.
        uint64 head = 0;
        uint64 tail = 0;
        if (length >= 4) {
            std::memcpy(&head, chars, 8);
            std::memcpy(&tail, chars + length - 4, 8);
        } else {
            for (int32 i = 0; i < length; i++)
                head = (head << 16) | chars[i];
        }
        Slot& slot = slots[textSlot(head, tail, uint64(length), __builtin_ctz(kSlots))];
        if (slot.length == length && slot.head == head && slot.tail == tail &&
            (length <= 8 || std::memcmp(slot.name->text(), chars, size_t(length) * sizeof(uchar)) == 0)) {
            slot.element = element;
            return *slot.name;
        }
        String made = makeString(chars, length);
        if (slot.element == element) {
            spare.push_back(std::move(made));
            return spare.back();
        }
        slot.name = std::move(made);
        slot.head = head;
        slot.tail = tail;
        slot.length = slot.name->length() == length ? length : -1;
        slot.element = element;
        return *slot.name;
    }

    void nextElement() {
        element++;
        if (!spare.empty())
            spare.clear();
    }

private:
    static constexpr uint32 kSlots = 256;
    // A slot's name is made when it is first filled: a parser reads small documents, most of
    // them, and an empty string costs a reference of its own.
    struct Slot {
        std::optional<String> name;  // set whenever length >= 0
        uint64 head = 0;
        uint64 tail = 0;
        int32 length = -1;
        uint32 element = 0;  // the element that used the slot last
    };
    Slot slots[kSlots];
    uint32 element = 1;
    std::deque<String> spare;  // names that met a slot in use, for the current element
};

// The attributes handed to startElement: a view of the parser's names and values, which live
// until the next element. A handler that changes the dictionary (or its case rule) changes a
// full dictionary made from the view, used until the call ends.
class ElementAttributes final : public Unknown, public IStringDictionary {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)

    // Empty and case-sensitive again, for the next element.
    void reset() {
        entries.clear();
        if (owned) {
            owned = false;
            own->removeAll();
            own->setCaseSensitive(true);
        }
    }
    void add(const String& key, const String& value) { entries.push_back({&key, &value}); }

    bool isCaseSensitive() const override { return owned ? own->isCaseSensitive() : true; }
    void setCaseSensitive(bool caseSensitive) override {
        if (materialize())
            own->setCaseSensitive(caseSensitive);
    }
    int32 count() const override { return owned ? own->count() : int32(entries.size()); }
    const String& keyAt(int32 index) const override {
        if (owned)
            return own->keyAt(index);
        return index >= 0 && size_t(index) < entries.size() ? *entries[size_t(index)].key : emptyText();
    }
    const String& valueAt(int32 index) const override {
        if (owned)
            return own->valueAt(index);
        return index >= 0 && size_t(index) < entries.size() ? *entries[size_t(index)].value : emptyText();
    }
    const String& lookup(const String& key) const override {
        if (owned)
            return own->lookup(key);
        for (const Entry& entry : entries) {
            if (entry.key->compare(key) == 0)
                return *entry.value;
        }
        return emptyText();
    }
    tresult set(const String& key, const String& value) override {
        return materialize() ? own->set(key, value) : kOutOfMemory;
    }
    tresult append(const String& key, const String& value) override {
        return materialize() ? own->append(key, value) : kOutOfMemory;
    }
    void remove(const String& key) override {
        if (materialize())
            own->remove(key);
    }
    void removeAll() override {
        if (materialize())
            own->removeAll();
    }
    tresult copyFrom(const IStringDictionary& other) override {
        if (&other == static_cast<const IStringDictionary*>(this))
            return kResultOk;
        return materialize() ? own->copyFrom(other) : kOutOfMemory;
    }
    tresult convertInto(ICStringDictionary& target, uint32 encoding) const override {
        if (owned)
            return own->convertInto(target, encoding);
        auto copy = adopt(CreateStringDictionary());
        if (!copy)
            return kOutOfMemory;
        tresult result = copy->copyFrom(*this);
        if (result == kResultOk)
            result = copy->convertInto(target, encoding);
        return result;
    }

private:
    struct Entry {
        const String* key;
        const String* value;
    };

    static const String& emptyText() {
        static const String& empty = *new String();  // kept until exit, like the library's constants
        return empty;
    }

    // Switches to the full dictionary; false when it cannot be made.
    bool materialize() {
        if (owned)
            return true;
        if (!own && !(own = adopt(CreateStringDictionary())))
            return false;
        own->setCaseSensitive(true);
        if (own->copyFrom(*this) != kResultOk) {
            own->removeAll();
            return false;
        }
        owned = true;
        return true;
    }

    std::vector<Entry> entries;
    AutoPtr<IStringDictionary> own;    // made on the first change, kept for later elements
    bool owned = false;                // own holds the attributes of the current element
};

tresult ElementAttributes::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IStringDictionary)
    return Unknown::queryInterface(iid, object);
}

class XmlParser final : public Unknown, public IXmlParser {
public:
    explicit XmlParser(bool namespaceProcessing) : namespaces(namespaceProcessing) {}
    ~XmlParser() override {
        if (parser)
            XML_ParserFree(parser);
    }

    bool initialize();

    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IXmlParser)
        return Unknown::queryInterface(iid, object);
    }

    void setHandler(IXmlContentHandler* h) override { handler = h; }
    int32 parse(IStream* stream) override;
    void abort() override { aborted = true; }
    int32 getLineNumber() override {
        return parser ? static_cast<int32>(XML_GetCurrentLineNumber(parser)) : 0;
    }
    int64 getBytePosition() override {
        return parser ? static_cast<int64>(XML_GetCurrentByteIndex(parser)) : -1;
    }
    const String& getErrorMessage() override { return errorMessage; }
    void setErrorMessage(const String& message) override { errorMessage = message; }
    void setQuiet(bool q) override { quiet = q; }

private:
    bool namespaces;
    XML_Parser parser = nullptr;
    IXmlContentHandler* handler = nullptr;
    Vector<String> elementStack{5};  // entries from openElements on are left over for reuse
    int32 openElements = 0;
    String errorMessage;
    bool aborted = false;
    bool quiet = false;

    AutoPtr<ElementAttributes> attributes;  // handed to startElement, emptied after each call
    NameCache names;
    // Attribute values by position, refilled for every element: a value that the handler
    // kept a copy of is shared and gets a new object when it is refilled.
    Vector<String> values{5};

    const String& attributeValue(int32 index, const XML_Char* value);

    // An error found by a callback (expat itself then only reports "parsing aborted").
    XML_Error callbackError = XML_ERROR_NONE;
    XML_Size callbackErrorLine = 0;
    XML_Size callbackErrorColumn = 0;

    bool active() const { return handler && !aborted; }
    // Records the handler's answer; a non-zero answer (or abort from inside the handler)
    // stops expat at once.
    void handled(int32 result) {
        if (result != 0)
            aborted = true;
        if (aborted)
            XML_StopParser(parser, XML_FALSE);
    }
    void failInCallback(XML_Error error) {
        if (callbackError != XML_ERROR_NONE)
            return;
        callbackError = error;
        callbackErrorLine = XML_GetCurrentLineNumber(parser);
        callbackErrorColumn = XML_GetCurrentColumnNumber(parser);
        XML_StopParser(parser, XML_FALSE);
    }
    void composeErrorMessage();

    static void XMLCALL onStartElement(void* data, const XML_Char* name, const XML_Char** atts);
    static void XMLCALL onEndElement(void* data, const XML_Char* name);
    static void XMLCALL onCharacterData(void* data, const XML_Char* s, int length);
    static void XMLCALL onProcessingInstruction(void* data, const XML_Char* target, const XML_Char* text);
    static void XMLCALL onStartNamespace(void* data, const XML_Char* prefix, const XML_Char* uri);
    static void XMLCALL onEndNamespace(void* data, const XML_Char* prefix);
    static void XMLCALL onSkippedEntity(void* data, const XML_Char* name, int isParameterEntity);
    static int XMLCALL onExternalEntity(XML_Parser parser, const XML_Char* context, const XML_Char* base,
                                        const XML_Char* systemId, const XML_Char* publicId);
};

bool XmlParser::initialize() {
    static const XML_Char separator = ':';
    parser = namespaces ? XML_ParserCreateNS(nullptr, separator) : XML_ParserCreate(nullptr);
    if (!parser)
        return false;
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, onStartElement, onEndElement);
    XML_SetCharacterDataHandler(parser, onCharacterData);
    XML_SetProcessingInstructionHandler(parser, onProcessingInstruction);
    // Every document reads the built-in declarations as its external DTD.
    XML_UseForeignDTD(parser, XML_TRUE);
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_UNLESS_STANDALONE);
    XML_SetExternalEntityRefHandler(parser, onExternalEntity);
    // With an external DTD expat skips references to undeclared entities in content
    // instead of failing; they are errors here.
    XML_SetSkippedEntityHandler(parser, onSkippedEntity);
    if (namespaces)
        XML_SetNamespaceDeclHandler(parser, onStartNamespace, onEndNamespace);
    return true;
}

int32 XmlParser::parse(IStream* stream) {
    errorMessage.empty();
    aborted = false;
    callbackError = XML_ERROR_NONE;

    bool failed = false;
    for (;;) {
        void* buffer = XML_GetBuffer(parser, kPieceSize);
        if (!buffer) {
            failed = true;
            break;
        }
        int32 count = stream ? stream->read(buffer, kPieceSize) : 0;
        if (count <= 0)
            break;
        if (count > kPieceSize)
            count = kPieceSize;
        if (XML_ParseBuffer(parser, count, XML_FALSE) != XML_STATUS_OK) {
            failed = true;
            break;
        }
        if (aborted)
            break;
    }
    if (!aborted && !failed && XML_Parse(parser, nullptr, 0, XML_TRUE) == XML_STATUS_OK)
        return 0;
    if (aborted)
        return 1;
    if (errorMessage.isEmpty() && !quiet)
        composeErrorMessage();
    return 1;
}

void XmlParser::composeErrorMessage() {
    XML_Error error = callbackError;
    XML_Size line = callbackErrorLine;
    XML_Size column = callbackErrorColumn;
    if (error == XML_ERROR_NONE) {
        error = XML_GetErrorCode(parser);
        line = XML_GetCurrentLineNumber(parser);
        column = XML_GetCurrentColumnNumber(parser);
    }
    const XML_LChar* text = XML_ErrorString(error);
    String errorText = String::fromASCII(text ? text : "");
    Variant arguments[3] = {Variant(static_cast<int64>(line)), Variant(static_cast<int64>(column)),
                            Variant(errorText)};
    errorMessage.appendFormat(
        GetConstantString("An XML reading error occurred in line %(1), column %(2): %(3)"), arguments, 3);
}

void XMLCALL XmlParser::onStartElement(void* data, const XML_Char* name, const XML_Char** atts) {
    auto* self = static_cast<XmlParser*>(data);
    if (!self->active())
        return;
    if (!self->attributes) {
        self->attributes = adopt(new (std::nothrow) ElementAttributes());
        if (!self->attributes) {
            self->failInCallback(XML_ERROR_NO_MEMORY);
            return;
        }
    }
    // Room for every value first: the view keeps their addresses.
    int32 count = 0;
    while (atts[2 * count])
        count++;
    Vector<String>& values = self->values;
    while (values.count() < count) {
        if (!values.add(String())) {
            self->failInCallback(XML_ERROR_NO_MEMORY);
            return;
        }
    }
    self->names.nextElement();
    ElementAttributes& attributes = *self->attributes;
    for (int32 i = 0; i < count; i++)
        attributes.add(self->names.get(atts[2 * i]), self->attributeValue(i, atts[2 * i + 1]));
    Vector<String>& stack = self->elementStack;
    int32 top = self->openElements;
    if (top < stack.count()) {
        const String& cached = self->names.get(name);
        if (stack[top].getObject() != cached.getObject())  // often the same name as last time
            stack[top] = cached;
    } else if (!stack.add(self->names.get(name))) {
        attributes.reset();
        self->failInCallback(XML_ERROR_NO_MEMORY);
        return;
    }
    self->openElements++;
    int32 result = self->handler->startElement(stack[top], &attributes);
    attributes.reset();
    self->handled(result);
}

// The value of attribute index in its slot (the slots exist).
const String& XmlParser::attributeValue(int32 index, const XML_Char* value) {
    int32 length = 0;
    while (value[length])
        length++;
    String& slot = values[index];
    if (length == 0) {
        slot.empty();
    } else if (!slot.text() || !slot.makeUnique() ||
               slot.getObject()->assign(units(value), length) != kResultOk) {
        slot = makeString(units(value), length);
    }
    return slot;
}

void XMLCALL XmlParser::onEndElement(void* data, const XML_Char*) {
    auto* self = static_cast<XmlParser*>(data);
    if (!self->active())
        return;
    int32 result;
    if (self->openElements > 0)
        result = self->handler->endElement(self->elementStack[--self->openElements]);
    else
        result = self->handler->endElement(String());
    self->handled(result);
}

void XMLCALL XmlParser::onCharacterData(void* data, const XML_Char* s, int length) {
    auto* self = static_cast<XmlParser*>(data);
    if (self->active())
        self->handled(self->handler->characterData(units(s), length));
}

void XMLCALL XmlParser::onProcessingInstruction(void* data, const XML_Char* target, const XML_Char* text) {
    auto* self = static_cast<XmlParser*>(data);
    if (self->active())
        self->handled(self->handler->processingInstruction(toString(target), toString(text)));
}

void XMLCALL XmlParser::onStartNamespace(void* data, const XML_Char* prefix, const XML_Char* uri) {
    auto* self = static_cast<XmlParser*>(data);
    if (self->active())
        self->handled(self->handler->startNamespace(toString(prefix), toString(uri)));
}

void XMLCALL XmlParser::onEndNamespace(void* data, const XML_Char* prefix) {
    auto* self = static_cast<XmlParser*>(data);
    if (self->active())
        self->handled(self->handler->endNamespace(toString(prefix)));
}

void XMLCALL XmlParser::onSkippedEntity(void* data, const XML_Char*, int) {
    static_cast<XmlParser*>(data)->failInCallback(XML_ERROR_UNDEFINED_ENTITY);
}

// Every external entity (the document's DTD included) is read from the built-in text;
// nothing is ever fetched from outside.
int XMLCALL XmlParser::onExternalEntity(XML_Parser parser, const XML_Char* context, const XML_Char*,
                                        const XML_Char*, const XML_Char*) {
    XML_Parser entityParser = XML_ExternalEntityParserCreate(parser, context, nullptr);
    if (!entityParser)
        return XML_STATUS_ERROR;
    const std::string& text = entityDeclarations();
    int result = XML_Parse(entityParser, text.data(), static_cast<int>(text.size()), XML_TRUE);
    XML_ParserFree(entityParser);
    return result;
}

}  // namespace

}  // namespace Quorix

using namespace Quorix;

IXmlParser* CreateXmlParser(bool namespaces) {
    auto parser = adopt(new (std::nothrow) XmlParser(namespaces));
    if (!parser || !parser->initialize())
        return nullptr;
    return parser.detach();
}
