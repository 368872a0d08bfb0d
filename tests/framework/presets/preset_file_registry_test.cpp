// The preset file registry: handlers by target, file type, url and mime type, the file types of
// import and export, termination, and the location operations.
#include "quorix/presets/presetfileregistry.h"
#include "quorix/object/classfactory.h"
#include "quorix/object/message.h"
#include "quorix/presets/presetmetainfo.h"

#include "scoped_variable.h"
#include "temporary_folder.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quorix;
using namespace Quorix::Test;

namespace {

// A handler with file types, flags, the targets it takes and locations of its own.
class TypedHandler : public PresetHandler {
public:
    // Leaving target out gives a handler that accepts no object, since canHandle refuses null
    // candidates. The target is a bare pointer, so it has to outlive the handler.
    TypedHandler(std::vector<FileType> types, uint32 flags, IUnknown* target = nullptr)
        : types(std::move(types)), flags(flags), target(target) {}

    uint32 getFlags() override { return flags; }
    bool canHandle(IUnknown* candidate) override { return candidate && candidate == target; }
    // An index outside the list, negative ones included, gives the empty type instead of failing.
    // getFileType relies on this, as it asks for index 0 without looking at the size.
    const FileType& getFileTypeAt(int32 index) override {
        return index >= 0 && index < int32(types.size()) ? types[size_t(index)] : emptyFileType();
    }
    const FileType& getFileType() override { return getFileTypeAt(0); }
    // An empty write field means there is no write location: the result is false and out keeps its
    // former value.
    bool getWriteLocation(IUrl& out, const IAttributeList*) override {
        if (write.isEmpty())
            return false;
        out.assign(write);
        return true;
    }
    bool getReadLocation(IUrl& out, const IAttributeList*, int32 index) override {
        if (index < 0 || index >= int32(reads.size()))
            return false;
        out.assign(reads[size_t(index)]);
        return true;
    }

    std::vector<FileType> types;
    uint32 flags;
    IUnknown* target;
    Url write;
    std::vector<Url> reads;
};

std::vector<std::string> extensions(const std::vector<FileType>& types) {
    std::vector<std::string> result;
    for (const FileType& type : types)
        result.push_back(toUTF8(type.extension));
    return result;
}

class PresetFileRegistryTest : public ::testing::Test {
protected:
    // Accepted by defaultHandler alone, while shared is accepted by both collection and plugIn.
    // Both are declared before the registry and so are destroyed after it, which keeps the
    // handlers' bare target pointers valid.
    AutoPtr<Url> onlyDefault = adopt(new Url);
    AutoPtr<Url> shared = adopt(new Url);
    AutoPtr<PresetFileRegistry> registry = adopt(new PresetFileRegistry);
    // Bare pointers to handlers whose creation reference passes to the registry in addHandler.
    // They may be used until terminate() unless a test takes a reference of its own.
    TypedHandler* defaultHandler = nullptr;
    TypedHandler* collection = nullptr;
    TypedHandler* plugIn = nullptr;

    void SetUp() override {
        collection = new TypedHandler({FileType("Collection", "multipreset", "application/x.quorix-multipreset")}, 3,
                                      shared->asUrl());
        plugIn = new TypedHandler({FileType("A", "apreset", "application/x.a"), FileType("B", "bpreset", nullptr)}, 1,
                                  shared->asUrl());
        defaultHandler = new TypedHandler({FileType("Preset", "preset", "application/x.quorix-preset")}, 3,
                                          onlyDefault->asUrl());
        registry->addHandler(collection, false);
        registry->addHandler(plugIn, false);
        // Added last, so its place at index 0 can come from the second argument but not from the
        // order of the calls.
        registry->addHandler(defaultHandler, true);  // goes to the front
    }
    // Also runs after the test that has already called terminate(), so a second call must do no
    // harm.
    void TearDown() override { registry->terminate(); }
};

TEST_F(PresetFileRegistryTest, TheDefaultHandlerStandsFirstAndLookupsFollowTheListOrder) {
    ASSERT_EQ(registry->countHandlers(), 3);
    EXPECT_EQ(registry->getHandler(0), defaultHandler);
    EXPECT_EQ(registry->getHandler(1), collection);
    EXPECT_EQ(registry->getHandler(2), plugIn);
    EXPECT_EQ(registry->getHandler(3), nullptr);
    EXPECT_EQ(registry->getHandler(-1), nullptr);
    EXPECT_EQ(registry->getDefaultHandler(), defaultHandler);
    // Both collection and plugIn accept this object; collection wins because it stands at index 1,
    // before plugIn at index 2.
    EXPECT_EQ(registry->findHandlerForTarget(shared->asUrl()), collection);
    EXPECT_EQ(registry->findHandlerForTarget(onlyDefault->asUrl()), defaultHandler);
    EXPECT_EQ(registry->findHandlerForTarget(nullptr), nullptr);
}

TEST_F(PresetFileRegistryTest, FileTypesAreFoundByExtensionIgnoringCaseAndMimeTypesExactly) {
    struct Case {
        FileType type;
        IPresetHandler* found;
    };
    // "MultiPreset" is found despite a foreign mime type, and a type without an extension matches
    // nothing even though it has a description. "bpreset" is the second type of plugIn, so the
    // search has to go beyond a handler's first type.
    const Case cases[] = {
        {FileType(nullptr, "PRESET", nullptr), defaultHandler},
        {FileType(nullptr, "bpreset", nullptr), plugIn},
        {FileType(nullptr, "MultiPreset", "other/mime"), collection},
        {FileType("only a description", nullptr, nullptr), nullptr},
        {FileType(nullptr, "txt", nullptr), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUTF8(c.type.extension));
        EXPECT_EQ(registry->findHandlerForFileType(c.type), c.found);
    }
    EXPECT_EQ(registry->findHandlerForMimeType("application/x.quorix-multipreset"), collection);
    EXPECT_EQ(registry->findHandlerForMimeType("APPLICATION/X.QUORIX-PRESET"), nullptr);
    EXPECT_EQ(registry->findHandlerForMimeType(""), nullptr);
    EXPECT_EQ(registry->findHandlerForUrl(Url(String::fromASCII("file:///x/Warm.Preset"))), defaultHandler);
}

TEST_F(PresetFileRegistryTest, FileTypesOfImportAndExport) {
    struct Case {
        IUnknown* target;
        uint32 flags;
        std::vector<std::string> listed;
    };
    // Flags work as a mask whose bits must all be present in the handler. With shared, 1 admits
    // collection (3) and plugIn (1); 2 drops plugIn since 1 & 2 is 0; 3 drops it too since 1 & 3
    // is 1, not 3. A null target lists everything when flags are 0 but nothing when flags are 1,
    // so it is no wildcard for a filtered query.
    const Case cases[] = {
        {nullptr, 0, {"preset", "multipreset", "apreset", "bpreset"}},
        {onlyDefault->asUrl(), 2, {"preset"}},
        {shared->asUrl(), 1, {"multipreset", "apreset", "bpreset"}},
        {shared->asUrl(), 2, {"multipreset"}},
        {shared->asUrl(), 3, {"multipreset"}},
        {onlyDefault->asUrl(), 4, {}},
        {nullptr, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.flags));
        std::vector<FileType> list;
        registry->collectFileTypes(list, c.target, c.flags);
        EXPECT_EQ(extensions(list), c.listed);
    }
}

TEST_F(PresetFileRegistryTest, OnlyAHandlersLocationsChangedRunsTheReaction) {
    int reactions = 0;
    registry->setLocationsChangedReaction([&] { ++reactions; });
    registry->notify(plugIn->asSubject(), Message("SomethingElse"));
    EXPECT_EQ(reactions, 0);
    registry->notify(plugIn->asSubject(), Message("LocationsChanged"));
    EXPECT_EQ(reactions, 1);
    // A url can be a subject too, yet it is no registered handler, so the message name alone must
    // not trigger the reaction.
    auto notAHandler = adopt(new Url);
    registry->notify(notAHandler->asSubject(), Message("LocationsChanged"));
    EXPECT_EQ(reactions, 1);
    // Through the handler's own signal.
    plugIn->signal(Message("LocationsChanged"));
    EXPECT_EQ(reactions, 2);
}

TEST_F(PresetFileRegistryTest, TerminationDropsTheHandlersAndStopsObservingThem) {
    // This second reference keeps plugIn alive past terminate(). The creation reference and this
    // one make 2, and 1 is left once the registry lets go; a registry that had added a reference
    // on top of the one handed over would leave more.
    auto kept = share<IPresetHandler>(plugIn);
    registry->terminate();
    EXPECT_EQ(registry->countHandlers(), 0);
    EXPECT_EQ(registry->getDefaultHandler(), nullptr);
    EXPECT_EQ(plugIn->getRetainCount(), 1u);
}

// The location operations work on the program's registry.
class PresetLocationTest : public ::testing::Test {
protected:
    // The shared instance outlives a single test, unlike the registry of the other fixture. SetUp
    // therefore insists on an empty list, and TearDown empties it again.
    IPresetFileRegistry* registry = PresetFileRegistry::instance();
    TypedHandler* handler = new TypedHandler({FileType("Preset", "preset", "application/x.quorix-preset")}, 3);
    TypedHandler* other = new TypedHandler({FileType("Other", "other", nullptr)}, 0);

    void SetUp() override {
        ASSERT_EQ(registry->countHandlers(), 0);
        handler->write = Url(String::fromASCII("file:///home/u/Presets/"), IUrl::kFolder);
        handler->reads = {Url(String::fromASCII("file:///home/u/Presets/"), IUrl::kFolder),
                          Url(String::fromASCII("file:///opt/Factory/"), IUrl::kFolder)};
        registry->addHandler(handler, true);
        registry->addHandler(other, false);
    }
    void TearDown() override { static_cast<PresetFileRegistry*>(registry)->terminate(); }
};

// At first "other" has no write location, so the default handler's folder is given; once it has
// one, its own is used. In the last step the default handler itself has none, so nothing is left
// to fall back to and the call fails.
TEST_F(PresetLocationTest, WriteLocationFallsBackToTheDefaultHandler) {
    Url out;
    EXPECT_TRUE(getPresetWriteLocation(out, FileType(nullptr, "other", nullptr), nullptr));
    EXPECT_EQ(toUTF8(out.getPath()), "home/u/Presets");
    other->write = Url(String::fromASCII("file:///elsewhere/"), IUrl::kFolder);
    EXPECT_TRUE(getPresetWriteLocation(out, FileType(nullptr, "other", nullptr), nullptr));
    EXPECT_EQ(toUTF8(out.getPath()), "elsewhere");
    handler->write = Url();
    EXPECT_FALSE(getPresetWriteLocation(out, FileType(nullptr, "preset", nullptr), nullptr));
}

// On success the url is rewritten in place to a path starting with "./"; on failure it stays as it
// was. A caller that still needs the full location must keep a copy.
TEST_F(PresetLocationTest, AUrlInAReadLocationIsMadeRelativeToIt) {
    struct Case {
        const char* url;
        bool inside;
        const char* relative;
    };
    // "FactoryOther" begins with the text "Factory" but is a different folder, so a match has to
    // end at a folder boundary. The path with ".." starts inside the factory folder and leads out
    // to /opt/secret; it is refused and left unresolved.
    const Case cases[] = {
        {"file:///home/u/Presets/Synth/Warm.preset", true, "./Synth/Warm.preset"},
        {"file:///opt/Factory/Init.preset", true, "./Init.preset"},
        {"file:///opt/FactoryOther/Init.preset", false, "opt/FactoryOther/Init.preset"},
        {"file:///opt/Factory/../secret/Init.preset", false, "opt/Factory/../secret/Init.preset"},
        {"file:///tmp/Init.preset", false, "tmp/Init.preset"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Url url{String::fromASCII(c.url)};
        EXPECT_EQ(isInPresetLocation(url, nullptr), c.inside);
        EXPECT_EQ(toUTF8(url.getPath()), c.relative);
    }
}

TEST_F(PresetLocationTest, TheSubFolderIsAppendedOnlyWhenEveryNameIsPlain) {
    struct Case {
        const char* subFolder;
        bool appended;
        const char* path;
    };
    // Appending is all or nothing: "Pads/./x" leaves the url at home/u/Presets and not at
    // home/u/Presets/Pads. Extra slashes are skipped, so "/Pads//Warm/" counts as the two names
    // Pads and Warm, while ".", ".." or a name with a backslash rejects the whole sub folder.
    const Case cases[] = {
        {"", true, "home/u/Presets"},
        {"Pads", true, "home/u/Presets/Pads"},
        {"Pads/Warm", true, "home/u/Presets/Pads/Warm"},
        {"/Pads//Warm/", true, "home/u/Presets/Pads/Warm"},
        {"../../etc", false, "home/u/Presets"},
        {"Pads/./x", false, "home/u/Presets"},
        {"a\\b", false, "home/u/Presets"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subFolder);
        Attributes meta;
        meta.setString(PresetMetaInfo::kPresetSubFolder, String::fromUTF8(c.subFolder));
        Url url(String::fromASCII("file:///home/u/Presets/"), IUrl::kFolder);
        EXPECT_EQ(appendPresetSubFolder(url, meta), c.appended);
        EXPECT_EQ(toUTF8(Url::removeTrailingSlashes(url.getPath())), c.path);
    }
}

// The system learns the file types of the handlers (once per extension).
TEST_F(PresetFileRegistryTest, TheSystemKnowsTheHandlersFileTypes) {
    for (const char* extension : {"preset", "multipreset", "apreset", "bpreset"}) {
        SCOPED_TRACE(extension);
        const FileType* known = GetFileTypeRegistry()->findFileTypeByExtension(text(extension));
        ASSERT_NE(known, nullptr);
        EXPECT_EQ(toUTF8(known->extension), extension);
    }
}

// The user presets shipped in the deployment folder count as a preset location after the
// handlers' locations.
TEST_F(PresetLocationTest, TheShippedUserPresetsAreAPresetLocation) {
    TemporaryFolder shipped{"preset-shipped"};
    ScopedVariable deployment{"TESSALY_DEPLOYMENT_DIR", shipped.path};
    Url inside;
    // No preset is written here, so the answer rests on the path. The location is "Presets/User
    // Presets", which leaves "./Acme/Bass.preset"; its neighbour "Presets/Other" lies outside.
    inside.fromPosixPath((shipped.path + "/Presets/User Presets/Acme/Bass.preset").c_str(), IUrl::kFile);
    EXPECT_TRUE(isInPresetLocation(inside, nullptr));
    EXPECT_EQ(toUTF8(inside.getPath()), "./Acme/Bass.preset");
    Url beside;
    beside.fromPosixPath((shipped.path + "/Presets/Other/Bass.preset").c_str(), IUrl::kFile);
    EXPECT_FALSE(isInPresetLocation(beside, nullptr));
}

// The handlers of the classes listed under "PresetFileHandler" join at initialisation, once.
TEST_F(PresetFileRegistryTest, HandlerClassesOfThePlugInManagerJoinAtInitialisation) {
    constexpr UID kFxpHandler{0xF0F00001, 0x0001, 0x4000, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01};
    auto factory = adopt(new ClassFactory);
    ClassDescription fxp;
    fxp.classID = kFxpHandler;
    fxp.category = text("PresetFileHandler");
    fxp.name = text("FXP Presets");
    ASSERT_TRUE(factory->registerClass(fxp, [](const UID&, void*) -> IUnknown* {
        auto* handler = new TypedHandler({FileType("FXP", "fxp", "application/x.fxp")}, 1);
        return handler->asPresetHandler();
    }));
    ASSERT_EQ(GetPlugInManager()->registerFactory(factory->unknown()), kResultOk);
    // Registering the factory adds no handler by itself; the class is picked up in initialize().
    EXPECT_EQ(registry->findHandlerForFileType(FileType(nullptr, "fxp", nullptr)), nullptr);
    const int32 before = registry->countHandlers();
    registry->initialize(nullptr);
    // The second call meets the same class again and must not add another handler, hence before +
    // 1 and not before + 2.
    registry->initialize(nullptr);
    EXPECT_EQ(registry->countHandlers(), before + 1);
    EXPECT_NE(registry->findHandlerForFileType(FileType(nullptr, "FXP", nullptr)), nullptr);
    // The plug-in manager is shared, so the class has to go before another test initialises a
    // registry.
    EXPECT_EQ(GetPlugInManager()->unregisterFactory(factory->unknown()), kResultOk);
}

}  // namespace
