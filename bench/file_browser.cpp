// The file browser opened on a folder of 10,000 files and drawn, against what a user would write
// by hand, each pair in the same run on the same temporary folder.
//
//   Open/FileBrowser   a file browser with its roots (the content folder, Documents, the volumes)
//                      on a content folder of 10,000 files: the folder's node is found by its
//                      location, listed as the list's folder (a node per entry, sorted: folders
//                      first, then by title) and the visible rows drawn by the list view on a
//                      cairo image port of 480x800 (aim: under 50 ms).
//   Open/Readdir       the peer: the same folder read with opendir/readdir, the names sorted with
//                      std::sort (case ignored) and the same number of visible rows drawn with
//                      cairo and pango directly.
#include <benchmark/benchmark.h>

#include "quorix/browser/browsermodels.h"
#include "quorix/browser/filebrowser.h"
#include "quorix/browser/filenode.h"
#include "quorix/gui/cairoport.h"
#include "quorix/gui/listview.h"

#include <cairo.h>
#include <dirent.h>
#include <pango/pangocairo.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Fontconfig keeps its caches until the process ends: not counted as leaks.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

using namespace Quorix;

namespace {

constexpr int32 kFiles = 10000;
constexpr int32 kWidth = 480;
constexpr int32 kHeight = 800;

// The content folder of 10,000 files, made once and removed at the end of the process.
struct ContentFolder {
    std::string path;
    ContentFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "bench-files-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            return;
        path = pattern;
        for (int32 i = 0; i < kFiles; i++)
            std::ofstream(path + "/take " + std::to_string((i * 7919) % kFiles) + ".wav") << "x";
        ::setenv("TESSALY_CONTENT_DIR", path.c_str(), 1);
    }
    ~ContentFolder() {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
};

ContentFolder& content() {
    static ContentFolder folder;
    return folder;
}

void Open_FileBrowser(benchmark::State& state) {
    ContentFolder& folder = content();
    auto browser = adopt(new FileBrowser(String::fromASCII("Bench")));
    browser->addStandardRoots();
    Url location;
    location.fromPosixPath(folder.path.c_str(), IUrl::kFolder);
    auto view = adopt(new ListView(browser->getListModel()));
    ListViewStyle style;
    style.font = Font(String::fromASCII("DejaVu Sans"), 16);
    view->setStyle(style);
    view->setBounds({0, 0, kWidth, kHeight});
    auto port = adopt(CreateCairoImagePort(kWidth, kHeight, 1.0f));
    for (auto _ : state) {
        state.PauseTiming();
        browser->getListModel()->clearFolder();
        state.ResumeTiming();
        BrowserNode* node = browser->findNodeForUrl(location);
        if (auto* directory = dynamic_cast<DirectoryNode*>(node))
            directory->refresh();
        browser->getListModel()->setFolder(node, nullptr);
        view->draw(*port, {0, 0, kWidth, kHeight});
    }
    state.counters["rows"] = double(browser->getListModel()->countItems());
}
BENCHMARK(Open_FileBrowser)->Name("Open/FileBrowser")->Unit(benchmark::kMillisecond);

void Open_Readdir(benchmark::State& state) {
    ContentFolder& folder = content();
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* description = pango_font_description_from_string("DejaVu Sans");
    pango_font_description_set_absolute_size(description, 16 * PANGO_SCALE);
    pango_layout_set_font_description(layout, description);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    size_t count = 0;
    for (auto _ : state) {
        std::vector<std::string> names;
        if (DIR* dir = ::opendir(folder.path.c_str())) {
            while (dirent* entry = ::readdir(dir))
                if (entry->d_name[0] != '.')
                    names.emplace_back(entry->d_name);
            ::closedir(dir);
        }
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
                return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
            });
        });
        count = names.size();
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        for (int32 row = 0; row * 44 < kHeight && row < int32(names.size()); row++) {
            pango_layout_set_text(layout, names[size_t(row)].c_str(), -1);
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
    state.counters["rows"] = double(count);
    pango_font_description_free(description);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(Open_Readdir)->Name("Open/Readdir")->Unit(benchmark::kMillisecond);

}  // namespace
