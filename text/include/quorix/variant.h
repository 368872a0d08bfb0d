// The system's tagged value.
#pragma once

#include "quorix/strings.h"

namespace Quorix {

class Variant {
public:
    enum Kind : uint16 { kEmpty = 0, kInt = 1, kFloat = 2, kString = 3, kObject = 4 };
    static constexpr uint16 kKindMask = 0x0F;
    static constexpr uint16 kShared = 0x10;  // the value holds its own reference
    static constexpr uint16 kBool = 0x20;    // the integer stands for a boolean

    Variant() {}  // user-provided, so that a const Variant may be default-initialized
    Variant(const char* asciiText);
    Variant(int32 v) { *this = v; }
    Variant(int64 v) : type(kInt), lValue(v) {}
    Variant(bool v) { *this = v; }
    Variant(double v) : type(kFloat), fValue(v) {}
    Variant(float v) { *this = v; }
    Variant(const String& s) : type(kString), string(s.getObject()) {}  // not shared
    Variant(IUnknown* object) { *this = object; }
    Variant(const Variant& other);
    ~Variant() {
        if (type & kShared)
            releaseHeld();
    }

    Variant& operator=(int32 v);
    Variant& operator=(int64 v) { return setInt(v); }
    Variant& operator=(bool v);
    Variant& operator=(double v);
    Variant& operator=(float v);
    Variant& operator=(const String& s);
    Variant& operator=(IUnknown* object);
    Variant& operator=(const Variant& other);

    Variant& setInt(int64 v);
    Variant& setBool(bool v);  // integer 0/1 with the boolean bit
    Variant& setObject(IUnknown* object);
    Variant& share();
    Variant& clear();
    Variant& fromString(const String& text);

    uint16 getType() const { return type; }
    void setType(uint16 t) { type = t; }
    Kind getKind() const { return static_cast<Kind>(type & kKindMask); }
    bool isShared() const { return (type & kShared) != 0; }
    bool isBoolValue() const { return (type & kBool) != 0; }
    bool isEmpty() const { return getKind() == kEmpty; }
    bool isInt() const { return getKind() == kInt; }
    bool isFloat() const { return getKind() == kFloat; }
    bool isString() const { return getKind() == kString; }
    bool isObject() const { return getKind() == kObject; }

    int64 intValue() const { return lValue; }
    double floatValue() const { return fValue; }
    IString* stringValue() const { return string; }
    IUnknown* objectValue() const { return object; }

    bool asBool() const;
    float asFloat() const;
    double asDouble() const;   // a double, an integer converted, else 0
    int32 asInt() const;       // asLargeInt clamped to the 32-bit range
    int64 asLargeInt() const;  // an integer, a double cut toward zero, else 0
    String asString() const;
    int64 parseLargeInt() const;
    bool toString(String& text) const;

    bool operator==(const Variant& other) const;
    bool operator!=(const Variant& other) const { return !(*this == other); }
    bool operator>(const Variant& other) const;
    bool operator<(const Variant& other) const;

private:
    void releaseHeld();
    IUnknown* pointerValue() const;           // the string or object, else null
    int32 order(const Variant& other) const;  // 1 greater, -1 less, 0 neither
    int64 rawValue() const;

    uint16 type = kEmpty;
    union {
        int64 lValue = 0;
        double fValue;
        IString* string;
        IUnknown* object;
    };
};

}  // namespace Quorix
