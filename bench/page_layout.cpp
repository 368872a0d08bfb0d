// The layout step on the window's host page against the hand-placed rectangles it replaced.
//
//   Layout/HostPageForm   SkinLayout::setSize of the built-in skin's host page form with 64
//                         strips of the form "Window/Strip" in its strips row, the size
//                         changing between 1280x800 and 1920x1080 every iteration (so that each
//                         one lays out the page whole); then every shown strip's parts laid out
//                         at the strip's size (aim: under 1 ms per size change).
//   Layout/HandPlaced     the peer: the same rectangles computed by hand the way the page did
//                         before the skin placed it: the bars, the transport, the tabs and the
//                         strips with their parts in fixed steps.
// Counters: strips shown per layout.
#include <benchmark/benchmark.h>

#include "quorix/gui/layout.h"
#include "quorix/object/url.h"

#include <algorithm>
#include <vector>

namespace {

using namespace Quorix;

constexpr int32 kStrips = 64;
constexpr Rect kSizes[] = {{0, 0, 1280, 800}, {0, 0, 1920, 1080}};

struct HostForms {
    AutoPtr<ITheme> theme;
    AutoPtr<ISkinCatalog> catalog;
    SkinLayout page, strip;
    bool ready = false;

    HostForms() {
        ITheme* loaded = nullptr;
        ResourceUrl location(String::fromASCII("default.skin"));
        if (GetThemeManager()->openTheme(loaded, location, "com.tessaly.remote", nullptr) != kResultOk)
            return;
        theme = adopt(loaded);
        catalog = queryInterfacePtr<ISkinCatalog>(theme.get());
        ISkinElement* pageForm = catalog ? catalog->findForm("Window/HostPage") : nullptr;
        ISkinElement* stripForm = catalog ? catalog->findForm("Window/Strip") : nullptr;
        ready = pageForm && stripForm && page.load(*pageForm, catalog.get(), nullptr) &&
                page.repeat("strips", *stripForm, catalog.get(), kStrips, "strip ", nullptr) &&
                strip.load(*stripForm, catalog.get(), nullptr);
    }
};

void LayoutHostPageForm(benchmark::State& state) {
    HostForms forms;
    if (!forms.ready) {
        state.SkipWithError("the built-in skin has no host page form");
        return;
    }
    int64 iteration = 0, shown = 0;
    for (auto _ : state) {
        const Rect& size = kSizes[iteration++ % 2];
        forms.page.setSize(size.getWidth(), size.getHeight());
        const LayoutNode* strips = forms.page.find("strips");
        int32 count = 0;
        for (const LayoutNode& strip : strips->children)
            if (strip.shown) {
                count++;
                forms.strip.setSize(strip.frame.getWidth(), strip.frame.getHeight());
                benchmark::DoNotOptimize(forms.strip.frameOf("fader"));
            }
        shown += count;
    }
    state.counters["strips"] = benchmark::Counter(double(shown) / double(std::max<int64>(iteration, 1)));
}
BENCHMARK(LayoutHostPageForm)->Name("Layout/HostPageForm");

// The rectangles of the page as fixed steps from the page's edges.
void LayoutHandPlaced(benchmark::State& state) {
    std::vector<Rect> rects;
    rects.reserve(512);
    int64 iteration = 0, shown = 0;
    for (auto _ : state) {
        const Rect& page = kSizes[iteration++ % 2];
        rects.clear();
        rects.push_back({0, 0, page.right, 56});
        rects.push_back({16, 6, 112, 50});
        rects.push_back({page.right - 240, 6, page.right - 120, 50});
        for (int32 i = 0; i < 3; i++)
            rects.push_back({16 + i * 96, 64, 104 + i * 96, 112});
        rects.push_back({312, 64, 592, 112});
        rects.push_back({608, 64, std::max(608, page.right - 144), 112});
        for (int32 i = 0; i < 11; i++)
            rects.push_back({16 + i * 72, 126, 76 + i * 72, 170});
        const Rect markers{page.right - 256, 184, page.right - 16, page.bottom - 8};
        rects.push_back(markers);
        const int32 count = std::min(kStrips, std::max(1, (markers.left - 24 + 8) / 104));
        for (int32 i = 0; i < count; i++) {
            const Rect s{16 + i * 104, 184, 112 + i * 104, page.bottom - 8};
            rects.push_back(s);
            rects.push_back({s.left + 4, s.top + 4, s.right - 4, s.top + 48});
            rects.push_back({s.left + 4, s.top + 52, s.right - 4, s.top + 96});
            rects.push_back({s.left + 8, s.top + 100, s.left + 52, s.bottom - 52});
            rects.push_back({s.left + 56, s.top + 100, s.left + 70, s.bottom - 52});
            rects.push_back({s.left + 74, s.top + 100, s.right - 4, s.bottom - 52});
            rects.push_back({s.left + 4, s.bottom - 48, s.left + 48, s.bottom - 4});
            rects.push_back({s.right - 48, s.bottom - 48, s.right - 4, s.bottom - 4});
        }
        benchmark::DoNotOptimize(rects.data());
        benchmark::ClobberMemory();
        shown += count;
    }
    state.counters["strips"] = benchmark::Counter(double(shown) / double(std::max<int64>(iteration, 1)));
}
BENCHMARK(LayoutHandPlaced)->Name("Layout/HandPlaced");

}  // namespace
