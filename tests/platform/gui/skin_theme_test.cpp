// Themes with a skin: view trees built from forms, delegate views asked of the controller,
// registered element classes, images and visual styles by name, menu bars, PNG images.
#include "quorix/gui/skin.h"
#include "quorix/gui/graphics.h"
#include "quorix/gui/menubar.h"
#include "quorix/gui/themepainter.h"
#include "quorix/gui/workspace.h"
#include "quorix/autoptr.h"
#include "quorix/object/url.h"
#include "native_url.h"
#include "test_stream.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace Quorix;
using Quorix::Test::toUTF8;

namespace skin_theme_test {

// Opens a skin folder as a theme and checks what it hands out against the known contents of its
// skin document. The fixture loads the theme before each of its tests and takes a second interface
// from it, the catalog, for raw elements, frames and menu bars. Views come from createView and are
// searched by name with childNamed, then read through viewText and viewObject. Two small classes
// stand on the calling side, one making views for delegate elements, one for a registered element
// class. The tests at the end need no loaded skin: they cover failing and empty themes and PNG
// decoding.
const std::string kSkinFolder = std::string(TESSALY_DATA_DIR) + "/gui/skin";

std::string viewText(IView* view, int32 id) {
    Variant value;
    if (!view || !view->getAttribute(value, id))
        return "<none>";
    String text;
    value.toString(text);
    return toUTF8(text);
}

// Looks at direct children only and returns the first match; deeper views are reached by nesting
// calls. A null parent gives null, so a nested call with a failed inner lookup ends in null
// instead of a crash.
IView* childNamed(IView* parent, const char* name) {
    for (int32 i = 0; parent && i < parent->countChildren(); i++)
        if (viewText(parent->getChild(i), kViewName) == name)
            return parent->getChild(i);
    return nullptr;
}

// A missing view, a refused attribute and a null object look the same here. The Variant ends with
// the call, so the pointer is good only as long as something else holds the object.
IUnknown* viewObject(IView* view, int32 id) {
    Variant value;
    return view && view->getAttribute(value, id) ? value.objectValue() : nullptr;
}

// A controller that makes the views its forms ask for, and records the requests.
class Controller : public Unknown, public IViewFactory {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)

    IView* createView(const CString& name, const Variant& data, const Rect& bounds) override {
        String dataText;
        data.toString(dataText);
        // Recorded before the answer flag is looked at, so a request that gets no view is listed
        // too.
        requests.push_back({name.text(), toUTF8(dataText), bounds});
        if (!answer)
            return nullptr;
        IView* view = CreateView(bounds);
        // Sets its own controller on the view before handing it over, which lets a test see
        // whether the theme replaces it. The view gets no name here.
        view->setAttribute(kViewController, Variant().setObject(ownController.get()));
        return view;
    }

    struct Request {
        std::string name;
        std::string data;
        Rect bounds;
    };
    std::vector<Request> requests;
    // When false, createView still records the request but returns null.
    bool answer = true;
    AutoPtr<IUnknown> ownController;  // given to the views it makes
};

// The theme is handed a plain IUnknown as controller, so this query is the way from it to the view
// factory.
tresult Controller::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IViewFactory)
    return Unknown::queryInterface(iid, object);
}

// A failed assertion in SetUp makes gtest skip the test's body, so the tests use theme and catalog
// without checking them again.
class SkinTheme : public ::testing::Test {
protected:
    void SetUp() override {
        Url folder = Quorix::Test::nativeUrl(kSkinFolder, IUrl::kFolder);
        ITheme* loaded = nullptr;
        ASSERT_EQ(GetThemeManager()->openTheme(loaded, folder, "test", &error), kResultOk)
            << toUTF8(error.message) << " line " << error.line;
        theme = adopt(loaded);
        // A second reference taken from the theme. A test that wants the theme gone has to let go
        // of both pointers.
        catalog = queryInterfacePtr<ISkinCatalog>(theme.get());
        ASSERT_TRUE(catalog);
    }

    Error error;
    AutoPtr<ITheme> theme;
    AutoPtr<ISkinCatalog> catalog;
};

// The form is made 220 by 60 and then resized three times; the same view pointers are read after
// each step, since a new size moves the children and doesn't rebuild them.
TEST_F(SkinTheme, FormViewsPlaceTheirChildrenByTheLayoutWordsOnEverySizeChange) {
    auto view = adopt(theme->createView("Toolbar", nullptr));
    ASSERT_TRUE(view);
    IView* buttons = childNamed(view.get(), "buttons");
    IView* menu = childNamed(view.get(), "menu");
    IView* status = childNamed(view.get(), "status");
    ASSERT_TRUE(buttons && menu && status);
    IView* play = childNamed(buttons, "play");
    IView* position = childNamed(buttons, "position");
    IView* stop = childNamed(buttons, "stop");
    ASSERT_TRUE(play && position && stop);
    // As made: the row places its children at once (one below the other in the form).
    EXPECT_EQ(position->getSize(), Rect(56, 8, 104, 52));  // 12 short: the position gives them
    // The row is 160 wide with 8 free at each end, and 44 + 4 + 48 + 4 + 44 = 144 fills the rest.
    // With its 12 back, position would be 60 wide and the row too long.
    EXPECT_EQ(stop->getSize(), Rect(108, 8, 152, 52));
    EXPECT_EQ(status->getSize(), Rect(0, 50, 220, 60));

    view->setSize(Rect(0, 0, 300, 80), false);
    // The menu keeps its width of 44 and its distance of 6 to the right edge: 300 - 6 = 294, and
    // 294 - 44 = 250. Its height stays, while play grows with the row from 44 to 64.
    EXPECT_EQ(menu->getSize(), Rect(250, 8, 294, 52));
    EXPECT_EQ(buttons->getSize(), Rect(0, 0, 160, 80));
    EXPECT_EQ(play->getSize(), Rect(8, 8, 52, 72));
    EXPECT_EQ(status->getSize(), Rect(0, 70, 300, 80));  // by the include's words
    // Two nested views share the name: the outer one stands for the include and stretches to 300,
    // the inner one belongs to the included form and keeps its 50 by 10.
    EXPECT_EQ(childNamed(status, "status")->getSize(), Rect(0, 0, 50, 10));

    // Narrower: the menu would come onto the buttons and goes (an empty size); back when wider.
    view->setSize(Rect(0, 0, 200, 60), false);
    // At width 200 the menu would span 150 to 194 and cover the buttons, which end at 160. At 220
    // it starts at 170 and fits again, with its old 44 by 44, so hiding it doesn't lose its size.
    EXPECT_TRUE(menu->getSize().isEmpty());
    view->setSize(Rect(0, 0, 220, 60), false);
    EXPECT_EQ(menu->getSize(), Rect(170, 8, 214, 52));
}

TEST_F(SkinTheme, FormsBuildViewTreesWithTheirElementsAttributes) {
    auto controller = adopt(new Controller);
    auto view = adopt(theme->createView("Panel", controller->unknown()));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->getSize(), Rect(0, 0, 300, 200));
    EXPECT_EQ(viewText(view.get(), kViewName), "Panel");
    EXPECT_EQ(viewText(view.get(), kViewTitle), "A Panel");
    // Compared by address: the view must hold the very style object that the theme answers for
    // this name.
    EXPECT_EQ(view->getVisualStyle(), theme->getStyle("Panel"));
    EXPECT_EQ(viewObject(view.get(), kViewController), controller->unknown());
    auto element = queryInterfacePtr<ISkinElement>(viewObject(view.get(), kViewSkinElement));
    ASSERT_TRUE(element);
    EXPECT_STREQ(element->getAttribute("windowstyle").text(), "sizable");

    // The caption, the body, the footer and the view the controller makes for the delegate
    // element. With a controller that refuses, three remain.
    ASSERT_EQ(view->countChildren(), 4);
    IView* caption = childNamed(view.get(), "caption");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->getSize(), Rect(10, 10, 110, 30));
    EXPECT_EQ(viewText(caption, kViewTitle), "Hello");
    EXPECT_EQ(caption->getVisualStyle(), theme->getStyle("Caption"));

    IView* body = childNamed(view.get(), "body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->getSize(), Rect(10, 40, 290, 190));
    EXPECT_EQ(body->getStyle(), StyleFlags(kStyleBorder | kStyleVertical));
    EXPECT_EQ(body->getVisualStyle(), theme->getStyle("Panel"));  // the parent's
    // The controller given to createView is handed on to nested views, here one level down and
    // below also inside the included form.
    EXPECT_EQ(viewObject(body, kViewController), controller->unknown());
    IView* slider = childNamed(body, "volume");
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->getStyle(), StyleFlags(kStyleHorizontal));
    // An unregistered class stands as a plain view that keeps its element.
    auto sliderElement = queryInterfacePtr<ISkinElement>(viewObject(slider, kViewSkinElement));
    ASSERT_TRUE(sliderElement);
    EXPECT_STREQ(sliderElement->getClassName().text(), "Slider");
    EXPECT_STREQ(sliderElement->getAttribute("param").text(), "volume");

    // The include brings the other form's tree, named and placed by the including element.
    IView* footer = childNamed(view.get(), "footer");
    ASSERT_NE(footer, nullptr);
    // The including element's bounds win over the included form's own 50 by 10, putting the footer
    // in the lowest 20 of the panel's 200.
    EXPECT_EQ(footer->getSize(), Rect(0, 180, 300, 200));
    EXPECT_EQ(viewText(footer, kViewTitle), "Footer");
    ASSERT_NE(childNamed(footer, "status"), nullptr);
    EXPECT_EQ(viewObject(childNamed(footer, "status"), kViewController), controller->unknown());

    // Without an own size the included form keeps its own.
    auto wrapper = adopt(theme->createView("Wrapper", nullptr));
    ASSERT_TRUE(wrapper);
    ASSERT_EQ(wrapper->countChildren(), 1);
    EXPECT_EQ(wrapper->getChild(0)->getSize(), Rect(0, 0, 50, 10));
    // With no name from the including element the root keeps the form's name, "Footer"; in the
    // panel above the same form is found as "footer".
    EXPECT_EQ(viewText(wrapper->getChild(0), kViewName), "Footer");
    EXPECT_EQ(viewObject(wrapper.get(), kViewController), nullptr);
}

TEST_F(SkinTheme, DelegateElementsAskTheControllersViewFactory) {
    auto controller = adopt(new Controller);
    auto panelController = adopt(new Controller);
    // Shared and not adopted, because panelController goes on holding its own reference. A
    // controller different from the one passed to createView is needed for the check below to mean
    // something.
    controller->ownController = share(panelController->unknown());
    auto view = adopt(theme->createView("Panel", controller->unknown()));
    ASSERT_TRUE(view);
    ASSERT_EQ(controller->requests.size(), 1u);
    EXPECT_EQ(controller->requests[0].name, "Editor");
    EXPECT_EQ(controller->requests[0].data, "first");
    EXPECT_EQ(controller->requests[0].bounds, Rect(0, 0, 300, 200));  // fills the form
    // The factory set no name on its view, so finding it by "Editor" shows that the theme applies
    // the element's name afterwards.
    IView* editor = childNamed(view.get(), "Editor");
    ASSERT_NE(editor, nullptr);
    // The factory's view keeps the controller it was made with.
    EXPECT_EQ(viewObject(editor, kViewController), panelController->unknown());

    // No view from the factory, or no factory: the element is left out.
    controller->answer = false;
    auto without = adopt(theme->createView("Panel", controller->unknown()));
    ASSERT_TRUE(without);
    EXPECT_EQ(without->countChildren(), 3);
    EXPECT_EQ(childNamed(without.get(), "Editor"), nullptr);
    // A text model serves as an object that is a valid controller but doesn't answer for
    // IViewFactory.
    auto plain = adopt(CreateTextModel(String()));
    auto noFactory = adopt(theme->createView("Panel", plain.get()));
    ASSERT_TRUE(noFactory);
    EXPECT_EQ(childNamed(noFactory.get(), "Editor"), nullptr);
}

// A class of form elements that records the elements it made views for.
class SliderClass : public Unknown, public ISkinElementClass {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)

    IView* createView(ISkinElement& element, const Rect& bounds, IUnknown* controller) override {
        // Noting the param attribute shows which element the class was asked for, and the vector's
        // length shows how often.
        made.push_back(element.getAttribute("param").text());
        lastController = controller;
        IView* view = CreateView(bounds);
        // A mark that tells this view from the plain one the theme makes when no class is
        // registered; the latter has an empty tooltip.
        view->setAttribute(kViewTooltip, Variant("made by the class"));
        return view;
    }

    std::vector<std::string> made;
    // Holds no reference; it is meant for comparing addresses while the test keeps the controller
    // alive.
    IUnknown* lastController = nullptr;
};

tresult SliderClass::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, ISkinElementClass)
    return Unknown::queryInterface(iid, object);
}

TEST_F(SkinTheme, RegisteredElementClassesMakeTheirViews) {
    auto sliders = adopt(new SliderClass);
    // The registration is made through a free function and not through the theme, so it would
    // outlast this test if it weren't taken back.
    ASSERT_EQ(RegisterSkinElementClass("Slider", sliders.get()), kResultOk);
    auto controller = adopt(CreateTextModel(String()));
    auto view = adopt(theme->createView("Panel", controller.get()));
    // Passing null takes the class out again. This comes before the check of the view, because a
    // failing ASSERT_TRUE leaves the test at once and would leave "Slider" registered for the
    // tests after it, which expect a plain view.
    ASSERT_EQ(RegisterSkinElementClass("Slider", nullptr), kResultOk);
    ASSERT_TRUE(view);
    EXPECT_EQ(sliders->made, std::vector<std::string>{"volume"});
    // The slider sits inside the body, so the controller has come down through the parent to the
    // class.
    EXPECT_EQ(sliders->lastController, controller.get());
    IView* slider = childNamed(childNamed(view.get(), "body"), "volume");
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(viewText(slider, kViewTooltip), "made by the class");
    EXPECT_EQ(slider->getSize(), Rect(30, 0, 130, 20));
    // SliderClass set neither name nor style, so both have been applied by the theme from the
    // element after the class returned its view.
    EXPECT_EQ(slider->getStyle(), StyleFlags(kStyleHorizontal));

    // Unregistered again: a plain view.
    auto again = adopt(theme->createView("Panel", nullptr));
    EXPECT_EQ(sliders->made.size(), 1u);
    EXPECT_EQ(viewText(childNamed(childNamed(again.get(), "body"), "volume"), kViewTooltip), "");

    // These names are refused with a class object that was accepted for "Slider", so the name
    // alone is the reason.
    for (const char* structural : {"", "Include", "Delegate", "Form"})
        EXPECT_EQ(RegisterSkinElementClass(structural, sliders.get()), kInvalidArgument) << structural;
    EXPECT_EQ(RegisterSkinElementClass(nullptr, sliders.get()), kInvalidArgument);
}

TEST_F(SkinTheme, LabelsAndImageViewsDraw) {
    auto view = adopt(theme->createView("Panel", nullptr));
    ASSERT_TRUE(view);
    auto port = adopt(CreateRecordingPort(1));
    // The whole form is marked as needing to be drawn before redraw sends its drawing to the port.
    view->invalidate(Rect(0, 0, 300, 200));
    view->redraw(*port);
    const GraphicsCall* label = nullptr;
    const GraphicsCall* image = nullptr;
    // Keeps the last matching call of each kind. The text is compared as well, since the form may
    // draw more strings than the caption.
    for (int32 i = 0; i < port->countCalls(); i++) {
        const GraphicsCall* call = port->getCall(i);
        if (call->kind == GraphicsCall::kDrawString && toUTF8(call->text) == "Hello")
            label = call;
        if (call->kind == GraphicsCall::kDrawImage)
            image = call;
    }
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->rect, Rect(0, 0, 100, 20));
    // The rectangle is in the view's own coordinates and the origin carries its place in the form:
    // 0, 0, 100, 20 moved by 10, 10 is the caption's 10, 10, 110, 30.
    EXPECT_EQ(label->origin, Point(10, 10));
    EXPECT_EQ(label->color, Color(0xFFFF0000u));
    EXPECT_EQ(label->font.size, 10.0f);
    EXPECT_EQ(label->alignment, int32(kAlignCenter));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->imageSize, Point(2, 2));
    EXPECT_EQ(image->source, Rect(0, 0, 2, 2));
    // The 2 by 2 source is stretched to 20 by 20, at the top left corner of the body.
    EXPECT_EQ(image->rect, Rect(0, 0, 20, 20));
    EXPECT_EQ(image->origin, Point(10, 40));
}

TEST_F(SkinTheme, ImagesAndStylesByName) {
    // The PNG file, decoded with its alpha.
    IImage* dots = theme->getImage("Dots");
    ASSERT_NE(dots, nullptr);
    // The sizes are asserted first, because the pixel reads below would run past the buffer of a
    // smaller image.
    ASSERT_EQ(dots->getWidth(), 2);
    ASSERT_EQ(dots->getHeight(), 2);
    const Color* pixels = dots->getPixels();
    // Pixels go row by row from the top left: red and half-transparent green above, blue and a
    // fully clear one below.
    EXPECT_EQ(pixels[0], Color(255, 0, 0, 255));
    EXPECT_EQ(pixels[1], Color(0, 255, 0, 128));
    EXPECT_EQ(pixels[2], Color(0, 0, 255, 255));
    EXPECT_EQ(pixels[3], Color(0u));

    // Drawn images: a bordered box and an ellipse without corners.
    IImage* box = theme->getImage("Box");
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->getWidth(), 4);
    ASSERT_EQ(box->getHeight(), 3);
    EXPECT_EQ(box->getPixels()[0], Color(0x80FFFFFFu));
    // The index is y * width + x. In the 4 by 3 box, 1 * 4 + 1 = 5 lies inside the border and 2 *
    // 4 + 3 = 11 is the last corner.
    EXPECT_EQ(box->getPixels()[1 * 4 + 1], Color(0xFF102030u));
    EXPECT_EQ(box->getPixels()[2 * 4 + 3], Color(0x80FFFFFFu));
    IImage* round = theme->getImage("Round");
    ASSERT_NE(round, nullptr);
    EXPECT_EQ(round->getPixels()[0], Color(0u));
    EXPECT_EQ(round->getPixels()[2 * 5 + 2], Color(0xFF00FF00u));
    // The ellipse reaches the left edge in the middle row, index 2 * 5 + 0 = 10, though the corner
    // at index 0 stays clear.
    EXPECT_EQ(round->getPixels()[2 * 5 + 0], Color(0xFF00FF00u));

    IVisualStyle* panel = theme->getStyle("Panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_STREQ(panel->getName().text(), "Panel");
    EXPECT_EQ(panel->getColor("textcolor", Color()), Color(0xFF112233u));
    EXPECT_EQ(panel->getColor("backcolor", Color()), Color(0xFF445566u));  // "#RRGGBB" is opaque
    EXPECT_EQ(panel->getMetric("padding", 0), 2.5f);
    Font font = panel->getFont("textfont", Font());
    EXPECT_EQ(toUTF8(font.face), "DejaVu Sans Mono");
    EXPECT_EQ(font.size, 14.0f);
    EXPECT_EQ(font.style, uint32(Font::kBold | Font::kItalic));
    // The style gives the same image object as the theme does by name, not a second copy.
    EXPECT_EQ(panel->getImage("background"), dots);
    EXPECT_EQ(theme->getStyle("Caption")->getFont("textfont", Font()).size, 10.0f);
}

// An image file of named frames side by side answers as its current frame.
TEST_F(SkinTheme, AnImageOfFramesAnswersAsItsCurrentFrame) {
    IImage* image = theme->getImage("DotFrames");
    ASSERT_NE(image, nullptr);
    auto frames = queryInterfacePtr<IImageFrames>(image);
    ASSERT_TRUE(frames);
    EXPECT_EQ(frames->countFrames(), 2);
    EXPECT_EQ(frames->getFrameIndex("left"), 0);
    EXPECT_EQ(frames->getFrameIndex("right"), 1);
    EXPECT_EQ(frames->getFrameIndex("middle"), -1);
    // The expected colours are those of the "Dots" columns: frame 1 is the right one, green over
    // clear, frame 0 the left one, red over blue. Ending on frame 0 sets the state that the
    // refused calls after the loop must not change.
    struct Case {
        int32 frame;
        Color top, bottom;
    } cases[] = {{1, Color(0, 255, 0, 128), Color(0u)}, {0, Color(255, 0, 0, 255), Color(0, 0, 255, 255)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        ASSERT_TRUE(frames->setCurrentFrame(c.frame));
        EXPECT_EQ(frames->getCurrentFrame(), c.frame);
        // Width and pixels are asked anew after each switch, as the same image object now answers
        // for another frame.
        ASSERT_EQ(image->getWidth(), 1);
        ASSERT_EQ(image->getHeight(), 2);
        EXPECT_EQ(image->getPixels()[0], c.top);
        EXPECT_EQ(image->getPixels()[1], c.bottom);
    }
    // With two frames the valid indices are 0 and 1, so 2 is the first one past the end. A refused
    // index leaves the current frame as it was.
    EXPECT_FALSE(frames->setCurrentFrame(2));
    EXPECT_FALSE(frames->setCurrentFrame(-1));
    EXPECT_EQ(frames->getCurrentFrame(), 0);
    EXPECT_FALSE(queryInterfacePtr<IImageFrames>(theme->getImage("Dots"))) << "a plain image has no frames";
}

TEST_F(SkinTheme, UnknownNamesAnswerNull) {
    // Names match exactly: "panel" differs from "Panel" in case and "Panel " in a trailing space.
    for (const char* name : {"", "panel", "Panel ", "Nothing"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(theme->createView(name, nullptr), nullptr);
        EXPECT_EQ(theme->getImage(name), nullptr);
        EXPECT_EQ(theme->getStyle(name), nullptr);
        EXPECT_EQ(catalog->findForm(name), nullptr);
        EXPECT_EQ(catalog->findWindowClass(name), nullptr);
        EXPECT_EQ(catalog->findWorkspace(name), nullptr);
        // One of the two names is a real one in each call, so the other alone causes the null.
        EXPECT_EQ(catalog->findFrame("Application", name), nullptr);
        EXPECT_EQ(catalog->findFrame(name, "Main"), nullptr);
    }
}

TEST_F(SkinTheme, WindowClassesAndWorkspaces) {
    ISkinElement* windowClass = catalog->findWindowClass("Main");
    ASSERT_NE(windowClass, nullptr);
    EXPECT_STREQ(windowClass->getAttribute("form").text(), "Panel");
    EXPECT_STREQ(windowClass->getAttribute("group").text(), "Main");
    EXPECT_STREQ(windowClass->getAttribute("controller").text(), "://app/main");
    // A frame is found by its workspace and its own name. "Main" is also a window class, and the
    // two lookups don't mix.
    ISkinElement* main = catalog->findFrame("Application", "Main");
    ASSERT_NE(main, nullptr);
    EXPECT_STREQ(main->getAttribute("groups").text(), "Main About");
    EXPECT_STREQ(main->getAttribute("default").text(), "Main");
    ISkinElement* side = catalog->findFrame("Application", "Side");  // inside a perspective
    ASSERT_NE(side, nullptr);
    EXPECT_STREQ(side->getAttribute("groups").text(), "Side");
    EXPECT_NE(catalog->getSkin(), nullptr);
}

// The theme loaded last gives the menu bar builder its menus and the workspace manager its
// workspaces; when it goes, they go with it.
TEST_F(SkinTheme, TheThemeLoadedLastGivesTheMenuBarAndTheWorkspaces) {
    void* object = nullptr;
    ASSERT_EQ(GetPlugInManager()->createInstance(kMenuBarBuilderClass, IMenuBarBuilder::iid, &object), kResultOk);
    // The cast from void is right only because the instance was asked for by this interface's iid,
    // so the pointer already is of that type.
    auto builder = adopt(static_cast<IMenuBarBuilder*>(object));
    ASSERT_EQ(builder->build("menubar.xml", nullptr, nullptr), kResultOk) << toUTF8(builder->getError().message);
    ASSERT_EQ(builder->countMenus(), 2);
    EXPECT_EQ(builder->getMenu(0)->getName(), CString("File"));
    EXPECT_EQ(builder->getMenu(0)->countItems(), 2);
    EXPECT_EQ(builder->getMenu(1)->getName(), CString("More"));
    EXPECT_TRUE(GetWorkspaceManager()->isWorkspaceDeclared("Application"));

    // Both references have to go. With the catalog left, the theme would live on and the build
    // below would still find its menus.
    theme = nullptr;
    catalog = nullptr;
    // The builder outlives the theme and looks the menu bar up again on each build; the same name
    // that worked above now can't be opened.
    EXPECT_EQ(builder->build("menubar.xml", nullptr, nullptr), kResultFailed);
    EXPECT_EQ(builder->getError().code, Error::kCannotOpen);
    EXPECT_FALSE(GetWorkspaceManager()->isWorkspaceDeclared("Application"));
}

TEST_F(SkinTheme, MenuBarsAreReadBesideTheSkin) {
    Error menuError;
    ISkinElement* bar = catalog->getMenuBar("menubar.xml", &menuError);
    ASSERT_NE(bar, nullptr) << toUTF8(menuError.message);
    // The second call returns the same element, and a null error pointer is accepted.
    EXPECT_EQ(catalog->getMenuBar("menubar.xml", nullptr), bar);  // kept
    ASSERT_EQ(bar->countChildren(), 2);
    ISkinElement* file = bar->getChild(0);
    EXPECT_STREQ(file->getAttribute("title").text(), "File");
    ASSERT_EQ(file->countChildren(), 2);
    EXPECT_STREQ(file->getChild(0)->getAttribute("category").text(), "File");
    EXPECT_STREQ(file->getChild(0)->getAttribute("name").text(), "Quit");
    EXPECT_STREQ(file->getChild(1)->getClassName().text(), "Separator");
    EXPECT_STREQ(bar->getChild(1)->getChild(0)->getAttribute("name").text(), "About");

    struct Case {
        const char* name;
        Error::Code code;
        int32 line;
    } cases[] = {
        {"broken_menubar.xml", Error::kMalformed, 3},
        {"skin.xml", Error::kWrongRoot, 3},  // a document, but no menu bar
        {"missing.xml", Error::kCannotOpen, 0},
        {"../skin/menubar.xml", Error::kCannotOpen, 0},  // outside the skin's folder
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh Error for each case, so that a code or line from the case before can't pass for
        // this one's.
        Error reason;
        EXPECT_EQ(catalog->getMenuBar(c.name, &reason), nullptr);
        EXPECT_EQ(reason.code, c.code);
        EXPECT_EQ(reason.line, c.line);
        EXPECT_FALSE(reason.message.isEmpty());
    }
}

TEST(SkinThemeLoading, ABrokenSkinFailsTheThemeWithTheReason) {
    struct Case {
        std::string folder;
        Error::Code code;
        int32 line;
        const char* message;
    } cases[] = {
        {std::string(TESSALY_DATA_DIR) + "/gui/skin_broken_image", Error::kMalformed, 4, "Cut"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        Url folder = Quorix::Test::nativeUrl(c.folder, IUrl::kFolder);
        ITheme* theme = nullptr;
        Error error;
        EXPECT_EQ(GetThemeManager()->openTheme(theme, folder, "test", &error), kResultFailed);
        // A failed load leaves the out pointer null, so there is nothing to release.
        EXPECT_EQ(theme, nullptr);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.line, c.line);
        EXPECT_NE(toUTF8(error.message).find(c.message), std::string::npos) << toUTF8(error.message);
        EXPECT_NE(toUTF8(error.file).find("skin.xml"), std::string::npos);
    }
}

TEST(SkinThemeLoading, ThemesWithoutASkinLoadEmpty) {
    // A native folder without "skin.xml", and a native file: no skin, nothing by name.
    for (const std::string& path : {std::string(TESSALY_DATA_DIR) + "/gui", kSkinFolder + "/skin.xml"}) {
        SCOPED_TRACE(path);
        // The URL has to say whether it is a folder or a file, and the two paths differ in their
        // ending.
        const bool isFolder = path.find(".xml") == std::string::npos;
        Url location = Quorix::Test::nativeUrl(path, isFolder ? IUrl::kFolder : IUrl::kFile);
        ITheme* loaded = nullptr;
        ASSERT_EQ(GetThemeManager()->loadTheme(loaded, location, "test", nullptr, nullptr), kResultOk);
        auto theme = adopt(loaded);
        EXPECT_EQ(theme->createView("Panel", nullptr), nullptr);
        EXPECT_EQ(theme->getImage("Dots"), nullptr);
        auto catalog = queryInterfacePtr<ISkinCatalog>(theme.get());
        // The catalog is there even without a skin; it answers null for the skin itself.
        ASSERT_TRUE(catalog);
        EXPECT_EQ(catalog->getSkin(), nullptr);
        Error error;
        // For the second path a menubar.xml does lie beside the file, yet without a loaded skin it
        // isn't found.
        EXPECT_EQ(catalog->getMenuBar("menubar.xml", &error), nullptr);
        EXPECT_EQ(error.code, Error::kCannotOpen);
    }
    // Nothing there: no theme, and the reason.
    Url missing = Quorix::Test::nativeUrl(kSkinFolder + "/missing.skin");
    ITheme* none = nullptr;
    Error error;
    // Unlike an existing place without a skin, which gives an empty theme, a place that doesn't
    // exist is a failure.
    EXPECT_EQ(GetThemeManager()->openTheme(none, missing, "test", &error), kResultFailed);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(error.code, Error::kCannotOpen);
}

TEST(PngImages, DecodedFromFilesAndStreams) {
    Error error;
    auto fromFile = adopt(GetGraphicsHelper()->loadImage(Quorix::Test::nativeUrl(kSkinFolder + "/images/dots.png"), &error));
    ASSERT_TRUE(fromFile) << toUTF8(error.message);
    EXPECT_FALSE(error.failed());
    EXPECT_EQ(fromFile->getPixels()[1], Color(0, 255, 0, 128));

    // Binary mode matters, as text mode on some platforms changes line end bytes and would spoil
    // the PNG data.
    std::ifstream file(kSkinFolder + "/images/dots.png", std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    const std::string png = bytes.str();
    // Makes the cuts below real ones: size() - 20 can't wrap around, and the first 20 bytes are
    // less than the whole.
    ASSERT_GT(png.size(), 40u);
    Quorix::Test::TestStream whole(png);
    // Seven is less than the eight bytes of the PNG signature, so a decoder that takes one read
    // for the whole would fail at the very start.
    whole.readChunk = 7;  // the decoder reads until the end
    auto fromStream = adopt(GetGraphicsHelper()->decodeImage(&whole, &error));
    ASSERT_TRUE(fromStream) << toUTF8(error.message);
    EXPECT_EQ(fromStream->getPixels()[2], Color(0, 0, 255, 255));

    // Twenty bytes hold the signature, the length and type of the first chunk, and 4 of its 13
    // data bytes. Leaving off the last 20 removes the 12-byte end chunk and 8 bytes before it. An
    // empty stream has a code of its own.
    struct Case {
        const char* what;
        std::string bytes;
        Error::Code code;
    } cases[] = {
        {"empty", "", Error::kTruncated},
        {"not PNG", "GIF89a and so on", Error::kMalformed},
        {"cut in the header", png.substr(0, 20), Error::kMalformed},
        {"cut in the data", png.substr(0, png.size() - 20), Error::kMalformed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Quorix::Test::TestStream stream(c.bytes);
        Error reason;
        EXPECT_EQ(GetGraphicsHelper()->decodeImage(&stream, &reason), nullptr);
        EXPECT_EQ(reason.code, c.code);
        EXPECT_FALSE(reason.message.isEmpty());
    }
    Error missing;
    EXPECT_EQ(GetGraphicsHelper()->loadImage(Quorix::Test::nativeUrl(kSkinFolder + "/images/none.png"), &missing), nullptr);
    EXPECT_EQ(missing.code, Error::kCannotOpen);
    EXPECT_NE(toUTF8(missing.file).find("none.png"), std::string::npos);
    // A null stream gives null, also when the caller wants no reason.
    EXPECT_EQ(GetGraphicsHelper()->decodeImage(nullptr, nullptr), nullptr);
}

}  // namespace skin_theme_test
