// The cascading handler of the control panel manager: cascadable devices listed on the
// in-memory network answer "QuerySlave" with "UpdateSlave" naming their master. Each step's
// first byte picks what happens: a record of any code, message text, or an "UpdateSlave" built
// from the input, from a listed device or a stranger; a device listed or taken off the list;
// the event loop's turn (posted "acquireSlave").
//
// Checked: no crash; a device's master is always another listed device; the packet handler is
// registered exactly while a cascadable device is listed.
#include "memory_network.h"
#include "protocol_peer.h"
#include "remote_fuzz.h"
#include "quorix/discovery/controlpanelmanager.h"
#include "quorix/object/classfactory.h"

using namespace Quorix;
using namespace Quorix::Fuzz;

namespace {

constexpr UID kCascadeId{0x6A0F3B2C, 0x1D4E, 0x4A5F, 0x86, 0x97, 0xA8, 0xB9, 0xCA, 0xDB, 0xEC, 0xFD};
const char* const kClassTexts[] = {"{6A0F3B2C-1D4E-4A5F-8697-A8B9CADBECFD}", "",
                                   "{00000000-0000-0000-0000-000000000000}", "{6A0F3B2C-1D4E"};
const char* const kPersistentIds[] = {"", "D-1", "D-2", "D-3", "d-1"};
constexpr int kDevices = 4;

// Lists what the fuzzer adds, nothing from the network.
class Devices : public ControlPanelManager {
public:
    Devices() : ControlPanelManager(String::fromASCII("Devices")) {}
    AutoPtr<NetworkItem> createItem(ServerDescription*) override { return nullptr; }
};

IUnknown* createNothing(const UID&, void*) {
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8* data, std::size_t size) {
    static ClassFactory* factory = [] {
        auto* f = new ClassFactory;
        ClassDescription d;
        d.classID = kCascadeId;
        d.category = String::fromASCII("ControlPanel");
        d.name = String::fromASCII("Stagebox");
        auto* attributes = new Attributes;
        attributes->setInt(DeviceAttribute::kCascadable, 1);
        f->registerClass(d, createNothing, nullptr, attributes);
        attributes->release();
        ClassFactory::setApplicationFactory(f);
        return f;
    }();
    (void)factory;
    ISignalHandler* events = GetSignalHandler();
    events->setTime(0);

    Test::MemoryNetwork net;
    Test::ProtocolPeer peers[kDevices];
    Test::ProtocolPeer stranger;
    auto manager = adopt(new Devices);
    manager->startDiscovery();
    ControlPanelManager::CascadingHandler& handler = manager->getCascadingHandler();
    NetworkItemCollection& list = manager->getCollection();

    ByteReader in(data, size);
    while (!in.done()) {
        const uint8 step = in.u8();
        const uint8 who = in.u8() % (kDevices + 1);
        const uint32 sender = who == kDevices ? stranger.id : peers[who].id;
        switch ((step >> 1) % 6) {
            case 0: {
                Delivery record = rawRecord(in, sender, handler.getHandlerId());
                handler.onPacket(nullptr, record.header());
                break;
            }
            case 1: {
                Delivery record = textMessage(in, sender, handler.getHandlerId());
                handler.onPacket(nullptr, record.header());
                break;
            }
            case 2: {
                MessageAttributes message(in.u8() & 1 ? MessageName::kUpdateSlave : MessageName::kQuerySlave);
                if (in.u8() & 1)
                    message.setString("classId", String::fromASCII(in.pick(kClassTexts)));
                if (in.u8() & 1)
                    message.setString("persistentId", String::fromASCII(in.pick(kPersistentIds)));
                Delivery record = encodedMessage(in, message, sender, handler.getHandlerId());
                handler.onPacket(nullptr, record.header());
                break;
            }
            case 3: {
                if (who == kDevices || list.findItemByServerId(int32(sender)))
                    break;
                auto d = adopt(new ServerDescription);
                d->serverId = int32(sender);
                d->classId = in.u8() & 1 ? kCascadeId : UID();
                d->persistentId = String::fromASCII(in.pick(kPersistentIds));
                d->itemKey = String::fromASCII(("{device-" + std::to_string(sender) + "}").c_str());
                auto item = adopt(new ControlPanelItem(d.get()));
                manager->addItem(item.get());
                break;
            }
            case 4:
                if (NetworkItem* item = list.findItemByServerId(int32(sender)))
                    manager->removeItemNow(item);
                break;
            default:
                events->flush();
                break;
        }
        bool anyCascadable = false;
        for (int32 i = 0; i < list.countItems(); i++) {
            auto* item = dynamic_cast<ControlPanelItem*>(list.getItem(i));
            if (!item)
                continue;
            anyCascadable = anyCascadable || item->isCascadable();
            if (ControlPanelItem* master = item->getMaster()) {
                FUZZ_CHECK(master != item, "a device is its own master");
                FUZZ_CHECK(list.getChildIndex(master) >= 0, "a master that is not listed");
            }
        }
        FUZZ_CHECK((handler.getHandlerId() != 0) == anyCascadable, "packet handler out of step with the list");
    }
    manager->stopDiscovery();
    events->flush();
    return 0;
}
