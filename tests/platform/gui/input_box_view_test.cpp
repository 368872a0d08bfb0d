// The edit box and the text box of the plug-in manager (views that keep the parameter they
// show), and children made in code that follow their parent's size by their attach words.
#include "quorix/gui/layout.h"
#include "quorix/gui/view.h"
#include "quorix/autoptr.h"
#include "quorix/system/system.h"

#include <gtest/gtest.h>

using namespace Quorix;

TEST(InputBoxViews, BothClassesMakeViewsThatKeepTheirParameter) {
    for (const UID& classID : {kEditBoxClass, kTextBoxClass}) {
        IView* made = nullptr;
        ASSERT_EQ(GetPlugInManager()->createInstance(classID, IView::iid, reinterpret_cast<void**>(&made)), kResultOk);
        AutoPtr<IView> view = adopt(made);
        AutoPtr<IParameterBinding> binding = queryInterfacePtr<IParameterBinding>(view.get());
        ASSERT_NE(binding, nullptr);
        EXPECT_EQ(binding->getParameter(), nullptr);
        AutoPtr<IView> parameter = adopt(CreateView(Rect()));  // any object
        binding->setParameter(parameter.get());
        EXPECT_EQ(binding->getParameter(), parameter.get());
        binding->setParameter(nullptr);
        EXPECT_EQ(binding->getParameter(), nullptr);
    }
    // The plain view is no input box.
    IView* plain = nullptr;
    ASSERT_EQ(GetPlugInManager()->createInstance(kViewClass, IView::iid, reinterpret_cast<void**>(&plain)), kResultOk);
    AutoPtr<IView> view = adopt(plain);
    EXPECT_EQ(queryInterfacePtr<IParameterBinding>(view.get()), nullptr);
}

TEST(ViewAttach, ChildrenMadeInCodeFollowTheirParentsSize) {
    struct Case {
        const char* name;
        int32 attach;
        Rect after;
    };
    // The parent grows from 100 × 100 to 150 × 120; the child stands at (10, 10, 30, 30).
    const Case cases[] = {
        {"not attached", 0, Rect(10, 10, 30, 30)},
        {"all sides", kAttachLeft | kAttachTop | kAttachRight | kAttachBottom, Rect(10, 10, 80, 50)},
        {"right only: moves", kAttachRight, Rect(60, 10, 80, 30)},
        {"bottom only: moves", kAttachBottom, Rect(10, 30, 30, 50)},
        {"left and right", kAttachLeft | kAttachRight, Rect(10, 10, 80, 30)},
        {"fill", kAttachFill, Rect(0, 0, 150, 120)},
    };
    for (const Case& c : cases) {
        AutoPtr<IView> parent = adopt(CreateView(Rect(0, 0, 100, 100)));
        AutoPtr<IView> child = adopt(CreateView(Rect(10, 10, 30, 30)));
        EXPECT_TRUE(child->setAttribute(kViewAttach, Variant(c.attach)));
        Variant value;
        ASSERT_TRUE(child->getAttribute(value, kViewAttach));
        EXPECT_EQ(value.asLargeInt(), c.attach);
        ASSERT_TRUE(parent->addChild(child.get()));
        parent->setSize(Rect(0, 0, 150, 120), false);
        EXPECT_EQ(child->getSize(), c.after) << c.name;
    }
}
