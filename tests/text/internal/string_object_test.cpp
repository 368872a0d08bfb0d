// The UTF-16 string object, white-box through createStringObject().
#include "uncounted.h"
#include "string_object.h"

#include "nls/nls.h"
#include "quorix/istring.h"
#include "quorix/strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

using namespace Quorix;

namespace {

// Holds one reference to a string object.
class Str {
public:
    // Starts from an object without text. A null argument leaves it that way, so Str() is how the
    // tests get an object that has never had a block.
    explicit Str(const char16_t* text = nullptr) : s(createStringObject()) {
        if (text != nullptr)
            s->assign(text, -1);
    }
    explicit Str(const std::u16string& text) : Str(text.c_str()) {}
    // Takes over a reference the caller already owns, such as the one clone() or substring()
    // returns, without retaining it. Null is accepted, which the tests of refused substrings need.
    static Str adopt(IString* object) { return Str(object, 0); }
    // The source is set to null so that its destructor does not release the reference a second
    // time.
    Str(Str&& other) noexcept : s(other.s) { other.s = nullptr; }
    Str(const Str&) = delete;
    Str& operator=(const Str&) = delete;
    ~Str() {
        if (s != nullptr)
            s->release();
    }
    IString* operator->() const { return s; }
    IString* get() const { return s; }

private:
    // The unused int sets this constructor apart from the ones that take a text, so that adopting
    // a reference is written out by name through adopt().
    Str(IString* object, int) : s(object) {}
    IString* s;
};

// Reads up to the terminating 0 straight from the object's block, not by its stored length, so
// comparing the size of this text with length() checks one against the other. An object without a
// block gives an empty text.
std::u16string textOf(IString* s) {
    const uchar* chars = getStringChars(s);
    return chars != nullptr ? std::u16string(chars) : std::u16string();
}

std::u16string repeated(const char16_t* unit, int count) {
    std::u16string out;
    for (int i = 0; i < count; ++i)
        out += unit;
    return out;
}

// An IString of another implementation: answers no raw access.
class ForeignString final : public Quorix::Test::Uncounted<IString, true> {
public:
    // The content is real and readable through length(), charAt() and beginChars(). A string
    // object that treats this one as empty therefore does so because it gets no raw access, not
    // because there is nothing to read.
    explicit ForeignString(const char16_t* t) : value(t) {}
    bool isEmpty() const override { return value.empty(); }
    int32 length() const override { return int32(value.size()); }
    uchar charAt(int32 index) const override { return index >= 0 && index < length() ? value[index] : 0; }
    tresult beginChars(CharData& data) const override {
        data.chars = value.c_str();
        return kResultOk;
    }
    tresult endChars(CharData& data) const override {
        data.chars = nullptr;
        return kResultOk;
    }
    tresult copyTo(uchar*, int32) const override { return E_NOTIMPL; }
    tresult toCString(uint32, char*, int32) const override { return E_NOTIMPL; }
    tresult toLengthPrefixedString(uint32, uint8*, int32) const override { return E_NOTIMPL; }
    int32 compare(IString*, int32) const override { return 0; }
    int32 compareChars(const uchar*, int32) const override { return 0; }
    int32 indexOf(IString*, int32) const override { return -1; }
    IString* substring(int32, int32) const override { return nullptr; }
    IStringTokenizer* tokenize(IString*, int32) const override { return nullptr; }
    IString* clone() const override { return nullptr; }
    SystemString createSystemString() const override { return nullptr; }
    void releaseSystemString(SystemString) const override {}
    // Hands out the address of a pointer that stays null, so this route leads to no text either.
    const uchar* const* getTextAddress() const override { return &address; }
    uint32 hashCode() const override { return 0; }
    bool isNormalized(int32) const override { return true; }
    tresult assign(const uchar*, int32) override { return E_NOTIMPL; }
    tresult appendCString(uint32, const char*, int32) override { return E_NOTIMPL; }
    tresult appendLengthPrefixedString(uint32, const uint8*) override { return E_NOTIMPL; }
    tresult append(const uchar*, int32) override { return E_NOTIMPL; }
    tresult append(IString*) override { return E_NOTIMPL; }
    tresult appendRepeated(IString*, int32) override { return E_NOTIMPL; }
    tresult appendNative(const wchar_t*) override { return E_NOTIMPL; }
    tresult insert(int32, IString*) override { return E_NOTIMPL; }
    tresult remove(int32, int32) override { return E_NOTIMPL; }
    tresult truncate(int32) override { return E_NOTIMPL; }
    void trimWhitespace() override {}
    void toUppercase() override {}
    void toLowercase() override {}
    void capitalizeWords() override {}
    int32 replaceAll(IString*, IString*, int32) override { return 0; }
    void transliterateToAscii() override {}
    tresult normalize(int32) override { return E_NOTIMPL; }

private:
    std::u16string value;
    const uchar* address = nullptr;
};

// ---------------------------------------------------------------------------------------
// Object contract

TEST(StringObjectContract, NewObjectIsEmpty) {
    Str s;
    EXPECT_TRUE(s->isEmpty());
    EXPECT_EQ(s->length(), 0);
    EXPECT_EQ(s->charAt(0), 0);
    CharData data;
    // A value other than 0 beforehand, so that the 0 read below must have been written by
    // beginChars().
    data.reserved = 7;
    EXPECT_EQ(s->beginChars(data), kResultOk);
    EXPECT_EQ(data.chars, nullptr);
    EXPECT_EQ(data.reserved, 0);
    EXPECT_EQ(s->hashCode(), 0u);
    // No block exists yet, hence capacity 0 and a null text pointer. The address of that pointer
    // is valid all the same, so a caller can keep it and read through it later.
    EXPECT_EQ(getStringCapacity(s.get()), 0u);
    ASSERT_NE(s->getTextAddress(), nullptr);
    EXPECT_EQ(*s->getTextAddress(), nullptr);
}

TEST(StringObjectContract, QueryInterfaceAnswersAndCounts) {
    Str s(u"x");
    IString* string = s.get();

    void* raw = nullptr;
    ASSERT_EQ(string->queryInterface(IStringRawAccess::iid, &raw), kResultOk);
    ASSERT_NE(raw, nullptr);
    EXPECT_NE(static_cast<IStringRawAccess*>(raw)->getStringObject(), nullptr);
    // retain() and release() return the new count, which lets the test read it. A fresh object
    // holds 1, so 2 here means that the raw access query added nothing; whoever asks for it must
    // not release it.
    EXPECT_EQ(string->retain(), 2u) << "raw access must be answered without a reference";
    EXPECT_EQ(string->release(), 1u);

    void* viaString = nullptr;
    ASSERT_EQ(string->queryInterface(IString::iid, &viaString), kResultOk);
    EXPECT_EQ(viaString, static_cast<void*>(string));
    // The IString query added a reference, giving 2, and this retain makes 3. The two releases
    // give back both and return the count to 1.
    EXPECT_EQ(string->retain(), 3u);
    string->release();
    string->release();

    void* format = nullptr;
    ASSERT_EQ(string->queryInterface(IStringFormat::iid, &format), kResultOk);
    ASSERT_NE(format, nullptr);
    // The format interface and the raw access each have an address of their own within the object,
    // so a pointer to one must not be cast to another without a query.
    EXPECT_NE(format, static_cast<void*>(string));
    EXPECT_NE(format, raw);
    // The format pointer still holds its reference: 1 for the string, 1 for the format and 1 for
    // this retain.
    EXPECT_EQ(string->retain(), 3u);
    string->release();

    // IUnknown is the object itself, whichever interface is asked.
    void* unknownFromString = nullptr;
    void* unknownFromFormat = nullptr;
    ASSERT_EQ(string->queryInterface(IUnknown::iid, &unknownFromString), kResultOk);
    ASSERT_EQ(static_cast<IStringFormat*>(format)->queryInterface(IUnknown::iid, &unknownFromFormat),
              kResultOk);
    // Equal IUnknown pointers are how COM tells that two interfaces belong to one object, so both
    // routes must give the same address.
    EXPECT_EQ(unknownFromString, unknownFromFormat);
    EXPECT_NE(unknownFromString, static_cast<void*>(string));
    // Four references are held at this point: the string, the format and two IUnknown pointers.
    // Releasing through any of the interfaces lowers the same count, from 3 over 2 to 1.
    EXPECT_EQ(static_cast<IUnknown*>(unknownFromString)->release(), 3u);
    EXPECT_EQ(static_cast<IUnknown*>(unknownFromFormat)->release(), 2u);
    EXPECT_EQ(static_cast<IStringFormat*>(format)->release(), 1u);

    // Points somewhere on purpose, so the null checked below shows that a refused query clears its
    // result. The count must not have moved either.
    void* none = &raw;
    EXPECT_EQ(string->queryInterface(IStringTokenizer::iid, &none), kNoInterface);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(string->retain(), 2u);
    EXPECT_EQ(string->release(), 1u);
}

TEST(StringObjectContract, ConcurrentReleaseDestroysOnce) {
    constexpr int kThreads = 8;
    for (int round = 0; round < 20; ++round) {
        IString* s = createStringObject();
        ASSERT_NE(s, nullptr);
        s->assign(u"shared text", -1);
        // The new object already holds one reference, so seven more give each of the eight threads
        // one to release.
        for (int i = 1; i < kThreads; ++i)
            s->retain();
        std::atomic<int> zeros{0};
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&] {
                // The threads wait here until all have been started, so that their releases fall
                // close together; without the flag the first could be done before the last begins.
                while (!go.load())
                    std::this_thread::yield();
                if (s->release() == 0)
                    ++zeros;
            });
        go = true;
        for (auto& t : threads)
            t.join();
        // Exactly one release may see the count reach 0, since that is the one that destroys the
        // object. No sum of 0 would mean a leak, and more than one a second destruction.
        EXPECT_EQ(zeros.load(), 1);
    }
}

TEST(StringObjectContract, ForeignStringsAreHandledAsTheOperationsSay) {
    ForeignString foreign(u"abc");
    Str s(u"abc");
    EXPECT_EQ(getStringChars(&foreign), nullptr);
    EXPECT_EQ(getStringCapacity(&foreign), 0u);
    // Writing needs the object behind the interface, so a foreign string is refused here, while
    // the two readers above answer null and 0.
    EXPECT_EQ(assignASCII(&foreign, "x"), kInvalidArgument);

    EXPECT_EQ(s->compare(&foreign, 0), 1) << "a foreign string counts as empty";
    Str empty;
    EXPECT_EQ(empty->compare(&foreign, 0), 0);
    EXPECT_EQ(s->indexOf(&foreign, 0), -1);
    // insert() reports a foreign string as an invalid argument, even into an empty text. append()
    // and appendRepeated() below accept it and add nothing, and replaceAll() counts no
    // replacement.
    EXPECT_EQ(s->insert(1, &foreign), kInvalidArgument);
    EXPECT_EQ(empty->insert(0, &foreign), kInvalidArgument);
    EXPECT_EQ(s->append(&foreign), kResultOk);
    EXPECT_EQ(s->appendRepeated(&foreign, 2), kResultOk);
    Str b(u"b");
    EXPECT_EQ(s->replaceAll(&foreign, b.get(), 0), 0);
    EXPECT_EQ(s->replaceAll(b.get(), &foreign, 0), 0);
    // One check for the whole run of calls: none of them changed the text, whichever result it
    // gave.
    EXPECT_EQ(textOf(s.get()), u"abc");
}

// ---------------------------------------------------------------------------------------
// Storage

TEST(StringObjectStorage, GrowthRuleRoundsToThirtyTwoBytes) {
    Str s;
    ASSERT_EQ(s->append(u"abc", 3), kResultOk);
    EXPECT_EQ(getStringCapacity(s.get()), 32u);
    // Remembered to show that growing within the capacity does not move the text.
    const uchar* firstBlock = getStringChars(s.get());
    struct Step {
        int length;
        uint32 capacity;
    };
    // The capacity is in bytes and includes the terminating 0. With 14 units, 14 * 2 + 2 = 30
    // bytes fit the first 32; with 15 units the need is exactly 32, and the rule then already goes
    // on to 64. The pairs 30/31 and 46/47 sit on the next two edges.
    const Step steps[] = {{14, 32}, {15, 64}, {30, 64}, {31, 96}, {46, 96}, {47, 128}};
    for (const Step& step : steps) {
        while (s->length() < step.length)
            ASSERT_EQ(s->append(u"x", 1), kResultOk);
        EXPECT_EQ(getStringCapacity(s.get()), step.capacity) << "length " << step.length;
        if (step.length == 14) {
            EXPECT_EQ(getStringChars(s.get()), firstBlock) << "the block stays up to 14 units";
        }
    }
    // Room for 0 units frees the block.
    s->assign(nullptr, 0);
    EXPECT_EQ(getStringCapacity(s.get()), 0u);
    EXPECT_EQ(*s->getTextAddress(), nullptr);
}

TEST(StringObjectStorage, LongTextsGrowGeometrically) {
    // Appending one unit at a time: the 32-byte steps up to 512 bytes, then blocks that grow
    // by half their size at least, so that few reallocations copy the text.
    Str s;
    uint32 lastCapacity = 0;
    int growths = 0;
    for (int n = 1; n <= 16384; ++n) {
        ASSERT_EQ(s->append(u"x", 1), kResultOk);
        const uint32 capacity = getStringCapacity(s.get());
        // The text and its terminating 0 must fit after each append.
        ASSERT_GE(capacity, uint32(n) * 2 + 2) << "length " << n;
        if (capacity != lastCapacity) {
            // The rule in force depends on the capacity before the growth, so the step that leaves
            // a 512-byte block is already one of the large ones.
            if (lastCapacity >= 512) {
                EXPECT_GE(capacity, lastCapacity + lastCapacity / 2) << "length " << n;
                EXPECT_EQ(capacity % 32, 0u);
            } else {
                EXPECT_EQ(capacity, ((uint32(n) * 2 + 2) & ~31u) + 32) << "length " << n;
            }
            ++growths;
            lastCapacity = capacity;
        }
    }
    EXPECT_EQ(s->length(), 16384);
    // The steps 32, 64 and so on to 512 make 16 growths. From 512, growing by at least half each
    // time passes the 32770 bytes needed for 16384 units after 11 more, so 12 leaves one to spare.
    EXPECT_LE(growths, 16 + 12);
    EXPECT_EQ(textOf(s.get()), repeated(u"x", 16384));

    // A large block keeps its room while the text shrinks and grows within it.
    const uint32 large = getStringCapacity(s.get());
    ASSERT_EQ(s->truncate(100), kResultOk);
    ASSERT_EQ(s->append(u"yz", 2), kResultOk);
    EXPECT_EQ(getStringCapacity(s.get()), large);
    EXPECT_EQ(s->length(), 102);

    // Clones and substrings are sized by the rule alone.
    Str c = Str::adopt(s->clone());
    // The clone has 102 units: 102 * 2 + 2 = 206, rounded down to 192, plus 32 gives 224, whatever
    // the size of the source's block.
    EXPECT_EQ(getStringCapacity(c.get()), 224u);
}

// The capacity the growth rule gives a text of n units built by appends.
uint32 ruledCapacity(int32 n) {
    // Bytes for n units and a terminating 0, rounded down to a multiple of 32, plus 32. A need
    // that is itself a multiple of 32 therefore still gets another step: 14 units give 0 + 32 =
    // 32, and 15 units give 32 + 32 = 64.
    return ((uint32(n) * 2 + 2) & ~31u) + 32;
}

TEST(StringObjectStorage, AppendsOfAnySizeKeepTheRuleAndTheText) {
    // Pieces that fill a step exactly, stop short of it or cross several steps at once, up
    // to blocks beyond 512 bytes.
    for (int32 pieceLength : {1, 3, 8, 15, 16, 17, 40, 300}) {
        Str s;
        std::u16string model;
        while (model.size() < 1200) {
            std::u16string piece;
            // The letters run on from the text so far, so a piece copied to the wrong place or
            // taken twice changes the pattern and not just the length.
            for (int32 i = 0; i < pieceLength; ++i)
                piece += char16_t(u'a' + (model.size() + i) % 26);
            ASSERT_EQ(s->append(piece.c_str(), pieceLength), kResultOk);
            model += piece;
            const int32 n = int32(model.size());
            ASSERT_EQ(s->length(), n) << "piece " << pieceLength;
            const uint32 capacity = getStringCapacity(s.get());
            // The exact rule holds up to 512 bytes. Beyond that the block may be larger than
            // needed, so the test asks for enough room and a multiple of 32.
            if (capacity <= 512) {
                ASSERT_EQ(capacity, ruledCapacity(n)) << "piece " << pieceLength << " length " << n;
            } else {
                ASSERT_GE(capacity, uint32(n) * 2 + 2) << "piece " << pieceLength << " length " << n;
                ASSERT_EQ(capacity % 32, 0u);
            }
        }
        EXPECT_EQ(textOf(s.get()), model) << "piece " << pieceLength;
    }
}

TEST(StringObjectStorage, ValuesAppendingInPlaceKeepTheRule) {
    // A String value appends into its own block without a call and raises the capacity of a
    // small block itself: the capacities it leaves are those of the object's own appends. The
    // capacity is looked at every seventh append only, as each look ends the value's run.
    for (int32 pieceLength : {1, 3, 8, 15, 16, 17}) {
        String s;
        std::u16string model;
        for (int round = 1; model.size() < 1200; ++round) {
            std::u16string piece;
            for (int32 i = 0; i < pieceLength; ++i)
                piece += char16_t(u'a' + (model.size() + i) % 26);
            s.append(piece.c_str(), pieceLength);
            model += piece;
            if (round % 7 != 0)
                continue;
            const int32 n = int32(model.size());
            ASSERT_EQ(s.length(), n) << "piece " << pieceLength;
            // getObject() is the look that ends the value's run of appends, so whatever the value
            // has kept to itself must be in the object by now.
            const uint32 capacity = getStringCapacity(s.getObject());
            if (capacity <= 512) {
                ASSERT_EQ(capacity, ruledCapacity(n)) << "piece " << pieceLength << " length " << n;
            } else {
                ASSERT_GE(capacity, uint32(n) * 2 + 2) << "piece " << pieceLength << " length " << n;
                ASSERT_EQ(capacity % 32, 0u);
            }
        }
        EXPECT_EQ(std::u16string(s.text()), model) << "piece " << pieceLength;
    }
}

TEST(StringObjectStorage, ATextCutShortGrowsAgainByTheRule) {
    // Growing from a short text sizes the block by the rule again, smaller than before.
    Str s;
    std::u16string model;
    for (int i = 0; i < 200; ++i) {
        s->append(u"k", 1);
        model += u'k';
    }
    // 200 units need 402 bytes, rounded down to 384, plus 32. The next append starts from 2 units
    // and needs 8 bytes, so the capacity falls to 32: a growing text may also end up with less
    // room than before.
    ASSERT_EQ(getStringCapacity(s.get()), 416u);
    ASSERT_EQ(s->truncate(2), kResultOk);
    model.resize(2);
    ASSERT_EQ(s->append(u"m", 1), kResultOk);
    model += u'm';
    EXPECT_EQ(getStringCapacity(s.get()), 32u);
    EXPECT_EQ(textOf(s.get()), model);
    while (model.size() < 100) {
        ASSERT_EQ(s->append(u"0123456", 7), kResultOk);
        model += u"0123456";
        // Climbing again from the short text follows the same steps as a text that was never
        // longer.
        ASSERT_EQ(getStringCapacity(s.get()), ruledCapacity(int32(model.size()))) << model.size();
    }
    while (model.size() < 400) {
        ASSERT_EQ(s->append(u"0123456", 7), kResultOk);
        model += u"0123456";
    }
    EXPECT_EQ(textOf(s.get()), model);
    EXPECT_EQ(s->length(), int32(model.size()));
    EXPECT_GE(getStringCapacity(s.get()), uint32(model.size()) * 2 + 2);
}

TEST(StringObjectStorage, KeptLengthFollowsWritesThroughRawAccess) {
    // Callers may write into the block that beginChars hands out: the length is counted
    // again afterwards, also for every operation that needs it.
    Str s(u"hello world");
    ASSERT_EQ(s->length(), 11);
    CharData data;
    s->beginChars(data);
    // The cast is what a caller does that writes through the pointer from beginChars(). The object
    // sees none of these writes, so it cannot trust the length it kept.
    auto* block = const_cast<uchar*>(data.chars);
    block[5] = 0;  // cut after "hello"
    block[0] = u'J';
    s->endChars(data);
    EXPECT_EQ(s->length(), 5);
    EXPECT_EQ(s->charAt(4), u'o');
    // The unit at index 6 is still the "w" of "world" in the block, but it lies behind the new
    // end, so charAt() answers 0.
    EXPECT_EQ(s->charAt(6), 0);
    // This append must start at index 5, where the new 0 is. With the old length of 11 the "!"
    // would land behind that 0 and not be part of the text.
    ASSERT_EQ(s->append(u"!", 1), kResultOk);
    EXPECT_EQ(textOf(s.get()), u"Jello!");
    ASSERT_EQ(s->append(u" again", -1), kResultOk);
    EXPECT_EQ(textOf(s.get()), u"Jello! again");
    EXPECT_EQ(s->length(), 12);

    // Every change made through the object keeps the length right.
    Str other(u"ab");
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    // The steps run on one string in this order, each on the text the one before left: insert
    // gives "Jabello! again", remove makes that "bello! again", and so on. truncate(4) needs a
    // text longer than 4 units at its place, and the last two steps end in "short" whatever came
    // before.
    const Step steps[] = {
        {"insert", [&] { s->insert(1, other.get()); }},
        {"remove", [&] { s->remove(0, 2); }},
        {"appendRepeated", [&] { s->appendRepeated(other.get(), 3); }},
        {"appendCString", [&] { s->appendCString(Encoding::kUTF8, "\xC3\xA9t\xC3\xA9", -1); }},
        {"appendNative", [&] { s->appendNative(L"\U0001F600"); }},
        {"trimWhitespace", [&] { s->trimWhitespace(); }},
        {"replaceAll", [&] { s->replaceAll(other.get(), Str(u"xyz").get(), 0); }},
        {"transliterateToAscii", [&] { s->transliterateToAscii(); }},
        {"truncate", [&] { s->truncate(4); }},
        {"append self", [&] { s->append(s.get()); }},
        {"normalize", [&] { s->normalize(NormalizationForm::kD); }},
        {"assign", [&] { s->assign(u"\tshort ", -1); }},
        {"trimWhitespace again", [&] { s->trimWhitespace(); }},
    };
    for (const Step& step : steps) {
        step.change();
        // The size comes from the 0 in the block, so a kept length that was not updated by the
        // change shows up here under the step's name.
        const std::u16string text = textOf(s.get());
        EXPECT_EQ(s->length(), int32(text.size())) << step.what;
        EXPECT_EQ(s->charAt(int32(text.size())), 0) << step.what;
    }
    EXPECT_EQ(textOf(s.get()), u"short");
}

TEST(StringObjectStorage, AssignASCIIUsesAnExactBlockAndWidensBytes) {
    Str s;
    ASSERT_EQ(assignASCII(s.get(), "abc"), kResultOk);
    EXPECT_EQ(textOf(s.get()), u"abc");
    // Four units of 2 bytes, with the 0 included: the 32-byte rule does not apply to
    // assignASCII().
    EXPECT_EQ(getStringCapacity(s.get()), 8u);
    // An empty or null source succeeds and leaves "abc" in place, unlike assign(), which clears
    // the text for an empty source.
    EXPECT_EQ(assignASCII(s.get(), ""), kResultOk);
    EXPECT_EQ(assignASCII(s.get(), nullptr), kResultOk);
    EXPECT_EQ(textOf(s.get()), u"abc");

    Str high;
    ASSERT_EQ(assignASCII(high.get(), "\xE9\x80"), kResultOk);
    EXPECT_EQ(textOf(high.get()), u"\u00E9\u0080") << "bytes above 0x7F are zero-extended";
}

TEST(StringObjectStorage, TextAddressFollowsTheBlock) {
    Str s(u"a");
    const uchar* const* address = s->getTextAddress();
    for (int i = 0; i < 200; ++i)
        s->append(u"0123456789", -1);
    // The address belongs to the object and stays the same while the block behind it is replaced;
    // the pointer stored there is what changes. A holder of the address must read through it anew
    // after each change.
    EXPECT_EQ(s->getTextAddress(), address);
    EXPECT_EQ(*address, getStringChars(s.get()));
    EXPECT_EQ(s->length(), 2001);
}

TEST(StringObjectStorage, CloneCopiesIntoARuleSizedBlock) {
    Str s(u"abc");
    Str c = Str::adopt(s->clone());
    ASSERT_NE(c.get(), nullptr);
    EXPECT_EQ(textOf(c.get()), u"abc");
    EXPECT_EQ(getStringCapacity(c.get()), 32u);
    // The clone starts with one reference of its own, so this retain makes 2.
    EXPECT_EQ(c->retain(), 2u);
    c->release();
    c->append(u"d", 1);
    EXPECT_EQ(textOf(s.get()), u"abc");

    // A source without text, or whose text begins with 0, gives a clone without a block.
    Str empty;
    Str cut(u"xyz");
    // truncate(0) leaves the block allocated with a 0 at its start. The clone looks at the text
    // and not at the block, so it gets none.
    cut->truncate(0);
    for (IString* source : {empty.get(), cut.get()}) {
        Str copy = Str::adopt(source->clone());
        ASSERT_NE(copy.get(), nullptr);
        EXPECT_TRUE(copy->isEmpty());
        EXPECT_EQ(getStringCapacity(copy.get()), 0u);
    }
}

// ---------------------------------------------------------------------------------------
// Units inside the object

// A new object made for a text of known length, the way the readers make them.
Str madeFor(const std::u16string& text) {
    uchar* chars = nullptr;
    // createStringObject() sizes the object for the length and passes back in chars where the
    // units go. The copy brings no terminating 0, so the tests rely on the object having placed
    // one behind the counted units.
    Str s = Str::adopt(createStringObject(int32(text.size()), chars));
    if (s.get() != nullptr && chars != nullptr)
        std::memcpy(chars, text.data(), text.size() * sizeof(uchar));
    return s;
}

std::u16string lettersOfLength(int32 n) {
    std::u16string text;
    for (int32 i = 0; i < n; ++i)
        text += char16_t(u'a' + i % 26);
    return text;
}

TEST(StringObjectInline, KnownLengthsUpTo512BytesLieInTheObject) {
    // Up to 254 units the block by the rule is at most 512 bytes and lies inside the object;
    // clones and substrings of such a length as well. Longer texts take a block of their own.
    struct Case {
        int32 length;
        bool inlined;
    };
    const Case cases[] = {{1, true}, {14, true}, {15, true}, {100, true}, {254, true}, {255, false}, {2000, false}};
    for (const Case& c : cases) {
        // Distinct neighbouring letters make a shifted or cut copy visible, which a run of one
        // letter would not.
        const std::u16string text = lettersOfLength(c.length);
        Str s = madeFor(text);
        ASSERT_NE(s.get(), nullptr) << c.length;
        EXPECT_EQ(textOf(s.get()), text) << c.length;
        EXPECT_EQ(s->length(), c.length);
        // Inline or not, the capacity follows one rule: 254 units give 480 + 32 = 512 bytes, the
        // largest inline size, and 255 units give 512 + 32 = 544.
        EXPECT_EQ(getStringCapacity(s.get()), ruledCapacity(c.length)) << c.length;
        EXPECT_EQ(isTextInline(s.get()), c.inlined) << c.length;
        EXPECT_EQ(*s->getTextAddress(), getStringChars(s.get()));

        Str copy = Str::adopt(s->clone());
        // The substring of the full length goes through its own way of making an object, so it is
        // checked beside the clone.
        Str part = Str::adopt(s->substring(0, c.length));
        for (IString* made : {copy.get(), part.get()}) {
            ASSERT_NE(made, nullptr);
            EXPECT_EQ(textOf(made), text) << c.length;
            EXPECT_EQ(getStringCapacity(made), ruledCapacity(c.length)) << c.length;
            EXPECT_EQ(isTextInline(made), c.inlined) << c.length;
        }
    }
    // Length 0 is refused with null; an empty object comes from the form without arguments.
    uchar* chars = nullptr;
    EXPECT_EQ(createStringObject(0, chars), nullptr) << "a text of known length has units";
}

TEST(StringObjectInline, GrowthMovesTheTextOutOfTheObject) {
    // 3 units made inline (32 bytes); appends up to 14 units stay there, the 15th moves the
    // text to a block of its own, and later growth follows the rule from there.
    Str s = madeFor(u"abc");
    // Kept from before the move: this address must stay valid while the pointer read through it
    // changes.
    const uchar* const* address = s->getTextAddress();
    const uchar* inlineBlock = *address;
    std::u16string model = u"abc";
    while (model.size() < 14) {
        ASSERT_EQ(s->append(u"d", 1), kResultOk);
        model += u'd';
    }
    EXPECT_EQ(*address, inlineBlock);
    EXPECT_TRUE(isTextInline(s.get()));
    ASSERT_EQ(s->append(u"e", 1), kResultOk);
    model += u'e';
    EXPECT_FALSE(isTextInline(s.get()));
    // The text has moved to a block of its own with the next capacity of the rule, 64 bytes for 15
    // units.
    EXPECT_NE(*address, inlineBlock);
    EXPECT_EQ(s->getTextAddress(), address);
    EXPECT_EQ(getStringCapacity(s.get()), 64u);
    EXPECT_EQ(textOf(s.get()), model);
    while (model.size() < 700) {
        ASSERT_EQ(s->append(u"0123456", 7), kResultOk);
        model += u"0123456";
        // The loop passes 512 bytes on its way to 700 units, where the exact rule ends; there the
        // text and the length are still checked at the end.
        if (getStringCapacity(s.get()) <= 512) {
            ASSERT_EQ(getStringCapacity(s.get()), ruledCapacity(int32(model.size())));
        }
    }
    EXPECT_EQ(textOf(s.get()), model);
    EXPECT_EQ(s->length(), int32(model.size()));
}

TEST(StringObjectInline, OwnUnitsAndEightBitTextMoveOutWithTheText) {
    // Changes that read the object's own inline text while it moves out, or fill the room
    // that is left: the texts come out whole.
    const std::u16string start = u"abcdefghijklm";  // 13 units in a 32-byte inline block
    // Each change gets a fresh inline string of 13 units, which leaves room for one more before
    // the text has to move. The lambdas take the object as a parameter for that reason.
    struct Step {
        const char* what;
        std::function<void(IString*)> change;
        std::u16string expected;
    };
    // The first five rows read the object's own units while adding to it, so the source must stay
    // readable until it has been copied. Counted from 13 units, "é" makes 14 and just fits the 32
    // bytes, while "éxyz" makes 17 and forces the move in the middle of the operation. The count
    // of 100 behind offset 10 ends at the old text end and yields "klm".
    const Step steps[] = {
        {"append self", [](IString* s) { s->append(s); }, start + start},
        {"append own units", [](IString* s) { s->append(getStringChars(s) + 3, -1); }, start + start.substr(3)},
        {"append own units counted", [](IString* s) { s->append(getStringChars(s) + 10, 100); }, start + u"klm"},
        {"append repeated self", [](IString* s) { s->appendRepeated(s, 2); }, start + start + start},
        {"insert self", [](IString* s) { s->insert(1, s); }, u"a" + start + start.substr(1)},
        {"assign own part", [](IString* s) { s->assign(getStringChars(s) + 2, 5); }, u"cdefg"},
        {"UTF-8 beyond the room", [](IString* s) { s->appendCString(Encoding::kUTF8, "\xC3\xA9xyz", -1); },
         start + u"\u00E9xyz"},
        {"UTF-8 filling the room", [](IString* s) { s->appendCString(Encoding::kUTF8, "\xC3\xA9", -1); },
         start + u"\u00E9"},
        {"native", [](IString* s) { s->appendNative(L"\U0001F600\U0001F600"); },
         start + u"\U0001F600\U0001F600"},
        {"replace all", [](IString* s) { s->replaceAll(Str(u"c").get(), Str(u"CCC").get(), 0); },
         u"abCCCdefghijklm"},
        {"normalize", [](IString* s) { s->normalize(NormalizationForm::kD); }, start},
        {"transliterate", [](IString* s) { s->transliterateToAscii(); }, start},
    };
    for (const Step& step : steps) {
        Str s = madeFor(start);
        // Makes sure that the change really starts from inline text; otherwise the row would check
        // nothing about moving out.
        ASSERT_TRUE(isTextInline(s.get()));
        step.change(s.get());
        EXPECT_EQ(textOf(s.get()), step.expected) << step.what;
        EXPECT_EQ(s->length(), int32(step.expected.size())) << step.what;
        // The published text pointer must name the block in use, wherever the change has left the
        // text.
        EXPECT_EQ(*s->getTextAddress(), getStringChars(s.get())) << step.what;
    }
    // Text rebuilt by normalisation goes to a block of its own, the inline one stays unused.
    Str composed = madeFor(u"e\u0301");
    ASSERT_EQ(composed->normalize(NormalizationForm::kC), kResultOk);
    EXPECT_EQ(textOf(composed.get()), u"\u00E9");
    EXPECT_FALSE(isTextInline(composed.get()));
}

TEST(StringObjectInline, RawWritesAreCountedAcrossTheMove) {
    // A text cut short through raw access while inline, then grown out of the object: the
    // length counted from the block holds on both sides of the move.
    Str s = madeFor(u"0123456789");
    CharData data;
    s->beginChars(data);
    // A raw 0 at index 4 shortens the text behind the object's back, so the append below must
    // count again before it decides what to copy to the new block.
    const_cast<uchar*>(data.chars)[4] = 0;
    s->endChars(data);
    EXPECT_EQ(s->length(), 4);
    const std::u16string tail = lettersOfLength(40);
    ASSERT_EQ(s->append(tail.c_str(), int32(tail.size())), kResultOk);
    EXPECT_FALSE(isTextInline(s.get()));
    EXPECT_EQ(textOf(s.get()), u"0123" + tail);
    // 4 units kept and 40 added. Had the old length of 10 been used for the copy, the tail would
    // stand behind the 0 and be lost to readers.
    EXPECT_EQ(s->length(), 44);
}

TEST(StringObjectInline, AssignShrinkAndClearReuseTheInlineRoom) {
    Str s = madeFor(lettersOfLength(30));  // 64 bytes inline
    const uchar* inlineBlock = getStringChars(s.get());
    ASSERT_TRUE(isTextInline(s.get()));

    // Shorter texts and one that fills the room stay inline.
    ASSERT_EQ(s->truncate(2), kResultOk);
    EXPECT_EQ(textOf(s.get()), u"ab");
    // 10 units, then 20 more make 30, which needs 62 bytes and fills the 64-byte room without
    // leaving it.
    ASSERT_EQ(s->assign(u"0123456789", -1), kResultOk);
    ASSERT_EQ(s->append(lettersOfLength(20).c_str(), 20), kResultOk);
    EXPECT_EQ(getStringChars(s.get()), inlineBlock);
    EXPECT_EQ(getStringCapacity(s.get()), 64u);

    // Cleared, the object has no text; the next text that fits takes the inline room again.
    ASSERT_EQ(s->assign(nullptr, 0), kResultOk);
    EXPECT_EQ(*s->getTextAddress(), nullptr);
    EXPECT_EQ(getStringCapacity(s.get()), 0u);
    EXPECT_TRUE(s->isEmpty());
    ASSERT_EQ(s->append(u"xyz", 3), kResultOk);
    EXPECT_EQ(getStringChars(s.get()), inlineBlock);
    // The capacity follows the new text and not the room: 3 units give 32 bytes, though 64 are
    // there.
    EXPECT_EQ(getStringCapacity(s.get()), 32u);
    EXPECT_EQ(textOf(s.get()), u"xyz");

    // assignASCII keeps its exact size inside the room, and moves out beyond it.
    ASSERT_EQ(assignASCII(s.get(), "hello"), kResultOk);
    EXPECT_EQ(getStringChars(s.get()), inlineBlock);
    // 5 units and the 0 make 12 bytes, the exact size assignASCII() uses. The 40 units below need
    // 82 bytes, more than the 64 inside the object, so that text gets its own block.
    EXPECT_EQ(getStringCapacity(s.get()), 12u);
    const std::string longer(40, 'q');
    ASSERT_EQ(assignASCII(s.get(), longer.c_str()), kResultOk);
    EXPECT_FALSE(isTextInline(s.get()));
    EXPECT_EQ(getStringCapacity(s.get()), 82u);
    EXPECT_EQ(textOf(s.get()), std::u16string(40, u'q'));

    // A text that left the object keeps its own block when cleared and grown again.
    s->assign(nullptr, 0);
    // One unit fits the inline room, so after the clearing the text lies inside the object again
    // and no longer in the separate block.
    ASSERT_EQ(s->append(u"k", 1), kResultOk);
    EXPECT_EQ(getStringChars(s.get()), inlineBlock) << "the room is free again";
}

TEST(StringObjectInline, CopiesOfInlineTextsAreIndependent) {
    Str s = madeFor(u"shared text");
    Str copy = Str::adopt(s->clone());
    ASSERT_TRUE(isTextInline(copy.get()));
    // The clone has the units in its own object; nothing points into the source, so changing
    // either one leaves the other alone.
    EXPECT_NE(getStringChars(copy.get()), getStringChars(s.get()));
    ASSERT_EQ(copy->append(u"!", 1), kResultOk);
    ASSERT_EQ(s->truncate(6), kResultOk);
    EXPECT_EQ(textOf(copy.get()), u"shared text!");
    EXPECT_EQ(textOf(s.get()), u"shared");
    {
        // The move leaves s holding null, and the end of this block releases the source object
        // together with its inline units. A clone that referred to them would be broken
        // afterwards.
        Str dropped = std::move(s);  // the source goes first; the copy stays whole
    }
    EXPECT_EQ(textOf(copy.get()), u"shared text!");
}

TEST(StringObjectInline, EmptyObjectsAndClonesOfThem) {
    // An object made without a length has no inline room; a clone of an empty text (how a
    // value starts a text of its own) has the room of the smallest block, unused until the
    // first change.
    Str plain;
    ASSERT_EQ(plain->append(u"ab", 2), kResultOk);
    EXPECT_FALSE(isTextInline(plain.get()));

    Str empty;
    // The clone of an empty text reports no block, as every empty object does, and shows its
    // inline room with the first append.
    Str fresh = Str::adopt(empty->clone());
    ASSERT_NE(fresh.get(), nullptr);
    EXPECT_TRUE(fresh->isEmpty());
    EXPECT_EQ(*fresh->getTextAddress(), nullptr);
    EXPECT_EQ(getStringCapacity(fresh.get()), 0u);
    EXPECT_FALSE(isTextInline(fresh.get()));
    ASSERT_EQ(fresh->append(u"x", 1), kResultOk);
    EXPECT_TRUE(isTextInline(fresh.get()));
    EXPECT_EQ(getStringCapacity(fresh.get()), 32u);
    // The 15th unit is the first that no longer fits 32 bytes, so at 20 units the text has left
    // the object.
    while (fresh->length() < 20)
        ASSERT_EQ(fresh->append(u"y", 1), kResultOk);
    EXPECT_FALSE(isTextInline(fresh.get()));
    EXPECT_EQ(textOf(fresh.get()), u"x" + std::u16string(19, u'y'));
}

// ---------------------------------------------------------------------------------------
// Reading

TEST(StringObjectRead, CharAtAndCopyTo) {
    Str s(u"abc");
    EXPECT_EQ(s->charAt(-1), 0);
    EXPECT_EQ(s->charAt(0), u'a');
    EXPECT_EQ(s->charAt(2), u'c');
    EXPECT_EQ(s->charAt(3), 0);
    EXPECT_EQ(s->charAt(100), 0);

    struct Case {
        int32 count;
        std::u16string expected;
    };
    // The count is the size of the buffer with the terminating 0 included: a count of 3 leaves
    // room for "ab", and 4 is the first that holds "abc".
    const Case cases[] = {{1, u""}, {3, u"ab"}, {4, u"abc"}, {10, u"abc"}};
    for (const Case& c : cases) {
        uchar buffer[12];
        // Filled with a visible unit, so a 0 found in the buffer was written by copyTo(). With a
        // count of 10 the last unit is 0 too, although the text ends at index 3.
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        ASSERT_EQ(s->copyTo(buffer, c.count), kResultOk);
        EXPECT_EQ(std::u16string(buffer), c.expected) << "count " << c.count;
        EXPECT_EQ(buffer[c.count - 1], 0);
    }
    uchar buffer[4];
    EXPECT_EQ(s->copyTo(nullptr, 4), kInvalidArgument);
    EXPECT_EQ(s->copyTo(buffer, 0), kInvalidArgument);
    Str empty;
    buffer[0] = u'#';
    // Copying an empty string is no error: it writes the 0 alone. Only a null buffer or a count
    // below 1 is refused above.
    EXPECT_EQ(empty->copyTo(buffer, 4), kResultOk);
    EXPECT_EQ(buffer[0], 0);
}

TEST(StringObjectRead, HashCode) {
    struct Case {
        const char16_t* text;
        uint32 hash;
    };
    // Fixed values, so a change of the hash computation fails here even if it stays consistent
    // within itself. The empty text gives 0, the same as an object without a block.
    const Case cases[] = {{u"A", 65u}, {u"abc", 807794786u}, {u"", 0u}};
    for (const Case& c : cases)
        EXPECT_EQ(Str(c.text)->hashCode(), c.hash) << c.hash;
}

TEST(StringObjectRead, CompareWithFlags) {
    struct Case {
        const char16_t* a;
        const char16_t* b;
        int32 flags;
        int32 expected;
    };
    // The order is linguistic and not by unit value: "abc" comes before "ABC", though "a" has the
    // larger code. In these rows flag 1 makes upper and lower case equal, and 4 does so for "é"
    // and "e"; "É" and "e" need both, 5. The last row shows that 2 and 8 do not change the
    // comparison.
    const Case cases[] = {
        {u"abc", u"abc", 0, 0},  {u"abc", u"ABC", 0, -1}, {u"abc", u"ABC", 1, 0},
        {u"\u00E9", u"e", 0, 1}, {u"\u00E9", u"e", 4, 0}, {u"\u00C9", u"e", 5, 0},
        {u"\u00C9", u"e", 4, 1}, {u"a", u"b", 0, -1},     {u"b", u"a", 0, 1},
        {u"", u"", 0, 0},        {u"", u"a", 0, -1},      {u"abc", u"ABC", 2 | 8, -1},
    };
    for (const Case& c : cases) {
        Str a(c.a), b(c.b);
        const int32 result = a->compare(b.get(), c.flags);
        if (c.expected == 0)
            EXPECT_EQ(result, 0) << "flags " << c.flags;
        else
            EXPECT_EQ(result, c.expected) << "flags " << c.flags;
    }
    Str s(u"abc");
    // The string compared with itself must come out equal under flags as well.
    EXPECT_EQ(s->compare(s.get(), 1), 0);
    EXPECT_EQ(s->compare(nullptr, 0), 1) << "null counts as empty";
    EXPECT_EQ(Str()->compare(nullptr, 0), 0);
}

TEST(StringObjectRead, CompareChars) {
    Str s(u"abc");
    EXPECT_EQ(s->compareChars(u"abc", -1), 0);
    EXPECT_EQ(s->compareChars(u"abcdef", 3), 0);
    // Four units of the other text are "abcd", which is longer than "abc" and sorts after it. With
    // a count of 3 both are equal, so the count limits just the text passed in.
    EXPECT_EQ(s->compareChars(u"abcdef", 4), -1);
    EXPECT_EQ(s->compareChars(u"ABC", -1), -1) << "no flags: case counts";
    // A null pointer counts as an empty text whatever the count says, so it is not read.
    EXPECT_EQ(s->compareChars(nullptr, 5), 1);
    EXPECT_EQ(Str()->compareChars(nullptr, -1), 0);
}

TEST(StringObjectRead, IndexOf) {
    struct Case {
        const char16_t* text;
        const char16_t* search;  // null: pass a null IString
        int32 flags;
        int32 expected;
    };
    // Flag 1 finds "b" for "B", and 2 gives the last match instead of the first: "abcb" answers 1
    // without it and 3 with it. An empty search text is not found at all, where some searches
    // would answer 0.
    const Case cases[] = {
        {u"abcb", u"b", 0, 1},  {u"abcb", u"b", 2, 3},  {u"abcb", u"B", 0, -1},    {u"abcb", u"B", 1, 1},
        {u"abcb", u"B", 3, 3},  {u"abcb", u"", 0, -1},  {u"abcb", nullptr, 0, -1}, {u"", u"a", 0, -1},
        {u"abcb", u"x", 0, -1}, {u"abcb", u"cb", 0, 2},
    };
    for (const Case& c : cases) {
        Str s(c.text);
        Str search(c.search);
        // A null search would otherwise become an empty Str, so null is passed on here as null to
        // tell the two cases apart.
        EXPECT_EQ(s->indexOf(c.search ? search.get() : nullptr, c.flags), c.expected) << "flags " << c.flags;
    }
}

TEST(StringObjectRead, Substring) {
    struct Case {
        int32 start;
        int32 count;
        const char16_t* expected;  // null: no object
    };
    // A count of -1 or one beyond the end takes the rest of the text. Where nothing would be left,
    // as with a count of 0 or a start at the length, there is no object at all, so callers have to
    // check for null. A negative start is refused and not moved to 0.
    const Case cases[] = {
        {1, 100, u"bc"}, {3, 1, nullptr}, {0, 0, nullptr}, {-1, 2, nullptr},
        {1, -1, u"bc"},  {0, 3, u"abc"},  {1, 1, u"b"},    {0, INT32_MAX, u"abc"},
    };
    Str s(u"abc");
    for (const Case& c : cases) {
        Str sub = Str::adopt(s->substring(c.start, c.count));
        if (c.expected == nullptr) {
            EXPECT_EQ(sub.get(), nullptr) << c.start << "," << c.count;
            continue;
        }
        ASSERT_NE(sub.get(), nullptr) << c.start << "," << c.count;
        EXPECT_EQ(textOf(sub.get()), c.expected);
        // A substring is a new object that starts with one reference, which the caller owns.
        EXPECT_EQ(sub->retain(), 2u);
        sub->release();
    }
}

TEST(StringObjectRead, SystemStringCopiesTheText) {
    Str s(u"a\u00E9c");
    SystemString sys = s->createSystemString();
    ASSERT_NE(sys, nullptr);
    EXPECT_EQ(Nls::systemStringLength(sys), 3);
    EXPECT_EQ(std::u16string(sys), u"a\u00E9c");
    // Released through a string with other content than the one below came from: the system string
    // is a copy and not tied to the object that made it.
    s->releaseSystemString(sys);

    SystemString empty = Str()->createSystemString();
    // An empty text still gives a real system string of length 0 and not null. Releasing null is
    // allowed.
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(Nls::systemStringLength(empty), 0);
    EXPECT_EQ(empty[0], 0);
    s->releaseSystemString(empty);
    s->releaseSystemString(nullptr);
}

// ---------------------------------------------------------------------------------------
// Changing the text

TEST(StringObjectChange, AssignAndAppendUnits) {
    Str s(u"hello");
    EXPECT_EQ(s->assign(u"xy", -1), kResultOk);
    EXPECT_EQ(textOf(s.get()), u"xy");
    EXPECT_EQ(getStringCapacity(s.get()), 32u) << "a shorter text keeps the block";
    EXPECT_EQ(s->assign(u"abcdef", 3), kResultOk);
    EXPECT_EQ(textOf(s.get()), u"abc");
    // The count is an upper limit: 5 units are offered, but the 0 behind "ab" ends the copy.
    EXPECT_EQ(s->assign(u"ab\0cd", 5), kResultOk);
    EXPECT_EQ(textOf(s.get()), u"ab") << "copying stops at a 0 in the source";

    EXPECT_EQ(s->append(u"cdef", 2), kResultOk);
    EXPECT_EQ(textOf(s.get()), u"abcd");
    EXPECT_EQ(s->append(u"e\0f", 3), kResultOk);
    EXPECT_EQ(textOf(s.get()), u"abcde");
    // Null and an empty text succeed without a change, as does a count of 0 below.
    for (const char16_t* nothing : {static_cast<const char16_t*>(nullptr), u""})
        EXPECT_EQ(s->append(nothing, -1), kResultOk);
    EXPECT_EQ(s->append(u"zz", 0), kResultOk);
    EXPECT_EQ(textOf(s.get()), u"abcde");

    // Assigning nothing frees the block.
    for (int32 count : {0, -1}) {
        Str t(u"text");
        EXPECT_EQ(t->assign(count == 0 ? u"x" : u"", count), kResultOk);
        EXPECT_TRUE(t->isEmpty());
        EXPECT_EQ(getStringCapacity(t.get()), 0u);
    }

    // Assigning a part of its own text.
    Str own(u"0123456789");
    // Source and target overlap in one block, so the units have to be moved in an order, or by a
    // way, that does not overwrite what is still to be read.
    EXPECT_EQ(own->assign(getStringChars(own.get()) + 4, -1), kResultOk);
    EXPECT_EQ(textOf(own.get()), u"456789");
}

TEST(StringObjectChange, AppendToItselfWhenTheBlockMoves) {
    const std::u16string start = u"abcdefghijklmn";  // 14 units: a 32-byte block that must grow
    {
        Str s(start);
        ASSERT_EQ(getStringCapacity(s.get()), 32u);
        ASSERT_EQ(s->append(s.get()), kResultOk);
        EXPECT_EQ(textOf(s.get()), start + start);
        // 28 units need 58 bytes, rounded down to 32, plus 32 gives 64: the block had to be
        // replaced while it was the source as well.
        EXPECT_EQ(getStringCapacity(s.get()), 64u);
    }
    {
        Str s(start);
        ASSERT_EQ(s->append(getStringChars(s.get()), -1), kResultOk);
        EXPECT_EQ(textOf(s.get()), start + start);
    }
    {
        Str s(start);
        ASSERT_EQ(s->append(getStringChars(s.get()) + 10, 100), kResultOk);
        EXPECT_EQ(textOf(s.get()), start + u"klmn") << "a count beyond the own text stops at its end";
    }
    {
        Str s(start);
        // Three repeats of the text as it was at the call, added to the original, make four. A
        // source read anew in each round would double instead.
        ASSERT_EQ(s->appendRepeated(s.get(), 3), kResultOk);
        EXPECT_EQ(textOf(s.get()), start + start + start + start);
    }
    {
        Str s(u"abc");
        // The units behind index 1 must move up to make room, and they are part of the text to
        // insert. The result is "a", the whole "abc", then "bc".
        ASSERT_EQ(s->insert(1, s.get()), kResultOk);
        EXPECT_EQ(textOf(s.get()), u"aabcbc");
    }
}

TEST(StringObjectChange, AppendOfFewUnitsFromTheOwnBlockWithRoom) {
    // Units read from the own block, where the block has room and stays: the text read is
    // the one before the append, also where the source reaches the old end.
    struct Case {
        int32 offset;
        int32 count;
        std::u16string expected;
    };
    // With 6 units and room for 14 the block stays, so source and target share it. The case {4, 8}
    // asks for more than the two units left: the first unit appended takes the place of the old 0,
    // so the end has to be known before copying, or the copy would run on into its own output.
    const Case cases[] = {
        {0, 3, u"abcdefabc"}, {2, 4, u"abcdefcdef"}, {4, 8, u"abcdefef"}, {5, 1, u"abcdeff"}};
    for (const Case& c : cases) {
        Str s(u"abcdef");
        ASSERT_EQ(getStringCapacity(s.get()), 32u);
        ASSERT_EQ(s->append(getStringChars(s.get()) + c.offset, c.count), kResultOk);
        EXPECT_EQ(textOf(s.get()), c.expected) << "offset " << c.offset << " count " << c.count;
        EXPECT_EQ(s->length(), int32(c.expected.size()));
    }
    // A 0 among the units ends what is appended.
    Str s(u"ab");
    ASSERT_EQ(s->append(u"cd\0ef", 5), kResultOk);
    EXPECT_EQ(textOf(s.get()), u"abcd");
    EXPECT_EQ(s->length(), 4);
}

TEST(StringObjectChange, AppendStopsAtTheFirstZeroWhereverTheUnitsLie) {
    // Units at every alignment, a 0 at several places or none, counts short of, at and
    // beyond the 0; appended to an empty object, to one with room and to one whose block
    // must grow.
    alignas(8) char16_t buffer[48];
    // The three targets are an object without a block, one with room, and one whose 14 units fill
    // its 32 bytes, so that one more unit makes it grow.
    const char16_t* starts[] = {u"", u"xy", u"0123456789abcd"};
    for (int32 offset = 0; offset < 8; ++offset) {
        for (int32 zeroAt : {-1, 0, 1, 2, 3, 4, 5, 8, 13}) {
            for (int32 i = 0; i < 48; ++i)
                buffer[i] = char16_t(u'A' + i);
            // A last 0 that stops the count of 100, so no case reads behind the buffer.
            buffer[47] = 0;
            if (zeroAt >= 0)
                buffer[offset + zeroAt] = 0;
            const char16_t* source = buffer + offset;
            // 39 - offset ends the counted units at the same place of the buffer for each offset;
            // 100 is more than the buffer holds and must be cut off by a 0.
            for (int32 count : {1, 2, 3, 4, 5, 7, 8, 9, 16, 39 - offset, 100}) {
                int32 expected = 0;
                // Works out the answer unit by unit: stop at the count or at the first 0,
                // whichever comes first.
                while (expected < count && source[expected] != 0)
                    ++expected;
                for (const char16_t* start : starts) {
                    Str s(start);
                    ASSERT_EQ(s->append(source, count), kResultOk);
                    const std::u16string want = std::u16string(start) + std::u16string(source, size_t(expected));
                    ASSERT_EQ(textOf(s.get()), want)
                        << "offset " << offset << " zero at " << zeroAt << " count " << count;
                    ASSERT_EQ(s->length(), int32(want.size()));
                }
            }
        }
    }
}

TEST(StringObjectChange, UnitsThatEndAtAPageEndAreReadNoFurther) {
    // Texts whose last unit, a 0 or the last one counted, is the last unit of a readable
    // page followed by one that is not: appending, assigning and counting read nothing of
    // the next page.
    const long pageSize = sysconf(_SC_PAGESIZE);
    void* pages = mmap(nullptr, size_t(pageSize) * 2, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(pages, MAP_FAILED);
    // Any access to the second page now ends the test with a fault, so reading too far cannot go
    // unnoticed as it could in a larger buffer.
    ASSERT_EQ(mprotect(static_cast<char*>(pages) + pageSize, size_t(pageSize), PROT_NONE), 0);
    auto* pageEnd = reinterpret_cast<char16_t*>(static_cast<char*>(pages) + pageSize);
    for (int32 units = 1; units <= 20; ++units) {
        for (bool endsInZero : {true, false}) {
            // Counted back from the page end, so the last unit of the source is the last one that
            // can be read.
            char16_t* source = pageEnd - units;
            for (int32 i = 0; i < units; ++i)
                source[i] = char16_t(u'A' + i);
            if (endsInZero)
                source[units - 1] = 0;
            // With a 0 at the end the count of 100 is far too large, so only the 0 may stop the
            // read. Without one the count is exact, and looking for a 0 behind the last unit would
            // already touch the closed page.
            const int32 count = endsInZero ? 100 : units;
            const std::u16string expected(source, size_t(endsInZero ? units - 1 : units));
            for (const char16_t* start : {u"", u"xy"}) {
                Str s(start);
                ASSERT_EQ(s->append(source, count), kResultOk);
                EXPECT_EQ(textOf(s.get()), start + expected) << units << " units";
                // Holds a text beforehand, so the assignment must replace it also when a single 0
                // is all there is to read.
                Str assigned(u"q");
                ASSERT_EQ(assigned->assign(source, count), kResultOk);
                EXPECT_EQ(textOf(assigned.get()), expected) << units << " units";
            }
        }
    }
    munmap(pages, size_t(pageSize) * 2);
}

TEST(StringObjectChange, AppendingTheOwnTextAtAnyLength) {
    // Lengths around the steps of the rule and the 512-byte mark, whole and in part, through
    // the object and through a held pointer into its own block.
    for (int32 n : {1, 3, 7, 14, 15, 16, 100, 254, 255, 256, 300}) {
        std::u16string start;
        for (int32 i = 0; i < n; ++i)
            start += char16_t(u'a' + i % 26);
        {
            Str s(start);
            ASSERT_EQ(s->append(s.get()), kResultOk);
            EXPECT_EQ(textOf(s.get()), start + start) << n;
            EXPECT_EQ(s->length(), 2 * n);
        }
        {
            Str s(start);
            ASSERT_EQ(s->append(getStringChars(s.get()), n), kResultOk);
            EXPECT_EQ(textOf(s.get()), start + start) << n;
        }
        {
            Str s(start);
            const int32 from = n / 2;
            // Only n - n / 2 units follow the offset, so the count n reaches beyond the old end:
            // for n = 7 the source starts at 3 and yields 4 units.
            ASSERT_EQ(s->append(getStringChars(s.get()) + from, n), kResultOk);
            EXPECT_EQ(textOf(s.get()), start + start.substr(size_t(from))) << n;
        }
    }
}

TEST(StringObjectChange, EmptyAppendsChangeNothing) {
    Str empty;
    Str text(u"ab");
    Str none;
    Str built;  // 31 units appended one by one: a block with room beyond the capacity
    // Appended one by one, since a text assigned at once would not have gone through the growth
    // steps.
    for (int i = 0; i < 31; ++i)
        built->append(u"b", 1);
    for (IString* s : {empty.get(), text.get(), built.get()}) {
        // Text and capacity are noted first, because an empty append must neither add units nor
        // reserve room.
        const std::u16string before = textOf(s);
        const uint32 capacity = getStringCapacity(s);
        EXPECT_EQ(s->append(static_cast<const char16_t*>(nullptr), 3), kResultOk);
        EXPECT_EQ(s->append(u"", 3), kResultOk);
        EXPECT_EQ(s->append(u"x", 0), kResultOk);
        EXPECT_EQ(s->append(u"\0x", 2), kResultOk);
        // A count of 20 in front of a leading 0: the size of the request must not make the block
        // grow before the 0 is seen.
        EXPECT_EQ(s->append(u"\0abcdefghijklmnopqrs", 20), kResultOk);
        EXPECT_EQ(s->append(none.get()), kResultOk);
        EXPECT_EQ(s->appendCString(Encoding::kUTF8, "", -1), kResultOk);
        EXPECT_EQ(s->appendCString(Encoding::kUTF8, "\0ab", 3), kResultOk);
        EXPECT_EQ(s->appendCString(Encoding::kASCII, nullptr, 2), kResultOk);
        EXPECT_EQ(textOf(s), before);
        EXPECT_EQ(getStringCapacity(s), capacity);
    }
    EXPECT_EQ(getStringCapacity(empty.get()), 0u) << "no block for nothing";
}

TEST(StringObjectChange, AppendStringAndRepeated) {
    Str s(u"ab");
    Str xy(u"xy");
    Str empty;
    EXPECT_EQ(s->append(xy.get()), kResultOk);
    EXPECT_EQ(s->append(empty.get()), kResultOk);
    EXPECT_EQ(s->append(static_cast<IString*>(nullptr)), kResultOk);
    EXPECT_EQ(textOf(s.get()), u"abxy");

    struct Case {
        IString* other;
        int32 count;
        const char16_t* expected;
    };
    // A count of 0 or below adds nothing and is no error, and neither is an empty or a null
    // string.
    const Case cases[] = {
        {xy.get(), 3, u"abxyxyxy"}, {xy.get(), 0, u"ab"}, {xy.get(), -2, u"ab"},
        {empty.get(), 5, u"ab"},    {nullptr, 2, u"ab"},
    };
    for (const Case& c : cases) {
        Str t(u"ab");
        EXPECT_EQ(t->appendRepeated(c.other, c.count), kResultOk);
        EXPECT_EQ(textOf(t.get()), c.expected);
    }
    Str fresh;
    EXPECT_EQ(fresh->appendRepeated(xy.get(), 2), kResultOk);
    EXPECT_EQ(textOf(fresh.get()), u"xyxy");
}

TEST(StringObjectChange, AppendNativeConvertsUTF32) {
    Str s(u"<");
    // wchar_t holds UTF-32 here. 0x1F600 becomes a surrogate pair, while a lone surrogate and a
    // value above 0x10FFFF become U+FFFD each. With "<" that makes 1 + 1 + 2 + 1 + 1 + 1 + 1 = 8
    // units, the length checked at the end.
    const wchar_t text[] = {L'a', wchar_t(0x1F600), L'b', wchar_t(0xD800), wchar_t(0x110000), L'\u00E9', 0};
    EXPECT_EQ(s->appendNative(text), kResultOk);
    EXPECT_EQ(textOf(s.get()), u"<a\U0001F600b\uFFFD\uFFFD\u00E9");
    EXPECT_EQ(s->appendNative(nullptr), kResultOk);
    EXPECT_EQ(s->appendNative(L""), kResultOk);
    EXPECT_EQ(s->length(), 8);
}

TEST(StringObjectChange, Insert) {
    Str xy(u"XY");
    Str empty;
    struct Case {
        const char16_t* text;
        int32 index;
        IString* other;
        const char16_t* expected;
    };
    // An index beyond the end appends, also into an empty text. A negative index changes nothing
    // and still reports success; a null string, below, is the one that is refused.
    const Case cases[] = {
        {u"abc", 1, xy.get(), u"aXYbc"}, {u"abc", 0, xy.get(), u"XYabc"}, {u"abc", 3, xy.get(), u"abcXY"},
        {u"abc", 9, xy.get(), u"abcXY"}, {u"abc", -1, xy.get(), u"abc"},  {u"abc", 1, empty.get(), u"abc"},
        {u"", 5, xy.get(), u"XY"},
    };
    for (const Case& c : cases) {
        Str s(c.text);
        EXPECT_EQ(s->insert(c.index, c.other), kResultOk);
        EXPECT_EQ(textOf(s.get()), c.expected) << "index " << c.index;
    }
    Str s(u"abc");
    EXPECT_EQ(s->insert(1, nullptr), kInvalidArgument);
}

TEST(StringObjectChange, RemoveAndTruncate) {
    struct RemoveCase {
        int32 index;
        int32 count;
        const char16_t* expected;
    };
    // A count of -1 removes up to the end, but any other count has to fit: {1, 5} runs beyond the
    // end of "abc" and removes nothing, where substring() would take what is there. Indexes
    // outside the text change nothing, and each case reports success.
    const RemoveCase removes[] = {
        {1, 5, u"abc"},  {1, -1, u"a"}, {-1, 1, u"abc"}, {0, 1, u"bc"},   {1, 1, u"ac"},
        {3, -1, u"abc"}, {0, 3, u""},   {2, 1, u"ab"},   {4, -1, u"abc"},
    };
    for (const RemoveCase& c : removes) {
        Str s(u"abc");
        EXPECT_EQ(s->remove(c.index, c.count), kResultOk);
        EXPECT_EQ(textOf(s.get()), c.expected) << c.index << "," << c.count;
    }

    struct TruncateCase {
        int32 index;
        tresult result;
        const char16_t* expected;
    };
    // The index must name an existing unit, so 3, the length itself, is refused although it would
    // change nothing. For the same reason truncate(0) fails on an empty string.
    const TruncateCase truncates[] = {
        {3, kInvalidArgument, u"abc"},
        {-1, kInvalidArgument, u"abc"},
        {1, kResultOk, u"a"},
        {0, kResultOk, u""},
    };
    for (const TruncateCase& c : truncates) {
        Str s(u"abc");
        EXPECT_EQ(s->truncate(c.index), c.result);
        EXPECT_EQ(textOf(s.get()), c.expected);
        EXPECT_EQ(getStringCapacity(s.get()), 32u) << "the block stays";
    }
    EXPECT_EQ(Str()->truncate(0), kInvalidArgument);
}

TEST(StringObjectChange, TrimWhitespace) {
    struct Case {
        const char16_t* text;
        const char16_t* expected;
    };
    // Space, tab, carriage return and line feed are trimmed at both ends and kept inside. Vertical
    // tab, form feed and the no-break space count as text.
    const Case cases[] = {
        {u" \t\r\n", u""},    {u"  ab c \n", u"ab c"}, {u"abc", u"abc"}, {u"\u00A0x\u00A0", u"\u00A0x\u00A0"},
        {u"\vx\f", u"\vx\f"}, {u"\tx", u"x"},
    };
    for (const Case& c : cases) {
        Str s(c.text);
        s->trimWhitespace();
        EXPECT_EQ(textOf(s.get()), c.expected);
    }
    Str blank(u"   ");
    blank->trimWhitespace();
    EXPECT_TRUE(blank->isEmpty());
    // Trimming down to nothing writes a 0 and keeps the room, unlike assigning an empty text.
    EXPECT_NE(getStringCapacity(blank.get()), 0u) << "the block stays allocated";
    Str()->trimWhitespace();
}

TEST(StringObjectChange, CaseMappingKeepsTheLength) {
    struct Case {
        const char16_t* text;
        bool upper;
        const char16_t* expected;
    };
    // Mapping is unit by unit: the sharp s stays, since its upper form "SS" would need another
    // unit. The dotless i and the plain "i" both give the plain "I".
    const Case cases[] = {
        {u"Gr\u00FC\u00DFe 1x", true, u"GR\u00DC\u00DFE 1X"},
        {u"\u00C4BC", false, u"\u00E4bc"},
        {u"\u0131i", true, u"II"},
    };
    for (const Case& c : cases) {
        Str s(c.text);
        c.upper ? s->toUppercase() : s->toLowercase();
        EXPECT_EQ(textOf(s.get()), c.expected);
    }
    Str()->toUppercase();
}

TEST(StringObjectChange, CapitalizeWords) {
    struct Case {
        const char16_t* text;
        const char16_t* expected;
    };
    // A letter is raised when the unit before it is not a letter, so "3rd" gives "3Rd" and the
    // apostrophe starts a new word. Letters within a word are left alone: "MCdonald" keeps its
    // capital C.
    const Case cases[] = {
        {u"hello world-wide", u"Hello World-Wide"},
        {u"3rd x", u"3Rd X"},
        {u"\u00E9lan vital", u"\u00C9lan Vital"},
        {u"o'neil MCdonald", u"O'Neil MCdonald"},
        {u"", u""},
    };
    for (const Case& c : cases) {
        Str s(c.text);
        s->capitalizeWords();
        EXPECT_EQ(textOf(s.get()), c.expected);
    }
}

TEST(StringObjectChange, ReplaceAll) {
    struct Case {
        const char16_t* text;
        const char16_t* search;
        const char16_t* replacement;
        int32 flags;
        int32 count;
        const char16_t* expected;
    };
    // Matches are taken from left to right without overlap, so "aaaa" holds "aa" twice.
    // Replacements are not searched again: "b" to "bb" ends after one round and does not go on
    // forever. An empty search text matches nothing.
    const Case cases[] = {
        {u"banana", u"a", u"xy", 0, 3, u"bxynxynxy"},
        {u"banana", u"", u"xy", 0, 0, u"banana"},
        {u"banana", u"q", u"xy", 0, 0, u"banana"},
        {u"banana", u"A", u"o", 0, 0, u"banana"},
        {u"banana", u"A", u"o", 1, 3, u"bonono"},
        {u"banana", u"an", u"", 0, 2, u"ba"},
        {u"banana", u"banana", u"", 0, 1, u""},
        {u"aaaa", u"aa", u"b", 0, 2, u"bb"},
        {u"ab", u"b", u"bb", 0, 1, u"abb"},
        {u"", u"a", u"b", 0, 0, u""},
        // The matched text is shorter than the search text: the rest of the text is kept.
        {u"caf\u00E9s", u"e\u0301", u"E", 0, 1, u"cafEs"},
    };
    for (const Case& c : cases) {
        Str s(c.text), search(c.search), replacement(c.replacement);
        EXPECT_EQ(s->replaceAll(search.get(), replacement.get(), c.flags), c.count);
        EXPECT_EQ(textOf(s.get()), c.expected);
    }

    Str s(u"banana");
    Str a(u"a");
    EXPECT_EQ(s->replaceAll(nullptr, a.get(), 0), 0);
    EXPECT_EQ(s->replaceAll(a.get(), nullptr, 0), 0);
    EXPECT_EQ(textOf(s.get()), u"banana");

    // The string itself as search text or replacement.
    Str self(u"ab");
    Str b(u"b");
    // The replacement is the text under change, so its state at the call counts: "a" followed by
    // "ab". In the second call the whole text is the search text and is replaced once.
    EXPECT_EQ(self->replaceAll(b.get(), self.get(), 0), 1);
    EXPECT_EQ(textOf(self.get()), u"aab");
    Str x(u"x");
    EXPECT_EQ(self->replaceAll(self.get(), x.get(), 0), 1);
    EXPECT_EQ(textOf(self.get()), u"x");
}

TEST(StringObjectChange, TransliterateToAscii) {
    struct Case {
        std::u16string text;
        std::u16string expected;
    };
    // One unit may become two, as with "ü" to "ue", so the text can grow: 3000 units turn into
    // 6000 in the last row. Characters without a replacement, such as the euro sign, stay as they
    // are, so the result need not be pure ASCII.
    const Case cases[] = {
        {u"Gr\u00FC\u00DFe \u00E0 Zo\u00EB", u"Gruesse a Zoe"},
        {u"\u00ABx\u00BB", u"\"x\""},
        {u"\u2018a\u2019 \u201Cb\u201D \u2035c\u00B4", u"'a' \"b\" `c'"},
        {u"\u00C4\u00D6\u00DC\u00E4\u00F6\u00FC\u00C6\u00E6\u00D7\u00D0\u00D1\u00DD", u"AeOeUeaeoeueAaXDNY"},
        {u"\u00FD\u00FF\u00DE\u20AC", u"\u00FD\u00FF\u00DE\u20AC"},
        {u"\uFF02\uFF07\u3003\u301D", u"\"'\"\""},
        {u"plain", u"plain"},
        {repeated(u"\u00FC", 3000), repeated(u"ue", 3000)},
    };
    for (const Case& c : cases) {
        Str s(c.text);
        s->transliterateToAscii();
        EXPECT_EQ(textOf(s.get()), c.expected);
    }
    // Nothing replaced: the text is left alone, block included.
    Str s(u"\u00FF plain");
    const uchar* block = getStringChars(s.get());
    s->transliterateToAscii();
    EXPECT_EQ(getStringChars(s.get()), block);
    Str()->transliterateToAscii();
}

TEST(StringObjectChange, Normalize) {
    struct Case {
        std::u16string text;
        int32 form;
        std::u16string expected;
    };
    // The compatibility forms split the "fi" ligature, and form C leaves it. The unknown form 99
    // acts like form C, in normalize() and in isNormalized() alike.
    const Case cases[] = {
        {u"e\u0301", NormalizationForm::kC, u"\u00E9"},
        {u"\u00E9", NormalizationForm::kD, u"e\u0301"},
        {u"\uFB01", NormalizationForm::kKC, u"fi"},
        {u"\uFB01", NormalizationForm::kC, u"\uFB01"},
        {u"e\u0301", 99, u"\u00E9"},
        {repeated(u"\uFDFA", 20), NormalizationForm::kKD, u""},  // checked by length below
    };
    for (const Case& c : cases) {
        Str s(c.text);
        EXPECT_EQ(s->normalize(c.form), kResultOk);
        // An empty expected text marks the row checked by length: U+FDFA decomposes into 18 units,
        // so 20 of them give 360, which makes the text grow far beyond its first block.
        if (c.expected.empty())
            EXPECT_EQ(s->length(), 18 * 20);
        else
            EXPECT_EQ(textOf(s.get()), c.expected);
        EXPECT_TRUE(s->isNormalized(c.form));
    }
    EXPECT_FALSE(Str(u"e\u0301")->isNormalized(NormalizationForm::kC));
    EXPECT_FALSE(Str(u"\u00E9")->isNormalized(NormalizationForm::kD));
    EXPECT_TRUE(Str()->isNormalized(NormalizationForm::kC));
    Str empty;
    EXPECT_EQ(empty->normalize(NormalizationForm::kD), kResultOk);
    EXPECT_TRUE(empty->isEmpty());
}

// ---------------------------------------------------------------------------------------
// 8-bit conversions

TEST(StringObjectEncoding, ToCString) {
    struct Case {
        const char16_t* text;
        uint32 encoding;
        tresult result;
        std::string expected;
    };
    // Built as an array, because a lone surrogate cannot be written as a character escape in a
    // literal.
    static const char16_t kLoneSurrogate[] = {0xD800, u'x', 0};
    // A character the encoding lacks becomes "?", and a lone surrogate becomes the UTF-8 form of
    // U+FFFD. For an encoding that is refused the expected text is "#", the filling below, which
    // means that the buffer was not touched.
    const Case cases[] = {
        {u"Gr\u00FC\u00DFe", Encoding::kLatin1, kResultOk, "\x47\x72\xFC\xDF\x65"},
        {u"Gr\u00FC\u00DFe", Encoding::kUTF8, kResultOk,
         "Gr\xC3\xBC\xC3\x9F"
         "e"},
        {u"\u20AC", Encoding::kSystem, kResultOk, "\x80"},
        {u"\u20AC", Encoding::kANSI, kResultOk, "\x80"},
        {u"\u00E9x", Encoding::kASCII, kResultOk, "?x"},
        {kLoneSurrogate, Encoding::kUTF8, kResultOk, "\xEF\xBF\xBDx"},
        {u"\u65E5", Encoding::kShiftJIS, kResultOk, "\x93\xFA"},
        {u"\u00E4", Encoding::kMacRoman, kResultOk, "\x8A"},
        {u"\u00FC", Encoding::kCP437, kResultOk, "\x81"},
        {u"", Encoding::kUTF8, kResultOk, ""},
        {u"abc", Encoding::kUTF16LE, kInvalidArgument, "#"},
        {u"abc", Encoding::kUTF16BE, kInvalidArgument, "#"},
        {u"abc", fourCC("XXXX"), kInvalidArgument, "#"},
    };
    for (const Case& c : cases) {
        char buffer[16];
        std::memset(buffer, '#', sizeof buffer);
        // Ends the filling after one unit, so a buffer left untouched reads as the string "#".
        buffer[1] = 0;
        EXPECT_EQ(Str(c.text)->toCString(c.encoding, buffer, sizeof buffer), c.result) << c.expected;
        EXPECT_EQ(std::string(buffer), c.expected);
    }

    Str s(u"abcdef");
    char buffer[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(s->toCString(Encoding::kASCII, nullptr, 4), kInvalidArgument);
    EXPECT_EQ(s->toCString(Encoding::kASCII, buffer, 0), kInvalidArgument);
    // Six characters and the 0 need 7 bytes. With 4 there is no cut text: the first byte is 0, so
    // the buffer reads as empty, and the result reports the failure.
    EXPECT_EQ(s->toCString(Encoding::kASCII, buffer, 4), kOutOfMemory) << "too small";
    EXPECT_EQ(buffer[3], 0);
    EXPECT_EQ(buffer[0], 0);
    char exact[7];
    EXPECT_EQ(s->toCString(Encoding::kASCII, exact, 7), kResultOk);
    EXPECT_STREQ(exact, "abcdef");
}

TEST(StringObjectEncoding, EightBitAppendsWidenAndSizeTheBlockByTheCount) {
    // ASCII and UTF-8 that holds only ASCII read one unit per byte; the block gets room for
    // every byte counted, also behind a 0 that ends the text.
    const std::string longASCII(600, 'q');
    struct Case {
        const char16_t* start;
        uint32 encoding;
        const char* bytes;
        int32 length;
        std::u16string expected;
        uint32 capacity;
    };
    // The capacity counts bytes offered and not units kept. "abc" with a count of 40 leaves 4
    // units in a block for 41: 84 bytes, rounded down to 64, plus 32 gives 96. Where UTF-8 holds a
    // two-byte character, the block is sized by the units decoded.
    const Case cases[] = {
        {u"x", Encoding::kUTF8, "ab\0cd", 5, u"xab", ruledCapacity(6)},
        {u"x", Encoding::kUTF8, "0123456789012345678901234567890123456789", -1,
         u"x0123456789012345678901234567890123456789", ruledCapacity(41)},
        {u"x", Encoding::kUTF8, "abc\xC3\xA9", -1, u"xabc\u00E9", ruledCapacity(5)},
        {u"x", Encoding::kUTF8, "abc\xC3\xA9", 3, u"xabc", ruledCapacity(4)},
        {u"", Encoding::kUTF8, "ab\0\xC3\xA9", 5, u"ab", ruledCapacity(4)},
        {u"x", Encoding::kASCII, "a\0bcd", 5, u"xa", ruledCapacity(6)},
        {u"x", Encoding::kASCII, "abc", 40, u"xabc", ruledCapacity(41)},
        {u"x", Encoding::kASCII, "abc\xE9", -1, u"xabc\u00E9", ruledCapacity(5)},
        {u"x", Encoding::kLatin1, "abc\xFC", -1, u"xabc\u00FC", ruledCapacity(5)},
    };
    for (const Case& c : cases) {
        Str s(c.start);
        ASSERT_EQ(s->appendCString(c.encoding, c.bytes, c.length), kResultOk) << c.bytes;
        EXPECT_EQ(textOf(s.get()), c.expected) << c.bytes;
        EXPECT_EQ(s->length(), int32(c.expected.size())) << c.bytes;
        EXPECT_EQ(getStringCapacity(s.get()), c.capacity) << c.bytes;
    }
    // Long texts cross the 512-byte mark in one append and in many.
    for (uint32 encoding : {Encoding::kASCII, Encoding::kUTF8}) {
        Str whole(u"x");
        ASSERT_EQ(whole->appendCString(encoding, longASCII.c_str(), -1), kResultOk);
        EXPECT_EQ(textOf(whole.get()), u"x" + std::u16string(600, u'q'));
        Str pieces;
        for (int i = 0; i < 60; ++i)
            ASSERT_EQ(pieces->appendCString(encoding, longASCII.c_str(), 10), kResultOk);
        EXPECT_EQ(textOf(pieces.get()), std::u16string(600, u'q'));
        // 600 units and the 0 take 1202 bytes; beyond 512 the exact capacity depends on the
        // growth, so a lower bound is checked.
        EXPECT_GE(getStringCapacity(pieces.get()), 1202u);
    }
}

TEST(StringObjectEncoding, LengthPrefixedStringCountsBytes) {
    struct Case {
        std::u16string text;
        uint32 encoding;
        int expectedLength;
    };
    // The first byte holds the number of bytes, and at most 254 follow it. A character that does
    // not fit whole is left out: 84 euro signs take 252 bytes and another would need 255. One
    // single-byte character in front shifts the sum to 253.
    const Case cases[] = {
        {u"abc", Encoding::kLatin1, 3},
        {repeated(u"x", 300), Encoding::kASCII, 254},
        {repeated(u"x", 255), Encoding::kLatin1, 254},
        {u"a\u00E9", Encoding::kUTF8, 3},                  // bytes, not units
        {repeated(u"\u00E9", 200), Encoding::kUTF8, 254},  // 127 two-byte characters
        {repeated(u"\u20AC", 100), Encoding::kUTF8, 252},  // 84 three-byte characters, not 254
        {u"x" + repeated(u"\u20AC", 100), Encoding::kUTF8, 253},
        {repeated(u"\U0001F600", 70), Encoding::kUTF8, 252},  // 63 four-byte characters
        {repeated(u"\u65E5", 100), Encoding::kShiftJIS, 200},
        {repeated(u"\u65E5", 200), Encoding::kShiftJIS, 254},
        {u"a" + repeated(u"\u65E5", 200), Encoding::kShiftJIS, 253},
        {u"", Encoding::kUTF8, 0},
    };
    for (const Case& c : cases) {
        Str s(c.text);
        uint8 buffer[1000];
        // Filled with a byte other than 0, so reading back must go by the length byte and cannot
        // lean on a 0 that happens to follow.
        std::memset(buffer, 0xEE, sizeof buffer);
        ASSERT_EQ(s->toLengthPrefixedString(c.encoding, buffer, sizeof buffer), kResultOk);
        EXPECT_EQ(buffer[0], c.expectedLength) << "units " << c.text.size();

        // The prefixed bytes read back as whole characters.
        Str back;
        EXPECT_EQ(back->appendLengthPrefixedString(c.encoding, buffer), kResultOk);
        // The text read back must be a prefix of the original. A character cut in half would come
        // back as something else at its end.
        EXPECT_EQ(textOf(back.get()), c.text.substr(0, back->length()));
        EXPECT_EQ(back->toLengthPrefixedString(c.encoding, buffer, sizeof buffer), kResultOk);
        EXPECT_EQ(buffer[0], c.expectedLength);
    }

    Str s(u"abcdef");
    uint8 small[4] = {9, 9, 9, 9};
    EXPECT_EQ(s->toLengthPrefixedString(Encoding::kASCII, nullptr, 10), kInvalidArgument);
    EXPECT_EQ(s->toLengthPrefixedString(Encoding::kASCII, small, 0), kInvalidArgument);
    EXPECT_EQ(s->toLengthPrefixedString(Encoding::kASCII, small, 1), kInvalidArgument);
    // One byte holds the length and no text, which is refused, but the length byte is still set to
    // 0. From here on each failure leaves a valid empty string in the buffer; the value 9 is put
    // back each time to show it.
    EXPECT_EQ(small[0], 0);
    small[0] = 9;
    EXPECT_EQ(s->toLengthPrefixedString(Encoding::kASCII, small, 4), kOutOfMemory);
    EXPECT_EQ(small[0], 0);
    small[0] = 9;
    EXPECT_EQ(s->toLengthPrefixedString(Encoding::kUTF16LE, small, 4), kInvalidArgument);
    EXPECT_EQ(small[0], 0);
}

TEST(StringObjectEncoding, AppendCString) {
    struct Case {
        const char16_t* start;
        uint32 encoding;
        const char* bytes;
        int32 length;
        tresult result;
        std::u16string expected;
    };
    // A length of -1 reads up to the 0. ASCII takes any negative length that way, as -5 shows,
    // while UTF-8 answers -2 with kUnexpected. An invalid byte becomes U+FFFD and decoding goes on
    // behind it. Refused calls leave the "q" in place.
    const Case cases[] = {
        {u"", Encoding::kUTF8, "\xC3\xA9", -1, kResultOk, u"\u00E9"},
        {u"x", Encoding::kUTF8, "\xC3\xA9", -1, kResultOk, u"x\u00E9"},
        {u"", Encoding::kUTF8, "\xC3\xA9zz", 2, kResultOk, u"\u00E9"},
        {u"", Encoding::kUTF8,
         "a\xFF"
         "b",
         -1, kResultOk, u"a\uFFFDb"},
        {u"", Encoding::kASCII, "abc", 2, kResultOk, u"ab"},
        {u"", Encoding::kASCII, "abc", -1, kResultOk, u"abc"},
        {u"", Encoding::kASCII, "ab", -5, kResultOk, u"ab"},
        {u"", Encoding::kASCII, "\xE9", -1, kResultOk, u"\u00E9"},
        {u"", Encoding::kASCII, "a\0b", 3, kResultOk, u"a"},
        {u"", Encoding::kSystem, "\x80", -1, kResultOk, u"\u20AC"},
        {u"", Encoding::kANSI, "\x80", 1, kResultOk, u"\u20AC"},
        {u"", Encoding::kLatin1, "\xFC", -1, kResultOk, u"\u00FC"},
        {u"", Encoding::kMacRoman, "\x8A", -1, kResultOk, u"\u00E4"},
        {u"", Encoding::kCP437, "\x81", -1, kResultOk, u"\u00FC"},
        {u"", Encoding::kShiftJIS, "\x93\xFA", -1, kResultOk, u"\u65E5"},
        {u"q", Encoding::kUTF16LE, "ab", -1, kInvalidArgument, u"q"},
        {u"q", Encoding::kUTF16BE, "ab", -1, kInvalidArgument, u"q"},
        {u"q", fourCC("XXXX"), "ab", -1, kInvalidArgument, u"q"},
        {u"q", Encoding::kUTF8, "ab", -2, kUnexpected, u"q"},
        {u"q", Encoding::kUTF8, "ab", 0, kResultOk, u"q"},
        {u"q", Encoding::kUTF8, "", -1, kResultOk, u"q"},
        {u"q", Encoding::kUTF8, nullptr, -1, kResultOk, u"q"},
    };
    for (const Case& c : cases) {
        Str s(c.start);
        EXPECT_EQ(s->appendCString(c.encoding, c.bytes, c.length), c.result)
            << (c.bytes ? c.bytes : "(null)");
        EXPECT_EQ(textOf(s.get()), c.expected);
    }

    // The "d" lies behind the 3 counted bytes and must not be read as text; a length of 0 adds
    // nothing, even with a byte behind it.
    const uint8 prefixed[] = {3, 'a', 'b', 'c', 'd', 0};
    const uint8 none[] = {0, 'a', 0};
    Str s;
    EXPECT_EQ(s->appendLengthPrefixedString(Encoding::kASCII, prefixed), kResultOk);
    EXPECT_EQ(s->appendLengthPrefixedString(Encoding::kASCII, none), kResultOk);
    EXPECT_EQ(s->appendLengthPrefixedString(Encoding::kASCII, nullptr), kResultOk);
    EXPECT_EQ(textOf(s.get()), u"abc");
    EXPECT_EQ(s->appendLengthPrefixedString(Encoding::kUTF16LE, prefixed), kInvalidArgument);
}

// ---------------------------------------------------------------------------------------
// The format interface forwards to the shared number and format operations.

TEST(StringObjectFormat, FormatInterfaceWorksOnTheSameText) {
    Str s(u"n=");
    void* out = nullptr;
    ASSERT_EQ(s->queryInterface(IStringFormat::iid, &out), kResultOk);
    auto* format = static_cast<IStringFormat*>(out);
    // The number goes through the format pointer and is read back through the string, so both work
    // on one text and not on a copy. The query added a reference, which is released below.
    EXPECT_EQ(format->appendInt(42, 0), kResultOk);
    EXPECT_EQ(textOf(s.get()), u"n=42");
    format->release();
}

}  // namespace
