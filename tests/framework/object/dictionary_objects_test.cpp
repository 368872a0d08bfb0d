// Dictionary objects and associations: saved and loaded through a list, equality, and the
// dictionary interface they forward; the class factory's class attributes; AutoPtrVector.
#include "quorix/object/attributequeue.h"
#include "quorix/object/autoptrvector.h"
#include "quorix/object/classfactory.h"
#include "quorix/object/classregistry.h"
#include "quorix/object/module.h"
#include "quorix/object/stringdictionary.h"
#include "quorix/object/storage.h"
#include "quorix/translation.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <string>

using Quorix::Test::text;
using Quorix::Test::toUTF8;

using namespace Quorix;

namespace dictionary_objects_test {

TEST(DictionaryObjects, StringDictionarySavedAndLoaded) {
    StringDictionary source;
    source.append(text("de"), text("German.langpack"));
    source.append(text("fr"), text("French.langpack"));
    Attributes list;
    Storage storage(&list);
    ASSERT_TRUE(source.save(storage));

    StringDictionary loaded;
    // This entry must be gone after loading: a count of 2 and not 3 shows that load replaces the
    // contents.
    loaded.append(text("old"), text("entry"));
    ASSERT_TRUE(loaded.load(storage));
    ASSERT_EQ(loaded.count(), 2);
    EXPECT_EQ(toUTF8(loaded.keyAt(0)), "de");
    EXPECT_EQ(toUTF8(loaded.valueAt(1)), "French.langpack");
    EXPECT_TRUE(loaded.equals(source));
    // The queue was only read: a second load gives the same entries.
    StringDictionary again;
    again.load(storage);
    EXPECT_EQ(again.count(), 2);

    // Each association saves "key" and "value".
    Iterator* iterator = list.newQueueIterator(CString(), &Association::metaClass);
    ASSERT_NE(iterator, nullptr);
    // The pointer is borrowed: it is not released here, and it is used after the iterator is gone,
    // while the list is still alive.
    Object* first = iterator->next();
    iterator->release();
    Attributes state;
    Storage stateStorage(&state);
    first->save(stateStorage);
    EXPECT_EQ(toUTF8(state.getString("key")), "de");
    EXPECT_EQ(toUTF8(state.getString("value")), "German.langpack");
    Association restored;
    restored.load(stateStorage);
    EXPECT_EQ(toUTF8(restored.getValue()), "German.langpack");
}

TEST(DictionaryObjects, LoadSkipsOtherObjects) {
    Attributes list;
    // With kTakeOver the list takes the reference that new created, which is why nothing is
    // released in this test.
    list.queueObject(CString(), new Association(text("k"), text("v")), IAttributeList::kTakeOver);
    list.queueObject(CString(), new Attributes, IAttributeList::kTakeOver);
    list.queueAttribute(CString(), Variant(int64(3)), 0);
    Storage storage(&list);
    StringDictionary dictionary;
    // Of the three queued entries, an association, an attribute list and a number, just the
    // association becomes a dictionary entry; the others are skipped without stopping the load.
    dictionary.load(storage);
    EXPECT_EQ(dictionary.count(), 1);
    CStringDictionary cdictionary;
    // Both dictionary classes use the same stored form, so the association queued with wide
    // strings also loads into the CString variant.
    cdictionary.load(storage);
    ASSERT_EQ(cdictionary.count(), 1);
    EXPECT_STREQ(cdictionary.valueAt(0).text(), "v");
}

TEST(DictionaryObjects, Equality) {
    StringDictionary a, b, c;
    a.append(text("x"), text("1"));
    a.append(text("y"), text("Two"));
    b.append(text("y"), text("Two"));
    b.append(text("x"), text("1"));
    c.append(text("x"), text("1"));
    c.append(text("y"), text("two"));
    EXPECT_TRUE(a.equals(b));   // order does not matter
    EXPECT_FALSE(a.equals(c));  // values compare case-sensitive
    CStringDictionary ca;
    ca.append("x", "1");
    ca.append("y", "Two");
    // Contents are compared between dictionaries of the same class. Here the entries match but the
    // classes differ, so the answer is whether both are the same object, and they are not.
    EXPECT_FALSE(a.equals(ca));  // identity rule for another class
    EXPECT_TRUE(ca.equals(ca));
    CStringDictionary cb(ca);
    EXPECT_TRUE(cb.equals(ca));
    // One differing value, "2" against "Two", is enough to make the copy unequal. The original
    // must not change along with it, or the next check would still find them equal.
    cb.set("y", "2");
    EXPECT_FALSE(cb.equals(ca));
}

TEST(DictionaryObjects, CStringDictionaryRoundTrip) {
    CStringDictionary source;
    source.append("model", "remote.xml");
    // Append does not look for an existing key, so "model" is stored twice, and both entries have
    // to survive saving and loading in their order.
    source.append("model", "second");
    Attributes list;
    Storage storage(&list);
    source.save(storage);
    // Creating the object by its registered name also proves that the name leads to this class;
    // the static cast relies on that.
    auto* loaded = static_cast<CStringDictionary*>(
        ClassRegistry::instance().findClass("CStringDictionary")->createObject());
    ASSERT_NE(loaded, nullptr);
    loaded->load(storage);
    EXPECT_EQ(loaded->count(), 2);  // duplicate keys stand side by side
    EXPECT_STREQ(loaded->valueAt(1).text(), "second");
    // The object came from createObject with a reference that belongs to the caller.
    loaded->release();
}

TEST(DictionaryObjects, AnswersTheDictionaryInterface) {
    StringDictionary dictionary;
    auto* plain = queryInterfaceOf<IStringDictionary>(dictionary.asUnknown());
    ASSERT_NE(plain, nullptr);
    // Setting a key that does not exist yet adds it, so the count goes from 0 to 1. The lookup on
    // the dictionary itself then finds the value, since the interface works on the same entries.
    plain->set(text("k"), text("v"));
    EXPECT_EQ(plain->count(), 1);
    EXPECT_EQ(toUTF8(dictionary.lookup(text("k"))), "v");
    // The query handed out a counted reference. It has to be given back before the dictionary, a
    // local object, goes out of scope.
    plain->release();
    auto* copy = static_cast<StringDictionary*>(dictionary.clone());
    EXPECT_TRUE(copy->equals(dictionary));
    copy->release();
    for (const char* name : {"StringDictionary", "CStringDictionary", "Association"})
        EXPECT_NE(ClassRegistry::instance().findClass(name), nullptr) << name;
}

//------------------------------------------------------------------------------------------
// Class attributes of the class factory
//------------------------------------------------------------------------------------------

constexpr UID kClassID{0x0195FA1D, 0xDEAE, 0x4E94, 0xB9, 0xAF, 0x5F, 0x8D, 0x74, 0x1A, 0x62, 0x8E};

// Reading class attributes needs no instance, so a creation function that yields nothing is enough
// for registration.
IUnknown* createNothing(const UID&, void*) {
    return nullptr;
}

TEST(ClassAttributes, FolderLocalizedAndAttachedAttributes) {
    auto* attached = new Attributes;
    attached->setInt("Class:Version", 2);
    auto* factory = new ClassFactory;
    ClassDescription description;
    description.classID = kClassID;
    description.category = text("ControlPanel");
    description.name = text("DAW Client");
    description.subCategory = text("Remote");
    ASSERT_TRUE(factory->registerClass(description, createNothing, nullptr, attached));
    // The test gives up its own reference right after registering; the attached version is still
    // found below, so the factory does not depend on the caller keeping the list.
    attached->release();

    Attributes out;
    ASSERT_TRUE(factory->getClassAttributes(out, kClassID));
    EXPECT_EQ(out.getInt("Class:Version"), 2);
    // The folder attribute is left out until the flag further down is switched on, although the
    // subcategory was set from the start.
    EXPECT_FALSE(out.containsAttribute("Class:Folder"));
    // An identifier that was never registered gives false.
    EXPECT_FALSE(factory->getClassAttributes(out, UID()));

    // Both switches are set after registration and still take effect, so they are evaluated when
    // attributes are asked for.
    factory->addFolderAttribute = true;
    factory->addLocalizedAttributes = true;
    ITranslationTable* table = CreateTranslationTable();
    table->addString(CString(), text("DAW Client"), text("DAW-Client"));
    // The table has to be in place while the attributes are collected, because the translated name
    // is looked up during that call.
    setApplicationTranslationTable(table);
    Attributes localized;
    ASSERT_TRUE(factory->getClassAttributes(localized, kClassID));
    // The application-wide table is unset before the reference is released, so later lookups do
    // not go to this table. The strings already collected stay valid.
    setApplicationTranslationTable(nullptr);
    table->release();
    // The folder comes from the subcategory "Remote", not from the category "ControlPanel".
    EXPECT_EQ(toUTF8(localized.getString("Class:Folder")), "Remote");
    EXPECT_EQ(toUTF8(localized.getString("Class:LocalizedName")), "DAW-Client");
    EXPECT_FALSE(localized.containsAttribute("Class:LocalizedSubCategory"));  // no translation
    EXPECT_FALSE(localized.containsAttribute("Class:LocalizedDescription"));  // empty source
    factory->release();
}

//------------------------------------------------------------------------------------------
// AutoPtrVector
//------------------------------------------------------------------------------------------

TEST(AutoPtrVector, HoldsAReferencePerElementAcrossCopiesAndResizes) {
    auto* a = new Attributes;
    auto* b = new Attributes;
    {
        AutoPtrVector<IAttributeList> vector(2);
        vector.add(a);
        vector.add(b);
        vector.add(a);  // grows: the kept elements move with their references
        // One reference from new plus one for each of the two places that hold a makes 3. A growth
        // step that retained again without releasing would show a higher number.
        EXPECT_EQ(a->getRetainCount(), 3u);
        EXPECT_EQ(vector.getCapacity(), 4);
        {
            AutoPtrVector<IAttributeList> copy(vector);
            // Copying retains once per element, not once per object: a sits in two places of the
            // copy, so 3 becomes 5. Leaving the inner scope gives both back.
            EXPECT_EQ(a->getRetainCount(), 5u);
            EXPECT_EQ(copy.at(1), static_cast<IAttributeList*>(b));
        }
        EXPECT_EQ(a->getRetainCount(), 3u);
        EXPECT_EQ(vector.index(b), 1);
        // This drops the first of the two entries for a and its reference, leaving b and then a.
        vector.removeAt(0);
        EXPECT_EQ(a->getRetainCount(), 2u);
        vector.resize(1);  // capacity 2: nothing dropped
        EXPECT_EQ(vector.count(), 2);
        // Shrinking to nothing releases the remaining elements, so each object is back to the
        // single reference held by the test.
        vector.resize(0);
        EXPECT_EQ(a->getRetainCount(), 1u);
        EXPECT_EQ(b->getRetainCount(), 1u);
        // With one element stored again, the end of the scope exercises the destructor: b goes to
        // 2 here and must be back at 1 afterwards.
        vector.add(b);
    }
    EXPECT_EQ(b->getRetainCount(), 1u);
    a->release();
    b->release();
}

}  // namespace dictionary_objects_test
