// String dictionaries of both kinds, through CreateStringDictionary and CreateCStringDictionary.
#include "quorix/quorixtext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Quorix;

namespace {

// The two kind structs give the typed tests one vocabulary: create() makes the dictionary, make()
// turns a UTF-8 literal into a key or value, and text() turns one back into a std::string for
// comparing. A test body that keeps to these runs unchanged on both dictionary interfaces.
struct StringKind {
    using Dictionary = IStringDictionary;
    using Key = String;
    static Dictionary* create() { return CreateStringDictionary(); }
    static String make(const char* utf8) { return String::fromUTF8(utf8); }
    // The temporary MutableCString lives until the end of the return statement, so its bytes are
    // copied into the returned std::string before they go away.
    static std::string text(const String& s) { return MutableCString(s, Encoding::kUTF8).text(); }
};

struct CStringKind {
    using Dictionary = ICStringDictionary;
    using Key = CString;
    static Dictionary* create() { return CreateCStringDictionary(); }
    static CString make(const char* text) { return CString(text); }
    static std::string text(const CString& s) { return s.text(); }
};

// Holds one reference of a dictionary.
template <class Kind>
class DictionaryRef {
public:
    // Takes over the reference that create() hands out without a further retain; the destructor
    // gives back that one reference. A null result is stored as it is and skipped there, so a test
    // can check get() itself.
    DictionaryRef() : dictionary(Kind::create()) {}
    ~DictionaryRef() {
        if (dictionary)
            dictionary->release();
    }
    typename Kind::Dictionary* operator->() const { return dictionary; }
    typename Kind::Dictionary& operator*() const { return *dictionary; }
    typename Kind::Dictionary* get() const { return dictionary; }

private:
    typename Kind::Dictionary* dictionary;
};

template <class Kind>
class DictionaryTest : public testing::Test {
protected:
    using Key = typename Kind::Key;
    static Key k(const char* text) { return Kind::make(text); }

    // "key=value" pairs in the dictionary's order.
    static std::vector<std::string> entries(const typename Kind::Dictionary& dictionary) {
        std::vector<std::string> result;
        // Reading by index shows equal keys as separate entries and keeps their order visible; a
        // lookup would reach just the first of them.
        for (int32 i = 0; i < dictionary.count(); i++)
            result.push_back(Kind::text(dictionary.keyAt(i)) + "=" + Kind::text(dictionary.valueAt(i)));
        return result;
    }

    DictionaryRef<Kind> dictionary;
};

using Kinds = testing::Types<StringKind, CStringKind>;
TYPED_TEST_SUITE(DictionaryTest, Kinds);

using Entries = std::vector<std::string>;

TYPED_TEST(DictionaryTest, NewDictionaryIsCaseSensitiveAndEmpty) {
    // The fixture's base depends on the type parameter, so inherited members must be named through
    // this->.
    auto& d = this->dictionary;
    ASSERT_NE(d.get(), nullptr);
    EXPECT_TRUE(d->isCaseSensitive());
    EXPECT_EQ(d->count(), 0);
    // An index outside 0 to count() - 1, on either side, answers with an empty string instead of
    // failing, and so does a lookup that finds no key.
    EXPECT_TRUE(d->keyAt(0).isEmpty());
    EXPECT_TRUE(d->valueAt(-1).isEmpty());
    EXPECT_TRUE(d->lookup(this->k("a")).isEmpty());
}

TYPED_TEST(DictionaryTest, OrderDuplicatesAndLookups) {
    auto& d = this->dictionary;
    auto k = [this](const char* text) { return this->k(text); };
    // append() does not look for an equal key: the second "a" becomes a third entry, and lookup()
    // goes on answering with the first one, "1".
    EXPECT_EQ(d->append(k("a"), k("1")), kResultOk);
    EXPECT_EQ(d->append(k("b"), k("2")), kResultOk);
    EXPECT_EQ(d->append(k("a"), k("3")), kResultOk);
    EXPECT_EQ(this->entries(*d), (Entries{"a=1", "b=2", "a=3"}));
    EXPECT_EQ(TypeParam::text(d->lookup(k("a"))), "1");
    EXPECT_TRUE(d->keyAt(3).isEmpty());

    EXPECT_EQ(d->set(k("a"), k("9")), kResultOk);  // the first "a" only
    EXPECT_EQ(d->set(k("c"), k("4")), kResultOk);  // new key: appended
    EXPECT_EQ(this->entries(*d), (Entries{"a=9", "b=2", "a=3", "c=4"}));

    d->remove(k("a"));  // the first "a" only
    EXPECT_EQ(this->entries(*d), (Entries{"b=2", "a=3", "c=4"}));
    // Removing a key that is not there leaves the count at 3. With the first "a" gone, the later
    // entry "a=3" is the one that lookup() finds.
    d->remove(k("x"));
    EXPECT_EQ(d->count(), 3);
    EXPECT_EQ(TypeParam::text(d->lookup(k("a"))), "3");

    d->removeAll();
    EXPECT_EQ(d->count(), 0);
    EXPECT_TRUE(d->lookup(k("b")).isEmpty());
    // A cleared dictionary takes entries again, starting from index 0.
    EXPECT_EQ(d->append(k("z"), k("0")), kResultOk);
    EXPECT_EQ(this->entries(*d), (Entries{"z=0"}));
}

TYPED_TEST(DictionaryTest, CaseSensitivity) {
    auto& d = this->dictionary;
    auto k = [this](const char* text) { return this->k(text); };
    d->append(k("name"), k("v"));
    EXPECT_TRUE(d->lookup(k("NAME")).isEmpty());
    d->set(k("NAME"), k("w"));
    EXPECT_EQ(this->entries(*d), (Entries{"name=v", "NAME=w"}));

    // The switch keeps both entries, although their keys are now equal. From here the first match
    // counts: set("Name") turns "name=v" into "name=x", with the stored spelling left alone, and
    // remove("nAmE") takes that same entry, which leaves "NAME=w".
    d->setCaseSensitive(false);
    EXPECT_FALSE(d->isCaseSensitive());
    EXPECT_EQ(TypeParam::text(d->lookup(k("NAME"))), "v");
    d->set(k("Name"), k("x"));
    d->remove(k("nAmE"));
    EXPECT_EQ(this->entries(*d), (Entries{"NAME=w"}));
}

TYPED_TEST(DictionaryTest, GrowingKeepsOrderAndValuesHandedOut) {
    auto& d = this->dictionary;
    d->append(this->k("k0"), this->k("v0"));
    // This reference is held across 22 further appends. Entries must therefore stay readable where
    // they were handed out while the dictionary makes room, or the check of first below would read
    // a stale place.
    const auto& first = d->valueAt(0);
    Entries expected{"k0=v0"};
    for (int i = 1; i < 23; i++) {
        std::string key = "k" + std::to_string(i), value = "v" + std::to_string(i);
        ASSERT_EQ(d->append(this->k(key.c_str()), this->k(value.c_str())), kResultOk);
        expected.push_back(key + "=" + value);
    }
    EXPECT_EQ(this->entries(*d), expected);
    EXPECT_EQ(TypeParam::text(first), "v0");
    EXPECT_EQ(TypeParam::text(d->lookup(this->k("k22"))), "v22");
}

TYPED_TEST(DictionaryTest, CopyFrom) {
    auto& d = this->dictionary;
    auto k = [this](const char* text) { return this->k(text); };
    DictionaryRef<TypeParam> other;
    other->append(k("x"), k("1"));
    other->append(k("y"), k("2"));
    other->append(k("x"), k("3"));
    // The entry "old=0" is there to show that copyFrom() replaces the content and does not add to
    // it.
    d->append(k("old"), k("0"));
    EXPECT_EQ(d->copyFrom(*other), kResultOk);
    EXPECT_EQ(this->entries(*d), (Entries{"x=1", "y=2", "x=3"}));
    EXPECT_EQ(this->entries(*other), (Entries{"x=1", "y=2", "x=3"}));

    // Copying a dictionary from itself keeps its entries.
    EXPECT_EQ(d->copyFrom(*d), kResultOk);
    EXPECT_EQ(this->entries(*d), (Entries{"x=1", "y=2", "x=3"}));
}

TYPED_TEST(DictionaryTest, Interfaces) {
    auto& d = this->dictionary;
    void* out = nullptr;
    ASSERT_EQ(d->queryInterface(TypeParam::Dictionary::iid, &out), kResultOk);
    EXPECT_EQ(out, d.get());
    // A successful queryInterface() adds a reference, which is given back at once so that the
    // fixture's own release stays the last one.
    static_cast<IUnknown*>(out)->release();
    ASSERT_EQ(d->queryInterface(IUnknown::iid, &out), kResultOk);
    ASSERT_NE(out, nullptr);
    static_cast<IUnknown*>(out)->release();
    // Starts from a non-null pointer, so the null found afterwards must have been written by the
    // refused query.
    out = d.get();
    EXPECT_EQ(d->queryInterface(IString::iid, &out), kNoInterface);
    EXPECT_EQ(out, nullptr);
}

TEST(StringDictionary, CaseInsensitiveBeyondASCII) {
    DictionaryRef<StringKind> d;
    d->setCaseSensitive(false);
    d->append(String::fromUTF8("\xC3\xA9t\xC3\xA9"), String::fromASCII("summer"));            // été
    EXPECT_EQ(StringKind::text(d->lookup(String::fromUTF8("\xC3\x89T\xC3\x89"))), "summer");  // ÉTÉ
}

TEST(CStringDictionary, CaseInsensitiveFoldsASCIILettersOnly) {
    DictionaryRef<CStringKind> d;
    d->setCaseSensitive(false);
    d->append("Content-Type", "text");
    d->append("\xC3\xA9", "e-acute");
    EXPECT_STREQ(d->lookup("content-TYPE").text(), "text");
    EXPECT_TRUE(d->lookup("\xC3\x89").isEmpty());  // É is not folded
    // Keys match over their whole length: one byte less or a trailing space is another key.
    EXPECT_TRUE(d->lookup("Content-Typ").isEmpty());
    EXPECT_TRUE(d->lookup("Content-Type ").isEmpty());
}

TEST(CStringDictionary, LiteralsAreCopiedObjectsShared) {
    DictionaryRef<CStringKind> d;
    char key[] = "key";
    char value[] = "value";
    d->append(CString(key), CString(value));
    // Both buffers are overwritten with texts of the same length after the append. The entry must
    // still read "key" and "value", so it cannot point into them.
    std::strcpy(key, "KEY");
    std::strcpy(value, "VALUE");
    EXPECT_STREQ(d->keyAt(0).text(), "key");
    EXPECT_STREQ(d->lookup("key").text(), "value");

    const CString& shared = GetConstantCString("shared text");
    d->append(shared, shared);
    // Compares addresses, not texts: the entry refers to the same characters as the constant
    // string, for the key and for the value.
    EXPECT_EQ(d->keyAt(1).text(), shared.text());
    EXPECT_EQ(d->valueAt(1).text(), shared.text());
}

TEST(DictionaryConversion, UnicodeThroughUTF8AndBack) {
    const char* texts[][2] = {
        {"plain", "ascii"},
        {"gr\xC3\xBC\xC3\x9F"
         "e",
         "\xE2\x82\xAC 5"},
        {"\xE6\x97\xA5\xE6\x9C\xAC", "\xF0\x9F\x98\x80"},
        {"empty value", ""},
    };
    DictionaryRef<StringKind> source;
    for (auto& pair : texts)
        source->append(String::fromUTF8(pair[0]), String::fromUTF8(pair[1]));

    DictionaryRef<CStringKind> bytes;
    // An entry that must be gone after the conversion: convertInto() replaces the target's
    // content, so the count is 4 and not 5.
    bytes->append("stale", "entry");
    EXPECT_EQ(source->convertInto(*bytes, Encoding::kUTF8), kResultOk);
    ASSERT_EQ(bytes->count(), 4);
    for (int32 i = 0; i < 4; i++) {
        EXPECT_STREQ(bytes->keyAt(i).text(), texts[i][0]);
        EXPECT_STREQ(bytes->valueAt(i).text(), texts[i][1]);
    }

    DictionaryRef<StringKind> back;
    EXPECT_EQ(bytes->convertInto(*back, Encoding::kUTF8), kResultOk);
    ASSERT_EQ(back->count(), 4);
    for (int32 i = 0; i < 4; i++) {
        // Compares the strings themselves with the source, so a loss on either way, from UTF-16 to
        // bytes or back, would show.
        EXPECT_EQ(back->keyAt(i), source->keyAt(i));
        EXPECT_EQ(back->valueAt(i), source->valueAt(i));
    }
}

TEST(DictionaryConversion, Latin1) {
    DictionaryRef<StringKind> source;
    // The literal is split before "e" because a hex escape takes every hex digit that follows it,
    // and "e" is one.
    source->append(String::fromUTF8("Gr\xC3\xBC\xC3\x9F"
                                    "e"),
                   String::fromASCII("x"));
    DictionaryRef<CStringKind> bytes;
    EXPECT_EQ(source->convertInto(*bytes, Encoding::kLatin1), kResultOk);
    EXPECT_STREQ(bytes->keyAt(0).text(),
                 "Gr\xFC\xDF"
                 "e");

    DictionaryRef<StringKind> back;
    EXPECT_EQ(bytes->convertInto(*back, Encoding::kLatin1), kResultOk);
    EXPECT_EQ(back->keyAt(0), source->keyAt(0));
    EXPECT_EQ(StringKind::text(back->valueAt(0)), "x");
}

}  // namespace
