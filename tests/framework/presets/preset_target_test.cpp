// Object presets (class presets and kept objects), the handler for a target's mediator and the
// sub-folder of a stored preset.
#include "quorix/presets/objectpreset.h"
#include "quorix/presets/presetcollection.h"
#include "quorix/presets/presetfile.h"
#include "quorix/presets/presetfileregistry.h"
#include "quorix/presets/presettarget.h"
#include "quorix/storage/storableobject.h"
#include "quorix/system/filestream.h"

#include "test_text.h"

#include <gtest/gtest.h>

using namespace Quorix;
using namespace Quorix::Test;

namespace {

// Stands in for a registered class. getClassAttribute answers false for each attribute, so the
// vendor "Acme" that the class preset reports has only getProviderVendor to come from.
class BassStation : public IPlugInClassDescription {
public:
    // The id, name and category are handed out by reference, so they are held as members and stay
    // valid as long as the description lives.
    const UID& getClassID() const override { return id; }
    const String& getName() const override { return name; }
    const String& getCategory() const override { return category; }
    const String& getSubCategory() const override { return category; }
    bool getClassAttribute(Variant&, const CString&) const override { return false; }
    String getProviderVendor() const override { return text("Acme"); }

    UID id{0x11111111, 0x2222, 0x3333, 4, 4, 5, 5, 5, 5, 5, 5};
    String name = text("Bass Station");
    String category = text("Synth");
};

// A storable value.
class Knob : public Unknown, public IStorable {
public:
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        // Makes the knob reachable as IStorable. Other interface ids go on to Unknown, which is
        // how the tests tell a knob from a target of another kind.
        QUORIX_QUERY_INTERFACE(iid, object, IStorable)
        return Unknown::queryInterface(iid, object);
    }
    bool getFormat(FileType&) const override { return false; }
    // The stored form is the four raw bytes of value in the machine's byte order, with no header.
    // A short write makes the counts differ and the save fail; load has to read the same four
    // bytes back.
    bool save(IStream& stream) const override { return stream.write(&value, sizeof value) == int32(sizeof value); }
    bool load(IStream& stream) override { return stream.read(&value, sizeof value) == int32(sizeof value); }
    // Names the way from Knob to IUnknown through IStorable, since the base Unknown leads there as
    // well.
    IUnknown* unknown() { return static_cast<IStorable*>(this); }

    int32 value = 0;
};

// Neither storable nor an object of the program.
class Foreign : public Unknown {
public:
    QUORIX_UNKNOWN_FORWARD(Unknown)
};
// Adds no interface to what Unknown answers. The refusals expected from store and restore below
// rest on this, so an interface added here would change what those tests check.
tresult Foreign::queryInterface(const UID& iid, void** object) {
    return Unknown::queryInterface(iid, object);
}

TEST(ObjectPreset, AClassPresetIsNamedByTheClassAndRestoresWithoutTouchingTheTarget) {
    BassStation description;
    // Built from a description and not through store, so there is no kept object whose state could
    // be applied to a target.
    auto preset = adopt(new ObjectPreset(&description));
    EXPECT_EQ(toUTF8(preset->getName()), "Bass Station");
    EXPECT_TRUE(preset->isReadOnly());
    Url url;
    EXPECT_FALSE(preset->getUrl(url));
    EXPECT_EQ(toUTF8(PresetMetaInfo::getVendor(*preset->getMetaInfo())), "Acme");
    auto target = adopt(new Knob);
    // A knob starts at 0, so 7 would be lost if restore wrote a default state. Restore is still
    // expected to answer true: having nothing to apply counts as success.
    target->value = 7;
    EXPECT_TRUE(preset->restore(target->unknown()));
    EXPECT_EQ(target->value, 7);
}

TEST(ObjectPreset, RestoreHandsTheKeptObjectsCurrentState) {
    auto preset = adopt(new ObjectPreset);
    auto source = adopt(new Knob);
    source->value = 1;
    // Stops the test on failure, because a preset without a kept object also restores with true
    // and the checks below would then say little about handing over state.
    ASSERT_TRUE(preset->store(source->unknown()));
    source->value = 42;  // seen by the next restore
    auto target = adopt(new Knob);
    // The source held 1 when it was stored and holds 42 now. The target ending at 42 shows that
    // the state is read at restore; a snapshot taken by store would have given 1.
    EXPECT_TRUE(preset->restore(target->unknown()));
    EXPECT_EQ(target->value, 42);
    auto notStorable = adopt(new Url);
    EXPECT_FALSE(preset->restore(notStorable->asUrl()));

    // An object of the program goes through its attributes.
    auto objects = adopt(new ObjectPreset);
    auto from = adopt(new Url(text("file:///from/here.preset")));
    ASSERT_TRUE(objects->store(from->asUrl()));
    auto to = adopt(new Url);
    EXPECT_TRUE(objects->restore(to->asUrl()));
    EXPECT_TRUE(to->isEqualUrl(*from, true));
    // The clone comes back as a pointer to a base class and is adopted here. It is tried on a
    // fresh url, so that the result cannot be left over from the first restore.
    auto copy = adopt(static_cast<ObjectPreset*>(objects->clone()));
    auto other = adopt(new Url);
    EXPECT_TRUE(copy->restore(other->asUrl()));
    EXPECT_TRUE(other->isEqualUrl(*from, true));
    // The preset holds a usable url here, so this refusal comes from the target, which offers
    // nothing the state could be put into.
    auto foreignTarget = adopt(new Foreign);
    EXPECT_FALSE(objects->restore(foreignTarget.get()));
}

TEST(ObjectPreset, AnObjectThatCannotBeKeptLeavesThePresetAsItWas) {
    auto preset = adopt(new ObjectPreset);
    auto foreign = adopt(new Foreign);
    EXPECT_FALSE(preset->store(foreign.get()));
    auto target = adopt(new Knob);
    target->value = 3;
    // After the refused store the preset acts like one that was never given an object: restore
    // answers true and the 3 in the target stays.
    EXPECT_TRUE(preset->restore(target->unknown()));
    EXPECT_EQ(target->value, 3);
}

// Reads the parts of a collection into knobs.
class KnobRack : public Unknown, public IPresetCollectionTarget {
public:
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IPresetCollectionTarget)
        return Unknown::queryInterface(iid, object);
    }
    // Walks the parts in index order and stops with false at the first missing part or failed
    // restore; the values read up to then remain in the vector.
    bool restoreFromCollection(IPresetCollection& collection) override {
        values.clear();
        for (int32 i = 0; i < collection.countParts(); ++i) {
            // getPart hands over a reference, and adopting it releases the part on each way out of
            // the loop, the early return included.
            auto part = AutoPtr<IPreset>::adopt(collection.getPart(i));
            // A new knob for each part, so that a value cannot carry over from the part before.
            auto knob = adopt(new Knob);
            if (!part || !part->restore(knob->unknown()))
                return false;
            values.push_back(knob->value);
        }
        return true;
    }
    bool storeToCollection(IPresetCollection&) override { return false; }
    std::vector<int32> values;
};

TEST(ObjectPresetCollection, PartsAndNamedStreamsLiveInMemory) {
    auto collection = adopt(new ObjectPresetCollection);
    EXPECT_TRUE(collection->isReadOnly());
    EXPECT_EQ(collection->getMetaInfo(), nullptr);
    EXPECT_EQ(collection->openPartStream(text("x"), FileMode::kRead), nullptr);
    {
        // The inner scope releases the writing stream before the name is opened again, so the
        // bytes must outlive the stream that wrote them.
        auto written = AutoPtr<IStream>::adopt(collection->openPartStream(text("x"), FileMode::kCreate));
        ASSERT_NE(written, nullptr);
        EXPECT_EQ(written->write("abc", 3), 3);
    }
    auto read = AutoPtr<IStream>::adopt(collection->openPartStream(text("x"), FileMode::kRead));
    ASSERT_NE(read, nullptr);
    // Four zeroed bytes for three that are read: the last one stays zero and ends the text for the
    // string comparison.
    char bytes[4] = {};
    EXPECT_EQ(read->read(bytes, 3), 3);
    EXPECT_STREQ(bytes, "abc");

    const int32 values[] = {5, 9};
    // Holds the knobs past the loop, since a preset reads its kept object at restore and the
    // collection is restored only further down.
    std::vector<AutoPtr<Knob>> sources;
    for (int32 value : values) {
        Attributes meta;
        meta.setString(PresetMetaInfo::kDocumentTitle, text(value == 5 ? "Five" : "Nine"));
        auto part = AutoPtr<IPreset>::adopt(collection->addPart(meta));
        ASSERT_NE(part, nullptr);
        auto knob = adopt(new Knob);
        knob->value = value;
        EXPECT_TRUE(part->store(knob->unknown()));
        sources.push_back(knob);
    }
    // The stream named "x" written above is not counted as a part; only the two added presets are.
    EXPECT_EQ(collection->countParts(), 2);
    EXPECT_EQ(toUTF8(AutoPtr<IPreset>::adopt(collection->getPart(1))->getName()), "Nine");
    // Parts are numbered from 0, so with two parts index 2 is the first one past the end and gives
    // null.
    EXPECT_EQ(collection->getPart(2), nullptr);
    auto rack = adopt(new KnobRack);
    EXPECT_TRUE(collection->restore(static_cast<IPresetCollectionTarget*>(rack.get())));
    EXPECT_EQ(rack->values, (std::vector<int32>{5, 9}));
    auto knob = adopt(new Knob);
    // A knob is storable but is no IPresetCollectionTarget, and a collection needs a target that
    // can take its parts.
    EXPECT_FALSE(collection->restore(knob->unknown()));
}

// A mediator with a mime type of its own.
class Mediator : public Unknown, public IPresetMediator {
public:
    QUORIX_RETAIN_RELEASE_FORWARD(Unknown)
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IPresetMediator)
        return Unknown::queryInterface(iid, object);
    }
    bool getPresetMetaInfo(IAttributeList&) override { return true; }
    IUnknown* getPresetTarget() override { return nullptr; }
    String getPresetMimeType() override { return mimeType; }
    String getDefaultPresetName(bool) override { return String(); }
    bool storePreset(IPreset&) override { return false; }
    bool restorePreset(const IPreset&) override { return false; }

    String mimeType;
};

// A mediator that stores its target as parts.
class PartsMediator : public Mediator, public IPresetCollectionTarget {
public:
    QUORIX_RETAIN_RELEASE_FORWARD(Mediator)
    tresult queryInterface(const UID& iid, void** object) override {
        // Answers the collection interface first and leaves the rest to Mediator, so the same
        // object is found both as a mediator and as a target for parts.
        QUORIX_QUERY_INTERFACE(iid, object, IPresetCollectionTarget)
        return Mediator::queryInterface(iid, object);
    }
    bool restoreFromCollection(IPresetCollection&) override { return false; }
    bool storeToCollection(IPresetCollection&) override { return false; }
};

// A handler of collections with one read location and the default class folders.
class LocationHandler : public PresetHandler {
public:
    const FileType& getFileType() override { return type; }
    // Index 0 is the single location; from index 1 on the answer is false and out is left as it
    // was, which ends a walk over the locations.
    bool getReadLocation(IUrl& out, const IAttributeList*, int32 index) override {
        if (index != 0)
            return false;
        out.assign(Url(text("file:///loc/"), IUrl::kFolder));
        return true;
    }
    // The mime type has to match the text the mediators are given below, as the lookup of the
    // handler goes by it.
    FileType type{"Collection", "multipreset", "application/x.quorix-multipreset"};
};

class PresetPlacementTest : public ::testing::Test {
protected:
    IPresetFileRegistry* registry = PresetFileRegistry::instance();
    LocationHandler* handler = new LocationHandler;
    void SetUp() override { registry->addHandler(handler, false); }
    // The registry is a shared instance that outlives the fixture, so it is ended after each test
    // as the counterpart of addHandler in SetUp.
    void TearDown() override { static_cast<PresetFileRegistry*>(registry)->terminate(); }
};

TEST_F(PresetPlacementTest, TheHandlerForAMediatorFollowsItsMimeType) {
    auto mediator = adopt(new Mediator);
    EXPECT_EQ(getPresetHandlerFor(mediator.get()), &DefaultPresetHandler::instance());
    mediator->mimeType = text("application/x.quorix-multipreset");
    EXPECT_EQ(getPresetHandlerFor(mediator.get()), handler);
    mediator->mimeType = text("application/x.unknown");
    // A mime type that no handler has registered falls back to the default handler, as an empty
    // one and a null mediator do.
    EXPECT_EQ(getPresetHandlerFor(mediator.get()), &DefaultPresetHandler::instance());
    EXPECT_EQ(getPresetHandlerFor(nullptr), &DefaultPresetHandler::instance());
    // Without a mime type a mediator that stores its target as parts gets the collection handler.
    auto parts = adopt(new PartsMediator);
    EXPECT_EQ(getPresetHandlerFor(parts.get()), &PresetCollectionHandler::instance());
    parts->mimeType = text("application/x.quorix-multipreset");
    // The same object that got the collection handler a moment ago now gets the registered one: a
    // matching mime type goes before the ability to store parts.
    EXPECT_EQ(getPresetHandlerFor(parts.get()), handler);
}

TEST_F(PresetPlacementTest, TheSubFolderLiesBetweenTheClassFolderAndTheFile) {
    Attributes meta;
    meta.setString(PresetMetaInfo::kClassVendor, text("Vendor"));
    meta.setString(PresetMetaInfo::kClassName, text("Synth"));
    struct Case {
        const char* url;
        const char* subFolder;
    };
    const Case cases[] = {
        {"file:///loc/Vendor/Synth/Bass/My.preset", "Bass"},
        {"file:///loc/Vendor/Synth/My.preset", ""},
        {"file:///loc/Vendor/Synth/A/B/My.preset", "A/B"},
        {"file:///loc/User Presets/Pads/My.preset", "Pads"},
        {"file:///loc/Elsewhere/My.preset", "Elsewhere"},
        {"file:///outside/Vendor/Synth/Bass/My.preset", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(toUTF8(getPresetSubFolder(*handler, &meta, Url(text(c.url)))), c.subFolder);
    }
}

}  // namespace
