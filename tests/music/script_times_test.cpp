// Script faces of times: media times with their properties and methods, musical positions, and
// the lists of time signatures.
#include "quorix/music/mediatimecontext.h"
#include "quorix/music/scripttimes.h"
#include "quorix/object/classregistry.h"
#include "quorix/object/message.h"

#include <gtest/gtest.h>

using namespace Quorix;

namespace {

// Uses a check that does not abort, because fatal ones need a function without a return value. An
// unknown name is reported and gives null, which the caller has to test.
AutoPtr<Object> createByName(const char* name) {
    MetaClass* record = ClassRegistry::instance().findClass(name);
    EXPECT_NE(record, nullptr) << name;
    return record ? adopt(record->createObject()) : nullptr;
}

// Reads integer and floating-point properties alike as a double, so one helper serves times,
// formats and bar numbers. An unknown property fails the running test at the first check.
double numberProperty(Object& object, const char* name) {
    Variant value;
    EXPECT_TRUE(object.getProperty(value, CString(name))) << name;
    return value.asDouble();
}

TEST(BoxedMediaTimeTest, NewTimeWithoutContext) {
    AutoPtr<Object> object = createByName("MediaTime");
    auto* box = dynamic_cast<BoxedMediaTime*>(object.get());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(numberProperty(*box, "time"), 0.0);
    EXPECT_EQ(numberProperty(*box, "format"), 0.0);
    EXPECT_EQ(numberProperty(*box, "seconds"), 0.0);
    Variant context;
    ASSERT_TRUE(box->getProperty(context, CString("context")));
    // Both forms of no context are accepted: a value that is not an object and an object value
    // holding null.
    EXPECT_FALSE(context.isObject() && context.objectValue() != nullptr);
    Variant result;
    ASSERT_TRUE(box->invokeMethod(result, Message(CString("as"), Variant(int64(2)))));
    EXPECT_EQ(result.asDouble(), 0.0);
    // Conversions without a context give 0; the text stays as it was; parsing does nothing.
    EXPECT_TRUE(box->setProperty(CString("time"), Variant(3.0)));
    // The time was just set to 3.0. Setting the musical property replaces it with a converted
    // value, and without a context that is 0, not 4 and not the old 3.
    EXPECT_TRUE(box->setProperty(CString("musical"), Variant(4.0)));
    EXPECT_EQ(box->time.getTime(), 0.0);
    String text = String::fromASCII("kept");
    EXPECT_TRUE(box->toString(text));
    EXPECT_EQ(text, String::fromASCII("kept"));
    // Setting the text returns true because the property is known, even though nothing is parsed.
    // The unknown names below return false.
    EXPECT_TRUE(box->setProperty(CString("string"), Variant("1.1.1.0")));
    EXPECT_FALSE(box->setProperty(CString("tempo"), Variant(1.0)));
    EXPECT_FALSE(box->getProperty(result, CString("tempo")));
    EXPECT_FALSE(box->invokeMethod(result, Message(CString("round"))));

    AutoPtr<Object> position = createByName("MusicalTime");
    ASSERT_NE(dynamic_cast<BoxedMusicalTime*>(position.get()), nullptr);
    ASSERT_TRUE(box->invokeMethod(result, Message(CString("toMusicalTime"), Variant(position->asUnknown()))));
    // Again the call itself succeeds, and only its result says that the position was not filled
    // in.
    EXPECT_EQ(result.asInt(), 0) << "no context, no position";
}

// The record lists the methods a script can call, each of which the object answers.
TEST(BoxedMediaTimeTest, TheRecordListsItsScriptMethods) {
    MetaClass* record = ClassRegistry::instance().findClass("MediaTime");
    ASSERT_NE(record, nullptr);
    std::vector<std::string> names;
    // The list ends with an entry whose name is null. Testing the pointer as well covers classes
    // that have no list, as MusicalTime below.
    for (const MethodDefinition* m = record->getMethodNames(); m && m->name; m++)
        names.push_back(m->name);
    // Order counts here: a method added to the record or moved within it must be changed in this
    // list too.
    EXPECT_EQ(names, (std::vector<std::string>{"as", "convert", "toMusicalTime", "clone"}));
    AutoPtr<Object> position = createByName("MusicalTime");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        BoxedMediaTime box;
        Variant result;
        // The conversion to a musical position needs such an object to write into; for the others
        // 0 is enough, and clone gets it without using it here.
        const Variant argument = name == "toMusicalTime" ? Variant(position->asUnknown()) : Variant(int64(0));
        EXPECT_TRUE(box.invokeMethod(result, Message(CString(name.c_str()), argument)));
    }
    EXPECT_EQ(ClassRegistry::instance().findClass("MusicalTime")->getMethodNames(), nullptr);
}

TEST(BoxedMediaTimeTest, PropertiesAndMethodsThroughAContext) {
    auto context = adopt(new MediaTimeContext);  // 120 quarter notes per minute
    BoxedMediaTime box;
    ASSERT_TRUE(box.setProperty(CString("context"), Variant(context->asUnknown())));
    EXPECT_EQ(box.time.getContext(), context.get());
    ASSERT_TRUE(box.setProperty(CString("musical"), Variant(int64(4))));
    // At 120 quarter notes per minute one quarter lasts half a second, so 4 quarters are 2.0
    // seconds. The new box counts in seconds, format 0, and keeps that unit.
    EXPECT_EQ(box.time.getTime(), 2.0) << "stored in seconds";
    EXPECT_EQ(numberProperty(box, "musical"), 4.0);
    ASSERT_TRUE(box.setProperty(CString("format"), Variant(int64(2))));
    // Setting the format changes only the unit, not the number: what was 2.0 seconds is now 2.0
    // quarter notes, half as long in real time.
    EXPECT_EQ(box.time.getTime(), 2.0) << "relabelled, not converted";
    EXPECT_EQ(numberProperty(box, "musical"), 2.0);
    Variant result;
    // The argument 0.9 is cut to 0, the format for seconds. Unlike setting the property, convert
    // keeps the moment and changes the number: 2 quarters become 1.0 second.
    ASSERT_TRUE(box.invokeMethod(result, Message(CString("convert"), Variant(0.9))));
    EXPECT_EQ(box.time.getFormat(), TimeFormats::kSeconds);
    EXPECT_EQ(box.time.getTime(), 1.0);
    ASSERT_TRUE(box.invokeMethod(result, Message(CString("as"), Variant(int64(2)))));
    // Asks for the value in quarters and leaves the box in seconds; 1.0 second is 2 quarters
    // again.
    EXPECT_EQ(result.asDouble(), 2.0);

    // Equal across formats; ordered by time.
    BoxedMediaTime quarters(MediaTime(context.get(), TimeFormats::kMusical, 2.0));
    // Comparing the bare numbers 1.0 and 2.0 would give a wrong answer, so both sides have to be
    // brought to one unit first.
    EXPECT_TRUE(box.equals(quarters));
    EXPECT_EQ(box.compare(quarters), 0);
    BoxedMediaTime later(MediaTime(context.get(), TimeFormats::kSeconds, 1.5));
    EXPECT_EQ(box.compare(later), -1);
    EXPECT_EQ(later.compare(box), 1);

    // The clone holds the same time and the context.
    ASSERT_TRUE(box.invokeMethod(result, Message(CString("clone"))));
    auto* copy = nativeCast<BoxedMediaTime>(result.objectValue());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &box);
    EXPECT_EQ(copy->time.getTime(), 1.0);
    // The time is copied but the context is shared, so both boxes follow the same tempo.
    EXPECT_EQ(copy->time.getContext(), context.get());

    // A musical position from the time: bar 1, beat 3 at two quarter notes.
    BoxedMusicalTime position;
    // The position is passed in and filled by the call, while the result only reports success.
    // Beats count from 1, so two quarters after the start is beat 3.
    ASSERT_TRUE(box.invokeMethod(result, Message(CString("toMusicalTime"), Variant(position.asUnknown()))));
    EXPECT_EQ(result.asInt(), 1);
    EXPECT_EQ(numberProperty(position, "bar"), 1.0);
    EXPECT_EQ(numberProperty(position, "beat"), 3.0);
    // Not a musical time: nothing done, no result.
    Variant none;
    // A fresh value is used because the earlier result already holds an integer and would hide
    // that nothing was written.
    ASSERT_TRUE(box.invokeMethod(none, Message(CString("toMusicalTime"), Variant(int64(1)))));
    EXPECT_FALSE(none.isInt());

    // The text of the time and its reading.
    String text;
    box.toString(text);
    EXPECT_FALSE(text.isEmpty());
    BoxedMediaTime read(MediaTime(context.get(), TimeFormats::kSeconds, 0.0));
    ASSERT_TRUE(read.setProperty(CString("string"), Variant(text)));
    // The receiving box starts at 0.0 and has the same format and context, so reading the text has
    // to bring back the 1.0 it was made from.
    EXPECT_EQ(read.time.getTime(), 1.0);
}

TEST(BoxedMusicalTimeTest, Fields) {
    BoxedMusicalTime position;
    struct Field {
        const char* name;
        int64 fresh;
    } fields[] = {{"bar", 1}, {"beat", 1}, {"n16th", 1}, {"remainder", 0}, {"sign", 1}};
    // A new position is the start of the piece: bar, beat and sixteenth count from 1, the
    // remainder from 0, and the sign is positive. Each field then takes 7.9 as 7.
    for (const Field& f : fields) {
        EXPECT_EQ(numberProperty(position, f.name), double(f.fresh)) << f.name;
        EXPECT_TRUE(position.setProperty(CString(f.name), Variant(7.9)));
        EXPECT_EQ(numberProperty(position, f.name), 7.0) << f.name;
    }
    EXPECT_TRUE(position.setProperty(CString("bar"), Variant("12")));
    // The text is not parsed, so the bar becomes 0, a value that a new position does not have.
    EXPECT_EQ(position.position.bar, 0) << "other kinds count as 0";
    Variant value;
    EXPECT_FALSE(position.getProperty(value, CString("tick")));
    EXPECT_FALSE(position.setProperty(CString("tick"), Variant(int64(1))));
}

// The entries are compared across the copy and the original: the first comes from the clone and
// the second from the source collection.
TEST(TimeSignatureCollectionTest, CloneCopiesItsEntries) {
    auto collection = adopt(new TimeSignatureCollection);
    collection->list.add(new BoxedTimeSignature(3, 4, 0.0));
    collection->list.add(new BoxedTimeSignature(4, 4, 0.0));
    auto copy = adopt(static_cast<TimeSignatureCollection*>(collection->clone()));
    ASSERT_EQ(copy->list.count(), 2);
    auto* first = static_cast<BoxedTimeSignature*>(copy->list.at(0));
    EXPECT_EQ(first->numerator, 3);
    // Same start, other signature: ordered alike, not equal.
    auto* second = static_cast<BoxedTimeSignature*>(collection->list.at(1));
    // Ordering looks at the start time alone, 0.0 for both, while equality also looks at 3/4
    // against 4/4. A compare of 0 must therefore not be read as equal.
    EXPECT_EQ(first->compare(*second), 0);
    EXPECT_FALSE(first->equals(*second));
}

}  // namespace
