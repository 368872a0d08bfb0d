// Registers the embedded resources with the file system.
#include "embedded.h"

#include "quorix/system/system.h"

#include <string>

namespace Tessaly::Resources {

const Entry* getBuiltIn(Quorix::int32& count) {
    count = kEmbeddedCount;
    return kEmbedded;
}

namespace {

struct Registration {
    Registration() {
        for (Quorix::int32 i = 0; i < kEmbeddedCount; i++)
            if (RegisterResource(kEmbedded[i].path, kEmbedded[i].data, kEmbedded[i].size) != Quorix::kResultOk) {
                // A refused entry costs no more than a warning; the loop goes on, so the entries
                // after it still get their turn.
                const std::string text = std::string("Built-in resource not registered: ") + kEmbedded[i].path;
                DebugReportWarning(nullptr, text.c_str());
            }
    }
};

// Defining this object is what runs the loop above, during static initialisation; nothing else
// refers to it.
const Registration registration;

}  // namespace
}  // namespace Tessaly::Resources
