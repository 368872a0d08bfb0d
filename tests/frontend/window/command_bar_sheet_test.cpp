// The command bar sheet over the host page, with a DAW client root on the in-memory network:
// its tabs and buttons where the layout puts them and in the bar's colours, the grid scaled by
// the bar's layout view, taps that send the buttons' commands as "InvokeCommand", and edit
// mode adding buttons and pages and recolouring a page through the bar's own operations;
// choosing a button's command from the host's list, renaming, moving by drag and the context
// menu of a button or a page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "golden_image.h"
#include "memory_network.h"
#include "page_fit_checks.h"
#include "pagecontrol.h"
#include "quorix/gui/cairoport.h"
#include "quorix/gui/commandbar.h"
#include "quorix/gui/graphics.h"
#include "quorix/model/componentbuilder.h"
#include "quorix/object/startup.h"
#include "quorix/params/objectparams.h"
#include "quorix/protocol/messagenames.h"
#include "quorix/protocol/advisedcommands.h"
#include "quorix/protocol/messages.h"
#include "quorix/server/serverroot.h"
#include "tessaly/commandbar/commandcomponent.h"
#include "tessaly/commandbar/commanditems.h"
#include "tessaly/daw/dawclient.h"
#include "tessaly/window/commandbarview.h"
#include "tessaly/window/pageviews.h"
#include "temporary_folder.h"
#include "textentry.h"

namespace command_bar_sheet_test {

using namespace Tessaly;
using Quorix::Test::MemoryNetwork;

constexpr Rect kSheetPage{0, 0, 1024, 640};
constexpr Rect kSheetArea{0, PageLayout::kBarHeight, 1024, 640};

std::string text8(const String& text) {
    return MutableCString(text, Encoding::kUTF8).text();
}

std::string attribute(ICommandBarItem& item, const char* name) {
    Variant value;
    return item.getItemAttribute(value, name) && value.isString() ? text8(value.asString()) : std::string();
}

struct Sent {
    std::string category, name;
    bool operator==(const Sent& other) const { return category == other.category && name == other.name; }
};

class CommandBarSheetTest : public ::testing::Test {
protected:
    Quorix::Test::TemporaryFolder folder{"window-commandbar"};
    MemoryNetwork net;
    AutoPtr<ServerRootComponent> host;
    AutoPtr<DAWClientComponent> client;
    int32 backs = 0;  // "Back" pressed
    PageActions sheetActions() {
        PageActions actions;
        actions.back = [this] { backs++; };
        return actions;
    }
    PageContent content{kSheetPage, sheetActions()};
    CommandBarSheet sheet;
    ISignalHandler* events = GetSignalHandler();

    void SetUp() override {
        ASSERT_FALSE(folder.path.empty());
        ::setenv("TESSALY_CONTENT_DIR", (folder.path + "/content").c_str(), 1);
        ::setenv("TESSALY_SETTINGS_DIR", (folder.path + "/settings").c_str(), 1);
        events->setTime(1000);
        ASSERT_TRUE(runInitializers());
        host = adopt(new ServerRootComponent);
        UniversalComponentBuilder& builder = getComponentModelBuilder();
        builder.setUseClassFactory(false);
        ASSERT_TRUE(builder.buildFromTemplate(*host, "Morvane", &ServerComponent::metaClass));
        builder.setUseClassFactory(true);
        events->flush();
        ASSERT_EQ(host->initialize(nullptr), kResultOk);
        ASSERT_EQ(host->publish(nullptr, 0), kResultOk);
        client = adopt(new DAWClientComponent);
        events->flush();
        ASSERT_EQ(client->initialize(nullptr), kResultOk);
        client->subscribe(host->getServerId(), 0);
        net.deliverAll();
        content.showHostPage(readHostPage(*client, nullptr), client.get());
        ASSERT_TRUE(sheet.open(client.get(), content.getRoot(), kSheetArea, content.getTheme()));
        wait(50);  // the layout view scales the grid
    }
    void TearDown() override {
        sheet.close();
        client->unsubscribe(true);
        net.deliverAll();
        client->terminate();
        host->terminate();
        events->flush();
        client = nullptr;
        host = nullptr;
        events->flush();
        events->useSystemClock();
        terminate();
        ::unsetenv("TESSALY_CONTENT_DIR");
        ::unsetenv("TESSALY_SETTINGS_DIR");
    }
    void wait(int32 ms) {
        events->advanceTime(ms);
        events->flush();
    }

    Component& commands() { return *client->findChildComponent(String::fromASCII("commands")); }
    ICommandBarItem& root() {
        auto model =
            queryInterfacePtr<ICommandBarModel>(commands().getObject("commandBar", ICommandBarModel::iid));
        return *model->getRootItem();
    }
    ICommandBarItem& group(int32 index) { return *root().getItemAt(index); }
    void tap(const std::string& part) {
        const Rect rect = sheet.findPart(part);
        ASSERT_FALSE(rect.isEmpty()) << part;
        const Point middle(rect.left + rect.getWidth() / 2, rect.top + rect.getHeight() / 2);
        content.handleMouse(MouseEvent(MouseEvent::kMouseDown, middle, kLeftButton));
        content.handleMouse(MouseEvent(MouseEvent::kMouseUp, middle));
        sheet.follow(client.get());
    }
    CommandComponent& bar() { return *dynamic_cast<CommandComponent*>(&commands()); }
    Point middleOf(const std::string& part) {
        const Rect rect = sheet.findPart(part);
        EXPECT_FALSE(rect.isEmpty()) << part;
        return Point(rect.left + rect.getWidth() / 2, rect.top + rect.getHeight() / 2);
    }
    void mouse(uint32 type, const Point& where, uint32 keys = kLeftButton) {
        content.handleMouse(MouseEvent(type, where, type == MouseEvent::kMouseUp ? 0u : keys));
        sheet.follow(client.get());
    }
    // A press that moves in steps to the end and is released there.
    void drag(const Point& from, const Point& to) {
        mouse(MouseEvent::kMouseDown, from);
        for (int32 step = 1; step <= 4; step++)
            mouse(MouseEvent::kMouseMove,
                  Point(from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4));
        mouse(MouseEvent::kMouseUp, to);
    }
    void key(uint32 value, uint16 character) {
        content.handleKey(KeyEvent(KeyEvent::kKeyDown, value, character));
        sheet.follow(client.get());
    }
    void type(const std::u16string& text) {
        for (char16_t character : text)
            key(character, uint16(character));
    }
    // The held press's timer on the manual clock.
    void hold(int32 ms) {
        events->advanceTime(ms);
        GetGUI()->runIdleTasks();
    }
    std::vector<std::string> titles(ICommandBarItem& parent) {
        std::vector<std::string> out;
        for (int32 i = 0; i < parent.countItems(); i++)
            out.push_back(attribute(*parent.getItemAt(i), "title"));
        return out;
    }
    std::string storedBar() {
        std::ifstream in(folder.path + "/content/commands.xml", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The "InvokeCommand" messages the client sent from index on.
    std::vector<Sent> sentSince(size_t index) {
        std::vector<Sent> out;
        for (size_t i = index; i < net.sent.size(); i++) {
            std::vector<unsigned char> record = net.sent[i];
            if (record.size() < sizeof(MessagePacket))
                continue;
            auto* packet = reinterpret_cast<MessagePacket*>(record.data());
            if (packet->header.code != PacketCode::kMJ || packet->header.sender != client->getClientId() ||
                packet->header.receiver != host->getServerId())
                continue;
            packet->data = uint64(uintptr_t(record.data() + sizeof(MessagePacket)));
            auto message = adopt(new MessageAttributes(*packet));
            if (isMessageID(*message, MessageName::kInvokeCommand))
                out.push_back({message->getCString(MessageKey::kCommandCategory, Encoding::kASCII).text(),
                               message->getCString(MessageKey::kCommandName, Encoding::kASCII).text()});
        }
        return out;
    }
    // The round rectangles drawn, in root coordinates, with their colours.
    std::vector<std::pair<Rect, uint32>> drawnFaces() {
        auto port = adopt(CreateRecordingPort(1));
        content.draw(*port, true);
        std::vector<std::pair<Rect, uint32>> faces;
        for (int32 i = 0; i < port->countCalls(); i++) {
            const GraphicsCall& call = *port->getCall(i);
            if (call.kind != GraphicsCall::kFillRoundRect)
                continue;
            Rect rect = call.rect;
            rect.offset(call.origin.x, call.origin.y);
            faces.push_back({rect, call.color.argb});
        }
        return faces;
    }
    bool drawnWith(const Rect& rect, uint32 argb) {
        for (const auto& face : drawnFaces())
            if (face.first == rect && face.second == argb)
                return true;
        return false;
    }
};

// Twelve pages as tabs across the sheet, each as wide as its label needs and the rest of the
// width shared among them; the grid below the tools: rows of
// (464 - 47) / 4 = 104 pixels (scale 104 / 111), six columns of 160 on 1024 pixels.
TEST_F(CommandBarSheetTest, TabsAndButtonsAreWhereTheLayoutPutsThemInTheBarsColours) {
    const PageTheme& theme = content.getTheme();
    struct Case {
        const char* part;
        Rect rect;
        uint32 color;
    };
    const Case cases[] = {
        {"tab 1", {8, 64, 92, 108}, 0xFF88816Cu},  // the first page's colour (once the host sent none)
        {"tab 12", {919, 64, 1016, 108}, 0xFF3D6582u},
        {"button 1", {8, 184, 168, 288}, 0xFF88816Cu},
        {"button 6", {848, 184, 1008, 288}, 0xFF88816Cu},
        {"button 7", {8, 296, 168, 400}, 0xFF88816Cu},
        {"close", {888, 124, 1016, 168}, theme.button.argb},
        {"edit", {752, 124, 880, 168}, theme.button.argb},
    };
    // The first start copies the default pages without their colours: give them theirs.
    Component* inspector = commands().findChildComponent(String::fromASCII("inspector"));
    ASSERT_NE(inspector, nullptr);
    for (auto [index, argb] : {std::pair<int32, uint32>{0, 0xFF88816Cu}, {11, 0xFF3D6582u}}) {
        ASSERT_TRUE(
            inspector->setProperty("item", Variant(String::fromUTF8(attribute(group(index), "id").c_str()))));
        queryInterfacePtr<IColorParam>(inspector->findParameter("editColor"))->setColor(Color(argb), true);
    }
    sheet.follow(client.get());
    for (const Case& test : cases) {
        EXPECT_EQ(sheet.findPart(test.part), test.rect) << test.part;
        EXPECT_TRUE(drawnWith(test.rect, test.color)) << test.part;
    }
    EXPECT_TRUE(sheet.findPart("add page").isEmpty()) << "edit mode only";
    EXPECT_TRUE(sheet.findPart("add button").isEmpty());
    EXPECT_TRUE(sheet.findPart("colour").isEmpty());
}

// The window turned upright with the sheet open: the sheet's parts move to the places its form
// gives them at the new size, the grid's cells are drawn there and a tap there sends.
TEST_F(CommandBarSheetTest, TheOpenSheetFollowsANewSize) {
    content.setSize(480, 800);
    wait(50);  // the layout view scales the grid
    const Rect window{0, 0, 480, 800};
    std::vector<Rect> shown;
    for (const std::string& name : sheet.getPartNames()) {
        const Rect rect = sheet.findPart(name);
        EXPECT_EQ(rect.intersected(window), rect) << name;
        EXPECT_GE(rect.getWidth(), 44) << name;
        EXPECT_GE(rect.getHeight(), 44) << name;
        shown.push_back(rect);
    }
    for (size_t i = 0; i < shown.size(); i++)
        for (size_t k = i + 1; k < shown.size(); k++)
            EXPECT_TRUE(shown[i].intersected(shown[k]).isEmpty())
                << sheet.getPartNames()[i] << " " << sheet.getPartNames()[k];
    ASSERT_FALSE(sheet.findPart("button 3").isEmpty());
    const std::vector<std::pair<Rect, uint32>> faces = drawnFaces();
    for (const std::string& name : sheet.getPartNames()) {
        if (name.rfind("button ", 0) != 0)
            continue;
        bool drawn = false;
        for (const auto& face : faces)
            drawn = drawn || face.first == sheet.findPart(name);
        EXPECT_TRUE(drawn) << name << ": the cell drawn where the part is";
    }
    ICommandBarItem& button = *group(0).getItemAt(0);
    const size_t before = net.sent.size();
    tap("button 1");
    EXPECT_EQ(sentSince(before),
              (std::vector<Sent>{{attribute(button, "commandCategory"), attribute(button, "commandName")}}));
}

// A sheet opened at another size than the last shows its cells at once where they stay: the
// scale kept from the last size does not make them jump when the layout view rescales.
TEST_F(CommandBarSheetTest, CellsDoNotJumpWhenASheetOpensAtAnotherSize) {
    sheet.close();
    content.setSize(480, 800);
    ASSERT_TRUE(sheet.open(client.get(), content.getRoot(), {0, PageLayout::kBarHeight, 480, 800},
                           content.getTheme()));
    const Rect first = sheet.findPart("button 1");
    ASSERT_FALSE(first.isEmpty());
    wait(50);  // the layout view rescales the grid
    EXPECT_EQ(sheet.findPart("button 1"), first);
}

// A title wider than its face breaks at its spaces where the face has the height for another
// line, and a tab is as wide as its label needs: nothing is cut while the sheet has room.
TEST_F(CommandBarSheetTest, TitlesBreakIntoLinesWhereTheFaceHasRoomAndAreCutOnlyWhereNot) {
    struct Case {
        const char* part;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"button 1", {"Start"}},
        {"button 14", {"Toggle Section", "Playback Mode"}},
        {"tab 1", {"Transport"}},
        {"tab 8", {"Instrument", "Tracks"}},
    };
    auto port = adopt(CreateRecordingPort(1));
    content.draw(*port, true);
    for (const Case& test : cases) {
        const Rect part = sheet.findPart(test.part);
        ASSERT_FALSE(part.isEmpty()) << test.part;
        // The texts inside the part drawn after its face (the page under the sheet has its own).
        std::vector<std::string> drawn;
        bool face = false;
        for (int32 i = 0; i < port->countCalls(); i++) {
            const GraphicsCall& call = *port->getCall(i);
            Rect rect = call.rect;
            rect.offset(call.origin.x, call.origin.y);
            if (call.kind == GraphicsCall::kFillRoundRect && rect == part) {
                face = true;
                drawn.clear();
            } else if (face && call.kind == GraphicsCall::kDrawString && part.intersected(rect) == rect)
                drawn.push_back(text8(call.text));
        }
        EXPECT_EQ(drawn, test.lines) << test.part;
    }
}

// A tap sends the button's command; tabs choose the page whose buttons show.
TEST_F(CommandBarSheetTest, ATapSendsTheButtonsCommand) {
    struct Case {
        const char* tab;
        const char* button;
        int32 group;
        int32 item;
    };
    const Case cases[] = {{"tab 1", "button 1", 0, 0},
                          {"tab 1", "button 2", 0, 1},
                          {"tab 3", "button 1", 2, 0},
                          {"tab 12", "button 4", 11, 3}};
    for (const Case& test : cases) {
        tap(test.tab);
        ICommandBarItem& button = *group(test.group).getItemAt(test.item);
        const size_t before = net.sent.size();
        tap(test.button);
        EXPECT_EQ(
            sentSince(before),
            (std::vector<Sent>{{attribute(button, "commandCategory"), attribute(button, "commandName")}}))
            << test.tab << " " << test.button;
    }
    // A press that leaves the button before its release sends nothing.
    const Rect first = sheet.findPart("button 1");
    const size_t before = net.sent.size();
    content.handleMouse(
        MouseEvent(MouseEvent::kMouseDown, Point(first.left + 4, first.top + 4), kLeftButton));
    content.handleMouse(MouseEvent(MouseEvent::kMouseUp, Point(first.right + 40, first.top + 4)));
    EXPECT_TRUE(sentSince(before).empty());
}

TEST_F(CommandBarSheetTest, EditModeAddsButtonsAndPagesAndRecoloursAPage) {
    tap("edit");
    ASSERT_FALSE(sheet.findPart("add button").isEmpty());
    ASSERT_FALSE(sheet.findPart("add page").isEmpty());
    // A new button at the end of the page, before the "+" cell; it sends nothing.
    const int32 items = group(0).countItems();
    size_t before = net.sent.size();
    tap("add button");
    EXPECT_EQ(group(0).countItems(), items + 1);
    EXPECT_TRUE(sentSince(before).empty());
    // The new button's command is chosen at once; cancelled, it keeps none.
    EXPECT_TRUE(sheet.isChoosing());
    tap("cancel");
    EXPECT_FALSE(sheet.isChoosing());
    EXPECT_EQ(attribute(*group(0).getItemAt(items - 1), "commandName"), "");
    // A new page before the "+" tab, titled by the count (the window wide enough for every tab
    // whole: at 1024 pixels the thirteenth goes under "more tabs").
    content.setSize(1280, 800);
    wait(50);  // the layout view scales the grid
    tap("add page");
    ASSERT_EQ(root().countItems(), 14);  // 13 pages and the placeholder
    EXPECT_EQ(attribute(group(12), "title"), "Page 13");
    EXPECT_FALSE(sheet.findPart("tab 13").isEmpty());
    // "Colour": the palette's colours to pick from; the one picked goes to the page and its
    // buttons.
    IParameter* edit =
        commands().findChildComponent(String::fromASCII("inspector"))->findParameter("editColor");
    auto palette = queryInterfacePtr<IColorPalette>(queryInterfacePtr<IPaletteProvider>(edit)->getPalette());
    ASSERT_TRUE(palette);
    if (palette->countColors() == 0)
        for (uint32 argb : {0xFF102030u, 0xFF405060u, 0xFF708090u})
            palette->addColor(Color(argb));
    Color second;
    palette->getColorAt(second, 1);
    tap("tab 2");
    tap("colour");
    ASSERT_FALSE(sheet.findPart("swatch 2").isEmpty());
    tap("swatch 2");
    EXPECT_TRUE(sheet.findPart("swatch 1").isEmpty()) << "a pick closes the swatches";
    Variant color;
    ASSERT_TRUE(group(1).getItemAttribute(color, "color"));
    EXPECT_EQ(uint32(color.asLargeInt()), second.argb);
    ASSERT_TRUE(group(1).getItemAt(0)->getItemAttribute(color, "color"));
    EXPECT_EQ(uint32(color.asLargeInt()), second.argb) << "the page's buttons follow";
    EXPECT_TRUE(drawnWith(sheet.findPart("tab 2"), second.argb));
    EXPECT_TRUE(drawnWith(sheet.findPart("button 1"), second.argb));
    // Edit mode off: a tap sends again.
    tap("edit");
    EXPECT_TRUE(sheet.findPart("add button").isEmpty());
    before = net.sent.size();
    tap("button 1");
    EXPECT_EQ(sentSince(before).size(), 1u);
}

// The palette's colours as touch-sized swatches over the grid, in their colours, the page's own
// ringed; a tap on one recolours the page, a tap beside them picks none.
TEST_F(CommandBarSheetTest, RecolouringOffersThePalettesColoursAsSwatches) {
    tap("edit");
    IParameter* edit =
        commands().findChildComponent(String::fromASCII("inspector"))->findParameter("editColor");
    auto palette = queryInterfacePtr<IColorPalette>(queryInterfacePtr<IPaletteProvider>(edit)->getPalette());
    ASSERT_TRUE(palette);
    if (palette->countColors() == 0)
        for (uint32 argb : {0xFF102030u, 0xFF405060u, 0xFF708090u})
            palette->addColor(Color(argb));
    const int32 count = palette->countColors();
    std::vector<uint32> colours;
    for (int32 i = 0; i < count; i++) {
        Color colour;
        palette->getColorAt(colour, i);
        colours.push_back(colour.argb);
    }
    // The page starts in the palette's second colour.
    tap("tab 3");
    tap("colour");
    tap("swatch 2");
    tap("colour");

    // Swatches of 56 pixels with gaps of 8 from the grid's top left, 15 to a row on 1024 pixels.
    std::vector<std::string> names;
    for (const std::string& name : sheet.getPartNames())
        names.push_back(name);
    ASSERT_EQ(int32(names.size()), count) << "nothing else takes a tap meanwhile";
    const int32 top =
        PageLayout::kBarHeight + 2 * 60 + 8;  // below the rows of the tabs and the tools, 60 high
    for (int32 i = 0; i < count; i++) {
        const std::string name = "swatch " + std::to_string(i + 1);
        EXPECT_EQ(names[size_t(i)], name);
        const Rect rect = sheet.findPart(name);
        EXPECT_EQ(rect, Rect(8 + (i % 15) * 64, top + (i / 15) * 64, 8 + (i % 15) * 64 + 56,
                             top + (i / 15) * 64 + 56))
            << name;
        EXPECT_GE(rect.getWidth(), 44);
        EXPECT_GE(rect.getHeight(), 44);
        EXPECT_TRUE(drawnWith(rect, colours[size_t(i)])) << name;
    }
    const Rect chosen = sheet.findPart("swatch 2");
    EXPECT_TRUE(drawnWith(Rect(chosen.left - 6, chosen.top - 6, chosen.right + 6, chosen.bottom + 6),
                          content.getTheme().accent.argb))
        << "the page's own colour is ringed";

    // A tap beside the swatches closes them and keeps the colour.
    const Rect last = sheet.findPart("swatch " + std::to_string(count));
    const Point beside(last.right + 20 > 1000 ? 500 : last.right + 20, 620);
    mouse(MouseEvent::kMouseDown, beside);
    mouse(MouseEvent::kMouseUp, beside);
    EXPECT_TRUE(sheet.findPart("swatch 1").isEmpty());
    EXPECT_FALSE(sheet.findPart("colour").isEmpty());
    Variant color;
    group(2).getItemAttribute(color, "color");
    EXPECT_EQ(uint32(color.asLargeInt()), colours[1]);

    // The last colour picked: on the page, its buttons and their faces.
    tap("colour");
    tap("swatch " + std::to_string(count));
    group(2).getItemAttribute(color, "color");
    EXPECT_EQ(uint32(color.asLargeInt()), colours.back());
    for (int32 i = 0; i < group(2).countItems(); i++) {
        group(2).getItemAt(i)->getItemAttribute(color, "color");
        EXPECT_EQ(uint32(color.asLargeInt()), colours.back()) << i;
    }
    EXPECT_TRUE(drawnWith(sheet.findPart("tab 3"), colours.back()));
    EXPECT_TRUE(drawnWith(sheet.findPart("button 1"), colours.back()));

    // Edit mode ending takes the swatches away.
    tap("colour");
    ASSERT_FALSE(sheet.findPart("swatch 1").isEmpty());
    commands().findParameter("editMode")->setValue(Variant(int64(0)), true);
    sheet.follow(client.get());
    EXPECT_TRUE(sheet.findPart("swatch 1").isEmpty());
}

// What a person sees of the swatches: the page's colours over the grid, its own ringed.
TEST_F(CommandBarSheetTest, TheSwatchesMatchTheirGoldenImage) {
    IParameter* edit =
        commands().findChildComponent(String::fromASCII("inspector"))->findParameter("editColor");
    auto palette = queryInterfacePtr<IColorPalette>(queryInterfacePtr<IPaletteProvider>(edit)->getPalette());
    ASSERT_TRUE(palette);
    // A palette of 30 colours as the skin's 5 by 6 grid gives, for this test only.
    std::vector<Color> kept;
    for (int32 i = 0; i < palette->countColors(); i++) {
        Color colour;
        palette->getColorAt(colour, i);
        kept.push_back(colour);
    }
    palette->removeAll();
    for (int32 i = 0; i < 30; i++)
        palette->addColor(
            Color(uint8(40 + (i % 5) * 50), uint8(200 - (i / 5) * 30), uint8(60 + (i % 3) * 70)));
    struct Restore {
        IColorPalette& palette;
        const std::vector<Color>& colours;
        ~Restore() {
            palette.removeAll();
            for (const Color& colour : colours)
                palette.addColor(colour);
        }
    } restore{*palette, kept};
    tap("edit");
    tap("tab 2");
    tap("colour");
    tap("swatch 7");
    tap("colour");
    auto port = adopt(CreateCairoImagePort(1024, 640, 1));
    ASSERT_TRUE(port);
    content.draw(*port, true);
    EXPECT_TRUE(Quorix::Test::matchesGolden(
        *port, std::string(TESSALY_DATA_DIR) + "/window/command_bar_swatches.png"));
}

TEST_F(CommandBarSheetTest, TheSheetGoesWithCloseAndWithItsHost) {
    const int32 children = content.getRoot().countChildren();
    EXPECT_FALSE(sheet.handleWheel(MouseWheelEvent(Point(500, 300), 0, 1))) << "no list to scroll";
    tap("close");
    EXPECT_FALSE(sheet.isOpen());
    EXPECT_EQ(content.getRoot().countChildren(), children - 1);
    ASSERT_TRUE(sheet.open(client.get(), content.getRoot(), kSheetArea, content.getTheme()));
    sheet.follow(client.get());
    EXPECT_TRUE(sheet.isOpen());
    sheet.follow(nullptr);
    EXPECT_FALSE(sheet.isOpen());
    EXPECT_EQ(content.getRoot().countChildren(), children - 1);
    // A panel without a command bar opens none.
    auto bare = adopt(new Component(String::fromASCII("bare")));
    EXPECT_FALSE(sheet.open(bare.get(), content.getRoot(), kSheetArea, content.getTheme()));
}

// The open sheet leaves the title bar to the page: its buttons take their presses, also after
// a new size, which keeps the sheet below it. Escape closes what is open over the bar first (the
// context menu, the title being renamed), then the sheet.
TEST_F(CommandBarSheetTest, TheTitleBarStaysUsableAndEscapeClosesTheSheet) {
    auto pressBack = [&] {
        const Rect back = content.findControl("back");
        ASSERT_FALSE(back.isEmpty());
        const Point middle(back.left + back.getWidth() / 2, back.top + back.getHeight() / 2);
        content.handleMouse(MouseEvent(MouseEvent::kMouseDown, middle, kLeftButton));
        content.handleMouse(MouseEvent(MouseEvent::kMouseUp, middle));
    };
    pressBack();
    EXPECT_EQ(backs, 1);
    for (const auto& [width, height] : {std::pair<int32, int32>{480, 800}, {1280, 800}, {1024, 640}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        content.setSize(width, height);
        wait(50);
        EXPECT_EQ(sheet.getView()->getSize(), (Rect{0, PageLayout::kBarHeight, width, height}));
        for (const std::string& name : sheet.getPartNames())
            EXPECT_GE(sheet.findPart(name).top, PageLayout::kBarHeight) << name;
        const int32 before = backs;
        pressBack();
        EXPECT_EQ(backs, before + 1);
    }
    EXPECT_TRUE(sheet.isOpen());

    const KeyEvent escape(KeyEvent::kKeyDown, TextEntry::kKeyEscape, 27);
    ASSERT_TRUE(sheet.isOnTop());
    const Point button = middleOf("button 1");
    mouse(MouseEvent::kMouseDown, button, kRightButton);
    mouse(MouseEvent::kMouseUp, button);
    ASSERT_FALSE(sheet.getMenuTitles().empty());
    EXPECT_TRUE(sheet.handleKey(escape));
    EXPECT_TRUE(sheet.getMenuTitles().empty()) << "the menu closed";
    EXPECT_TRUE(sheet.isOpen());
    tap("edit");
    tap("rename");
    ASSERT_FALSE(sheet.getEntryText().empty());
    EXPECT_TRUE(sheet.handleKey(escape));
    EXPECT_TRUE(sheet.getEntryText().empty()) << "the renaming ended";
    EXPECT_TRUE(sheet.isOpen());
    EXPECT_FALSE(sheet.handleKey(KeyEvent(KeyEvent::kKeyDown, 'x', 'x')));
    EXPECT_TRUE(sheet.isOpen());
    EXPECT_TRUE(sheet.handleKey(escape));
    EXPECT_FALSE(sheet.isOpen());
    EXPECT_FALSE(sheet.handleKey(escape)) << "closed: no more";
    EXPECT_EQ(backs, 4) << "Escape is not Back while the sheet is open";
}

// The host's list: three categories of five commands, more rows than the sheet shows.
class CommandBarChoiceTest : public CommandBarSheetTest {
protected:
    void SetUp() override {
        CommandBarSheetTest::SetUp();
        std::vector<AdvisedCommand> list;
        for (const char* category : {"Transport", "Marker", "Zoom"})
            for (const char* name : {"One", "Two", "Three", "Four", "Five"})
                list.push_back({String::fromASCII(category), String::fromASCII(name),
                                String::fromASCII((std::string(category) + " " + name).c_str())});
        MessageAttributes message(MessageName::kAdviseCommands);
        writeAdvisedCommands(message, list);
        client->adviseCommands(&message);
        sheet.follow(client.get());
    }
    std::vector<std::string> command(ICommandBarItem& button) {
        return {attribute(button, "commandCategory"), attribute(button, "commandName"),
                attribute(button, "title")};
    }
};

// A tap on a button in edit mode lists the host's commands; the one tapped becomes the
// button's, which a tap outside edit mode then sends.
TEST_F(CommandBarChoiceTest, ATapInEditModeChoosesTheButtonsCommand) {
    tap("edit");
    tap("button 1");
    ASSERT_TRUE(sheet.isChoosing());
    EXPECT_TRUE(bar().getSelector()->isChoosing());
    // Categories as headings, then their commands in the host's order, touch-sized rows.
    EXPECT_EQ(sheet.findPart("command Transport/One"), Rect(8, 180, 1016, 232));
    EXPECT_EQ(sheet.findPart("command Transport/Two"), Rect(8, 236, 1016, 288));
    EXPECT_EQ(sheet.findPart("command Marker/One"), Rect(8, 516, 1016, 568));
    EXPECT_TRUE(sheet.findPart("tab 1").isEmpty()) << "the list covers the sheet";
    tap("command Marker/One");
    EXPECT_FALSE(sheet.isChoosing());
    EXPECT_FALSE(bar().getSelector()->isChoosing());
    ICommandBarItem& button = *group(0).getItemAt(0);
    EXPECT_EQ(command(button), (std::vector<std::string>{"Marker", "One", "Marker One"}));
    tap("edit");
    const size_t before = net.sent.size();
    tap("button 1");
    EXPECT_EQ(sentSince(before), (std::vector<Sent>{{"Marker", "One"}}));
}

// The command list and the palette's colours at every window size, dark and light: their parts
// inside the window, none over another, each a finger wide, every text readable.
TEST_F(CommandBarChoiceTest, TheCommandListAndTheColoursFitEverySizeInBothSchemes) {
    // A palette of thirty, when the host gave none: rows of swatches wrap.
    IParameter* edit =
        commands().findChildComponent(String::fromASCII("inspector"))->findParameter("editColor");
    auto palette = queryInterfacePtr<IColorPalette>(queryInterfacePtr<IPaletteProvider>(edit)->getPalette());
    ASSERT_TRUE(palette);
    for (uint32 i = uint32(palette->countColors()); i < 30; i++)
        palette->addColor(Color(0xFF000000u | (i * 0x081018u)));
    for (const Quorix::Test::FitSize& size : Quorix::Test::kFitSizes) {
        for (bool dark : {true, false}) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) +
                         (dark ? " dark" : " light"));
            const Rect page{0, 0, size.width, size.height};
            content.setTheme(PageTheme::make(dark));
            sheet.setTheme(content.getTheme());
            content.setSize(size.width, size.height);
            wait(50);
            auto expectFit = [&](const char* state, const char* wanted) {
                SCOPED_TRACE(state);
                std::vector<std::pair<std::string, Rect>> parts;
                for (const std::string& name : sheet.getPartNames()) {
                    parts.emplace_back(name, sheet.findPart(name));
                    Quorix::Test::expectTouchSized(parts.back().second, name);
                }
                Quorix::Test::expectTidyParts(parts, page, {});
                EXPECT_FALSE(sheet.findPart(wanted).isEmpty()) << wanted;
                Quorix::Test::expectReadableTexts(content, page);
            };
            tap("edit");
            tap("button 1");
            ASSERT_TRUE(sheet.isChoosing());
            expectFit("command list", "command Transport/One");
            tap("cancel");
            tap("tab 2");
            tap("colour");
            expectFit("colours", "swatch 1");
            const Point outside(size.width - 4, size.height - 4);
            mouse(MouseEvent::kMouseDown, outside);
            mouse(MouseEvent::kMouseUp, outside);
            ASSERT_TRUE(sheet.findPart("swatch 1").isEmpty());
            tap("edit");
        }
    }
}

// "Cancel", and the sheet closing meanwhile, leave the button as it was; the next tap opens
// the list again.
TEST_F(CommandBarChoiceTest, CancelAndClosingLeaveTheButton) {
    ICommandBarItem& button = *group(0).getItemAt(1);
    const std::vector<std::string> was = command(button);
    tap("edit");
    tap("button 2");
    ASSERT_TRUE(sheet.isChoosing());
    tap("cancel");
    EXPECT_FALSE(sheet.isChoosing());
    EXPECT_FALSE(bar().getSelector()->isChoosing());
    EXPECT_EQ(command(button), was);
    tap("button 2");
    ASSERT_TRUE(sheet.isChoosing());
    sheet.close();
    EXPECT_FALSE(bar().getSelector()->isChoosing());
    EXPECT_EQ(command(button), was);
    // Without a sheet the choice cannot start, and nothing waits for it.
    bar().getSelector()->selectCommand(dynamic_cast<CommandBarItem*>(&button));
    EXPECT_FALSE(bar().getSelector()->isChoosing());
}

// The list scrolls with a drag and stops at its ends; a drag chooses nothing.
TEST_F(CommandBarChoiceTest, TheListScrollsByADrag) {
    tap("edit");
    tap("button 1");
    ASSERT_TRUE(sheet.isChoosing());
    EXPECT_TRUE(sheet.findPart("command Zoom/Five").isEmpty());
    const Rect first = sheet.findPart("command Transport/Two");
    drag(Point(500, 400), Point(500, 300));
    EXPECT_TRUE(sheet.isChoosing());
    Rect moved = first;
    moved.offset(0, -100);
    EXPECT_EQ(sheet.findPart("command Transport/Two"), moved);
    // 18 rows of 56 in 508 pixels: 500 at most.
    drag(Point(500, 500), Point(500, 100));
    EXPECT_EQ(sheet.findPart("command Zoom/Five"), Rect(8, 576, 1016, 628));
    drag(Point(500, 200), Point(500, 600));
    drag(Point(500, 200), Point(500, 600));
    EXPECT_EQ(sheet.findPart("command Transport/One"), Rect(8, 180, 1016, 232));
    EXPECT_TRUE(sheet.isChoosing()) << "a drag chooses nothing";
    // The wheel: a row per line.
    EXPECT_TRUE(sheet.handleWheel(MouseWheelEvent(Point(500, 300), 0, 2)));
    EXPECT_EQ(sheet.findPart("command Transport/Three"), Rect(8, 180, 1016, 232));
    sheet.handleWheel(MouseWheelEvent(Point(500, 300), 0, 40));
    EXPECT_EQ(sheet.findPart("command Zoom/Five"), Rect(8, 576, 1016, 628));
    tap("command Zoom/Five");
    EXPECT_EQ(command(*group(0).getItemAt(0)), (std::vector<std::string>{"Zoom", "Five", "Zoom Five"}));
}

// The open sheet takes the page's new colours (the luminance typed or chosen meanwhile).
TEST_F(CommandBarSheetTest, TheOpenSheetTakesThePagesNewColours) {
    const Rect close = sheet.findPart("close");
    ASSERT_FALSE(close.isEmpty());
    for (const bool dark : {false, true, false}) {
        const PageTheme theme = PageTheme::make(dark);
        content.setTheme(theme);
        sheet.setTheme(theme);
        EXPECT_TRUE(drawnWith(close, theme.button.argb)) << dark;
        EXPECT_FALSE(drawnWith(close, PageTheme::make(!dark).button.argb)) << dark;
    }
}

// In the title being edited a double tap selects the word under it and typing replaces it; taps
// too far apart only place the caret.
TEST_F(CommandBarSheetTest, ADoubleTapInTheTitleSelectsAWord) {
    tap("edit");
    tap("tab 3");
    tap("rename");
    key(0xFF57, 0);  // End
    type(u" desk");
    ASSERT_EQ(sheet.getEntryText(), "Console desk");
    const Rect entry = sheet.findPart("entry");
    ASSERT_FALSE(entry.isEmpty());
    // The middle of "desk" as the window's port measures the line.
    auto measure = adopt(CreateCairoImagePort(1, 1, 1));
    ASSERT_TRUE(measure);
    const Font font = fontOf(18);
    const int32 x = entry.left + TextEntry::kInset +
                    (measure->measureString(textOf("Console "), font).x +
                     measure->measureString(textOf("Console desk"), font).x) /
                        2;
    auto tapAt = [&](int64 after) {
        events->advanceTime(after);
        const Point where(x, entry.top + entry.getHeight() / 2);
        mouse(MouseEvent::kMouseDown, where, kLeftButton);
        mouse(MouseEvent::kMouseUp, where);
    };
    tapAt(0);
    EXPECT_EQ(sheet.getEntryCaret(), 10) << "a tap places the caret";
    tapAt(TextEntry::kDoubleTapTime + 1);
    EXPECT_EQ(sheet.getEntrySelection(), "") << "too slow for a double tap";
    tapAt(100);
    EXPECT_EQ(sheet.getEntrySelection(), "desk");
    type(u"top");
    EXPECT_EQ(sheet.getEntryText(), "Console top");
}

// "Rename" edits the shown page's title, the context menu's "Rename" a button's; the titles go
// into the bar and its stored form when edit mode ends.
TEST_F(CommandBarSheetTest, RenameEditsThePagesAndAButtonsTitle) {
    tap("edit");
    tap("tab 3");
    tap("rename");
    EXPECT_EQ(sheet.getEntryText(), "Console");
    EXPECT_EQ(sheet.getEntryCaret(), 7);
    EXPECT_FALSE(sheet.findPart("entry").isEmpty());
    EXPECT_TRUE(sheet.findPart("tab 1").isEmpty()) << "the rest waits while a title is edited";
    key(0xFF50, 0);  // Home
    type(u"Big ");
    key(0xFF57, 0);  // End
    key(0xFF08, 8);  // BackSpace
    type(u"\u00E9");
    EXPECT_EQ(sheet.getEntryText(), "Big Consol\xC3\xA9");
    EXPECT_EQ(sheet.getEntryCaret(), 12);
    key(0xFF0D, 13);  // Return
    EXPECT_EQ(sheet.getEntryText(), "");
    EXPECT_EQ(attribute(group(2), "title"), "Big Consol\xC3\xA9");
    EXPECT_FALSE(sheet.findPart("tab 1").isEmpty());
    // Escape and "Cancel" keep the title.
    tap("rename");
    type(u"xyz");
    key(0xFF1B, 27);  // Escape
    tap("rename");
    type(u"xyz");
    tap("cancel");
    EXPECT_EQ(attribute(group(2), "title"), "Big Consol\xC3\xA9");
    // A button from its menu, confirmed with "OK".
    const Point button = middleOf("button 2");
    mouse(MouseEvent::kMouseDown, button, kRightButton);
    mouse(MouseEvent::kMouseUp, button);
    ASSERT_EQ(sheet.getMenuTitles(), (std::vector<std::string>{"Delete", "Rename"}));
    tap("menu 2");
    const std::string title = attribute(*group(2).getItemAt(1), "title");
    EXPECT_EQ(sheet.getEntryText(), title);
    type(u" 2");
    tap("ok");
    EXPECT_EQ(attribute(*group(2).getItemAt(1), "title"), title + " 2");
    // An item that goes while its title is edited: nothing else takes the title.
    const Point first = middleOf("button 1");
    mouse(MouseEvent::kMouseDown, first, kRightButton);
    mouse(MouseEvent::kMouseUp, first);
    tap("menu 2");
    ASSERT_TRUE(bar().getModel().removeItem(dynamic_cast<CommandBarItem*>(group(2).getItemAt(0))));
    std::vector<std::string> kept = titles(group(2));
    type(u"gone");
    key(0xFF0D, 13);
    EXPECT_EQ(titles(group(2)), kept);
    // Leaving edit mode writes the bar.
    tap("edit");
    const std::string stored = storedBar();
    EXPECT_NE(stored.find("<CommandBar.Group title=\"Big Consol\xC3\xA9\""), std::string::npos) << stored;
    EXPECT_NE(stored.find(" title=\"" + title + " 2\""), std::string::npos) << stored;
}

// In edit mode a button dropped on another cell, or a tab on another tab, moves there; the item
// follows the pointer while it is dragged. Outside edit mode a drag moves nothing.
TEST_F(CommandBarSheetTest, ADragInEditModeMovesButtonsAndPages) {
    tap("edit");
    std::vector<std::string> order = titles(group(0));
    const Rect first = sheet.findPart("button 1");
    const Point from = middleOf("button 1");
    const Point to = middleOf("button 3");
    mouse(MouseEvent::kMouseDown, from);
    mouse(MouseEvent::kMouseMove, Point(from.x + 30, from.y + 20));
    Rect followed = first;
    followed.offset(30, 20);
    bool follows = false;
    for (const auto& face : drawnFaces())
        follows = follows || face.first == followed;
    EXPECT_TRUE(follows);
    mouse(MouseEvent::kMouseMove, to);
    mouse(MouseEvent::kMouseUp, to);
    std::vector<std::string> expected = order;
    std::rotate(expected.begin(), expected.begin() + 1, expected.begin() + 3);
    EXPECT_EQ(titles(group(0)), expected);
    // Backwards: the last button onto the first cell.
    const int32 buttons = group(0).countItems() - 1;  // the "+" cell's placeholder last
    drag(middleOf("button " + std::to_string(buttons)), middleOf("button 1"));
    std::rotate(expected.begin(), expected.begin() + (buttons - 1), expected.begin() + buttons);
    EXPECT_EQ(titles(group(0)), expected);
    // A page: the first tab onto the second; the moved page stays shown.
    const std::string page1 = attribute(group(0), "title"), page2 = attribute(group(1), "title");
    drag(middleOf("tab 1"), middleOf("tab 2"));
    EXPECT_EQ(attribute(group(0), "title"), page2);
    EXPECT_EQ(attribute(group(1), "title"), page1);
    EXPECT_EQ(sheet.getPage(), 1);
    // Dropped on the "+" cell or outside, nothing moves.
    order = titles(group(1));
    drag(middleOf("button 1"), middleOf("add button"));
    drag(middleOf("button 1"), Point(500, 90));
    EXPECT_EQ(titles(group(1)), order);
    // Outside edit mode.
    tap("edit");
    const size_t before = net.sent.size();
    drag(middleOf("button 1"), middleOf("button 2"));
    EXPECT_EQ(titles(group(1)), order);
    EXPECT_TRUE(sentSince(before).empty());
}

// A press held 500 ms, or a secondary press, on a button or a tab shows its menu at the press;
// a tap on an entry runs it, one outside closes the menu.
TEST_F(CommandBarSheetTest, AHeldOrSecondaryPressShowsTheContextMenu) {
    tap("edit");
    const std::string second = attribute(*group(0).getItemAt(1), "title");
    const int32 items = group(0).countItems();
    // Button 2 is {176, 184, 336, 288}: the menu's rows of 280 by 56 from its middle down.
    const Point middle = middleOf("button 2");
    ASSERT_EQ(middle, Point(256, 236));
    bool told = false;
    sheet.setChangeHandler([&told] { told = true; });
    mouse(MouseEvent::kMouseDown, middle);
    hold(499);
    EXPECT_TRUE(sheet.getMenuTitles().empty());
    EXPECT_FALSE(told);
    hold(1);
    ASSERT_EQ(sheet.getMenuTitles(), (std::vector<std::string>{"Delete", "Rename"}));
    EXPECT_TRUE(told) << "the window draws the menu without waiting for an event";
    mouse(MouseEvent::kMouseUp, middle);
    EXPECT_EQ(sheet.findPart("menu 1"), Rect(256, 236, 536, 292));
    EXPECT_EQ(sheet.findPart("menu 2"), Rect(256, 292, 536, 348));
    EXPECT_TRUE(drawnWith(Rect(258, 238, 534, 290), content.getTheme().row.argb));
    EXPECT_EQ(group(0).countItems(), items) << "the release after the hold runs nothing";
    tap("menu 1");
    EXPECT_TRUE(sheet.getMenuTitles().empty());
    ASSERT_EQ(group(0).countItems(), items - 1);
    EXPECT_NE(attribute(*group(0).getItemAt(1), "title"), second);
    // A press that moves before the time is up is a drag, not a menu.
    mouse(MouseEvent::kMouseDown, middle);
    mouse(MouseEvent::kMouseMove, Point(middle.x + 40, middle.y));
    hold(600);
    EXPECT_TRUE(sheet.getMenuTitles().empty());
    mouse(MouseEvent::kMouseUp, Point(middle.x + 40, middle.y));
    // Outside edit mode, a secondary press on a tab near the right edge: the menu stays inside
    // the sheet; a tap outside closes it and deletes nothing.
    tap("edit");
    const Point tab = middleOf("tab 12");
    const Point outside = middleOf("close");
    mouse(MouseEvent::kMouseDown, tab, kRightButton);
    mouse(MouseEvent::kMouseUp, tab);
    ASSERT_EQ(sheet.getMenuTitles(),
              (std::vector<std::string>{"Delete Page \"" + attribute(group(11), "title") + "\""}));
    EXPECT_EQ(sheet.findPart("menu 1"), Rect(736, 86, 1016, 142));
    const int32 pages = root().countItems();
    mouse(MouseEvent::kMouseDown, outside);
    mouse(MouseEvent::kMouseUp, outside);
    EXPECT_TRUE(sheet.isOpen()) << "the tap outside only closed the menu";
    EXPECT_TRUE(sheet.getMenuTitles().empty());
    EXPECT_EQ(root().countItems(), pages);
    // The sheet may close with its menu open.
    mouse(MouseEvent::kMouseDown, tab, kRightButton);
    mouse(MouseEvent::kMouseUp, tab);
    ASSERT_FALSE(sheet.getMenuTitles().empty());
    sheet.close();
    EXPECT_TRUE(sheet.getMenuTitles().empty());
}

}  // namespace command_bar_sheet_test
