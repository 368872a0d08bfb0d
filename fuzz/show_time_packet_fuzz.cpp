// The host's time packets into the arrangement's time model: any record is handled without
// harm (only the four entry slots are read, whatever the count says), a position packet always
// leaves a finite cursor, and every entry's text is empty exactly for an unknown format.
#include "fuzz_support.h"

#include <cmath>
#include <cstring>

#include "quorix/component/component.h"
#include "tessaly/show/arrangementtimemodel.h"

using namespace Tessaly;
using namespace Quorix::Fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TimePacket packet{};
    std::memcpy(&packet, data, std::min(size, sizeof packet));
    const std::string bytes(reinterpret_cast<const char*>(data), std::min(size, sizeof packet));
    static Component* transport = [] {
        auto* component = new Component(String::fromASCII("transport"));
        component->getParameters().addParam("start", 0);
        component->getParameters().addInteger(0, 1, "loop", 6);
        component->getParameters().addString("primaryTime", 10);
        component->getParameters().addString("secondaryTime", 11);
        return component;
    }();
    auto model = adopt(new ArrangementTimeModel(transport));
    model->onTimeUpdate(packet);
    for (uint32 kind : {TimePacketKind::kPosition, TimePacketKind::kLoopStart, TimePacketKind::kLoopEnd}) {
        packet.kind = kind;
        model->onTimeUpdate(packet);
    }
    FUZZ_CHECK(std::isfinite(model->getCursor().getTime()), "a finite cursor: " + escaped(bytes));
    for (const TimeEntry& entry : packet.entries)
        FUZZ_CHECK(formatTimeEntry(entry).empty() == (entry.format > TimeFormats::kFrames),
                   "a text for every known format: " + escaped(bytes));
    return 0;
}
