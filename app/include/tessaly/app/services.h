// The program's background services: started once the workspace is open, stopped at
// shut-down in the reverse order.
#pragma once

#include "quorix/object/object.h"

#include <vector>

namespace Tessaly {

using namespace Quorix;

struct IService : IUnknown {
    QUORIX_DECLARE_IID(0x6A3E0F52, 0x1B7C, 0x4D29, 0x9E, 0x84, 0x3C, 0x57, 0xA1, 0x0D, 0xE6, 0x2B)

    virtual void startService() = 0;
    virtual void stopService() = 0;

protected:
    ~IService() = default;
};

class ServiceManager {
public:
    static ServiceManager& instance();

    // Keeps a reference; a service added while the services run is started at once. False
    // for null or a service listed already.
    bool addService(IService* service);
    // Stops it when the services run; false when it is not listed.
    bool removeService(IService* service);
    int32 countServices() const { return int32(services.size()); }
    bool isStarted() const { return started; }

    // Each once: a second start (or a stop while stopped) does nothing.
    void startServices();
    void stopServices();

private:
    std::vector<AutoPtr<IService>> services;
    bool started = false;
};

}  // namespace Tessaly
