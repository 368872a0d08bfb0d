// The host's time-line lists, as the DAW client takes them from 'OB' packets, into the show
// client's data model (64-byte records with short names):
//   ShowList/Read          readDAWDataList of a whole list of N records ('EvDL').
//   ShowList/Replace       the read list handed to DAWDataModel::updateList (append false).
//   ShowList/Append        N records arriving ten at a time ('EvD+'), each batch read and
//                          appended: the model's list grows geometrically.
//   ShowList/AppendStep5   the peer: the same batches appended to a list that grows by a fixed
//                          5 records, the growth of the host's own list type, which copies the
//                          whole list on every fifth record.
// Each for 1,000 and 10,000 records, with the fitted complexity (aim: linear, a whole list of
// 10,000 records read under 2 ms).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "tessaly/show/dawdatamodel.h"

using namespace Tessaly;

namespace {

std::vector<unsigned char> lyricsPayload(int32 records) {
    DAWDataList list;
    list.kind = DAWDataKind::kLyrics;
    for (int32 i = 0; i < records; i++) {
        DAWDataItem item;
        item.kind = fourCC("Word");
        item.start = i * 0.5;
        item.end = item.start + 0.5;
        std::snprintf(item.name, sizeof item.name, "word%d", i);
        list.items.add(item);
    }
    return writeDAWDataList(list);
}

void ShowList_Read(benchmark::State& state) {
    const std::vector<unsigned char> payload = lyricsPayload(int32(state.range(0)));
    for (auto _ : state) {
        DAWDataList list;
        readDAWDataList(list, payload.data(), payload.size());
        benchmark::DoNotOptimize(list.items.getCount());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(ShowList_Read)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Complexity();

void ShowList_Replace(benchmark::State& state) {
    const std::vector<unsigned char> payload = lyricsPayload(int32(state.range(0)));
    auto model = adopt(new DAWDataModel);
    for (auto _ : state) {
        DAWDataList list;
        readDAWDataList(list, payload.data(), payload.size());
        model->updateList(list, false);
        benchmark::DoNotOptimize(model->getLyrics().getCount());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(ShowList_Replace)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Complexity();

void ShowList_Append(benchmark::State& state) {
    const std::vector<unsigned char> batch = lyricsPayload(10);
    const int32 batches = int32(state.range(0)) / 10;
    for (auto _ : state) {
        auto model = adopt(new DAWDataModel);
        for (int32 i = 0; i < batches; i++) {
            DAWDataList list;
            readDAWDataList(list, batch.data(), batch.size());
            model->updateList(list, true);
        }
        benchmark::DoNotOptimize(model->getLyrics().getCount());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(ShowList_Append)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Complexity();

void ShowList_AppendStep5(benchmark::State& state) {
    const std::vector<unsigned char> batch = lyricsPayload(10);
    const int32 batches = int32(state.range(0)) / 10;
    for (auto _ : state) {
        std::unique_ptr<DAWDataItem[]> items;
        int32 count = 0;
        int32 capacity = 0;
        for (int32 i = 0; i < batches; i++) {
            DAWDataList list;
            readDAWDataList(list, batch.data(), batch.size());
            for (const DAWDataItem& item : list.items) {
                if (count == capacity) {
                    std::unique_ptr<DAWDataItem[]> grown(new DAWDataItem[std::size_t(capacity + 5)]());
                    std::copy(items.get(), items.get() + count, grown.get());
                    items = std::move(grown);
                    capacity += 5;
                }
                items[std::size_t(count++)] = item;
            }
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(ShowList_AppendStep5)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond)->Complexity();

}  // namespace
