// The plug-in manager: class factories by registration, creation by class id.
#include "service.h"

#include <vector>

namespace Quorix::System {
namespace {

// Keeps a list of class factories and answers requests to create or describe a class by asking
// them in order of registration. Descriptions come from those factories that also offer
// IClassDescriber; the others are skipped. createInstance stores the class id in objects that
// offer IPlugInInstance, and getClassDescription reads it back to find the description. Requests
// walk a copy of the list, because factory code may change the list meanwhile. No lock guards the
// list, so calls from several threads must not overlap.
class PlugInManager : public StaticService<IPlugInManager> {
public:
    tresult registerFactory(IUnknown* factory) override {
        auto objectFactory = queryInterfacePtr<IObjectFactory>(factory);
        if (!objectFactory)
            return kNoInterface;
        // Compared by IObjectFactory pointer, whichever interface the caller passed in. A repeat
        // adds nothing, so one unregisterFactory is enough.
        for (const auto& known : factories)
            if (known == objectFactory)
                return kResultFalse;
        factories.push_back(std::move(objectFactory));
        return kResultOk;
    }

    tresult unregisterFactory(IUnknown* factory) override {
        auto objectFactory = queryInterfacePtr<IObjectFactory>(factory);
        if (!objectFactory)
            return kNoInterface;
        for (auto position = factories.begin(); position != factories.end(); ++position)
            if (position->get() == objectFactory) {
                factories.erase(position);
                return kResultOk;
            }
        return kResultFalse;
    }

    tresult createInstance(const UID& classID, const UID& iid, void** object) override {
        if (!object)
            return kInvalidArgument;
        // A factory may go away while it creates: ask a counted copy of the list.
        std::vector<AutoPtr<IObjectFactory>> snapshot = factories;
        tresult result = kClassNotRegistered;
        // Only kClassNotRegistered moves on to the next factory; any other result, a failure
        // included, ends the search. With no factories the initial value is the answer.
        for (const auto& factory : snapshot)
            if (result == kClassNotRegistered)
                result = factory->createInstance(classID, iid, object);
        // The cast requires iid to name an interface whose pointer is also a valid IUnknown
        // pointer.
        if (result == kResultOk && *object)
            if (auto instance = queryInterfacePtr<IPlugInInstance>(static_cast<IUnknown*>(*object)))
                instance->setPlugInClassID(classID);
        return result;
    }

    bool getClassDescription(PlugInClassDescription& description, IUnknown* object) override {
        auto instance = queryInterfacePtr<IPlugInInstance>(object);
        if (!instance)
            return false;
        const UID classID = instance->getPlugInClassID();
        if (!classID.isValid())
            return false;
        std::vector<AutoPtr<IObjectFactory>> snapshot = factories;
        for (const auto& factory : snapshot)
            if (auto describer = queryInterfacePtr<IClassDescriber>(factory.get())) {
                PlugInClassDescription found;
                if (describer->describeClass(found, classID)) {
                    description.classID = classID;
                    // Only the id and the name are filled in here; the caller's other fields keep
                    // their values, whereas describeClass replaces the whole description.
                    description.name = found.name;
                    return true;
                }
            }
        return false;
    }

    bool describeClass(PlugInClassDescription& description, const UID& classID) override {
        std::vector<AutoPtr<IObjectFactory>> snapshot = factories;
        for (const auto& factory : snapshot)
            if (auto describer = queryInterfacePtr<IClassDescriber>(factory.get())) {
                // Fresh for each factory, so a describer that writes something and then answers
                // false leaves the caller's description untouched.
                PlugInClassDescription found;
                if (describer->describeClass(found, classID)) {
                    found.classID = classID;
                    description = found;
                    return true;
                }
            }
        return false;
    }

    void collectClasses(std::vector<PlugInClassDescription>& list, const String& category) override {
        std::vector<AutoPtr<IObjectFactory>> snapshot = factories;
        for (const auto& factory : snapshot)
            if (auto describer = queryInterfacePtr<IClassDescriber>(factory.get())) {
                // Matches are appended to what list already holds. The count is read once, and an
                // index the describer refuses is skipped.
                const int32 count = describer->countClasses();
                for (int32 index = 0; index < count; ++index) {
                    PlugInClassDescription found;
                    if (describer->describeClassAt(found, index) && found.category.isIdentical(category))
                        list.push_back(std::move(found));
                }
            }
    }

    void releaseInstance(IUnknown* object) override {
        if (object)
            object->release();
    }

    void shutdown() {
        std::vector<AutoPtr<IObjectFactory>> released;
        // The member is empty before any factory is released, so a factory that calls back while
        // it is destroyed finds an intact, empty list.
        released.swap(factories);
    }

private:
    // The order matters: when two factories know a class id, the one registered first serves it.
    std::vector<AutoPtr<IObjectFactory>> factories;
};

PlugInManager& plugInManager() {
    static PlugInManager* theManager = new PlugInManager;
    return *theManager;
}

}  // namespace

void shutdownPlugInManager() {
    plugInManager().shutdown();
}

}  // namespace Quorix::System

Quorix::IPlugInManager* GetPlugInManager() {
    return &Quorix::System::plugInManager();
}
