/*
 * Lets a script read, change and convert media times and musical positions by name. Each request
 * compares its name with literals in turn, and a name that matches none returns false, which
 * separates an unknown name from one that was handled. Numbers coming in pass through the small
 * converters at the top, which turn an unusable value into 0 instead of failing. Changes go
 * straight into the boxed value, so the next read, comparison or text sees them.
 */
#include "quorix/music/scripttimes.h"

#include "quorix/music/mediatimecontext.h"
#include "quorix/object/message.h"

namespace Quorix {

DEFINE_CLASS_PERSISTENT(BoxedMediaTime, Object, "MediaTime")
DEFINE_CLASS_PERSISTENT(BoxedMusicalTime, Object, "MusicalTime")
DEFINE_CLASS(TimeSignatureCollection, Object)

namespace {

// The methods a script host lists for a media time (names only).
constexpr MethodDefinition kBoxedMediaTimeMethods[] = {
    {"as", nullptr, nullptr},
    {"convert", nullptr, nullptr},
    {"toMusicalTime", nullptr, nullptr},
    {"clone", nullptr, nullptr},
    {nullptr, nullptr, nullptr},
};

// The constant exists for its initializer: during static initialization it stores the table in the
// meta class, and the comma operator then supplies true as the value.
[[maybe_unused]] const bool boxedMediaTimeMethodsAttached = (BoxedMediaTime::metaClass.methods = kBoxedMediaTimeMethods, true);

// A number from a script: a double as is, an integer converted; anything else 0.
double scriptNumber(const Variant& value) {
    return value.isInt() || value.isFloat() ? value.asDouble() : 0.0;
}

// An integer from a script: a double truncated toward zero (and bounded), an integer as is.
int32 scriptInteger(const Variant& value) {
    if (value.isInt())
        return value.asInt();
    if (value.isFloat()) {
        const double d = value.asDouble();
        // NaN is the one value unequal to itself and becomes 0. The bounds are tested before the
        // cast because converting a double outside the int32 range is undefined. So 2.9 gives 2,
        // -2.9 gives -2 and 1e12 gives INT32_MAX.
        return d != d ? 0 : d >= 2147483647.0 ? INT32_MAX : d <= -2147483648.0 ? INT32_MIN : int32(d);
    }
    return 0;
}

// A value that is not a number selects the format with the value 0, as scriptInteger returns 0 for
// it.
TimeFormat scriptFormat(const Variant& value) {
    return TimeFormat(scriptInteger(value));
}

}  // namespace

//------------------------------------------------------------------------------------------
// BoxedMediaTime
//------------------------------------------------------------------------------------------

bool BoxedMediaTime::equals(const Object& other) const {
    // The other time is first expressed in this one's format, so two times in different units can
    // be equal. The numbers must then match exactly, with no tolerance.
    if (const auto* box = dynamic_cast<const BoxedMediaTime*>(&other))
        return box->time.getAs(time.getFormat()) == time.getTime();
    return Object::equals(other);
}

int32 BoxedMediaTime::compare(const Object& other) const {
    if (const auto* box = dynamic_cast<const BoxedMediaTime*>(&other)) {
        // Equality is settled by equals, so that a result of 0 agrees with it. Unequal times give
        // 1 or -1.
        if (equals(other))
            return 0;
        return time > box->time ? 1 : -1;
    }
    return Object::compare(other);
}

// Text needs a context to format it. Without one the string is left as it came in and the call
// still reports success, so the "string" property then reads as an empty text.
bool BoxedMediaTime::toString(String& text, int32) const {
    if (const MediaTimeContext* context = time.getContext())
        context->format(text, time, TimeTextStyle::kPadded);
    return true;
}

bool BoxedMediaTime::getProperty(Variant& value, const CString& name) {
    if (name == CString("time")) {
        value = time.getTime();
    } else if (name == CString("format")) {
        value = int64(time.getFormat());
    } else if (name == CString("context")) {
        value = time.getContext() ? time.getContext()->asUnknown() : nullptr;
    } else if (name == CString("seconds")) {
        value = time.getSeconds();
    } else if (name == CString("samples")) {
        value = time.getSamples();
    } else if (name == CString("musical")) {
        value = time.getMusical();
    } else if (name == CString("frames")) {
        value = time.getFrames();
    } else if (name == CString("string")) {
        String text;
        toString(text);
        value.fromString(text);
    } else {
        return false;
    }
    return true;
}

bool BoxedMediaTime::setProperty(const CString& name, const Variant& value) {
    TimeFormat from = TimeFormats::kSeconds;
    if (name == CString("time")) {
        time.setTime(scriptNumber(value));
        return true;
    }
    if (name == CString("format")) {
        // Sets the format alone. The "convert" method is the one that recomputes the number first.
        time.setFormat(scriptFormat(value));
        return true;
    }
    if (name == CString("context")) {
        // A value that is not an object passes null on, which is how a script detaches the
        // context.
        auto* context = value.isObject() ? nativeCast<MediaTimeContext>(value.objectValue()) : nullptr;
        time.setContext(context);
        return true;
    }
    if (name == CString("string")) {
        // Parsing depends on the context. Without one the text is dropped, yet the result is still
        // true because the property name is known.
        if (const MediaTimeContext* context = time.getContext()) {
            String text;
            value.toString(text);
            context->parse(time, text);
        }
        return true;
    }
    if (name == CString("seconds"))
        from = TimeFormats::kSeconds;
    else if (name == CString("samples"))
        from = TimeFormats::kSamples;
    else if (name == CString("musical"))
        from = TimeFormats::kMusical;
    else if (name == CString("frames"))
        from = TimeFormats::kFrames;
    else
        return false;
    // The number is wrapped as a time in the named unit with this time's own context, so assign
    // receives its unit along with it.
    time.assign(MediaTime(time.getContext(), from, scriptNumber(value)));
    return true;
}

bool BoxedMediaTime::invokeMethod(Variant& result, const IMessage& message) {
    const CString& id = message.getID();
    if (id == CString("as")) {
        result = time.getAs(scriptFormat(message.getArg(0)));
    } else if (id == CString("convert")) {
        const TimeFormat format = scriptFormat(message.getArg(0));
        // The number must be converted before the format changes, since getAs reads it in the old
        // format.
        if (format != time.getFormat()) {
            time.setTime(time.getAs(format));
            time.setFormat(format);
        }
    } else if (id == CString("toMusicalTime")) {
        const Variant& argument = message.getArg(0);
        auto* box = argument.isObject() ? nativeCast<BoxedMusicalTime>(argument.objectValue()) : nullptr;
        // An argument of another kind leaves both the result and the argument alone. Otherwise the
        // result is 1 when a position was stored and 0 when there was no context.
        if (box) {
            // Without a context there is no position: the box is left as it is.
            const MediaTimeContext* context = time.getContext();
            if (context) {
                MusicalPosition position;
                context->getMusicalPosition(position, time);
                box->position = position;
            }
            result = int64(context ? 1 : 0);
        }
    } else if (id == CString("clone")) {
        // The local pointer gives up its reference at the end of this block, so the result has to
        // be shared before that.
        auto copy = adopt(new BoxedMediaTime(time));
        result = copy->asUnknown();
        result.share();  // the Variant holds a reference of its own
    } else {
        return false;
    }
    return true;
}

//------------------------------------------------------------------------------------------
// BoxedMusicalTime
//------------------------------------------------------------------------------------------

namespace {

// One lookup serves both reading and writing, so the two accept the same names. Scripts say
// "n16th" for the member called sixteenth. Null means an unknown name.
int32* fieldOf(MusicalPosition& position, const CString& name) {
    if (name == CString("bar"))
        return &position.bar;
    if (name == CString("beat"))
        return &position.beat;
    if (name == CString("n16th"))
        return &position.sixteenth;
    if (name == CString("remainder"))
        return &position.remainder;
    if (name == CString("sign"))
        return &position.sign;
    return nullptr;
}

}  // namespace

bool BoxedMusicalTime::getProperty(Variant& value, const CString& name) {
    int32* field = fieldOf(position, name);
    if (!field)
        return false;
    value = int64(*field);
    return true;
}

// Values are stored without a range check. A fraction is cut off, so 2.7 stores 2, and a value
// that is not a number stores 0.
bool BoxedMusicalTime::setProperty(const CString& name, const Variant& value) {
    int32* field = fieldOf(position, name);
    if (!field)
        return false;
    *field = scriptInteger(value);
    return true;
}

}  // namespace Quorix
