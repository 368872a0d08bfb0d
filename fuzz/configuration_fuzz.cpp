// Reads a configuration file from arbitrary bytes as the loader does (XML archive, root
// "Configuration", no classes but its entries): a document that is not read reaches the
// registry not at all and says why; a document that is read sets every entry whose name holds
// a "." in the registry, once, under the section before the last "." and the key after it, and
// nothing else.
#include "fuzz_support.h"

#include "quorix/memorystream.h"
#include "quorix/storage/configuration.h"
#include "quorix/storage/xmlarchive.h"

#include <cstring>

using namespace Quorix;

namespace {

// Counts the registry's "changed" messages.
class ChangeCounter : public Object {
public:
    explicit ChangeCounter(Registry& registry) : registry(registry) { registry.addObserver(asObserver()); }
    ~ChangeCounter() override { registry.removeObserver(asObserver()); }
    void notify(ISubject*, const IMessage& message) override {
        if (std::strcmp(message.getID().text(), "changed") == 0)
            changes++;
    }

    Registry& registry;
    int32 changes = 0;
};

// The very value: numbers by their bits, texts by their units, objects by identity.
bool identical(const Variant& a, const Variant& b) {
    if (a.getKind() != b.getKind())
        return false;
    switch (a.getKind()) {
        case Variant::kInt:
            return a.intValue() == b.intValue();
        case Variant::kFloat: {
            double x = a.floatValue();
            double y = b.floatValue();
            return std::memcmp(&x, &y, sizeof x) == 0;
        }
        case Variant::kString:
            return Fuzz::unitsOf(a.asString()) == Fuzz::unitsOf(b.asString());
        case Variant::kObject:
            return a.objectValue() == b.objectValue();
        default:
            return true;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Registry::resetInstance();
    Registry& registry = Registry::instance();
    registry.setValue("Kept", "value", Variant(int64(1)));
    ChangeCounter counter(registry);

    MemoryStream stream;
    if (size)
        stream.write(data, int32(size));
    stream.seek(0, IStream::kSeekSet);
    auto loader = adopt(new Loader);
    XmlArchive archive(&stream);
    if (!archive.loadObject("Configuration", *loader, Loader::getAllowedClasses())) {
        FUZZ_CHECK(archive.getError().failed(), "a refused document does not say why");
        FUZZ_CHECK(counter.changes == 0, "a refused document reached the registry");
        Variant kept;
        FUZZ_CHECK(registry.getValue(kept, "Kept", "value") && kept.intValue() == 1,
                   "a refused document changed the registry");
        return 0;
    }

    int32 dotted = 0;
    bool keptSet = false;
    for (int32 index = 0; index < loader->countAttributes(); index++) {
        AttributeEntry* entry = loader->getAttributeAt(index);
        const char* name = entry->getName().text();
        const char* dot = std::strrchr(name, '.');
        if (!dot)
            continue;
        dotted++;
        MutableCString section;
        section.append(name, int32(dot - name));
        MutableCString key(dot + 1);
        keptSet = keptSet || (section == CString("Kept") && key == CString("value"));
        Variant stored;
        FUZZ_CHECK(registry.getValue(stored, section, key), std::string("an entry is missing: ") + name);
        FUZZ_CHECK(identical(stored, entry->getValue()), std::string("an entry reads back changed: ") + name);
    }
    FUZZ_CHECK(counter.changes == dotted, "the registry was told " + std::to_string(counter.changes) +
                                              " changes for " + std::to_string(dotted) + " entries");
    if (!keptSet) {
        Variant kept;
        FUZZ_CHECK(registry.getValue(kept, "Kept", "value") && kept.intValue() == 1,
                   "an entry changed another value");
    }
    return 0;
}
