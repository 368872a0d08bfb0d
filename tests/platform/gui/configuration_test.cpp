// The framework configuration of the GUI library.
#include "quorix/autoptr.h"
#include "quorix/gui/configuration.h"

#include <gtest/gtest.h>

using namespace Quorix;

namespace gui_test {

namespace {

// Counts its references; gone when the count reaches 0.
class Counted : public IUnknown {
public:
    tresult queryInterface(const UID& iid, void** object) override {
        *object = iid == IUnknown::iid ? this : nullptr;
        // A successful answer carries a reference of its own, which the caller has to release; for
        // other interfaces the pointer is set to null.
        if (*object)
            retain();
        return *object ? kResultOk : kNoInterface;
    }
    uint32 retain() override { return ++count; }
    uint32 release() override {
        // The count is copied first because deleting the object destroys the member before the
        // return could read it.
        uint32 left = --count;
        if (left == 0)
            delete this;
        return left;
    }

    static inline int32 alive = 0;
    Counted() { alive++; }
    virtual ~Counted() { alive--; }

private:
    // A new object starts with its creator's reference, which adopt takes over without retaining.
    uint32 count = 1;
};

}  // namespace

TEST(FrameworkConfiguration, HoldsItsValuesUntilReset) {
    ResetFrameworkConfiguration();
    IConfiguration* configuration = GetFrameworkConfiguration();
    ASSERT_NE(configuration, nullptr);
    EXPECT_EQ(configuration, GetFrameworkConfiguration());
    {
        // The inner scope ends the test's own reference, so an object still alive afterwards is
        // held by the stored Variant.
        auto object = adopt(new Counted);
        configuration->setValue("GUI", "object", Variant(static_cast<IUnknown*>(object.get())));
        String text = String::fromASCII("touch");
        configuration->setValue("GUI.Controls.Slider", "mode", Variant(text));
    }
    EXPECT_EQ(Counted::alive, 1) << "the configuration holds the object";
    Variant value;
    ASSERT_TRUE(configuration->getValue(value, "GUI.Controls.Slider", "mode"));
    EXPECT_EQ(value.asString(), String::fromASCII("touch"));
    value.clear();

    ResetFrameworkConfiguration();
    EXPECT_EQ(Counted::alive, 0);
    // The pointer fetched before the reset is still used here: the values go, the configuration
    // object stays.
    EXPECT_FALSE(configuration->getValue(value, "GUI.Controls.Slider", "mode"));
}

}  // namespace gui_test
