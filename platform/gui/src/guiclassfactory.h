// The library's classes for the plug-in manager: each creation of the class id makes a new
// object of the class.
#pragma once

#include "quorix/autoptr.h"
#include "quorix/system/service.h"

#include <new>

namespace Quorix::Gui {

template <class Made>
class NewInstanceFactory : public System::StaticService<IObjectFactory> {
public:
    explicit NewInstanceFactory(const UID& classID) : classID(classID) {}

    tresult createInstance(const UID& wanted, const UID& iid, void** object) override {
        if (wanted != classID)
            return kClassNotRegistered;
        auto made = adopt(new (std::nothrow) Made);
        if (!made)
            return kOutOfMemory;
        return made->queryInterface(iid, object);
    }

private:
    UID classID;
};

// Registers the class with the plug-in manager, from a static initialiser; answers true.
template <class Made>
bool registerNewInstanceClass(const UID& classID) {
    static auto* factory = new NewInstanceFactory<Made>(classID);  // lives as long as the process
    GetPlugInManager()->registerFactory(factory);
    return true;
}

}  // namespace Quorix::Gui
