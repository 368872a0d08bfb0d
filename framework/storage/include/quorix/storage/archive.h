// Archives: the base of the four formats (XML, binary, JSON, UBJSON) that translate whole
// attribute lists to a byte stream and back, and the list of classes that a load may create.
//
// An archive is made on the caller's stack for one load or save; the caller opens the stream
// before and releases it after. Objects never meet the format: saveObject and loadObject put
// the object's attribute list (a Storage) between the object and the archive.
//
//     XmlArchive archive(stream);
//     archive.flags = Archive::kDeclareNamespace;
//     archive.saveObject("Settings", settings);
//     ...
//     XmlArchive reader(stream);
//     reader.loadObject("Settings", settings, AllowedClasses(&Settings::Section::metaClass));
#pragma once

#include "quorix/autoptr.h"
#include "quorix/containers.h"
#include "quorix/error.h"
#include "quorix/istream.h"
#include "quorix/object/object.h"
#include "quorix/strings.h"

#include <initializer_list>

namespace Quorix {

class Attributes;
class AttributeQueue;
struct IAttributeList;

// The stored classes that a load may create by name: every class derived from one of the
// base classes (the base included), and every class whose persistent name (else class name)
// is one of the names. Attribute lists (Attributes and derived classes, which take the entries
// read as they are), attribute queues and their Attribute entries are data, not classes:
// every load reads them. A stored class outside the list counts as unknown to the load.
class AllowedClasses {
public:
    AllowedClasses() = default;  // no class
    explicit AllowedClasses(const MetaClass* baseClass) { addBaseClass(baseClass); }
    // The texts are kept, not copied: literals of the program.
    AllowedClasses(std::initializer_list<const char*> names);

    AllowedClasses& addBaseClass(const MetaClass* baseClass);
    AllowedClasses& addName(const char* name);

    bool allows(const MetaClass* record) const;

private:
    Vector<const MetaClass*> baseClasses;
    Vector<const char*> names;
};

class Archive {
public:
    enum Format : int32 { kXmlFormat = 0, kBinaryFormat = 1, kJsonFormat = 2, kUBJsonFormat = 3 };

    // Option bits of flags; each format reads its own (the others have no effect).
    enum Flags : int32 {
        kKeepText = 1,          // XML: element text kept under "CDATA" and written back
        kUtf8Text = 2,          // XML: that text as UTF-8 instead of UTF-16 units
        kCompact = 2,           // JSON: no line breaks, no indentation
        kDeclareNamespace = 4,  // XML: the root element declares the prefix "x"
        kTypeIds = 4,           // JSON, UBJSON: objects carry "__typeid" and are recreated
        kTolerateErrors = 8,    // XML: a malformed document still loads what was read
        kDoublePrecision = 8,   // UBJSON: doubles as 64-bit values
        kQuietParser = 16       // XML: the parser composes no error message
    };

    // Objects, lists and queues nest at most this deep in a document, the root list
    // counting as the first level: a deeper document fails to load, a deeper list to save.
    static constexpr int32 kMaxDepth = 256;

    // The stream is not retained; the context (may be null) is.
    explicit Archive(IStream* stream, IAttributeList* context = nullptr);
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;
    virtual ~Archive();

    virtual int32 getFormat() const = 0;
    // True when nested objects are stored without their class names, so that an object
    // must create its children itself.
    virtual bool omitsTypeIds() const { return false; }
    // Writes the list as the whole document.
    virtual bool save(const CString& rootName, const Attributes& attributes) = 0;
    // Reads the whole document into the list (normally passed empty), creating stored
    // objects of the allowed classes only.
    bool load(const CString& rootName, Attributes& attributes, const AllowedClasses& allowed);

    // Saves the object's state as the whole document; false, with nothing written, when
    // the object's save fails.
    bool saveObject(const CString& rootName, const Object& object);
    // Loads the object from a whole document; the object is not called when the document
    // cannot be read.
    bool loadObject(const CString& rootName, Object& object, const AllowedClasses& allowed);
    // Why the last load or loadObject stopped before the end of the document (code kNone
    // when it read it all). An XML load with kTolerateErrors answers true and still tells.
    const Error& getError() const { return error; }

    IStream* getStream() const { return stream; }
    IAttributeList* getContext() const { return context; }
    void setContext(IAttributeList* context);  // retained

    int32 flags = 0;
    // The nesting limit of the JSON and UBJSON forms, counted as kMaxDepth is (the other
    // forms keep kMaxDepth).
    int32 maxDepth = kMaxDepth;
    MutableCString name;  // given by the creator; the formats never read it

    // Helpers of the formats.
    //
    // During a load: a new object of the class stored under that name, or null when the
    // class is unknown, cannot be created or is not allowed.
    AutoPtr<Object> createStoredObject(const char* className) const;
    // Fills a new object from the list read for it: an attribute list takes the entries as
    // they are (it was written with them), any other object loads itself from a Storage over
    // the list with this archive.
    bool loadStoredObject(Object& object, Attributes& list);
    // A new object of the class stored under that name, loaded from the list read for it;
    // null when the class is unknown, cannot be created, is not allowed or its load fails.
    AutoPtr<Object> restoreStoredObject(const char* className, Attributes& list);
    // The list that holds a nested object's state: the object itself when it is an attribute
    // list, else a new list filled by its save to a Storage with this archive; null when that
    // save fails.
    AutoPtr<Attributes> saveStoredObject(const Object& object);

    // Records why the load fails; the first reason counts. An object whose load refuses the
    // state it is given may tell why through the archive of its Storage before it answers
    // false.
    void fail(Error::Code code, const String& message, int32 line = 0, int64 offset = -1);

    // The name under which a class is written: its persistent name, else its class name.
    static const char* getStoredName(const Object& object);
    // The list (Attributes or derived) or the queue behind a value, or null.
    static Attributes* asAttributes(const Variant& value);
    static AttributeQueue* asQueue(const Variant& value);

protected:
    // The format's own reading of a document (the allowed classes are set meanwhile).
    virtual bool loadDocument(const CString& rootName, Attributes& attributes) = 0;

private:
    IStream* stream;
    AutoPtr<IAttributeList> context;
    const AllowedClasses* allowed = nullptr;  // set during a load
    Error error;

    bool readDocument(const CString& rootName, Attributes& attributes, const AllowedClasses& allowed);
};

}  // namespace Quorix
