// The console's commands for the shown host's command bar, read through the bar's own
// interfaces: the named objects "commandBar" and "commandHandler" of the panel's child
// "commands".
#include "tessaly/console/consolefrontend.h"

#include "quorix/gui/commandbar.h"

namespace Quorix {

namespace {

constexpr char kCommandBarChild[] = "commands";

std::string barAttribute(ICommandBarItem& item, const char* name) {
    Variant value;
    if (!item.getItemAttribute(value, name) || !value.isString())
        return std::string();
    const std::string text = MutableCString(value.asString(), Encoding::kUTF8).text();
    // One line: each line break (CR LF, CR or LF) becomes one blank.
    std::string line;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        line += text[i] == '\r' || text[i] == '\n' ? ' ' : text[i];
    }
    return line;
}

bool isBarItemType(ICommandBarItem& item, const char* type) {
    return barAttribute(item, "type") == type;
}

Component* commandBarOwner(Component* panel) {
    return panel ? panel->findChildComponent(String::fromASCII(kCommandBarChild)) : nullptr;
}

}  // namespace

void ConsoleFrontEnd::listCommandBar(const std::vector<std::string>& words, const std::string&) {
    if (words.size() != 1) {
        error("usage: commands");
        return;
    }
    Component* panel = getShownPanel();
    if (!panel) {
        error("no host is open");
        return;
    }
    Component* owner = commandBarOwner(panel);
    auto model = queryInterfacePtr<ICommandBarModel>(owner ? owner->getObject("commandBar", ICommandBarModel::iid) : nullptr);
    ICommandBarItem* root = model ? model->getRootItem() : nullptr;
    if (!root) {
        error("the host has no command bar");
        return;
    }
    int32 page = 0;
    for (int32 g = 0; g < root->countItems(); g++) {
        ICommandBarItem* group = root->getItemAt(g);
        if (!group || !isBarItemType(*group, "Group"))
            continue;
        reply("page " + std::to_string(++page) + ": " + barAttribute(*group, "title"));
        int32 button = 0;
        for (int32 b = 0; b < group->countItems(); b++) {
            ICommandBarItem* item = group->getItemAt(b);
            if (item && isBarItemType(*item, "Button"))
                reply("  " + std::to_string(page) + "." + std::to_string(++button) + " " + barAttribute(*item, "title") +
                      " = " + barAttribute(*item, "commandCategory") + " " + barAttribute(*item, "commandName"));
        }
    }
    if (page == 0)
        reply("the command bar is empty");
}

void ConsoleFrontEnd::sendHostCommand(const std::vector<std::string>& words, const std::string& line) {
    if (words.size() < 3) {
        error("usage: command CATEGORY NAME");
        return;
    }
    Component* panel = getShownPanel();
    if (!panel) {
        error("no host is open");
        return;
    }
    Component* owner = commandBarOwner(panel);
    auto handler =
        queryInterfacePtr<ICommandHandler>(owner ? owner->getObject("commandHandler", ICommandHandler::iid) : nullptr);
    if (!handler) {
        error("the host has no command bar");
        return;
    }
    // The name is the rest of the line after the category, blanks inside kept.
    size_t at = line.find(words[1], line.find(words[0]) + words[0].size()) + words[1].size();
    at = line.find_first_not_of(" \t", at);
    std::string name = line.substr(at);
    name.erase(name.find_last_not_of(" \t\r") + 1);
    for (const std::string& text : {words[1], name})
        for (unsigned char c : text)
            if (c < 0x20 || c > 0x7E) {
                error("a command's category and name are ASCII text");
                return;
            }
    const MutableCString category(words[1].c_str());
    const MutableCString command(name.c_str());
    if (!handler->interpretCommand(CommandMsg(category, command, nullptr, CommandMsg::kCheckOnly))) {
        error("the host is not connected");
        return;
    }
    handler->interpretCommand(CommandMsg(category, command));
    reply("sent " + words[1] + " " + name);
}

}  // namespace Quorix
