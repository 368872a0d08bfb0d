// ServerRootComponent::encodeSynchronize: the tree's description written from the components
// straight into the JSON or UBJSON writer, in the order in which writeDescription fills its
// lists, without building them. A component whose lists would merge entries (two public
// parameters, or two described children, of one name) is described through its lists, as
// writeDescription does.
#include "quorix/server/serverroot.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "quorix/json.h"
#include "quorix/protocol/messages.h"
#include "quorix/protocol/paramcodec.h"
#include "quorix/storage/jsonarchive.h"

namespace Quorix {

namespace {

std::string_view textOf(const CString& name) {
    const char* text = name.text();
    return text ? std::string_view(text) : std::string_view();
}

bool isASCII(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Whether some name of the list comes twice; names is reordered.
bool hasDuplicate(std::vector<std::string_view>& names) {
    const size_t count = names.size();
    if (count < 2)
        return false;
    if (count <= 8) {
        for (size_t i = 1; i < count; i++)
            for (size_t j = 0; j < i; j++)
                if (names[i] == names[j])
                    return true;
        return false;
    }
    std::sort(names.begin(), names.end());
    return std::adjacent_find(names.begin(), names.end()) != names.end();
}

// The sections of a description before "values", in the order in which the parameters first
// ask for them.
enum Section : uint8 { kRanges, kStrings, kStates };

class SynchronizeText final : public MessageTextSource {
public:
    explicit SynchronizeText(ServerComponent& root) : root(root) {}

    // Looks at the tree; false when the root is to be described through its lists.
    bool prepare();
    bool writeText(IStream& out, bool binary) override;

private:
    // A visible component of the tree in depth-first order.
    struct Node {
        ServerComponent* component;
        uint32 next;           // the index behind its subtree
        uint32 nameOffset;     // its name (ASCII) in names
        uint32 nameLength;
        bool describes;        // its description is not empty
        bool throughLists;     // described by writeDescription
    };

    ServerComponent& root;
    std::vector<Node> nodes;
    std::string names;
    std::vector<std::string_view> scratch;
    IJsonHandler* handler = nullptr;
    IJsonUtf8Writer* writer = nullptr;

    uint32 scan(ServerComponent* component);
    bool writeMembers(uint32 index, int32 depth);
    bool writeChildren(uint32 index, int32 depth);
    bool writeThroughLists(uint32 index, int32 depth);
    bool writeSection(Section section, ParamContainer& parameters, int32 depth);
    bool writeValues(ParamContainer& parameters, int32 depth);
    // Opens an object or array under a parameter's name, as the list writer names it.
    bool beginNamed(std::string_view name, bool array);
    bool writeList(const Attributes& list);

    std::string_view nameOf(const Node& node) const {
        return std::string_view(names.data() + node.nameOffset, node.nameLength);
    }
    static bool tooDeep(int32 depth) { return depth > kMaxMessageDepth; }
};

// Records the component and its visible subtree; answers its index.
uint32 SynchronizeText::scan(ServerComponent* component) {
    const uint32 index = uint32(nodes.size());
    nodes.push_back({component, 0, 0, 0, false, false});
    ParamContainer& parameters = component->getParameters();
    bool describes = component->isMutable();
    scratch.clear();
    for (int32 i = 0, count = parameters.countParameters(); i < count; i++) {
        IParameter* parameter = parameters.getParameterAt(i);
        if (parameter->isFlag(ParamFlags::kPublic))
            scratch.push_back(textOf(parameter->getName()));
    }
    describes = describes || !scratch.empty();
    bool throughLists = hasDuplicate(scratch);

    for (int32 i = 0, count = component->countChildren(); i < count; i++) {
        ServerComponent* child = component->getDescribedChild(i);
        if (!child)
            continue;
        const MutableCString name(child->getName(), Encoding::kASCII);
        const std::string_view text = textOf(name);
        const uint32 at = scan(child);
        nodes[at].nameOffset = uint32(names.size());
        nodes[at].nameLength = uint32(text.size());
        names.append(text);
    }
    scratch.clear();
    for (uint32 at = index + 1; at < nodes.size(); at = nodes[at].next)
        if (nodes[at].describes)
            scratch.push_back(nameOf(nodes[at]));
    if (!scratch.empty()) {
        describes = true;
        throughLists = throughLists || hasDuplicate(scratch);
    }
    nodes[index].next = uint32(nodes.size());
    nodes[index].describes = describes;
    nodes[index].throughLists = throughLists;
    return index;
}

bool SynchronizeText::prepare() {
    nodes.clear();
    names.clear();
    scan(&root);
    return !nodes[0].throughLists;
}

bool SynchronizeText::writeText(IStream& out, bool binary) {
    auto made = adopt(binary ? UBJsonWrite(&out, 0) : JsonStringify(&out, JsonFlags::kCompact));
    auto utf8 = adopt(queryInterfaceOf<IJsonUtf8Writer>(made.get()));
    auto flushable = adopt(queryInterfaceOf<IJsonWriter>(made.get()));
    if (!made || !utf8 || !flushable)
        return false;
    handler = made.get();
    writer = utf8.get();
    const bool written = writer->beginObject("", 0) &&
                         writer->setValue(MessageKey::kId, std::strlen(MessageKey::kId),
                                          Variant(String::fromASCII(MessageName::kSynchronize))) &&
                         writeMembers(0, 1) && writer->endObject();
    handler = nullptr;
    writer = nullptr;
    return written && flushable->flush() == kResultOk;
}

// The members of the description of nodes[index], whose object is open at depth.
bool SynchronizeText::writeMembers(uint32 index, int32 depth) {
    ServerComponent* component = nodes[index].component;
    if (component->isMutable()) {
        String classId;
        component->getClassID().toString(classId);
        if (!writer->setValue(DescriptionKey::kClassId, std::strlen(DescriptionKey::kClassId), Variant(classId)))
            return false;
    }
    ParamContainer& parameters = component->getParameters();
    // The sections in the order in which the parameters first ask for them.
    Section order[3];
    int32 sections = 0;
    bool asked[3] = {};
    bool anyPublic = false;
    const auto ask = [&](Section section) {
        if (!asked[section]) {
            asked[section] = true;
            order[sections++] = section;
        }
    };
    for (int32 i = 0, count = parameters.countParameters(); i < count && sections < 3; i++) {
        IParameter* parameter = parameters.getParameterAt(i);
        if (!parameter->isFlag(ParamFlags::kPublic))
            continue;
        anyPublic = true;
        const bool rangeMayChange = parameter->isFlag(ParamFlags::kMutable);
        switch (parameter->getType()) {
            case ParamType::kColor:
                if (rangeMayChange && !asked[kRanges] && exportPalette(parameter))
                    ask(kRanges);
                break;
            case ParamType::kString:
                break;
            default:
                if (rangeMayChange)
                    ask(parameter->getType() == ParamType::kList ? kStrings : kRanges);
                break;
        }
        if (!parameter->isEnabled())
            ask(kStates);
    }
    for (int32 i = 0; i < sections; i++)
        if (!writeSection(order[i], parameters, depth + 1))
            return false;
    if (anyPublic)
        if (!writeValues(parameters, depth + 1))
            return false;
    return writeChildren(index, depth);
}

bool SynchronizeText::beginNamed(std::string_view name, bool array) {
    if (isASCII(name))
        return array ? writer->beginArray(name.data(), name.size()) : writer->beginObject(name.data(), name.size());
    // The list writer names nested lists with the name read as UTF-8.
    const String text = String::fromUTF8(std::string(name).c_str());
    return array ? handler->beginArray(text) : handler->beginObject(text);
}

bool SynchronizeText::writeList(const Attributes& list) {
    for (int32 i = 0, count = const_cast<Attributes&>(list).countAttributes(); i < count; i++) {
        AttributeEntry* entry = list.getAttributeAt(i);
        const std::string_view name = textOf(entry->getName());
        if (!writer->setValue(name.data(), name.size(), entry->getValue()))
            return false;
    }
    return true;
}

bool SynchronizeText::writeSection(Section section, ParamContainer& parameters, int32 depth) {
    static constexpr const char* kNames[] = {DescriptionKey::kRanges, DescriptionKey::kStrings,
                                             DescriptionKey::kStates};
    if (tooDeep(depth) || !writer->beginObject(kNames[section], std::strlen(kNames[section])))
        return false;
    for (int32 i = 0, count = parameters.countParameters(); i < count; i++) {
        IParameter* parameter = parameters.getParameterAt(i);
        if (!parameter->isFlag(ParamFlags::kPublic))
            continue;
        const std::string_view name = textOf(parameter->getName());
        if (section == kStates) {
            if (!parameter->isEnabled() && !writer->setValue(name.data(), name.size(), Variant(int64(1))))
                return false;
            continue;
        }
        if (!parameter->isFlag(ParamFlags::kMutable) || parameter->getType() == ParamType::kString)
            continue;
        const bool color = parameter->getType() == ParamType::kColor;
        const bool list = parameter->getType() == ParamType::kList;
        if (section == kStrings && list) {
            if (tooDeep(depth + 1) || !beginNamed(name, true))
                return false;
            Variant max;
            parameter->getMax(max);
            const int64 last = max.asLargeInt();
            for (int64 entry = 0; entry <= last && entry <= INT32_MAX; entry++) {
                String text;
                parameter->printValue(text, Variant(int32(entry)));
                if (!writer->setValue("", 0, Variant(text)))
                    return false;
            }
            if (!writer->endArray())
                return false;
        } else if (section == kRanges && color) {
            AutoPtr<AttributeQueue> palette = exportPalette(parameter);
            if (!palette)
                continue;
            if (tooDeep(depth + 1) || !beginNamed(name, true))
                return false;
            for (Object* element : *palette)
                if (!writer->setValue("", 0, static_cast<Attribute*>(element)->getValue()))
                    return false;
            if (!writer->endArray())
                return false;
        } else if (section == kRanges && !color && !list) {
            AutoPtr<Attributes> range = exportRange(parameter);
            if (!range || tooDeep(depth + 1) || !beginNamed(name, false) || !writeList(*range) ||
                !writer->endObject())
                return false;
        }
    }
    return writer->endObject();
}

bool SynchronizeText::writeValues(ParamContainer& parameters, int32 depth) {
    if (tooDeep(depth) || !writer->beginObject(DescriptionKey::kValues, std::strlen(DescriptionKey::kValues)))
        return false;
    for (int32 i = 0, count = parameters.countParameters(); i < count; i++) {
        IParameter* parameter = parameters.getParameterAt(i);
        if (!parameter->isFlag(ParamFlags::kPublic))
            continue;
        const std::string_view name = textOf(parameter->getName());
        bool written;
        switch (parameter->getType()) {
            case ParamType::kColor:
                written = writer->setValue(name.data(), name.size(), Variant(int64(exportColor(parameter))));
                break;
            case ParamType::kString: {
                String text;
                parameter->toString(text);
                written = writer->setValue(name.data(), name.size(), Variant(text));
                break;
            }
            default:
                written = writer->setValue(name.data(), name.size(), Variant(double(exportValue(parameter))));
                break;
        }
        if (!written)
            return false;
    }
    return writer->endObject();
}

// "children" with the described children of nodes[index], whose object is open at depth.
bool SynchronizeText::writeChildren(uint32 index, int32 depth) {
    bool open = false;
    for (uint32 at = index + 1; at < nodes[index].next; at = nodes[at].next) {
        const Node& child = nodes[at];
        if (!child.describes)
            continue;
        if (!open) {
            if (tooDeep(depth + 1) ||
                !writer->beginObject(DescriptionKey::kChildren, std::strlen(DescriptionKey::kChildren)))
                return false;
            open = true;
        }
        if (child.throughLists) {
            if (!writeThroughLists(at, depth + 2))
                return false;
            continue;
        }
        const std::string_view name = nameOf(child);
        if (tooDeep(depth + 2) || !beginNamed(name, false) || !writeMembers(at, depth + 2) ||
            !writer->endObject())
            return false;
    }
    return !open || writer->endObject();
}

// The description of nodes[index] as writeDescription makes it, an object at depth.
bool SynchronizeText::writeThroughLists(uint32 index, int32 depth) {
    auto list = adopt(new Attributes);
    if (!list || !ServerComponent::writeDescription(*list, nodes[index].component))
        return false;
    JsonArchive limits(nullptr);
    limits.maxDepth = kMaxMessageDepth - (depth - 1);
    if (limits.maxDepth < 1)
        return false;
    return JsonAttributeWriter(&limits, handler).writeObject(String::fromUTF8(std::string(nameOf(nodes[index])).c_str()),
                                                             *list);
}

}  // namespace

EncodedMessage& ServerRootComponent::encodeSynchronize(EncodedMessage& out, uint32 code) {
    SynchronizeText text(*this);
    if (text.prepare())
        return encodeMessageText(out, text, code);
    MessageAttributes message(MessageName::kSynchronize);
    makeSynchronize(message);
    return encodeMessagePacket(out, message, code);
}

}  // namespace Quorix
