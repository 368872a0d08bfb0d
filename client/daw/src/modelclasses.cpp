/*
 * Makes remote components from class IDs by way of templates in a component model, and makes the
 * client's own classes known at start-up. A class ID is turned into text, which finds a template;
 * a component is then created for that template, filled by the builder and given the class data.
 * The start-up hook registers the C++ classes by name first, then loads the built-in model and
 * adds it to the registry as a source. The termination hook takes that source out again.
 */
#include "tessaly/daw/modelclasses.h"

#include "quorix/model/componentbuilder.h"
#include "quorix/object/startup.h"
#include "quorix/object/url.h"
#include "quorix/storage/runtime.h"
#include "tessaly/daw/mixer/focuscomponents.h"
#include "tessaly/daw/dawtransport.h"
#include "tessaly/show/showdocument.h"
#include "tessaly/show/showplayers.h"
#include "tessaly/show/showtransport.h"

namespace Tessaly {

namespace {

// Builds one template with RemoteComponent as the default class; the template counts as being
// expanded, so that a component naming it inside does not build it again.
class TemplateBuilder : public UniversalComponentBuilder {
public:
    explicit TemplateBuilder(ComponentModelDocument* document) : UniversalComponentBuilder(document) {
        defaultClass = &RemoteComponent::metaClass;
    }

    // The template is on the expanding stack for just the time of the call. The stack holds its
    // address, so the template must stay in place until the build returns.
    void build(RemoteComponent& component, const TemplateElement& tmpl) {
        expanding.push_back(&tmpl);
        buildTemplate(component.asUnknown(), tmpl, this);
        expanding.pop_back();
    }
};

// Chooses the component in falling order: without a class name a root component that knows the
// document, then the named class, then the fallback class, and last a plain RemoteComponent. An
// unknown class name therefore still gives a component to build into.
AutoPtr<RemoteComponent> makeTemplateComponent(ComponentModelDocument* document, const TemplateElement& tmpl) {
    if (!*tmpl.getClassName())
        return adopt<RemoteComponent>(new RemoteRootComponent(String(), document));
    if (auto component = createRemoteComponentByName(tmpl.getClassName()))
        return component;
    if (*tmpl.getClassFallback())
        if (auto component = createRemoteComponentByName(tmpl.getClassFallback()))
            return component;
    return adopt(new RemoteComponent);
}

}  // namespace

// Takes a reference to the document, so the source can outlive the caller's pointer.
ModelClassSource::ModelClassSource(ComponentModelDocument* document) : document(share(document)) {}

// Null means that this source has no document or no template for the ID.
AutoPtr<RemoteComponent> ModelClassSource::createComponent(const UID& classId) {
    if (!document)
        return nullptr;
    MutableCString id;
    classId.toCString(id);
    const TemplateElement* tmpl = document->getModel().findTemplate(id.text());
    if (!tmpl)
        return nullptr;
    AutoPtr<RemoteComponent> component = makeTemplateComponent(document.get(), *tmpl);
    // The ID is set before the template is expanded, so the component already carries it while its
    // content is built.
    component->setClassID(classId);
    TemplateBuilder builder(document.get());
    builder.build(*component, *tmpl);
    Attributes data;
    // Class data is applied last, onto a component whose template content is in place.
    if (builder.loadClassData(data, *tmpl))
        component->applyData(data);
    return component;
}

AutoPtr<RemoteComponent> createRemoteComponentByName(const CString& className) {
    auto object = adopt(getComponentClassFactory().createObject(className, nullptr));
    // share() adds a reference for the result before object drops its own. When the created object
    // is not a RemoteComponent, the cast gives null and the object goes with its last reference;
    // ChannelInspector, which derives from Component, is such a case.
    return share(dynamic_cast<RemoteComponent*>(object.get()));
}

//------------------------------------------------------------------------------------------
// Start-up hook
//------------------------------------------------------------------------------------------

namespace {

// Fits the factory's function type for a class with a default constructor; the name and the other
// arguments have no influence on the new object.
template <class T>
Object* createClientComponent(const CString&, Component*, int32) {
    return new T;
}

// Stays null when the model could not be loaded, which unregisterClientClasses() checks.
AutoPtr<ModelClassSource> builtInModel;

bool registerClientClasses() {
    ComponentClassFactory& factory = getComponentClassFactory();
    struct Entry {
        const char* name;
        ComponentClassFactory::CreateFunction create;
    };
    // The names come from the metaclasses, so they match the class names that templates are
    // resolved by. A new class that templates should be able to name needs an entry here.
    const Entry entries[] = {
        {DAWDeviceSlot::metaClass.getName(), createClientComponent<DAWDeviceSlot>},
        {DAWDeviceFolder::metaClass.getName(), createClientComponent<DAWDeviceFolder>},
        {DAWChannelClick::metaClass.getName(), createClientComponent<DAWChannelClick>},
        {DAWChannelPanner::metaClass.getName(), createClientComponent<DAWChannelPanner>},
        {DAWChannel::metaClass.getName(), createClientComponent<DAWChannel>},
        {DAWChannelGroup::metaClass.getName(), createClientComponent<DAWChannelGroup>},
        {DAWMixer::metaClass.getName(), createClientComponent<DAWMixer>},
        {DAWFocusChannel::metaClass.getName(), createClientComponent<DAWFocusChannel>},
        {DAWHardwareChannel::metaClass.getName(), createClientComponent<DAWHardwareChannel>},
        {DAWSurfaceFocusComponent::metaClass.getName(), createClientComponent<DAWSurfaceFocusComponent>},
        {DAWTransport::metaClass.getName(), createClientComponent<DAWTransport>},
        {ChannelInspector::metaClass.getName(), createClientComponent<ChannelInspector>},
        // The show's remote components.
        {DAWShowComponent::metaClass.getName(), createClientComponent<DAWShowComponent>},
        {DAWShowTransport::metaClass.getName(), createClientComponent<DAWShowTransport>},
        {DAWShowPlayerList::metaClass.getName(), createClientComponent<DAWShowPlayerList>},
        {DAWShowPlayer::metaClass.getName(), createClientComponent<DAWShowPlayer>},
        {DAWGlobalMacroControls::metaClass.getName(), createClientComponent<DAWGlobalMacroControls>},
        {DAWMacroControl::metaClass.getName(), createClientComponent<DAWMacroControl>},
    };
    // The factory lives to the end of the process: a later start finds the classes there.
    for (const Entry& entry : entries)
        if (!factory.findEntry(entry.name))
            factory.registerClass(entry.name, entry.create);

    auto document = adopt(new ComponentModelDocument);
    if (!document->load(ResourceUrl(String::fromASCII("morvane.xml")))) {
        // The program runs on without the built-in model's classes.
        reportWarning("Failed to load the built-in component model for the remote classes\n");
        return true;
    }
    // The source shares the document, which keeps it alive after the local pointer goes out of
    // scope.
    builtInModel = adopt(new ModelClassSource(document.get()));
    RemoteClassRegistry::instance().addSource(builtInModel.get());
    return true;
}

void unregisterClientClasses() {
    // The source leaves the registry before its reference is dropped, so the registry is not left
    // with a source that is gone. The factory entries stay.
    if (builtInModel)
        RemoteClassRegistry::instance().removeSource(builtInModel.get());
    builtInModel = nullptr;
}

Initializer clientClassesInit(registerClientClasses, "DAWClientComponent", 100);
Terminator clientClassesTerm(unregisterClientClasses, 100);

}  // namespace

}  // namespace Tessaly
