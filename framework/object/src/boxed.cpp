// Boxed values.
#include "quorix/object/boxed.h"
#include "quorix/object/attributes.h"
#include "quorix/object/message.h"
#include "quorix/object/storage.h"
#include "quorix/system/system.h"

#include <cstring>

namespace Quorix {

// Wraps plain values (an id, a variant, a string, a date and time) in objects, so that code
// working through Object can compare, hash, store, print or script them; a further class puts a
// replaceable IFormatter behind the same object interface. Calls by name arrive at invokeMethod,
// and names a class does not know go on to Object. Loading and saving go through the attribute
// list of a Storage, with one attribute per value, and a storage may have no such list. The method
// tables are hooked onto the metaclasses during static initialisation, before any of them can be
// looked up by name.
DEFINE_CLASS_PERSISTENT(Boxed::UID, Object, "UID")
DEFINE_CLASS_PERSISTENT(Boxed::Variant, Object, "Variant")
DEFINE_CLASS_PERSISTENT(Boxed::String, Object, "String")
DEFINE_CLASS_PERSISTENT(Boxed::DateTime, Object, "DateTime")
DEFINE_CLASS(Boxed::Formatter, Object)

namespace {

// The row of nulls ends the table. No length is handed over with the pointer below, so new rows
// must go above it.
constexpr MethodDefinition uidMethods[] = {
    {"equals", "id: UID | string", "bool"},
    {nullptr, nullptr, nullptr},
};
constexpr MethodDefinition dateTimeMethods[] = {
    {"toSeconds", nullptr, nullptr},
    {nullptr, nullptr, nullptr},
};
constexpr MethodDefinition formatterMethods[] = {
    {"print", "value: variant", "string"},
    {"scan", "value: string", "variant"},
    {nullptr, nullptr, nullptr},
};

// The comma expression runs the three assignments while this constant is initialised; the constant
// itself carries no information. Dynamic initialisation within one source file follows the order
// of definition, so this has to stay below the class definitions whose metaClass objects it writes
// to.
[[maybe_unused]] const bool boxedMethodsAttached =
    (Boxed::UID::metaClass.methods = uidMethods, Boxed::DateTime::metaClass.methods = dateTimeMethods,
     Boxed::Formatter::metaClass.methods = formatterMethods, true);

// A hash code folded into 0 .. size - 1 (0 for a size of 0).
int32 foldHash(uint32 hash, int32 size) {
    // A modulo by zero is undefined, so this test must come first.
    if (size == 0)
        return 0;
    // Clearing the top bit keeps the result non-negative as an int32. With hash 0x80000005 and
    // size 10, the mask leaves 5, and 5 % 10 gives 5. A negative size turns into an unsigned
    // divisor larger than any masked hash, so the hash then comes back unreduced.
    return static_cast<int32>((hash & 0x7FFFFFFFu) % static_cast<uint32>(size));
}

int32 sign(int32 value) {
    // Reduces any difference to -1, 0 or 1, so that -17 becomes -1.
    return value > 0 ? 1 : value < 0 ? -1 : 0;
}

// The string of a Variant; the empty String when it holds none.
String stringOf(const Variant& value) {
    return value.asString();
}

// An attribute as text: a string as it is, a number as its text, an object through its
// toString; empty when the storage has no such attribute.
String attributeText(const Storage& storage, const char* name) {
    String text;
    // Without an attribute list, text keeps its initial empty state, which callers receive like a
    // missing attribute.
    if (Attributes* attributes = storage.getAttributes())
        attributes->getString(name, text);
    return text;
}

// The field of a Boxed::DateTime named by a property, or null.
int32* dateTimeField(DateTime& value, const CString& name) {
    // Maps property names to pointers to members, so reading and writing share one list. The names
    // are what callers see and can differ from the member, as "ms" does for millisecond.
    static const struct {
        const char* name;
        int32 DateTime::*field;
    } fields[] = {{"year", &DateTime::year},     {"month", &DateTime::month},   {"day", &DateTime::day},
                  {"hour", &DateTime::hour},     {"minute", &DateTime::minute}, {"second", &DateTime::second},
                  {"ms", &DateTime::millisecond}};
    for (const auto& entry : fields) {
        // The match is exact and case-sensitive. The pointer returned leads into the caller's
        // value, so it is valid only as long as that object lives.
        if (std::strcmp(name.text(), entry.name) == 0)
            return &(value.*entry.field);
    }
    return nullptr;
}

}  // namespace

namespace Boxed {

//------------------------------------------------------------------------------------------
// Boxed::UID
//------------------------------------------------------------------------------------------

tresult UID::queryInterface(const Quorix::UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IBoxedUID)
    return Object::queryInterface(iid, object);
}

bool UID::equals(const Object& other) const {
    if (&other == this)
        return true;
    // The class test must precede the static_cast, which checks nothing itself.
    if (!other.canCast(&UID::metaClass))
        return false;
    return value == static_cast<const UID&>(other).value;
}

bool UID::load(const Storage& storage) {
    // Parsing decides the result: a missing attribute reaches fromString as empty text, and its
    // verdict is returned.
    return value.fromString(attributeText(storage, "uid"));
}

bool UID::save(const Storage& storage) const {
    Attributes* attributes = storage.getAttributes();
    if (!attributes)
        return false;
    // Inside this namespace plain String names the boxed class, so the underlying type needs its
    // Quorix prefix.
    Quorix::String text;
    value.toString(text);
    attributes->setString("uid", text);
    return true;
}

bool UID::toString(Quorix::String& text, int32) const {
    value.toString(text);
    return true;
}

int32 UID::getHashCode(int32 size) const {
    // Hashes the raw bytes of the id, which agrees with equals only while equal ids have identical
    // bytes.
    return foldHash(Hash(&value, sizeof value, 0), size);
}

bool UID::invokeMethod(Quorix::Variant& result, const IMessage& message) {
    if (!isMessageID(message, "equals"))
        return Object::invokeMethod(result, message);
    const Quorix::Variant& argument = message.getArg(0);
    bool same = false;
    // Text that does not parse as an id answers "not equal"; the call itself still succeeds.
    if (argument.isString()) {
        Quorix::UID other;
        if (other.fromString(argument.asString()))
            same = other == value;
    } else if (argument.isObject()) {
        Object* other = nativeObjectCast(argument.objectValue());
        same = other && equals(*other);
    } else {
        // An argument that is neither string nor object fails the call and leaves result
        // untouched.
        return false;
    }
    result = int32(same ? 1 : 0);
    return true;
}

//------------------------------------------------------------------------------------------
// Boxed::Variant
//------------------------------------------------------------------------------------------

tresult Variant::queryInterface(const Quorix::UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IBoxedVariant)
    return Object::queryInterface(iid, object);
}

bool Variant::equals(const Object& other) const {
    if (&other == this)
        return true;
    if (!other.canCast(&Variant::metaClass))
        return false;
    const Quorix::Variant& otherValue = static_cast<const Variant&>(other).value;
    // Two held objects are compared by their own equals, so distinct objects with the same content
    // can match. If either cannot be cast to a native object, the variants' own comparison
    // decides.
    if (value.isObject() && otherValue.isObject()) {
        Object* mine = nativeObjectCast(value.objectValue());
        Object* theirs = nativeObjectCast(otherValue.objectValue());
        if (mine && theirs)
            return mine->equals(*theirs);
    }
    return value == otherValue;
}

int32 Variant::compare(const Object& other) const {
    if (!other.canCast(&Variant::metaClass))
        return Object::compare(other);
    const Quorix::Variant& otherValue = static_cast<const Variant&>(other).value;
    if (value == otherValue)
        return 0;
    // Values that are neither equal nor greater count as less.
    return value > otherValue ? 1 : -1;
}

bool Variant::toString(Quorix::String& text, int32 flags) const {
    if (value.isObject()) {
        // Only a held object receives the flags; other values are printed without them.
        if (Object* object = nativeObjectCast(value.objectValue()))
            return object->toString(text, flags);
    }
    return value.toString(text);
}

bool VariantWithTitle::toString(Quorix::String& text, int32) const {
    text = title;
    return true;
}

//------------------------------------------------------------------------------------------
// Boxed::String
//------------------------------------------------------------------------------------------

bool String::equals(const Object& other) const {
    if (&other == this)
        return true;
    if (other.canCast(&String::metaClass))
        return text.compare(static_cast<const String&>(other).text) == 0;
    // A boxed Variant is also accepted, through its string and without converting numbers to text.
    if (other.canCast(&Variant::metaClass))
        return text.compare(stringOf(static_cast<const Variant&>(other).getValue())) == 0;
    return false;
}

int32 String::compare(const Object& other) const {
    if (other.canCast(&String::metaClass))
        return sign(text.compare(static_cast<const String&>(other).text));
    if (other.canCast(&Variant::metaClass))
        return sign(text.compare(stringOf(static_cast<const Variant&>(other).getValue())));
    return Object::compare(other);
}

bool String::load(const Storage& storage) {
    Quorix::Variant value;
    if (Attributes* attributes = storage.getAttributes())
        attributes->getAttribute(value, "text");
    // Reading a variant first lets an attribute that is not a string still load as text.
    value.toString(text);
    return true;
}

bool String::save(const Storage& storage) const {
    Attributes* attributes = storage.getAttributes();
    return attributes && attributes->setString("text", text);
}

bool String::toString(Quorix::String& result, int32) const {
    result = text;
    return true;
}

int32 String::getHashCode(int32 size) const {
    return foldHash(text.hashCode(), size);
}

//------------------------------------------------------------------------------------------
// Boxed::DateTime
//------------------------------------------------------------------------------------------

tresult DateTime::queryInterface(const Quorix::UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IBoxedDateTime)
    return Object::queryInterface(iid, object);
}

bool DateTime::equals(const Object& other) const {
    if (!other.canCast(&DateTime::metaClass))
        return &other == this;
    return value.toSeconds() == static_cast<const DateTime&>(other).value.toSeconds();
}

int32 DateTime::compare(const Object& other) const {
    if (!other.canCast(&DateTime::metaClass))
        return Object::compare(other);
    // Ordering is decided on whole seconds held as int64. Comparing, instead of returning the
    // difference, avoids narrowing: a gap of 4294967296 seconds cut to int32 would be 0 and look
    // equal.
    int64 mine = value.toSeconds();
    int64 theirs = static_cast<const DateTime&>(other).value.toSeconds();
    return mine > theirs ? 1 : mine < theirs ? -1 : 0;
}

bool DateTime::load(const Storage& storage) {
    // The outcome of the scan does not affect the return value, so loading reports true even when
    // the attribute is missing.
    scanPortableDateTime(value, attributeText(storage, "time"));
    return true;
}

bool DateTime::save(const Storage& storage) const {
    Attributes* attributes = storage.getAttributes();
    if (!attributes)
        return false;
    attributes->setString("time", printPortableDateTime(value));
    return true;
}

bool DateTime::getProperty(Quorix::Variant& result, const CString& name) {
    int32* field = dateTimeField(value, name);
    if (!field)
        return Object::getProperty(result, name);
    result = *field;
    return true;
}

// Writes straight into the field found by name. A number too wide for the field keeps its low 32
// bits, so 4294967298 is stored as 2.
bool DateTime::setProperty(const CString& name, const Quorix::Variant& v) {
    int32* field = dateTimeField(value, name);
    if (!field)
        return Object::setProperty(name, v);
    *field = static_cast<int32>(static_cast<uint32>(v.asLargeInt()));
    return true;
}

bool DateTime::invokeMethod(Quorix::Variant& result, const IMessage& message) {
    if (!isMessageID(message, "toSeconds"))
        return Object::invokeMethod(result, message);
    result = value.toSeconds();
    return true;
}

//------------------------------------------------------------------------------------------
// Boxed::Formatter
//------------------------------------------------------------------------------------------

Formatter::Formatter(IFormatter* formatter) : formatter(share(formatter)) {}

// The copy refers to the same wrapped formatter; the formatter itself is not duplicated.
Formatter::Formatter(const Formatter& other) : Object(other), IFormatter(), formatter(other.formatter) {}

void Formatter::setFormatter(IFormatter* newFormatter) {
    formatter = share(newFormatter);
}

tresult Formatter::queryInterface(const Quorix::UID& iid, void** object) {
    QUORIX_QUERY_INTERFACE(iid, object, IFormatter)
    return Object::queryInterface(iid, object);
}

int32 Formatter::getFlags() {
    // The wrapped formatter may be null, so each forwarding method has its own answer for that
    // case: here no flags, below false or a null name.
    return formatter ? formatter->getFlags() : 0;
}

bool Formatter::printString(Quorix::String& text, const Quorix::Variant& v) {
    return formatter && formatter->printString(text, v);
}

bool Formatter::scanString(Quorix::Variant& v, const Quorix::String& text) {
    return formatter && formatter->scanString(v, text);
}

const char* Formatter::getFactoryName() {
    return formatter ? formatter->getFactoryName() : nullptr;
}

// True means that the call was dispatched, not that the formatter managed to print or scan, since
// its own result is not passed on.
bool Formatter::invokeMethod(Quorix::Variant& result, const IMessage& message) {
    bool print = isMessageID(message, "print");
    if (!print && !isMessageID(message, "scan"))
        return Object::invokeMethod(result, message);
    if (!formatter)
        return false;
    if (print) {
        Quorix::String text;
        formatter->printString(text, message.getArg(0));
        result = text;
        // The text is local to this block, so share has to be called here, after the assignment
        // and before the text is destroyed.
        result.share();
    } else {
        Quorix::Variant value;
        formatter->scanString(value, stringOf(message.getArg(0)));
        result = value;
    }
    return true;
}

}  // namespace Boxed
}  // namespace Quorix
