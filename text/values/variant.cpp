// Variant: the tagged value.
#include "quorix/quorixtext.h"
#include "quorix/saturate.h"

#include <cmath>
#include <cstring>

namespace Quorix {

namespace {

// The part of the type word that operator== requires to be the same on both sides.
constexpr uint16 kHighByte = 0xFF00;

// True when this value owns a reference it must release. Without kShared a string or object
// pointer is only borrowed, and copying or overwriting the value leaves its count alone.
bool holdsObject(uint16 type) {
    uint16 kind = type & Variant::kKindMask;
    return (type & Variant::kShared) && (kind == Variant::kString || kind == Variant::kObject);
}

// Compares two string values (null counts as the empty text) as the string object does,
// case-sensitive with the invariant locale.
int32 compareStrings(IString* a, IString* b) {
    IString* empty = GetEmptyString();
    if (!a)
        a = empty;
    if (!b)
        b = empty;
    return a->compare(b, 0);
}

}  // namespace

// A null or empty text, a failed clone and a failed append all end with the common empty string.
Variant::Variant(const char* asciiText) {
    AutoPtr<IString> text;
    if (asciiText && asciiText[0] != 0) {
        // The empty string object is shared, so the text is appended to a clone of it.
        text = adopt(GetEmptyString()->clone());
        if (text && text->appendCString(Encoding::kASCII, asciiText, -1) != kResultOk)
            text.reset();
    }
    if (!text)
        text = Quorix::share(GetEmptyString());
    type = kString | kShared;
    // The reference held by text passes to the value, which is why the type carries kShared.
    string = text.detach();
}

Variant::Variant(const Variant& other) : type(other.type) {
    // Copies the bits whichever member is in use. A shared pointer then gets a reference of its
    // own, while a borrowed one stays borrowed.
    std::memcpy(&lValue, &other.lValue, sizeof lValue);
    if (holdsObject(type))
        if (IUnknown* held = pointerValue())
            held->retain();
}

// Ignores kShared, so that share() can also reach a borrowed pointer.
IUnknown* Variant::pointerValue() const {
    if (getKind() == kString)
        return string;
    if (getKind() == kObject)
        return object;
    return nullptr;
}

// Leaves type and pointer as they were. A caller must overwrite both straight afterwards, or the
// same reference would be released twice.
void Variant::releaseHeld() {
    if (holdsObject(type))
        if (IUnknown* held = pointerValue())
            held->release();
}

Variant& Variant::operator=(int32 v) {
    return setInt(v);
}

Variant& Variant::setInt(int64 v) {
    releaseHeld();
    type = kInt;
    lValue = v;
    return *this;
}

Variant& Variant::operator=(bool v) {
    return setInt(v ? 1 : 0);
}

Variant& Variant::setBool(bool v) {
    setInt(v ? 1 : 0);
    // Set after setInt, which stores plain kInt and would wipe the kBool mark.
    type = kInt | kBool;
    return *this;
}

Variant& Variant::operator=(double v) {
    releaseHeld();
    type = kFloat;
    fValue = v;
    return *this;
}

Variant& Variant::operator=(float v) {
    return operator=(static_cast<double>(v));
}

// Borrows the string object without retaining it, so it must outlive this value unless share() is
// called.
Variant& Variant::operator=(const String& s) {
    IString* text = s.getObject();
    releaseHeld();
    type = kString;
    string = text;
    return *this;
}

// Borrows o, as the String assignment does; setObject is the variant that takes a reference.
Variant& Variant::operator=(IUnknown* o) {
    releaseHeld();
    type = kObject;
    object = o;
    return *this;
}

Variant& Variant::operator=(const Variant& other) {
    if (&other == this)
        return *this;
    // Type and bits are read first, because releaseHeld may destroy an object that other lives in.
    uint16 newType = other.type;
    int64 newValue = other.rawValue();
    // Take the new reference before giving up the old one: both may be the same object.
    if (holdsObject(newType))
        if (IUnknown* held = other.pointerValue())
            held->retain();
    releaseHeld();
    type = newType;
    std::memcpy(&lValue, &newValue, sizeof lValue);
    return *this;
}

Variant& Variant::setObject(IUnknown* o) {
    // Retained before the release, since o may be the object already held with its last reference.
    if (o)
        o->retain();
    releaseHeld();
    type = kObject | kShared;
    object = o;
    return *this;
}

Variant& Variant::share() {
    // The flag makes a second call harmless: the reference is taken once. For a number only the
    // flag is set, and holdsObject still answers false.
    if (!(type & kShared)) {
        if (IUnknown* referred = pointerValue())
            referred->retain();
        type |= kShared;
    }
    return *this;
}

Variant& Variant::clear() {
    releaseHeld();
    type = kEmpty;
    lValue = 0;
    return *this;
}

Variant& Variant::fromString(const String& text) {
    // Clearing first means that a parse which assigns nothing leaves the value empty. The closing
    // share() takes a reference if the parse left a borrowed pointer.
    clear();
    ParseVariantString(*this, text);
    return share();
}

int64 Variant::rawValue() const {
    int64 bits;
    // Reads the storage as plain bits, whichever member was written last.
    std::memcpy(&bits, &lValue, sizeof bits);
    return bits;
}

// A float counts by its integer part, so 0.5 is false. Strings and objects are false whatever they
// contain; the numeric getters below likewise give 0 for them.
bool Variant::asBool() const {
    switch (getKind()) {
        case kInt:
            return lValue != 0;
        case kFloat:
            return truncateToInt64(fValue) != 0;
        default:
            return false;
    }
}

float Variant::asFloat() const {
    switch (getKind()) {
        case kInt:
            return static_cast<float>(lValue);
        case kFloat:
            return static_cast<float>(fValue);
        default:
            return 0.0f;
    }
}

double Variant::asDouble() const {
    switch (getKind()) {
        case kInt:
            return static_cast<double>(lValue);
        case kFloat:
            return fValue;
        default:
            return 0.0;
    }
}

int64 Variant::asLargeInt() const {
    switch (getKind()) {
        case kInt:
            return lValue;
        case kFloat:
            return truncateToInt64(fValue);
        default:
            return 0;
    }
}

int32 Variant::asInt() const {
    return saturateCast<int32>(asLargeInt());
}

String Variant::asString() const {
    if (getKind() != kString || !string)
        return String();
    string->retain();
    return String(string);
}

// Differs from asLargeInt in the default case: a string is converted, so "42" gives 42, and a text
// that is no integer gives 0.
int64 Variant::parseLargeInt() const {
    switch (getKind()) {
        case kInt:
            return lValue;
        case kFloat:
            return truncateToInt64(fValue);
        default: {
            String text;
            toString(text);
            int64 value = 0;
            return text.getIntValue(value) ? value : 0;
        }
    }
}

bool Variant::toString(String& text) const {
    switch (getKind()) {
        case kString:
            // Through a value of its own: text may be the very String this value refers to.
            text = asString();
            break;
        case kObject: {
            // Looked up on the first use and kept for later calls.
            static const String& objectText = GetConstantString("[OBJECT]");
            text = objectText;
            break;
        }
        case kInt:
            text.empty();
            text.appendIntValue(lValue, -1);
            break;
        case kFloat:
            text.empty();
            text.appendFloatValue(fValue, -1);
            break;
        default:
            text.empty();
            break;
    }
    return true;
}

bool Variant::operator==(const Variant& other) const {
    // Values whose high type bytes differ are unequal, even when the numbers match.
    if ((type & kHighByte) != (other.type & kHighByte))
        return false;
    Kind kind = getKind();
    Kind otherKind = other.getKind();
    if (kind == otherKind) {
        switch (kind) {
            case kInt:
                return lValue == other.lValue;
            case kFloat:
                // NaN is equal to NaN only, never to a number.
                if (std::isnan(fValue) || std::isnan(other.fValue))
                    return std::isnan(fValue) && std::isnan(other.fValue);
                // With NaN out of the way this is plain equality, so 0.0 equals -0.0 although
                // their bits differ.
                return !(fValue < other.fValue) && !(fValue > other.fValue);
            case kString:
                return compareStrings(string, other.string) == 0;
            default:
                // Objects are equal only when they are the same object, as the pointer bits are
                // compared.
                return rawValue() == other.rawValue();
        }
    }
    // An integer and a double meet as single-precision floats.
    if ((kind == kInt || kind == kFloat) && (otherKind == kInt || otherKind == kFloat))
        return asFloat() == other.asFloat();
    return false;
}

int32 Variant::order(const Variant& other) const {
    Kind kind = getKind();
    Kind otherKind = other.getKind();
    // Compares instead of subtracting, which could overflow. NaN is neither above nor below, so it
    // yields 0 here although operator== calls it unequal to a number.
    auto sign = [](auto a, auto b) -> int32 { return a > b ? 1 : (a < b ? -1 : 0); };
    if (kind == otherKind) {
        switch (kind) {
            case kInt:
                return sign(lValue, other.lValue);
            case kFloat:
                return sign(fValue, other.fValue);
            case kString:
                return compareStrings(string, other.string);
            case kObject:
                // Ordering by address is stable while the objects live but says nothing about
                // their contents.
                return sign(reinterpret_cast<uintptr_t>(object), reinterpret_cast<uintptr_t>(other.object));
            default:
                return 0;
        }
    }
    // A string or object counts as 0.0 against a float, so any string sorts below 1.5 and above
    // -1.5.
    if (kind == kFloat || otherKind == kFloat)
        return sign(asDouble(), other.asDouble());
    // The side that is no string is passed as null and counts as the empty text: 5 against "a" is
    // compared as "" against "a".
    if (kind == kString || otherKind == kString)
        return compareStrings(kind == kString ? string : nullptr,
                              otherKind == kString ? other.string : nullptr);
    // Reached for mixed kinds with neither float nor string, which are ordered by their stored
    // bits as signed integers.
    return sign(rawValue(), other.rawValue());
}

bool Variant::operator>(const Variant& other) const {
    return order(other) > 0;
}

bool Variant::operator<(const Variant& other) const {
    return order(other) < 0;
}

}  // namespace Quorix
