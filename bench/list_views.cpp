// The list view models against what a user would write by hand, each pair in the same run.
//
//   Sort/ListViewSorter     ListViewSorter::sort of 10,000 items by title (qsort over the item
//                           pointers with the items' title comparison), from the same shuffled
//                           order every iteration (aim: within 2x of Sort/StdSortKeys).
//   Sort/StdSortItems       std::sort of the same item pointers with the same title comparison.
//   Sort/StdSortKeys        std::sort of the titles alone as std::u16string (the same keys).
//
//   Swipe/CheckSwipe        a press into the check column of row 0 of 1,000 unchecked items and a
//                           move to row 999: every row checked, each with its "itemChecked" and
//                           "itemModified" signal to one observer (counter: signals per swipe).
//   Swipe/PlainCallbacks    the peer: 1,000 flags in a std::vector<bool> set by a loop that calls
//                           a std::function with each changed row.
//
//   Draw/ListModel          a screen of 50 rows x 4 columns (check box, title, two text details)
//                           drawn cell by cell through ListViewModel::drawCell on a cairo image
//                           port (400x1000 logical pixels, scale 1), texts shortened to their
//                           cells.
//   Draw/CairoPango         the peer: the same boxes and texts drawn with cairo and one pango
//                           layout directly (ellipsized at the end to the cell width).
#include <benchmark/benchmark.h>

#include "list_fixtures.h"

#include "quorix/gui/cairoport.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

// Fontconfig keeps its caches until the process ends: not counted as leaks.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

using namespace Tessaly;
using namespace Tessaly::Test;

namespace {

constexpr int32 kSortItems = 10000;

int compareByTitle(const void* a, const void* b) {
    return (*static_cast<Object* const*>(a))->compare(**static_cast<Object* const*>(b));
}

// The element pointers of an array, to put back the shuffled order before each sort.
struct ArrayElements : ObjectArray {
    static Vector<Object*>& of(ObjectArray& array) { return array.*(&ArrayElements::items); }
};

struct SortData {
    std::vector<AutoPtr<ListViewItem>> items;
    std::vector<Object*> shuffled;
    std::vector<std::u16string> keys;

    SortData() {
        std::mt19937 random(41);
        for (int32 i = 0; i < kSortItems; i++) {
            std::string title = "Preset " + std::to_string(random() % 100000) + " " + std::to_string(i);
            items.push_back(adopt(new ListViewItem(String::fromASCII(title.c_str()))));
            shuffled.push_back(items.back().get());
            keys.emplace_back(title.begin(), title.end());
        }
    }
};

SortData& sortData() {
    static SortData data;
    return data;
}

void Sort_ListViewSorter(benchmark::State& state) {
    SortData& data = sortData();
    ObjectArray array;
    for (Object* item : data.shuffled)
        array.add(item);
    auto sorter = adopt(new ListViewSorter(CString("title"), String(), compareByTitle));
    Vector<Object*>& elements = ArrayElements::of(array);
    for (auto _ : state) {
        std::copy(data.shuffled.begin(), data.shuffled.end(), elements.begin());
        sorter->sort(array);
        benchmark::DoNotOptimize(elements.getItems());
    }
    array.removeAll();
}
BENCHMARK(Sort_ListViewSorter)->Name("Sort/ListViewSorter")->Unit(benchmark::kMicrosecond);

void Sort_StdSortItems(benchmark::State& state) {
    SortData& data = sortData();
    std::vector<Object*> elements;
    for (auto _ : state) {
        elements = data.shuffled;
        std::sort(elements.begin(), elements.end(), [](Object* a, Object* b) { return a->compare(*b) < 0; });
        benchmark::DoNotOptimize(elements.data());
    }
}
BENCHMARK(Sort_StdSortItems)->Name("Sort/StdSortItems")->Unit(benchmark::kMicrosecond);

void Sort_StdSortKeys(benchmark::State& state) {
    SortData& data = sortData();
    std::vector<std::u16string> keys;
    for (auto _ : state) {
        keys = data.keys;
        std::sort(keys.begin(), keys.end());
        benchmark::DoNotOptimize(keys.data());
    }
}
BENCHMARK(Sort_StdSortKeys)->Name("Sort/StdSortKeys")->Unit(benchmark::kMicrosecond);

constexpr int32 kSwipeRows = 1000;

class CountingObserver : public Object {
public:
    void notify(ISubject*, const IMessage&) override { signals++; }
    int64 signals = 0;
};

void Swipe_CheckSwipe(benchmark::State& state) {
    auto model = adopt(new ListViewModel);
    for (int32 i = 0; i < kSwipeRows; i++) {
        auto item = adopt(new ListViewItem(String::fromASCII("row")));
        model->addItem(item.get());
    }
    model->addColumn(20, String(), ListNames::kCheck);
    auto view = adopt(new FakeItemView(kSwipeRows, Rect(0, 0, 200, kSwipeRows * FakeItemView::kRowHeight)));
    model->attachView(view->asItemView());
    auto observer = adopt(new CountingObserver);
    model->addObserver(observer.get());
    Rect cell(0, 0, 20, 20);
    for (auto _ : state) {
        for (int32 i = 0; i < kSwipeRows; i++)
            model->getItem(i)->checked = false;
        MouseEvent press(MouseEvent::kMouseDown, FakeItemView::rowPoint(0), kLeftButton);
        EditInfo info;
        info.view = view->asView();
        info.rect = &cell;
        info.editEvent = &press;
        model->editCell(ItemIndex::fromPosition(0), 0, info);
        view->moveTo(FakeItemView::rowPoint(kSwipeRows - 1));
        view->tracking = nullptr;
    }
    state.counters["signals"] = benchmark::Counter(double(observer->signals) / double(state.iterations()));
    model->removeObserver(observer.get());
    model->detachView(view->asItemView());
}
BENCHMARK(Swipe_CheckSwipe)->Name("Swipe/CheckSwipe")->Unit(benchmark::kMicrosecond);

void Swipe_PlainCallbacks(benchmark::State& state) {
    std::vector<bool> marks(kSwipeRows);
    int64 calls = 0;
    std::function<void(int32)> changed = [&](int32 row) {
        calls++;
        benchmark::DoNotOptimize(row);
    };
    for (auto _ : state) {
        std::fill(marks.begin(), marks.end(), false);
        for (int32 i = 0; i < kSwipeRows; i++)
            if (!marks[size_t(i)]) {
                marks[size_t(i)] = true;
                changed(i);
            }
    }
    state.counters["signals"] = benchmark::Counter(double(calls) / double(state.iterations()));
}
BENCHMARK(Swipe_PlainCallbacks)->Name("Swipe/PlainCallbacks")->Unit(benchmark::kMicrosecond);

constexpr int32 kScreenRows = 50;
constexpr int32 kRowHeight = 20;
constexpr int32 kColumnWidths[4] = {24, 176, 100, 100};

void Draw_ListModel(benchmark::State& state) {
    auto model = adopt(new ListViewModel);
    model->addColumn(kColumnWidths[0], String(), ListNames::kCheck);
    model->addColumn(kColumnWidths[1], String::fromASCII("Title"), ListNames::kTitle);
    model->addColumn(kColumnWidths[2], String::fromASCII("Size"), CString("size"));
    model->addColumn(kColumnWidths[3], String::fromASCII("Kind"), CString("kind"));
    for (int32 i = 0; i < kScreenRows; i++) {
        std::string title = "A preset with a rather long title number " + std::to_string(i);
        auto item = adopt(new ListViewItem(String::fromASCII(title.c_str())));
        item->checked = i % 3 == 0;
        String size = String::fromASCII((std::to_string(i * 37) + " kB").c_str());
        String kind = String::fromASCII("Multi-preset");
        item->getDetails().setAttribute(CString("size"), Variant(size));
        item->getDetails().setAttribute(CString("kind"), Variant(kind));
        model->addItem(item.get());
    }
    auto port = adopt(CreateCairoImagePort(400, kScreenRows * kRowHeight, 1));
    auto view = adopt(CreateView(Rect(0, 0, 400, kScreenRows * kRowHeight)));
    Font font;
    Color text(0xE0, 0xE0, 0xE0);
    Color back(0x20, 0x20, 0x20);
    ItemStyle style{&font, &text, &back, 0};
    for (auto _ : state) {
        for (int32 row = 0; row < kScreenRows; row++) {
            int32 left = 0;
            for (int32 column = 0; column < 4; column++) {
                Rect cell(left, row * kRowHeight, left + kColumnWidths[column], (row + 1) * kRowHeight);
                DrawInfo info{view.get(), port.get(), &cell, &style, 0};
                model->drawCell(ItemIndex::fromPosition(row), column, info);
                left += kColumnWidths[column];
            }
        }
    }
}
BENCHMARK(Draw_ListModel)->Name("Draw/ListModel")->Unit(benchmark::kMicrosecond);

void Draw_CairoPango(benchmark::State& state) {
    std::vector<std::string> titles, sizes;
    for (int32 i = 0; i < kScreenRows; i++) {
        titles.push_back("A preset with a rather long title number " + std::to_string(i));
        sizes.push_back(std::to_string(i * 37) + " kB");
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 400, kScreenRows * kRowHeight);
    cairo_t* cr = cairo_create(surface);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* description = pango_font_description_from_string("DejaVu Sans");
    pango_font_description_set_absolute_size(description, 12 * PANGO_SCALE);
    pango_layout_set_font_description(layout, description);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    auto drawText = [&](const std::string& text, int32 left, int32 top, int32 width) {
        pango_layout_set_text(layout, text.c_str(), -1);
        pango_layout_set_width(layout, width * PANGO_SCALE);
        int32 textWidth = 0, textHeight = 0;
        pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
        cairo_set_source_rgba(cr, 0xE0 / 255.0, 0xE0 / 255.0, 0xE0 / 255.0, 1);
        cairo_move_to(cr, left, top + (kRowHeight - textHeight) / 2);
        pango_cairo_show_layout(cr, layout);
    };
    for (auto _ : state) {
        for (int32 row = 0; row < kScreenRows; row++) {
            int32 top = row * kRowHeight;
            cairo_rectangle(cr, 6, top + 4, 12, 12);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_fill_preserve(cr);
            cairo_set_source_rgb(cr, 0.25, 0.25, 0.25);
            cairo_stroke(cr);
            if (row % 3 == 0) {
                cairo_rectangle(cr, 9, top + 7, 6, 6);
                cairo_fill(cr);
            }
            drawText(titles[size_t(row)], 24, top, kColumnWidths[1]);
            drawText(sizes[size_t(row)], 200, top, kColumnWidths[2]);
            drawText("Multi-preset", 300, top, kColumnWidths[3]);
        }
        cairo_surface_flush(surface);
    }
    pango_font_description_free(description);
    g_object_unref(layout);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}
BENCHMARK(Draw_CairoPango)->Name("Draw/CairoPango")->Unit(benchmark::kMicrosecond);

}  // namespace
