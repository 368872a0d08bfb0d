// The command bar in a DAW client connected to a host on the in-memory network: the commands
// it sends ("InvokeCommand"), those it refuses, the host's advised commands, editing, and the
// command selector's states.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "daw_host_session.h"
#include "log_capture.h"
#include "memory_network.h"
#include "quorix/model/componentbuilder.h"
#include "quorix/server/serverroot.h"
#include "quorix/client/pagescomponent.h"
#include "quorix/gui/appservices.h"
#include "quorix/gui/colorpalette.h"
#include "quorix/gui/contextmenu.h"
#include "quorix/object/module.h"
#include "quorix/translation.h"
#include "quorix/params/listparam.h"
#include "quorix/protocol/advisedcommands.h"
#include "quorix/protocol/messagenames.h"
#include "quorix/protocol/messages.h"
#include "quorix/storage/asyncoperation.h"
#include "quorix/storage/settings.h"
#include "tessaly/commandbar/commandcomponent.h"
#include "tessaly/commandbar/commanditems.h"
#include "temporary_folder.h"
#include "test_text.h"

namespace CommandBarSessionTests {

using namespace Tessaly;
using Quorix::Test::toUTF8;

struct Sent {
    std::string category, name;
    bool hasArgs = false;
    int64 temporary = -1;
};

// A chooser that the test drives: it starts or not, and finishes with a choice or without.
class ScriptedDialog : public CommandSelectorDialog {
public:
    static inline bool canStart = true;
    static inline int32 started = 0;
    static inline AutoPtr<AsyncOperation> running;
    static inline CommandDescription choice;
    static inline bool chosen = false;

    void setCatalog(CommandCatalog*) override {}
    IAsyncOperation* runAsync(const CommandDescription&, int32) override {
        if (!canStart)
            return nullptr;
        started++;
        running = adopt(new AsyncOperation);
        running->setState(IAsyncOperation::kStarted);
        running->retain();
        return running.get();
    }
    bool getSelectedCommand(CommandDescription& out) override {
        out = choice;
        return chosen;
    }
    static AutoPtr<CommandSelectorDialog> make() { return adopt<CommandSelectorDialog>(new ScriptedDialog); }
};

class CommandBarSessionTest : public ::testing::Test, protected Tessaly::Test::DAWHostSession<> {
protected:
    Quorix::Test::TemporaryFolder folder{"commandbar-session"};
    CommandComponent* commands = nullptr;

    void SetUp() override {
        ASSERT_FALSE(folder.path.empty());
        ::setenv("TESSALY_CONTENT_DIR", (folder.path + "/content").c_str(), 1);
        ::setenv("TESSALY_SETTINGS_DIR", (folder.path + "/settings").c_str(), 1);
        ScriptedDialog::canStart = true;
        ScriptedDialog::started = 0;
        ScriptedDialog::chosen = false;
        CommandItemSelector::setDialogMaker(&ScriptedDialog::make);
        ASSERT_STREQ(buildHost(), nullptr);
        ASSERT_STREQ(connect(), nullptr);
        commands = dynamic_cast<CommandComponent*>(client->getCommands());
        ASSERT_NE(commands, nullptr);
    }
    void TearDown() override {
        close();
        CommandItemSelector::setDialogMaker(nullptr);
        ScriptedDialog::running = nullptr;
        Settings::resetUserSettings();
        ::unsetenv("TESSALY_CONTENT_DIR");
        ::unsetenv("TESSALY_SETTINGS_DIR");
    }

    // "InvokeCommand" messages the client sent from index on.
    std::vector<Sent> sentSince(std::size_t index) {
        std::vector<Sent> out;
        for (std::size_t i = index; i < net.sent.size(); i++) {
            std::vector<unsigned char> record = net.sent[i];
            auto* packet = reinterpret_cast<MessagePacket*>(record.data());
            if (record.size() < sizeof(MessagePacket) || packet->header.code != PacketCode::kMJ ||
                packet->header.sender != client->getClientId() || packet->header.receiver != host->getServerId())
                continue;
            packet->data = uint64(uintptr_t(record.data() + sizeof(MessagePacket)));
            auto message = adopt(new MessageAttributes(*packet));
            if (!isMessageID(*message, MessageName::kInvokeCommand))
                continue;
            Sent sent{message->getCString(MessageKey::kCommandCategory, Encoding::kASCII).text(),
                      message->getCString(MessageKey::kCommandName, Encoding::kASCII).text()};
            if (Attributes* args = message->getAttributes(MessageKey::kCommandArgs)) {
                sent.hasArgs = true;
                sent.temporary = args->getInt("Temporary");
            }
            out.push_back(sent);
        }
        return out;
    }

    void setEditMode(bool on) {
        commands->findParameter("editMode")->setValue(Variant(int64(on ? 1 : 0)), true);
    }
    CommandBarModel& model() { return commands->getModel(); }
    CommandBarItem* group(int32 index) { return model().getRoot().getChild(index); }
    void advise(const std::vector<AdvisedCommand>& list) {
        MessageAttributes message(MessageName::kAdviseCommands);
        writeAdvisedCommands(message, list);
        client->adviseCommands(&message);
    }
};

AdvisedCommand advised(const char* category, const char* name, const char* title) {
    return {String::fromASCII(category), String::fromASCII(name), String::fromUTF8(title)};
}

bool operator==(const Sent& a, const Sent& b) {
    return a.category == b.category && a.name == b.name && a.hasArgs == b.hasArgs && a.temporary == b.temporary;
}

// What reaches the host, by way of each of the bar's handlers.
TEST_F(CommandBarSessionTest, CommandsReachTheHostAsInvokeCommand) {
    ICommandHandler& handler = commands->getCommandHandler();
    ICommandHandler& global = commands->getGlobalCommandHandler();
    struct Case {
        ICommandHandler* handler;
        const char* category;
        const char* name;
        bool answer;
        std::vector<Sent> sent;
    };
    const Case cases[] = {
        {&handler, "Edit", "Undo", true, {{"Edit", "Undo"}}},
        {&global, "Transport", "Stop", true, {{"Transport", "Stop"}}},
        {&global, "Edit", "Undo", false, {}},  // not a host category here
        {&global, "Arranger", "Toggle Section Playback Mode", true,
         {{"Arranger", "Toggle Section Playback Mode", true, 1}}},
        {&global, "Arranger", "Toggle Section Playback Mode Loop", true,
         {{"Arranger", "Toggle Section Playback Mode Loop", true, 1}}},
        {&global, "Show", "Next Patch", true, {{"Show", "Next Patch"}}},
    };
    for (const Case& test : cases) {
        const std::size_t before = net.sent.size();
        EXPECT_EQ(test.handler->interpretCommand(CommandMsg(test.category, test.name)), test.answer) << test.name;
        EXPECT_EQ(sentSince(before), test.sent) << test.category << "/" << test.name;
    }
    // A check-only request answers and sends nothing.
    const std::size_t before = net.sent.size();
    EXPECT_TRUE(handler.interpretCommand(CommandMsg("Edit", "Redo", nullptr, CommandMsg::kCheckOnly)));
    EXPECT_TRUE(sentSince(before).empty());
}

// The command parameters send their commands, also in edit mode.
TEST_F(CommandBarSessionTest, CommandParametersSendTheirCommands) {
    struct Case {
        const char* parameter;
        Sent sent;
    };
    const Case cases[] = {{"undo", {"Edit", "Undo"}},
                          {"addInsert", {"Console", "Add Insert"}},
                          {"nextMarker", {"Marker", "Goto Next Marker"}},
                          {"editParam", {"Automation", "Show Current Parameter"}}};
    advise({advised("Edit", "Undo", "Undo")});  // a catalogue, so that edit mode counts
    setEditMode(true);
    for (const Case& test : cases) {
        IParameter* parameter = commands->findParameter(test.parameter);
        ASSERT_NE(parameter, nullptr) << test.parameter;
        const std::size_t before = net.sent.size();
        parameter->setValue(Variant(int64(1)), true);
        EXPECT_EQ(sentSince(before), std::vector<Sent>{test.sent}) << test.parameter;
    }
    setEditMode(false);
}

// In edit mode a bar button opens the selector instead of sending.
TEST_F(CommandBarSessionTest, InEditModeAButtonOpensTheSelector) {
    advise({advised("Transport", "Start", "Start")});
    CommandBarItem* button = group(0)->getChild(0);
    setEditMode(true);
    std::size_t before = net.sent.size();
    EXPECT_TRUE(commands->getCommandHandler().interpretCommand(CommandMsg("Transport", "Start", button->asUnknown())));
    EXPECT_TRUE(sentSince(before).empty());
    EXPECT_TRUE(commands->getSelector()->isChoosing());
    EXPECT_EQ(commands->getSelector()->getItem(), button);
    // A second press opens no second choice.
    commands->getCommandHandler().interpretCommand(CommandMsg("Transport", "Start", button->asUnknown()));
    EXPECT_EQ(ScriptedDialog::started, 1);
    ScriptedDialog::running->cancel();
    EXPECT_FALSE(commands->getSelector()->isChoosing());
    setEditMode(false);
    before = net.sent.size();
    commands->getCommandHandler().interpretCommand(CommandMsg("Transport", "Start", button->asUnknown()));
    EXPECT_EQ(sentSince(before), (std::vector<Sent>{{"Transport", "Start"}}));
}

// Without a client root above, nothing is sent, the drop is logged, and a check-only request
// says the command cannot be carried out.
TEST_F(CommandBarSessionTest, WithoutAHostNothingLooksLive) {
    auto alone = adopt(new CommandComponent);
    Quorix::Test::LogRecordCapture log;
    const std::size_t before = net.sent.size();
    EXPECT_FALSE(alone->getCommandHandler().interpretCommand(CommandMsg("Edit", "Undo", nullptr, CommandMsg::kCheckOnly)));
    EXPECT_TRUE(alone->getCommandHandler().interpretCommand(CommandMsg("Edit", "Undo")));
    EXPECT_EQ(net.sent.size(), before);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "1:No host connection: the command Edit/Undo is dropped");
    // The connected bar can.
    EXPECT_TRUE(commands->getCommandHandler().interpretCommand(CommandMsg("Edit", "Undo", nullptr, CommandMsg::kCheckOnly)));
}

// The host's commands give titles to the pages and buttons whose titles are not the user's.
TEST_F(CommandBarSessionTest, AdvisedTitlesFollowTheHostUnlessTheUserSetThem) {
    CommandBarItem* transport = group(0);
    CommandBarItem* start = transport->getChild(0);   // Transport/Start, title "Start"
    CommandBarItem* stop = transport->getChild(1);    // Transport/Stop
    model().setItemAttribute(stop, CommandBarKey::kTitle, Variant(String::fromASCII("Halt")));
    commands->updateItemFlags(stop);  // no catalogue yet: nothing known
    const int64 revision = transport->getInt(CommandBarKey::kRevision);
    advise({advised("Transport", "Start", "Los"), advised("Transport", "Stop", "Halt")});
    EXPECT_EQ(toUTF8(start->getText(CommandBarKey::kTitle)), "Los");
    // "Halt" is now the host's title as well: the button follows it from here on.
    commands->updateItemFlags(stop);
    EXPECT_EQ(stop->getInt(CommandBarKey::kFlags) & 1, 0);
    // A title of the user's own stays.
    model().setItemAttribute(start, CommandBarKey::kTitle, Variant(String::fromASCII("Go")));
    commands->updateItemFlags(start);
    EXPECT_EQ(start->getInt(CommandBarKey::kFlags) & 1, 1);
    advise({advised("Transport", "Start", "Start!")});
    EXPECT_EQ(toUTF8(start->getText(CommandBarKey::kTitle)), "Go");
    EXPECT_EQ(transport->getInt(CommandBarKey::kRevision), revision);
}

// The selector's states: idle, choosing, and back to idle whatever the dialog does.
TEST_F(CommandBarSessionTest, TheSelectorAlwaysReturnsToIdle) {
    CommandItemSelector& selector = *commands->getSelector();
    CommandBarItem* button = group(0)->getChild(0);
    const std::string before = toUTF8(button->getText(CommandBarKey::kTitle));
    struct Case {
        const char* what;
        bool canStart;
        int32 finish;  // the state the dialog ends in
        bool chosen;
        const char* category;
        const char* name;
        std::string title;  // afterwards
    };
    const Case cases[] = {
        {"cannot start", false, 0, false, "", "", before},
        {"fails", true, IAsyncOperation::kFailed, true, "Edit", "Undo", before},
        {"cancelled", true, IAsyncOperation::kCanceled, false, "", "", before},
        {"the same command", true, IAsyncOperation::kCompleted, true, "Transport", "Start", before},
        {"another command", true, IAsyncOperation::kCompleted, true, "Edit", "Redo", "Redo!"},
    };
    for (const Case& test : cases) {
        ScriptedDialog::canStart = test.canStart;
        ScriptedDialog::chosen = test.chosen;
        ScriptedDialog::choice = {test.category, test.name, String::fromASCII("Redo!")};
        selector.selectCommand(button);
        if (test.canStart) {
            EXPECT_TRUE(selector.isChoosing()) << test.what;
            ScriptedDialog::running->setState(test.finish);
        }
        EXPECT_FALSE(selector.isChoosing()) << test.what;
        EXPECT_EQ(toUTF8(button->getText(CommandBarKey::kTitle)), test.title) << test.what;
    }
    EXPECT_EQ(toUTF8(button->getText(CommandBarKey::kCommandName)), "Redo");
}

// Editing: adding buttons and pages before their placeholders, deleting, and leaving edit
// mode with "Back", which writes the bar.
TEST_F(CommandBarSessionTest, EditingAddsAndDeletesItems) {
    ScriptedDialog::canStart = false;
    setEditMode(true);
    CommandBarItem& root = model().getRoot();
    const int32 pages = root.countChildren();  // 12 and the placeholder
    auto send = [&](const std::string& name) {
        return commands->interpretCommand(CommandMsg("CommandBar", MutableCString(name.c_str())));
    };
    // A page: titled by the count, before the placeholder, with its own placeholder.
    const std::string addGroup = "addGroup:" + toUTF8(root.getLastChild()->getId());
    EXPECT_TRUE(send(addGroup));
    ASSERT_EQ(root.countChildren(), pages + 1);
    CommandBarItem* page = root.getChild(pages - 1);
    EXPECT_EQ(toUTF8(page->getText(CommandBarKey::kTitle)), "Page 13");
    EXPECT_TRUE(page->getLastChild()->isType(CommandBarType::kAddItem));
    EXPECT_EQ(commands->getPages()->getPages()->countEntries(), 13);
    // A button in it: the first palette colour when the page has none.
    EXPECT_TRUE(send("addItem:" + toUTF8(page->getLastChild()->getId())));
    ASSERT_EQ(page->countChildren(), 2);
    EXPECT_TRUE(page->getChild(0)->isType(CommandBarType::kButton));
    EXPECT_EQ(uint32(page->getChild(0)->getInt(CommandBarKey::kColor)), CommandPaletteHolder::getFirstColor());
    // Unknown ids change nothing but are handled.
    EXPECT_TRUE(send("addItem:nothing"));
    EXPECT_TRUE(send("deleteItem:nothing"));
    EXPECT_EQ(root.countChildren(), pages + 1);
    // Deleting a page asks first: "no" keeps it, "yes" removes it.
    GetAlertService()->reset();
    GetAlertService()->queueAnswer(IAlertService::kNo);
    EXPECT_TRUE(send("deleteItem:" + toUTF8(page->getId())));
    GetSignalHandler()->flush();
    EXPECT_FALSE(commands->isAsking());
    EXPECT_EQ(root.countChildren(), pages + 1);
    String shown;
    int32 type = 0;
    ASSERT_TRUE(GetAlertService()->getShown(shown, type, 0));
    EXPECT_EQ(toUTF8(shown), "Do you want to delete this page?\nPage 13");
    GetAlertService()->queueAnswer(IAlertService::kYes);
    EXPECT_TRUE(send("deleteItem:" + toUTF8(page->getId())));
    GetSignalHandler()->flush();
    EXPECT_EQ(root.countChildren(), pages);
    EXPECT_EQ(commands->getPages()->getPages()->countEntries(), 12);
    // A button goes without a question.
    CommandBarItem* first = group(0);
    const int32 buttons = first->countChildren();
    EXPECT_TRUE(send("deleteItem:" + toUTF8(first->getChild(0)->getId())));
    EXPECT_EQ(first->countChildren(), buttons - 1);
    GetAlertService()->reset();
    // "Back" ends edit mode and writes the bar; outside edit mode it is not handled here.
    EXPECT_TRUE(commands->interpretCommand(CommandMsg("Navigation", "Back")));
    EXPECT_FALSE(commands->isEditing());
    EXPECT_EQ(commands->getLastSaveError().code, Error::kNone);
    EXPECT_FALSE(commands->interpretCommand(CommandMsg("Navigation", "Back")));
}

// The texts of editing are those of the translation scope "Edit" in the application's table,
// read at each use.
TEST_F(CommandBarSessionTest, EditingSpeaksTheApplicationsLanguage) {
    ITranslationTable* saved = getApplicationTranslationTable();
    ITranslationTable* german = CreateTranslationTable();
    ASSERT_NE(german, nullptr);
    const std::pair<const char*, const char*> texts[] = {
        {"Page", "Seite"},
        {"Delete", "L\u00F6schen"},
        {"Delete Page", "Seite l\u00F6schen"},
        {"Do you want to delete this page?", "Diese Seite l\u00F6schen?"},
        {"Are you sure you want to revert all changes?", "Alle \u00C4nderungen verwerfen?"},
    };
    for (const auto& [english, translated] : texts)
        german->addString("Edit", english, String::fromUTF8(translated));
    german->addString("Other", "Page", String::fromASCII("wrong scope"));
    setApplicationTranslationTable(german);

    ScriptedDialog::canStart = false;
    setEditMode(true);
    CommandBarItem& root = model().getRoot();
    const int32 pages = root.countChildren();
    EXPECT_TRUE(commands->interpretCommand(
        CommandMsg("CommandBar", MutableCString(("addGroup:" + toUTF8(root.getLastChild()->getId())).c_str()))));
    CommandBarItem* page = root.getChild(pages - 1);
    EXPECT_EQ(toUTF8(page->getText(CommandBarKey::kTitle)), "Seite 13");
    EXPECT_TRUE(commands->interpretCommand(
        CommandMsg("CommandBar", MutableCString(("addItem:" + toUTF8(page->getLastChild()->getId())).c_str()))));

    auto menuTitle = [&](CommandBarItem* item) {
        auto menu = adopt(CreateContextMenu(item->asUnknown()));
        commands->appendContextMenu(*menu);
        ContextMenuItem entry;
        return menu->getItem(entry, 0) ? toUTF8(entry.title) : std::string();
    };
    EXPECT_EQ(menuTitle(page->getChild(0)), "L\u00F6schen");
    EXPECT_EQ(menuTitle(page), "Seite l\u00F6schen \"Seite 13\"");

    GetAlertService()->reset();
    GetAlertService()->queueAnswer(IAlertService::kNo);
    GetAlertService()->queueAnswer(IAlertService::kNo);
    EXPECT_TRUE(commands->interpretCommand(
        CommandMsg("CommandBar", MutableCString(("deleteItem:" + toUTF8(page->getId())).c_str()))));
    GetSignalHandler()->flush();
    EXPECT_TRUE(commands->interpretCommand(CommandMsg("CommandBar", "Reset")));
    GetSignalHandler()->flush();
    String shown;
    int32 type = 0;
    ASSERT_TRUE(GetAlertService()->getShown(shown, type, 0));
    EXPECT_EQ(toUTF8(shown), "Diese Seite l\u00F6schen?\nSeite 13");
    ASSERT_TRUE(GetAlertService()->getShown(shown, type, 1));
    EXPECT_EQ(toUTF8(shown), "Alle \u00C4nderungen verwerfen?");
    GetAlertService()->reset();

    setApplicationTranslationTable(saved);
    german->release();
    // Without a table the English texts stand.
    EXPECT_EQ(menuTitle(page), "Delete Page \"Seite 13\"");
}

// "Reset" asks, and on "yes" the built-in bar becomes the bar whole, its colours included.
TEST_F(CommandBarSessionTest, ResetLoadsTheBuiltInBarAfterTheUserAgrees) {
    CommandBarItem& root = model().getRoot();
    model().removeItem(group(0));
    GetAlertService()->reset();
    GetAlertService()->queueAnswer(IAlertService::kNo);
    EXPECT_TRUE(commands->interpretCommand(CommandMsg("CommandBar", "Reset")));
    GetSignalHandler()->flush();
    EXPECT_EQ(root.countChildren(), 12);  // 11 pages and the placeholder
    GetAlertService()->queueAnswer(IAlertService::kYes);
    EXPECT_TRUE(commands->interpretCommand(CommandMsg("CommandBar", "Reset")));
    GetSignalHandler()->flush();
    CommandBarItem& reset = model().getRoot();
    ASSERT_EQ(reset.countChildren(), 13);
    EXPECT_EQ(toUTF8(reset.getChild(0)->getText(CommandBarKey::kTitle)), "Transport");
    EXPECT_EQ(uint32(reset.getChild(0)->getInt(CommandBarKey::kColor)), 0xFF88816Cu);
    EXPECT_TRUE(reset.getChild(0)->getLastChild()->isType(CommandBarType::kAddItem));
    EXPECT_EQ(commands->getPages()->getPages()->countEntries(), 12);
    EXPECT_EQ(GetAlertService()->countShown(), 2);
    GetAlertService()->reset();
}

// Colours of new items and the palette's steps, as a table.
TEST_F(CommandBarSessionTest, NewItemsTakeTheirColoursFromThePalette) {
    auto palette = adopt(CreateColorPalette());
    for (uint32 argb : {0xFF000001u, 0xFF000002u, 0xFF000003u})
        palette->addColor(Color(argb));
    struct Step {
        uint32 from;
        int32 steps;
        uint32 to;
    };
    const Step steps[] = {{0xFF000001u, 1, 0xFF000002u}, {0xFF000003u, 1, 0xFF000001u}, {0xFF000001u, -1, 0xFF000003u},
                          {0xFF000002u, 2, 0xFF000001u}, {0xFF00FFFFu, 1, 0xFF000001u}, {0xFF00FFFFu, 2, 0xFF000002u}};
    for (const Step& step : steps) {
        Color out(0u);
        ASSERT_TRUE(stepColor(*palette, out, Color(step.from), step.steps));
        EXPECT_EQ(out.argb, step.to) << std::hex << step.from << " " << step.steps;
    }
    EXPECT_EQ(findColorIndex(*palette, Color(0xFF000003u)), 2);
    EXPECT_EQ(findColorIndex(*palette, Color(0xFF000004u)), -1);

    // A button: its page's colour, else its left neighbour's.
    CommandBarItem* page = group(0);
    CommandBarItem* made = model().createItem(CommandBarClass::kButton, String(), page, 1);
    EXPECT_EQ(commands->chooseItemColor(made, page), 0xFF88816Cu);  // the neighbour's
    model().setItemAttribute(page, CommandBarKey::kColor, Variant(int64(0xFF123456)));
    EXPECT_EQ(commands->chooseItemColor(made, page), 0xFF123456u);
    // A page: the palette colour after its left neighbour's.
    IColorPalette* commandPalette = CommandPaletteHolder::getPalette();
    ASSERT_NE(commandPalette, nullptr);
    CommandBarItem& root = model().getRoot();
    if (commandPalette->countColors() >= 2) {
        Color first(0u), second(0u);
        commandPalette->getColorAt(first, 0);
        commandPalette->getColorAt(second, 1);
        model().setItemAttribute(root.getChild(11), CommandBarKey::kColor, Variant(int64(first.argb)));
        CommandBarItem* newPage = model().createItem(CommandBarClass::kGroup, String(), nullptr, 12);
        EXPECT_EQ(commands->chooseItemColor(newPage, &root), second.argb);
    }
}

// The inspector edits the title and colour of an item; a page's colour goes to its buttons.
TEST_F(CommandBarSessionTest, TheInspectorRecoloursAPageAndItsButtons) {
    CommandItemInspector& inspector = *commands->getInspector();
    CommandBarItem* page = group(1);
    EXPECT_TRUE(inspector.setProperty("item", Variant(page->getId())));
    EXPECT_EQ(inspector.getItem(), page);
    inspector.setProperty("item", Variant(String::fromASCII("unknown")));
    EXPECT_EQ(inspector.getItem(), page);  // kept

    inspector.findParameter("editTitle")->fromString(String::fromASCII("Views"), true);
    EXPECT_EQ(toUTF8(page->getText(CommandBarKey::kTitle)), "Views");
    EXPECT_EQ(commands->getPages()->getPages()->countEntries(), 12);
    EXPECT_TRUE(page->getText(CommandBarKey::kName).isEmpty());

    inspector.onPaletteColorPicked(0xFF00AA00u);
    EXPECT_EQ(uint32(page->getInt(CommandBarKey::kColor)), 0xFF00AA00u);
    for (int32 i = 0; i < page->countChildren(); i++)
        EXPECT_EQ(uint32(page->getChild(i)->getInt(CommandBarKey::kColor)), 0xFF00AA00u) << i;
}

}  // namespace CommandBarSessionTests

namespace CommandBarSessionTests {

// The palette list "ColorPalette" of the inspector: the colour parameter's palette in order, the
// inspected colour shown as chosen, and a pick that recolours the inspected page and its
// buttons. A list kept beyond its inspector picks without effect.
TEST_F(CommandBarSessionTest, ThePaletteListPicksTheInspectedItemsColour) {
    CommandItemInspector& inspector = *commands->getInspector();
    auto* list = dynamic_cast<CommandPaletteList*>(
        nativeObjectCast(inspector.getObject(CommandItemInspector::kPaletteListName, IUnknown::iid)));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list, &inspector.getPaletteList());
    IColorPalette* palette = CommandPaletteHolder::getPalette();
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(list->getPalette(), palette);
    if (palette->countColors() < 3)
        for (uint32 argb : {0xFF102030u, 0xFF405060u, 0xFF708090u})
            palette->addColor(Color(argb));
    const int32 count = palette->countColors();
    ASSERT_EQ(list->countColors(), count);
    Color third;
    palette->getColorAt(third, 2);
    EXPECT_EQ(list->getColorAt(2), third.argb);
    EXPECT_EQ(list->getColorAt(count), 0u);
    EXPECT_EQ(list->getColorAt(-1), 0u);

    // The inspected colour is the chosen index; one outside the palette none.
    CommandBarItem* page = group(1);
    model().setItemAttribute(page, CommandBarKey::kColor, Variant(int64(0xFF0000FEu)));
    inspector.setProperty("item", Variant(page->getId()));
    EXPECT_EQ(list->getSelectedIndex(), -1);
    model().setItemAttribute(page, CommandBarKey::kColor, Variant(int64(third.argb)));
    inspector.setProperty("item", Variant(page->getId()));
    EXPECT_EQ(list->getSelectedIndex(), 2);

    // A pick: the page, its buttons and "editColor" take the colour; the index follows.
    Color first;
    palette->getColorAt(first, 0);
    ASSERT_NE(first.argb, third.argb);
    EXPECT_TRUE(list->pick(0));
    EXPECT_EQ(uint32(page->getInt(CommandBarKey::kColor)), first.argb);
    for (int32 i = 0; i < page->countChildren(); i++)
        EXPECT_EQ(uint32(page->getChild(i)->getInt(CommandBarKey::kColor)), first.argb) << i;
    Variant edited;
    inspector.findParameter("editColor")->getValue(edited);
    EXPECT_EQ(uint32(edited.asLargeInt()), first.argb);
    EXPECT_EQ(list->getSelectedIndex(), 0);
    for (int32 outside : {-1, count}) {
        EXPECT_FALSE(list->pick(outside)) << outside;
        EXPECT_EQ(uint32(page->getInt(CommandBarKey::kColor)), first.argb) << outside;
    }

    // An inspector of its own that goes while its list is kept.
    auto other = adopt(new CommandItemInspector(model()));
    AutoPtr<CommandPaletteList> kept = share(&other->getPaletteList());
    other->setProperty("item", Variant(page->getId()));
    other = nullptr;
    EXPECT_TRUE(kept->pick(2));
    EXPECT_EQ(uint32(page->getInt(CommandBarKey::kColor)), first.argb) << "nobody listens any more";
}

}  // namespace CommandBarSessionTests

namespace CommandBarSessionTests {

// A desktop command host that takes every command offered to it, or none.
class TakingDesktop : public Unknown, public IDesktopCommandHost {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)
    bool takes = true;
    std::vector<std::string> taken;
    IUnknown* handler = nullptr;
    bool takeCommand(IUnknown* by, const CString& category, const CString& name) override {
        taken.push_back(std::string(category.text()) + "/" + name.text());
        handler = by;
        return takes;
    }
};

tresult TakingDesktop::queryInterface(const UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IDesktopCommandHost)
    return Unknown::queryInterface(iid, object);
}

// "deleteItem:" comes from a popup: the desktop is offered it first, and an item the desktop
// took is neither asked about nor removed; a check-only request is not offered.
TEST_F(CommandBarSessionTest, ADeleteCommandIsOfferedToTheDesktopFirst) {
    ScriptedDialog::canStart = false;
    setEditMode(true);
    auto desktop = adopt(new TakingDesktop);
    GetDesktop()->setCommandHost(desktop.get());
    CommandBarItem& root = model().getRoot();
    const int32 pages = root.countChildren();
    CommandBarItem* page = group(0);
    CommandBarItem* button = page->getChild(0);
    const int32 buttons = page->countChildren();
    const std::string deletePage = "deleteItem:" + toUTF8(page->getId());
    const std::string deleteButton = "deleteItem:" + toUTF8(button->getId());
    GetAlertService()->reset();
    for (const std::string& name : {deletePage, deleteButton})
        EXPECT_TRUE(commands->interpretCommand(CommandMsg("CommandBar", MutableCString(name.c_str()))));
    EXPECT_TRUE(commands->interpretCommand(CommandMsg("CommandBar", MutableCString(deletePage.c_str()), nullptr, 1)));
    GetSignalHandler()->flush();
    EXPECT_EQ(desktop->taken, (std::vector<std::string>{"CommandBar/" + deletePage, "CommandBar/" + deleteButton}));
    EXPECT_EQ(desktop->handler, commands->getCommandHandler().asUnknown());
    EXPECT_EQ(root.countChildren(), pages);
    EXPECT_EQ(page->countChildren(), buttons);
    EXPECT_EQ(GetAlertService()->countShown(), 0) << "nothing asked";
    EXPECT_FALSE(commands->isAsking());

    // A desktop that leaves the command to the bar: the button goes.
    desktop->takes = false;
    EXPECT_TRUE(commands->interpretCommand(CommandMsg("CommandBar", MutableCString(deleteButton.c_str()))));
    EXPECT_EQ(page->countChildren(), buttons - 1);
    GetDesktop()->setCommandHost(nullptr);
    GetAlertService()->reset();
}

// A client root whose host item reports the state the test gives it.
class StatedHostClient : public DAWClientComponent {
public:
    int32 hostItemState = 0;
    int32 getHostItemState() const override { return hostItemState; }
};

// A client root that connects to its host through a host item, as the control-panel machinery
// does, and whose host item's state 2 refuses edit mode.
class HostItemSessionTest : public ::testing::Test {
protected:
    Quorix::Test::TemporaryFolder folder{"commandbar-hostitem"};
    Quorix::Test::MemoryNetwork net;
    AutoPtr<ServerRootComponent> host = adopt(new ServerRootComponent);
    AutoPtr<StatedHostClient> client;
    CommandComponent* commands = nullptr;

    void SetUp() override {
        ASSERT_FALSE(folder.path.empty());
        ::setenv("TESSALY_CONTENT_DIR", (folder.path + "/content").c_str(), 1);
        ::setenv("TESSALY_SETTINGS_DIR", (folder.path + "/settings").c_str(), 1);
        ASSERT_TRUE(runInitializers());
        UniversalComponentBuilder& builder = getComponentModelBuilder();
        builder.setUseClassFactory(false);
        ASSERT_TRUE(builder.buildFromTemplate(*host, "Morvane", &ServerComponent::metaClass));
        builder.setUseClassFactory(true);
        GetSignalHandler()->flush();
        ASSERT_EQ(host->initialize(nullptr), kResultOk);
        ASSERT_EQ(host->publish(nullptr, 0), kResultOk);
        client = adopt(new StatedHostClient);
        GetSignalHandler()->flush();
        ASSERT_EQ(client->initialize(nullptr), kResultOk);
        commands = dynamic_cast<CommandComponent*>(client->getCommands());
        ASSERT_NE(commands, nullptr);
    }
    void TearDown() override {
        client->disconnect(true);
        net.deliverAll();
        client->terminate();
        host->terminate();
        GetSignalHandler()->flush();
        client = nullptr;
        host = nullptr;
        GetSignalHandler()->flush();
        Settings::resetUserSettings();
        ::unsetenv("TESSALY_CONTENT_DIR");
        ::unsetenv("TESSALY_SETTINGS_DIR");
    }
    bool editModeOn() {
        Variant value;
        commands->findParameter("editMode")->getValue(value);
        return value.asLargeInt() != 0;
    }
};

TEST_F(HostItemSessionTest, EditModeIsRefusedWhileTheHostItemIsInState2) {
    auto item = adopt(new ServerDescription);
    item->serverId = int32(host->getServerId());
    struct Case {
        const char* name;
        std::function<void()> step;
        int32 hostItemState;
        int32 state;
        bool editing;
    };
    // The panel's sync state is not the host item's: a synchronized host is edited.
    const Case cases[] = {
        {"no host item", [] {}, 2, kSyncNone, true},
        {"host item pending", [&] { ASSERT_EQ(client->connect(item.get()), kResultOk); }, 0, kSyncPending, true},
        {"synchronized", [&] { net.deliverAll(); }, 0, kSyncCompleted, true},
        {"host item in state 2", [] {}, 2, kSyncCompleted, false},
        {"host item in state 1", [] {}, 1, kSyncCompleted, true},
        {"host item gone", [&] { client->disconnect(true); }, 2, kSyncNone, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        test.step();
        client->hostItemState = test.hostItemState;
        ASSERT_EQ(client->getSyncState(), test.state);
        IParameter* editMode = commands->findParameter("editMode");
        editMode->setValue(Variant(int64(1)), true);
        EXPECT_EQ(editModeOn(), test.editing);
        EXPECT_EQ(commands->isEditing(), test.editing);
        editMode->setValue(Variant(int64(0)), true);
    }
}

}  // namespace CommandBarSessionTests
