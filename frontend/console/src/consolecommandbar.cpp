// The console's commands for the shown host's command bar, read through the bar's own
// interfaces: the named objects "commandBar" and "commandHandler" of the panel's child
// "commands". A command goes to the host only when the host advised it (the panel's property
// "advisedCommands"); the list marks the buttons of the others. The host's macros
// ("Macros"/"Macro <Base64 of the macro's name>") are listed and typed by their names.
#include "tessaly/console/consolefrontend.h"

#include "quorix/gui/commandbar.h"
#include "quorix/protocol/advisedcommands.h"
#include "quorix/transform.h"

namespace Quorix {

namespace {

constexpr char kCommandBarChild[] = "commands";
constexpr char kAdvisedCommandsProperty[] = "advisedCommands";
constexpr char kMacroCategory[] = "Macros";
constexpr char kMacroPrefix[] = "Macro ";

// The bytes of a Base64 text; false when it does not decode.
bool decodeBase64(const std::string& in, std::string& out) {
    auto coding = adopt(CreateDataTransformer(ClassID::Base64Encoding, 0));
    constexpr int32 kRoom = 256;
    if (!coding || in.size() > 4096 || coding->begin(int32(in.size()), kRoom) != kResultOk)
        return false;
    std::string result;
    uint8 room[kRoom];
    size_t at = 0;
    tresult status = kResultOk;
    // Each call takes or gives something until the text is through.
    for (int32 consumed = 1, produced = 1; status == kResultOk && (consumed > 0 || produced > 0);) {
        TransformData data;
        data.input = reinterpret_cast<const uint8*>(in.data()) + at;
        data.inputSize = int32(in.size() - at);
        data.output = room;
        data.outputSize = kRoom;
        data.final = true;  // the rest of the text is all there is
        consumed = produced = 0;
        status = coding->transform(data, consumed, produced);
        at += size_t(consumed);
        result.append(reinterpret_cast<const char*>(room), size_t(produced));
    }
    coding->end();
    if (status != kResultOk || at != in.size())
        return false;
    out = std::move(result);
    return true;
}

// A macro's name from its command name, when it is one and its name is a line of text.
bool macroName(const std::string& category, const std::string& name, std::string& out) {
    const size_t prefix = sizeof kMacroPrefix - 1;
    std::string decoded;
    if (category != kMacroCategory || name.compare(0, prefix, kMacroPrefix) != 0 ||
        !decodeBase64(name.substr(prefix), decoded) || decoded.empty() || LineInput::toValidUTF8(decoded) != decoded)
        return false;
    for (unsigned char c : decoded)
        if (c < 0x20 || c == 0x7F)
            return false;
    out = decoded;
    return true;
}

// The name a person types for a command: a macro's name, else the command's name.
std::string typedName(const std::string& category, const std::string& name) {
    std::string macro;
    return macroName(category, name, macro) ? macro : name;
}

std::string utf8Of(const String& text) {
    return MutableCString(text, Encoding::kUTF8).text();
}

// The commands the shown host advised (none when it advised none).
std::vector<AdvisedCommand> advisedCommands(Component& panel) {
    Variant value;
    if (!panel.getProperty(value, kAdvisedCommandsProperty) || !value.isObject())
        return {};
    const auto* list = nativeCast<Attributes>(value.objectValue());
    return list ? readAdvisedCommands(*list) : std::vector<AdvisedCommand>();
}

// The advised command typed as category and name (a macro also by its name); null when the host
// did not advise it.
const AdvisedCommand* findAdvised(const std::vector<AdvisedCommand>& commands, const std::string& category,
                                  const std::string& name) {
    for (const AdvisedCommand& command : commands)
        if (utf8Of(command.category) == category && utf8Of(command.name) == name)
            return &command;
    for (const AdvisedCommand& command : commands)
        if (std::string macro; utf8Of(command.category) == category &&
                               macroName(category, utf8Of(command.name), macro) && macro == name)
            return &command;
    return nullptr;
}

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
    // A button whose command the host did not offer is listed as such: "command" refuses it.
    const std::vector<AdvisedCommand> offered = advisedCommands(*panel);
    int32 page = 0;
    for (int32 g = 0; g < root->countItems(); g++) {
        ICommandBarItem* group = root->getItemAt(g);
        if (!group || !isBarItemType(*group, "Group"))
            continue;
        reply("page " + std::to_string(++page) + ": " + barAttribute(*group, "title"));
        int32 button = 0;
        for (int32 b = 0; b < group->countItems(); b++) {
            ICommandBarItem* item = group->getItemAt(b);
            if (item && isBarItemType(*item, "Button")) {
                const std::string category = barAttribute(*item, "commandCategory");
                const std::string name = barAttribute(*item, "commandName");
                reply("  " + std::to_string(page) + "." + std::to_string(++button) + " " + barAttribute(*item, "title") +
                      " = " + category + " " + typedName(category, name) +
                      (findAdvised(offered, category, name) ? "" : " (not offered by the host)"));
            }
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
    // A macro's name may be any text; the rest is ASCII.
    for (const std::string& text : {words[1], name})
        for (unsigned char c : text)
            if (c < 0x20 || c == 0x7F || (c > 0x7E && words[1] != kMacroCategory)) {
                error("a command's category and name are ASCII text");
                return;
            }
    const std::vector<AdvisedCommand> offered = advisedCommands(*panel);
    const AdvisedCommand* advised = findAdvised(offered, words[1], name);
    if (!advised) {
        error("the host does not offer the command " + words[1] + " " + name);
        return;
    }
    const MutableCString category(advised->category, Encoding::kASCII);
    const MutableCString command(advised->name, Encoding::kASCII);
    if (!handler->interpretCommand(CommandMsg(category, command, nullptr, CommandMsg::kCheckOnly))) {
        error("the host is not connected");
        return;
    }
    handler->interpretCommand(CommandMsg(category, command));
    reply("sent " + words[1] + " " + name);
}

}  // namespace Quorix
