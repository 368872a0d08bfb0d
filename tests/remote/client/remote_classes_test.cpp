// Components made anew for the class a host names: the registry asks its sources in order,
// then the registered classes, and falls back to a plain component carrying the id; the new
// component takes the old one's name and context and joins the parent as its last child. A template's generic root keeps its
// document alive and takes any script property.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "memory_network.h"
#include "quorix/client/clientroot.h"
#include "quorix/client/remoteclasses.h"
#include "quorix/object/message.h"

using namespace Quorix;
using Quorix::Test::MemoryNetwork;

namespace {

// Replaces channels in a small client tree and checks what takes their place. The fixture puts two
// template sources into the process-wide registry and builds a root, a mixer and three channels; a
// third id belongs to a class registered during static initialisation. The sources log the ids
// they are asked for, which shows how far a search went, watchers collect the property signals,
// and the documents raise a flag when destroyed, which shows when the last reference is gone.
// TearDown takes the sources out again because the registry outlives the fixture.
constexpr UID kTemplateID{0x0A000001, 0x1111, 0x2222, 0x33, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66};
constexpr UID kSecondSourceID{0x0A000002, 0x1111, 0x2222, 0x33, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66};
constexpr UID kRegisteredID{0x0A000003, 0x1111, 0x2222, 0x33, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66};
// Neither a source nor the registered class has this id, so it leads to the plain fallback.
constexpr UID kUnknownID{0x0A000004, 0x1111, 0x2222, 0x33, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66};

// A client class registered under a class id of its own.
class RegisteredChannel : public RemoteComponent {
public:
    DECLARE_CLASS(RegisteredChannel, RemoteComponent)
    using RemoteComponent::RemoteComponent;
};

DEFINE_CLASS(RegisteredChannel, RemoteComponent)

const bool registeredChannelID = [] {
    // Runs during static initialisation, before any test. Initialisation within one source file
    // goes from top to bottom, so this has to stay below DEFINE_CLASS; otherwise metaClass could
    // be constructed afterwards and lose the id.
    RegisteredChannel::metaClass.classID = kRegisteredID;
    return true;
}();

// A model document that tells when it goes.
class Document : public Object {
public:
    // Only a reference to the flag is kept, so the flag must outlive the document.
    explicit Document(bool& gone) : gone(gone) {}
    ~Document() override { gone = true; }

private:
    bool& gone;
};

// Knows one class id: a RemoteRootComponent built from its document.
class TemplateSource : public RemoteClassSource {
public:
    TemplateSource(const UID& known, Object* document) : known(known), document(share(document)) {}
    std::vector<UID> asked;

    AutoPtr<RemoteComponent> createComponent(const UID& classId) override {
        // Logged before the comparison, so requests this source declines are counted too.
        asked.push_back(classId);
        if (classId != known)
            return nullptr;
        // The name is left empty here; the replacement gets the name of the component it replaces.
        return adopt<RemoteComponent>(new RemoteRootComponent(String(), document.get()));
    }

private:
    UID known;
    AutoPtr<Object> document;
};

// Records the "propertyChanged" signals it observes.
class PropertyWatcher : public Object {
public:
    std::vector<std::string> changed;
    void notify(ISubject*, const IMessage& message) override {
        // Other messages are ignored; the first argument of this one is the name of the property.
        if (isMessageID(message, "propertyChanged")) {
            String name;
            message.getArg(0).toString(name);
            changed.push_back(MutableCString(name, Encoding::kASCII).text());
        }
    }
};

class RemoteClassesTest : public ::testing::Test {
protected:
    MemoryNetwork net;
    // Declared before the documents: members are destroyed in reverse order, so the destructors
    // still find their flags.
    bool firstDocumentGone = false, secondDocumentGone = false;
    AutoPtr<Document> firstDocument = adopt(new Document(firstDocumentGone));
    AutoPtr<Document> secondDocument = adopt(new Document(secondDocumentGone));
    AutoPtr<TemplateSource> first = adopt(new TemplateSource(kTemplateID, firstDocument.get()));
    AutoPtr<TemplateSource> second = adopt(new TemplateSource(kSecondSourceID, secondDocument.get()));
    AutoPtr<ClientRootComponent> root = adopt(new ClientRootComponent);
    // A plain pointer, since SetUp hands the only reference to the root, which then owns the
    // mixer.
    RemoteComponent* mixer = new RemoteComponent(String::fromASCII("mixer"));

    void SetUp() override {
        // The order of adding is the order of asking, which the counts of the second source rely
        // on.
        RemoteClassRegistry::instance().addSource(first.get());
        RemoteClassRegistry::instance().addSource(second.get());
        root->addChild(adopt(mixer));
        for (const char* name : {"ch1", "ch2", "ch3"}) {
            auto* channel = new RemoteComponent(String::fromASCII(name));
            channel->setMutable(true);
            mixer->addChild(adopt(channel));
        }
        ASSERT_EQ(root->initialize(nullptr), kResultOk);
    }
    void TearDown() override {
        RemoteClassRegistry::instance().removeSource(first.get());
        RemoteClassRegistry::instance().removeSource(second.get());
        root->terminate();
    }
    // Looks the channel up by name on each call, so after a replacement it returns the new
    // component.
    RemoteComponent* channel(const char* name) {
        return dynamic_cast<RemoteComponent*>(mixer->findChildComponent(String::fromASCII(name)));
    }
};

TEST_F(RemoteClassesTest, TheFirstThatKnowsTheClassMakesTheComponentThatReplacesTheOldOne) {
    enum Kind { kTemplateRoot, kRegistered, kPlain };
    struct Case {
        const char* name;
        UID classId;
        Kind kind;
        size_t secondAsked;  // how often the second source was asked
        Object* document;    // the template root's
    };
    // The cases share one tree, so each one replaces the ch2 that the case before put in. The
    // second source is asked once whenever the first declines a real id, and not at all for the
    // empty id.
    const Case cases[] = {
        {"first source", kTemplateID, kTemplateRoot, 0, firstDocument.get()},
        {"second source", kSecondSourceID, kTemplateRoot, 1, secondDocument.get()},
        {"registered class", kRegisteredID, kRegistered, 1, nullptr},
        {"unknown", kUnknownID, kPlain, 1, nullptr},
        {"no id", UID(), kPlain, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        first->asked.clear();
        second->asked.clear();
        // ch2 stands between ch1 and ch3 before each case.
        RemoteComponent* last = channel("ch3");
        ASSERT_TRUE(last);
        // The case before left the order ch1, ch3, ch2. Taking ch3 out and inserting it at 2
        // restores ch1, ch2, ch3. removeChild leaves the reference with the caller, and adopt
        // passes it back to the mixer.
        mixer->removeChild(last);
        mixer->insertChildAt(2, adopt(last));
        ASSERT_EQ(mixer->getChildIndex(channel("ch2")), 1);
        // The extra reference keeps the old component alive, so its address cannot be reused by
        // the new one and its parent can still be checked.
        auto old = share(channel("ch2"));
        auto watcher = adopt(new PropertyWatcher);
        mixer->addObserver(watcher.get());

        RemoteComponent* fresh = RemoteComponent::replaceComponent(old.get(), c.classId);
        mixer->removeObserver(watcher.get());
        ASSERT_TRUE(fresh);
        EXPECT_NE(fresh, old.get());
        EXPECT_EQ(second->asked.size(), c.secondAsked);
        auto* templateRoot = dynamic_cast<RemoteRootComponent*>(fresh);
        EXPECT_EQ(templateRoot != nullptr, c.kind == kTemplateRoot);
        EXPECT_EQ(dynamic_cast<RegisteredChannel*>(fresh) != nullptr, c.kind == kRegistered);
        if (templateRoot) {
            EXPECT_EQ(templateRoot->getDocument(), c.document);
        }
        // Holds for the plain fallback as well, which carries the id that was asked for although
        // no class was found.
        EXPECT_EQ(fresh->getClassID(), c.classId);
        EXPECT_TRUE(fresh->isMutable());
        EXPECT_EQ(fresh->getName(), String::fromASCII("ch2"));
        // Appended: the others move up.
        EXPECT_EQ(mixer->countChildren(), 3);
        EXPECT_EQ(mixer->getChildIndex(channel("ch1")), 0);
        EXPECT_EQ(mixer->getChildIndex(channel("ch3")), 1);
        EXPECT_EQ(mixer->getChildIndex(fresh), 2);
        EXPECT_EQ(channel("ch2"), fresh);
        EXPECT_EQ(fresh->getClientRoot(), root.get());
        EXPECT_EQ(old->getParentNode(), nullptr);
        // One replacement sends a single property signal, even though a child is both removed and
        // added.
        EXPECT_EQ(watcher->changed, std::vector<std::string>{"hasChild[ch2]"});
    }
}

TEST_F(RemoteClassesTest, AGenericRootKeepsItsDocumentUntilItGoes) {
    RemoteComponent* fresh = RemoteComponent::replaceComponent(channel("ch1"), kTemplateID);
    ASSERT_TRUE(dynamic_cast<RemoteRootComponent*>(fresh));
    // The clone shares the document instead of copying it, which makes it a second holder.
    auto copy = adopt(static_cast<RemoteRootComponent*>(fresh->clone()));
    RemoteClassRegistry::instance().removeSource(first.get());
    // Both the source and the fixture hold the document, so both references must go before the
    // components are its only holders.
    first = nullptr;
    firstDocument = nullptr;
    EXPECT_FALSE(firstDocumentGone);  // the component and its copy hold it
    mixer->removeChild(fresh);
    // Once out of the tree, the component is no longer reached by the root's terminate, so the
    // test ends it and gives up the reference itself.
    fresh->terminate();
    fresh->release();
    EXPECT_FALSE(firstDocumentGone);
    // The copy was the last holder, so the document goes with it.
    copy = nullptr;
    EXPECT_TRUE(firstDocumentGone);
}

TEST_F(RemoteClassesTest, AGenericRootTakesAnyPropertyAndSignalsIt) {
    auto* fresh =
        dynamic_cast<RemoteRootComponent*>(RemoteComponent::replaceComponent(channel("ch3"), kTemplateID));
    ASSERT_TRUE(fresh);
    auto watcher = adopt(new PropertyWatcher);
    fresh->addObserver(watcher.get());
    auto object = adopt(new Object);
    struct Case {
        const char* name;
        Variant value;
    };
    // The third name shows that dots, brackets and slashes are taken literally and not split into
    // a path.
    const Case cases[] = {
        {"color", Variant(int32(5))},
        {"level", Variant(0.25)},
        {"any.name[with]/path", Variant(int32(-1))},
        {"helper", Variant(object->asUnknown())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(fresh->setProperty(c.name, c.value));
        // No flush lies between, so the signal has to arrive before setProperty returns, with the
        // full name.
        EXPECT_EQ(watcher->changed.back(), c.name);
        Variant read;
        ASSERT_TRUE(fresh->getProperty(read, c.name));
        EXPECT_EQ(read, c.value);
    }
    // The object is held, not copied: it outlives the caller's reference.
    IUnknown* held = object->asUnknown();
    // held has no reference of its own and serves only to compare addresses.
    object = nullptr;
    Variant read;
    ASSERT_TRUE(fresh->getProperty(read, "helper"));
    EXPECT_EQ(read.objectValue(), held);

    EXPECT_FALSE(fresh->getProperty(read, "never"));
    // The component's own properties answer first.
    EXPECT_TRUE(fresh->setProperty("classUID", Variant(int32(1))));
    ASSERT_TRUE(fresh->getProperty(read, "classUID"));
    String text;
    kTemplateID.toString(text);
    EXPECT_EQ(read.asString(), text);
    fresh->removeObserver(watcher.get());
}

}  // namespace
