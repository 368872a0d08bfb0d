/*
 * Checks the Boxed classes, which wrap a UID, variant, string, date or formatter in an Object, by
 * using them the way callers would: through class records, queried interfaces, native calls,
 * script messages and archives. Objects are created with new, createObject or clone and handed to
 * adopt, which takes over that first reference without adding one, so retain counts can be
 * compared exactly. Output arguments often start with a marker value, which shows whether a
 * failing call left them alone. The archive tests save a box into an Attributes list through a
 * Storage, then rebuild it by class name with restore and compare the two.
 */
#include "quorix/object/attributes.h"
#include "quorix/object/boxed.h"
#include "quorix/object/classregistry.h"
#include "quorix/object/message.h"
#include "quorix/object/storage.h"
#include "quorix/system/system.h"
#include "quorix/autoptr.h"
#include "test_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Quorix;
using Test::text;
using Test::textValue;
using Test::toUTF8;

namespace {

// The tests repeat this value as the literal {0195FA1D-DEAE-4E94-B9AF-5F8D741A628E}, so the two
// must be changed together.
constexpr UID kSample{0x0195FA1D, 0xDEAE, 0x4E94, 0xB9, 0xAF, 0x5F, 0x8D, 0x74, 0x1A, 0x62, 0x8E};

std::string textOf(const Object& object) {
    // The marker text exposes a toString that returns true without writing its result. A toString
    // that returns false is reported as "<false>", which keeps it distinct from a successful empty
    // text.
    String result = text("untouched");
    if (!object.toString(result))
        return "<false>";
    return toUTF8(result);
}

}  // namespace

//------------------------------------------------------------------------------------------
// Class records
//------------------------------------------------------------------------------------------

TEST(BoxedTest, RecordsMakeDefaultBoxes) {
    // The key is what findClass is asked for. "UID" leads to the record named "Boxed::UID", so the
    // lookup accepts persistent names, while the formatter has none and is found by its class
    // name.
    struct Row {
        const char* key;
        const char* className;
        const char* persistentName;
    };
    const Row rows[] = {
        {"UID", "Boxed::UID", "UID"},
        {"Variant", "Boxed::Variant", "Variant"},
        {"String", "Boxed::String", "String"},
        {"DateTime", "Boxed::DateTime", "DateTime"},
        {"Boxed::Formatter", "Boxed::Formatter", nullptr},
    };
    for (const Row& row : rows) {
        MetaClass* record = ClassRegistry::instance().findClass(row.key);
        ASSERT_NE(record, nullptr) << row.key;
        EXPECT_STREQ(record->getName(), row.className);
        if (row.persistentName)
            EXPECT_STREQ(record->getPersistentName(), row.persistentName);
        else
            EXPECT_EQ(record->getPersistentName(), nullptr);
        EXPECT_EQ(record->getParent(), &Object::metaClass);
        auto object = adopt(record->createObject());
        ASSERT_NE(object.get(), nullptr);
        EXPECT_EQ(object->getClass(), record);
    }
    auto uid = adopt(Boxed::UID::metaClass.createObject());
    EXPECT_EQ(static_cast<Boxed::UID*>(uid.get())->getValue(), UID());
    auto variant = adopt(Boxed::Variant::metaClass.createObject());
    EXPECT_TRUE(static_cast<Boxed::Variant*>(variant.get())->getValue().isEmpty());
    auto string = adopt(Boxed::String::metaClass.createObject());
    EXPECT_TRUE(static_cast<Boxed::String*>(string.get())->getText().isEmpty());
    auto dateTime = adopt(Boxed::DateTime::metaClass.createObject());
    // A default date box holds the first of January 1900, not a date with all fields zero. Loading
    // from an empty archive gives the zero date instead, so the two cases must not be merged.
    EXPECT_EQ(static_cast<Boxed::DateTime*>(dateTime.get())->getValue(), DateTime(1900, 1, 1));
    auto formatter = adopt(Boxed::Formatter::metaClass.createObject());
    EXPECT_EQ(static_cast<Boxed::Formatter*>(formatter.get())->getFormatter(), nullptr);
}

TEST(BoxedTest, MethodTables) {
    // Flattens a method table into one string, so that a test covers names, argument lists, result
    // types and order at once. The table ends at the entry whose name is null, and a record
    // without a table gives an empty string. Null arguments or result types print as nothing, as
    // in "toSeconds();".
    auto names = [](const MetaClass& record) {
        std::string list;
        for (const MethodDefinition* m = record.methods; m && m->name; m++)
            list += std::string(m->name) + "(" + (m->arguments ? m->arguments : "") + ")" +
                    (m->resultType ? m->resultType : "") + ";";
        return list;
    };
    EXPECT_EQ(names(Boxed::UID::metaClass), "equals(id: UID | string)bool;");
    // No result type is declared here, although the call does deliver an integer.
    EXPECT_EQ(names(Boxed::DateTime::metaClass), "toSeconds();");
    EXPECT_EQ(names(Boxed::Formatter::metaClass), "print(value: variant)string;scan(value: string)variant;");
    EXPECT_EQ(names(Boxed::Variant::metaClass), "");
    EXPECT_EQ(names(Boxed::String::metaClass), "");
}

TEST(BoxedTest, OwnInterfacesComeFirst) {
    // Each box has one reference at this point, owned by its adopt holder. Every successful query
    // below adds one that has to be given back for the final count of 1 to hold.
    auto uid = adopt(new Boxed::UID(kSample));
    auto variant = adopt(new Boxed::Variant(Variant(int32(4))));
    auto dateTime = adopt(new Boxed::DateTime);
    auto formatter = adopt(new Boxed::Formatter);

    IBoxedUID* boxedUID = queryInterfaceOf<IBoxedUID>(uid->asUnknown());
    ASSERT_NE(boxedUID, nullptr);
    UID out;
    boxedUID->getUID(out);
    EXPECT_EQ(out, kSample);
    // Writes through the interface must reach the box itself, which the next line reads back
    // natively.
    boxedUID->setUID(UID());
    EXPECT_EQ(uid->getValue(), UID());
    boxedUID->release();

    IBoxedVariant* boxedVariant = queryInterfaceOf<IBoxedVariant>(variant->asUnknown());
    ASSERT_NE(boxedVariant, nullptr);
    Variant value;
    boxedVariant->getVariant(value);
    EXPECT_EQ(value, Variant(int32(4)));
    boxedVariant->release();

    EXPECT_NE(queryInterfaceOf<IBoxedDateTime>(dateTime->asUnknown()), nullptr);
    dateTime->release();  // the reference the query added
    EXPECT_NE(queryInterfaceOf<IFormatter>(formatter->asUnknown()), nullptr);
    formatter->release();
    // A failed query returns null and adds no reference, so nothing is released for these two.
    EXPECT_EQ(queryInterfaceOf<IBoxedDateTime>(uid->asUnknown()), nullptr);
    EXPECT_EQ(queryInterfaceOf<IFormatter>(variant->asUnknown()), nullptr);
    EXPECT_EQ(uid->getRetainCount(), 1u);
    // The Object interfaces follow.
    EXPECT_EQ(nativeObjectCast(boxedUID), uid.get());
}

//------------------------------------------------------------------------------------------
// Boxed::UID
//------------------------------------------------------------------------------------------

TEST(BoxedTest, UIDComparesTextAndHash) {
    auto a = adopt(new Boxed::UID(kSample));
    auto b = adopt(new Boxed::UID(kSample));
    auto zero = adopt(new Boxed::UID);
    auto string = adopt(new Boxed::String(text("{0195FA1D-DEAE-4E94-B9AF-5F8D741A628E}")));
    EXPECT_TRUE(a->equals(*a));
    EXPECT_TRUE(a->equals(*b));
    EXPECT_FALSE(a->equals(*zero));
    // The string holds the very text of kSample, yet the native equals accepts only another UID
    // box. Parsing text is left to the script method of the same name.
    EXPECT_FALSE(a->equals(*string));
    EXPECT_EQ(textOf(*a), "{0195FA1D-DEAE-4E94-B9AF-5F8D741A628E}");
    // A size of zero answers 0 instead of dividing by it.
    EXPECT_EQ(a->getHashCode(0), 0);
    EXPECT_EQ(a->getHashCode(1000), b->getHashCode(1000));
    // The hash runs over the 16 bytes of the UID. Clearing the sign bit before the remainder keeps
    // the result between 0 and size - 1; a negative hash would otherwise give a negative index.
    EXPECT_EQ(a->getHashCode(1000), int32((Hash(&kSample, 16, 0) & 0x7FFFFFFF) % 1000));
    // The sizes include both ends of the range: with 1 only the hash 0 is possible, and INT32_MAX
    // equals the mask, so a masked hash of that value has to wrap to 0.
    for (int32 size : {1, 7, 1000, INT32_MAX}) {
        int32 hash = zero->getHashCode(size);
        EXPECT_GE(hash, 0);
        EXPECT_LT(hash, size);
    }
    auto copy = adopt(a->clone());
    EXPECT_TRUE(copy->isClass(&Boxed::UID::metaClass));
    EXPECT_NE(copy.get(), a.get());
    EXPECT_TRUE(copy->equals(*a));
}

TEST(BoxedTest, UIDScriptEquals) {
    // The box holds the zero UID on purpose. If text that cannot be parsed were read as a zero
    // UID, the "not a uid" and empty rows would answer 1 instead of 0.
    auto box = adopt(new Boxed::UID);
    auto same = adopt(new Boxed::UID);
    auto other = adopt(new Boxed::UID(kSample));
    // The column succeeds tells whether the call accepts the argument's type, and result is its
    // answer. Strings and objects are accepted, even a null object, which simply compares unequal.
    // Numbers and an empty variant make the call itself fail.
    struct Row {
        Variant argument;
        bool succeeds;
        int32 result;
    };
    const Row rows[] = {
        {textValue("{00000000-0000-0000-0000-000000000000}"), true, 1},
        {textValue("{0195FA1D-DEAE-4E94-B9AF-5F8D741A628E}"), true, 0},
        {textValue("not a uid"), true, 0},
        {textValue(""), true, 0},
        {Variant(same->asUnknown()), true, 1},
        {Variant(other->asUnknown()), true, 0},
        {Variant(static_cast<IUnknown*>(nullptr)), true, 0},
        {Variant(int32(0)), false, 0},
        {Variant(0.0), false, 0},
        {Variant(), false, 0},
    };
    for (const Row& row : rows) {
        // 77 is neither possible answer, so a rejected call that still wrote its result would be
        // noticed.
        Variant result(int32(77));
        Message message("equals", row.argument);
        EXPECT_EQ(box->invokeMethod(result, message), row.succeeds);
        if (row.succeeds) {
            EXPECT_TRUE(result.isInt());
            EXPECT_EQ(result.asInt(), row.result);
        } else {
            EXPECT_EQ(result, Variant(int32(77)));
        }
    }
    Variant result;
    // This method belongs to the date box; a name outside the class's own table is refused.
    EXPECT_FALSE(box->invokeMethod(result, Message("toSeconds")));
}

//------------------------------------------------------------------------------------------
// Boxed::Variant
//------------------------------------------------------------------------------------------

TEST(BoxedTest, VariantEqualityAndOrder) {
    auto three = adopt(new Boxed::Variant(Variant(int32(3))));
    // The number types differ deliberately: an int32 3 and an int64 3 must be equal, and further
    // down the integer 3 must sort before the double 5.0.
    auto threeAgain = adopt(new Boxed::Variant(Variant(int64(3))));
    auto five = adopt(new Boxed::Variant(Variant(5.0)));
    auto word = adopt(new Boxed::Variant(textValue("word")));
    auto string = adopt(new Boxed::String(text("word")));
    EXPECT_TRUE(three->equals(*threeAgain));
    EXPECT_FALSE(three->equals(*five));
    EXPECT_FALSE(word->equals(*string));  // a Boxed::String is no Boxed::Variant
    EXPECT_EQ(three->compare(*threeAgain), 0);
    EXPECT_EQ(three->compare(*five), -1);
    EXPECT_EQ(five->compare(*three), 1);
    // Other objects by address.
    int32 expected = reinterpret_cast<uintptr_t>(static_cast<Object*>(three.get())) >
                             reinterpret_cast<uintptr_t>(static_cast<Object*>(string.get()))
                         ? 1
                         : -1;
    // Heap addresses vary between runs, so the expected sign is computed rather than written down.
    // Both pointers are cast to Object* first, so that the addresses of the same base part are
    // compared.
    EXPECT_EQ(three->compare(*string), expected);
    EXPECT_EQ(three->compare(*three), 0);
}

TEST(BoxedTest, VariantsOfObjectsUseTheObjects) {
    auto first = adopt(new Boxed::UID(kSample));
    auto second = adopt(new Boxed::UID(kSample));
    // These variants only borrow the UID boxes, so first and second have to outlive a and b. Being
    // declared earlier, they are destroyed later.
    auto a = adopt(new Boxed::Variant(Variant(first->asUnknown())));
    auto b = adopt(new Boxed::Variant(Variant(second->asUnknown())));
    EXPECT_TRUE(a->equals(*b));  // through Boxed::UID::equals, not by address
    EXPECT_EQ(textOf(*a), "{0195FA1D-DEAE-4E94-B9AF-5F8D741A628E}");
    auto plain = adopt(new Boxed::Variant(Variant(first->asUnknown())));
    auto noText = adopt(new Object);
    auto silent = adopt(new Boxed::Variant(Variant(noText->asUnknown())));
    EXPECT_EQ(textOf(*silent), "<false>");  // the object's own answer
    struct Row {
        Variant value;
        const char* text;
    };
    // The empty variant must convert successfully to an empty text: a failure would show as
    // "<false>" and an unwritten result as "untouched".
    const Row rows[] = {
        {Variant(int32(42)), "42"}, {Variant(0.5), "0.5"}, {textValue("hi"), "hi"}, {Variant(), ""}};
    for (const Row& row : rows) {
        auto box = adopt(new Boxed::Variant(row.value));
        EXPECT_EQ(textOf(*box), row.text);
    }
}

TEST(BoxedTest, VariantOwnershipFollowsAssignment) {
    auto held = adopt(new Boxed::UID);
    Variant owned(held->asUnknown());
    // Constructing a variant from an object pointer adds no reference; share() does, which takes
    // the count from 1 to 2. Copies of a shared variant are shared as well and hold a reference of
    // their own.
    owned.share();
    EXPECT_EQ(held->getRetainCount(), 2u);
    {
        // The count climbs by one for each holder: box makes 3, its clone 4 and the variant filled
        // by getVariant 5. Leaving the block drops those three and returns it to 2.
        auto box = adopt(new Boxed::Variant(owned));
        EXPECT_EQ(held->getRetainCount(), 3u);
        auto copy = adopt(box->clone());
        EXPECT_EQ(held->getRetainCount(), 4u);
        Variant out;
        box->getVariant(out);
        EXPECT_TRUE(out.isShared());
        EXPECT_EQ(held->getRetainCount(), 5u);
    }
    EXPECT_EQ(held->getRetainCount(), 2u);
    // The variant passed here was never shared, so the box borrows the object and the count stays
    // at 2. Such a box does not keep its object alive.
    auto borrowed = adopt(new Boxed::Variant(Variant(held->asUnknown())));
    EXPECT_EQ(held->getRetainCount(), 2u);
}

TEST(BoxedTest, VariantWithTitle) {
    // The title replaces only the text. Equality still looks at the value 7, so a titled and a
    // plain box are equal.
    auto titled = adopt(new Boxed::VariantWithTitle(Variant(int32(7)), text("Seven")));
    EXPECT_EQ(textOf(*titled), "Seven");
    // The titled class has no record of its own and reports that of Boxed::Variant, so class
    // checks cannot tell the two apart. The test below needs dynamic_cast for that.
    EXPECT_EQ(titled->getClass(), &Boxed::Variant::metaClass);
    EXPECT_TRUE(titled->isClass(&Boxed::Variant::metaClass));
    auto plain = adopt(new Boxed::Variant(Variant(int32(7))));
    EXPECT_TRUE(titled->equals(*plain));
    // Cloning yields a plain Boxed::Variant and drops the title, so the copy prints its value,
    // "7", instead of "Seven".
    auto copy = adopt(titled->clone());
    EXPECT_EQ(textOf(*copy), "7");
    EXPECT_EQ(dynamic_cast<Boxed::VariantWithTitle*>(copy.get()), nullptr);
}

//------------------------------------------------------------------------------------------
// Boxed::String
//------------------------------------------------------------------------------------------

TEST(BoxedTest, StringsCompareWithStringsAndVariants) {
    auto apple = adopt(new Boxed::String(text("apple")));
    auto appleAgain = adopt(new Boxed::String(text("apple")));
    auto pear = adopt(new Boxed::String(text("pear")));
    auto empty = adopt(new Boxed::String);
    auto appleVariant = adopt(new Boxed::Variant(textValue("apple")));
    auto number = adopt(new Boxed::Variant(Variant(int32(42))));
    auto uid = adopt(new Boxed::UID);
    EXPECT_TRUE(apple->equals(*appleAgain));
    EXPECT_FALSE(apple->equals(*pear));
    // A string box also accepts a variant box holding text. The relation runs one way:
    // Boxed::Variant::equals rejects a Boxed::String.
    EXPECT_TRUE(apple->equals(*appleVariant));
    // The number is not converted to "42" for the comparison; it counts as empty text and
    // therefore differs from "apple".
    EXPECT_FALSE(apple->equals(*number));
    EXPECT_TRUE(empty->equals(*number));  // a Variant without a string counts as empty text
    EXPECT_FALSE(apple->equals(*uid));
    EXPECT_EQ(apple->compare(*appleAgain), 0);
    EXPECT_EQ(apple->compare(*pear), -1);
    EXPECT_EQ(pear->compare(*apple), 1);
    EXPECT_EQ(pear->compare(*appleVariant), 1);
    EXPECT_EQ(empty->compare(*number), 0);
    // For classes that are neither string nor variant boxes, the order falls back to the base
    // class.
    EXPECT_EQ(apple->compare(*uid), apple->Object::compare(*uid));
    EXPECT_EQ(textOf(*apple), "apple");
    EXPECT_EQ(apple->getHashCode(0), 0);
    EXPECT_EQ(apple->getHashCode(97), appleAgain->getHashCode(97));
    EXPECT_EQ(apple->getHashCode(97), int32((text("apple").hashCode() & 0x7FFFFFFF) % 97));
    auto copy = adopt(apple->clone());
    EXPECT_TRUE(copy->equals(*apple));
    // The clone shares the underlying text object with the original instead of duplicating the
    // characters.
    EXPECT_EQ(static_cast<Boxed::String*>(copy.get())->getText().getObject(), apple->getText().getObject());
}

//------------------------------------------------------------------------------------------
// Boxed::DateTime
//------------------------------------------------------------------------------------------

TEST(BoxedTest, DateTimesCompareBySeconds) {
    auto early = adopt(new Boxed::DateTime(DateTime(2024, 5, 6, 7, 8, 9, 1)));
    // Differs from early only in milliseconds, 1 against 999. Both fall in the same second and so
    // count as equal, while one second more in next already changes the order.
    auto late = adopt(new Boxed::DateTime(DateTime(2024, 5, 6, 7, 8, 9, 999)));
    auto next = adopt(new Boxed::DateTime(DateTime(2024, 5, 6, 7, 8, 10)));
    auto string = adopt(new Boxed::String);
    EXPECT_TRUE(early->equals(*late));
    EXPECT_EQ(early->compare(*late), 0);
    EXPECT_EQ(early->compare(*next), -1);
    EXPECT_EQ(next->compare(*early), 1);
    EXPECT_FALSE(early->equals(*string));
    EXPECT_TRUE(early->equals(*early));
    // A date box has no text form, so toString reports failure.
    EXPECT_EQ(textOf(*early), "<false>");
    auto copy = adopt(late->clone());
    // equals would not notice lost milliseconds, so the field is read directly.
    EXPECT_EQ(static_cast<Boxed::DateTime*>(copy.get())->getValue().millisecond, 999);
}

TEST(BoxedTest, DateTimeProperties) {
    auto box = adopt(new Boxed::DateTime(DateTime(2024, 5, 6, 7, 8, 9, 10)));
    struct Row {
        const char* name;
        int32 value;
    };
    const Row rows[] = {{"year", 2024}, {"month", 5},  {"day", 6}, {"hour", 7},
                        {"minute", 8},  {"second", 9}, {"ms", 10}};
    for (const Row& row : rows) {
        // Starting from a string proves that getProperty replaces the type as well as the value.
        Variant value = textValue("old");
        EXPECT_TRUE(box->getProperty(value, row.name)) << row.name;
        EXPECT_TRUE(value.isInt());
        EXPECT_EQ(value.asInt(), row.value) << row.name;
    }
    Variant untouched(int32(5));
    // Names must match exactly: the milliseconds are called "ms", and case matters. A failed
    // lookup leaves the variant as it was.
    EXPECT_FALSE(box->getProperty(untouched, "millisecond"));
    EXPECT_FALSE(box->getProperty(untouched, "Year"));
    EXPECT_EQ(untouched, Variant(int32(5)));

    // The member pointer names the field that the property must change, so one loop can check
    // different fields.
    struct SetRow {
        const char* name;
        Variant value;
        int32 DateTime::*field;
        int32 expected;
    };
    // Values are converted to an integer without a range check. Fractions are cut toward zero, so
    // 12.9 becomes 12 and -3.7 becomes -3. Text is not parsed, so "12" stores 0, as an empty
    // variant does. The rows run in order on one box, so the second "ms" row has to overwrite the
    // 12 left by the first.
    const SetRow sets[] = {
        {"ms", Variant(12.9), &DateTime::millisecond, 12},
        {"ms", textValue("12"), &DateTime::millisecond, 0},
        {"ms", Variant(-3.7), &DateTime::millisecond, -3},
        {"year", Variant(int64(0x100000007)), &DateTime::year, 7},  // the low 32 bits
        {"day", Variant(1e300), &DateTime::day, -1},
        {"hour", Variant(), &DateTime::hour, 0},
        {"minute", Variant(int32(99)), &DateTime::minute, 99},  // not checked
    };
    for (const SetRow& row : sets) {
        EXPECT_TRUE(box->setProperty(row.name, row.value)) << row.name;
        EXPECT_EQ(box->getValue().*row.field, row.expected) << row.name;
    }
    EXPECT_FALSE(box->setProperty("week", Variant(int32(1))));
}

TEST(BoxedTest, DateTimeScriptToSeconds) {
    DateTime value(2024, 5, 6, 7, 8, 9, 10);
    auto box = adopt(new Boxed::DateTime(value));
    Variant result;
    EXPECT_TRUE(box->invokeMethod(result, Message("toSeconds")));
    EXPECT_TRUE(result.isInt());
    EXPECT_EQ(result.intValue(), value.toSeconds());
    EXPECT_FALSE(box->invokeMethod(result, Message("equals")));
}

//------------------------------------------------------------------------------------------
// Boxed::Formatter
//------------------------------------------------------------------------------------------

TEST(BoxedTest, FormatterBoxForwards) {
    IFormatter* percent = FormatterFactory::createFormatter("System.Percent");
    ASSERT_NE(percent, nullptr);
    auto box = adopt(new Boxed::Formatter(percent));
    // createFormatter hands its caller a reference that must be released. The calls below work
    // only because the box took one of its own.
    percent->release();  // the box keeps its own reference
    EXPECT_EQ(box->getFlags(), 1);
    EXPECT_STREQ(box->getFactoryName(), "System.Percent");
    String printed;
    EXPECT_TRUE(box->printString(printed, Variant(0.25)));
    EXPECT_EQ(toUTF8(printed), "25%");
    Variant value;
    EXPECT_TRUE(box->scanString(value, text("50%")));
    EXPECT_EQ(value, Variant(0.5));

    Variant result;
    EXPECT_TRUE(box->invokeMethod(result, Message("print", Variant(0.125))));
    EXPECT_TRUE(result.isString());
    // The printed text must be owned by the result, since the string it came from may be gone once
    // the call returns.
    EXPECT_TRUE(result.isShared());
    // 0.125 is 12.5 percent, which prints without decimals and rounded up as "13%".
    EXPECT_EQ(toUTF8(result.asString()), "13%");
    // The percent sign is optional when scanning: "40" gives 0.4.
    EXPECT_TRUE(box->invokeMethod(result, Message("scan", textValue("40"))));
    EXPECT_EQ(result, Variant(0.4));
    // Text that cannot be scanned is not a failed call. The method ran, so invokeMethod returns
    // true, and the empty result, replacing the earlier 0.4, tells the script that nothing was
    // read.
    EXPECT_TRUE(box->invokeMethod(result, Message("scan", textValue("nothing"))));
    EXPECT_TRUE(result.isEmpty());
    EXPECT_TRUE(box->invokeMethod(result, Message("scan", Variant(int32(40)))));  // read as ""
    EXPECT_TRUE(result.isEmpty());
    EXPECT_FALSE(box->invokeMethod(result, Message("format")));

    auto copy = adopt(box->clone());
    // The clone refers to the same formatter instance; only the box is new.
    EXPECT_EQ(static_cast<Boxed::Formatter*>(copy.get())->getFormatter(), box->getFormatter());
}

TEST(BoxedTest, EmptyFormatterBoxDoesNothing) {
    auto box = adopt(new Boxed::Formatter);
    EXPECT_EQ(box->getFlags(), 0);
    EXPECT_EQ(box->getFactoryName(), nullptr);
    String printed = text("keep");
    // Without a formatter, printing and scanning return false and leave their output arguments
    // unchanged.
    EXPECT_FALSE(box->printString(printed, Variant(1)));
    EXPECT_EQ(toUTF8(printed), "keep");
    Variant value(int32(3));
    EXPECT_FALSE(box->scanString(value, text("5")));
    EXPECT_EQ(value, Variant(int32(3)));
    Variant result(int32(9));
    // Here invokeMethod itself fails and the result keeps its 9, unlike a scan of bad text with a
    // formatter present, which succeeds with an empty result.
    EXPECT_FALSE(box->invokeMethod(result, Message("print", Variant(1))));
    EXPECT_FALSE(box->invokeMethod(result, Message("scan", textValue("1"))));
    EXPECT_EQ(result, Variant(int32(9)));

    IFormatter* intFormatter = FormatterFactory::createFormatter("System.Int");
    // The setter keeps its own reference too, so the caller releases the one from the factory as
    // usual. Passing null afterwards empties the box again.
    box->setFormatter(intFormatter);
    intFormatter->release();
    EXPECT_STREQ(box->getFactoryName(), "System.Int");
    box->setFormatter(nullptr);
    EXPECT_EQ(box->getFormatter(), nullptr);
}

//------------------------------------------------------------------------------------------
// Archive forms
//------------------------------------------------------------------------------------------

namespace {

// A fresh box of the class an archive names, loaded from the attributes.
Object* restore(const char* persistentName, Attributes& attributes) {
    MetaClass* record = ClassRegistry::instance().findClass(persistentName);
    // An unknown class name gives null, which callers should check before use. Otherwise the
    // caller receives the reference of the new object and normally passes it to adopt.
    Object* object = record ? record->createObject() : nullptr;
    if (object) {
        Storage storage(&attributes);
        // The result of load is ignored, so an object comes back even when loading failed. Tests
        // that care about the outcome call load themselves.
        object->load(storage);
    }
    return object;
}

}  // namespace

TEST(BoxedArchiveTest, UIDSavesItsTextForm) {
    auto box = adopt(new Boxed::UID(kSample));
    auto attributes = adopt(new Attributes);
    Storage storage(attributes.get());
    EXPECT_TRUE(box->save(storage));
    // Nothing but the text form may be written, so an additional attribute would fail here.
    EXPECT_EQ(attributes->countAttributes(), 1);
    Variant stored;
    ASSERT_TRUE(attributes->getAttribute(stored, "uid"));
    EXPECT_TRUE(stored.isString());
    EXPECT_EQ(toUTF8(stored.asString()), "{0195FA1D-DEAE-4E94-B9AF-5F8D741A628E}");

    auto restored = adopt(restore("UID", *attributes));
    ASSERT_NE(restored.get(), nullptr);
    EXPECT_TRUE(restored->equals(*box));

    struct Row {
        Variant stored;
        bool loads;
    };
    // Text that is no UID, a number and an empty string must all be refused. The target starts as
    // kSample to show that a failed load does not clear or half overwrite the old value.
    const Row rows[] = {{textValue("not a uid"), false}, {Variant(int32(5)), false}, {textValue(""), false}};
    for (const Row& row : rows) {
        auto bad = adopt(new Attributes);
        bad->setAttribute("uid", row.stored);
        auto target = adopt(new Boxed::UID(kSample));
        Storage badStorage(bad.get());
        EXPECT_EQ(target->load(badStorage), row.loads);
        EXPECT_EQ(target->getValue(), kSample);  // unchanged
    }
    auto empty = adopt(new Attributes);
    Storage emptyStorage(empty.get());
    auto target = adopt(new Boxed::UID(kSample));
    // A missing attribute is a failure for a UID, whereas the string and date boxes accept it.
    EXPECT_FALSE(target->load(emptyStorage));
    // The text may be a boxed string, read through its toString.
    auto boxedText = adopt(new Boxed::String(text("{00000001-0002-0003-0405-060708090A0B}")));
    empty->setObject("uid", boxedText.get(), Attributes::kShare);
    EXPECT_TRUE(target->load(emptyStorage));
    // The digits count upward so that a swapped byte would show: the first three groups give 1, 2
    // and 3, the group 0405 gives the bytes 4 and 5, and the last group gives 6 to 11.
    EXPECT_EQ(target->getValue(), (UID{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST(BoxedArchiveTest, StringSavesItsText) {
    auto box = adopt(new Boxed::String(text("hello")));
    auto attributes = adopt(new Attributes);
    Storage storage(attributes.get());
    EXPECT_TRUE(box->save(storage));
    EXPECT_EQ(toUTF8(attributes->getString("text")), "hello");
    auto restored = adopt(restore("String", *attributes));
    ASSERT_NE(restored.get(), nullptr);
    EXPECT_TRUE(restored->equals(*box));

    struct Row {
        Variant stored;
        const char* text;
    };
    // Loading converts numbers to text, so 42 becomes "42". This differs from equals, where a
    // number counts as empty text.
    const Row rows[] = {{Variant(int32(42)), "42"}, {Variant(0.5), "0.5"}, {textValue("x"), "x"}};
    for (const Row& row : rows) {
        auto list = adopt(new Attributes);
        list->setAttribute("text", row.stored);
        auto target = adopt(new Boxed::String(text("old")));
        Storage listStorage(list.get());
        EXPECT_TRUE(target->load(listStorage));
        EXPECT_EQ(toUTF8(target->getText()), row.text);
    }
    auto empty = adopt(new Attributes);
    Storage emptyStorage(empty.get());
    // The box still holds "hello" here. A missing attribute loads successfully and resets the text
    // to empty instead of keeping it.
    EXPECT_TRUE(box->load(emptyStorage));
    EXPECT_TRUE(box->getText().isEmpty());
}

TEST(BoxedArchiveTest, DateTimeSavesThePortableForm) {
    // Covers an ordinary date, the years 0 and 9999 as extremes, and a default-constructed value.
    // Each must survive the way through text and back, milliseconds included.
    const DateTime values[] = {{2024, 5, 6, 7, 8, 9, 10}, {0, 1, 1}, {9999, 12, 31, 23, 59, 59, 999}, {}};
    for (const DateTime& value : values) {
        auto box = adopt(new Boxed::DateTime(value));
        auto attributes = adopt(new Attributes);
        Storage storage(attributes.get());
        EXPECT_TRUE(box->save(storage));
        EXPECT_EQ(toUTF8(attributes->getString("time")), toUTF8(printPortableDateTime(value)));
        auto restored = adopt(restore("DateTime", *attributes));
        ASSERT_NE(restored.get(), nullptr);
        EXPECT_EQ(static_cast<Boxed::DateTime*>(restored.get())->getValue(), value);
    }
    auto empty = adopt(new Attributes);
    auto restored = adopt(restore("DateTime", *empty));
    // Without a stored time every field becomes zero, month and day too. The box does not keep the
    // 1900 default it was created with.
    EXPECT_EQ(static_cast<Boxed::DateTime*>(restored.get())->getValue(), DateTime(0, 0, 0, 0, 0, 0, 0));
}

TEST(BoxedArchiveTest, VariantsAndFormattersStoreNothing) {
    auto variant = adopt(new Boxed::Variant(Variant(int32(3))));
    auto formatter = adopt(new Boxed::Formatter);
    auto attributes = adopt(new Attributes);
    Storage storage(attributes.get());
    // Saving reports success although nothing is written, so the value 3 is lost and the restored
    // variant box is empty.
    EXPECT_TRUE(variant->save(storage));
    EXPECT_TRUE(formatter->save(storage));
    EXPECT_TRUE(attributes->isEmpty());
    auto restored = adopt(restore("Variant", *attributes));
    ASSERT_NE(restored.get(), nullptr);
    EXPECT_TRUE(static_cast<Boxed::Variant*>(restored.get())->getValue().isEmpty());
}

TEST(BoxedArchiveTest, StorageWithoutAListSavesNothing) {
    // This storage has no attribute list behind it. Saving fails for these three classes, while
    // loading answers as it does for an empty list: false for the UID, true for the string and the
    // date.
    Storage storage;
    auto uid = adopt(new Boxed::UID(kSample));
    auto string = adopt(new Boxed::String(text("x")));
    auto dateTime = adopt(new Boxed::DateTime);
    EXPECT_FALSE(uid->save(storage));
    EXPECT_FALSE(string->save(storage));
    EXPECT_FALSE(dateTime->save(storage));
    EXPECT_FALSE(uid->load(storage));
    EXPECT_TRUE(string->load(storage));
    EXPECT_TRUE(dateTime->load(storage));
}
