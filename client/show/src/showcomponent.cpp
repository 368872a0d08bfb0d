#include "tessaly/show/showcomponent.h"

#include "quorix/object/identifiers.h"

namespace Tessaly {

namespace {

constexpr char kDocumentPath[] = "../document";
constexpr char kNavigation[] = "Navigation";
constexpr char kBack[] = "Back";

}  // namespace

DEFINE_CLASS_RECORD(ShowComponent, Component, nullptr, nullptr, false)
DEFINE_CLASS_CLONE(ShowComponent)

ShowComponent::ShowComponent() : Component(String::fromASCII(kName)) {
    parameters.setController(this);
    parameters.addParam("performanceMode", kPerformanceModeTag);
}

ShowComponent::ShowComponent(const ShowComponent& other) : Component(other) {
    parameters.setController(this);
}

bool ShowComponent::isPerformanceMode() const {
    Variant value;
    if (IParameter* mode = const_cast<ParamContainer&>(parameters).getParameterByTag(kPerformanceModeTag))
        mode->getValue(value);
    return (value.isInt() && value.intValue() != 0) || (value.isFloat() && value.floatValue() != 0.);
}

void ShowComponent::setPerformanceMode(bool on) {
    if (on == isPerformanceMode())
        return;
    if (IParameter* mode = parameters.getParameterByTag(kPerformanceModeTag))
        mode->setValue(Variant(int32(on ? 1 : 0)), false);
}

tresult ShowComponent::initialize(IUnknown* context) {
    auto* document = dynamic_cast<Component*>(nativeObjectCast(lookupChild(String::fromASCII(kDocumentPath))));
    documentType = document ? document->findParameter("type") : nullptr;
    if (auto subject = queryBorrowed<ISubject>(documentType))
        subject->addObserver(asObserver());
    return Component::initialize(context);
}

tresult ShowComponent::terminate() {
    if (auto subject = queryBorrowed<ISubject>(documentType))
        subject->removeObserver(asObserver());
    documentType = nullptr;
    return Component::terminate();
}

bool ShowComponent::paramChanged(IParameter* parameter) {
    return parameter && parameter->getTag() == kPerformanceModeTag;
}

void ShowComponent::notify(ISubject* subject, const IMessage& message) {
    if (!documentType || subject != queryBorrowed<ISubject>(documentType).get()) {
        Component::notify(subject, message);
        return;
    }
    if (isMessageID(message, Signals::kDestroyed)) {
        documentType = nullptr;
        return;
    }
    String type;
    documentType->toString(type);
    if (type != String::fromASCII("show"))
        setPerformanceMode(false);
}

bool ShowComponent::checkCommandCategory(const CommandMsg& message) {
    return message.category == CString(kNavigation) || Component::checkCommandCategory(message);
}

bool ShowComponent::interpretCommand(const CommandMsg& message) {
    if (message.category == CString(kNavigation) && message.name == CString(kBack)) {
        if (!isPerformanceMode())
            return Component::interpretCommand(message);
        if (!message.isCheckOnly())
            setPerformanceMode(false);
        return true;
    }
    return Component::interpretCommand(message);
}

}  // namespace Tessaly
