// Reads a keyboard mapping document from arbitrary bytes. A refused document tells why and
// gives no mapping; a read mapping stays within the reader's limits, every command names its
// category and has a name, and every key has a text.
#include "fuzz_support.h"

#include "quorix/autoptr.h"
#include "quorix/gui/keymapping.h"
#include "quorix/memorystream.h"

using namespace Quorix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1 << 20))
        return 0;
    MemoryStream stream(data, int32(size));
    String scheme;
    Error error;
    auto mapping = adopt(ReadKeyMapping(&stream, scheme, &error));
    if (!mapping) {
        FUZZ_CHECK(error.failed(), "a refused document tells why");
        FUZZ_CHECK(!error.message.isEmpty(), "a refused document has a message");
        return 0;
    }
    FUZZ_CHECK(!error.failed(), "a read document has no error");
    FUZZ_CHECK(mapping->countCategories() <= 256, "categories within the limit");
    for (int32 c = 0; c < mapping->countCategories(); c++) {
        IKeyCommandCategory* category = mapping->getCategory(c);
        FUZZ_CHECK(category != nullptr, "every category is there");
        for (int32 i = 0; i < category->countCommands(); i++) {
            IKeyCommand* command = category->getCommand(i);
            FUZZ_CHECK(command != nullptr, "every command is there");
            CommandDescriptor descriptor;
            command->getDescription(descriptor);
            FUZZ_CHECK(!descriptor.category.isEmpty() && !descriptor.name.isEmpty(), "a command has its names");
            FUZZ_CHECK(command->countKeys() <= 16, "keys within the limit");
            for (int32 k = 0; k < command->countKeys(); k++) {
                KeyEvent key;
                command->getKey(k)->getKeyEvent(key);
                FUZZ_CHECK((key.modifiers & ~uint32(kModifierMask)) == 0, "only modifier bits");
                String text;
                keyToString(key, text, 1);
                FUZZ_CHECK(!text.isEmpty(), "every key has a text");
            }
        }
    }
    return 0;
}
