// The plug-in manager: class factories by registration, creation by class id.
#include "service.h"

#include <vector>

namespace Quorix::System {
namespace {

class PlugInManager : public StaticService<IPlugInManager> {
public:
    tresult registerFactory(IUnknown* factory) override {
        IObjectFactory* objectFactory = queryInterfaceOf<IObjectFactory>(factory);
        if (!objectFactory)
            return kNoInterface;
        for (IObjectFactory* known : factories)
            if (known == objectFactory) {
                objectFactory->release();
                return kResultFalse;
            }
        factories.push_back(objectFactory);  // the query's reference is the one kept
        return kResultOk;
    }

    tresult unregisterFactory(IUnknown* factory) override {
        IObjectFactory* objectFactory = queryInterfaceOf<IObjectFactory>(factory);
        if (!objectFactory)
            return kNoInterface;
        objectFactory->release();
        for (auto position = factories.begin(); position != factories.end(); ++position)
            if (*position == objectFactory) {
                factories.erase(position);
                objectFactory->release();
                return kResultOk;
            }
        return kResultFalse;
    }

    tresult createInstance(const UID& classID, const UID& iid, void** object) override {
        if (!object)
            return kInvalidArgument;
        // A factory may go away while it creates: ask a counted copy of the list.
        std::vector<IObjectFactory*> snapshot = factories;
        for (IObjectFactory* factory : snapshot)
            factory->retain();
        tresult result = kClassNotRegistered;
        for (IObjectFactory* factory : snapshot) {
            if (result == kClassNotRegistered)
                result = factory->createInstance(classID, iid, object);
            factory->release();
        }
        return result;
    }

    void releaseInstance(IUnknown* object) override {
        if (object)
            object->release();
    }

    void shutdown() {
        std::vector<IObjectFactory*> released;
        released.swap(factories);
        for (IObjectFactory* factory : released)
            factory->release();
    }

private:
    std::vector<IObjectFactory*> factories;
};

PlugInManager& manager() {
    static PlugInManager* theManager = new PlugInManager;
    return *theManager;
}

}  // namespace

void shutdownPlugInManager() {
    manager().shutdown();
}

}  // namespace Quorix::System

Quorix::IPlugInManager* GetPlugInManager() {
    return &Quorix::System::manager();
}
