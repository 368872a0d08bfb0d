// The shared empty string and the interned String and CString constants.
#include "quorix/quorixtext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace Quorix;

namespace {

// Reads the reference count through the value retain() returns, which includes the reference just
// taken; hence the - 1. With one holder, retain() gives 2 and the result is 1. The figure is
// dependable only while no other thread retains or releases the object.
uint32 countOf(IUnknown* object) {
    uint32 count = object->retain();
    object->release();
    return count - 1;
}

// Needs a String that has an object, since the length is asked of it without a null check. The
// text pointer is not read when the length is 0.
std::u16string unitsOf(const String& s) {
    IString* object = s.getObject();
    int32 n = object->length();
    return n ? std::u16string(s.text(), static_cast<size_t>(n)) : std::u16string();
}

std::u16string widen(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

TEST(EmptyString, IsOneSharedEmptyObject) {
    IString* empty = GetEmptyString();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(GetEmptyString(), empty);
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_EQ(empty->length(), 0);

    // Compared only relative to this starting value, because the shared object may have other
    // holders.
    uint32 count = countOf(empty);
    EXPECT_EQ(empty->retain(), count + 1);
    EXPECT_EQ(empty->release(), count);
    EXPECT_TRUE(GetEmptyString()->isEmpty());
}

TEST(ConstantString, EqualTextsGiveTheSameEntryWithoutNewReferences) {
    // Bound as a reference: a String copy would add a reference of its own and upset the counts
    // below.
    const String& first = GetConstantString("quorix.test.volume");
    IString* object = first.getObject();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(unitsOf(first), u"quorix.test.volume");
    uint32 count = countOf(object);
    EXPECT_EQ(count, 1u);  // only the table holds it

    // The temporary std::string has its own buffer, so the match must come from the content and
    // not from the pointer.
    const String& second = GetConstantString(std::string("quorix.test.volume").c_str());
    EXPECT_EQ(&second, &first);
    EXPECT_EQ(countOf(object), count);
    {
        String kept(first);  // a caller that keeps it copies the value
        EXPECT_EQ(countOf(object), count + 1);
    }
    EXPECT_EQ(countOf(object), count);
}

TEST(ConstantString, EmptyTextHasItsOwnEmptyObject) {
    const String& empty = GetConstantString("");
    ASSERT_NE(empty.getObject(), nullptr);
    EXPECT_TRUE(empty.getObject()->isEmpty());
    // The table's entry for the empty text is separate from the shared empty string, so the two
    // can't be told equal by comparing object pointers.
    EXPECT_NE(empty.getObject(), GetEmptyString());
    EXPECT_EQ(&GetConstantString(""), &empty);
    EXPECT_EQ(&GetConstantString(nullptr), &empty);  // null reads as the empty text
}

TEST(ConstantCString, EqualTextsGiveTheSameTextAddress) {
    const CString& first = GetConstantCString("name");
    ASSERT_NE(first.getObject(), nullptr);
    EXPECT_STREQ(first.text(), "name");
    EXPECT_EQ(first.text(), first.getObject()->text());
    EXPECT_EQ(countOf(first.getObject()), 1u);  // the reference from the making was released

    // A local array can't share its address with the literal above, whereas two equal literals
    // might.
    char copy[] = "name";
    const CString& second = GetConstantCString(copy);
    EXPECT_EQ(&second, &first);
    EXPECT_EQ(second.text(), first.text());
    EXPECT_EQ(countOf(first.getObject()), 1u);
}

TEST(ConstantCString, EmptyTextHasNoObject) {
    const CString& empty = GetConstantCString("");
    EXPECT_EQ(empty.getObject(), nullptr);
    // Even without an object the text is a readable, terminated empty string, so callers need no
    // null check.
    ASSERT_NE(empty.text(), nullptr);
    EXPECT_STREQ(empty.text(), "");
    EXPECT_EQ(&GetConstantCString(nullptr), &empty);
    EXPECT_EQ(GetConstantCString(nullptr).text(), empty.text());
}

TEST(Interning, ComparisonIsExact) {
    // Each pair differs in one respect: case, a trailing space, length, empty against a space, or
    // only the last byte, also above 0x7F.
    const std::pair<const char*, const char*> pairs[] = {
        {"abc", "ABC"}, {"abc", "abc "},    {"abc", "ab"},
        {"", " "},      {"x\xFF", "x\xFE"}, {"\xC3\xA9", "\xC3\xA8"},
    };
    for (const auto& [a, b] : pairs) {
        SCOPED_TRACE(std::string(a) + " / " + b);
        const CString& ca = GetConstantCString(a);
        const CString& cb = GetConstantCString(b);
        EXPECT_NE(&ca, &cb);
        EXPECT_STREQ(ca.text(), a);
        EXPECT_STREQ(cb.text(), b);
        // The String half is limited to ASCII texts because widen() gives the expected units only
        // for those. An empty text passes the test as well, so the pair of "" and " " is compared
        // here too.
        bool ascii = std::all_of(a, a + strlen(a), [](char c) { return c > 0; }) &&
                     std::all_of(b, b + strlen(b), [](char c) { return c > 0; });
        if (ascii) {
            const String& sa = GetConstantString(a);
            const String& sb = GetConstantString(b);
            EXPECT_NE(&sa, &sb);
            EXPECT_NE(sa.getObject(), sb.getObject());
            EXPECT_EQ(unitsOf(sa), widen(a));
            EXPECT_EQ(unitsOf(sb), widen(b));
        }
    }
}

// Names of equal length whose first two and last two bytes agree, as the system's
// attribute and parameter names often do.
std::vector<std::string> similarNames(const char* tag, int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; i++) {
        char name[64];
        // Only the five digits vary: number 7 gives Channel00007. The zero padding keeps the
        // lengths equal, and the tag keeps the names of one test apart from those of another, so
        // the thread test asks for texts not yet in the tables.
        std::snprintf(name, sizeof name, "ab.%s.Mixer.Channel%05d.Volume.yz", tag, i);
        names.push_back(name);
    }
    return names;
}

TEST(Interning, ManyNamesWithEqualStartAndEndAreAllFound) {
    const auto names = similarNames("similar", 4000);
    // Keeps the addresses from the first pass. The second pass expects the same ones, so entries
    // must stay in place while thousands more are added.
    std::vector<const String*> strings;
    std::vector<const CString*> cstrings;
    for (const auto& name : names) {
        strings.push_back(&GetConstantString(name.c_str()));
        cstrings.push_back(&GetConstantCString(name.c_str()));
    }
    // A set drops duplicates, so a full-sized one proves that no two names were given the same
    // entry.
    EXPECT_EQ(std::set<const String*>(strings.begin(), strings.end()).size(), names.size());
    EXPECT_EQ(std::set<const CString*>(cstrings.begin(), cstrings.end()).size(), names.size());
    for (size_t i = 0; i < names.size(); i++) {
        ASSERT_EQ(&GetConstantString(names[i].c_str()), strings[i]) << names[i];
        ASSERT_EQ(&GetConstantCString(names[i].c_str()), cstrings[i]) << names[i];
        ASSERT_EQ(unitsOf(*strings[i]), widen(names[i]));
        ASSERT_STREQ(cstrings[i]->text(), names[i].c_str());
    }
}

TEST(Interning, ThreadsAskingForTheSameNewTextsShareOneObject) {
    constexpr int kThreads = 8;
    const auto names = similarNames("threads", 400);
    // Each thread writes only to its own row, and the rows have their full size before any thread
    // starts, so the results need no lock.
    std::vector<std::vector<const String*>> strings(kThreads, std::vector<const String*>(names.size()));
    std::vector<std::vector<const CString*>> cstrings(kThreads, std::vector<const CString*>(names.size()));
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([&, t] {
            ready++;
            // Spins until all eight threads have arrived, so that their requests for new names
            // overlap as much as possible.
            while (ready < kThreads) {
            }
            for (size_t k = 0; k < names.size(); k++) {
                // Thread 2 starts at index 74 and wraps to 0 at k = 326; every thread still visits
                // each name once.
                size_t i = (k + size_t(t) * 37) % names.size();  // each thread in its own order
                strings[t][i] = &GetConstantString(names[i].c_str());
                cstrings[t][i] = &GetConstantCString(names[i].c_str());
            }
        });
    // The rows and reference counts are read only after all threads have ended, which also keeps
    // countOf() exact.
    for (auto& thread : threads)
        thread.join();
    for (size_t i = 0; i < names.size(); i++) {
        for (int t = 1; t < kThreads; t++) {
            ASSERT_EQ(strings[t][i], strings[0][i]) << names[i];
            ASSERT_EQ(cstrings[t][i], cstrings[0][i]) << names[i];
        }
        // A higher count would mean that a thread left a reference behind while creating or
        // finding the entry.
        EXPECT_EQ(countOf(strings[0][i]->getObject()), 1u);
        EXPECT_EQ(countOf(cstrings[0][i]->getObject()), 1u);
    }
}

}  // namespace
