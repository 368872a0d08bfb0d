// What the option pages take from the theme: the page icon "OptionIcon:" plus the page name,
// the page view of the form for the exact name "Options", and the language menu's icons (the
// theme's "LanguageCode:" image, else the pack's own "language.png" read while the pack is
// mounted).
#include "options_test_support.h"
#include "temporary_folder.h"
#include "tessaly/options/localeoption.h"
#include "quorix/gui/view.h"
#include "quorix/packages/package.h"
#include "quorix/params/listparam.h"
#include "quorix/params/parammenu.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace Tessaly::Test {
namespace {

// A theme with named images and a record of the forms it was asked for.
class TestTheme : public Unknown, public ITheme {
public:
    // Reference counting is left to the Unknown base, while queryInterface is written out below to
    // add ITheme.
    QUORIX_UNKNOWN_FORWARD(Unknown)
    void getLocation(String& url) override { url = String(); }
    const char* getApplicationId() override { return ""; }
    // Hands out a new view for any name, so a missing view in a test means that the page never
    // asked. The controllers are kept as plain pointers, only to be compared.
    IView* createView(const CString& formName, IUnknown* controller) override {
        forms.emplace_back(formName.text());
        controllers.push_back(controller);
        return CreateView(Rect(0, 0, 10, 10));
    }
    // The request is noted before the lookup, so names without an image are recorded too. The
    // pointer returned is still owned by the map.
    IImage* getImage(const CString& name) override {
        asked.emplace_back(name.text());
        auto found = images.find(name.text());
        return found == images.end() ? nullptr : found->second.get();
    }
    IVisualStyle* getStyle(const CString&) override { return nullptr; }

    std::map<std::string, AutoPtr<IImage>> images;
    std::vector<std::string> asked;
    std::vector<std::string> forms;
    std::vector<IUnknown*> controllers;
};

// Answers for ITheme itself and passes every other id on to the base class.
tresult TestTheme::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ITheme)
    return Unknown::queryInterface(iid, object);
}

class NamedPage : public UserOption {
public:
    explicit NamedPage(const char* name) : UserOption(String::fromASCII(name)) { formName = "Quorix/NamedPage"; }
};

class OptionViewsTest : public OptionsTest {
protected:
    // The theme is set for all components at once, so the destructor has to take it away again
    // before the fixture releases it.
    OptionViewsTest() { Component::setApplicationTheme(theme->unknown()); }
    ~OptionViewsTest() override { Component::setApplicationTheme(nullptr); }

    AutoPtr<TestTheme> theme = adopt(new TestTheme);
};

TEST_F(OptionViewsTest, TheIconIsTheThemesImageOfThePageName) {
    // An image under the bare prefix, for the page whose name is empty. It is a different object
    // from the one for "Paths", so a mix-up shows in the pointer comparison.
    theme->images["OptionIcon:"] = adopt(CreateImage(1, 1));
    theme->images["OptionIcon:Paths"] = adopt(CreateImage(2, 2));
    const struct {
        const char* name;
        const char* imageName;
        bool found;
    } cases[] = {{"Paths", "OptionIcon:Paths", true}, {"", "OptionIcon:", true}, {"Colors", "OptionIcon:Colors", false}};
    for (const auto& c : cases) {
        // Cleared for each row, so the comparison below also proves that getIcon() asks exactly
        // once and tries no second name.
        theme->asked.clear();
        auto page = adopt(new NamedPage(c.name));
        IImage* icon = page->getIcon();
        EXPECT_EQ(theme->asked, std::vector<std::string>{c.imageName}) << c.name;
        EXPECT_EQ(icon, c.found ? theme->images[c.imageName].get() : nullptr) << c.name;
    }
    Component::setApplicationTheme(nullptr);
    EXPECT_EQ(adopt(new NamedPage("Paths"))->getIcon(), nullptr) << "no theme";
}

TEST_F(OptionViewsTest, OnlyTheExactNameOptionsMakesThePageForm) {
    auto page = adopt(new NamedPage("Paths"));
    // Near misses: a trailing space, another case, nothing, and a name one letter short.
    for (const char* name : {"Options ", "options", "", "Option"})
        EXPECT_EQ(page->createView(name, Variant(), Rect()), nullptr) << "'" << name << "'";
    // The wrong names must be turned down before the theme is asked, not merely end without a
    // view.
    EXPECT_TRUE(theme->forms.empty());
    // The caller owns the new view, hence the adopt.
    AutoPtr<IView> view = adopt(page->createView("Options", Variant(), Rect()));
    EXPECT_NE(view, nullptr);
    EXPECT_EQ(theme->forms, std::vector<std::string>{"Quorix/NamedPage"});
    EXPECT_EQ(theme->controllers, std::vector<IUnknown*>{page->asUnknown()}) << "the page controls its form";
    Component::setApplicationTheme(nullptr);
    EXPECT_EQ(page->createView("Options", Variant(), Rect()), nullptr) << "no theme";
}

// The image loader of the language menu: reads the location through the package handler.
std::vector<std::string>& loadedLocations() {
    // The loader is a plain function and cannot reach the fixture, so its record is kept here. It
    // outlives a single test, and the fixture's constructor clears it.
    static std::vector<std::string> locations;
    return locations;
}

IImage* loadThroughPackages(const IUrl& location) {
    String text;
    location.getUrl(text, false);
    // Noted before the file is opened, so a read that fails counts as well.
    loadedLocations().emplace_back(MutableCString(text, Encoding::kUTF8).text());
    AutoPtr<IStream> stream = adopt(GetPackageHandler()->openStream(location, FileMode::kRead, 0));
    // The 3 by 3 size marks an image that came from a pack; the theme's own language image is 4 by
    // 4. The stream opens only if the package can be reached at this moment.
    return stream ? CreateImage(3, 3) : nullptr;
}

class LanguageIconsTest : public OptionViewsTest {
protected:
    // The loader, the packs and the theme image are set up before the option collects its
    // languages. Only the German pack exists on disk, as a plain folder; the French and Italian
    // paths lead nowhere.
    LanguageIconsTest() {
        LocaleOption::setImageLoader(loadThroughPackages);
        loadedLocations().clear();
        const std::string german = folder.path + "/German.langpack";
        std::filesystem::create_directories(german);
        std::ofstream(german + "/language.png") << "image";
        GetLanguageManager()->setLanguage("en");
        GetLanguageManager()->addLanguagePack("de", String::fromASCII("German"), german.c_str());
        GetLanguageManager()->addLanguagePack("fr", String::fromASCII("French"), (folder.path + "/gone").c_str());
        GetLanguageManager()->addLanguagePack("it", String::fromASCII("Italian"), (folder.path + "/x").c_str());
        theme->images["LanguageCode:it"] = adopt(CreateImage(4, 4));
        option = adopt(new LocaleOption);
        option->addLanguagePacks();
        menus->setParameter(&option->getLanguageList());
    }
    // The loader is a static setting of LocaleOption and would otherwise stay in place for later
    // tests.
    ~LanguageIconsTest() override { LocaleOption::setImageLoader(nullptr); }

    // Goes through the menu as the GUI would and lists the icon of each entry, null where there is
    // none. Without a menu the list is empty, which the size check in the test catches.
    std::vector<IImage*> menuIcons() {
        std::vector<IImage*> icons;
        IMenu* menu = menus->getMenu(0);
        for (int32 i = 0; menu && i < menu->countItems(); i++) {
            MenuItem item;
            menu->getItem(item, i);
            icons.push_back(item.icon.get());
        }
        return icons;
    }

    Quorix::Test::TemporaryFolder folder;
    AutoPtr<LocaleOption> option;
    AutoPtr<IParamMenu> menus = createPlugInInstance<IParamMenu>(MenuClassID::kParamMenu);
};

TEST_F(LanguageIconsTest, EntriesGetTheThemeImageElseTheMountedPacksImage) {
    ASSERT_NE(menus, nullptr);
    const std::vector<IImage*> icons = menuIcons();
    // English comes first, then the packs in the order they were added: German, French, Italian.
    ASSERT_EQ(icons.size(), 4u);
    EXPECT_EQ(icons[0], nullptr) << "English has no pack and the theme no image";
    ASSERT_NE(icons[1], nullptr) << "German from its pack";
    EXPECT_EQ(icons[1]->getWidth(), 3);
    EXPECT_EQ(icons[2], nullptr) << "a pack that cannot be opened shows no icon";
    EXPECT_EQ(icons[3], theme->images["LanguageCode:it"].get()) << "the theme comes before the pack";
    // Only the German image reached the loader: the French pack could not be opened, and the
    // theme's image made the Italian one unnecessary.
    ASSERT_EQ(loadedLocations().size(), 1u);
    const std::string& location = loadedLocations()[0];
    // Searching backwards from position 0 can only match at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(location.rfind("package://~languagepack", 0), 0u) << location;
    EXPECT_NE(location.find("/language.png"), std::string::npos) << location;

    // The pack was unmounted again.
    const std::string mount = location.substr(std::strlen("package://"), location.find('/', 10) - 10);
    EXPECT_EQ(adopt(GetPackageHandler()->getMountedPackage(String::fromUTF8(mount.c_str()))), nullptr) << mount;
}

TEST_F(LanguageIconsTest, ASecondMenuKeepsTheLoadedIcons) {
    const std::vector<IImage*> first = menuIcons();
    const std::vector<IImage*> second = menuIcons();
    // Compares the image objects themselves, so an equal image loaded a second time would not
    // pass.
    EXPECT_EQ(first, second);
    EXPECT_EQ(loadedLocations().size(), 1u) << "the pack image is not read again";
}

}  // namespace
}  // namespace Tessaly::Test
