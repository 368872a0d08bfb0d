// The show page read for a set list of 200 items whose sections are 20 per item (4,000 section
// records), the current item in the middle, two players and the macro controls, in one run:
//   ShowPage/Read         readShowPage of the DAW client root subscribed on the in-memory
//                         network to a host whose show sent those lists: the rows of the set
//                         list, the current item's 20 sections, the show times, the players and
//                         the macros read from the client's components (µs per refresh; aim:
//                         under 200 µs).
//   ShowPage/PlainRows    the peer: the same rows copied from a plain array of structs into the
//                         page's vectors (the floor of any page read).
// The drawing of the page with cairo comes with the window's show page.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "daw_host_session.h"
#include "tessaly/daw/dawclient.h"
#include "tessaly/pages/showpage.h"
#include "tessaly/show/showdocument.h"

using namespace Quorix;
using namespace Tessaly;

namespace {

constexpr int32 kItems = 200;
constexpr int32 kSectionsPerItem = 20;
constexpr double kItemLength = 200.;
constexpr char kShowTemplate[] = "{B90855F4-9F05-46EB-A647-49EC9A8161C7}";

struct ShowSession : Tessaly::Test::DAWHostSession<> {
    std::string error;

    ShowSession() {
        if (const char* failed = buildHost())
            error = failed;
        auto* show = dynamic_cast<ServerComponent*>(host->findChildComponent(String::fromASCII("show")));
        UniversalComponentBuilder& builder = getComponentModelBuilder();
        builder.setUseClassFactory(false);
        if (!show || !builder.buildFromTemplate(*show, kShowTemplate, &ServerComponent::metaClass))
            error = "the host's show was not built";
        builder.setUseClassFactory(true);
        if (!error.empty())
            return;
        UID id;
        id.scan(kShowTemplate);
        show->setClassID(id);
        if (const char* failed = connect()) {
            error = failed;
            return;
        }
        sendList(DAWDataKind::kSections, kItems * kSectionsPerItem, kItemLength / kSectionsPerItem, "Section");
        sendList(DAWDataKind::kSetList, kItems, kItemLength, "Song");
        setHost("show/players/count", Variant(int32(2)));
        setHost("show/transport/currentItemIndex", Variant(int32(kItems / 2)));
        setHost("show/transport/currentSectionIndex", Variant(int32(3)));
        setHost("show/macrocontrols/float-1/title", Variant(String::fromASCII("Cutoff")));
        setHost("show/macrocontrols/bool-1/title", Variant(String::fromASCII("Delay")));
        ShowPageModel page;
        readShowPage(page, client.get());
        if (int32(page.items.size()) != kItems || int32(page.sections.size()) != kSectionsPerItem)
            error = "the client's show did not follow the host";
    }

    void sendList(uint32 kind, int32 count, double length, const char* name) {
        DAWDataList list;
        list.kind = kind;
        for (int32 i = 0; i < count; i++) {
            DAWDataItem item;
            item.kind = kind;
            item.start = i * length;
            item.end = (i + 1) * length;
            item.color = 0xFF336699u;
            const std::string text = std::string(name) + " " + std::to_string(i + 1);
            std::strncpy(item.name, text.c_str(), DAWDataItem::kNameSize - 1);
            list.items.add(item);
        }
        const std::vector<unsigned char> payload = writeDAWDataList(list);
        DataPacket packet{};
        packet.header = makePacketHeader(PacketCode::kOB);
        packet.data = uint64(uintptr_t(payload.data()));
        packet.length = uint32(payload.size());
        packet.event = DAWDataEvent::kWholeList;
        host->sendToAll(&packet.header, 0);
        net.deliverAll();
    }
    void setHost(const char* path, const Variant& value) {
        if (IParameter* parameter = host->findParameterByPath(String::fromASCII(path))) {
            parameter->setValue(value, true);
            net.deliverAll();
            GetSignalHandler()->flush();
        }
    }
};

ShowSession& session() {
    static ShowSession* made = new ShowSession;  // lives as long as the process
    return *made;
}

void ShowPage_Read(benchmark::State& state) {
    ShowSession& show = session();
    if (!show.error.empty()) {
        state.SkipWithError(show.error.c_str());
        return;
    }
    ShowPageModel page;
    for (auto _ : state) {
        readShowPage(page, show.client.get());
        benchmark::DoNotOptimize(page.items.data());
    }
    state.counters["rows"] = double(page.items.size() + page.sections.size());
}
BENCHMARK(ShowPage_Read)->Unit(benchmark::kMicrosecond);

void ShowPage_PlainRows(benchmark::State& state) {
    // The same rows as plain structs.
    std::vector<SetListRow> items(kItems);
    for (int32 i = 0; i < kItems; i++)
        items[std::size_t(i)] = {i + 1, "Song " + std::to_string(i + 1), i * kItemLength, (i + 1) * kItemLength,
                                 i == kItems / 2, 0, Color(0xFF336699u)};
    std::vector<SectionRow> sections(kSectionsPerItem);
    for (int32 i = 0; i < kSectionsPerItem; i++) {
        sections[std::size_t(i)].number = i + 1;
        sections[std::size_t(i)].title = "Section " + std::to_string(kItems / 2 * kSectionsPerItem + i + 1);
        sections[std::size_t(i)].current = i == 3;
    }
    ShowPageModel page;
    for (auto _ : state) {
        page.items.clear();
        page.sections.clear();
        for (const SetListRow& row : items)
            page.items.push_back(row);
        for (const SectionRow& row : sections)
            page.sections.push_back(row);
        benchmark::DoNotOptimize(page.items.data());
    }
}
BENCHMARK(ShowPage_PlainRows)->Unit(benchmark::kMicrosecond);

}  // namespace
