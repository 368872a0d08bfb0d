// The description of a host's dialog, read from an attribute list of the caller's.
#include "quorix/gui/dialogbuilder.h"
#include "quorix/autoptr.h"
#include "guiclassfactory.h"

#include <cstdint>

namespace Quorix::Gui {
namespace {

constexpr const char* kButtonKeys[3] = {"firstButton", "secondButton", "thirdButton"};

// The description starts with type kMessage and no content. load fills it from the caller's
// attribute list, and the getters then hand out the stored values without going back to that list.
class AlertDescription : public Unknown, public IAlertDescription {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)

    void load(IAlertAttributes& attributes) override {
        attributes.getString("title", title);
        attributes.getString("text", text);
        int64 value = 0;
        // A number that int32 can't hold becomes kMessage instead of being cut to some other type:
        // 3000000000 is above INT32_MAX, so it gives kMessage. When getInt fails, the type keeps
        // its earlier value.
        if (attributes.getInt("type", value))
            type = value < INT32_MIN || value > INT32_MAX ? kMessage : int32(value);
        for (int32 i = 0; i < 3; i++)
            attributes.getString(kButtonKeys[i], buttons[i]);
        // An object without IDialogContent is passed over, and content stays as it was.
        if (IUnknown* object = attributes.getObject("content"))
            if (auto found = queryInterfacePtr<IDialogContent>(object))
                content = found;
    }
    void getTitle(String& out) override { out = title; }
    void getText(String& out) override { out = text; }
    int32 getType() override { return type; }
    void getButtonTitle(String& out, int32 index) override {
        // An index outside 0 to 2 gives an empty title.
        out = index >= 0 && index < 3 ? buttons[index] : String();
    }
    // The pointer is lent: the description keeps its own reference in content.
    IDialogContent* getContent() override { return content.get(); }

private:
    String title;
    String text;
    int32 type = kMessage;
    String buttons[3];
    AutoPtr<IDialogContent> content;
};

tresult AlertDescription::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IAlertDescription)
    return Unknown::queryInterface(iid, object);
}

[[maybe_unused]] const bool alertDescriptionRegistered =
    registerNewInstanceClass<AlertDescription>(kAlertDescriptionClass);

}  // namespace
}  // namespace Quorix::Gui
