// Typed readers and writers of attribute lists, objects stored as clones or nested lists,
// the hexadecimal form and the script face of a list.
#include "quorix/object/attributequeue.h"
#include "quorix/object/message.h"
#include "quorix/object/storage.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using Quorix::Test::toUTF8;

using namespace Quorix;

namespace typed_attributes_test {

// Keeps a number; saves and loads it as "n".
class Counter : public Object {
public:
    DECLARE_CLASS(Counter, Object)
    explicit Counter(int64 n = 0) : n(n) {}
    using Object::save;
    // The using line above keeps the other save() overloads of Object visible, which this override
    // would hide. With failSave set it returns false before writing anything.
    bool save(const Storage& storage) const override {
        return !failSave && storage.getAttributes()->setInt("n", n);
    }
    bool load(const Storage& storage) override {
        // A missing "n" reads as 0 and load() still succeeds.
        n = storage.getAttributes()->getInt("n");
        return true;
    }
    bool toString(String& out, int32) const override {
        out = String::fromASCII("counter");
        return true;
    }
    int64 n;
    bool failSave = false;
};

DEFINE_CLASS(Counter, Object)

class Other : public Object {
public:
    // Has no save, load or text form of its own, which makes it the counterpart to Counter where a
    // conversion or a load has to fail.
    DECLARE_CLASS(Other, Object)
};

DEFINE_CLASS(Other, Object)

TEST(TypedAttributes, NumberReaders) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    // Doubles are cut toward zero and values beyond the range stop at its ends: 1 << 40 reads as
    // INT32_MAX in 32 bits, and NaN reads as 0. The boolean follows the cut integer, so 0.5 is
    // false. Text is not parsed, so "12" gives 0. Even then the reader returns true, because that
    // tells whether the attribute exists and not whether it converted.
    struct Case {
        const char* name;
        Variant value;
        int64 asInt;
        int32 asInt32;
        bool asBool;
        double asFloat;
    } cases[] = {
        {"int", Variant(int64(12)), 12, 12, true, 12.0},
        {"double cut toward zero", Variant(2.9), 2, 2, true, 2.9},
        {"negative double", Variant(-2.9), -2, -2, true, -2.9},
        {"half is false", Variant(0.5), 0, 0, false, 0.5},
        {"string is no number", Variant("12"), 0, 0, false, 0.0},
        {"NaN", Variant(kNaN), 0, 0, false, kNaN},
        {"infinity", Variant(kInfinity), INT64_MAX, INT32_MAX, true, kInfinity},
        {"minus infinity", Variant(-kInfinity), INT64_MIN, INT32_MIN, true, -kInfinity},
        {"1e300", Variant(1e300), INT64_MAX, INT32_MAX, true, 1e300},
        {"large int limited to 32 bits", Variant(int64(1) << 40), int64(1) << 40, INT32_MAX, true,
         1099511627776.0},
        {"empty", Variant(), 0, 0, false, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Attributes list;
        list.setAttribute("v", c.value, 0);
        EXPECT_EQ(list.getInt("v"), c.asInt);
        // The variables start with values other than the expected ones, so a reader that reports
        // success without writing is noticed.
        int32 i32 = -7;
        EXPECT_TRUE(list.getInt("v", i32));
        EXPECT_EQ(i32, c.asInt32);
        bool b = !c.asBool;
        EXPECT_TRUE(list.getBool("v", b));
        EXPECT_EQ(b, c.asBool);
        double d = 0;
        EXPECT_TRUE(list.getFloat("v", d));
        // NaN is unequal to itself, so EXPECT_EQ could not pass for that row.
        if (std::isnan(c.asFloat))
            EXPECT_TRUE(std::isnan(d));
        else
            EXPECT_EQ(d, c.asFloat);
    }
    // A missing attribute leaves out arguments alone.
    Attributes list;
    int32 i32 = 5;
    bool b = true;
    double d = 1.5;
    float f = 2.5f;
    String s = String::fromASCII("kept");
    EXPECT_FALSE(list.getInt("missing", i32));
    EXPECT_FALSE(list.getBool("missing", b));
    EXPECT_FALSE(list.getFloat("missing", d));
    EXPECT_FALSE(list.getFloat("missing", f));
    EXPECT_FALSE(list.getString("missing", s));
    EXPECT_EQ(i32, 5);
    EXPECT_TRUE(b);
    EXPECT_EQ(d, 1.5);
    EXPECT_EQ(f, 2.5f);
    EXPECT_EQ(toUTF8(s), "kept");
    // The readers that return the value directly cannot report a missing attribute; they give 0,
    // the same as for a stored zero.
    EXPECT_EQ(list.getInt("missing"), 0);
    EXPECT_EQ(list.getFloat("missing"), 0.0);
}

TEST(TypedAttributes, WritersAndTextReaders) {
    Attributes list;
    // There is no separate boolean type in the list: true is stored as the integer 1.
    list.setBool("b", true);
    Variant stored;
    list.getAttribute(stored, "b");
    EXPECT_EQ(stored.getType(), Variant::kInt);
    EXPECT_EQ(list.getInt("b"), 1);
    list.setInt("i", 12);
    EXPECT_EQ(toUTF8(list.getString("i")), "12");
    // The bytes C3 A9 are one character in UTF-8, so five bytes become a string of length 4.
    list.setCString("c", "Caf\xC3\xA9", Encoding::kUTF8);
    EXPECT_EQ(list.getString("c").length(), 4);
    EXPECT_STREQ(list.getCString("c", Encoding::kUTF8).text(), "Caf\xC3\xA9");
    EXPECT_STREQ(list.getCString("missing", Encoding::kUTF8).text(), "");
    float f = 0;
    list.setFloat("f", 0.1);
    ASSERT_TRUE(list.getFloat("f", f));
    EXPECT_EQ(f, 0.1f);

    // The value is stored as text with eight upper-case digits, which is why getString() can read
    // it.
    list.setHexValue("h", 255);
    EXPECT_EQ(toUTF8(list.getString("h")), "000000FF");
    EXPECT_EQ(list.getHexValue("h"), 255u);
    // An attribute stored as a number is returned as it is: 16 stays 16 and is not read as the
    // digits "16", which would give 22.
    list.setInt("n", 16);
    EXPECT_EQ(list.getHexValue("n"), 16u);
    EXPECT_EQ(list.getHexValue("missing"), 0u);

    // Objects: the object reader and the list's text reader.
    Counter counter;
    Other other;
    list.setObject("counter", &counter, 0);
    list.setObject("other", &other, 0);
    // setObject() stores the object itself, so the same address comes back. An attribute that is
    // no object gives null.
    EXPECT_EQ(nativeObjectCast(list.getObject("counter")), &counter);
    EXPECT_EQ(list.getObject("i"), nullptr);
    String out;
    EXPECT_TRUE(list.getString("counter", out));
    EXPECT_EQ(toUTF8(out), "counter");
    EXPECT_FALSE(list.getString("other", out));  // no text form

    // The accessor value works on any list.
    AttributeAccessor accessor(list.asAttributeList());
    // The accessor holds no values of its own; what it writes appears in the list it was made
    // from. Without a list, writing fails and reading gives 0.
    accessor.setInt("viaAccessor", 3);
    EXPECT_EQ(list.getInt("viaAccessor"), 3);
    AttributeAccessor none;
    EXPECT_FALSE(none.setInt("x", 1));
    EXPECT_EQ(none.getInt("x"), 0);
}

TEST(TypedAttributes, SaveAndLoadObjects) {
    Attributes list;
    Counter source(5);
    // The last argument selects the form: false writes the object's state into a nested attribute
    // list, true stores a clone of the object.
    ASSERT_TRUE(list.saveObject("nested", source, false));
    Attributes* nested = list.getAttributes("nested");
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->getInt("n"), 5);
    Counter target;
    ASSERT_TRUE(list.loadObject("nested", target));
    EXPECT_EQ(target.n, 5);

    ASSERT_TRUE(list.saveObject("clone", source, true));
    Object* clone = nativeObjectCast(list.getObject("clone"));
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, &source);
    EXPECT_TRUE(clone->isClass(&Counter::metaClass));
    Counter fromClone;
    // Loading works from the stored clone as well as from a nested list, so the reader need not
    // know which form was saved.
    ASSERT_TRUE(list.loadObject("clone", fromClone));
    EXPECT_EQ(fromClone.n, 5);

    Other other;
    list.setObject("other", &other, 0);
    Counter untouched(1);
    // An object of another class is refused before the target is changed, which the untouched 1
    // below confirms.
    EXPECT_FALSE(list.loadObject("other", untouched));
    EXPECT_FALSE(list.loadObject("missing", untouched));
    EXPECT_EQ(untouched.n, 1);

    // A failed save must not leave a half-written nested list under the name.
    Counter failing(3);
    failing.failSave = true;
    EXPECT_FALSE(list.saveObject("failed", failing, false));
    EXPECT_FALSE(list.containsAttribute("failed"));
}

// Calls a script method with two arguments by default, with none for a count of 0 and with only
// the first for 1. The result starts as "untouched", so a method that succeeds without setting a
// result can be told from one that returns an empty value.
Variant call(Object& object, const char* method, Variant a = Variant(), Variant b = Variant(),
             int count = -1) {
    Message message(method, a, b);
    Message one(method, a);
    Message none(method);
    const Message& chosen = count == 0 ? none : count == 1 ? one : message;
    Variant result("untouched");
    EXPECT_TRUE(object.invokeMethod(result, chosen)) << method;
    return result;
}

TEST(TypedAttributes, ScriptFace) {
    Attributes list;
    EXPECT_EQ(call(list, "countAttributes", Variant(), Variant(), 0).intValue(), 0);
    EXPECT_EQ(call(list, "setAttribute", Variant("a"), Variant(int64(1))).intValue(), 1);
    list.setInt("b", 2);
    EXPECT_EQ(call(list, "countAttributes", Variant(), Variant(), 0).intValue(), 2);
    // The index is cut to an integer, so 1.9 selects entry 1, which is "b".
    Variant name = call(list, "getAttributeName", Variant(1.9), Variant(), 1);
    EXPECT_EQ(toUTF8(name.asString()), "b");
    // Past the end, getAttributeName returns an empty text, whereas getAttributeValue leaves the
    // result as it was.
    EXPECT_EQ(toUTF8(call(list, "getAttributeName", Variant(5), Variant(), 1).asString()), "");
    EXPECT_EQ(call(list, "getAttributeValue", Variant(0), Variant(), 1).intValue(), 1);
    EXPECT_EQ(toUTF8(call(list, "getAttributeValue", Variant(7), Variant(), 1).asString()), "untouched");
    EXPECT_EQ(call(list, "getAttribute", Variant("b"), Variant(), 1).intValue(), 2);
    EXPECT_EQ(toUTF8(call(list, "getAttribute", Variant("zz"), Variant(), 1).asString()), "untouched");

    // A value taken from the list keeps its object after the list lets it go.
    auto* counter = new Counter(4);
    // kTakeOver passes the test's reference to the list, so there is no release() here. The object
    // is entry 2, after "a" and "b". Once it is removed, value is what keeps it alive, and the
    // later uses of counter depend on that.
    list.setObject("obj", counter, IAttributeList::kTakeOver);
    Variant value = call(list, "getAttributeValue", Variant(2), Variant(), 1);
    list.removeAttribute("obj");
    EXPECT_EQ(static_cast<Counter*>(nativeObjectCast(value.objectValue()))->n, 4);

    EXPECT_EQ(call(list, "queueAttribute", Variant("q"), Variant(static_cast<IUnknown*>(counter->asObject())))
                  .intValue(),
              1);
    Variant iterator = call(list, "newQueueIterator", Variant("q"), Variant(), 1);
    auto* it = nativeCast<Iterator>(iterator.objectValue());
    ASSERT_NE(it, nullptr);
    EXPECT_EQ(it->next(), counter);
    // An attribute that is not a queue gives an object result holding null, not an untouched
    // result, so a script can test for it.
    Variant noQueue = call(list, "newQueueIterator", Variant("a"), Variant(), 1);
    EXPECT_TRUE(noQueue.isObject() && noQueue.objectValue() == nullptr);

    Variant result;
    EXPECT_FALSE(list.invokeMethod(result, Message("unknownMethod")));

    // Properties are the attributes.
    Variant property;
    EXPECT_TRUE(list.getProperty(property, "b"));
    EXPECT_EQ(property.intValue(), 2);
    EXPECT_FALSE(list.getProperty(property, "missing"));
    auto* shared = new Counter(1);
    EXPECT_TRUE(list.setProperty("p", Variant(static_cast<IUnknown*>(shared->asObject()))));
    // One reference is the test's and one the list's: setProperty() retains the object instead of
    // taking it over, so the test still has to release its own.
    EXPECT_EQ(shared->getRetainCount(), 2u);
    shared->release();
}

}  // namespace typed_attributes_test
