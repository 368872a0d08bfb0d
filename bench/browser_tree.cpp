// The browser's tree against what a user would write by hand, each pair in the same run.
//
//   Open/BrowserTree    a browser tree of 100,000 nodes in 1,000 folders (leaves shown in the
//                       tree): the folder of 10,000 nodes is sorted by name (NodeOrder), opened
//                       (its tree items made, lazily, through the tree model) and the visible rows
//                       drawn by the tree view on a cairo image port of 480x800 (aim: under 30 ms,
//                       and at least half the speed of the peer).
//   Open/VectorSort     the peer: the same 10,000 names as std::u16string sorted with std::sort
//                       (case ignored) and the same number of visible rows drawn with cairo and
//                       pango directly.
//   Expand/Path10       a folder 10 levels below the root found by its node path with expansion,
//                       from a tree whose items were all discarded (aim: under 1 ms).
#include <benchmark/benchmark.h>

#include "quorix/browser/browser.h"
#include "quorix/gui/cairoport.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

// Fontconfig keeps its caches until the process ends: not counted as leaks.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

using namespace Quorix;

namespace {

constexpr int32 kFolders = 1000;
constexpr int32 kBigFolder = 10000;
constexpr int32 kOtherNodes = 90;  // in each of the other folders: 999 x 90 + 10,000 + 1,000 ~ 100,000
constexpr int32 kWidth = 480;
constexpr int32 kHeight = 800;

std::string nameOf(std::mt19937& random) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string name;
    const int32 length = 6 + int32(random() % 10);
    for (int32 i = 0; i < length; i++)
        name += letters[random() % (sizeof(letters) - 1)];
    return name;
}

struct TreeData {
    AutoPtr<Browser> browser;
    FolderNode* big = nullptr;
    std::vector<Object*> shuffled;
    std::vector<std::u16string> names;

    TreeData() {
        std::mt19937 random(7);
        browser = adopt(new Browser(String::fromASCII("Bench")));
        browser->setOptions(Browser::kTreeAndList | Browser::kShowLeavesInTree);
        auto* root = static_cast<FolderNode*>(browser->getRootNode());
        for (int32 f = 0; f < kFolders; f++) {
            auto* folder = new FolderNode(String::fromASCII(("folder" + std::to_string(f)).c_str()));
            root->addChild(folder);
            const int32 count = f == 0 ? kBigFolder : kOtherNodes;
            for (int32 i = 0; i < count; i++) {
                const std::string name = nameOf(random);
                folder->addChild(new BrowserNode(String::fromASCII(name.c_str())));
                if (f == 0)
                    names.emplace_back(name.begin(), name.end());
            }
            if (f == 0)
                big = folder;
        }
        shuffled.assign(big->getChildren().getObjects().begin(), big->getChildren().getObjects().end());
    }

    // Puts the big folder's children back in their unsorted order (in place: each keeps its
    // reference).
    void unsort() {
        Vector<Object*>& places = Places::of(big->getChildren());
        for (int32 i = 0; i < places.count(); i++)
            places[i] = shuffled[size_t(i)];
    }
    struct Places : ObjectArray {
        static Vector<Object*>& of(ObjectArray& array) { return array.*(&Places::items); }
    };
};

TreeData& data() {
    static TreeData* shared = new TreeData;  // lives as long as the process
    return *shared;
}

void Open_BrowserTree(benchmark::State& state) {
    TreeData& tree = data();
    TreeControl* control = tree.browser->getTreeControl();
    auto view = adopt(new TreeView(control));
    TreeViewStyle style;
    style.font = Font(String::fromASCII("DejaVu Sans"), 16);
    view->setStyle(style);
    view->setBounds({0, 0, kWidth, kHeight});
    auto port = adopt(CreateCairoImagePort(kWidth, kHeight, 1.0f));
    control->getRootItem()->createChildren();
    TreeItem* item = control->getRootItem()->getChild(0);
    for (auto _ : state) {
        state.PauseTiming();
        item->expand(false);
        item->discardChildren();
        tree.unsort();
        state.ResumeTiming();
        tree.big->sortChildren();
        item->expand(true);
        view->setFocusTreeItem(item, true);
        view->draw(*port, {0, 0, kWidth, kHeight});
    }
    state.counters["rows"] = double(control->getRows().size());
}
BENCHMARK(Open_BrowserTree)->Name("Open/BrowserTree")->Unit(benchmark::kMillisecond);

void Open_VectorSort(benchmark::State& state) {
    TreeData& tree = data();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* description = pango_font_description_from_string("DejaVu Sans");
    pango_font_description_set_absolute_size(description, 16 * PANGO_SCALE);
    pango_layout_set_font_description(layout, description);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
    for (auto _ : state) {
        std::vector<std::u16string> names = tree.names;
        std::sort(names.begin(), names.end(), [&](const std::u16string& a, const std::u16string& b) {
            return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                                [&](char16_t x, char16_t y) { return lower(x) < lower(y); });
        });
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        for (int32 row = 0; row * 44 < kHeight && row < int32(names.size()); row++) {
            const std::string text(names[size_t(row)].begin(), names[size_t(row)].end());
            pango_layout_set_text(layout, text.c_str(), -1);
            pango_layout_set_width(layout, (kWidth - 80) * PANGO_SCALE);
            int textWidth = 0;
            int textHeight = 0;
            pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_move_to(cr, 72, row * 44 + (44 - textHeight) / 2);
            pango_cairo_show_layout(cr, layout);
        }
        cairo_surface_flush(surface);
    }
    pango_font_description_free(description);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(Open_VectorSort)->Name("Open/VectorSort")->Unit(benchmark::kMillisecond);

void Expand_Path10(benchmark::State& state) {
    auto browser = adopt(new Browser(String::fromASCII("Deep")));
    FolderNode* folder = static_cast<FolderNode*>(browser->getRootNode());
    std::string path = "root";
    for (int32 level = 1; level <= 10; level++) {
        // Each level has company, so that the look-up chooses among siblings.
        for (int32 sibling = 0; sibling < 20; sibling++)
            folder->addChild(new FolderNode(String::fromASCII(("other" + std::to_string(sibling)).c_str())));
        auto* next = new FolderNode(String::fromASCII(("level" + std::to_string(level)).c_str()));
        folder->addChild(next);
        folder = next;
        path += "/level" + std::to_string(level);
    }
    TreeItem* root = browser->getTreeControl()->getRootItem();
    for (auto _ : state) {
        root->discardChildren();
        BrowserNode* found = browser->findNodeByPath(path.c_str(), true, false);
        benchmark::DoNotOptimize(found);
        if (found != folder)
            state.SkipWithError("the path did not lead to the folder");
    }
}
BENCHMARK(Expand_Path10)->Name("Expand/Path10")->Unit(benchmark::kMicrosecond);

}  // namespace
