// The program's services: started in the order they were added, stopped in the reverse order,
// each once; a service added or removed while they run is started or stopped with it.
#include "tessaly/app/services.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Tessaly;

namespace services_test {

// Test service that writes "start" or "stop" and its name into a shared list, so one vector shows
// the order of calls across all services.
class Service : public Unknown, public IService {
public:
    // Keeps the pointer and the reference it is given, so the name and the record must outlive the
    // service.
    Service(const char* name, std::vector<std::string>& record) : name(name), record(record) {}
    QUORIX_UNKNOWN_FORWARD(Unknown)
    void startService() override { record.push_back(std::string("start ") + name); }
    void stopService() override { record.push_back(std::string("stop ") + name); }

private:
    const char* name;
    std::vector<std::string>& record;
};

tresult Service::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IService)
    return Unknown::queryInterface(iid, object);
}

TEST(ServicesTest, StartInOrderStopInReverseEachOnce) {
    ServiceManager manager;
    std::vector<std::string> record;
    auto a = adopt(new Service("a", record));
    auto b = adopt(new Service("b", record));
    auto late = adopt(new Service("late", record));
    EXPECT_TRUE(manager.addService(a.get()));
    EXPECT_TRUE(manager.addService(b.get()));
    EXPECT_FALSE(manager.addService(a.get())) << "listed already";
    EXPECT_FALSE(manager.addService(nullptr));

    manager.startServices();
    manager.startServices();
    // The manager is already running, so this starts the service at once: "start late" follows
    // "start b".
    EXPECT_TRUE(manager.addService(late.get()));
    // Removal stops a running service at once, which puts "stop a" before the reverse-order stops
    // of late and b.
    EXPECT_TRUE(manager.removeService(a.get()));
    EXPECT_FALSE(manager.removeService(a.get()));
    manager.stopServices();
    manager.stopServices();
    EXPECT_EQ(record, (std::vector<std::string>{"start a", "start b", "start late", "stop a", "stop late", "stop b"}));
    // Stopping keeps the services listed: of the three added, only a was removed.
    EXPECT_EQ(manager.countServices(), 2);
    EXPECT_FALSE(manager.isStarted());
}

}  // namespace services_test
