// The program's background services.
#include "tessaly/app/services.h"

#include <algorithm>

namespace Tessaly {

ServiceManager& ServiceManager::instance() {
    static ServiceManager manager;
    return manager;
}

bool ServiceManager::addService(IService* service) {
    if (!service || std::find(services.begin(), services.end(), service) != services.end())
        return false;
    services.push_back(share(service));
    // A service added while the others run is started at once, since startServices returns early
    // from then on.
    if (started)
        service->startService();
    return true;
}

bool ServiceManager::removeService(IService* service) {
    auto entry = std::find(services.begin(), services.end(), service);
    if (entry == services.end())
        return false;
    // Moving the reference out before the erase keeps the service alive until stopService has
    // returned, even if the list held the last one.
    AutoPtr<IService> removed = std::move(*entry);
    services.erase(entry);
    if (started)
        removed->stopService();
    return true;
}

void ServiceManager::startServices() {
    if (started)
        return;
    started = true;
    for (size_t i = 0; i < services.size(); i++)
        services[i]->startService();
}

void ServiceManager::stopServices() {
    if (!started)
        return;
    started = false;
    // Last added, first stopped: a later service can rely on an earlier one up to its own stop.
    for (size_t i = services.size(); i-- > 0;)
        services[i]->stopService();
}

}  // namespace Tessaly
