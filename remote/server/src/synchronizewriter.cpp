// ServerRootComponent::encodeSynchronize: the tree's description written from the components
// straight into the JSON or UBJSON writer, in the order in which writeDescription fills its
// lists, without building them; a child is looked at first to leave out one that describes
// nothing. Where the lists would merge entries of one name (two public parameters of a
// component, two described children of one name) that part is described through its lists,
// as writeDescription does.
#include "quorix/server/serverroot.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "quorix/json.h"
#include "quorix/params/parameters.h"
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

// A public parameter of the component being written and its name's text.
struct PublicParameter {
    IParameter* parameter;
    std::string_view name;
};

// The Parameter behind a parameter, or null for other kinds; whether a class is a Parameter
// is found out once per class.
class ParameterKinds {
public:
    const Parameter* plain(IParameter* parameter) {
        const std::type_info* type = &typeid(*parameter);
        for (const Kind& kind : kinds)
            if (kind.type == type)
                return kind.plain ? static_cast<const Parameter*>(parameter) : nullptr;
        const Parameter* cast = dynamic_cast<const Parameter*>(parameter);
        const bool plain = cast && cast == static_cast<const Parameter*>(parameter);
        kinds.push_back({type, plain});
        return plain ? cast : nullptr;
    }

private:
    struct Kind {
        const std::type_info* type;
        bool plain;
    };
    std::vector<Kind> kinds;
};

// A described child of a component being written, its name in the writer's name stack.
struct DescribedChild {
    ServerComponent* component;
    uint32 nameOffset;
    uint32 nameLength;
};

class SynchronizeText final : public MessageTextSource {
public:
    explicit SynchronizeText(ServerComponent& root) : root(root) {}
    SynchronizeText(const SynchronizeText&) = delete;
    SynchronizeText& operator=(const SynchronizeText&) = delete;

    bool writeText(IStream& out, bool binary) override;

private:
    ServerComponent& root;
    std::vector<uint64> hashes;
    std::vector<IParameter*> all;             // every parameter of the component being written
    std::vector<PublicParameter> parameters;  // its public ones
    // The names of those that are not Parameters, held while the component is written (a
    // Parameter's name is read without a reference).
    std::vector<CString> heldNames;
    ParameterKinds kinds;
    // The described children of the components on the way down, and their names.
    std::vector<DescribedChild> children;
    std::string names;
    // Whether a component without public parameters describes anything, once looked at.
    std::unordered_map<ServerComponent*, bool> looked;
    IJsonHandler* handler = nullptr;
    IJsonUtf8Writer* writer = nullptr;

    // Whether the component's description is not empty: it is mutable, has a public
    // parameter or a visible child whose description is not empty.
    bool describes(ServerComponent* component);
    // The component's name as the description names it (MutableCString(name, kASCII)),
    // appended to names.
    void appendName(const String& name);
    bool writeMembers(ServerComponent* component, int32 depth);
    bool writeMembersThroughLists(ServerComponent* component, int32 depth);
    bool writeSection(Section section, int32 depth);
    bool writeValues(int32 depth);
    bool writeChildren(ServerComponent* component, int32 depth);
    bool writeChildrenThroughLists(size_t first, int32 depth);
    // Opens an object or array under a name, as the list writer names nested lists.
    bool beginNamed(std::string_view name, bool array);

    static bool tooDeep(int32 depth) { return depth > kMaxMessageDepth; }
};

bool SynchronizeText::describes(ServerComponent* component) {
    if (component->isMutable())
        return true;
    ParamContainer& list = component->getParameters();
    for (int32 i = 0, count = list.countParameters(); i < count; i++)
        if (list.getParameterAt(i)->isFlag(ParamFlags::kPublic))
            return true;
    // A group: its answer is kept, so that the groups below are looked at once.
    const auto found = looked.find(component);
    if (found != looked.end())
        return found->second;
    bool result = false;
    for (int32 i = 0, count = component->countChildren(); i < count && !result; i++)
        if (ServerComponent* child = component->getDescribedChild(i))
            result = describes(child);
    looked.emplace(component, result);
    return result;
}

void SynchronizeText::appendName(const String& name) {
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

bool SynchronizeText::writeText(IStream& out, bool binary) {
    children.clear();
    names.clear();
    looked.clear();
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
                         writeMembers(&root, 1) && writer->endObject();
    handler = nullptr;
    writer = nullptr;
    return written && flushable->flush() == kResultOk;
}

// The members of the component's description, whose object is open at depth.
bool SynchronizeText::writeMembers(ServerComponent* component, int32 depth) {
    parameters.clear();
    heldNames.clear();
    hashes.clear();
    // The parameters lie scattered: each step asks for the memory of all of them at once (the
    // objects, then their names) before it reads any, instead of waiting for one after another.
    ParamContainer& list = component->getParameters();
    const int32 count = list.countParameters();
    all.clear();
    list.prefetchParameters();
    for (int32 i = 0; i < count; i++)
        all.push_back(list.getParameterAt(i));
    for (IParameter* parameter : all) {
        if (parameter->isFlag(ParamFlags::kPublic)) {
            const char* name;
            if (const Parameter* plain = kinds.plain(parameter)) {
                name = plain->getNameText();
            } else {
                heldNames.push_back(parameter->getName());
                name = heldNames.back().text();
            }
            __builtin_prefetch(name);
            parameters.push_back({parameter, std::string_view(name, 0)});  // measured below
        }
    }
    for (PublicParameter& entry : parameters) {
        entry.name = std::string_view(entry.name.data());
        hashes.push_back(hashOf(entry.name));
    }
    // Lists merge entries of one name: such a component is described through its lists (two
    // names whose hashes are equal may be the same).
    if (hasDuplicate(hashes))
        return writeMembersThroughLists(component, depth);

    if (component->isMutable()) {
        String classId;
        component->getClassID().toString(classId);
        if (!writer->setValue(DescriptionKey::kClassId, std::strlen(DescriptionKey::kClassId), Variant(classId)))
            return false;
    }
    // The sections in the order in which the parameters first ask for them.
    Section order[3] = {};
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
    return writeChildren(component, depth);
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

bool SynchronizeText::writeSection(Section section, int32 depth) {
    static constexpr const char* kNames[] = {DescriptionKey::kRanges, DescriptionKey::kStrings,
                                             DescriptionKey::kStates};
    if (tooDeep(depth) || !writer->beginObject(kNames[section], std::strlen(kNames[section])))
        return false;
    for (const PublicParameter& entry : parameters) {
        IParameter* parameter = entry.parameter;
        const std::string_view name = entry.name;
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
            for (int32 i = 0, count = palette->count(); i < count; i++)
                if (!writer->setValue("", 0, palette->valueAt(i)))
                    return false;
            if (!writer->endArray())
                return false;
        } else if (section == kRanges && !color && !list) {
            const auto put = [this](const char* key, const Variant& value) {
                return writer->setValue(key, std::strlen(key), value);
            };
            if (tooDeep(depth + 1) || !beginNamed(name, false) || !exportRangeEntries(parameter, put) ||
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
        const std::string_view name = entry.name;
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

// "children" with the component's described children, whose object is open at depth.
bool SynchronizeText::writeChildren(ServerComponent* component, int32 depth) {
    const size_t first = children.size();
    const size_t firstName = names.size();
    struct Pop {
        SynchronizeText& text;
        size_t first, firstName;
        ~Pop() {
            text.children.resize(first);
            text.names.resize(firstName);
        }
    } pop{*this, first, firstName};

    hashes.clear();
    component->prefetchChildren();
    for (int32 i = 0, count = component->countChildren(); i < count; i++) {
        ServerComponent* child = component->getDescribedChild(i);
        if (!child || !describes(child))
            continue;
        const size_t offset = names.size();
        appendName(child->getName());
        children.push_back({child, uint32(offset), uint32(names.size() - offset)});
        hashes.push_back(hashOf(std::string_view(names.data() + offset, names.size() - offset)));
    }
    if (children.size() == first)
        return true;
    if (tooDeep(depth + 1))
        return false;
    // Two children of one name merge in the list (names whose hashes are equal may be one).
    if (hasDuplicate(hashes))
        return writeChildrenThroughLists(first, depth + 1);
    if (!writer->beginObject(DescriptionKey::kChildren, std::strlen(DescriptionKey::kChildren)))
        return false;
    for (size_t i = first, last = children.size(); i < last; i++) {
        const DescribedChild child = children[i];
        const std::string_view name(names.data() + child.nameOffset, child.nameLength);
        if (tooDeep(depth + 2) || !beginNamed(name, false) || !writeMembers(child.component, depth + 2) ||
            !writer->endObject())
            return false;
    }
    return writer->endObject();
}

// "children" as writeDescription puts it into a list, at depth.
bool SynchronizeText::writeChildrenThroughLists(size_t first, int32 depth) {
    auto list = adopt(new Attributes);
    if (!list)
        return false;
    for (size_t i = first; i < children.size(); i++) {
        auto description = adopt(new Attributes);
        if (!description || !ServerComponent::writeDescription(*description, children[i].component))
            continue;
        const MutableCString name(std::string(names.data() + children[i].nameOffset, children[i].nameLength).c_str());
        list->setObject(name, description.get(), IAttributeList::kShare);
    }
    JsonArchive limits(nullptr);
    limits.maxDepth = kMaxMessageDepth - (depth - 1);
    return JsonAttributeWriter(&limits, handler).writeObject(String::fromASCII(DescriptionKey::kChildren), *list);
}

}  // namespace

EncodedMessage& ServerRootComponent::encodeSynchronize(EncodedMessage& out, uint32 code) {
    SynchronizeText text(*this);
    return encodeMessageText(out, text, code);
}

}  // namespace Quorix
