// The host's "AdviseCommands" message, as JSON text in an 'MJ' packet, into the command bar's
// catalogue: whatever the host sends, the catalogue holds at most the advised limit of
// commands, each with a category and a name, once, and finds each of them again.
#include "fuzz_support.h"
#include "message_bytes.h"

#include "quorix/protocol/advisedcommands.h"
#include "quorix/protocol/messages.h"
#include "tessaly/commandbar/commandcatalog.h"

using namespace Tessaly;
using namespace Quorix::Fuzz;
using Quorix::Test::packetOver;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    MessageAttributes message;
    message.decodePacket(packetOver(PacketCode::kMJ, bytes.data(), bytes.size(), 3, 4), MessageAttributes::noClasses());
    auto catalog = adopt(new CommandCatalog);
    catalog->fill(message);
    FUZZ_CHECK(catalog->countCommands() <= AdvisedCommands::kMaxCount, "too many commands: " + escaped(bytes));
    for (const CommandCatalog::Category& category : catalog->getCategories()) {
        FUZZ_CHECK(category.name.length() > 0 && !category.commands.empty(), "an empty category");
        for (const CommandDescription& command : category.commands) {
            FUZZ_CHECK(command.category == category.name, "a command in another category");
            FUZZ_CHECK(command.name.length() > 0 && command.name.length() <= AdvisedCommands::kMaxKeyLength,
                       "a bad name: " + escaped(bytes));
            FUZZ_CHECK(catalog->findCommand(command.category, command.name) == &command,
                       "a command twice or not found: " + escaped(bytes));
        }
    }
    return 0;
}
