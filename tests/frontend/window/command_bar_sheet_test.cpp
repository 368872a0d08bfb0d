// The command bar sheet over the host page, with a DAW client root on the in-memory network:
// its tabs and buttons where the layout puts them and in the bar's colours, the grid scaled by
// the bar's layout view, taps that send the buttons' commands as "InvokeCommand", and edit
// mode adding buttons and pages and recolouring a page through the bar's own operations.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "memory_network.h"
#include "quorix/gui/commandbar.h"
#include "quorix/gui/graphics.h"
#include "quorix/model/componentbuilder.h"
#include "quorix/object/startup.h"
#include "quorix/params/objectparams.h"
#include "quorix/protocol/messagenames.h"
#include "quorix/protocol/messages.h"
#include "quorix/server/serverroot.h"
#include "tessaly/daw/dawclient.h"
#include "tessaly/window/commandbarview.h"
#include "tessaly/window/pageviews.h"
#include "temporary_folder.h"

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
    PageContent content{kSheetPage, PageActions()};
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
        auto model = queryInterfacePtr<ICommandBarModel>(commands().getObject("commandBar", ICommandBarModel::iid));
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

// Twelve pages as tabs of 84 across the sheet, the grid below the tools: rows of
// (472 - 47) / 4 = 106 pixels (scale 106 / 111), six columns of 169 on 1024 pixels.
TEST_F(CommandBarSheetTest, TabsAndButtonsAreWhereTheLayoutPutsThemInTheBarsColours) {
    const PageTheme& theme = content.getTheme();
    struct Case {
        const char* part;
        Rect rect;
        uint32 color;
    };
    const Case cases[] = {
        {"tab 1", {8, 64, 84, 112}, 0xFF88816Cu},  // the first page's colour (once the host sent none)
        {"tab 12", {932, 64, 1008, 112}, 0xFF3D6582u},
        {"button 1", {8, 176, 169, 274}, 0xFF88816Cu},
        {"button 6", {853, 176, 1014, 274}, 0xFF88816Cu},
        {"button 7", {8, 282, 169, 380}, 0xFF88816Cu},
        {"close", {888, 120, 1016, 168}, theme.button.argb},
        {"edit", {752, 120, 880, 168}, theme.button.argb},
    };
    // The first start copies the default pages without their colours: give them theirs.
    Component* inspector = commands().findChildComponent(String::fromASCII("inspector"));
    ASSERT_NE(inspector, nullptr);
    for (auto [index, argb] : {std::pair<int32, uint32>{0, 0xFF88816Cu}, {11, 0xFF3D6582u}}) {
        ASSERT_TRUE(inspector->setProperty("item", Variant(String::fromUTF8(attribute(group(index), "id").c_str()))));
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

// A tap sends the button's command; tabs choose the page whose buttons show.
TEST_F(CommandBarSheetTest, ATapSendsTheButtonsCommand) {
    struct Case {
        const char* tab;
        const char* button;
        int32 group;
        int32 item;
    };
    const Case cases[] = {{"tab 1", "button 1", 0, 0}, {"tab 1", "button 2", 0, 1}, {"tab 3", "button 1", 2, 0},
                          {"tab 12", "button 4", 11, 3}};
    for (const Case& test : cases) {
        tap(test.tab);
        ICommandBarItem& button = *group(test.group).getItemAt(test.item);
        const size_t before = net.sent.size();
        tap(test.button);
        EXPECT_EQ(sentSince(before),
                  (std::vector<Sent>{{attribute(button, "commandCategory"), attribute(button, "commandName")}}))
            << test.tab << " " << test.button;
    }
    // A press that leaves the button before its release sends nothing.
    const Rect first = sheet.findPart("button 1");
    const size_t before = net.sent.size();
    content.handleMouse(MouseEvent(MouseEvent::kMouseDown, Point(first.left + 4, first.top + 4), kLeftButton));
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
    // A new page before the "+" tab, titled by the count.
    tap("add page");
    ASSERT_EQ(root().countItems(), 14);  // 13 pages and the placeholder
    EXPECT_EQ(attribute(group(12), "title"), "Page 13");
    EXPECT_FALSE(sheet.findPart("tab 13").isEmpty());
    // "Colour": the palette's colour after the page's, on the page and its buttons.
    IParameter* edit = commands().findChildComponent(String::fromASCII("inspector"))->findParameter("editColor");
    auto palette = queryInterfacePtr<IColorPalette>(queryInterfacePtr<IPaletteProvider>(edit)->getPalette());
    ASSERT_TRUE(palette);
    if (palette->countColors() == 0)
        for (uint32 argb : {0xFF102030u, 0xFF405060u, 0xFF708090u})
            palette->addColor(Color(argb));
    Color first, second;
    palette->getColorAt(first, 0);
    palette->getColorAt(second, 1);
    tap("tab 2");
    tap("colour");
    Variant color;
    ASSERT_TRUE(group(1).getItemAttribute(color, "color"));
    EXPECT_EQ(uint32(color.asLargeInt()), first.argb);
    tap("colour");
    group(1).getItemAttribute(color, "color");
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

TEST_F(CommandBarSheetTest, TheSheetGoesWithCloseAndWithItsHost) {
    const int32 children = content.getRoot().countChildren();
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

}  // namespace command_bar_sheet_test
