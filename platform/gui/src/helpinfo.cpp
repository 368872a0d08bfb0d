// Help-info builders for the plug-in manager, and the headless help-info viewer.
#include "quorix/gui/helpinfo.h"
#include "quorix/autoptr.h"
#include "quorix/system/service.h"
#include "guiclassfactory.h"

#include <new>
#include <vector>

namespace Quorix::Gui {
namespace {

// One object plays both parts: callers fill it through IHelpInfoBuilder and read it through
// IHelpInfo, which queryInterface hands out on the same instance. There is no finished state, so a
// setter called later still changes what a reader gets.
class HelpInfoBuilder : public Unknown, public IHelpInfoBuilder, public IHelpInfo {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)

    void setTitle(const String& text) override { title = text; }
    void setText(const String& body) override { text = body; }
    void getTitle(String& out) override { out = title; }
    void getText(String& out) override { out = text; }
    // The object argument is dropped: only the gesture and its text are kept, in the order of the
    // calls.
    void addLine(int32 gesture, IUnknown*, const String& line) override { lines.push_back({gesture, line}); }
    int32 countLines() override { return int32(lines.size()); }
    bool getLine(int32 index, int32& gesture, String& line) override {
        // A bad index leaves gesture and line untouched; with two lines, 0 and 1 are valid and 2
        // is refused.
        if (index < 0 || index >= countLines())
            return false;
        gesture = lines[size_t(index)].gesture;
        line = lines[size_t(index)].text;
        return true;
    }

private:
    struct Line {
        int32 gesture;
        String text;
    };
    String title;
    String text;
    std::vector<Line> lines;
};

tresult HelpInfoBuilder::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IHelpInfoBuilder)
    QUORIX_QUERY_INTERFACE(iid, object, IHelpInfo)
    return Unknown::queryInterface(iid, object);
}

[[maybe_unused]] const bool helpInfoFactoryRegistered = registerNewInstanceClass<HelpInfoBuilder>(kHelpInfoBuilderClass);

class HelpInfoViewer : public System::StaticService<IHelpInfoViewer> {
public:
    bool isHelpModeActive() override { return helpMode; }
    void setHelpModeActive(bool state) override { helpMode = state; }
    void showHelpInfo(IHelpInfo* info) override {
        // getLastHelpInfo hands out this pointer without a reference of its own, so it stays
        // usable until the next call here or reset.
        last = share(info);
        // Repeats of the same info count again, and help mode is not consulted.
        shown++;
    }
    IHelpInfo* getLastHelpInfo() override { return last.get(); }
    int32 countShown() override { return shown; }
    void reset() override {
        helpMode = false;
        last = nullptr;
        shown = 0;
    }

private:
    bool helpMode = false;
    AutoPtr<IHelpInfo> last;
    int32 shown = 0;
};

}  // namespace
}  // namespace Quorix::Gui

Quorix::IHelpInfoViewer* GetHelpInfoViewer() {
    static auto* viewer = new Quorix::Gui::HelpInfoViewer;  // lives as long as the process
    return viewer;
}
