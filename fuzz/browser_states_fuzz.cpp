// Reads a browser's stored tabs from arbitrary bytes as a user settings file: the settings load
// as they do at start-up (XML archive, root "Settings", the settings' allowed classes), a browser
// over a small tree reads the section "Browser.Files" (its tabs, their roots, focus and the
// tree's expansion, which it applies), and then: there is at least one tab and a current one,
// the expansion of every tab reads back to itself, and the tabs written again read back the same
// (names, paths, flags and expansion) into a second browser.
#include "fuzz_support.h"

#include "quorix/browser/browser.h"
#include "quorix/memorystream.h"
#include "quorix/storage/xmlarchive.h"

using namespace Quorix;

namespace {

class FuzzBrowser : public Browser {
public:
    FuzzBrowser() : Browser(String::fromASCII("Files")) {
        setOptions(kTreeAndList | kStoreStates | kRootNavigation | kStoreListMode);
        auto* root = static_cast<FolderNode*>(getRootNode());
        auto* songs = new FolderNode(String::fromASCII("Songs"));
        root->addChild(songs);
        songs->addChild(new FolderNode(String::fromASCII("Live")));
        songs->addChild(new BrowserNode(String::fromASCII("demo")));
        root->addChild(new FolderNode(String::fromASCII("Samples")));
    }
};

struct TabRecord {
    std::string name;
    std::string root;
    std::string focus;
    bool listView;
    bool focusInList;
    std::string expansion;
    bool operator==(const TabRecord&) const = default;
};

std::vector<TabRecord> recordsOf(Browser& browser) {
    std::vector<TabRecord> records;
    for (Object* object : browser.getStates()) {
        auto* state = static_cast<BrowserState*>(object);
        const ExpansionState* expansion = state->takeViewState();
        records.push_back({MutableCString(state->name, Encoding::kUTF8).text(), state->root.text(), state->focus.text(),
                           state->listView, state->focusInList, expansion ? expansion->toText() : std::string()});
    }
    return records;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Settings settings(String::fromASCII("Test"));
    {
        MemoryStream stream;
        if (size)
            stream.write(data, int32(size));
        stream.seek(0, IStream::kSeekSet);
        XmlArchive archive(&stream);
        if (!archive.loadObject("Settings", settings, Settings::getAllowedClasses()))
            return 0;
    }
    Attributes* section = settings.getAttributes(String::fromASCII("Browser.Files"));
    FUZZ_CHECK(section != nullptr, "no section");

    auto browser = adopt(new FuzzBrowser);
    browser->loadStates(*section);
    FUZZ_CHECK(browser->getStates().count() >= 1, "no tab after loading");
    FUZZ_CHECK(browser->getCurrentState() != nullptr, "no current tab");
    for (Object* object : browser->getStates()) {
        auto* state = static_cast<BrowserState*>(object);
        if (const ExpansionState* expansion = state->takeViewState()) {
            const std::string text = expansion->toText();
            FUZZ_CHECK(ExpansionState::fromText(text).toText() == text, "an expansion does not read back");
            if (TreeItem* root = browser->getTreeControl()->getRootItem())
                root->applyExpansion(*expansion);
        }
        browser->restoreState(state);
    }

    auto written = adopt(new Attributes);
    browser->saveStates(*written);
    auto again = adopt(new FuzzBrowser);
    again->loadStates(*written);
    FUZZ_CHECK(recordsOf(*again) == recordsOf(*browser), "the tabs written again read back otherwise");
    return 0;
}
