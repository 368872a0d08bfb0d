// Rectangles, points and mouse events as script objects.
#include "tessaly/views/control/boxedgui.h"

#include "quorix/object/attributes.h"
#include "quorix/object/message.h"
#include "quorix/object/storage.h"

#include <cstring>

namespace Tessaly {

using namespace Quorix;

// Lets scripts work with a rectangle, a point and a mouse event as objects with named properties
// and methods. A property name is mapped to an int32 inside the wrapped value, and reading and
// writing share that lookup, so both know the same names. Rectangles and points also load and save
// themselves as named integers in a storage's attributes. The method tables carry names alone;
// invokeMethod compares the message id itself and does the work. The mouse event cannot be written
// and hands out its position as a point object that it keeps.
DEFINE_CLASS_PERSISTENT(Boxed::Rect, Object, "Rect")
DEFINE_CLASS_PERSISTENT(Boxed::Point, Object, "Point")
DEFINE_CLASS(Boxed::MouseEvent, Object)

namespace {

// The row of nulls ends the table, as no length goes with it. A name added here also needs a
// branch in Rect::invokeMethod.
constexpr MethodDefinition rectMethods[] = {
    {"equals", nullptr, nullptr},
    {"pointInside", nullptr, nullptr},
    {"clone", nullptr, nullptr},
    {nullptr, nullptr, nullptr},
};
constexpr MethodDefinition pointMethods[] = {
    {"equals", nullptr, nullptr},
    {nullptr, nullptr, nullptr},
};

// The comma expression makes both assignments while the program's static objects are set up; the
// bool exists only to give them a place to run.
[[maybe_unused]] const bool boxedGuiMethodsAttached =
    (Boxed::Rect::metaClass.methods = rectMethods, Boxed::Point::metaClass.methods = pointMethods, true);

// An integer as it is, a floating-point number cut toward zero, anything else 0.
int32 propertyValue(const Variant& v) {
    if (v.isInt() || v.isFloat())
        return v.asInt();
    // Text or an object is written as 0 and not refused, so setProperty still returns true for it.
    return 0;
}

// The result points into rect itself, so a caller reads or writes the field through it while the
// rectangle lives. Names are case-sensitive; an unknown one gives null, which the callers turn
// into false.
int32* rectField(Quorix::Rect& rect, const CString& name) {
    const char* text = name.text();
    if (std::strcmp(text, "left") == 0)
        return &rect.left;
    if (std::strcmp(text, "top") == 0)
        return &rect.top;
    if (std::strcmp(text, "right") == 0)
        return &rect.right;
    if (std::strcmp(text, "bottom") == 0)
        return &rect.bottom;
    return nullptr;
}

int32* pointField(Quorix::Point& point, const CString& name) {
    const char* text = name.text();
    if (std::strcmp(text, "x") == 0)
        return &point.x;
    if (std::strcmp(text, "y") == 0)
        return &point.y;
    return nullptr;
}

int32 storedInt(const Storage& storage, const char* name) {
    Attributes* attributes = storage.getAttributes();
    int32 value = 0;
    // Set back to 0 so that the result does not depend on what a failed getInt leaves in value.
    if (attributes && !attributes->getInt(name, value))
        value = 0;
    return value;
}

}  // namespace

namespace Boxed {

//------------------------------------------------------------------------------------------
// Boxed::Rect
//------------------------------------------------------------------------------------------

bool Rect::equals(const Object& other) const {
    // The class check must come before the static_cast below; an object of another class is left
    // to the base comparison.
    if (!other.canCast(&Rect::metaClass))
        return Object::equals(other);
    return value == static_cast<const Rect&>(other).value;
}

bool Rect::load(const Storage& storage) {
    // Missing attributes count as 0, so loading succeeds in every case: a storage with only right
    // = 10 and bottom = 5 gives {0, 0, 10, 5}.
    value = {storedInt(storage, "left"), storedInt(storage, "top"), storedInt(storage, "right"),
             storedInt(storage, "bottom")};
    return true;
}

bool Rect::save(const OutputStorage&) const {
    return false;
}

bool Rect::save(const Storage& storage) const {
    Attributes* attributes = storage.getAttributes();
    if (!attributes)
        return false;
    // These names must stay the same as those in load, or saved edges come back as 0.
    attributes->setInt("left", value.left);
    attributes->setInt("top", value.top);
    attributes->setInt("right", value.right);
    attributes->setInt("bottom", value.bottom);
    return true;
}

bool Rect::toString(Quorix::String&, int32) const {
    return false;
}

bool Rect::getProperty(Variant& result, const CString& name) {
    int32* field = rectField(value, name);
    if (!field)
        return false;
    result = *field;
    return true;
}

// An unknown name returns false and leaves the rectangle as it was. Setting "left" to 7.9 stores
// 7.
bool Rect::setProperty(const CString& name, const Variant& v) {
    int32* field = rectField(value, name);
    if (!field)
        return false;
    *field = propertyValue(v);
    return true;
}

bool Rect::invokeMethod(Variant& result, const IMessage& message) {
    const CString& id = message.getID();
    if (std::strcmp(id.text(), "equals") == 0) {
        const Variant& argument = message.getArg(0);
        // An argument that is no object, or no native one, leaves other null: the script gets 0,
        // and the call still counts as handled.
        Object* other = argument.isObject() ? nativeObjectCast(argument.objectValue()) : nullptr;
        result = int32(other && equals(*other) ? 1 : 0);
        return true;
    }
    if (std::strcmp(id.text(), "pointInside") == 0) {
        const Variant& argument = message.getArg(0);
        Point* point = argument.isObject() ? nativeCast<Point>(argument.objectValue()) : nullptr;
        result = int32(point && value.pointInside(point->value) ? 1 : 0);
        return true;
    }
    if (std::strcmp(id.text(), "clone") == 0) {
        // The clone takes the edges as they are now; later changes to one rectangle do not reach
        // the other.
        auto copy = AutoPtr<Rect>::adopt(new Rect(value));
        if (!copy)
            return false;
        result.setObject(copy->asUnknown());
        return true;
    }
    return false;
}

//------------------------------------------------------------------------------------------
// Boxed::Point
//------------------------------------------------------------------------------------------

bool Point::equals(const Object& other) const {
    if (!other.canCast(&Point::metaClass))
        return Object::equals(other);
    return value == static_cast<const Point&>(other).value;
}

bool Point::load(const Storage& storage) {
    value = {storedInt(storage, "x"), storedInt(storage, "y")};
    return true;
}

bool Point::save(const OutputStorage&) const {
    return false;
}

bool Point::save(const Storage& storage) const {
    Attributes* attributes = storage.getAttributes();
    if (!attributes)
        return false;
    attributes->setInt("x", value.x);
    attributes->setInt("y", value.y);
    return true;
}

bool Point::toString(Quorix::String&, int32) const {
    return false;
}

bool Point::getProperty(Variant& result, const CString& name) {
    int32* field = pointField(value, name);
    if (!field)
        return false;
    result = *field;
    return true;
}

bool Point::setProperty(const CString& name, const Variant& v) {
    int32* field = pointField(value, name);
    if (!field)
        return false;
    *field = propertyValue(v);
    return true;
}

bool Point::invokeMethod(Variant& result, const IMessage& message) {
    if (std::strcmp(message.getID().text(), "equals") != 0)
        return false;
    const Variant& argument = message.getArg(0);
    // Here an argument that is no object makes the call unhandled, whereas Rect's "equals" answers
    // 0 for it.
    if (!argument.isObject())
        return false;
    Object* other = nativeObjectCast(argument.objectValue());
    result = int32(other && equals(*other) ? 1 : 0);
    return true;
}

//------------------------------------------------------------------------------------------
// Boxed::MouseEvent
//------------------------------------------------------------------------------------------

bool MouseEvent::getProperty(Variant& result, const CString& name) {
    if (std::strcmp(name.text(), "mouseLoc") == 0) {
        if (!location)
            location = AutoPtr<Point>::adopt(new Point(event.where));
        if (!location)
            return false;
        // The point object is made once and handed out at each read, so its value is refreshed
        // first. A script that sets x on it changes neither the event nor what the next read of
        // "mouseLoc" gives.
        location->value = event.where;
        result.setObject(location->asUnknown());
        return true;
    }
    if (std::strcmp(name.text(), "modifier") == 0) {
        // Key bits outside the mask are dropped, so the result is 0 when none of the masked bits
        // is set.
        result = int32(event.keys & kModifierMask);
        return true;
    }
    return false;
}

bool MouseEvent::setProperty(const CString&, const Variant&) {
    return false;
}

}  // namespace Boxed
}  // namespace Tessaly
