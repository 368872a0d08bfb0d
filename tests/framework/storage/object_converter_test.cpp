/*
 * Exercises ObjectConverter with scripted converters that write each question they are asked into
 * a shared list. Comparing that list with the expected calls shows who was asked, in which order
 * and where the search ended. Conversion first tries the object itself, then the registered
 * converters until one delivers, while item extraction goes through all providers. Retain counts
 * show who holds a reference: the registry one for a registered converter, the caller one for a
 * result.
 */
#include "quorix/storage/objectconverter.h"

#include "quorix/object/url.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Quorix {
namespace {

using Calls = std::vector<std::string>;

// A converter whose answers come from the test; it records every call in a shared log.
class ScriptedConverter : public Object, public IObjectConverter, public IContextConverter, public IItemProvider {
public:
    // The list is held by reference and must outlive any recording. In the fixture it is destroyed
    // before the registry, which may still hold converters, so a destructor here must not record.
    ScriptedConverter(std::string name, Calls& calls) : name(std::move(name)), calls(calls) {}

    bool canConvert(IUnknown*, const UID&) override {
        calls.push_back(name + ".can");
        return can;
    }
    // The caller receives a counted reference of its own, hence the retain. With result null this
    // plays a converter that accepts an object and then fails to deliver.
    IUnknown* convert(IUnknown*, const UID&) override {
        calls.push_back(name + ".convert");
        if (result)
            result->retain();
        return result;
    }
    // The three-argument overloads record a "Context" suffix, so the list tells them apart from
    // the conversions by id.
    bool canConvert(IUnknown*, IUnknown*, IUnknown*) override {
        calls.push_back(name + ".canContext");
        return can;
    }
    IUnknown* convert(IUnknown*, IUnknown*, IUnknown*) override {
        calls.push_back(name + ".convertContext");
        if (result)
            result->retain();
        return result;
    }
    // Does not look at can: whether something is extracted depends on result alone.
    bool extract(IUnknownList& target, IUnknown*, IUnknown*) override {
        calls.push_back(name + ".extract");
        if (result)
            target.add(result, true);
        return result != nullptr;
    }

    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IObjectConverter)
        QUORIX_QUERY_INTERFACE(iid, object, IContextConverter)
        QUORIX_QUERY_INTERFACE(iid, object, IItemProvider)
        return Object::queryInterface(iid, object);
    }
    // One count serves the object whichever interface it is held by, so getRetainCount() also sees
    // the registry's reference.
    QUORIX_RETAIN_RELEASE_FORWARD(Object)

    std::string name;
    Calls& calls;
    bool can = true;
    IUnknown* result = nullptr;  // not counted; the test keeps it
};

class ObjectConverterTest : public ::testing::Test {
protected:
    // The returned pointer owns the only reference at first. The result is stored uncounted and
    // has to stay alive as long as the converter may be asked.
    AutoPtr<ScriptedConverter> make(const char* name, bool can, IUnknown* result) {
        auto made = adopt(new ScriptedConverter(name, calls));
        made->can = can;
        made->result = result;
        return made;
    }

    // A registry for each test, not the shared instance(), so converters registered by one test
    // are not asked in another.
    AutoPtr<ObjectConverter> registry = adopt(new ObjectConverter);
    Calls calls;
    // The url answers IUrl by itself and plain does not, so converting plain to IUrl is what makes
    // the registry turn to its converters.
    AutoPtr<Url> url = adopt(new Url);
    AutoPtr<Object> plain = adopt(new Object);
};

TEST_F(ObjectConverterTest, AnObjectThatAnswersTheInterfaceIsNotPassedToConverters) {
    // Would deliver plain if it were asked, so a wrong order would show in the result as well as
    // in the calls.
    auto converter = make("a", true, plain->asUnknown());
    registry->addConverter(converter.get());

    auto result = adopt(registry->convert(url->asUnknown(), IUrl::iid));
    EXPECT_TRUE(isSameObject(result.get(), url->asUnknown()));
    EXPECT_TRUE(registry->canConvert(url->asUnknown(), IUrl::iid));
    EXPECT_TRUE(calls.empty());
}

TEST_F(ObjectConverterTest, AConverterThatCannotDeliverDoesNotEndTheSearch) {
    auto refuses = make("refuses", false, url->asUnknown());
    auto empty = make("empty", true, nullptr);
    auto delivers = make("delivers", true, url->asUnknown());
    auto later = make("later", true, plain->asUnknown());
    for (auto* converter : {refuses.get(), empty.get(), delivers.get(), later.get()})
        registry->addConverter(converter);

    auto result = adopt(registry->convert(plain->asUnknown(), IUrl::iid));
    EXPECT_TRUE(isSameObject(result.get(), url->asUnknown()));
    // A refusal skips convert, a null result moves on to the next converter, and the first real
    // result ends the search, so "later" is missing.
    EXPECT_EQ(calls, (Calls{"refuses.can", "empty.can", "empty.convert", "delivers.can", "delivers.convert"}));
    // The fixture holds one reference and the result the other; the scripted converters add none.
    EXPECT_EQ(url->getRetainCount(), 2u) << "one reference for the caller";

    calls.clear();
    EXPECT_TRUE(registry->canConvert(plain->asUnknown(), IUrl::iid));
    // The question stops at the first converter that agrees and does not try the conversion. Here
    // "empty" agrees though it delivers null, so a positive answer does not promise a result.
    EXPECT_EQ(calls, (Calls{"refuses.can", "empty.can"}));
}

TEST_F(ObjectConverterTest, NullInputsConvertToNothing) {
    auto converter = make("a", true, url->asUnknown());
    registry->addConverter(converter.get());
    EXPECT_EQ(registry->convert(nullptr, IUrl::iid), nullptr);
    EXPECT_FALSE(registry->canConvert(nullptr, IUrl::iid));
    // A default UID is a null id and is turned down before a converter is asked, just like a null
    // object.
    EXPECT_EQ(registry->convert(plain->asUnknown(), UID()), nullptr);
    EXPECT_FALSE(registry->canConvert(plain->asUnknown(), UID()));
    EXPECT_TRUE(calls.empty());
}

TEST_F(ObjectConverterTest, RemovedConvertersAreNoLongerAskedAndReleased) {
    auto converter = make("a", true, url->asUnknown());
    registry->addConverter(converter.get());
    // Adding null is ignored; the conversion below does not stumble over an empty entry.
    registry->addConverter(nullptr);
    // One reference is held by this test and one by the registry.
    EXPECT_EQ(converter->getRetainCount(), 2u);

    registry->removeConverter(converter.get());
    registry->removeConverter(converter.get());  // not registered any more: nothing happens
    EXPECT_EQ(converter->getRetainCount(), 1u);
    EXPECT_EQ(registry->convert(plain->asUnknown(), IUrl::iid), nullptr);
    EXPECT_TRUE(calls.empty());
}

TEST_F(ObjectConverterTest, ContextConvertersAreAskedInOrder) {
    auto refuses = make("refuses", false, url->asUnknown());
    auto empty = make("empty", true, nullptr);
    auto delivers = make("delivers", true, url->asUnknown());
    for (auto* converter : {refuses.get(), empty.get(), delivers.get()})
        registry->addContextConverter(converter);

    // Null for both context arguments is allowed; the converters are still asked.
    auto result = adopt(registry->convert(plain->asUnknown(), nullptr, nullptr));
    EXPECT_TRUE(isSameObject(result.get(), url->asUnknown()));
    EXPECT_EQ(calls, (Calls{"refuses.canContext", "empty.canContext", "empty.convertContext",
                            "delivers.canContext", "delivers.convertContext"}));

    registry->removeContextConverter(delivers.get());
    // Only "refuses" and "empty" are left: one declines, the other agrees but delivers null.
    EXPECT_EQ(adopt(registry->convert(plain->asUnknown(), nullptr, nullptr)), nullptr);
    registry->removeContextConverter(empty.get());
    // With "empty" gone too, the one remaining converter refuses.
    EXPECT_FALSE(registry->canConvert(plain->asUnknown(), nullptr, nullptr));
}

TEST_F(ObjectConverterTest, ItemExtractionAsksEveryProvider) {
    auto first = make("first", true, url->asUnknown());
    auto nothing = make("nothing", true, nullptr);
    auto second = make("second", true, plain->asUnknown());
    for (auto* provider : {first.get(), nothing.get(), second.get()})
        registry->addItemProvider(provider);

    UnknownList target;
    EXPECT_TRUE(registry->extract(target, plain->asUnknown(), nullptr));
    // A success does not end the round as it does in convert. One provider that adds something is
    // enough for true, so "nothing" does not spoil the answer.
    EXPECT_EQ(calls, (Calls{"first.extract", "nothing.extract", "second.extract"}));
    EXPECT_EQ(target.getList().count(), 2);

    registry->removeItemProvider(first.get());
    registry->removeItemProvider(second.get());
    UnknownList none;
    // Only "nothing" is still registered, so no item is added and the answer is false.
    EXPECT_FALSE(registry->extract(none, plain->asUnknown(), nullptr));
    EXPECT_TRUE(none.isEmpty());
    target.removeAll();
}

// An item of its own: extraction adds it unchanged.
class Item : public Object, public IExtractedItem {
public:
    // Answering IExtractedItem is what marks the object as an item; other objects are handed to
    // the providers.
    tresult queryInterface(const UID& iid, void** object) override {
        QUORIX_QUERY_INTERFACE(iid, object, IExtractedItem)
        return Object::queryInterface(iid, object);
    }
    QUORIX_RETAIN_RELEASE_FORWARD(Object)
};

TEST_F(ObjectConverterTest, AnItemIsAddedWithoutAskingProviders) {
    auto provider = make("p", true, url->asUnknown());
    registry->addItemProvider(provider.get());
    auto item = adopt(new Item);

    UnknownList target;
    EXPECT_TRUE(registry->extract(target, item->asUnknown(), nullptr));
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(target.contains(item->asUnknown()));
    target.removeAll();
}

// A class whose record carries a class id: asking for that id answers the object itself.
class Identified : public Object {
public:
    DECLARE_CLASS_ABSTRACT(Identified, Object)
    static constexpr UID classID{0x0C1A55ED, 0x4E11, 0x4A5B, 0x9A, 0x1D, 0x2B, 0x3C, 0x4D, 0x5E, 0x6F, 0x70};
};

DEFINE_CLASS_STATIC(Identified, Object, nullptr, nullptr)
const bool identifiedRecord = [] {
    // The id is entered during static initialization, before the tests run. This has to stay below
    // the definition of the class record, since initialization within a source file follows the
    // order of definition.
    Identified::metaClass.classID = Identified::classID;
    return true;
}();

TEST_F(ObjectConverterTest, AnObjectOfTheAskedClassConvertsToItself) {
    auto converter = make("a", true, url->asUnknown());
    registry->addConverter(converter.get());
    auto object = adopt(new Identified);

    // Asks with a class id instead of an interface id. The object is returned with an additional
    // reference, which makes its count 2 below.
    auto result = adopt(registry->convert(object->asUnknown(), Identified::classID));
    EXPECT_EQ(result.get(), object->asUnknown());
    EXPECT_EQ(object->getRetainCount(), 2u);
    EXPECT_TRUE(registry->canConvert(object->asUnknown(), Identified::classID));
    EXPECT_TRUE(calls.empty());

    // A class without an id is not taken for a null id.
    EXPECT_EQ(registry->convert(plain->asUnknown(), UID()), nullptr);
}

TEST(ObjectConverterInstance, IsOneRegistryForTheProcess) {
    ObjectConverter& registry = ObjectConverter::instance();
    EXPECT_EQ(&ObjectConverter::instance(), &registry);
    // The interface obtained by query must be the same pointer that asRegistry() hands out.
    auto answered = queryInterfacePtr<IConverterRegistry>(registry.asUnknown());
    EXPECT_EQ(answered.get(), registry.asRegistry());
}

}  // namespace
}  // namespace Quorix
