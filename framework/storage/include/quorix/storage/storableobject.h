// An object that is stored as a whole file of its own: through IStorable, file code saves and
// loads it without knowing its format. StorableObject stores its state (its save and load
// through a Storage) as an XML archive whose root is named by its class; JsonStorableObject
// as one JSON object.
#pragma once

#include "quorix/istream.h"
#include "quorix/object/url.h"
#include "quorix/storage/archive.h"

namespace Quorix {

struct IStorable : IUnknown {
    QUORIX_DECLARE_IID(0x8C1E5A37, 0x4D92, 0x4B0E, 0xA6, 0x3F, 0x27, 0xB1, 0xD8, 0x64, 0x0C, 0x95)

    // The file type of the object's files; false when it has none.
    virtual bool getFormat(FileType& format) const = 0;
    // Writes the whole object to the stream / reads it back from there.
    virtual bool save(IStream& stream) const = 0;
    virtual bool load(IStream& stream) = 0;

protected:
    ~IStorable() = default;
};

class StorableObject : public Object, public IStorable {
public:
    DECLARE_CLASS(StorableObject, Object)

    StorableObject() = default;
    StorableObject(const StorableObject& other) : Object(other), IStorable() {}
    StorableObject& operator=(const StorableObject&) = delete;

    using Object::load;
    using Object::save;

    // IStorable: the XML file type; the object's state as the XML document whose root is its
    // class's persistent name (else its class name), read back from such a document only. A
    // class with a format of its own overrides all three.
    bool getFormat(FileType& format) const override;
    bool save(IStream& stream) const override;
    bool load(IStream& stream) override;

    // The file at a native Url. The object is saved in memory first: the file is created
    // or overwritten only when save succeeded, so a failed save leaves an existing file as
    // it was. Answers whether the save succeeded and the file took every byte.
    bool saveToFile(const IUrl& location) const;
    // False when the file cannot be opened, else the answer of load.
    bool loadFromFile(const IUrl& location);
    // Reads the XML form whatever the class's own format is.
    bool loadXmlFromFile(const IUrl& location);

    // Script methods "saveToFile" and "loadFromFile": argument 0 is a Url object; the
    // result is true or false (false also for any other argument).
    bool invokeMethod(Variant& result, const IMessage& message) override;

    // IUnknown: IStorable, then the interfaces of Object.
    QUORIX_UNKNOWN_FORWARD(Object)

    IStorable* asStorable() { return this; }

protected:
    // The classes that a stored document may create (none by default: lists and values
    // only).
    virtual const AllowedClasses& getAllowedClasses() const;

private:
    bool loadXml(IStream& stream);
};

// Stored as one JSON object whose members are the object's attributes.
class JsonStorableObject : public StorableObject {
public:
    DECLARE_CLASS(JsonStorableObject, StorableObject)

    using StorableObject::load;
    using StorableObject::save;

    // The JSON file type; the state as an indented JSON object without type ids.
    bool getFormat(FileType& format) const override;
    bool save(IStream& stream) const override;
    bool load(IStream& stream) override;
};

}  // namespace Quorix
