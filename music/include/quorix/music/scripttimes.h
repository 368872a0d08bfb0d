// Script faces of times: a media time ("MediaTime"), a musical position ("MusicalTime") and a
// list of time signatures. Scripts read and set their properties and call the media time's
// methods "as", "convert", "toMusicalTime" and "clone".
#pragma once

#include "quorix/music/mediatime.h"
#include "quorix/object/objectlist.h"

namespace Quorix {

class BoxedMediaTime : public Object {
public:
    DECLARE_CLASS(BoxedMediaTime, Object)

    BoxedMediaTime() = default;
    explicit BoxedMediaTime(const MediaTime& time) : time(time) {}
    BoxedMediaTime(const BoxedMediaTime& other) = default;

    MediaTime time;

    // Equal when the other's time in this format is this time; ordered by time; other objects
    // by identity and address.
    bool equals(const Object& other) const override;
    int32 compare(const Object& other) const override;
    // The context's text of the time (padded); the text unchanged without a context.
    bool toString(String& text, int32 flags = 0) const override;

    // "time", "format", "context", "seconds", "samples", "musical", "frames", "string".
    bool getProperty(Variant& value, const CString& name) override;
    bool setProperty(const CString& name, const Variant& value) override;
    bool invokeMethod(Variant& result, const IMessage& message) override;
};

class BoxedMusicalTime : public Object {
public:
    DECLARE_CLASS(BoxedMusicalTime, Object)

    BoxedMusicalTime() = default;
    BoxedMusicalTime(const BoxedMusicalTime& other) = default;

    MusicalPosition position;

    // "bar", "beat", "n16th", "remainder", "sign".
    bool getProperty(Variant& value, const CString& name) override;
    bool setProperty(const CString& name, const Variant& value) override;
};

// An owning list of time signature boxes.
class TimeSignatureCollection : public Object {
public:
    DECLARE_CLASS(TimeSignatureCollection, Object)

    TimeSignatureCollection() { list.setOwnsObjects(true); }
    TimeSignatureCollection(const TimeSignatureCollection& other) : Object(other), list(other.list) {}

    ObjectList list;
};

}  // namespace Quorix
