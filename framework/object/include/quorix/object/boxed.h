// Boxed values: Objects that hold one plain value, so that the value can travel where
// only objects go (a Variant's object reference, containers, archives, scripts).
//
//   class              persistent name   own interface    script methods
//   Boxed::UID         "UID"             IBoxedUID        equals(id: UID | string)
//   Boxed::Variant     "Variant"         IBoxedVariant    -
//   Boxed::String      "String"          -                -
//   Boxed::DateTime    "DateTime"        IBoxedDateTime   toSeconds(); properties year,
//                                                         month, day, hour, minute,
//                                                         second, ms
//   Boxed::Formatter   -                 IFormatter       print(value), scan(text)
//
// Boxed::VariantWithTitle is a Boxed::Variant (and reports itself as one) that prints a
// title instead of its value; its clone is a plain Boxed::Variant.
#pragma once

#include "quorix/object/datetime.h"
#include "quorix/object/formatter.h"
#include "quorix/object/object.h"

namespace Quorix {

struct IBoxedUID : IUnknown {
    QUORIX_DECLARE_IID(0xCE2D68EA, 0x63F6, 0x4587, 0xA6, 0x80, 0x5F, 0x9E, 0xBA, 0x2E, 0xF0, 0xB4)

    virtual void setUID(const UID& value) = 0;
    virtual void getUID(UID& value) = 0;

protected:
    ~IBoxedUID() = default;
};

// Values are set and read with Variant assignment: what the source owned is shared.
struct IBoxedVariant : IUnknown {
    QUORIX_DECLARE_IID(0xBC561730, 0x096D, 0x4FB9, 0xB6, 0xC1, 0xF1, 0x52, 0xA9, 0x8E, 0xEE, 0x7C)

    virtual void setVariant(const Variant& value) = 0;
    virtual void getVariant(Variant& value) = 0;

protected:
    ~IBoxedVariant() = default;
};

namespace Boxed {

class UID : public Object, public IBoxedUID {
public:
    DECLARE_CLASS(UID, Object)

    explicit UID(const Quorix::UID& value = Quorix::UID()) : value(value) {}

    const Quorix::UID& getValue() const { return value; }

    QUORIX_UNKNOWN_FORWARD(Object)

    // IBoxedUID
    void setUID(const Quorix::UID& uid) override { value = uid; }
    void getUID(Quorix::UID& uid) override { uid = value; }

    // Equal to another Boxed::UID of the same id.
    bool equals(const Object& other) const override;
    // Attribute "uid": the text form. A malformed text loads nothing and answers false.
    bool load(const Storage& storage) override;
    using Object::save;
    bool save(const Storage& storage) const override;
    bool toString(Quorix::String& text, int32 flags = 0) const override;
    int32 getHashCode(int32 size) const override;
    // "equals": a string argument is read as the text form (unreadable: 0), an object is
    // compared with equals; the result is 0 or 1. Other arguments fail the call.
    bool invokeMethod(Quorix::Variant& result, const IMessage& message) override;

private:
    Quorix::UID value;
};

class Variant : public Object, public IBoxedVariant {
public:
    DECLARE_CLASS(Variant, Object)

    Variant() = default;
    explicit Variant(const Quorix::Variant& value) : value(value) {}

    const Quorix::Variant& getValue() const { return value; }

    QUORIX_UNKNOWN_FORWARD(Object)

    // IBoxedVariant
    void setVariant(const Quorix::Variant& v) override { value = v; }
    void getVariant(Quorix::Variant& v) override { v = value; }

    // Two held objects compare with their own equals; else Variant equality.
    bool equals(const Object& other) const override;
    // Against another Boxed::Variant by value (0, 1 when this one is greater, else -1);
    // against anything else by address.
    int32 compare(const Object& other) const override;
    // A held object's own text, else the Variant's text form.
    bool toString(Quorix::String& text, int32 flags = 0) const override;

protected:
    Quorix::Variant value;
};

class VariantWithTitle : public Variant {
public:
    VariantWithTitle(const Quorix::Variant& value, const Quorix::String& title)
        : Variant(value), title(title) {}

    const Quorix::String& getTitle() const { return title; }
    bool toString(Quorix::String& text, int32 flags = 0) const override;

private:
    Quorix::String title;
};

class String : public Object {
public:
    DECLARE_CLASS(String, Object)

    String() = default;
    explicit String(const Quorix::String& text) : text(text) {}

    const Quorix::String& getText() const { return text; }
    void setText(const Quorix::String& newText) { text = newText; }

    // Equal to a Boxed::String of the same text, and to a Boxed::Variant whose string
    // (the empty one for a Variant without a string) is the same text.
    bool equals(const Object& other) const override;
    int32 compare(const Object& other) const override;
    // Attribute "text"; a stored number loads as its decimal text, a missing one as "".
    bool load(const Storage& storage) override;
    using Object::save;
    bool save(const Storage& storage) const override;
    bool toString(Quorix::String& result, int32 flags = 0) const override;
    int32 getHashCode(int32 size) const override;

private:
    Quorix::String text;
};

class DateTime : public Object, public IBoxedDateTime {
public:
    DECLARE_CLASS(DateTime, Object)

    explicit DateTime(const Quorix::DateTime& value = Quorix::DateTime()) : value(value) {}

    const Quorix::DateTime& getValue() const { return value; }

    QUORIX_UNKNOWN_FORWARD(Object)

    // IBoxedDateTime
    void setDateTime(const Quorix::DateTime& v) override { value = v; }
    void getDateTime(Quorix::DateTime& v) override { v = value; }

    // Boxes compare by DateTime::toSeconds (milliseconds do not count).
    bool equals(const Object& other) const override;
    int32 compare(const Object& other) const override;
    // Attribute "time" in the portable form. Loading reads every field: a missing or
    // unreadable text gives 0000-00-00 00:00:00.000.
    bool load(const Storage& storage) override;
    using Object::save;
    bool save(const Storage& storage) const override;

    bool getProperty(Quorix::Variant& result, const CString& name) override;
    // The field becomes the integer of the value (an integer's low 32 bits, a double cut
    // toward zero, else 0).
    bool setProperty(const CString& name, const Quorix::Variant& v) override;
    // "toSeconds": the ordering key as a 64-bit integer.
    bool invokeMethod(Quorix::Variant& result, const IMessage& message) override;

private:
    Quorix::DateTime value;
};

// Stands wherever a formatter is expected: its IFormatter operations forward to the held
// formatter. Without one it prints and reads nothing and its script methods fail.
class Formatter : public Object, public IFormatter {
public:
    DECLARE_CLASS(Formatter, Object)

    // Shares formatter (adds a reference of its own).
    explicit Formatter(IFormatter* formatter = nullptr);
    Formatter(const Formatter& other);

    IFormatter* getFormatter() const { return formatter.get(); }
    void setFormatter(IFormatter* newFormatter);  // shares the new one

    QUORIX_UNKNOWN_FORWARD(Object)

    // IFormatter
    int32 getFlags() override;
    bool printString(Quorix::String& text, const Quorix::Variant& v) override;
    bool scanString(Quorix::Variant& v, const Quorix::String& text) override;
    const char* getFactoryName() override;

    // "print"(value) gives the text, "scan"(text) the value read (empty when it does not
    // read).
    bool invokeMethod(Quorix::Variant& result, const IMessage& message) override;

private:
    AutoPtr<IFormatter> formatter;
};

}  // namespace Boxed
}  // namespace Quorix
