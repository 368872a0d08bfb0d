// UniversalComponent: paths, parameter lookup by path, the idle tick, descriptions of
// parameters, and storage through the archive's filter.
#include "quorix/component/universalcomponent.h"

#include "quorix/object/storage.h"
#include "quorix/storage/archive.h"

#include <cstring>
#include <string>

namespace Quorix {

namespace {

constexpr char kClassIdKey[] = "__classid";
constexpr char kFilterKey[] = "filter";
constexpr char kComponentKind[] = "Component";
constexpr char kParameterKind[] = "Parameter";
constexpr uchar kSlash = '/';

MutableCString asciiOf(const String& text) {
    return MutableCString(text, Encoding::kASCII);
}

// The node as a UniversalComponent, told apart by its class record (a few pointer compares,
// where a dynamic_cast searches the type graph); null for any other node.
UniversalComponent* asUniversal(ObjectNode* node) {
    return node && isSubclassOf(node->getClass(), &UniversalComponent::metaClass)
               ? static_cast<UniversalComponent*>(node)
               : nullptr;
}

// The position of the last "/" of text, -1 when none.
int32 lastSlash(const String& text) {
    for (int32 i = text.length() - 1; i >= 0; i--)
        if (text.at(i) == kSlash)
            return i;
    return -1;
}

// Whether every byte is printable ASCII: such a path names the same children and parameters
// as its String (other characters may compare equal by collation).
bool isPlainText(const char* text, int32 length) {
    for (int32 i = 0; i < length; i++)
        if (uchar(text[i]) < 0x20 || uchar(text[i]) > 0x7E)
            return false;
    return true;
}

// node->findChild for a name of plain ASCII given as bytes, through a String of the thread's
// own that keeps its storage from one look-up to the next (a look-up that a findChild starts
// makes one of its own).
IObjectNode* findChildOfNodeByText(const IObjectNode* node, const char* name, int32 length) {
    thread_local String scratch;
    thread_local bool inUse = false;
    if (inUse) {
        String own;
        own.assignASCII(name, length);
        return node->findChild(own);
    }
    inUse = true;
    scratch.assignASCII(name, length);
    IObjectNode* child = node->findChild(scratch);
    inUse = false;
    return child;
}

}  // namespace

DEFINE_CLASS(UniversalComponent, Component)

UniversalComponent::UniversalComponent(const String& name) : Component(name) {}

UniversalComponent::UniversalComponent(const UniversalComponent& other)
    : Component(other),
      group(other.group),
      classUID(other.classUID),
      storageTag(other.storageTag),
      paramTitles(other.paramTitles),
      ticking(other.ticking) {
    // The copies of the children were attached before this class was built: count them here.
    for (int32 i = 0; i < countChildren(); i++)
        if (UniversalComponent* child = asUniversal(childAt(i)); child && child->hasTick())
            tickingChildren++;
}

UniversalComponent::~UniversalComponent() = default;

String UniversalComponent::getParamTitle(const CString& name) const {
    // The latest title given for the name counts.
    for (auto entry = paramTitles.rbegin(); entry != paramTitles.rend(); ++entry)
        if (entry->name == name)
            return String::fromASCII(entry->title.text());
    return String();
}

void UniversalComponent::getComponentPath(String& out) const {
    out.empty();
    for (const IObjectNode* node = this; node; node = node->getParent()) {
        const String& name = node->getName();
        if (name.isEmpty())
            break;
        if (out.isEmpty()) {
            out = name;
        } else {
            String joined(name);
            joined.appendASCII("/");
            joined.append(out);
            out = joined;
        }
    }
}

MutableCString UniversalComponent::getPathText() const {
    String path;
    getComponentPath(path);
    return asciiOf(path);
}

void UniversalComponent::getParamPath(String& out, IParameter* parameter) const {
    getComponentPath(out);
    if (!out.isEmpty())
        out.appendASCII("/");
    out.appendASCII(parameter->getName().text());
}

IObjectNode* UniversalComponent::findNodeByPath(const String& path) const {
    return walkNodePath(this, path, NodePathMode::kSubtree);
}

IParameter* UniversalComponent::findParameterByPath(const String& path) const {
    int32 slash = lastSlash(path);
    MutableCString name = asciiOf(slash < 0 ? path : path.subString(slash + 1));
    if (slash < 0)
        return const_cast<ParamContainer&>(parameters).findParameter(name);
    IObjectNode* node = findNodeByPath(path.subString(0, slash));
    auto* component = dynamic_cast<UniversalComponent*>(nativeObjectCast(node));
    return component ? component->parameters.findParameter(name) : nullptr;
}

IParameter* UniversalComponent::findParameterByPath(const char* path, int32 length) const {
    if (!path || length <= 0)
        return const_cast<ParamContainer&>(parameters).findParameter("", 0);
    const auto* end = static_cast<const char*>(std::memchr(path, 0, size_t(length)));
    if (end)
        length = int32(end - path);
    if (!isPlainText(path, length))
        return findParameterByPath(String::fromASCII(std::string(path, size_t(length)).c_str()));
    int32 slash = length - 1;
    while (slash >= 0 && path[slash] != '/')
        slash--;
    const char* name = path + slash + 1;
    const int32 nameLength = length - slash - 1;
    if (slash < 0)
        return const_cast<ParamContainer&>(parameters).findParameter(name, nameLength);
    // The child path as findNodeByPath walks it: empty parts skipped. Nodes of this program
    // are asked by the part's bytes.
    const IObjectNode* node = this;
    Object* object = const_cast<UniversalComponent*>(this);  // node as an object of this program, or null
    for (int32 begin = 0; node && begin < slash;) {
        int32 partEnd = begin;
        while (partEnd < slash && path[partEnd] != '/')
            partEnd++;
        if (partEnd > begin) {
            ObjectNode* native = object && object->canCast(&ObjectNode::metaClass) ? static_cast<ObjectNode*>(object) : nullptr;
            node = native ? native->findChildByText(path + begin, partEnd - begin)
                          : findChildOfNodeByText(node, path + begin, partEnd - begin);
            object = node ? nativeObjectCast(const_cast<IObjectNode*>(node)) : nullptr;
        }
        begin = partEnd + 1;
    }
    if (!node || !object || !isSubclassOf(object->getClass(), &UniversalComponent::metaClass))
        return nullptr;
    return static_cast<UniversalComponent*>(object)->parameters.findParameter(name, nameLength);
}

void UniversalComponent::applyData(const Attributes&) {}

// The tick reaches every component that has it, many times a second, and passes by the
// subtrees where nothing ticks. A child is held while it ticks: its tick may drop it from the
// tree.
void UniversalComponent::onIdle(int64 now) {
    for (int32 i = 0; (untracked || tickingChildren > 0) && i < countChildren(); i++) {
        UniversalComponent* child = asUniversal(childAt(i));
        if (child && child->hasTick()) {
            AutoPtr<UniversalComponent> held = share(child);
            child->onIdle(now);
        }
    }
}

void UniversalComponent::setTicking(bool state) {
    const bool had = hasTick();
    ticking = state;
    tickChanged(had);
}

void UniversalComponent::childrenChanged(ChildChange change, ObjectNode* child) {
    const bool had = hasTick();
    if (change == ChildChange::kUntracked)
        untracked = true;
    else if (UniversalComponent* component = asUniversal(child); component && component->hasTick() && !untracked)
        tickingChildren += change == ChildChange::kAttached ? 1 : -1;
    tickChanged(had);
}

void UniversalComponent::tickChanged(bool had) {
    // Up the tree while the parent is a UniversalComponent whose count the change moves; an
    // untracked parent has the tick whatever its count says.
    for (UniversalComponent* node = this; node->hasTick() != had;) {
        UniversalComponent* up = asUniversal(node->parent);
        if (!up || up->untracked)
            return;
        had = up->hasTick();
        up->tickingChildren += node->hasTick() ? 1 : -1;
        node = up;
    }
}

IParameter* UniversalComponent::addParameter(const ParamDescription& description, IParameter* parameter) {
    if (!parameter)
        return nullptr;
    if (!parameters.add(adopt(parameter), description.tag))
        return nullptr;
    if (!description.displayName.isEmpty())
        paramTitles.push_back(ParamTitle{parameter->getName(), description.displayName});
    return parameter;
}

void UniversalComponent::reserveParameters(int32 count) {
    if (count <= 0)
        return;
    parameters.reserve(count);
    paramTitles.reserve(size_t(count));
}

AutoPtr<IStorageFilter> UniversalComponent::getStorageFilter(const Storage& storage) {
    Archive* archive = storage.getArchive();
    IAttributeList* context = archive ? archive->getContext() : nullptr;
    Variant filter;
    if (!context || !context->getAttribute(filter, kFilterKey) || !filter.isObject())
        return nullptr;
    return adopt(queryInterfaceOf<IStorageFilter>(filter.objectValue()));
}

bool UniversalComponent::load(const Storage& storage) {
    AutoPtr<IStorageFilter> filter = getStorageFilter(storage);
    if (filter && !filter->canLoad(kComponentKind, asciiOf(name), asObject()))
        return true;
    if (Attributes* attributes = storage.getAttributes()) {
        for (int32 i = 0; i < parameters.countParameters(); i++) {
            IParameter* parameter = parameters.getParameterAt(i);
            if (!parameter->isFlag(ParamFlags::kStorable))
                continue;
            if (filter && !filter->canLoad(kParameterKind, parameter->getName(), parameter))
                continue;
            if (!ParamContainer::restoreParameter(*attributes, parameter, true)) {
                Variant value;
                parameter->getDefault(value);
                parameter->setValue(value, true);
            }
        }
    }
    return loadChildren(storage, true);
}

bool UniversalComponent::save(const Storage& storage) const {
    AutoPtr<IStorageFilter> filter = getStorageFilter(storage);
    auto* self = const_cast<UniversalComponent*>(this);
    if (filter && !filter->canSave(kComponentKind, asciiOf(name), self->asObject()))
        return true;
    Attributes* attributes = storage.getAttributes();
    if (attributes && isMutable() && getClassID().isValid()) {
        MutableCString text;
        getClassID().toCString(text);
        attributes->setCString(kClassIdKey, text, Encoding::kASCII);
    }
    if (attributes) {
        for (int32 i = 0; i < self->parameters.countParameters(); i++) {
            IParameter* parameter = self->parameters.getParameterAt(i);
            if (!parameter->isFlag(ParamFlags::kStorable))
                continue;
            if (filter && !filter->canSave(kParameterKind, parameter->getName(), parameter))
                continue;
            ParamContainer::storeParameter(*attributes, parameter);
        }
    }
    return saveChildren(storage);
}

const UID& UniversalComponent::getClassID() const {
    return classUID.isValid() ? classUID : Component::getClassID();
}

bool UniversalComponent::getProperty(Variant& value, const CString& name) {
    if (std::strcmp(name.text(), "classUID") == 0) {
        String text;
        getClassID().toString(text);
        value = text;
        value.share();
        return true;
    }
    return Component::getProperty(value, name);
}

}  // namespace Quorix
