// Rectangles, points and mouse events as script objects.
#include "tessaly/views/control/boxedgui.h"

#include "quorix/object/attributes.h"
#include "quorix/object/classregistry.h"
#include "quorix/object/message.h"
#include "quorix/object/storage.h"

#include <gtest/gtest.h>

#include <cstring>

namespace Tessaly {
namespace {

using namespace Quorix;

// Takes over the reference that new or createObject came with, so the object is released when the
// AutoPtr goes out of scope.
template <class T>
AutoPtr<T> make(T* object) {
    return AutoPtr<T>::adopt(object);
}

// Checks each class record against the registry and then creates an object through it. The
// registry key is the persistent name where there is one: Boxed::Rect is found as "Rect", while
// Boxed::MouseEvent has none and is found under its full class name.
TEST(BoxedGuiTest, ClassRecords) {
    struct Case {
        MetaClass* record;
        const char* name;
        const char* persistentName;
        const char* key;
    };
    const Case cases[] = {
        {&Boxed::Rect::metaClass, "Boxed::Rect", "Rect", "Rect"},
        {&Boxed::Point::metaClass, "Boxed::Point", "Point", "Point"},
        {&Boxed::MouseEvent::metaClass, "Boxed::MouseEvent", nullptr, "Boxed::MouseEvent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.record->getName(), c.name);
        if (c.persistentName)
            EXPECT_STREQ(c.record->getPersistentName(), c.persistentName);
        else
            EXPECT_EQ(c.record->getPersistentName(), nullptr);
        EXPECT_EQ(ClassRegistry::instance().findClass(c.key), c.record);
        EXPECT_EQ(c.record->getParent(), &Object::metaClass);
        auto made = make(c.record->createObject());
        ASSERT_NE(made.get(), nullptr);
        EXPECT_TRUE(made->isClass(c.record));
    }
    // Walks a method table up to the entry whose name is null. A null table gives an empty list
    // too, so a class may have either no table or one with just the end mark.
    auto names = [](const MethodDefinition* methods) {
        std::vector<std::string> list;
        for (; methods && methods->name; methods++)
            list.push_back(methods->name);
        return list;
    };
    EXPECT_EQ(names(Boxed::Rect::metaClass.methods), (std::vector<std::string>{"equals", "pointInside", "clone"}));
    EXPECT_EQ(names(Boxed::Point::metaClass.methods), (std::vector<std::string>{"equals"}));
    EXPECT_TRUE(names(Boxed::MouseEvent::metaClass.methods).empty());
}

TEST(BoxedGuiTest, PointInsideTreatsRightAndBottomAsExclusive) {
    auto rect = make(new Boxed::Rect({10, 20, 30, 40}));
    struct Case {
        Variant argument;
        int64 expected;
    };
    // The boxed point loses its AutoPtr when the lambda returns, so the Variant's own reference
    // has to keep it alive for the table of cases.
    auto point = [](int32 x, int32 y) {
        auto boxed = make(new Boxed::Point({x, y}));
        Variant v;
        v.setObject(boxed->asUnknown());
        return v;
    };
    // Its left and top, (10, 20), would lie inside the tested rectangle. The 0 expected for it
    // therefore shows that the argument's class is checked, not just its first two numbers.
    auto otherRect = make(new Boxed::Rect({10, 20, 11, 21}));
    Variant rectArgument;
    rectArgument.setObject(otherRect->asUnknown());
    const Case cases[] = {
        {point(10, 20), 1},  // left, top
        {point(29, 39), 1},
        {point(30, 20), 0},  // right
        {point(10, 40), 0},  // bottom
        {point(9, 25), 0},
        {Variant(int32(5)), 0},  // not a point: handled, 0
        {rectArgument, 0},
        {Variant(), 0},
    };
    for (const Case& c : cases) {
        Variant result;
        Message message("pointInside", c.argument);
        // The call counts as handled even when the argument is no point; the refusal shows in the
        // result alone, as 0.
        EXPECT_TRUE(rect->invokeMethod(result, message));
        EXPECT_EQ(result.asLargeInt(), c.expected);
    }
}

// Compares by value: separate objects with the same numbers are equal, while a rectangle and a
// point are unequal although both begin with 1, 2. The same comparison is then called by name,
// where Rect and Point treat an unusable argument differently.
TEST(BoxedGuiTest, EqualsAsMethodAndOperation) {
    auto rect = make(new Boxed::Rect({1, 2, 3, 4}));
    auto same = make(new Boxed::Rect({1, 2, 3, 4}));
    auto other = make(new Boxed::Rect({1, 2, 3, 5}));
    auto point = make(new Boxed::Point({1, 2}));
    auto samePoint = make(new Boxed::Point({1, 2}));
    EXPECT_TRUE(rect->equals(*same));
    EXPECT_FALSE(rect->equals(*other));
    EXPECT_FALSE(rect->equals(*point));
    EXPECT_TRUE(point->equals(*samePoint));
    EXPECT_FALSE(point->equals(*rect));

    Variant result;
    Variant sameArgument;
    sameArgument.setObject(same->asUnknown());
    EXPECT_TRUE(rect->invokeMethod(result, Message("equals", sameArgument)));
    EXPECT_EQ(result.asLargeInt(), 1);
    // Empties the result so that the 1 from the call before can't pass for the next answer.
    result.clear();
    EXPECT_TRUE(rect->invokeMethod(result, Message("equals", Variant(int32(5)))));  // handled, 0
    // After the clear, an integer here means that the method stored a 0 itself and did not leave
    // the result empty.
    EXPECT_TRUE(result.isInt());
    EXPECT_EQ(result.asLargeInt(), 0);

    Variant pointArgument;
    pointArgument.setObject(samePoint->asUnknown());
    result.clear();
    EXPECT_TRUE(point->invokeMethod(result, Message("equals", pointArgument)));
    EXPECT_EQ(result.asLargeInt(), 1);
    result.clear();
    // Unlike Rect, which answers 0 to the same argument, Point reports the call as not handled.
    // Callers have to look at the return value before they read the result.
    EXPECT_FALSE(point->invokeMethod(result, Message("equals", Variant(int32(5)))));  // not handled
    // The argument is a valid point, so the call fails because of the name: pointInside is in
    // Rect's method table but not in Point's.
    EXPECT_FALSE(point->invokeMethod(result, Message("pointInside", pointArgument)));
    EXPECT_FALSE(rect->invokeMethod(result, Message("Equals", sameArgument)));  // exact names
}

TEST(BoxedGuiTest, CloneMethodGivesANewRectOwnedByTheResult) {
    auto rect = make(new Boxed::Rect({1, 2, 3, 4}));
    Variant result;
    ASSERT_TRUE(rect->invokeMethod(result, Message("clone")));
    ASSERT_TRUE(result.isObject());
    EXPECT_TRUE(result.isShared());
    // This pointer is borrowed from the result and stays valid as long as the result holds the
    // object.
    auto* copy = nativeCast<Boxed::Rect>(result.objectValue());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, rect.get());
    EXPECT_EQ(copy->value, Rect(1, 2, 3, 4));
    // The method hands its creation reference over to the result. A count of 2 would mean a
    // reference that nobody gives back, and the copy would outlive the result.
    EXPECT_EQ(copy->getRetainCount(), 1u);  // the result's reference only
}

// The cases run in order on the same two objects. The string case for "x" comes after -2 was
// stored there, so reading 0 shows that the unusable value was written as 0 and not ignored.
// Fractions are cut toward zero: 2.9 gives 2 and -2.9 gives -2.
TEST(BoxedGuiTest, PropertiesTakeIntegersAndCutNumbers) {
    auto point = make(new Boxed::Point());
    auto rect = make(new Boxed::Rect());
    struct Case {
        Object* object;
        const char* name;
        Variant value;
        int64 expected;
    };
    const Case cases[] = {
        {point.get(), "x", Variant(2.9), 2},
        {point.get(), "x", Variant(-2.9), -2},
        {point.get(), "y", Variant(int32(-7)), -7},
        {point.get(), "x", Variant("12"), 0},  // any other kind: 0
        {rect.get(), "left", Variant(int32(3)), 3},
        {rect.get(), "top", Variant(4.5), 4},
        {rect.get(), "right", Variant(int32(30)), 30},
        {rect.get(), "bottom", Variant(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Success depends on the property's name, not on the kind of the value: the string and the
        // empty Variant are accepted as well.
        EXPECT_TRUE(c.object->setProperty(c.name, c.value));
        Variant read;
        EXPECT_TRUE(c.object->getProperty(read, c.name));
        EXPECT_TRUE(read.isInt());
        EXPECT_EQ(read.asLargeInt(), c.expected);
    }
    Variant read;
    // Names that the class doesn't have are refused for writing and reading alike, and a point
    // doesn't answer to a rectangle's names.
    EXPECT_FALSE(point->setProperty("z", Variant(int32(1))));
    EXPECT_FALSE(point->getProperty(read, "left"));
    EXPECT_FALSE(rect->getProperty(read, "x"));
}

TEST(BoxedGuiTest, LoadAndSaveIntegerAttributes) {
    Attributes attributes;
    // The storage works on the attributes it is given a pointer to, so saved values can be read
    // there directly and loaded again through the same storage.
    Storage storage(&attributes);
    auto rect = make(new Boxed::Rect({-1, 2, 300, 40}));
    ASSERT_TRUE(rect->save(storage));
    EXPECT_EQ(attributes.getInt("left"), -1);
    EXPECT_EQ(attributes.getInt("bottom"), 40);
    auto loaded = make(new Boxed::Rect());
    ASSERT_TRUE(loaded->load(storage));
    EXPECT_EQ(loaded->value, Rect(-1, 2, 300, 40));

    Attributes pointAttributes;
    Storage pointStorage(&pointAttributes);
    pointAttributes.setInt("x", 5);  // "y" missing: 0
    // Starts with 9 in both fields so that the missing "y" is seen to overwrite the old value with
    // 0 instead of leaving it.
    auto point = make(new Boxed::Point({9, 9}));
    ASSERT_TRUE(point->load(pointStorage));
    EXPECT_EQ(point->value, Point(5, 0));
    ASSERT_TRUE(point->save(pointStorage));
    EXPECT_EQ(pointAttributes.getInt("y"), 0);

    String text;
    EXPECT_FALSE(rect->toString(text));
    EXPECT_FALSE(point->toString(text));
}

TEST(BoxedGuiTest, MouseEventLocationIsOneObjectWithTheCurrentPosition) {
    MouseEvent empty;
    auto boxed = make(new Boxed::MouseEvent(MouseEvent(MouseEvent::kMouseDown, {3, 4}, 0x49)));
    // A default event is not all zeros: it has a click count of 3 and a tail with all bits set.
    EXPECT_EQ(Boxed::MouseEvent().event.clickCount, 3u);
    EXPECT_EQ(Boxed::MouseEvent().event.tail, ~uint64(0));
    EXPECT_EQ(Boxed::MouseEvent().event.eventClass, uint32(kMouseEventClass));

    Variant first;
    ASSERT_TRUE(boxed->getProperty(first, "mouseLoc"));
    ASSERT_TRUE(first.isObject());
    EXPECT_TRUE(first.isShared());
    // The variable first holds its reference until the test ends, so the address can't be reused
    // and comparing against it later is meaningful.
    auto* location = nativeCast<Boxed::Point>(first.objectValue());
    ASSERT_NE(location, nullptr);
    EXPECT_EQ(location->value, Point(3, 4));

    // Moves the event behind the location object. The next read of mouseLoc brings that same
    // object up to date, so a script that kept the earlier value sees the new position too.
    boxed->event.where = {7, 8};
    Variant second;
    ASSERT_TRUE(boxed->getProperty(second, "mouseLoc"));
    EXPECT_EQ(nativeCast<Boxed::Point>(second.objectValue()), location);
    EXPECT_EQ(location->value, Point(7, 8));

    Variant modifier;
    ASSERT_TRUE(boxed->getProperty(modifier, "modifier"));
    // The event was made with 0x49; the property gives it without its lowest bit, hence 0x48.
    EXPECT_EQ(modifier.asLargeInt(), 0x48);
    // The modifier can be read but not set, and the position is offered as mouseLoc, not under the
    // field's name "where".
    EXPECT_FALSE(boxed->setProperty("modifier", Variant(int32(0))));
    EXPECT_FALSE(boxed->getProperty(modifier, "where"));

    // A clone makes its own location.
    auto copy = make(boxed->clone());
    auto* clone = dynamic_cast<Boxed::MouseEvent*>(copy.get());
    ASSERT_NE(clone, nullptr);
    Variant cloneLocation;
    ASSERT_TRUE(clone->getProperty(cloneLocation, "mouseLoc"));
    EXPECT_NE(nativeCast<Boxed::Point>(cloneLocation.objectValue()), location);
    // The clone copies the event as it is now, so its separate location object starts at the moved
    // position (7, 8).
    EXPECT_EQ(nativeCast<Boxed::Point>(cloneLocation.objectValue())->value, Point(7, 8));
    EXPECT_TRUE(boxed->equals(*boxed));
    // Both events hold the same data, yet they are unequal: mouse events compare by object, unlike
    // Rect and Point, which compare by value.
    EXPECT_FALSE(boxed->equals(*clone));  // identity
}

}  // namespace
}  // namespace Tessaly
