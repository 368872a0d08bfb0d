// String, CString, MutableCString, FixedCString128, StringChars and getLineEndString,
// used through the shared library.
#include "quorix/quorixtext.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using Quorix::Test::text;

using namespace Quorix;

namespace {
// Set on a thread: the text objects it asks for cannot be made.
thread_local bool textObjectsFail = false;
}  // namespace

// Stands in front of the library's function (the values call it by name) and forwards to it,
// unless textObjectsFail is set.
extern "C" IMutableCString* CreateMutableCString(const char* text) {
    // The flag is read before anything else, so a thread that has set it gets null at once.
    // Because the flag is thread_local, other threads still reach the library's function while one
    // thread is failing on purpose.
    if (textObjectsFail)
        return nullptr;
    using Create = IMutableCString* (*)(const char*);
    // RTLD_NEXT asks for the next definition of the symbol after this one. A plain lookup by name
    // could find this very function and recurse without end. The pointer is a function-local
    // static, so the lookup runs once, and C++ makes its first initialisation safe when several
    // threads arrive together.
    static const auto library = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "CreateMutableCString"));
    return library(text);
}

namespace {

// Scope guard for textObjectsFail. The destructor clears the flag however the block is left, so a
// failure cannot leak into the next test on the same thread. Guards must not be nested: the end of
// the inner one sets the flag to false while the outer one still lives.
struct FailingTextObjects {
    FailingTextObjects() { textObjectsFail = true; }
    ~FailingTextObjects() { textObjectsFail = false; }
    // Copying is forbidden because the destructor of a copy would clear the flag while the first
    // guard is still meant to hold it.
    FailingTextObjects(const FailingTextObjects&) = delete;
    FailingTextObjects& operator=(const FailingTextObjects&) = delete;
};

// An empty String answers null from text(), and building a std::u16string from null is undefined,
// hence the branch. The text is read up to its first zero unit, so a wrong stored length does not
// show up here. Tests that care about it check length() as well.
std::u16string units(const String& s) {
    return s.text() ? std::u16string(s.text()) : std::u16string();
}

// ---- String ----------------------------------------------------------------------------

TEST(StringValue, CopiesShareOneObjectUntilOneOfThemChanges) {
    String a = text("abc");
    // A plain pointer, kept only to compare identities. getObject() takes no reference for the
    // caller, so holding this pointer does not make the object count as shared.
    IString* original = a.getObject();
    String b = a;
    EXPECT_EQ(b.getObject(), original);

    // Both values hold the original object here, so b has to move to an object of its own before
    // it writes. If it wrote in place, a would read "abcd" as well.
    b.appendASCII("d");
    EXPECT_NE(b.getObject(), original);
    EXPECT_EQ(a.getObject(), original);
    EXPECT_EQ(units(a), u"abc");
    EXPECT_EQ(units(b), u"abcd");

    // Now each is the only holder of its object: changes happen in place.
    IString* own = b.getObject();
    // Guards against cloning on each append: b was given its own object by the append of "d", so
    // this one must keep the same pointer and only change the text.
    b.appendASCII("e");
    EXPECT_EQ(b.getObject(), own);
    EXPECT_EQ(units(b), u"abcde");
}

TEST(StringValue, EveryChangingMemberClonesASharedObject) {
    struct Case {
        const char* name;
        void (*change)(String&);
        std::u16string expected;
    };
    // Each row starts from "abc". The numbers show the padding rules: 7 with 3 digits gives "007",
    // 255 with 4 hex digits gives "00FF", and 2.5 with no decimals is rounded to "3". The lambdas
    // capture nothing, which is what lets them convert to the plain function pointer in Case.
    const Case cases[] = {
        {"append units", [](String& s) { s.append(u"xy", 2); }, u"abcxy"},
        {"append String", [](String& s) { s.append(text("xy")); }, u"abcxy"},
        {"appendASCII", [](String& s) { s.appendASCII("xy"); }, u"abcxy"},
        {"truncate", [](String& s) { s.truncate(1); }, u"a"},
        {"appendIntValue", [](String& s) { s.appendIntValue(7, 3); }, u"abc007"},
        {"appendHexValue", [](String& s) { s.appendHexValue(255, 4); }, u"abc00FF"},
        {"appendFloatValue", [](String& s) { s.appendFloatValue(2.5, 0); }, u"abc3"},
        {"appendFormat", [](String& s) { s.appendFormat(text("-%(1)"), Variant(int32(4))); }, u"abc-4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        String original = text("abc");
        String copy = original;
        // The change goes through the copy while the original still shares its object. A member
        // that forgot to clone would produce the right text in copy, so the checks on the
        // original's text and on the two pointers are the ones that catch it.
        c.change(copy);
        EXPECT_EQ(units(copy), c.expected);
        EXPECT_EQ(units(original), u"abc");
        EXPECT_NE(copy.getObject(), original.getObject());
    }
}

TEST(StringValue, ReferencesHeldOutsideValuesCountAsSharing) {
    // A reference taken on the object itself, or by a Variant that shares it, makes the
    // value clone before a change just as another String would.
    String a = text("abc");
    IString* object = a.getObject();
    // From here the object has a holder that is not a String. The same reference keeps the object
    // alive after a has moved to its clone, so its old text can still be read below. It must be
    // given back with release() once that is done.
    object->retain();
    a.appendASCII("d");
    EXPECT_NE(a.getObject(), object);
    EXPECT_EQ(std::u16string(*object->getTextAddress()), u"abc");
    object->release();

    String b = text("xyz");
    Variant held(b);
    // After share() the Variant has a reference of its own. That makes b clone on the append, and
    // it keeps the old object alive for the last check once b has let go of it.
    held.share();
    b.append(u"!", 1);
    EXPECT_EQ(units(b), u"xyz!");
    EXPECT_EQ(std::u16string(*held.stringValue()->getTextAddress()), u"xyz");
}

TEST(StringValue, CopiesChangedOnSeveralThreadsStayApart) {
    const String shared = text("start");
    // The vector gets its full size before any thread starts. Each thread then assigns only to its
    // own element, and no growth can move the elements under another thread.
    std::vector<String> results(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); ++t) {
        // t is captured by value because the loop changes it while the thread runs; the other two
        // are references to objects that outlive the threads. Each thread copies the same String,
        // so reference counting and the first clone happen at the same time on several threads.
        threads.emplace_back([t, &shared, &results] {
            String own = shared;
            const uchar unit = uchar(u'a' + t);
            for (int i = 0; i < 5000; ++i)
                own.append(&unit, 1);
            results[t] = own;
        });
    }
    // The results may be read only after the joins: they order the threads' writes before the
    // checks, and they end the use of the captured references.
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(units(shared), u"start");
    for (size_t t = 0; t < results.size(); ++t) {
        // The 5 units of "start" plus 5000 single appends make 5005. The thread with t = 2 must
        // have "start" followed by 5000 times "c"; a unit from another thread or a lost append
        // would change the text or the length.
        EXPECT_EQ(results[t].length(), 5005);
        EXPECT_EQ(units(results[t]), u"start" + std::u16string(5000, char16_t(u'a' + t)));
    }
}

// An interned constant is one object handed to everybody who asks for that text. The last lookup
// fetches it again by its key, to show that the entry itself is untouched and not just the
// reference taken at the start.
TEST(StringValue, InternedConstantStaysUnchangedWhenACopyIsAppendedTo) {
    const String& constant = GetConstantString("string-values-constant");
    String copy = constant;
    EXPECT_EQ(copy.getObject(), constant.getObject());
    copy.appendASCII("!");
    EXPECT_EQ(units(copy), u"string-values-constant!");
    EXPECT_EQ(units(constant), u"string-values-constant");
    EXPECT_EQ(units(GetConstantString("string-values-constant")), u"string-values-constant");
}

TEST(StringValue, FirstAppendTakesTheUnitsUpToTheFirstZeroAndTheCount) {
    struct Case {
        const char16_t* units;
        int32 count;
        std::u16string expected;
    };
    // A count is an upper limit and a zero unit ends the text earlier: 5 units of "ab", zero, "cd"
    // give "ab". A count of -1 reads up to the terminator. The row with 36 units makes the first
    // append a longer one.
    const Case cases[] = {
        {u"abcdefgh", 8, u"abcdefgh"},  {u"abcdefgh", 3, u"abc"},  {u"ab\0cd", 5, u"ab"},
        {u"abcdefgh", -1, u"abcdefgh"}, {u"a", 1, u"a"},
        {u"0123456789abcdefghijklmnopqrstuvwxyz", -1, u"0123456789abcdefghijklmnopqrstuvwxyz"},
    };
    for (const Case& c : cases) {
        String s;
        s.append(c.units, c.count);
        EXPECT_EQ(units(s), c.expected) << c.count;
        EXPECT_EQ(s.length(), int32(c.expected.size())) << c.count;
        s.append(u"!", 1);  // appends on the value's own object
        EXPECT_EQ(units(s), c.expected + u"!") << c.count;
        // A new String sits on the shared empty object, so its first append must create another
        // object. Writing in place would give text to every empty value in the process, which is
        // why this is checked after each row.
        EXPECT_TRUE(GetEmptyString()->isEmpty());
    }
}

TEST(StringValue, TheSharedEmptyStringOutlivesReferencesHandedToValues) {
    // Values do not count their references to it: one handed to a value and given back by it
    // before the caller takes its own must leave the object alive.
    IString* empty = GetEmptyString();
    // Several rounds let a reference that is lost in each round add up, so that a wrong count has
    // a chance to reach zero while the object is still in use.
    for (int i = 0; i < 3; ++i) {
        String held(empty);
        empty->retain();
        String copy = held;
        EXPECT_TRUE(copy.isEmpty());
    }
    {
        // The clone's reference is handed to the temporary String and then moved along to target.
        // A moved-from value falls back to the shared empty object and not to null, so its
        // getObject() can still be used.
        String moved = String(GetEmptyString()->clone());
        String target(std::move(moved));
        EXPECT_EQ(moved.getObject(), GetEmptyString());
    }
    EXPECT_TRUE(GetEmptyString()->isEmpty());
    EXPECT_EQ(String().length(), 0);
}

TEST(StringValue, DefaultValueNeverChangesTheSharedEmptyString) {
    String s;
    EXPECT_EQ(s.getObject(), GetEmptyString());
    EXPECT_TRUE(s.isEmpty());
    // An empty value answers null here and not a pointer to a zero unit. Callers have to check
    // before they read, as units() does.
    EXPECT_EQ(s.text(), nullptr);

    s.appendASCII("x");
    // A digit count of -1 asks for no padding, so 1 is appended as "1" and not filled up with
    // zeros.
    s.appendIntValue(1, -1);
    EXPECT_EQ(units(s), u"x1");
    EXPECT_NE(s.getObject(), GetEmptyString());
    EXPECT_TRUE(GetEmptyString()->isEmpty());

    String other;
    other.append(u"yz", -1);
    other.appendFormat(text("%(1)"), Variant(int32(5)));
    EXPECT_EQ(units(other), u"yz5");
    EXPECT_TRUE(GetEmptyString()->isEmpty());
    EXPECT_EQ(String().getObject(), GetEmptyString());

    // empty() changes the value: it drops the text and goes back to the shared empty object. The
    // question whether there is text is isEmpty().
    s.empty();
    EXPECT_EQ(s.getObject(), GetEmptyString());
    EXPECT_TRUE(s.isEmpty());
}

TEST(StringValue, SingleUnitAppendsKeepTextLengthAndSharing) {
    // Units appended one by one, across the steps of the block and past 512 bytes, to a value
    // of its own; a copy taken on the way keeps its text; a 0 adds nothing.
    String s;
    std::u16string model;
    String snapshot;
    // 600 units are 1200 bytes, so the loop passes the 512-byte mark at unit 256. The length is
    // compared after each append, so a failure points at the exact step where the block or the
    // count went wrong.
    for (int i = 0; i < 600; ++i) {
        const uchar unit = uchar(u'a' + i % 26);
        s.append(&unit, 1);
        model += unit;
        if (i == 40)
            snapshot = s;
        ASSERT_EQ(s.length(), int32(model.size()));
    }
    EXPECT_EQ(units(s), model);
    // The snapshot was taken after the unit for i = 40 had been appended, so it holds 41 units.
    // From then on s was shared, and the next append had to leave that object alone.
    EXPECT_EQ(units(snapshot), model.substr(0, 41));
    const uchar zero = 0;
    s.append(&zero, 1);
    EXPECT_EQ(s.length(), 600);

    // A unit appended after the text was cut through raw access lands behind the cut.
    CharData data;
    s.getObject()->beginChars(data);
    // The zero at index 5 cuts 600 units down to "abcde" without the String being told. An append
    // that trusted a remembered length would write at index 600, behind the zero, and the new unit
    // would be invisible. The right place is index 5, which gives "abcde!" with length 6.
    const_cast<uchar*>(data.chars)[5] = 0;
    s.getObject()->endChars(data);
    const uchar bang = u'!';
    s.append(&bang, 1);
    EXPECT_EQ(units(s), u"abcde!");
    EXPECT_EQ(s.length(), 6);

    // An object that somebody else holds as well is cloned first.
    IString* held = s.getObject();
    // This reference forces the clone and also keeps the old object alive once s has left it, so
    // that its length, still 6, can be read before the release.
    held->retain();
    s.append(&bang, 1);
    EXPECT_NE(s.getObject(), held);
    EXPECT_EQ(units(s), u"abcde!!");
    EXPECT_EQ(held->length(), 6);
    held->release();
}

TEST(StringValue, AppendsAfterACopyOrALookAtTheObjectLandWhereTheyShould) {
    // A value that has just appended keeps its place in the block; whatever comes between two
    // appends may share the object or change it, and the next append must see that. Each case
    // runs with every kind of append, below and past 512 bytes; under the address sanitizer a
    // write into a block that has moved fails at once.
    struct Between {
        const char* name;
        // Changes or shares s (text before) and answers what s holds afterwards; keeps in
        // other what must not change from now on, if anything.
        std::u16string (*act)(String& s, String& other, const std::u16string& before);
    };
    // Each act returns the text s must hold afterwards, which becomes the new model. Rows that
    // share the object leave a copy in other; the rest ignore it, so it stays empty and the check
    // for separate objects is skipped.
    const Between betweens[] = {
        {"copy constructed",
         [](String& s, String& other, const std::u16string& before) {
             String copy(s);
             other = copy;
             return before;
         }},
        {"copy assigned",
         [](String& s, String& other, const std::u16string& before) {
             other = s;
             return before;
         }},
        {"reference taken on the object",
         [](String& s, String& other, const std::u16string& before) {
             IString* object = s.getObject();
             object->retain();
             // The reference taken by retain() is handed over to the String built from the
             // pointer, which gives it back when it ends. That is why no release() follows.
             other = String(object);
             return before;
         }},
        {"object given a longer text in a new block",
         [](String& s, String&, const std::u16string&) {
             // At most 308 units are in the object by now (300 plus one append of eight), so 700
             // units outgrow the text. The change is made on the object itself, and a write
             // position that s remembers from before is no longer valid.
             const std::u16string longer(700, u'L');
             s.getObject()->assign(longer.c_str(), int32(longer.size()));
             return longer;
         }},
        {"object cut short",
         [](String& s, String&, const std::u16string& before) {
             // The cut is made on the object and not through s. Starting from "abcde" with
             // one-unit appends, s holds "abcdeu", is cut to "ab", and must read "abuuu" after the
             // three appends that follow.
             s.getObject()->truncate(2);
             return before.substr(0, 2);
         }},
        {"object emptied",
         [](String& s, String&, const std::u16string&) {
             s.getObject()->assign(nullptr, 0);
             return std::u16string();
         }},
        {"moved to another value and back",
         [](String& s, String&, const std::u16string& before) {
             // For a moment s is empty and another value owns the object. Whatever s remembers
             // about its place in the block must leave with the object and be valid again when it
             // returns.
             String moved = std::move(s);
             s = std::move(moved);
             return before;
         }},
        {"value truncated",
         [](String& s, String&, const std::u16string& before) {
             s.truncate(3);
             return before.substr(0, 3);
         }},
    };
    struct Append {
        const char* name;
        void (*append)(String& s);
        std::u16string units;
    };
    const Append appends[] = {
        {"one unit", [](String& s) { s.append(u"u", 1); }, u"u"},
        {"eight units", [](String& s) { s.append(u"abcdefgh", 8); }, u"abcdefgh"},
        {"a value", [](String& s) { s.append(text("value")); }, u"value"},
    };
    // Eight acts, three kinds of append and two start lengths make 48 runs. A start of 5 units is
    // 10 bytes and one of 300 units is 600 bytes, so both sides of the 512-byte mark are covered.
    for (const Between& between : betweens)
        for (const Append& append : appends)
            for (int startLength : {5, 300}) {
                SCOPED_TRACE(std::string(between.name) + ", " + append.name + ", from " + std::to_string(startLength));
                String s;
                std::u16string model;
                for (int i = 0; i < startLength; ++i) {
                    const uchar unit = uchar(u'a' + i % 26);
                    s.append(&unit, 1);
                    model += unit;
                }
                // This append comes directly before the act, so the value is in the state under
                // test: it has just written with the same kind of append that is used again
                // afterwards.
                append.append(s);
                model += append.units;
                String other;
                model = between.act(s, other, model);
                // Taken before s is appended to again. If the later appends wrote into a shared
                // object, other would no longer match this copy.
                const std::u16string kept = units(other);
                // The first round has to notice what the act did. The next two run on the position
                // that the first one set up, so a wrong position left behind by it shows up too.
                for (int i = 0; i < 3; ++i) {
                    append.append(s);
                    model += append.units;
                }
                EXPECT_EQ(units(s), model);
                EXPECT_EQ(s.length(), int32(model.size()));
                // The length is asked of the object as well, since others can read the object
                // without going through the value. Units that only the String knew about would be
                // missing there.
                EXPECT_EQ(s.getObject()->length(), int32(model.size()));
                EXPECT_EQ(units(other), kept);
                if (!kept.empty()) {
                    EXPECT_NE(other.getObject(), s.getObject());
                }
            }
}

TEST(StringValue, UnitsWithAZeroAreAppendedUpToIt) {
    struct Case {
        const char* name;
        std::u16string units;  // appended with their whole count
        std::u16string expected;
    };
    // The texts with a zero are built with an explicit count of 8, because a std::u16string made
    // from the bare literal would end at the zero. For "zero inside" all 8 units are passed, yet
    // only "ab" may arrive, giving "startab" with length 7.
    const Case cases[] = {
        {"zero first", std::u16string(u"\0bcdefgh", 8), u"start"},
        {"zero inside", std::u16string(u"ab\0defgh", 8), u"startab"},
        {"zero last", std::u16string(u"abcdefg\0", 8), u"startabcdefg"},
        {"no zero", u"abcdefgh", u"startabcdefgh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        String s;
        for (uchar unit : std::u16string(u"start"))
            s.append(&unit, 1);  // a value of its own that has appended
        s.append(c.units.data(), int32(c.units.size()));
        EXPECT_EQ(units(s), c.expected);
        EXPECT_EQ(s.length(), int32(c.expected.size()));
        // One more append shows where the text really ends. If units behind the zero had been
        // counted, the "!" would land after the zero and be unreadable.
        s.append(u"!", 1);
        EXPECT_EQ(units(s), c.expected + u"!");
    }
}

TEST(StringValue, ValueThatHasAppendedCanBeCopiedAndReadOnSeveralThreads) {
    // Copies and looks at the object give up the append position of the value they read;
    // readers on several threads may do that at once.
    String built;
    for (int i = 0; i < 100; ++i) {
        const uchar unit = uchar(u'a' + i % 26);
        built.append(&unit, 1);
    }
    const String& shared = built;
    const std::u16string expected = units(shared);
    std::vector<String> results(4);
    std::vector<std::thread> threads;
    // Each thread waits here until all four have arrived, so that the copies and the looks at the
    // object overlap. Without it the first thread could be finished before the last one is
    // started.
    std::latch start(int32(results.size()));
    for (size_t t = 0; t < results.size(); ++t) {
        threads.emplace_back([t, &shared, &results, &start] {
            start.arrive_and_wait();
            String own = shared;
            EXPECT_EQ(shared.getObject()->length(), 100);
            own.append(u"+", 1);
            results[t] = own;
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // built is changed only after the joins, since the threads read it through the reference. It
    // must gain just the "!" although four copies were taken of it and then changed.
    built.append(u"!", 1);
    EXPECT_EQ(units(built), expected + u"!");
    for (const String& result : results)
        EXPECT_EQ(units(result), expected + u"+");
}

// None of these eight calls has anything to change: null or empty sources, a count of 0, a cut at
// the present length and a negative cut. A needless clone would leave the text right but cost an
// object, so the pointer is compared too.
TEST(StringValue, AppendingNothingKeepsSharing) {
    String a = text("abc");
    String b = a;
    b.append(nullptr, 5);
    b.append(u"", -1);
    b.append(u"xyz", 0);
    b.appendASCII("");
    b.appendASCII(nullptr);
    b.append(String());
    b.truncate(3);
    b.truncate(-1);
    EXPECT_EQ(b.getObject(), a.getObject());
    EXPECT_EQ(units(b), u"abc");
}

TEST(StringValue, AssignmentIsSafeWhenBothSidesAreTheSame) {
    String s = text("abc");
    const String& alias = s;
    // Both sides are the same object. An assignment that let go of the old object before taking
    // the new one could destroy the text it is about to keep.
    s = alias;
    EXPECT_EQ(units(s), u"abc");

    String a = text("left");
    String b = text("right");
    a = b;
    EXPECT_EQ(a.getObject(), b.getObject());
    EXPECT_EQ(units(a), u"right");

    String moved = std::move(a);
    EXPECT_EQ(units(moved), u"right");
    EXPECT_TRUE(a.isEmpty());  // a moved-from value is empty and usable
    a.appendASCII("again");
    EXPECT_EQ(units(a), u"again");
}

TEST(StringValue, AppendingAValueToItselfDoublesIt) {
    String alone = text("ab");
    // The source of the append is the text being extended, so it may move while the block grows.
    // The length to copy also has to be fixed beforehand: two units are added, and not the ones
    // just written.
    alone.append(alone);
    EXPECT_EQ(units(alone), u"abab");

    String shared = text("cd");
    String keeper = shared;
    // Here the clone comes on top: shared leaves the object it is also reading from, while keeper
    // goes on holding that object with "cd".
    shared.append(shared);
    EXPECT_EQ(units(shared), u"cdcd");
    EXPECT_EQ(units(keeper), u"cd");
}

TEST(StringValue, EndsWith) {
    struct Case {
        const char* text;
        const char* suffix;
        bool caseSensitive;
        bool expected;
    };
    // The rules behind the rows: an empty suffix does not match, with or without regard to case; a
    // suffix longer than the text does not match; a match in the middle does not count; and the
    // whole text is a suffix of itself.
    const Case cases[] = {
        {"file.txt", ".TXT", false, true}, {"file.txt", ".TXT", true, false},
        {"file.txt", ".txt", true, true},  {"file.txt", "", true, false},
        {"file.txt", "", false, false},    {"a.txt.bak", ".txt", true, false},
        {"txt", "file.txt", true, false},  {"", "x", true, false},
        {"x.txt.txt", ".txt", true, true}, {"file.txt", "file.txt", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.suffix);
        EXPECT_EQ(text(c.text).endsWith(text(c.suffix), c.caseSensitive), c.expected);
    }
}

TEST(StringValue, SubString) {
    struct Case {
        int32 start;
        int32 count;
        std::u16string expected;
    };
    // A count of -1 takes the rest and a count that is too large is cut, so {1, 100} gives the 5
    // units "bcdef". A start below 0, at the end (6) or behind it (7) gives an empty result and is
    // not moved into range.
    const Case cases[] = {
        {2, -1, u"cdef"},   {6, 1, u""},    {0, 0, u""},  {-1, 2, u""},
        {1, 100, u"bcdef"}, {0, 3, u"abc"}, {5, 1, u"f"}, {7, -1, u""},
    };
    const String source = text("abcdef");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << "," << c.count);
        String part = source.subString(c.start, c.count);
        EXPECT_EQ(units(part), c.expected);
        EXPECT_NE(part.getObject(), nullptr);
    }
    EXPECT_EQ(units(source), u"abcdef");
}

TEST(StringValue, NumbersAndIntegerReading) {
    int64 value = 99;
    // Leading blanks are skipped and reading stops at the first character that is not a digit.
    // When no number is found the output is set to 0, so the -42 read before does not survive the
    // failed call.
    EXPECT_TRUE(text("  -42abc").getIntValue(value));
    EXPECT_EQ(value, -42);
    EXPECT_FALSE(text("x").getIntValue(value));
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(String().getIntValue(value));

    String s;
    // The sign counts towards the width, so -7 with width 3 becomes "-07". The hex form of -1
    // shows all 64 bits, which is 16 digits, and 0.5 with -1 decimals is written as short as it
    // is. The calls can be chained because each one returns the String.
    s.appendIntValue(-7, 3).appendASCII(" ").appendHexValue(-1, 0).appendASCII(" ").appendFloatValue(0.5, -1);
    EXPECT_EQ(units(s), u"-07 FFFFFFFFFFFFFFFF 0.5");
}

TEST(StringValue, AppendFormatWithOneTwoOrAnArrayOfArguments) {
    String a;
    a.appendFormat(text("%(1) of %(2)"), Variant(int32(3)), Variant("ten"));
    EXPECT_EQ(units(a), u"3 of ten");

    // A malformed format appends nothing.
    String b = text("keep");
    // The format asks for a third argument while two are given. The call must leave "keep" as it
    // is instead of appending the part it could still make.
    b.appendFormat(text("%(3)"), Variant(int32(1)), Variant(int32(2)));
    EXPECT_EQ(units(b), u"keep");

    // An argument that refers to the value's own object.
    String c = text("x");
    // The argument's text has to be read as "x" although the same value is being extended: "x"
    // plus "[x]" gives "x[x]".
    c.appendFormat(text("[%(1)]"), Variant(c));
    EXPECT_EQ(units(c), u"x[x]");

    // z is a named value so that its object lives as long as the array. A temporary would end with
    // the declaration of the array, and a Variant holds a reference of its own only after share().
    String z = text("z");
    Variant arguments[3] = {Variant(int32(1)), Variant(2.5), Variant(z)};
    String d;
    // The digit behind the colon is the number of decimals, so %(2:1) writes argument 2 as "2.5".
    // The last parameter is the number of arguments in the array.
    d.appendFormat(text("%(1) %(2:1) %(3)"), arguments, 3);
    EXPECT_EQ(units(d), u"1 2.5 z");
}

TEST(StringValue, ConvenienceConstructors) {
    EXPECT_EQ(units(String::fromUTF8("\xC3\xA9t\xC3\xA9")), u"\u00E9t\u00E9");
    // For UTF-8 the length counts bytes, not characters; here the two are the same.
    EXPECT_EQ(units(String::fromUTF8("abc", 2)), u"ab");
    EXPECT_EQ(String::fromUTF8(nullptr).getObject(), GetEmptyString());
    // A length of 0 reads nothing, not even at a text that points behind its buffer.
    std::unique_ptr<char[]> bytes(new char[3]{'a', 'b', 'c'});
    // The pointer lies just behind a heap buffer that has no terminator. Reading even one byte to
    // look for the end would leave the buffer, which the address sanitizer reports.
    EXPECT_EQ(String::fromUTF8(bytes.get() + 3, 0).getObject(), GetEmptyString());
    EXPECT_EQ(units(String::fromUnits(u"uvw", 2)), u"uv");
    EXPECT_EQ(String::fromASCII("").getObject(), GetEmptyString());
    EXPECT_EQ(text("abc").length(), 3);
    EXPECT_EQ(String(nullptr).getObject(), GetEmptyString());
}

TEST(StringValue, StringCharsReadsTheTextBlock) {
    String s = text("hello");
    {
        StringChars chars(s);
        ASSERT_NE(chars.chars(), nullptr);
        EXPECT_EQ(std::u16string(chars.chars()), u"hello");
        // Equal pointers show that StringChars hands out the String's own block and no copy of it.
        EXPECT_EQ(chars.chars(), s.text());
    }
    String empty;
    StringChars none(empty);
    // As with text(), an empty value gives null here, so callers need the check in this case too.
    EXPECT_EQ(none.chars(), nullptr);
}

TEST(StringValue, LineEndStrings) {
    const String& lf = getLineEndString(LineFormat::kLF);
    EXPECT_EQ(units(lf), u"\n");
    // Formats without a line end of their own, here 0, 7 and -1, fall back to the string for kLF.
    // Comparing addresses and not texts shows that one String is handed out by reference, not
    // built anew per call.
    EXPECT_EQ(&getLineEndString(0), &lf);
    EXPECT_EQ(&getLineEndString(7), &lf);
    EXPECT_EQ(&getLineEndString(-1), &lf);
    EXPECT_EQ(units(getLineEndString(LineFormat::kCRLF)), u"\r\n");
    EXPECT_EQ(units(getLineEndString(LineFormat::kCR)), u"\r");
    EXPECT_EQ(&getLineEndString(1), &getLineEndString(1));

    // A copy that is changed leaves the shared line end alone.
    String copy = getLineEndString(1);
    copy.appendASCII("x");
    EXPECT_EQ(units(getLineEndString(1)), u"\r\n");
}

// ---- CString and MutableCString -------------------------------------------------------

TEST(CStringValue, LiteralsNeedNoObjectAndCompareByText) {
    // A CString made from a plain text keeps just the pointer and has no object, so the text must
    // live at least as long as the value. A default one still answers "" and not null.
    CString literal("abc");
    EXPECT_EQ(literal.getObject(), nullptr);
    EXPECT_STREQ(literal.text(), "abc");
    EXPECT_EQ(literal.length(), 3);
    CString none;
    EXPECT_TRUE(none.isEmpty());
    EXPECT_STREQ(none.text(), "");
    EXPECT_EQ(none, CString(""));
    EXPECT_EQ(literal, GetConstantCString("abc"));
    EXPECT_NE(literal, CString("abd"));

    CString copy = GetConstantCString("string-values-c");
    // An interned CString does carry an object, and a copy shares both that object and its text
    // pointer. Two values with the same text compare equal whether or not they have an object.
    EXPECT_EQ(copy.getObject(), GetConstantCString("string-values-c").getObject());
    EXPECT_EQ(copy.text(), GetConstantCString("string-values-c").text());
    const CString& alias = copy;
    copy = alias;
    EXPECT_STREQ(copy.text(), "string-values-c");
}

TEST(MutableCStringValue, LiteralGetsItsOwnCopyAndInternedTextIsShared) {
    static const char literal[] = "literal";
    // The text of a MutableCString can be changed, so it must not point at the literal: a
    // different address shows that it was copied. An interned text already has an object and can
    // be shared until the first change.
    MutableCString fromLiteral{CString(literal)};
    ASSERT_NE(fromLiteral.getObject(), nullptr);
    EXPECT_NE(fromLiteral.text(), literal);
    EXPECT_STREQ(fromLiteral.text(), "literal");

    const CString& interned = GetConstantCString("string-values-interned");
    MutableCString shared(interned);
    EXPECT_EQ(shared.getObject(), interned.getObject());
    EXPECT_EQ(shared.text(), interned.text());
    shared.appendChar('!');
    EXPECT_NE(shared.getObject(), interned.getObject());
    EXPECT_STREQ(shared.text(), "string-values-interned!");
    EXPECT_STREQ(interned.text(), "string-values-interned");
}

TEST(MutableCStringValue, CopiesShareUntilOneChanges) {
    MutableCString a("abc");
    MutableCString b = a;
    EXPECT_EQ(a.getObject(), b.getObject());
    b.append("d");
    EXPECT_STREQ(a.text(), "abc");
    EXPECT_STREQ(b.text(), "abcd");
    EXPECT_NE(a.getObject(), b.getObject());

    // A CString kept from a value is not changed by the value's later changes.
    CString kept = b;
    b.append("e");
    EXPECT_STREQ(kept.text(), "abcd");
    EXPECT_STREQ(b.text(), "abcde");
}

TEST(MutableCStringValue, Appending) {
    MutableCString m;
    m.append("abc").appendChar('d');
    EXPECT_STREQ(m.text(), "abcd");
    // Four calls that must add nothing: a zero character, null, an empty text and a count of 0.
    // The zero matters most, because storing it would hide whatever is appended later.
    m.appendChar(0).append(nullptr).append("").append("xyz", 0);
    EXPECT_STREQ(m.text(), "abcd");
    m.append("efgh", 2);
    EXPECT_STREQ(m.text(), "abcdef");
    m.append("gh", -1);
    EXPECT_STREQ(m.text(), "abcdefgh");
    EXPECT_EQ(m.length(), 8);

    // The value's own text, also when the block moves while it grows.
    MutableCString self("0123456789abcd");
    self.append(self.text());
    EXPECT_STREQ(self.text(), "0123456789abcd0123456789abcd");
    // The text is 28 characters by now, so offset 26 is its last two, "cd". Source and destination
    // lie side by side in one block, and the block may move before the bytes are copied.
    self.append(self.text() + 26, 2);
    EXPECT_STREQ(self.text(), "0123456789abcd0123456789abcdcd");
}

TEST(MutableCStringValue, SubStringAndIndex) {
    struct Case {
        int32 start;
        int32 count;
        const char* expected;
    };
    // The same rules as for String: a negative start or one at the end gives an empty result, -1
    // takes the rest, and a count that is too large is cut, so {1, 10} gives "bc".
    const Case cases[] = {{1, 10, "bc"}, {-1, 2, ""}, {3, 1, ""}, {0, -1, "abc"}, {1, 1, "b"}, {0, 0, ""}};
    const MutableCString source("abc");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << "," << c.count);
        MutableCString part = source.subString(c.start, c.count);
        EXPECT_STREQ(part.text(), c.expected);
        EXPECT_NE(part.getObject(), source.getObject());
    }
    EXPECT_EQ(source.index('b'), 1);
    EXPECT_EQ(source.index('z'), -1);
    // Looking for 0 finds the terminator, so the answer is the length. For an empty value that is
    // 0, not -1.
    EXPECT_EQ(source.index(0), 3);
    EXPECT_EQ(MutableCString().index(0), 0);
}

TEST(MutableCStringValue, ResizeKeepsTheTextTerminated) {
    MutableCString m("abcdefghijklmnopqrstuvwxyz");
    ASSERT_TRUE(m.resize(3));
    EXPECT_STREQ(m.text(), "abc");
    ASSERT_TRUE(m.resize(40));
    EXPECT_STREQ(m.text(), "abc");

    MutableCString fresh;
    // resize() makes room, not text: with 20 bytes of room the value must still read as "" with
    // length 0. Without a terminator at the start, text() would show whatever the new block
    // contains.
    ASSERT_TRUE(fresh.resize(20));
    EXPECT_STREQ(fresh.text(), "");
    EXPECT_EQ(fresh.length(), 0);

    ASSERT_TRUE(m.resize(0));
    EXPECT_TRUE(m.isEmpty());

    // Resizing a shared value works on a clone.
    MutableCString a("shared");
    MutableCString b = a;
    ASSERT_TRUE(b.resize(2));
    EXPECT_STREQ(b.text(), "sh");
    EXPECT_STREQ(a.text(), "shared");
}

TEST(MutableCStringValue, AssignmentFromTexts) {
    MutableCString m("abcdef");
    // A literal that lies inside the value's own block.
    m = CString(m.text() + 2);
    EXPECT_STREQ(m.text(), "cdef");
    m = "";
    EXPECT_TRUE(m.isEmpty());
    // An assigned empty text still gets an object. That tells this state apart from an assignment
    // that could not copy, after which getObject() is null.
    EXPECT_NE(m.getObject(), nullptr);
    m = GetConstantCString("string-values-assigned");
    EXPECT_EQ(m.getObject(), GetConstantCString("string-values-assigned").getObject());
    const MutableCString& alias = m;
    m = alias;
    EXPECT_STREQ(m.text(), "string-values-assigned");
    m.appendChar('.');
    EXPECT_STREQ(GetConstantCString("string-values-assigned").text(), "string-values-assigned");
}

// Without a copy of its own, an assigned text leaves the value empty: it never points at the
// caller's buffer or at the block it has just let go of.
TEST(MutableCStringValue, AssignmentThatCannotCopyLeavesTheValueEmpty) {
    MutableCString m("abcdef");
    {
        FailingTextObjects failing;
        // m got its object before the guard was set up. Now no copy of "cdef" can be made, and
        // keeping the pointer would leave m reading the block it releases in this very assignment.
        m = CString(m.text() + 2);  // a text inside the value's own block
    }
    EXPECT_TRUE(m.isEmpty());
    EXPECT_EQ(m.getObject(), nullptr);
    EXPECT_STREQ(m.text(), "");

    m = "kept";
    char buffer[] = "transient";
    {
        FailingTextObjects failing;
        m = CString(buffer);
        EXPECT_NE(m.text(), buffer);
        EXPECT_TRUE(m.isEmpty());
        // Copying a value that has no object must also come out empty while no object can be made.
        const MutableCString copy(m);
        EXPECT_TRUE(copy.isEmpty());
    }
    // The buffer is overwritten after the assignment: a value that had quietly kept the pointer
    // would now read "changed".
    std::strcpy(buffer, "changed");
    EXPECT_STREQ(m.text(), "");
    m.append("again");  // the value works again once objects can be made
    EXPECT_STREQ(m.text(), "again");
}

TEST(MutableCStringValue, ConversionFromStrings) {
    struct Case {
        const char* name;
        std::u16string text;
        uint32 encoding;
        const char* prefix;
        std::string expected;
    };
    // Characters are converted into the 8-bit encoding that is asked for; UTF-16 and unknown
    // encodings are refused and the text before stays as it was. The last "e" of the Latin-1 row
    // is a literal of its own because it would otherwise be read as part of the hex escape.
    const Case cases[] = {
        {"ascii", u"xyz", Encoding::kASCII, "ab", "abxyz"},
        {"utf8", u"\u00E9", Encoding::kUTF8, "x", "x\xC3\xA9"},
        {"latin1", u"Gr\u00FC\u00DFe", Encoding::kLatin1, "",
         "Gr\xFC\xDF"
         "e"},
        {"utf16 refused", u"abc", Encoding::kUTF16LE, "keep", "keep"},
        {"unknown refused", u"abc", fourCC("XXXX"), "keep", "keep"},
        {"empty text", u"", Encoding::kUTF8, "keep", "keep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        String text = String::fromUnits(c.text.c_str(), -1);
        MutableCString m(c.prefix);
        m.appendString(text, c.encoding);
        EXPECT_EQ(std::string(m.text()), c.expected);
        // The constructor starts from nothing, so it can be compared only with a row that has no
        // prefix, which is the Latin-1 one.
        if (c.prefix[0] == 0) {
            MutableCString direct(text, c.encoding);
            EXPECT_EQ(std::string(direct.text()), c.expected);
        }
    }

    MutableCString m("old");
    m.append(text("+new"));
    EXPECT_STREQ(m.text(), "old+new");
    m.assign(text("fresh"));
    EXPECT_STREQ(m.text(), "fresh");
    // Assigning an empty String clears the value, whereas appending one, as in the last row of the
    // table, keeps what is there.
    m.assign(String());
    EXPECT_TRUE(m.isEmpty());
}

// ---- FixedCString32 and FixedCString128 ----------------------------------------------

TEST(FixedCStringValue, FormatsAndCutsAtCapacity) {
    FixedCString128 f;
    f.appendFormat("%d-%s", 5, "x").appendFormat("%s", "");
    EXPECT_STREQ(f.text(), "5-x");

    // Room for 127 characters and the terminator: 120 are taken, so 7 of the 20 digits fit and
    // "0123456" is kept. Once it is full, a further append changes nothing and the length stays
    // 127.
    FixedCString128 nearlyFull(std::string(120, 'a').c_str());
    nearlyFull.appendFormat("%s", "0123456789abcdefghij");
    EXPECT_EQ(nearlyFull.length(), 127);
    EXPECT_EQ(std::string(nearlyFull.text()), std::string(120, 'a') + "0123456");
    nearlyFull.appendFormat("more");
    EXPECT_EQ(nearlyFull.length(), 127);

    FixedCString128 huge;
    huge.appendFormat("%5000d", 1);  // the scratch text holds 4095 characters of it
    EXPECT_EQ(huge.length(), 127);
    // The number is padded on the left to 5000 characters, so all that fits is padding and the
    // digit itself is cut off.
    EXPECT_EQ(std::string(huge.text()), std::string(127, ' '));

    FixedCString128 cut(std::string(300, 'b').c_str());
    EXPECT_EQ(cut.length(), 127);
    EXPECT_STREQ(FixedCString128(nullptr).text(), "");

    FixedCString32 small;
    EXPECT_STREQ(small.text(), "");
    small.appendFormat("%s=%d", "volume", 42);
    EXPECT_STREQ(small.text(), "volume=42");
    small.appendFormat("%s", std::string(40, 'z').c_str());
    // "volume=42" has 9 characters, which leaves 22 of the 31 for the row of "z". The constructor
    // follows the same limit: 31 characters fit exactly and the 32nd is dropped.
    EXPECT_EQ(small.length(), 31);
    EXPECT_EQ(std::string(small.text()), "volume=42" + std::string(22, 'z'));
    small.appendFormat("z");
    EXPECT_EQ(small.length(), 31);
    EXPECT_EQ(FixedCString32(std::string(31, 'q').c_str()).length(), 31);
    EXPECT_EQ(FixedCString32(std::string(32, 'q').c_str()).length(), 31);
}

// A UTF-8 sequence that would not fit whole is left out whole.
TEST(FixedCStringValue, CutsAtAWholeCharacter) {
    struct Case {
        int32 fill;          // 'a' characters in the buffer first
        const char* append;  // UTF-8
        const char* kept;    // what of it is appended
    } cases[] = {
        {29, "\xC3\xA9", "\xC3\xA9"},                // two bytes, fits exactly
        {30, "\xC3\xA9", ""},                        // one byte of room
        {28, "x\xE2\x82\xAC", "x"},                  // a three-byte character, two bytes of room
        {27, "\xE2\x82\xAC\xE2\x82\xAC", "\xE2\x82\xAC"},  // the second one does not fit
        {27, "\xF0\x9F\x8E\xB5", "\xF0\x9F\x8E\xB5"},      // four bytes, fits exactly
        {28, "\xF0\x9F\x8E\xB5", ""},
        {29, "ab\x80\x80\x80\x80", "ab"},             // not UTF-8: cut at the byte
        {0, "", ""},
    };
    for (const Case& c : cases) {
        // The room is 31 minus fill bytes. With fill 28 and "x" in front, two bytes are left for a
        // three-byte character, so it is dropped and only "x" is kept. With fill 27, four bytes
        // are left, enough for one three-byte character but not for two.
        FixedCString32 text(std::string(size_t(c.fill), 'a').c_str());
        text.appendFormat("%s", c.append);
        EXPECT_EQ(std::string(text.text()), std::string(size_t(c.fill), 'a') + c.kept) << c.fill << " " << c.append;
    }
    FixedCString128 wide;
    std::string notes;
    for (int32 i = 0; i < 40; i++)
        notes += "\xE2\x99\xAA";  // 120 bytes
    wide.appendFormat("%s%s", "1234567", notes.c_str());
    // Forty notes of 3 bytes are 120, and with 7 characters in front the 127 bytes are exactly
    // used up. One character more in front makes it 128, so the last note goes and 8 + 39 * 3 =
    // 125 bytes remain.
    EXPECT_EQ(wide.length(), 7 + 120);
    wide = FixedCString128("12345678");
    wide.appendFormat("%s", notes.c_str());
    EXPECT_EQ(wide.length(), 8 + 117);  // the 40th note is left out whole
}

}  // namespace
