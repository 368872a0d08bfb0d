// The show page read for a set list of 200 items whose sections are 20 per item (4,000 section
// records), the current item in the middle, two players and the macro controls, in one run:
//   ShowPage/Read         readShowPage of the DAW client root subscribed on the in-memory
//                         network to a host whose show sent those lists: the rows of the set
//                         list, the current item's 20 sections, the show times, the players and
//                         the macros read from the client's components (µs per refresh; aim:
//                         under 200 µs).
//   ShowPage/PlainRows    the peer: the same rows copied from a plain array of structs into the
//                         page's vectors (the floor of any page read).
// The window's show page, 1280x800 at scale 1, the set list shown (its rows in place of the
// patches, as many as fit), refreshed and drawn as the window does when the host's show moved:
//   ShowPage/Refresh      PageContent::refreshShowPage (the page's data read from the client, the
//                         page's views told) and PageContent::draw of what that invalidated (the
//                         whole page) into a cairo image port (µs per refresh; aim: under 200 µs
//                         for the read, the drawing counted on top).
//   ShowPage/DirectCairo  the peer: the page's own fills, lines, text runs and images (recorded
//                         once, a plain array of call structs) drawn straight with cairo and pango
//                         into an image surface of the same size, one PangoLayout reused.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cairo_replay.h"
#include "daw_host_session.h"
#include "quorix/gui/cairoport.h"
#include "tessaly/daw/dawclient.h"
#include "tessaly/pages/showpage.h"
#include "tessaly/show/showdocument.h"
#include "tessaly/show/showperformance.h"
#include "tessaly/window/pageviews.h"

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

//------------------------------------------------------------------------------------------
// The window's show page
//------------------------------------------------------------------------------------------

constexpr int32 kPageWidth = 1280;
constexpr int32 kPageHeight = 800;

// The show page of the session's client with its set list shown, made once.
PageContent* showContent() {
    static std::unique_ptr<PageContent> content;
    static const bool tried = [] {
        ShowSession& show = session();
        if (!show.error.empty())
            return true;
        Component* ui = show.client->findChildComponent(String::fromASCII(ShowUIComponent::kName));
        IParameter* setList = ui ? ui->findParameter("showSetList") : nullptr;
        if (!setList)
            return true;
        setList->setValue(Variant(int32(1)), true);
        GetSignalHandler()->flush();
        content = std::make_unique<PageContent>(Rect{0, 0, kPageWidth, kPageHeight}, PageActions());
        content->showHostPage(readHostPage(*show.client, nullptr), show.client.get());
        content->openShowPage();
        if (!content->isShowPageShown() || content->findControl("item 2").isEmpty())
            content.reset();
        return true;
    }();
    (void)tried;
    return content.get();
}

void ShowPage_Refresh(benchmark::State& state) {
    PageContent* content = showContent();
    if (!content) {
        state.SkipWithError("the show page with its set list was not made");
        return;
    }
    auto port = adopt(CreateCairoImagePort(kPageWidth, kPageHeight, 1.f));
    content->draw(*port, true);
    for (auto _ : state) {
        content->refreshShowPage();
        content->draw(*port);
        benchmark::DoNotOptimize(GetCairoPortSurface(port.get()));  // flushed
    }
}
BENCHMARK(ShowPage_Refresh)->Unit(benchmark::kMicrosecond);

void ShowPage_DirectCairo(benchmark::State& state) {
    PageContent* content = showContent();
    if (!content) {
        state.SkipWithError("the show page with its set list was not made");
        return;
    }
    auto recording = adopt(CreateRecordingPort(1));
    content->draw(*recording, true);
    std::vector<GraphicsCall> calls;
    int32 texts = 0;
    for (int32 i = 0; i < recording->countCalls(); i++) {
        const GraphicsCall& call = *recording->getCall(i);
        switch (call.kind) {
            case GraphicsCall::kFillRect:
            case GraphicsCall::kFillRoundRect:
            case GraphicsCall::kDrawLine:
            case GraphicsCall::kDrawImage:
                break;
            case GraphicsCall::kDrawString:
                texts++;
                break;
            default:
                continue;  // state, clips and transforms: the peer places by the origin
        }
        calls.push_back(call);
    }
    Bench::DirectCairo peer(kPageWidth, kPageHeight, 1.f, Bench::DirectCairo::Placement::kByOrigin);
    if (Bench::timeReplay(state, peer, calls)) {
        state.counters["calls"] = double(calls.size());
        state.counters["text_runs"] = double(texts);
    }
}
BENCHMARK(ShowPage_DirectCairo)->Unit(benchmark::kMicrosecond);

}  // namespace
