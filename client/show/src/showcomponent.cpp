/*
 * Keeps the performance mode parameter in step with the perspective selected in the workspace. A
 * parameter change, the Back command and a change of the document's type all end in
 * setPerformanceMode(), which switches the perspective and then stores the mode. initialize()
 * looks up the document's type parameter and observes it; terminate() stops observing and forgets
 * it.
 */
#include "tessaly/show/showcomponent.h"

#include "commandtable.h"
#include "quorix/gui/appservices.h"
#include "quorix/gui/workspace.h"
#include "quorix/object/identifiers.h"

namespace Tessaly {

namespace {

constexpr char kDocumentPath[] = "../document";

}  // namespace

DEFINE_CLASS_RECORD(ShowComponent, Component, nullptr, nullptr, false)
DEFINE_CLASS_CLONE(ShowComponent)

constinit const ShowComponent::CommandRecord ShowComponent::commands[] = {
    {"Navigation", "Back", &ShowComponent::onBack, 0, nullptr},
    {nullptr, nullptr, nullptr, 0, nullptr},
};

ShowComponent::ShowComponent() : Component(String::fromASCII(kName)) {
    parameters.setController(this);
    parameters.addParam("performanceMode", kPerformanceModeTag);
}

// The copied parameters must report to this object and not to the one copied. The observed
// document type is not taken over; initialize() looks it up.
ShowComponent::ShowComponent(const ShowComponent& other) : Component(other) {
    parameters.setController(this);
}

// Accepts an integer or a float value; a missing parameter or a value of another type counts as
// off.
bool ShowComponent::isPerformanceMode() const {
    Variant value;
    if (IParameter* mode = const_cast<ParamContainer&>(parameters).getParameterByTag(kPerformanceModeTag))
        mode->getValue(value);
    return (value.isInt() && value.intValue() != 0) || (value.isFloat() && value.floatValue() != 0.);
}

// Null without a parent node, a workspace manager or its finder, so callers have to expect no
// workspace.
IUnknown* ShowComponent::getWorkspace() const {
    auto* root = dynamic_cast<Object*>(getParentNode());
    IWorkspaceManager* manager = root ? GetWorkspaceManager() : nullptr;
    auto finder = manager ? queryInterfacePtr<IWorkspaceFinder>(manager) : nullptr;
    return finder ? finder->findInstance(CString(kWorkspace), static_cast<IUnknown*>(root->asObject())) : nullptr;
}

void ShowComponent::setPerformanceMode(bool on) {
    IParameter* mode = parameters.getParameterByTag(kPerformanceModeTag);
    if (!mode)
        return;
    // With a workspace its current perspective decides whether there is anything to do, not the
    // parameter: when paramChanged() calls, the parameter already holds the new value and a
    // comparison with it would find no change. Without a workspace the parameter is the only
    // record of the mode.
    if (auto perspective = queryInterfacePtr<IWorkspacePerspective>(getWorkspace())) {
        MutableCString current;
        perspective->getCurrentPerspective(current);
        const bool inPerformance = current == CString(kPerformancePerspective);
        if (on == inPerformance)
            return;
        perspective->selectPerspective(CString(on ? kPerformancePerspective : kClientPerspective));
    } else if (on == isPerformanceMode()) {
        return;
    }
    mode->setValue(Variant(int32(on ? 1 : 0)), false);
}

// Declines outside performance mode. A check-only message gets the same answer as a real one but
// does not leave the mode.
bool ShowComponent::onBack(const CommandMsg& message) {
    if (!isPerformanceMode())
        return false;
    if (!message.isCheckOnly())
        setPerformanceMode(false);
    return true;
}

tresult ShowComponent::initialize(IUnknown* context) {
    auto* document = dynamic_cast<Component*>(nativeObjectCast(lookupChild(String::fromASCII(kDocumentPath))));
    documentType = document ? document->findParameter("type") : nullptr;
    if (auto subject = queryBorrowed<ISubject>(documentType))
        subject->addObserver(asObserver());
    return Component::initialize(context);
}

tresult ShowComponent::terminate() {
    // The subject is reached through documentType, so the observer has to be removed before the
    // pointer is cleared.
    if (auto subject = queryBorrowed<ISubject>(documentType))
        subject->removeObserver(asObserver());
    documentType = nullptr;
    return Component::terminate();
}

bool ShowComponent::paramChanged(IParameter* parameter) {
    if (!parameter || parameter->getTag() != kPerformanceModeTag)
        return false;
    Variant value;
    parameter->getValue(value);
    setPerformanceMode((value.isInt() && value.intValue() != 0) || (value.isFloat() && value.floatValue() != 0.));
    return true;
}

void ShowComponent::notify(ISubject* subject, const IMessage& message) {
    if (!documentType || subject != queryBorrowed<ISubject>(documentType).get()) {
        Component::notify(subject, message);
        return;
    }
    // The parameter is going away, so the pointer is dropped at once; terminate() then finds
    // nothing to stop observing.
    if (isMessageID(message, Signals::kDestroyed)) {
        documentType = nullptr;
        return;
    }
    String type;
    documentType->toString(type);
    // Any type other than "show" ends performance mode and leaves the windows as they are.
    if (type != String::fromASCII("show")) {
        setPerformanceMode(false);
        return;
    }
    // Another show: the performance screen is selected again for it.
    if (isPerformanceMode()) {
        // Switching off first is needed: with the performance perspective already selected,
        // setPerformanceMode(true) alone would return early.
        setPerformanceMode(false);
        setPerformanceMode(true);
    }
    // The mixer takes the place of an open lyrics window.
    if (IWindowManager* windows = GetWindowManager(); windows && windows->isWindowOpen(CString(kLyricsWindow)))
        windows->openWindow(CString(kMixerWindow), true);
}

bool ShowComponent::checkCommandCategory(const CommandMsg& message) {
    // The row with a null category ends the table, so it must stay last.
    for (const CommandRecord* record = commands; record->category; ++record)
        if (message.category == CString(record->category))
            return true;
    return Component::checkCommandCategory(message);
}

bool ShowComponent::interpretCommand(const CommandMsg& message) {
    return runCommandTable(*this, commands, message) || Component::interpretCommand(message);
}

}  // namespace Tessaly
