// Loads the user settings file from arbitrary bytes as the settings do (XML archive, root
// "Settings", the settings' allowed classes): only sections, attribute lists and locations are
// made (a section may also stand inside a section's list), a failed load leaves the sections as they
// were, and loaded settings save and load again to a fixed point. The same bytes as a recipe
// build a section's list (queues inside queues among lists and values) that comes back the same
// from the settings file.
//
// Input: byte 0 the settings' check flags (name, version, language), then the file.
#include "archive_fuzz.h"

#include "quorix/storage/settings.h"
#include "quorix/storage/xmlarchive.h"

using namespace Quorix;

namespace {

bool loadSettings(Settings& settings, const void* data, size_t size) {
    MemoryStream stream;
    if (size)
        stream.write(data, int32(size));
    stream.seek(0, IStream::kSeekSet);
    XmlArchive archive(&stream);
    return archive.loadObject("Settings", settings, Settings::getAllowedClasses());
}

std::string saveSettings(const Settings& settings) {
    MemoryStream stream;
    XmlArchive archive(&stream);
    archive.flags = Archive::kDeclareNamespace;
    FUZZ_CHECK(archive.saveObject("Settings", settings), "loaded settings do not save");
    return Test::bytesOf(stream);
}

// Lists, queues and their entries, and objects of the settings' allowed classes only.
void checkKept(const Variant& value, int32 depth) {
    if (!value.isObject())
        return;
    FUZZ_CHECK(depth <= Archive::kMaxDepth, "nesting beyond the limit");
    if (Attributes* list = Archive::asAttributes(value)) {
        for (int32 i = 0, count = list->countAttributes(); i < count; i++)
            checkKept(list->getAttributeAt(i)->getValue(), depth + 1);
    } else if (AttributeQueue* queue = Archive::asQueue(value)) {
        for (int32 i = 0, count = queue->count(); i < count; i++)
            checkKept(queue->valueAt(i), depth + 1);
    } else if (Object* object = nativeObjectCast(value.objectValue())) {
        if (auto* entry = dynamic_cast<Attribute*>(object))
            checkKept(entry->getValue(), depth + 1);
        else
            FUZZ_CHECK(Settings::getAllowedClasses().allows(object->getClass()),
                       "object of a class outside the allowed ones");
    }
}

void checkSections(Settings& settings) {
    const ObjectList& sections = settings.getSections();
    for (int32 i = 0; i < sections.count(); i++) {
        auto* section = dynamic_cast<Settings::Section*>(sections.at(i));
        FUZZ_CHECK(section != nullptr, "a section list holds something else");
        if (Attributes* list = section->findAttributes())
            checkKept(Variant(list->asAttributeList()), 2);
    }
}

// The list built from the bytes, in a section, comes back the same from the saved settings.
void checkBuiltSection(const uint8_t* data, size_t size) {
    Fuzz::TreeRules rules;
    rules.objects = false;  // the settings make sections and lists only
    rules.emptyListQueues = false;
    AutoPtr<Attributes> tree = Fuzz::TreeBuilder(rules).build(data, size);
    auto settings = adopt(new Settings(String::fromASCII("Built")));
    settings->getAttributes(String::fromASCII("Section"))->copyFrom(*tree);
    std::string document = saveSettings(*settings);
    auto back = adopt(new Settings(settings->getName()));
    FUZZ_CHECK(loadSettings(*back, document.data(), document.size()), "saved settings do not load");
    Settings::Section* section = back->findSection(String::fromASCII("Section"));
    FUZZ_CHECK(section != nullptr, "a section went missing");
    auto empty = adopt(new Attributes);
    Attributes* list = section->findAttributes() ? section->findAttributes() : empty.get();
    std::string detail;
    FUZZ_CHECK(Fuzz::sameValue(Variant(static_cast<IUnknown*>(tree->asObject())),
                               Variant(static_cast<IUnknown*>(list->asObject())), detail),
               "a section's list comes back changed: " + detail);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    checkBuiltSection(data + 1, size - 1);
    uint32 flags = data[0] & (Settings::kCheckName | Settings::kCheckVersion | Settings::kCheckLanguage);
    auto* settings = new Settings(String::fromASCII("Tessaly Remote"));
    settings->setFlags(flags);
    settings->getAttributes(String::fromASCII("Defaults"))->setInt("kept", 1);
    if (!loadSettings(*settings, data + 1, size - 1)) {
        FUZZ_CHECK(
            settings->getSections().count() == 1 && settings->findSection(String::fromASCII("Defaults")),
            "a failed load changed the sections");
        settings->release();
        return 0;
    }
    checkSections(*settings);
    std::string first = saveSettings(*settings);
    auto* again = new Settings(settings->getName());
    again->setFlags(flags);
    again->setVersion(settings->getVersion());
    FUZZ_CHECK(loadSettings(*again, first.data(), first.size()), "saved settings do not load");
    checkSections(*again);
    std::string second = saveSettings(*again);
    auto* last = new Settings(again->getName());
    last->setFlags(flags);
    last->setVersion(again->getVersion());
    FUZZ_CHECK(loadSettings(*last, second.data(), second.size()), "saved settings do not load");
    FUZZ_CHECK(saveSettings(*last) == second, "saving and loading reach no fixed point");
    last->release();
    again->release();
    settings->release();
    return 0;
}
