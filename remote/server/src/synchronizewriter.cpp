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

// FNV-1a of the text.
uint64 hashOf(std::string_view text) {
    uint64 hash = 14695981039346656037u;
    for (char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211u;
    }
    return hash;
}

// Whether some hash of the list comes twice (two names may then be equal); hashes is
// reordered.
bool hasDuplicate(std::vector<uint64>& hashes) {
    const size_t count = hashes.size();
    if (count < 2)
        return false;
    if (count <= 8) {
        for (size_t i = 1; i < count; i++)
            for (size_t j = 0; j < i; j++)
                if (hashes[i] == hashes[j])
                    return true;
        return false;
    }
    std::sort(hashes.begin(), hashes.end());
    return std::adjacent_find(hashes.begin(), hashes.end()) != hashes.end();
}

// The sections of a description before "values", in the order in which the parameters first
// ask for them.
enum Section : uint8 { kRanges, kStrings, kStates };

// A visible component of the tree in depth-first order.
struct TreeNode {
    ServerComponent* component;
    uint32 next;          // the index behind its subtree
    uint32 nameOffset;    // its name as the description writes it (ASCII), in names
    uint32 nameLength;
    bool describes;       // its description is not empty
    bool twinChildren;    // two described children may have one name (their hashes are equal)
};

// The record of the tree, kept by the thread from one description to the next up to
// kKeptNodes nodes, so that a large tree's record is not made (and faulted in) anew every
// time; a description written while another one is (taken) records into its own.
struct TreeRecord {
    static constexpr size_t kKeptNodes = 64 * 1024;
    std::vector<TreeNode> nodes;
    std::string names;
    bool taken = false;
};

TreeRecord& keptRecord() {
    thread_local TreeRecord kept;
    return kept;
}

// A public parameter of the component being written, with its name held.
struct PublicParameter {
    IParameter* parameter;
    CString name;
};

class SynchronizeText final : public MessageTextSource {
public:
    explicit SynchronizeText(ServerComponent& root) : root(root) {}
    SynchronizeText(const SynchronizeText&) = delete;
    SynchronizeText& operator=(const SynchronizeText&) = delete;
    ~SynchronizeText();

    bool writeText(IStream& out, bool binary) override;

private:
    ServerComponent& root;
    TreeRecord own;
    TreeRecord& kept = keptRecord();
    const bool keeps = !kept.taken;
    TreeRecord& record = keeps ? (kept.taken = true, kept) : own;
    std::vector<TreeNode>& nodes = record.nodes;
    std::vector<uint64> hashes;
    std::vector<PublicParameter> parameters;  // of the component being written
    IJsonHandler* handler = nullptr;
    IJsonUtf8Writer* writer = nullptr;

    uint32 scan(ServerComponent* component);
    void appendName(const String& name);
    std::string_view nameOf(const TreeNode& node) const {
        return std::string_view(record.names.data() + node.nameOffset, node.nameLength);
    }
    bool writeMembers(uint32 index, int32 depth);
    bool writeMembersThroughLists(ServerComponent* component, int32 depth);
    bool writeSection(Section section, int32 depth);
    bool writeValues(int32 depth);
    bool writeChildren(uint32 index, int32 depth);
    // Opens an object or array under a name, as the list writer names nested lists.
    bool beginNamed(std::string_view name, bool array);
    bool writeList(const Attributes& list);

    static bool tooDeep(int32 depth) { return depth > kMaxMessageDepth; }
};

SynchronizeText::~SynchronizeText() {
    if (!keeps)
        return;
    nodes.clear();
    record.names.clear();
    if (nodes.capacity() > TreeRecord::kKeptNodes) {
        nodes.shrink_to_fit();
        record.names.shrink_to_fit();
    }
    kept.taken = false;
}

// The component's name as the description names it (MutableCString(name, kASCII)) at the end
// of names.
void SynchronizeText::appendName(const String& name) {
    std::string& names = record.names;
    const size_t start = names.size();
    if (const uchar* units = name.text()) {
        for (; *units; units++) {
            if (*units >= 0x80) {
                names.resize(start);
                names.append(textOf(MutableCString(name, Encoding::kASCII)));
                return;
            }
            names.push_back(char(*units));
        }
    }
}

// Records the component and its visible subtree; answers its index.
uint32 SynchronizeText::scan(ServerComponent* component) {
    const uint32 index = uint32(nodes.size());
    nodes.push_back({component, 0, 0, 0, false, false});
    bool describes = component->isMutable();
    ParamContainer& list = component->getParameters();
    for (int32 i = 0, count = list.countParameters(); i < count && !describes; i++)
        describes = list.getParameterAt(i)->isFlag(ParamFlags::kPublic);

    for (int32 i = 0, count = component->countChildren(); i < count; i++) {
        ServerComponent* child = component->getDescribedChild(i);
        if (!child)
            continue;
        const uint32 at = scan(child);
        nodes[at].nameOffset = uint32(record.names.size());
        appendName(child->getName());
        nodes[at].nameLength = uint32(record.names.size()) - nodes[at].nameOffset;
    }
    nodes[index].next = uint32(nodes.size());
    hashes.clear();
    for (uint32 at = index + 1; at < nodes.size(); at = nodes[at].next)
        if (nodes[at].describes)
            hashes.push_back(hashOf(nameOf(nodes[at])));
    nodes[index].describes = describes || !hashes.empty();
    nodes[index].twinChildren = hasDuplicate(hashes);
    return index;
}

bool SynchronizeText::writeText(IStream& out, bool binary) {
    nodes.clear();
    record.names.clear();
    scan(&root);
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
    parameters.clear();
    hashes.clear();
    ParamContainer& list = component->getParameters();
    for (int32 i = 0, count = list.countParameters(); i < count; i++) {
        IParameter* parameter = list.getParameterAt(i);
        if (parameter->isFlag(ParamFlags::kPublic)) {
            parameters.push_back({parameter, parameter->getName()});
            hashes.push_back(hashOf(parameters.back().name.text()));
        }
    }
    // Lists merge entries of one name: such a component is described through its lists (two
    // names whose hashes are equal may be the same).
    if (nodes[index].twinChildren || hasDuplicate(hashes))
        return writeMembersThroughLists(component, depth);

    if (component->isMutable()) {
        String classId;
        component->getClassID().toString(classId);
        if (!writer->setValue(DescriptionKey::kClassId, std::strlen(DescriptionKey::kClassId), Variant(classId)))
            return false;
    }
    // The sections in the order in which the parameters first ask for them.
    Section order[3];
    int32 sections = 0;
    bool asked[3] = {};
    const auto ask = [&](Section section) {
        if (!asked[section]) {
            asked[section] = true;
            order[sections++] = section;
        }
    };
    for (size_t i = 0; i < parameters.size() && sections < 3; i++) {
        IParameter* parameter = parameters[i].parameter;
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
        if (!writeSection(order[i], depth + 1))
            return false;
    if (!parameters.empty() && !writeValues(depth + 1))
        return false;
    return writeChildren(index, depth);
}

// The members as writeDescription puts them into a list, written as the list writer writes
// them.
bool SynchronizeText::writeMembersThroughLists(ServerComponent* component, int32 depth) {
    auto description = adopt(new Attributes);
    if (!description)
        return false;
    ServerComponent::writeDescription(*description, component);
    JsonArchive limits(nullptr);
    limits.maxDepth = kMaxMessageDepth - depth;  // a member list is at depth + 1
    for (int32 i = 0, count = description->countAttributes(); i < count; i++) {
        AttributeEntry* entry = description->getAttributeAt(i);
        const std::string_view name = textOf(entry->getName());
        const Variant& value = entry->getValue();
        if (Attributes* nested = Archive::asAttributes(value)) {
            if (limits.maxDepth < 1 ||
                !JsonAttributeWriter(&limits, handler).writeObject(String::fromUTF8(entry->getName().text()), *nested))
                return false;
        } else if (!writer->setValue(name.data(), name.size(), value)) {
            return false;
        }
    }
    return true;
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

bool SynchronizeText::writeSection(Section section, int32 depth) {
    static constexpr const char* kNames[] = {DescriptionKey::kRanges, DescriptionKey::kStrings,
                                             DescriptionKey::kStates};
    if (tooDeep(depth) || !writer->beginObject(kNames[section], std::strlen(kNames[section])))
        return false;
    for (const PublicParameter& entry : parameters) {
        IParameter* parameter = entry.parameter;
        const std::string_view name = entry.name.text();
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
            for (int64 i = 0; i <= last && i <= INT32_MAX; i++) {
                String text;
                parameter->printValue(text, Variant(int32(i)));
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

bool SynchronizeText::writeValues(int32 depth) {
    if (tooDeep(depth) || !writer->beginObject(DescriptionKey::kValues, std::strlen(DescriptionKey::kValues)))
        return false;
    for (const PublicParameter& entry : parameters) {
        IParameter* parameter = entry.parameter;
        const std::string_view name = entry.name.text();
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
        if (!nodes[at].describes)
            continue;
        if (!open) {
            if (tooDeep(depth + 1) ||
                !writer->beginObject(DescriptionKey::kChildren, std::strlen(DescriptionKey::kChildren)))
                return false;
            open = true;
        }
        if (tooDeep(depth + 2) || !beginNamed(nameOf(nodes[at]), false) || !writeMembers(at, depth + 2) ||
            !writer->endObject())
            return false;
    }
    return !open || writer->endObject();
}

}  // namespace

EncodedMessage& ServerRootComponent::encodeSynchronize(EncodedMessage& out, uint32 code) {
    SynchronizeText text(*this);
    return encodeMessageText(out, text, code);
}

}  // namespace Quorix
