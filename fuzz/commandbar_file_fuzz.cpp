// Command bar files (the user's bar and default bars) from arbitrary bytes: a refused file
// leaves the bar as it was and says why; an accepted one holds no more groups and buttons than
// a bar may, only groups and buttons, and reads back to the same stored form once written.
#include "fuzz_support.h"

#include "quorix/memorystream.h"
#include "tessaly/commandbar/commandbarmodel.h"

using namespace Tessaly;
using namespace Quorix::Fuzz;

namespace {

std::string stored(const CommandBarModel& model) {
    auto out = adopt(new MemoryStream);
    FUZZ_CHECK(model.saveTo(*out), "an accepted bar is not written");
    return std::string(static_cast<const char*>(out->getMemoryAddress()), size_t(out->getSize()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    auto model = adopt(new CommandBarModel);
    model->createItem(CommandBarClass::kGroup, String::fromASCII("Kept"), nullptr, -1);
    auto in = adopt(new MemoryStream(bytes.data(), int32(bytes.size())));
    Error error;
    const bool read = model->loadFrom(*in, &error);
    FUZZ_CHECK(read == (error.code == Error::kNone), "a reason exactly when refused: " + escaped(bytes));
    const CommandBarItem& root = model->getRoot();
    if (!read) {
        FUZZ_CHECK(root.countChildren() == 1, "a refused file changed the bar: " + escaped(bytes));
        return 0;
    }
    FUZZ_CHECK(root.countChildren() <= CommandBarModel::kMaxGroups, "too many groups");
    for (int32 g = 0; g < root.countChildren(); g++) {
        const CommandBarItem* group = root.getChild(g);
        FUZZ_CHECK(group->isType(CommandBarType::kGroup), "not a group");
        FUZZ_CHECK(group->countChildren() <= CommandBarModel::kMaxButtons, "too many buttons");
        FUZZ_CHECK(group->getText(CommandBarKey::kTitle).length() <= CommandBarModel::kMaxText, "a long title");
        for (int32 b = 0; b < group->countChildren(); b++)
            FUZZ_CHECK(group->getChild(b)->isType(CommandBarType::kButton), "not a button");
    }
    const std::string first = stored(*model);
    auto again = adopt(new CommandBarModel);
    auto in2 = adopt(new MemoryStream(first.data(), int32(first.size())));
    FUZZ_CHECK(again->loadFrom(*in2), "a written bar does not read back: " + escaped(first));
    FUZZ_CHECK(stored(*again) == first, "a written bar reads back otherwise: " + escaped(bytes));
    return 0;
}
