// AliasParam.
#include "quorix/params/aliasparam.h"
#include "quorix/params/listparam.h"
#include "quorix/params/objectparams.h"
#include "quorix/object/identifiers.h"
#include "quorix/object/message.h"
#include "quorix/object/startup.h"

#include "paramscript.h"

#include <cstring>
#include <vector>

namespace Quorix {

namespace {

// invokeMethod matches these names itself before it forwards anything, so a new entry here needs a
// branch there too. The null entry ends the table.
constexpr MethodDefinition kAliasMethods[] = {
    {"setOriginal", "original: Parameter", nullptr},
    {"hasOriginal", nullptr, "bool"},
    {"setFeedbackNeeded", "needed: bool", nullptr},
    {nullptr, nullptr, nullptr},
};

using ParamScript::kAnyValue;
using ParamScript::kFlagValue;
using ParamScript::kIntValue;
using ParamScript::kStringValue;

// The alias stores none of these: getProperty and setProperty hand every name to the original, so
// without one they answer false.
constexpr PropertyDefinition kAliasProperties[] = {
    {"value", kAnyValue, nullptr, nullptr},
    {"default", kAnyValue, nullptr, nullptr},
    {"type", kIntValue, nullptr, nullptr},
    {"min", kAnyValue, nullptr, nullptr},
    {"max", kAnyValue, nullptr, nullptr},
    {"name", kStringValue, nullptr, nullptr},
    {"string", kStringValue, nullptr, nullptr},
    {"enabled", kFlagValue, nullptr, nullptr},
    {"signalAlways", kFlagValue, nullptr, nullptr},
    {"reverse", kFlagValue, nullptr, nullptr},
    {nullptr, 0, nullptr, nullptr},
};

// The alias's methods followed by those that an original of the parameter kinds may answer,
// so that a script sees them on an alias.
std::vector<MethodDefinition>& mergedMethods() {
    // A local static is built on the first call, so the table is ready however early in start-up
    // that comes. AliasParam::metaClass points into its storage, so nothing may be added once the
    // merge is done.
    static std::vector<MethodDefinition> table;
    return table;
}

// Takes a null table as empty and leaves the closing null entry out, so that several tables can be
// joined into one.
void appendMethods(std::vector<MethodDefinition>& table, const MethodDefinition* methods) {
    for (; methods && methods->name; methods++)
        table.push_back(*methods);
}

bool mergeAliasMethods() {
    std::vector<MethodDefinition>& table = mergedMethods();
    // A second run would add every entry again behind the closing null entry and could move the
    // storage that the record points to.
    if (!table.empty())
        return true;
    // Names that occur in several tables are not filtered out; the alias's own entries come first.
    appendMethods(table, kAliasMethods);
    for (const MetaClass* record : {&Parameter::metaClass, &ListParam::metaClass, &ImageProvider::metaClass})
        appendMethods(table, record->methods);
    table.push_back(MethodDefinition{nullptr, nullptr, nullptr});
    // Taken only after the last push_back, since growth of the vector would leave an earlier
    // pointer dangling.
    AliasParam::metaClass.methods = table.data();
    return true;
}

Initializer aliasMethodsInit(mergeAliasMethods, "AliasParam", 0);

// The flags an alias keeps for itself. The mask is compared as a whole, so kStorable | kPublic
// together is not an own flag and goes to the original.
bool isOwnFlag(uint32 mask) {
    return mask == ParamFlags::kStorable || mask == ParamFlags::kPublic ||
           mask == ParamFlags::kObservedByController;
}

}  // namespace

// An alias keeps its own name, tag, type override, controller and three flags, and passes the
// remaining parameter calls to its original. Without an original, setters do nothing and getters
// answer fixed defaults.
DEFINE_CLASS(AliasParam, Object)

namespace {

// Sets the plain method table first; mergeAliasMethods later replaces it with the joined one. In
// the opposite order this assignment would undo the merge.
const bool aliasRecord = [] {
    AliasParam::metaClass.classID = ParamClassID::kAliasParam;
    AliasParam::metaClass.methods = kAliasMethods;
    AliasParam::metaClass.properties = kAliasProperties;
    return true;
}();

}  // namespace

AliasParam::AliasParam(const AliasParam& other)
    : Object(other),
      IParameter(),
      IAliasParam(),
      typeOverride(other.typeOverride),
      tag(other.tag),
      ownFlags(other.ownFlags),
      name(other.name),
      controller(other.controller) {
    // The original is not copied in the initialiser list, because setOriginal returns early for an
    // equal pointer and the copy would then never be registered as an observer. The controller and
    // flags are already in place, so a controller that wants feedback hears of this change.
    setOriginal(other.original);
}

AliasParam::~AliasParam() {
    // Cleared first, so that letting the original go sends nothing to the controller from an
    // object that is being destroyed.
    ownFlags &= ~ParamFlags::kObservedByController;
    // Takes this alias off the original's observers, which would otherwise keep a pointer to a
    // dead object.
    setOriginal(nullptr);
    Object::signal(Message(Signals::kDestroyed));
}

void AliasParam::setName(const CString& newName) {
    // Needs the old name, so it comes before the assignment.
    ParamNames::renamed(name, newName);
    name = newName;
}

bool AliasParam::toString(String& text, int32) const {
    // The cast picks the one-argument toString of IParameter; the flags argument is ignored.
    static_cast<const IParameter*>(this)->toString(text);
    return true;
}

tresult AliasParam::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IParameter)
    QUORIX_QUERY_INTERFACE(iid, object, IAliasParam)
    tresult result = Object::queryInterface(iid, object);
    if (result == kResultOk || !original)
        return result;
    // Interfaces the alias lacks are answered by the original, so the pointer belongs to that
    // object, and the same query can fail once the original changes.
    return original->queryInterface(iid, object);
}

void AliasParam::notifyControllerObserver(const IMessage& message) {
    if (!(ownFlags & ParamFlags::kObservedByController) || !controller)
        return;
    // The alias is passed as the subject, so the controller sees it and not the original as the
    // sender.
    if (auto observer = queryInterfacePtr<IObserver>(controller))
        observer->notify(asSubject(), message);
}

// No reference is taken to the original. A refused original leaves the present one in place,
// without any signal.
void AliasParam::setOriginal(IParameter* newOriginal) {
    if (newOriginal == original)
        return;
    // An original whose chain of aliases leads back here would make every call go round.
    for (IParameter* link = newOriginal; link;) {
        // If A already has B as its original, B.setOriginal(A) visits A, then B, which is this
        // object, and returns. Passing the alias itself stops at the first step.
        if (link == static_cast<IParameter*>(this))
            return;
        auto* alias = nativeCast<AliasParam>(link);
        link = alias ? alias->original : nullptr;
    }
    if (originalSubject)
        originalSubject->removeObserver(asObserver());
    original = newOriginal;
    originalSubject = nullptr;
    // Borrowed: the original's "destroyed" ends the observation.
    originalSubject = queryBorrowed<ISubject>(original);
    // An original without ISubject still receives the forwarded calls, but none of its signals
    // pass through the alias.
    if (originalSubject)
        originalSubject->addObserver(asObserver());
    // Sent after both fields are set, so a receiver that asks the alias at once reaches the new
    // original. The controller hears it before the observers.
    Message changed(Signals::kChanged, Variant(int32(kOriginalChanged)));
    notifyControllerObserver(changed);
    Object::signal(changed);
}

void AliasParam::notify(ISubject* subject, const IMessage& message) {
    if (!subject || subject != originalSubject)
        return;
    if (isMessageID(message, Signals::kDestroyed)) {
        // Observers get "changed" from setOriginal and then kOriginalDestroyed. The original's own
        // "destroyed" is not passed on, since from the alias it would announce the end of the
        // alias.
        setOriginal(nullptr);
        Object::signal(Message(ParamSignals::kOriginalDestroyed));
        return;
    }
    notifyControllerObserver(message);
    Object::signal(message);
}

bool AliasParam::getProperty(Variant& value, const CString& propertyName) {
    auto object = queryInterfacePtr<IObject>(original);
    return object && object->getProperty(value, propertyName);
}

bool AliasParam::setProperty(const CString& propertyName, const Variant& value) {
    auto object = queryInterfacePtr<IObject>(original);
    return object && object->setProperty(propertyName, value);
}

bool AliasParam::invokeMethod(Variant& result, const IMessage& message) {
    const char* method = message.getID().text();
    if (std::strcmp(method, "setOriginal") == 0) {
        const Variant& argument = message.getArg(0);
        // An argument that is no object becomes null and so removes the original. The temporary
        // pointer holds its reference only until the call returns.
        setOriginal(queryInterfacePtr<IParameter>(argument.isObject() ? argument.objectValue() : nullptr).get());
        return true;
    }
    if (std::strcmp(method, "hasOriginal") == 0) {
        result.setBool(hasOriginal());
        return true;
    }
    if (std::strcmp(method, "setFeedbackNeeded") == 0) {
        const Variant& argument = message.getArg(0);
        setFlag(ParamFlags::kObservedByController, argument.asLargeInt() != 0);
        return true;
    }
    auto object = queryInterfacePtr<IObject>(original);
    return object && object->invokeMethod(result, message);
}

int32 AliasParam::getType() const {
    // -1 means no override; every other value, 0 included, hides the original's type.
    if (typeOverride != -1)
        return typeOverride;
    return original ? original->getType() : 0;
}

bool AliasParam::isEnabled() const {
    return original && original->isEnabled();
}

void AliasParam::enable(bool state) {
    if (original)
        original->enable(state);
}

bool AliasParam::isFlag(uint32 mask) const {
    if (isOwnFlag(mask))
        return (ownFlags & mask) != 0;
    // Without an original only kAppearance reads as set.
    return original ? original->isFlag(mask) : mask == ParamFlags::kAppearance;
}

void AliasParam::setFlag(uint32 mask, bool state) {
    if (isOwnFlag(mask)) {
        if (state)
            ownFlags |= mask;
        else
            ownFlags &= ~mask;
    } else if (original)
        original->setFlag(mask, state);
}

int32 AliasParam::getState() const {
    return original ? original->getState() : 0;
}

void AliasParam::setState(int32 state) {
    if (original)
        original->setState(state);
}

// Belongs to the alias alone; the original keeps its own controller and tag.
void AliasParam::connect(IParamObserver* observer, int32 newTag) {
    controller = observer;
    tag = newTag;
}

// Reaches the original's controller, not the one given to connect, which hears messages only
// through notifyControllerObserver.
void AliasParam::notifyController() {
    if (original)
        original->notifyController();
}

void AliasParam::beginEdit() {
    if (original)
        original->beginEdit();
}

void AliasParam::endEdit() {
    if (original)
        original->endEdit();
}

IParameter* AliasParam::getOriginal() {
    // Each alias asks the next, so a chain of aliases is followed to its end; this finishes
    // because setOriginal refuses loops.
    return original ? original->getOriginal() : nullptr;
}

IUnknown* AliasParam::resolve() {
    return original ? original->resolve() : nullptr;
}

void AliasParam::getValue(Variant& value) const {
    if (original)
        original->getValue(value);
    else
        value = int32(0);
}

void AliasParam::setValue(const Variant& value, bool update) {
    // The alias signals nothing itself: its observers learn of the new value when the original
    // signals and notify passes that on.
    if (original)
        original->setValue(value, update);
}

void AliasParam::getMin(Variant& value) const {
    if (original)
        original->getMin(value);
    else
        value = int32(0);
}

void AliasParam::getMax(Variant& value) const {
    if (original)
        original->getMax(value);
    else
        value = int32(-1);
}

void AliasParam::setMin(const Variant& value) {
    if (original)
        original->setMin(value);
}

void AliasParam::setMax(const Variant& value) {
    if (original)
        original->setMax(value);
}

void AliasParam::getDefault(Variant& value) const {
    if (original)
        original->getDefault(value);
    else
        value = int32(0);
}

void AliasParam::setDefault(const Variant& value) {
    if (original)
        original->setDefault(value);
}

void AliasParam::boundValue(Variant& out, const Variant& in) const {
    if (original)
        original->boundValue(out, in);
    else
        out = int32(0);
}

bool AliasParam::canIncrement() const {
    return original && original->canIncrement();
}

int32 AliasParam::getPrecision() const {
    return original ? original->getPrecision() : 1;
}

bool AliasParam::setPrecision(int32 steps) {
    return original && original->setPrecision(steps);
}

void AliasParam::increment() {
    if (original)
        original->increment();
}

void AliasParam::decrement() {
    if (original)
        original->decrement();
}

void AliasParam::takeValue(IParameter* other, bool update) {
    if (original)
        original->takeValue(other, update);
}

float AliasParam::getNormalized() const {
    return original ? original->getNormalized() : 0.f;
}

void AliasParam::setNormalized(float value, bool update) {
    if (original)
        original->setNormalized(value, update);
}

float AliasParam::valueToNormalized(const Variant& value) const {
    return original ? original->valueToNormalized(value) : 0.f;
}

void AliasParam::normalizedToValue(Variant& out, float normalized) const {
    if (original)
        original->normalizedToValue(out, normalized);
    else
        out.clear();
}

IParamCurve* AliasParam::getCurve() const {
    return original ? original->getCurve() : nullptr;
}

void AliasParam::setCurve(IParamCurve* curve) {
    if (original)
        original->setCurve(curve);
}

IFormatter* AliasParam::getFormatter() const {
    return original ? original->getFormatter() : nullptr;
}

void AliasParam::setFormatter(IFormatter* formatter) {
    if (original)
        original->setFormatter(formatter);
}

void AliasParam::printValue(String& out, const Variant& value) const {
    if (original)
        original->printValue(out, value);
    else
        out.empty();
}

void AliasParam::toString(String& out) const {
    if (original)
        original->toString(out);
    else
        out.empty();
}

ParamTextResult AliasParam::fromString(const String& text, bool update) {
    // kNoTarget lets the caller tell a missing original from a text that the original could not
    // read.
    if (!original)
        return ParamTextResult::refused(ParamTextResult::kNoTarget, text, "");
    return original->fromString(text, update);
}

}  // namespace Quorix
