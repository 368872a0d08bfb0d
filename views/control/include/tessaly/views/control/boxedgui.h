// Rectangles, points and mouse events as script objects.
//
//   class               persistent name   script methods                  properties
//   Boxed::Rect         "Rect"            equals, pointInside, clone      left, top, right, bottom
//   Boxed::Point        "Point"           equals                          x, y
//   Boxed::MouseEvent   -                 -                               mouseLoc, modifier (read only)
#pragma once

#include "quorix/gui/events.h"
#include "quorix/object/object.h"

namespace Tessaly {
namespace Boxed {

class Rect : public Quorix::Object {
public:
    DECLARE_CLASS(Rect, Object)

    explicit Rect(const Quorix::Rect& value = Quorix::Rect()) : value(value) {}

    Quorix::Rect value;

    // Another Boxed::Rect (or derived) with the same four fields; else identity.
    bool equals(const Quorix::Object& other) const override;
    // Integer attributes "left", "top", "right", "bottom" (0 when missing).
    bool load(const Quorix::Storage& storage) override;
    bool save(const Quorix::OutputStorage& storage) const override;  // false: not supported
    bool save(const Quorix::Storage& storage) const override;
    bool toString(Quorix::String& text, Quorix::int32 flags = 0) const override;  // false

    // An integer sets its value, a floating-point number its value cut toward zero, anything
    // else 0.
    bool getProperty(Quorix::Variant& result, const Quorix::CString& name) override;
    bool setProperty(const Quorix::CString& name, const Quorix::Variant& v) override;
    // "equals"(object), "pointInside"(point): 1 or 0, always handled; "clone"(): a new
    // Boxed::Rect owned by the result.
    bool invokeMethod(Quorix::Variant& result, const Quorix::IMessage& message) override;
};

class Point : public Quorix::Object {
public:
    DECLARE_CLASS(Point, Object)

    explicit Point(const Quorix::Point& value = Quorix::Point()) : value(value) {}

    Quorix::Point value;

    bool equals(const Quorix::Object& other) const override;
    // Integer attributes "x", "y" (0 when missing).
    bool load(const Quorix::Storage& storage) override;
    bool save(const Quorix::OutputStorage& storage) const override;  // false: not supported
    bool save(const Quorix::Storage& storage) const override;
    bool toString(Quorix::String& text, Quorix::int32 flags = 0) const override;  // false

    bool getProperty(Quorix::Variant& result, const Quorix::CString& name) override;
    bool setProperty(const Quorix::CString& name, const Quorix::Variant& v) override;
    // "equals"(object): 1 or 0; not handled when the argument is no object.
    bool invokeMethod(Quorix::Variant& result, const Quorix::IMessage& message) override;
};

class MouseEvent : public Quorix::Object {
public:
    DECLARE_CLASS(MouseEvent, Object)

    explicit MouseEvent(const Quorix::MouseEvent& event = Quorix::MouseEvent()) : event(event) {}
    // A copy of the event; the copy makes its own location on first use.
    MouseEvent(const MouseEvent& other) : Object(other), event(other.event) {}

    Quorix::MouseEvent event;

    // "mouseLoc": the position as a Boxed::Point, the same object at every read (made at the
    // first), holding the position current at the read; "modifier": the modifier-key bits of the
    // key word. Read only.
    bool getProperty(Quorix::Variant& result, const Quorix::CString& name) override;
    bool setProperty(const Quorix::CString& name, const Quorix::Variant& v) override;

private:
    Quorix::AutoPtr<Point> location;
};

}  // namespace Boxed
}  // namespace Tessaly
