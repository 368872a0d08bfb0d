// Menu resources: any bytes either build menus within the limits, every item readable, or fail
// with a reason and leave no menus.
#include "fuzz_support.h"
#include "quorix/gui/menubar.h"
#include "quorix/autoptr.h"

#include <cstdlib>

using namespace Quorix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static IMenuBarBuilder* builder = [] {
        void* object = nullptr;
        GetPlugInManager()->createInstance(kMenuBarBuilderClass, IMenuBarBuilder::iid, &object);
        return static_cast<IMenuBarBuilder*>(object);  // kept for the whole run
    }();
    if (!builder)
        std::abort();
    if (!RegisterMenuResource("fuzz.xml", data, int32(size)))
        return 0;
    const tresult result = builder->build("fuzz.xml", nullptr, nullptr);
    if (result != kResultOk) {
        if (!builder->getError().failed() || builder->countMenus() != 0)
            std::abort();
        return 0;
    }
    if (builder->getError().failed() || builder->countMenus() > IMenuBarBuilder::kMaxMenus)
        std::abort();
    for (int32 i = 0; i < builder->countMenus(); i++) {
        IMenuBarMenu* menu = builder->getMenu(i);
        if (!menu || menu->countItems() > IMenuBarMenu::kMaxItems)
            std::abort();
        MenuBarItem item;
        for (int32 j = 0; j < menu->countItems(); j++)
            if (!menu->getItem(item, j))
                std::abort();
    }
    return 0;
}
