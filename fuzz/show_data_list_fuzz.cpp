// The host's time-line lists in the payload of its data packets: any bytes are read without
// harm. A refused payload gives a reason inside the payload and an empty list; an accepted one
// holds no more records than a list may, all with finite times and terminated names, reads
// back the same once written, and applied to a model replaces or extends its kind's list
// (other kinds change nothing).
#include "fuzz_support.h"

#include <cmath>
#include <cstring>

#include "tessaly/show/dawdatamodel.h"

using namespace Tessaly;
using namespace Quorix::Fuzz;

namespace {

bool sameItems(const DataItemVector& a, const DataItemVector& b) {
    if (a.getCount() != b.getCount())
        return false;
    for (int32 i = 0; i < a.getCount(); i++)
        if (a.at(i).kind != b.at(i).kind || a.at(i).info != b.at(i).info || a.at(i).color != b.at(i).color ||
            std::memcmp(&a.at(i).start, &b.at(i).start, sizeof(double)) != 0 ||
            std::memcmp(&a.at(i).end, &b.at(i).end, sizeof(double)) != 0 ||
            std::strcmp(a.at(i).name, b.at(i).name) != 0)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    DAWDataList list;
    Error error;
    const bool read = readDAWDataList(list, data, size, &error);
    FUZZ_CHECK(read == !error.failed(), "a reason exactly when refused: " + escaped(bytes));
    FUZZ_CHECK(read || (error.offset >= 0 && size_t(error.offset) <= size && list.items.isEmpty()),
               "a refusal inside the payload, with nothing read: " + escaped(bytes));
    if (!read)
        return 0;
    FUZZ_CHECK(list.items.getCount() <= DataItemVector::kMaxRecords, "no more records than a list may hold");
    FUZZ_CHECK(list.items.getCapacity() % list.items.getStep() == 0, "the capacity is a multiple of the step");
    for (const DAWDataItem& item : list.items) {
        FUZZ_CHECK(std::memchr(item.name, 0, DAWDataItem::kNameSize) != nullptr, "every name is terminated");
        FUZZ_CHECK(std::isfinite(item.start) && std::isfinite(item.end), "every time is a finite number");
    }
    const std::vector<unsigned char> written = writeDAWDataList(list);
    DAWDataList again;
    FUZZ_CHECK(readDAWDataList(again, written.data(), written.size()), "the written list reads");
    FUZZ_CHECK(again.kind == list.kind && again.header == list.header && sameItems(again.items, list.items),
               "the written list reads back the same: " + escaped(bytes));

    for (bool append : {false, true}) {
        auto model = adopt(new DAWDataModel);
        DAWDataList first;
        first.kind = list.kind;
        first.items.add(DAWDataItem{});
        model->updateList(first, false);
        model->updateList(list, append);
        const DataItemVector* target = model->getList(list.kind);
        if (!target)
            continue;
        const int32 expected = append ? 1 + list.items.getCount() : list.items.getCount();
        FUZZ_CHECK(target->getCount() == std::min(expected, DAWDataModel::getMaxRecords(list.kind)),
                   "the list is replaced or extended: " + escaped(bytes));
    }
    return 0;
}
