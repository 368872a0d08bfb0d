// ServerComponent: announcements to the root, commands, descriptions; ServerAliasComponent.
#include "quorix/server/servercomponent.h"

#include <cstring>

#include "quorix/object/message.h"

#include "quorix/object/identifiers.h"
#include "quorix/params/aliasparam.h"
#include "quorix/params/curvedvalue.h"
#include "quorix/params/objectparams.h"
#include "quorix/protocol/messages.h"
#include "quorix/protocol/paramcodec.h"
#include "quorix/server/serverroot.h"

namespace Quorix {

namespace {

// The named nested list of a list, made and put in on first use.
Attributes* sublist(Attributes& out, AutoPtr<Attributes>& list, const char* name) {
    // Made only when there is something to put in, so a description holds no empty lists. Since
    // out shares the list, entries that the caller adds later appear in out as well. Null when it
    // could not be made.
    if (!list) {
        list = adopt(new Attributes);
        if (list)
            out.setObject(name, list.get(), IAttributeList::kShare);
    }
    return list.get();
}

// A client's value for a parameter; a number that is not finite is refused.
void applyClientValue(IParameter* parameter, const Variant& value) {
    // Numbers and texts are the only kinds applied; any other value leaves the parameter as it is.
    if (value.isInt() || value.isFloat()) {
        double number;
        if (!readFiniteNumber(value, number))
            return;
        // For a colour the number is the colour itself, not a position, so it must not reach the
        // curved path below. Without IColorParam nothing is set.
        if (parameter->getType() == ParamType::kColor) {
            if (auto colorParam = adopt(queryInterfaceOf<IColorParam>(parameter)))
                colorParam->setColor(Color(receivedColor(value)), true);
            return;
        }
        ParamAccessor(parameter).setCurvedValue(receivedPosition(number), true);
    } else if (value.isString()) {
        parameter->fromString(value.asString(), true);
    }
}

}  // namespace

//------------------------------------------------------------------------------------------
// ServerComponent
//------------------------------------------------------------------------------------------

DEFINE_CLASS(ServerComponent, UniversalComponent)

ServerComponent::ServerComponent(const String& name) : UniversalComponent(name) {}

// The copy keeps its hidden state and callable methods; without them it would appear in
// descriptions and refuse calls that the original takes.
ServerComponent::ServerComponent(const ServerComponent& other)
    : UniversalComponent(other), hidden(other.hidden), remoteMethods(other.remoteMethods) {}

ServerRootComponent* ServerComponent::getServerRoot() {
    // Climbs parent by parent until ServerRootComponent's override returns itself. A component not
    // yet in a tree, or below a parent of another class, gets null, so callers have to test the
    // result.
    auto* parent = dynamic_cast<ServerComponent*>(getParentNode());
    return parent ? parent->getServerRoot() : nullptr;
}

void ServerComponent::allowRemoteMethod(const CString& method) {
    remoteMethods.emplace_back(method);
}

bool ServerComponent::isRemoteMethodAllowed(const CString& method) const {
    // The comparison is exact, including upper and lower case, and an empty list allows nothing.
    for (const MutableCString& allowed : remoteMethods)
        if (std::strcmp(allowed.text(), method.text()) == 0)
            return true;
    return false;
}

tresult ServerComponent::initialize(IUnknown* context) {
    // Covers the parameters that exist at this moment; one added later does not get the flag from
    // here.
    for (int32 i = 0; i < parameters.countParameters(); i++)
        parameters.getParameterAt(i)->setFlag(ParamFlags::kObservedByController, true);
    return UniversalComponent::initialize(context);
}

void ServerComponent::notify(ISubject* subject, const IMessage& message) {
    if (isMessageID(message, Signals::kChanged) || isMessageID(message, ParamSignals::kRangeChanged)) {
        auto parameter = adopt(queryInterfaceOf<IParameter>(subject));
        if (!parameter)
            return;
        // Outside a root's tree the change is dropped, as there are no clients to tell.
        if (ServerRootComponent* root = getServerRoot())
            root->sendParameter(parameter.get(), message);
        return;
    }
    if (isMessageID(message, MessageName::kInvokeCommand)) {
        const MessageAttributes* attributes = castToMessageAttributes(message);
        if (!attributes)
            return;
        IUnknown* arguments = nullptr;
        // Declared outside the condition so that it still holds the argument list while
        // interpretCommand uses the plain pointer taken from it. Arguments of any other kind are
        // left out, and the command runs with null.
        Variant value;
        if (readAttribute(*attributes, MessageKey::kCommandArgs, value) &&
            value.isObject() && nativeCast<Attributes>(value.objectValue()))
            arguments = nativeCast<Attributes>(value.objectValue())->asObject();
        CommandMsg command(attributes->getCString(MessageKey::kCommandCategory, Encoding::kASCII),
                           attributes->getCString(MessageKey::kCommandName, Encoding::kASCII), arguments, 0);
        interpretCommand(command);
    }
}

bool ServerComponent::paramChanged(IParameter* parameter) {
    ServerRootComponent* root = getServerRoot();
    // The root inherits this method and is its own server root, so without the second test it
    // would call itself without end.
    if (root && root != this)
        root->paramChanged(parameter);
    return true;
}

void ServerComponent::setHidden(bool state) {
    // Setting the same state again must not raise the change count, or the root would encode a new
    // description for nothing.
    if (hidden == state)
        return;
    hidden = state;
    treeChanged();
}

void ServerComponent::treeChanged() {
    // While a component is still outside the root's tree nothing is counted; adding its branch to
    // the tree raises the count then.
    if (ServerRootComponent* root = getServerRoot())
        root->noteTreeChanged();
}

bool ServerComponent::addChild(AutoPtr<ObjectNode>&& child) {
    const bool added = UniversalComponent::addChild(std::move(child));
    // Counted even when the child was not added: that costs at most one needless new description,
    // while a missed change would let an old one be sent again.
    treeChanged();
    return added;
}

bool ServerComponent::insertChildAt(int32 index, AutoPtr<ObjectNode>&& child) {
    const bool added = UniversalComponent::insertChildAt(index, std::move(child));
    treeChanged();
    return added;
}

bool ServerComponent::addChildSorted(AutoPtr<ObjectNode>&& child) {
    const bool added = UniversalComponent::addChildSorted(std::move(child));
    treeChanged();
    return added;
}

bool ServerComponent::removeChild(ObjectNode* child) {
    const bool removed = UniversalComponent::removeChild(child);
    // Counted through this parent, because a removed child no longer has a way up to the root.
    treeChanged();
    return removed;
}

void ServerComponent::removeAllChildren() {
    UniversalComponent::removeAllChildren();
    // One step of the count is enough for all children, as only a difference from the stored count
    // matters.
    treeChanged();
}

// Writes the component and, by recursion, its children into out. The result says whether the
// component is worth an entry: one with no class id, no values and no described child gives false,
// and its parent leaves it out.
bool ServerComponent::writeDescription(Attributes& out, ServerComponent* component) {
    auto values = adopt(new Attributes);
    if (!values)
        return false;
    AutoPtr<Attributes> ranges, strings, states;
    bool wroteClass = false;
    // The class id alone makes the component count as described, so a mutable one appears even
    // when it is empty.
    if (component->isMutable()) {
        String classId;
        component->getClassID().toString(classId);
        out.setString(DescriptionKey::kClassId, classId);
        wroteClass = true;
    }
    ParamContainer& parameters = component->getParameters();
    for (int32 i = 0; i < parameters.countParameters(); i++) {
        IParameter* parameter = parameters.getParameterAt(i);
        // A parameter that is not public leaves no trace: neither its value nor its range or state
        // is written.
        if (!parameter->isFlag(ParamFlags::kPublic))
            continue;
        const CString name = parameter->getName();
        // Only such parameters send their range, strings or palette along; for the others the
        // value goes alone.
        const bool rangeMayChange = parameter->isFlag(ParamFlags::kMutable);
        writeDescribedValue(*values, parameter);
        switch (parameter->getType()) {
            case ParamType::kColor:
                if (rangeMayChange)
                    if (AutoPtr<AttributeQueue> palette = exportPalette(parameter))
                        if (Attributes* list = sublist(out, ranges, DescriptionKey::kRanges))
                            list->setObject(name, palette.get(), IAttributeList::kShare);
                break;
            case ParamType::kString:
                break;
            default:
                if (rangeMayChange) {
                    // A list's range is its texts, so it goes into the strings; other types put
                    // their limits into the ranges.
                    if (parameter->getType() == ParamType::kList) {
                        if (Attributes* list = sublist(out, strings, DescriptionKey::kStrings))
                            list->setObject(name, exportStrings(parameter).get(), IAttributeList::kShare);
                    } else if (Attributes* list = sublist(out, ranges, DescriptionKey::kRanges)) {
                        list->setObject(name, exportRange(parameter).get(), IAttributeList::kShare);
                    }
                }
                break;
        }
        // Only disabled parameters are listed, with 1. A name missing from the states therefore
        // means enabled.
        if (!parameter->isEnabled())
            if (Attributes* list = sublist(out, states, DescriptionKey::kStates))
                list->setInt(name, 1);
    }
    const bool wroteValues = !values->isEmpty();
    if (wroteValues)
        out.setObject(DescriptionKey::kValues, values.get(), IAttributeList::kShare);

    const bool wroteChild =
        writeChildDescriptions(out, component->countChildren(), [&](Attributes& list, int32 i, MutableCString& name) {
            auto* child = dynamic_cast<ServerComponent*>(component->childAt(i));
            // A hidden child takes its whole branch out of the description, since the recursion
            // stops here.
            if (!child || child->isHidden() || !writeDescription(list, child))
                return false;
            name = MutableCString(child->getName(), Encoding::kASCII);
            return true;
        });
    return wroteValues || wroteChild || wroteClass;
}

// Applies values and children only; class ids, ranges, strings and states in the list are not
// read. Names that match nothing here are skipped, so a description that fits the tree in part is
// applied in part.
void ServerComponent::readDescription(const Attributes& in, ServerComponent* component) {
    if (Attributes* values = in.getAttributes(DescriptionKey::kValues)) {
        for (int32 i = 0; i < values->countAttributes(); i++) {
            AttributeEntry* entry = values->getAttributeAt(i);
            IParameter* parameter = component->findParameter(entry->getName());
            // The sender cannot set through a description what is private, disabled or read-only;
            // such an entry is passed over and the next one is tried.
            if (!parameter || !parameter->isFlag(ParamFlags::kPublic) || !parameter->isEnabled() ||
                parameter->isFlag(ParamFlags::kReadOnly))
                continue;
            applyClientValue(parameter, entry->getValue());
        }
    }
    if (Attributes* children = in.getAttributes(DescriptionKey::kChildren)) {
        for (int32 i = 0; i < children->countAttributes(); i++) {
            AttributeEntry* entry = children->getAttributeAt(i);
            auto* child = dynamic_cast<ServerComponent*>(
                component->findChildNode(String::fromASCII(entry->getName().text())));
            // Only an object is read as one: any other value's bits are no pointer.
            const Variant& value = entry->getValue();
            Attributes* description = value.isObject() ? nativeCast<Attributes>(value.objectValue()) : nullptr;
            // Each level of the list goes down one level of the tree, and both sides must exist to
            // go on.
            if (child && description)
                readDescription(*description, child);
        }
    }
}

//------------------------------------------------------------------------------------------
// ServerAliasComponent
//------------------------------------------------------------------------------------------

DEFINE_CLASS(ServerAliasComponent, ServerComponent)

IParameter* ServerAliasComponent::addParameter(const ParamDescription& description, IParameter* parameter) {
    // The alias takes the place of the parameter passed in, whose reference ends here, before
    // anything can fail.
    safeRelease(parameter);
    auto alias = adopt(new AliasParam(description.name));
    if (!alias)
        return nullptr;
    // Only texts and colours set a type on the alias itself; for the other types no override is
    // made.
    if (description.type == ModelParamType::kString)
        alias->setTypeOverride(ParamType::kString);
    else if (description.type == ModelParamType::kColor)
        alias->setTypeOverride(ParamType::kColor);
    alias->setFlag(ParamFlags::kPublic, (description.flags & ModelParamFlags::kPrivate) == 0);
    // The base gets just the name and the tag, so the description's other fields are not applied
    // to the alias. The detached pointer hands the alias over to the base.
    ParamDescription plain;
    plain.name = description.name;
    plain.tag = description.tag;
    return UniversalComponent::addParameter(plain, alias.detach()->asParameter());
}

void ServerAliasComponent::setAliasTarget(IUnknown* target, bool children) {
    auto controller = adopt(queryInterfaceOf<IController>(target));
    for (int32 i = 0; i < parameters.countParameters(); i++) {
        auto alias = adopt(queryInterfaceOf<IAliasParam>(parameters.getParameterAt(i)));
        if (!alias)
            continue;
        // Aliases are tied by name. Without a controller, or without a parameter of that name, the
        // alias is set to null and so lets go of its earlier target.
        IParameter* original =
            controller ? controller->findParameter(parameters.getParameterAt(i)->getName()) : nullptr;
        alias->setOriginal(original);
    }
    if (!children)
        return;
    auto node = adopt(queryInterfaceOf<IObjectNode>(target));
    for (int32 i = 0; i < countChildren(); i++) {
        auto* child = dynamic_cast<ServerAliasComponent*>(childAt(i));
        if (!child)
            continue;
        IObjectNode* targetChild = node ? node->findChild(child->getName()) : nullptr;
        // The false ends the descent after one level: children are tied to the target's children
        // of the same name, grandchildren keep what they had. A child without a counterpart is
        // passed null.
        child->setAliasTarget(targetChild, false);
    }
}

}  // namespace Quorix
