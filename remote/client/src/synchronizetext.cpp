// "Synchronize" applied straight from a packet's text: the reader's events go into a flat
// record of nodes (names and texts as 8-bit spans in one block, numbers as numbers), which is
// applied to the tree once the whole text was read within the limits. No attribute list is
// made; what the tree route would read from one is read from the record with the same rules.
#include "quorix/client/clientroot.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "quorix/object/attributequeue.h"
#include "quorix/object/classregistry.h"
#include "quorix/params/curvedvalue.h"
#include "quorix/params/listparam.h"
#include "quorix/params/objectparams.h"
#include "quorix/protocol/paramcodec.h"

namespace Quorix {

namespace DescriptionText {

// One event of the text. Containers hold the nodes up to end; a value's end is its own index + 1.
struct TextNode {
    enum Kind : uint8 {
        kObject,  // a list
        kTyped,   // a list with a "__typeid": no list for a reader without allowed classes
        kArray,
        kInt,
        kFloat,
        kString,
        kNull
    };
    uint32 nameOffset = 0;
    uint32 nameLength = 0;
    uint32 end = 0;
    Kind kind = kNull;
    union {
        int64 integer;
        double number;
        struct {
            uint32 offset;
            uint32 length;
        } text;
    };
    TextNode() : integer(0) {}

    bool isContainer() const { return kind == kObject || kind == kTyped || kind == kArray; }
    bool isNumber() const { return kind == kInt || kind == kFloat; }
};

// Well-formed UTF-8: no overlong forms, surrogates or code points beyond U+10FFFF.
bool isWellFormedUTF8(const char* text, size_t length) {
    const auto* bytes = reinterpret_cast<const uint8*>(text);
    for (size_t i = 0; i < length;) {
        const uint8 c = bytes[i];
        if (c < 0x80) {
            i++;
            continue;
        }
        size_t extra;
        uint8 low = 0x80, high = 0xBF;  // the range of the second byte
        if (c >= 0xC2 && c <= 0xDF)
            extra = 1;
        else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else
            return false;
        if (length - i <= extra || bytes[i + 1] < low || bytes[i + 1] > high)
            return false;
        for (size_t k = 2; k <= extra; k++)
            if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF)
                return false;
        i += extra + 1;
    }
    return true;
}

bool isASCII(const char* text, size_t length) {
    uint8 any = 0;
    for (size_t i = 0; i < length; i++)
        any |= uint8(text[i]);
    return any < 0x80;
}

constexpr char kTypeIdName[] = "__typeid";
constexpr uint32 kRoot = 0;  // the message's list: never a member, so 0 also means "none"

// Records the events of one message with the caps of the tree route: at most maxEntries values,
// lists and queues (the root list not counted), nesting at most kMaxMessageDepth levels.
class TextRecorder final : public IJsonEvents {
public:
    TextRecorder(std::vector<TextNode>& nodes, std::string& bytes, int32 maxEntries)
        : nodes(nodes), bytes(bytes), maxEntries(maxEntries) {
        nodes.clear();
        bytes.clear();
    }

    bool wasRefused() const { return refused; }
    // Only the tree route reads the text as its lists would hold it: a list's "__typeid" names
    // a class of data that is no list (a queue, an entry), or a name or a text is no
    // well-formed UTF-8 (the lists hold what the reader's own converter makes of it).
    bool needsTree() const { return treeOnly; }
    const std::string& getRefusal() const { return refusal; }
    const std::string& getError() const { return error; }

    void beginObject(const char* name, size_t length) override {
        if (refused)
            return;
        if (depth == 0) {
            depth = 1;
            open.push_back(add(TextNode::kObject, name, 0));
            return;
        }
        if (!enter())
            return;
        const uint32 at = add(TextNode::kObject, name, length);
        noteTypeId(at);
        open.push_back(at);
    }
    void beginArray(const char* name, size_t length) override {
        if (refused)
            return;
        if (depth == 0) {
            // A root array stands in the root list under the empty name.
            depth = 1;
            rootArray = true;
            open.push_back(add(TextNode::kObject, name, 0));
            if (enter())
                open.push_back(add(TextNode::kArray, "", 0));
            return;
        }
        if (!enter())
            return;
        const uint32 at = add(TextNode::kArray, name, length);
        noteTypeId(at);
        open.push_back(at);
    }
    void endObject() override { leave(); }
    void endArray() override {
        leave();
        if (rootArray && depth == 1)
            leave();
    }
    void stringValue(const char* name, size_t nameLength, const char* text, size_t length) override {
        if (!admitValue())
            return;
        if (!isASCII(text, length) && !isWellFormedUTF8(text, length))
            treeOnly = true;
        const uint32 at = add(TextNode::kString, name, nameLength);
        nodes[at].text.offset = uint32(bytes.size());
        nodes[at].text.length = uint32(length);
        bytes.append(text, length);
        noteTypeId(at);
    }
    void intValue(const char* name, size_t nameLength, int64 value) override {
        if (!admitValue())
            return;
        const uint32 at = add(TextNode::kInt, name, nameLength);
        nodes[at].integer = value;
        noteTypeId(at);
    }
    void floatValue(const char* name, size_t nameLength, double value) override {
        if (!admitValue())
            return;
        const uint32 at = add(TextNode::kFloat, name, nameLength);
        nodes[at].number = value;
        noteTypeId(at);
    }
    void nullValue(const char* name, size_t nameLength) override {
        if (!admitValue())
            return;
        noteTypeId(add(TextNode::kNull, name, nameLength));
    }
    void reportError(int64 offset, const char* message) override {
        if (error.empty())
            error = std::string(message ? message : "") + " at byte " + std::to_string(offset);
    }

private:
    std::vector<TextNode>& nodes;
    std::string& bytes;
    std::vector<uint32> open;  // the open containers
    int32 maxEntries;
    int64 entries = 0;
    int32 depth = 0;  // open containers, the root list included
    bool rootArray = false;
    bool refused = false;
    bool treeOnly = false;
    std::string refusal;
    std::string error;

    void refuse(const char* reason) {
        if (!refused)
            refusal = reason;
        refused = true;
    }
    bool admit() {
        if (maxEntries <= 0 || ++entries <= maxEntries)
            return true;
        refuse("more values than the reader takes");
        return false;
    }
    bool admitValue() { return !refused && depth > 0 && admit(); }
    bool enter() {
        if (depth >= kMaxMessageDepth) {
            refuse("nested deeper than the reader takes");
            return false;
        }
        if (!admit())
            return false;
        ++depth;
        return true;
    }
    void leave() {
        if (refused || open.empty())
            return;
        TextNode& node = nodes[open.back()];
        node.end = uint32(nodes.size());
        open.pop_back();
        --depth;
        if (node.kind == TextNode::kTyped)
            resolveTyped(node);
    }

    // A list with a type id becomes the object that a reader without allowed classes makes of
    // it: a list again for a class of lists (a copy of the entries), nothing for any other.
    void resolveTyped(TextNode& list) {
        const TextNode& id = nodes[size_t(list.integer)];
        String text;
        if (id.isContainer()) {
            text = String::fromASCII("[OBJECT]");
        } else if (id.kind == TextNode::kString) {
            text = String::fromUTF8(bytes.data() + id.text.offset, int32(id.text.length));
        } else {
            (id.kind == TextNode::kInt ? Variant(id.integer) : Variant(id.number)).toString(text);
        }
        const MutableCString name(text, Encoding::kASCII);
        MetaClass* record = ClassRegistry::instance().findClass(name.text());
        const bool data = record && (isSubclassOf(record, &Attributes::metaClass) ||
                                     record == &AttributeQueue::metaClass || record == &Attribute::metaClass);
        if (!data)
            return;
        auto made = adopt(record->createObject());
        if (!made)
            return;
        if (made->canCast(&Attributes::metaClass))
            list.kind = TextNode::kObject;
        else
            treeOnly = true;
    }

    uint32 add(TextNode::Kind kind, const char* name, size_t length) {
        // A name is read up to a NUL in it, as a list's names are.
        if (const void* nul = std::memchr(name, 0, length))
            length = size_t(static_cast<const char*>(nul) - name);
        // A name beyond ASCII is kept as a list keeps it: made a text and back.
        CString converted;
        if (!isASCII(name, length)) {
            if (!isWellFormedUTF8(name, length))
                treeOnly = true;
            converted = makeAttributeName(String::fromUTF8(name, int32(length)));
            name = converted.text();
            length = std::strlen(name);
        }
        TextNode node;
        node.kind = kind;
        node.nameOffset = uint32(bytes.size());
        node.nameLength = uint32(length);
        node.end = uint32(nodes.size() + 1);
        bytes.append(name, length);
        nodes.push_back(node);
        return uint32(nodes.size() - 1);
    }

    // A "__typeid" member (at, the last node) of a nested list that is neither null nor empty text makes the list
    // an object of a class, which a reader without allowed classes does not make.
    void noteTypeId(uint32 at) {
        if (open.size() < 2)
            return;
        TextNode& list = nodes[open.back()];
        if (list.kind == TextNode::kArray)
            return;
        const TextNode& member = nodes[at];
        if (&member == &list || member.nameLength != sizeof kTypeIdName - 1 ||
            std::memcmp(bytes.data() + member.nameOffset, kTypeIdName, member.nameLength) != 0)
            return;
        // Its text as getCString gives it: lists and queues are "[OBJECT]".
        const bool empty =
            member.kind == TextNode::kNull || (member.kind == TextNode::kString && member.text.length == 0);
        list.kind = empty ? TextNode::kObject : TextNode::kTyped;
        list.integer = at;  // the type id, read when the list ends
    }
};

// Reads a record as the tree route reads the list it stands for.
class TextDescription {
public:
    TextDescription(const std::vector<TextNode>& nodes, const std::string& bytes) : nodes(nodes), bytes(bytes) {}

    std::string_view nameOf(uint32 at) const {
        return std::string_view(bytes.data() + nodes[at].nameOffset, nodes[at].nameLength);
    }
    const char* textOf(uint32 at) const { return bytes.data() + nodes[at].text.offset; }
    const TextNode& at(uint32 index) const { return nodes[index]; }

    // The members of a container, in order.
    template <class Visit>
    void forEach(uint32 container, Visit visit) const {
        for (uint32 i = container + 1, end = nodes[container].end; i < end; i = nodes[i].end)
            visit(i);
    }
    // The last member of a list with the name (a name given again replaces the value), 0 when
    // none: the root is never a member.
    uint32 member(uint32 list, std::string_view name) const {
        uint32 found = 0;
        forEach(list, [&](uint32 i) {
            if (nameOf(i) == name)
                found = i;
        });
        return found;
    }
    // The list under name, 0 when the member is no list.
    uint32 list(uint32 parent, std::string_view name) const {
        const uint32 found = member(parent, name);
        return found && nodes[found].kind == TextNode::kObject ? found : 0;
    }

    // The value of a node as a list entry holds it (lists and queues as empty values).
    Variant variantOf(uint32 index, String& keep) const {
        const TextNode& node = nodes[index];
        switch (node.kind) {
            case TextNode::kInt:
                return Variant(node.integer);
            case TextNode::kFloat:
                return Variant(node.number);
            case TextNode::kString:
                keep = String::fromUTF8(textOf(index), int32(node.text.length));
                return Variant(keep);
            default:
                return Variant();
        }
    }
    // Text of a member as Attributes::getCString gives it.
    MutableCString cstringOf(uint32 list, const char* name) const {
        const uint32 found = member(list, name);
        if (!found)
            return MutableCString();
        String text;
        if (nodes[found].isContainer()) {
            text = String::fromASCII("[OBJECT]");
        } else {
            String keep;
            variantOf(found, keep).toString(text);
        }
        return text.isEmpty() ? MutableCString() : MutableCString(text, Encoding::kASCII);
    }

private:
    const std::vector<TextNode>& nodes;
    const std::string& bytes;
};

// The members of a list by name, the last of equal names, for look-ups by many names.
class MemberIndex {
public:
    void build(const TextDescription& text, uint32 list) {
        entries.clear();
        if (!list)
            return;
        text.forEach(list, [&](uint32 i) { entries.push_back({text.nameOf(i), i}); });
        std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            return a.name < b.name || (a.name == b.name && a.index < b.index);
        });
    }
    bool empty() const { return entries.empty(); }
    void clear() { entries.clear(); }
    uint32 find(std::string_view name) const {
        if (entries.empty())
            return 0;
        auto it = std::upper_bound(entries.begin(), entries.end(), name,
                                   [](std::string_view key, const Entry& e) { return key < e.name; });
        if (it == entries.begin() || (it - 1)->name != name)
            return 0;
        return (it - 1)->index;
    }

private:
    struct Entry {
        std::string_view name;
        uint32 index;
    };
    std::vector<Entry> entries;
};

// Whether a member is the last of its name in its list: a name given again replaces the value
// of the first, so only the last one is applied. Short lists are compared member by member.
class LastOfNames {
public:
    // index: storage of the caller's, kept from list to list.
    LastOfNames(const TextDescription& text, uint32 list, MemberIndex& index) : text(text), index(index) {
        uint32 count = 0;
        text.forEach(list, [&](uint32) { count++; });
        if (count > kShortList)
            index.build(text, list);
        else
            index.clear();
        end = text.at(list).end;
    }
    bool isLast(uint32 member) const {
        const std::string_view name = text.nameOf(member);
        if (end == 0)
            return true;
        if (indexed())
            return index.find(name) == member;
        for (uint32 i = text.at(member).end; i < end; i = text.at(i).end)
            if (text.nameOf(i) == name)
                return false;
        return true;
    }

private:
    static constexpr uint32 kShortList = 16;
    const TextDescription& text;
    MemberIndex& index;
    uint32 end = 0;
    bool indexed() const { return !index.empty(); }
};

class TextApplier {
public:
    TextApplier(ClientRootComponent* root, const TextDescription& text) : root(root), text(text) {
        const uint32 shared = text.list(kRoot, DescriptionKey::kShared);
        const uint32 queue = shared ? text.member(shared, DescriptionKey::kStrings) : 0;
        if (queue && text.at(queue).kind == TextNode::kArray)
            text.forEach(queue, [&](uint32 i) { sharedStrings.push_back(i); });
    }

    void apply(RemoteComponent* component, uint32 description) {
        const uint32 values = text.list(description, DescriptionKey::kValues);
        if (values) {
            states.build(text, text.list(description, DescriptionKey::kStates));
            strings.build(text, text.list(description, DescriptionKey::kStrings));
            ranges.build(text, text.list(description, DescriptionKey::kRanges));
            LastOfNames last(text, values, valueNames);
            text.forEach(values, [&](uint32 i) {
                if (last.isLast(i))
                    applyValue(component, i);
            });
        }
        const uint32 children = text.list(description, DescriptionKey::kChildren);
        if (!children)
            return;
        if (childNames.size() <= depth)
            childNames.resize(depth + 1);
        LastOfNames last(text, children, childNames[depth]);
        ++depth;
        text.forEach(children, [&](uint32 i) {
            if (text.at(i).kind != TextNode::kObject || !last.isLast(i))
                return;
            const std::string_view name = text.nameOf(i);
            auto* child = dynamic_cast<RemoteComponent*>(
                isASCII(name.data(), name.size())
                    ? component->findChildNode(name.data(), int32(name.size()))
                    : component->findChildNode(String::fromASCII(std::string(name).c_str())));
            if (!child)
                return;
            if (child->isMutable())
                child = ClientRootComponent::checkClassText(root, child, text.cstringOf(i, DescriptionKey::kClassId));
            if (child)
                apply(child, i);
        });
        --depth;
    }

private:
    ClientRootComponent* root;
    const TextDescription& text;
    std::vector<uint32> sharedStrings;  // the entries of "shared"/"strings"
    MemberIndex states;
    MemberIndex strings;
    MemberIndex ranges;
    MemberIndex valueNames;
    std::deque<MemberIndex> childNames;  // by depth: the children lists being walked (growing keeps each in place)
    size_t depth = 0;

    void applyValue(RemoteComponent* component, uint32 i) {
        const std::string_view name = text.nameOf(i);
        IParameter* parameter = component->getParameters().findParameter(name.data(), int32(name.size()));
        if (!parameter || !parameter->isFlag(ParamFlags::kPublic))
            return;
        const TextNode& value = text.at(i);
        if (value.isNumber()) {
            const Variant number = value.kind == TextNode::kInt ? Variant(value.integer) : Variant(value.number);
            if (value.kind == TextNode::kFloat && !std::isfinite(value.number))
                return;
            if (parameter->isFlag(ParamFlags::kMutable))
                applyRange(parameter, name);
            if (parameter->getType() == ParamType::kColor) {
                if (auto colorParam = adopt(queryInterfaceOf<IColorParam>(parameter)))
                    colorParam->setColor(Color(receivedColor(number)), false);
            } else {
                const double position = value.kind == TextNode::kInt ? double(value.integer) : value.number;
                ParamAccessor(parameter).setCurvedValue(receivedPosition(position), false);
            }
        } else if (value.kind == TextNode::kString) {
            parameter->fromString(String::fromUTF8(text.textOf(i), int32(value.text.length)), false);
        } else {
            return;
        }
        bool disabled = false;
        if (const uint32 state = states.find(name)) {
            String keep;
            disabled = (text.variantOf(state, keep).asLargeInt() & 1) != 0;
        }
        parameter->enable(!disabled);
    }

    void applyRange(IParameter* parameter, std::string_view name) {
        const int32 type = parameter->getType();
        if (type == ParamType::kList)
            if (const uint32 entry = strings.find(name))
                if (const uint32 queue = describedEntries(entry))
                    setEntries(parameter, queue);
        const uint32 range = ranges.find(name);
        if (!range)
            return;
        if (type == ParamType::kColor)
            applyPalette(parameter, range);
        if (text.at(range).kind != TextNode::kObject)
            return;
        float minimum, maximum, defaultValue, mid;
        if (!rangeNumber(range, RangeKey::kMin, minimum) || !rangeNumber(range, RangeKey::kMax, maximum) ||
            !rangeNumber(range, RangeKey::kDefault, defaultValue) || !rangeNumber(range, RangeKey::kMid, mid))
            return;
        RangePacket packet;
        buildRangePacket(packet, "", 0, 0.f, minimum, maximum, mid, defaultValue,
                         std::string(text.cstringOf(range, RangeKey::kCurve).text()),
                         std::string(text.cstringOf(range, RangeKey::kUnits).text()));
        ClientRootComponent::applyRangePacket(parameter, packet);
    }

    bool rangeNumber(uint32 range, const char* key, float& out) const {
        out = 0.f;
        const uint32 found = text.member(range, key);
        double number = 0;
        if (found && text.at(found).kind == TextNode::kInt)
            number = double(text.at(found).integer);
        else if (found && text.at(found).kind == TextNode::kFloat) {
            number = text.at(found).number;
            if (!std::isfinite(number))
                return false;
        }
        out = saturateToFloat(number);
        return true;
    }

    // The queue of list entries: inline, or the index of a queue of the shared strings.
    uint32 describedEntries(uint32 entry) const {
        const TextNode& node = text.at(entry);
        if (node.kind == TextNode::kArray)
            return entry;
        if (!node.isNumber())
            return 0;
        const double number = node.kind == TextNode::kInt ? double(node.integer) : node.number;
        if (!std::isfinite(number) || number < 0 || number >= double(sharedStrings.size()))
            return 0;
        const uint32 found = sharedStrings[size_t(number)];
        return text.at(found).kind == TextNode::kArray ? found : 0;
    }

    void setEntries(IParameter* parameter, uint32 queue) {
        auto list = adopt(queryInterfaceOf<IListParameter>(parameter));
        if (!list)
            return;
        list->removeAll();
        text.forEach(queue, [&](uint32 i) {
            const TextNode& item = text.at(i);
            list->appendString(item.kind == TextNode::kString
                                   ? String::fromUTF8(text.textOf(i), int32(item.text.length))
                                   : String(),
                               -1);
        });
    }

    void applyPalette(IParameter* parameter, uint32 range) {
        if (text.at(range).kind != TextNode::kArray)
            return;
        auto colors = adopt(new AttributeQueue);
        if (!colors)
            return;
        text.forEach(range, [&](uint32 i) {
            String keep;
            Variant value = text.variantOf(i, keep);
            value.share();
            colors->addValue(value, 0);
        });
        ClientRootComponent::applyPalette(parameter, Variant(static_cast<IUnknown*>(colors->asObject())));
    }
};

// A JSON text whose first member is an "id" of another name (the writers put "id" first): the
// tree route reads it without the record being made first. Any other text is recorded.
bool startsAsOtherMessage(const MessageText& text) {
    static constexpr std::string_view kStart = R"({"id":")";
    static constexpr std::string_view kName = "Synchronize\"";
    if (text.isBinary() || text.getSize() < kStart.size() + kName.size())
        return false;
    const std::string_view bytes(static_cast<const char*>(text.getData()), text.getSize());
    return bytes.substr(0, kStart.size()) == kStart && bytes.substr(kStart.size(), kName.size()) != kName;
}

bool isText(const TextDescription& text, uint32 at, const char* expected) {
    const TextNode& node = text.at(at);
    return node.kind == TextNode::kString && std::string_view(text.textOf(at), node.text.length) == expected;
}

}  // namespace DescriptionText

SynchronizeResult ClientRootComponent::applySynchronizePacket(const MessagePacket& packet,
                                                              const MessageLimits& limits) {
    using namespace DescriptionText;
    MessageText messageText;
    bool beyondLimits = false;
    if (!messageText.read(packet, limits, &beyondLimits))
        return beyondLimits ? SynchronizeResult{SynchronizeResult::kRefused, "the text is longer than the reader takes"}
                            : SynchronizeResult{SynchronizeResult::kDropped, "no message text"};
    if (startsAsOtherMessage(messageText))
        return {SynchronizeResult::kOtherMessage, std::string()};
    thread_local std::vector<TextNode> nodes;
    thread_local std::string bytes;
    thread_local bool inUse = false;
    std::vector<TextNode> ownNodes;
    std::string ownBytes;
    const bool kept = !inUse;
    std::vector<TextNode>& record = kept ? nodes : ownNodes;
    std::string& recordBytes = kept ? bytes : ownBytes;
    struct Release {
        bool kept;
        ~Release() {
            if (kept) {
                inUse = false;
                // A very large record is not kept for the next message.
                if (nodes.capacity() > (1u << 20)) {
                    nodes = std::vector<TextNode>();
                    bytes = std::string();
                }
            }
        }
    } release{kept};
    inUse = true;

    TextRecorder recorder(record, recordBytes, limits.maxEntries);
    const bool parsed = messageText.parse(recorder) == kResultOk;
    if (recorder.wasRefused())
        return {SynchronizeResult::kRefused, recorder.getRefusal()};
    if (!parsed || record.empty())
        return {SynchronizeResult::kDropped, recorder.getError().empty() ? "the text was cut" : recorder.getError()};

    const TextDescription text(record, recordBytes);
    const uint32 id = text.member(kRoot, MessageKey::kId);
    const uint32 url = text.member(kRoot, MessageKey::kUrl);
    const bool toRoot = !url || text.at(url).kind == TextNode::kNull ||
                        (text.at(url).kind == TextNode::kString && text.at(url).text.length == 0);
    if (!id || !isText(text, id, MessageName::kSynchronize) || !toRoot || recorder.needsTree())
        return {SynchronizeResult::kOtherMessage, std::string()};
    const TextDescription* outer = describing;
    describing = &text;
    applySynchronize(nullptr);
    describing = outer;
    structureRevision++;
    return {SynchronizeResult::kApplied, std::string()};
}

void ClientRootComponent::applyDescribingText() {
    using namespace DescriptionText;
    if (describing)
        TextApplier(this, *describing).apply(this, kRoot);
}

bool ClientRootComponent::describesComponent(std::initializer_list<std::string_view> path) const {
    using namespace DescriptionText;
    if (!describing)
        return false;
    uint32 node = kRoot;
    for (std::string_view name : path) {
        const uint32 children = describing->list(node, DescriptionKey::kChildren);
        node = children ? describing->member(children, name) : 0;
        if (!node || describing->at(node).kind != TextNode::kObject)
            return false;
    }
    return true;
}

void ClientRootComponent::onMessagePacket(const MessagePacket& packet) {
    const SynchronizeResult result = applySynchronizePacket(packet, kServerLimits);
    if (result.code == SynchronizeResult::kOtherMessage)
        ComponentClient::onMessagePacket(packet);
    else if (result.code == SynchronizeResult::kRefused)
        refuseServer();
}

}  // namespace Quorix
