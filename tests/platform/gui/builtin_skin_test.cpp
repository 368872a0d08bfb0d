// The program's built-in skin: it loads through "default.skin" and declares every form, window
// class, workspace frame, image and style that the program's code and components name.
#include "quorix/gui/skin.h"
#include "quorix/autoptr.h"
#include "quorix/object/url.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <string>

using namespace Quorix;
using Quorix::Test::toUTF8;

namespace builtin_skin_test {

// Opens the skin afresh for each test and keeps two views of it: the theme, which builds views,
// images and styles, and the catalog, which gives the declared elements. Tests compare
// declarations through the catalog and built objects through the theme.
class BuiltInSkin : public ::testing::Test {
protected:
    // The ASSERT macros return from the function, which a constructor does not allow. A fatal
    // failure here also keeps the test body from running, so the tests can use theme and catalog
    // without checking them.
    void SetUp() override {
        ResourceUrl location(String::fromASCII("default.skin"));
        ITheme* loaded = nullptr;
        // On failure the message, file and line from the error are printed, which points at the
        // faulty place in the skin.
        ASSERT_EQ(GetThemeManager()->openTheme(loaded, location, "com.tessaly.remote", &error), kResultOk)
            << toUTF8(error.message) << " (" << toUTF8(error.file) << " line " << error.line << ")";
        theme = adopt(loaded);
        // The catalog is a second interface of the theme object, not a separate object to be
        // loaded.
        catalog = queryInterfacePtr<ISkinCatalog>(theme.get());
        ASSERT_TRUE(catalog);
        // Opening can succeed without a skin behind the theme, so this is checked on its own.
        ASSERT_NE(catalog->getSkin(), nullptr) << "the built-in skin is not embedded";
    }

    // Returns a placeholder when the form is missing, so that a failed comparison shows whether
    // the form or only its attribute is wrong.
    std::string formText(const char* form, const char* attribute) {
        ISkinElement* element = catalog->findForm(form);
        return element ? element->getAttribute(attribute).text() : "<no form>";
    }

    Error error;
    AutoPtr<ITheme> theme;
    AutoPtr<ISkinCatalog> catalog;
};

TEST_F(BuiltInSkin, EveryNamedFormBuildsAView) {
    const char* forms[] = {
        "UserOptionDialog",
        "Quorix/ContentLocationOption",
        "Quorix/AutoSaveOption",
        "Quorix/UserInterfaceOption",
        "Quorix/DpiAwarenessOption",
        "Quorix/GraphicsEngineOption",
        "Quorix/LocaleOption",
        "Quorix/ColorSchemeOption",
        "Nembra/ControlPanelEditor",
        "NetworkListItem",
        "StartPage",
        "DAWClient/DAWClient",
        "DAWClient/Dialog",
        "DAWClient/DAWChannel",
        "DAWClient/Commands",
        "DAWClient/CommandBarItem",
        "CommandSelector",
        "Show/DAWShowPerformance",
        "SongLyrics",
        "PerformanceLyrics",
        "PerformanceLyricsDisplaySetup",
    };
    for (const char* form : forms) {
        SCOPED_TRACE(form);
        // Builds the view for real, which catches a form that is declared but cannot be created.
        auto view = adopt(theme->createView(form, nullptr));
        ASSERT_TRUE(view);
        Variant name;
        // The built view carries its form's name, slashes included, as its name attribute; this
        // shows that the right form was built.
        ASSERT_TRUE(view->getAttribute(name, kViewName));
        String text;
        name.toString(text);
        EXPECT_EQ(toUTF8(text), form);
    }
}

// Finds the view of that name in the tree.
IView* findView(IView* view, const std::string& name) {
    // Searches depth first and tests a view before its children, so with duplicate names the
    // outermost on the first matching path wins. A view without a name, or with one that does not
    // convert to text, is passed over but its children are still searched. The result is borrowed
    // from the tree, and null means not found.
    Variant value;
    String text;
    if (view->getAttribute(value, kViewName) && value.toString(text) && toUTF8(text) == name)
        return view;
    for (int32 i = 0; i < view->countChildren(); i++)
        if (IView* found = findView(view->getChild(i), name))
            return found;
    return nullptr;
}

TEST_F(BuiltInSkin, TheOptionsDialogForm) {
    EXPECT_EQ(formText("UserOptionDialog", "title"), "Options");
    // Compared as one text, so the order of the words counts as well.
    EXPECT_EQ(formText("UserOptionDialog", "windowstyle"), "sizable restorepos restoresize");
    EXPECT_EQ(formText("UserOptionDialog", "firstfocus"), "searchString");
    // Has to stay alive to the end of the test, since the views found below are borrowed from it.
    auto dialog = adopt(theme->createView("UserOptionDialog", nullptr));
    ASSERT_TRUE(dialog);
    // These views may sit at any depth of the dialog, as findView walks the whole tree.
    for (const char* name : {"OptionList", "searchString", "apply", "okay", "cancel"})
        EXPECT_NE(findView(dialog.get(), name), nullptr) << name;
    IView* page = findView(dialog.get(), "OptionView");
    ASSERT_NE(page, nullptr);
    // Lower bounds, not exact sizes: the page may grow in the skin but must not fall below 535 ×
    // 408.
    EXPECT_GE(page->getSize().getWidth(), 535);
    EXPECT_GE(page->getSize().getHeight(), 408);
}

TEST_F(BuiltInSkin, FormsThatHoldNamedViews) {
    // Pairs of a form and a view declared directly in it. A form with several such views has a row
    // for each, as "StartPage" has three.
    struct Case {
        const char* form;
        const char* view;
    } cases[] = {
        {"Nembra/ControlPanelEditor", "Editor"},
        {"NetworkListItem", "syncState"},
        {"StartPage", "NetworkList"},
        {"StartPage", "openDemo"},
        {"StartPage", "rescanAll"},
        {"DAWClient/Commands", "editMode"},
        {"DAWClient/Commands", "commandBar"},
        {"CommandSelector", "searchString"},
        {"CommandSelector", "commandTree"},
    };
    ISkinElement* editorForm = catalog->findForm("Nembra/ControlPanelEditor");
    ASSERT_NE(editorForm, nullptr);
    // Fatal, because the lines below read child 0. The count is exact: a second child beside the
    // delegate would fail too.
    ASSERT_EQ(editorForm->countChildren(), 1);
    EXPECT_STREQ(editorForm->getChild(0)->getClassName().text(), "Delegate");
    EXPECT_STREQ(editorForm->getChild(0)->getAttribute("name").text(), "Editor");
    EXPECT_EQ(formText("CommandSelector", "title"), "Select Command");

    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.form) + " " + c.view);
        // Looks at the skin's declaration, without building the form.
        ISkinElement* form = catalog->findForm(c.form);
        ASSERT_NE(form, nullptr);
        bool found = false;
        // Only direct children are compared, unlike in findView, so wrapping a view in another
        // element breaks this test even if the form still works. Once a match is found, the
        // remaining names are not read.
        for (int32 i = 0; i < form->countChildren(); i++)
            found = found || std::string(form->getChild(i)->getAttribute("name").text()) == c.view;
        EXPECT_TRUE(found);
    }
}

TEST_F(BuiltInSkin, WindowClassesAndWorkspaces) {
    // The group ties a window class to the frames further down, which list the groups they take:
    // "SongLyrics" is in the group "Lyrics", and the frame "MainContent" lists "Lyrics" among its
    // groups.
    struct WindowClassCase {
        const char* name;
        const char* form;
        const char* group;
        const char* controller;
    } windowClasses[] = {
        {"StartPage", "StartPage", "Main", "://morvane/DAWNetworkManager"},
        {"Commands", "DAWClient/Commands", "Commands", "://Workspace/DAWClient/context/commands"},
        {"Mixer", "DAWClient/Mixer", "Mixer", "://Workspace/DAWClient/context"},
        {"SongLyrics", "SongLyrics", "Lyrics", "://Workspace/DAWClient/context"},
        {"DAWShowPerformance", "Show/DAWShowPerformance", "DAWShowPerformance", "://Workspace/DAWClient/context"},
    };
    for (const WindowClassCase& c : windowClasses) {
        SCOPED_TRACE(c.name);
        ISkinElement* element = catalog->findWindowClass(c.name);
        ASSERT_NE(element, nullptr);
        EXPECT_STREQ(element->getAttribute("form").text(), c.form);
        EXPECT_STREQ(element->getAttribute("group").text(), c.group);
        EXPECT_STREQ(element->getAttribute("controller").text(), c.controller);
    }

    // The default attribute names a window class, not a group or form: "Main" in the workspace
    // "Application" takes three groups and has "StartPage" as its default.
    struct FrameCase {
        const char* workspace;
        const char* frame;
        const char* groups;
        const char* windowClass;
    } frames[] = {
        {"Application", "Main", "Main Tutorial About", "StartPage"},
        {"DAWClient", "StatusBar", "", ""},
        {"DAWClient", "MainContent", "Mixer ChannelEditor ControlLink Commands Instrument Lyrics", "Mixer"},
        {"DAWClient", "TransportBar", "", ""},
        {"DAWClient", "DAWShowPerformance", "DAWShowPerformance", "DAWShowPerformance"},
    };
    for (const FrameCase& c : frames) {
        SCOPED_TRACE(std::string(c.workspace) + " " + c.frame);
        // A frame is looked up within its workspace, so both names are needed.
        ISkinElement* frame = catalog->findFrame(c.workspace, c.frame);
        ASSERT_NE(frame, nullptr);
        EXPECT_STREQ(frame->getAttribute("groups").text(), c.groups);
        EXPECT_STREQ(frame->getAttribute("default").text(), c.windowClass);
    }
    // The client's two perspectives.
    ISkinElement* client = catalog->findWorkspace("DAWClient");
    ASSERT_NE(client, nullptr);
    // Fatal, as the next lines read children 0 and 1. Their order is fixed too: the normal
    // perspective comes before the performance one.
    ASSERT_EQ(client->countChildren(), 2);
    EXPECT_STREQ(client->getChild(0)->getAttribute("name").text(), "DAWClient");
    EXPECT_STREQ(client->getChild(1)->getAttribute("name").text(), "DAWShowPerformance");
}

TEST_F(BuiltInSkin, ImagesAndStyles) {
    // The names are full keys, prefix and colon included; "OptionIcon:" with nothing after the
    // colon is an entry of its own.
    const char* images[] = {
        "Warning",
        "LanguageCode:en",
        "OptionIcon:",
        "OptionIcon:ContentLocationOption",
        "OptionIcon:AutoSaveOption",
        "OptionIcon:UserInterfaceOption",
        "OptionIcon:LocaleOption",
        "OptionIcon:ColorSchemeOptionMain",
        "DAWIcon:Tessaly-OSX",
        "DAWIcon:Tessaly-Win",
        "DAWIcon:Tessaly-Linux",
        "CommandPalette",
    };
    for (const char* name : images) {
        SCOPED_TRACE(name);
        // The pointer is borrowed from the theme and so is not adopted.
        IImage* image = theme->getImage(name);
        ASSERT_NE(image, nullptr);
        EXPECT_GT(image->getWidth(), 0);
        // An image could be declared and have a size yet hold no pixels, so the data is checked as
        // well.
        EXPECT_NE(image->getPixels(), nullptr);
    }
    // The palette image: 5 columns and 6 rows of 60 x 60 cells.
    IImage* palette = theme->getImage("CommandPalette");
    // 5 × 60 = 300 wide and 6 × 60 = 360 high. Other sizes would no longer divide into those
    // cells.
    EXPECT_EQ(palette->getWidth(), 300);
    EXPECT_EQ(palette->getHeight(), 360);
    IVisualStyle* paletteStyle = theme->getStyle("CommandPalette");
    ASSERT_NE(paletteStyle, nullptr);
    // Compares pointers: the style must hand out the theme's own image, not a second copy of it.
    EXPECT_EQ(paletteStyle->getImage("CommandPalette"), palette);

    for (const char* name : {"ChannelPalette", "DAWMixFxColorIndicator", "CommandPalette", "CommandBar",
                             "Standard.Sprite", "Keyboard"})
        EXPECT_NE(theme->getStyle(name), nullptr) << name;
    // The fallback of -1 tells a missing metric from one that is declared as 0.
    EXPECT_EQ(theme->getStyle("Keyboard")->getMetric("notext", -1), 0.0f);
}

TEST_F(BuiltInSkin, TheMenuBar) {
    // Separate from the fixture's error, so that the message printed on failure belongs to the
    // menu bar alone.
    Error menuError;
    ISkinElement* bar = catalog->getMenuBar("menubar.xml", &menuError);
    ASSERT_NE(bar, nullptr) << toUTF8(menuError.message);
    bool options = false;
    // Walks two levels, the menus of the bar and the items directly in them; an item nested deeper
    // would not be found.
    for (int32 m = 0; m < bar->countChildren(); m++)
        for (int32 i = 0; i < bar->getChild(m)->countChildren(); i++) {
            ISkinElement* item = bar->getChild(m)->getChild(i);
            // Category and name must match on the same item, so an "Options" item of another
            // category does not count.
            options = options || (std::string(item->getAttribute("category").text()) == "Application" &&
                                  std::string(item->getAttribute("name").text()) == "Options");
        }
    EXPECT_TRUE(options);
}

}  // namespace builtin_skin_test
